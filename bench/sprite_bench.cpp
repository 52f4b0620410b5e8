// One frame of the sprite system: 966 textured quads at spread depths
// queued, sorted and drawn, on the recording device and on a device that
// records nothing (the sprite system's own cost).
#include <benchmark/benchmark.h>

#include <type_traits>
#include <vector>

#include "bench/null_device.h"

#include "engine/graphics_system.h"
#include "engine/texture_table.h"
#include "platform/recording_device.h"
#include "tests/kit/png_writer.h"

// The quads are made and textured once, and each timed pass queues all of them again and renders.
// The count of draws proves that no quad was dropped, so a fast result can't come from skipped
// work.
template <class Dev>
static void BM_SpriteFrame966Quads(benchmark::State& state) {
  Dev dev;
  if (!NQ_CreateTextureTable(512)) {
    state.SkipWithError("no texture table");
    return;
  }
  GraphicsSystem* g = NQ_CreateGraphicsSystem(966);
  g->InitDeviceObjects(&dev);
  g->RestoreDeviceObjects();
  const std::vector<uint8_t> png = kit::SolidPng(32, 32, 0xFF80C0FF);
  std::vector<SpriteQuad*> quads;
  for (uint32_t i = 0; i < 966; ++i) {
    SpriteQuad* q = g->CreateQuad(-0.5f, -0.5f, 0, 1, -0.5f, 31.5f, 0, 1, 31.5f, -0.5f, 0, 1, 31.5f, 31.5f, 0, 1);
    g->LoadQuadTextureMem(q, png.data(), uint32_t(png.size()), 0);
    // A grid of 40 columns, 16 apart: quad 965 lands at x 80, y 384. As 37 and 100 share no
    // factor, any 100 quads in a row get 100 different depths (0, 0.37, 0.74, 0.11, ...), so the
    // queue arrives unsorted and holds equal depths too.
    g->SetQuadTranslation(q, float(i % 40) * 16, float(i / 40) * 16, float((i * 37) % 100) / 100.0f);
    g->SetQuadColour(q, 0xFFFFFFFF);
    g->SetQuadFlags(q, kQuadDrawn);
    quads.push_back(q);
  }
  for (auto _ : state) {
    for (SpriteQuad* q : quads) g->Queue(q);
    g->Render();
    // This device keeps its draws in a container, which must be emptied each pass or the count
    // would grow; the check and the emptying stay outside the timing.
    if constexpr (std::is_same_v<Dev, plat::RecordingDevice>) {
      state.PauseTiming();
      if (dev.draws.size() != quads.size()) state.SkipWithError("not every quad was drawn");
      dev.Clear();
      state.ResumeTiming();
    }
  }
  // Here draws is a running total, so one test after the loop covers all passes.
  if constexpr (std::is_same_v<Dev, bench::NullDevice>) {
    if (dev.draws != uint64_t(state.iterations()) * quads.size()) state.SkipWithError("not every quad was drawn");
  }
  for (SpriteQuad* q : quads) g->ReleaseQuad(q, 1);
  NQ_DestroyGraphicsSystem(g);
  NQ_ReleaseAllTextures();
}
BENCHMARK_TEMPLATE(BM_SpriteFrame966Quads, plat::RecordingDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SpriteFrame966Quads, bench::NullDevice)->Unit(benchmark::kMicrosecond);

// 4,000 queued quads released (in queue order) before the frame is drawn.
static void BM_ReleaseQuad4000Queued(benchmark::State& state) {
  bench::NullDevice dev;
  GraphicsSystem* g = NQ_CreateGraphicsSystem(4000);
  g->InitDeviceObjects(&dev);
  g->RestoreDeviceObjects();
  std::vector<SpriteQuad*> quads(4000);
  for (auto _ : state) {
    state.PauseTiming();
    // Taken by reference, so that each pass replaces the pointers released by the pass before.
    for (SpriteQuad*& q : quads) {
      q = g->CreateQuad(0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1);
      g->Queue(q);
    }
    state.ResumeTiming();
    for (SpriteQuad* q : quads) g->ReleaseQuad(q, 1);
    state.PauseTiming();
    // Tested before Render, since an empty queue must be the work of ReleaseQuad alone.
    if (g->QueuedCount() != 0) state.SkipWithError("released quads stayed queued");
    g->Render();
    state.ResumeTiming();
  }
  NQ_DestroyGraphicsSystem(g);
}
BENCHMARK(BM_ReleaseQuad4000Queued)->Unit(benchmark::kMicrosecond);
