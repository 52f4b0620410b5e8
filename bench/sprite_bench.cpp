// One frame of the sprite system on the recording device: 966 textured
// quads at spread depths queued, sorted and drawn.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/graphics_system.h"
#include "engine/texture_table.h"
#include "platform/recording_device.h"
#include "tests/kit/png_writer.h"

static void BM_SpriteFrame966Quads(benchmark::State& state) {
  plat::RecordingDevice dev;
  NQ_CreateTextureTable(512);
  GraphicsSystem* g = NQ_CreateGraphicsSystem(966);
  g->InitDeviceObjects(&dev);
  g->RestoreDeviceObjects();
  const std::vector<uint8_t> png = kit::SolidPng(32, 32, 0xFF80C0FF);
  std::vector<SpriteQuad*> quads;
  for (uint32_t i = 0; i < 966; ++i) {
    SpriteQuad* q = g->CreateQuad(-0.5f, -0.5f, 0, 1, -0.5f, 31.5f, 0, 1, 31.5f, -0.5f, 0, 1, 31.5f, 31.5f, 0, 1);
    g->LoadQuadTextureMem(q, png.data(), uint32_t(png.size()), 0);
    g->SetQuadTranslation(q, float(i % 40) * 16, float(i / 40) * 16, float((i * 37) % 100) / 100.0f);
    g->SetQuadColour(q, 0xFFFFFFFF);
    g->SetQuadFlags(q, kQuadDrawn);
    quads.push_back(q);
  }
  for (auto _ : state) {
    for (SpriteQuad* q : quads) g->Queue(q);
    g->Render();
    state.PauseTiming();
    if (dev.draws.size() != quads.size()) state.SkipWithError("not every quad was drawn");
    dev.Clear();
    state.ResumeTiming();
  }
  for (SpriteQuad* q : quads) g->ReleaseQuad(q, 1);
  NQ_DestroyGraphicsSystem(g);
  NQ_ReleaseAllTextures();
}
BENCHMARK(BM_SpriteFrame966Quads)->Unit(benchmark::kMicrosecond);
