// Texts from the fuzzer drawn with the sample font, and the fuzzer's bytes
// as a font drawing a fixed text: the Shift-JIS walk, the glyph cache and
// the frame hand-out must stay inside their arrays whatever comes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/font_block.h"
#include "engine/graphics_system.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "platform/recording_device.h"
#include "tests/kit/qvf_writer.h"

namespace {

struct World {
  plat::RecordingDevice dev;
  GraphicsSystem* graph = nullptr;
  std::vector<uint8_t> font = kit::MakeIpaQvf(12);
  World() {
    if (!NQ_CreateTextureTable(512)) __builtin_trap();
    graph = NQ_CreateGraphicsSystem(966);
    graph->InitDeviceObjects(&dev);
    graph->RestoreDeviceObjects();
  }
};

void Draw(World& w, FontBlock* font, uint32_t capacity, const std::string& text) {
  TextTexture* t = NQ_CreateTextTexture(w.graph, font, capacity, 16);
  if (!t) return;
  t->InitDeviceObjects();
  for (int frame = 0; frame < 3; ++frame) {
    t->DrawText(text.c_str(), 10, 10, 0.5f);
    t->DrawText(text.c_str() + text.size() / 2, 10, 40, 0.5f);
    t->FrameMove();
    t->Render();
    w.graph->Render();
  }
  NQ_DestroyTextTexture(t);
  w.dev.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size < 1) return 0;
  const uint32_t capacity = data[0] % 32;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  FontBlock sample{world.font.data(), uint32_t(world.font.size())};
  Draw(world, &sample, capacity, text);
  // The same bytes as a font of exactly their size.
  std::vector<uint8_t> bytes(data + 1, data + size);
  FontBlock own{bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size())};
  Draw(world, &own, capacity, std::string("AB\x82\xa0\x88\x9f\xb1 \x81\x40\xf0\x40"));
  return 0;
}
