// A shown message on the real OpenGL device: the frame read back has the
// font's glyphs, in black, inside the message window's frame picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/font_block.h"
#include "app/scene_base.h"
#include "engine/graphics_system.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/sjis.h"
#include "platform/window.h"
#include "script/message_window.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/qvf_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/ui_context.h"

namespace {

TEST(MessageWindowGl, AShownMessagesGlyphsAppearInsideTheWindow) {
  plat::VirtualClock clock;
  plat::SetClockSource(&clock);
  static bool window = plat::MainWindow().Create("message test", 800, 600, false);
  plat::Device* raw = nullptr;
  if (!window || plat::Failed(plat::CreateGlDevice(&raw))) {
    plat::SetClockSource(nullptr);
    GTEST_SKIP() << "no OpenGL context";
  }
  std::unique_ptr<plat::Device> dev(raw);

  kit::TempDir dir{kit::TempDir::AsBase, "message-gl"};
  kit::VltWriter archive;
  archive.Add("sys\\msg.png", kit::SolidPng(1024, 512, 0xFFFFFFFF));  // every frame picture white
  std::filesystem::create_directories(dir / "data");
  ASSERT_TRUE(archive.WriteTo(dir / "data/data.vlt"));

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
    SceneBase scene(7);
    scene.SetGraphicsSystem(graph);
    scene.SetFontBlocks(fonts);
    ASSERT_EQ(scene.OneTimeSceneInit(), 0u);
    SetUiScene(&scene);
    ASSERT_EQ(scene.InitDeviceObjects(dev.get()), 0u);
    ASSERT_EQ(scene.RestoreDeviceObjects(), 0u);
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
      dev->Clear(0xFF000000u, 1.0f, true, true);
      ASSERT_EQ(dev->BeginScene(), plat::kOk);
      scene.Render();
      dev->EndScene();
      dev->Present();
    }
    ASSERT_TRUE(dev->ReadPixels(frame));
    ASSERT_EQ(frame.size(), 800u * 600u);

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
    scene.InvalidateDeviceObjects();
    scene.DeleteDeviceObjects();
    scene.FinalCleanup();
    SetUiScene(nullptr);
  }
  NQ_DestroyGraphicsSystem(graph);
  NQ_ReleaseAllTextures();
  plat::SetClockSource(nullptr);
}

}  // namespace
