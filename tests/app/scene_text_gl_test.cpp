// A scene's queued texts on the real OpenGL device: the frame read back
// shows the glyphs of the font, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/font_block.h"
#include "scene/scene_base.h"
#include "engine/graphics_system.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/sjis.h"
#include "platform/window.h"
#include "tests/kit/gl_scene_fixture.h"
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
  kit::GlSceneFixture gl;
  if (!gl.OpenDevice("text test")) GTEST_SKIP() << "no OpenGL context";
  ASSERT_NO_FATAL_FAILURE(gl.LoadIpaFonts());
  ASSERT_NO_FATAL_FAILURE(gl.CreateGraphics());
  {
    TextScene scene;
    ASSERT_NO_FATAL_FAILURE(gl.StartScene(scene, false));

    std::vector<uint32_t> frame;
    for (int f = 0; f < 2; ++f) {
      ASSERT_EQ(scene.FrameMove(), 0u);
      ASSERT_NO_FATAL_FAILURE(gl.RenderFrame(scene));
    }
    ASSERT_NO_FATAL_FAILURE(gl.ReadFrame(frame));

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
    kit::GlSceneFixture::StopScene(scene);
  }
}

}  // namespace
