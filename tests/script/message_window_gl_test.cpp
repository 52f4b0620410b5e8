// A shown message on the real OpenGL device: the frame read back has the
// font's glyphs, in black, inside the message window's frame picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/font_block.h"
#include "scene/scene_base.h"
#include "engine/graphics_system.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/sjis.h"
#include "platform/window.h"
#include "script/message_window.h"
#include "tests/kit/gl_scene_fixture.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/qvf_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/ui_context.h"

namespace {

TEST(MessageWindowGl, AShownMessagesGlyphsAppearInsideTheWindow) {
  kit::GlSceneFixture gl;
  if (!gl.OpenDevice("message test")) GTEST_SKIP() << "no OpenGL context";

  kit::TempDir dir{kit::TempDir::AsBase, "message-gl"};
  kit::VltWriter archive;
  archive.Add("sys\\msg.png", kit::SolidPng(1024, 512, 0xFFFFFFFF));  // every frame picture white
  std::filesystem::create_directories(dir / "data");
  ASSERT_TRUE(archive.WriteTo(dir / "data/data.vlt"));

  ASSERT_NO_FATAL_FAILURE(gl.LoadIpaFonts());
  ASSERT_NO_FATAL_FAILURE(gl.CreateGraphics());
  {
    SceneBase scene(7);
    ASSERT_NO_FATAL_FAILURE(gl.StartScene(scene, true));
    MessageWindow* win = scene.m_pMessage;
    ASSERT_NE(win, nullptr);
    win->SetDefaultMessageLayout();
    win->OpenWindow(0);
    win->ClearText();
    win->SetShowAllNext(1);
    ASSERT_EQ(scene.ShowMessage(plat::SJ("テスト"), 0), 0u);

    std::vector<uint32_t> frame;
    for (int f = 0; f < 2; ++f) {
      ASSERT_EQ(scene.FrameMove(), 0u);
      ASSERT_NO_FATAL_FAILURE(gl.RenderFrame(scene));
    }
    ASSERT_NO_FATAL_FAILURE(gl.ReadFrame(frame));

    // Black ink over the white frame: coverage level v shows as 255 - 17 v.
    const uint16_t codes[3] = {0x8365, 0x8358, 0x8367};
    int inked = 0, mismatched = 0;
    float x = 208;
    const float y = 476;
    for (uint16_t code : codes) {
      kit::QvfGlyph g = kit::IpaGlyph(24, code);
      ASSERT_GT(g.width, 0u) << code;
      for (uint32_t gy = 0; gy < g.height; ++gy)
        for (uint32_t gx = 0; gx < g.width; ++gx) {
          const int want = 255 - 17 * g.At(gx, gy);
          const uint32_t px = frame[size_t(y + gy) * 800 + size_t(x + gx)];
          for (int shift : {0, 8, 16})
            if (std::abs(int((px >> shift) & 0xFF) - want) > 4) {
              ++mismatched;
              break;
            }
          inked += want < 255;
        }
      x += 24;
    }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(mismatched, 0);
    // The frame (100..704 x 429..589) is white beside the text; above it the screen is black.
    EXPECT_EQ(frame[size_t(570) * 800 + 650] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(frame[size_t(200) * 800 + 400] & 0xFFFFFF, 0u);
    kit::GlSceneFixture::StopScene(scene);
    SetUiScene(nullptr);
  }
}

}  // namespace
