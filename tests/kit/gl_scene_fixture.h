// The set-up shared by the tests that draw a scene on the real OpenGL
// device and read the frame back: a virtual clock, the 800 x 600 window,
// the device, the texture table and graphics system, the scene's start
// and the frame's read-back. Header only: the kit library links no game
// code, and only tests include this.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/font_block.h"
#include "scene/scene_base.h"
#include "engine/graphics_system.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/window.h"
#include "tests/kit/qvf_writer.h"
#include "ui/ui_context.h"

namespace kit {

class GlSceneFixture {
public:
  static constexpr uint32_t kWidth = 800, kHeight = 600;

  explicit GlSceneFixture(uint32_t startMs = 0) : m_clock(startMs) {}
  GlSceneFixture(const GlSceneFixture&) = delete;
  GlSceneFixture& operator=(const GlSceneFixture&) = delete;
  ~GlSceneFixture() {
    ReleaseGraphics();
    plat::SetClockSource(nullptr);
  }

  // Installs the clock, opens the window (once a process) and the device.
  // False when there is no OpenGL context: the test skips.
  bool OpenDevice(const char* title) {
    plat::SetClockSource(&m_clock);
    static bool window = plat::MainWindow().Create(title, kWidth, kHeight, false);
    plat::Device* raw = nullptr;
    if (!window || plat::Failed(plat::CreateGlDevice(&raw))) {
      plat::SetClockSource(nullptr);
      return false;
    }
    m_dev.reset(raw);
    return true;
  }

  // The texture table and a graphics system on the device. Fatal failures:
  // call through ASSERT_NO_FATAL_FAILURE.
  void CreateGraphics() {
    ASSERT_TRUE(NQ_CreateTextureTable(512));
    m_graph = NQ_CreateGraphicsSystem(966);
    ASSERT_NE(m_graph, nullptr);
    ASSERT_EQ(m_graph->InitDeviceObjects(m_dev.get()), 0u);
    ASSERT_EQ(m_graph->RestoreDeviceObjects(), 0u);
  }

  // Destroys the graphics system and every texture; the destructor does it
  // otherwise.
  void ReleaseGraphics() {
    if (!m_graph) return;
    NQ_DestroyGraphicsSystem(m_graph);
    m_graph = nullptr;
    NQ_ReleaseAllTextures();
  }

  // The three IPA Gothic fonts (12, 18, 24) as the scene's font blocks.
  void LoadIpaFonts() {
    m_fontBytes[0] = MakeIpaQvf(12);
    m_fontBytes[1] = MakeIpaQvf(18);
    m_fontBytes[2] = MakeIpaQvf(24);
    for (int i = 0; i < 3; ++i) {
      ASSERT_FALSE(m_fontBytes[i].empty());
      m_fonts[i] = {m_fontBytes[i].data(), uint32_t(m_fontBytes[i].size())};
    }
  }

  // Gives the scene the graphics system and the fonts and starts it on the
  // device; asUiScene makes it the UI's scene before its device objects.
  void StartScene(SceneBase& scene, bool asUiScene) {
    scene.SetGraphicsSystem(m_graph);
    scene.SetFontBlocks(m_fonts);
    ASSERT_EQ(scene.OneTimeSceneInit(), 0u);
    if (asUiScene) SetUiScene(&scene);
    ASSERT_EQ(scene.InitDeviceObjects(m_dev.get()), 0u);
    ASSERT_EQ(scene.RestoreDeviceObjects(), 0u);
  }

  static void StopScene(SceneBase& scene) {
    scene.InvalidateDeviceObjects();
    scene.DeleteDeviceObjects();
    scene.FinalCleanup();
  }

  // One frame of the scene on black, presented.
  void RenderFrame(SceneBase& scene) {
    m_dev->Clear(0xFF000000u, 1.0f, true, true);
    ASSERT_EQ(m_dev->BeginScene(), plat::kOk);
    scene.Render();
    m_dev->EndScene();
    m_dev->Present();
  }

  // The presented frame, kWidth x kHeight ARGB.
  void ReadFrame(std::vector<uint32_t>& frame) {
    ASSERT_TRUE(m_dev->ReadPixels(frame));
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight);
  }

  plat::VirtualClock& Clock() { return m_clock; }
  plat::Device* Device() const { return m_dev.get(); }
  GraphicsSystem* Graph() const { return m_graph; }

private:
  plat::VirtualClock m_clock;
  std::unique_ptr<plat::Device> m_dev;
  GraphicsSystem* m_graph = nullptr;
  std::vector<uint8_t> m_fontBytes[3];
  FontBlock m_fonts[3];
};

}  // namespace kit
