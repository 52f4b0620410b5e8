// One frame of the text renderer with every glyph already cached: 650
// characters of ten lines queued, handed to sprites and drawn, on the
// recording device and on a device that records nothing.
#include <benchmark/benchmark.h>

#include <string>
#include <type_traits>
#include <vector>

#include "bench/null_device.h"

#include "engine/font_block.h"
#include "engine/graphics_system.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "platform/recording_device.h"
#include "tests/kit/qvf_writer.h"

template <class Dev>
static void BM_TextFrame650CachedGlyphs(benchmark::State& state) {
  Dev dev;
  if (!NQ_CreateTextureTable(512)) {
    state.SkipWithError("no texture table");
    return;
  }
  GraphicsSystem* g = NQ_CreateGraphicsSystem(966);
  g->InitDeviceObjects(&dev);
  g->RestoreDeviceObjects();
  std::vector<uint8_t> font = kit::MakeIpaQvf(16);
  FontBlock block{font.data(), uint32_t(font.size())};
  TextTexture* t = NQ_CreateTextTexture(g, &block, 650, 16);
  t->InitDeviceObjects();
  t->RestoreDeviceObjects();
  // Ten lines of 65 characters: letters, digits and a few kana.
  std::vector<std::string> lines;
  for (int l = 0; l < 10; ++l) {
    std::string s;
    for (int c = 0; c < 60; ++c) s += char('A' + (l * 7 + c) % 26);
    s += "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8";  // five hiragana
    lines.push_back(s);
  }
  auto frame = [&] {
    for (size_t l = 0; l < lines.size(); ++l) t->DrawText(lines[l].c_str(), 8, 8 + 20.0f * float(l), 0.5f);
    t->FrameMove();
    t->Render();
    g->Render();
  };
  frame();  // fills the cache
  if constexpr (std::is_same_v<Dev, plat::RecordingDevice>) dev.Clear();
  for (auto _ : state) {
    frame();
    if constexpr (std::is_same_v<Dev, plat::RecordingDevice>) {
      state.PauseTiming();
      if (dev.draws.size() != 650) state.SkipWithError("not every glyph was drawn");
      dev.Clear();
      state.ResumeTiming();
    }
  }
  NQ_DestroyTextTexture(t);
  NQ_DestroyGraphicsSystem(g);
  NQ_ReleaseAllTextures();
}
BENCHMARK_TEMPLATE(BM_TextFrame650CachedGlyphs, plat::RecordingDevice)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_TextFrame650CachedGlyphs, bench::NullDevice)->Unit(benchmark::kMicrosecond);

// Glyph lookup: every frame queues N distinct cached codes (26, 650 and
// 2,600) and hands them to sprites; the time per glyph stays flat.
static void BM_TextGlyphLookup(benchmark::State& state) {
  const uint32_t n = uint32_t(state.range(0));
  bench::NullDevice dev;
  NQ_CreateTextureTable(512);
  GraphicsSystem* g = NQ_CreateGraphicsSystem(4000);
  g->InitDeviceObjects(&dev);
  g->RestoreDeviceObjects();
  std::vector<uint8_t> font = kit::MakeIpaQvf(16);
  FontBlock block{font.data(), uint32_t(font.size())};
  TextTexture* t = NQ_CreateTextTexture(g, &block, n, 16);
  t->InitDeviceObjects();
  t->RestoreDeviceObjects();
  std::string text;
  for (uint32_t code = 0x889F, count = 0; code < 0x9800 && count < n; ++code)
    if (!kit::IpaGlyph(16, uint16_t(code)).levels.empty()) {
      text += char(code >> 8);
      text += char(code & 0xFF);
      ++count;
    }
  t->DrawText(text.c_str(), 0, 0, 0.5f);
  t->FrameMove();
  for (auto _ : state) {
    t->DrawText(text.c_str(), 0, 0, 0.5f);
    t->FrameMove();
  }
  if (t->DrawCount() != 0 || text.size() != 2 * n) state.SkipWithError("font lacks codes");
  state.counters["ns_per_glyph"] =
      benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  NQ_DestroyTextTexture(t);
  NQ_DestroyGraphicsSystem(g);
  NQ_ReleaseAllTextures();
}
BENCHMARK(BM_TextGlyphLookup)->Arg(26)->Arg(650)->Arg(2600)->Unit(benchmark::kMicrosecond);

// A 650-cell renderer made (pages cleared, sprites made) and destroyed.
static void BM_TextRenderer650CellsMade(benchmark::State& state) {
  bench::NullDevice dev;
  NQ_CreateTextureTable(512);
  GraphicsSystem* g = NQ_CreateGraphicsSystem(966);
  g->InitDeviceObjects(&dev);
  g->RestoreDeviceObjects();
  std::vector<uint8_t> font = kit::MakeIpaQvf(16);
  FontBlock block{font.data(), uint32_t(font.size())};
  for (auto _ : state) {
    TextTexture* t = NQ_CreateTextTexture(g, &block, 650, 16);
    t->InitDeviceObjects();
    t->RestoreDeviceObjects();
    NQ_DestroyTextTexture(t);
  }
  NQ_DestroyGraphicsSystem(g);
  NQ_ReleaseAllTextures();
}
BENCHMARK(BM_TextRenderer650CellsMade)->Unit(benchmark::kMicrosecond);
