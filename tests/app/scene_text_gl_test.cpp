// A scene's queued texts on the real OpenGL device: the frame read back
// shows the glyphs of the font, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/font_block.h"
#include "app/scene_base.h"
#include "engine/graphics_system.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/sjis.h"
#include "platform/window.h"
#include "tests/kit/qvf_writer.h"

namespace {

// The texts the scene shows, as a table so their conversion is checked too.
struct ShownText {
  const char* utf8;
  std::vector<uint16_t> codes;
  float x, y;
};
const ShownText kTexts[] = {
    {"テスト", {0x8365, 0x8358, 0x8367}, 100, 100},
    {"ABC", {'A', 'B', 'C'}, 100, 200},
};

class TextScene : public SceneBase {
public:
  TextScene() : SceneBase(13) {}
  uint32_t FrameMove() override {
    for (const ShownText& t : kTexts) QueueText(1, plat::SJ(t.utf8), t.x, t.y, 0.5f);
    return SceneBase::FrameMove();
  }
};

TEST(SceneTextLiterals, RoundTripThroughCp932) {
  for (const ShownText& t : kTexts) {
    std::string sj = plat::SJ(t.utf8);
    EXPECT_EQ(plat::Cp932ToUtf8(sj), t.utf8);
    std::string codes;
    for (uint16_t c : t.codes) {
      if (c > 0xFF) codes += char(c >> 8);
      codes += char(c & 0xFF);
    }
    EXPECT_EQ(sj, codes) << t.utf8;
  }
}

TEST(SceneTextGl, QueuedTextsShowTheFontsGlyphs) {
  plat::VirtualClock clock;
  plat::SetClockSource(&clock);
  static bool window = plat::MainWindow().Create("text test", 800, 600, false);
  plat::Device* raw = nullptr;
  if (!window || plat::Failed(plat::CreateGlDevice(&raw))) {
    plat::SetClockSource(nullptr);
    GTEST_SKIP() << "no OpenGL context";
  }
  std::unique_ptr<plat::Device> dev(raw);

  std::vector<uint8_t> bytes[3] = {kit::MakeIpaQvf(12), kit::MakeIpaQvf(18), kit::MakeIpaQvf(24)};
  FontBlock fonts[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(bytes[i].empty());
    fonts[i] = {bytes[i].data(), uint32_t(bytes[i].size())};
  }
  ASSERT_TRUE(NQ_CreateTextureTable(512));
  GraphicsSystem* graph = NQ_CreateGraphicsSystem(966);
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->InitDeviceObjects(dev.get()), 0u);
  ASSERT_EQ(graph->RestoreDeviceObjects(), 0u);
  {
    TextScene scene;
    scene.SetGraphicsSystem(graph);
    scene.SetFontBlocks(fonts);
    ASSERT_EQ(scene.OneTimeSceneInit(), 0u);
    ASSERT_EQ(scene.InitDeviceObjects(dev.get()), 0u);
    ASSERT_EQ(scene.RestoreDeviceObjects(), 0u);

    std::vector<uint32_t> frame;
    for (int f = 0; f < 2; ++f) {
      ASSERT_EQ(scene.FrameMove(), 0u);
      dev->Clear(0xFF000000u, 1.0f, true, true);
      ASSERT_EQ(dev->BeginScene(), plat::kOk);
      scene.Render();
      dev->EndScene();
      dev->Present();
    }
    ASSERT_TRUE(dev->ReadPixels(frame));
    ASSERT_EQ(frame.size(), 800u * 600u);

    // White at the glyph's coverage over black: level v shows as 17 v.
    int inked = 0, mismatched = 0;
    for (const ShownText& t : kTexts) {
      float x = t.x;
      for (uint16_t code : t.codes) {
        kit::QvfGlyph g = kit::IpaGlyph(18, code);
        ASSERT_GT(g.width, 0u) << code;
        for (uint32_t gy = 0; gy < 18; ++gy)
          for (uint32_t gx = 0; gx < g.width; ++gx) {
            int want = 17 * g.At(gx, gy);
            uint32_t px = frame[size_t(t.y + gy) * 800 + size_t(x + gx)];
            for (int shift : {0, 8, 16})
              if (std::abs(int((px >> shift) & 0xFF) - want) > 3) {
                ++mismatched;
                break;
              }
            inked += want > 0;
          }
        x += float(g.width);
      }
    }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(mismatched, 0);
    // Nothing is drawn beside the texts.
    EXPECT_EQ(frame[size_t(400) * 800 + 400] & 0xFFFFFF, 0u);
    scene.InvalidateDeviceObjects();
    scene.DeleteDeviceObjects();
    scene.FinalCleanup();
  }
  NQ_DestroyGraphicsSystem(graph);
  NQ_ReleaseAllTextures();
  plat::SetClockSource(nullptr);
}

}  // namespace
