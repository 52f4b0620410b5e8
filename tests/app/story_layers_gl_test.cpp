// A background and a character drawn by a scene on the real OpenGL device:
// the frame read back shows the pictures' pixels where the layers put them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/font_block.h"
#include "scene/scene_base.h"
#include "engine/graphics_system.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/window.h"
#include "script/background_layer.h"
#include "tests/kit/gl_scene_fixture.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/ui_context.h"

namespace {

// 800 x 600: left half red, right half blue, a green 10 x 10 block at (100, 50).
std::vector<uint8_t> Background() {
  std::vector<uint32_t> px(800 * 600);
  for (uint32_t y = 0; y < 600; ++y)
    for (uint32_t x = 0; x < 800; ++x) {
      uint32_t c = x < 400 ? 0xFFFF0000 : 0xFF0000FF;
      if (x >= 100 && x < 110 && y >= 50 && y < 60) c = 0xFF00FF00;
      px[y * 800 + x] = c;
    }
  return kit::WritePng(800, 600, px);
}

TEST(StoryLayersGl, SceneShowsTheBackgroundAndACharacterPixelForPixel) {
  kit::TempDir dir(kit::TempDir::AsBase, "story-gl");
  std::filesystem::create_directories(dir / "data");
  kit::VltWriter archive;
  archive.Add("bg\\bg001.png", Background());
  archive.Add("chara\\ch001_00.png", kit::SolidPng(40, 80, 0xFFFFFF00));
  ASSERT_TRUE(archive.WriteTo(dir / "data/data.vlt"));

  kit::GlSceneFixture gl;
  if (!gl.OpenDevice("story layers test")) GTEST_SKIP() << "no OpenGL context";
  ASSERT_NO_FATAL_FAILURE(gl.CreateGraphics());
  {
    SceneBase scene(7);
    ASSERT_NO_FATAL_FAILURE(gl.StartScene(scene, true));
    ASSERT_EQ(scene.m_pBG->LoadBG("bg001"), 0u);
    scene.m_pBG->SetPos(-20, 10);
    scene.m_pBG->FadeIn(1, 0);
    ASSERT_EQ(scene.LoadCharaAt(0, "ch001_00", 1), 0u);  // place 1: (400, 0)
    ASSERT_EQ(scene.ShowCharaLayer(0, 1, 0), 0u);

    std::vector<uint32_t> frame;
    for (int f = 0; f < 3; ++f) {
      ASSERT_EQ(scene.FrameMove(), 0u);
      ASSERT_NO_FATAL_FAILURE(gl.RenderFrame(scene));
      gl.Clock().AdvanceMs(16);
    }
    ASSERT_NO_FATAL_FAILURE(gl.ReadFrame(frame));
    auto at = [&](int x, int y) { return frame[size_t(y) * 800 + size_t(x)] & 0xFFFFFF; };
    // The picture moved by (-20, 10): its block at (80..89, 60..69), the seam at x 380.
    EXPECT_EQ(at(80, 60), 0x00FF00u);
    EXPECT_EQ(at(89, 69), 0x00FF00u);
    EXPECT_EQ(at(79, 60), 0xFF0000u);
    EXPECT_EQ(at(90, 69), 0xFF0000u);
    EXPECT_EQ(at(379, 300), 0xFF0000u);
    EXPECT_EQ(at(380, 300), 0x0000FFu);
    EXPECT_EQ(at(779, 300), 0x0000FFu);
    EXPECT_EQ(at(780, 300), 0x000000u);  // uncovered right edge
    EXPECT_EQ(at(300, 5), 0x000000u);    // uncovered top edge
    // The character stands in front at (400, 0), 40 x 80.
    EXPECT_EQ(at(400, 0), 0xFFFF00u);
    EXPECT_EQ(at(439, 79), 0xFFFF00u);
    EXPECT_EQ(at(440, 79), 0x0000FFu);
    EXPECT_EQ(at(420, 80), 0x0000FFu);
    SetUiScene(nullptr);
    kit::GlSceneFixture::StopScene(scene);
  }
}

}  // namespace
