// The campaign panels on the manual clock: a temporary installation whose
// "data\\data.vlt" and "data\\quorvel.vlt" hold the pictures the panels
// load, a recording device behind the texture table, scripted input, a
// scene with sheet sizes and text renderers (for the text queue), and a
// zeroed GameData bound as the current campaign.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/font_block.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "gamedata/game_settings.h"
#include "platform/clock.h"
#include "platform/input_state.h"
#include "platform/recording_device.h"
#include "scene/scene_base.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/system_menu.h"
#include "ui/ui_context.h"

namespace paneltest {

inline std::vector<uint32_t>& Sounds() {
  static std::vector<uint32_t> log;
  return log;
}

class PanelFixture : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "panel-test");
    dir = m_tmp->Path();
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/data' '" + dir + "/save'").c_str()), 0);
    plat::SetClockSource(&clock);
    clock.ms = 1000;
    ASSERT_TRUE(NQ_CreateTextureTable(512));
    NQ_SetTextureDevice(&dev);
    plat::Input() = plat::InputState{};
    ASSERT_TRUE(NQ_CreateInput(nullptr));
    NQ_UpdateInput(kInputUpdateAll);
    for (uint32_t i = 0; i < SceneBase::kSheetCount; ++i) scene.m_Sheet[i].size = {1024, 512, 1024.0f, 512.0f};
    for (uint32_t f = 0; f < 3; ++f) scene.m_pText[f] = NQ_CreateTextTexture(&graph, &font, 64, 16);
    scene.m_pSystemMenu = CreateSystemMenu(&graph);
    ASSERT_NE(scene.m_pSystemMenu, nullptr);
    settings = GameSettings{{0, 0, 1, 1}, -1};
    scene.m_pSystemMenu->SetSettings(&settings);
    SetUiScene(&scene);
    Sounds().clear();
    SetUiSoundListener([](uint32_t e) { Sounds().push_back(e); });
    std::memset(data.get(), 0, sizeof *data);
    scene.m_pGameData = data.get();
    BindGameData(data.get());
  }
  void TearDown() override {
    BindGameData(nullptr);
    SetUiSoundListener(nullptr);
    SetUiScene(nullptr);
    DestroySystemMenu(scene.m_pSystemMenu);
    scene.m_pSystemMenu = nullptr;
    for (TextTexture*& t : scene.m_pText) {
      NQ_DestroyTextTexture(t);
      t = nullptr;
    }
    NQ_DestroyInput();
    NQ_ReleaseAllTextures();
    NQ_SetTextureDevice(nullptr);
    plat::SetClockSource(nullptr);
    plat::Input() = plat::InputState{};
    m_tmp.reset();
  }

  // Writes both archives with the members added so far.
  void WriteArchives() {
    ASSERT_TRUE(dataVlt.WriteTo(dir + "/data/data.vlt"));
    ASSERT_TRUE(quorvelVlt.WriteTo(dir + "/data/quorvel.vlt"));
  }
  static std::vector<uint8_t> Png(uint32_t w, uint32_t h) { return kit::SolidPng(w, h, 0xFF336699u); }

  // One frame's input reading, ms after the last.
  void Read(uint32_t ms = 16) {
    clock.ms += ms;
    NQ_UpdateInput(kInputUpdateDevices);
  }
  void Cursor(int32_t x, int32_t y) {
    plat::Input().cursorX = x;
    plat::Input().cursorY = y;
  }
  void Key(uint8_t dik, bool down) { plat::Input().keys[dik] = down ? 0x80 : 0; }
  void Mouse(bool down) { plat::Input().buttons[0] = down ? 0x80 : 0; }
  size_t CountSound(uint32_t e) const {
    size_t n = 0;
    for (uint32_t s : Sounds()) n += s == e;
    return n;
  }
  // The queued texts of this frame at (x, y), and a fresh queue.
  std::string TextAt(float x, float y) const {
    for (uint32_t i = 0; i < scene.QueuedTextCount(); ++i) {
      const TextQueueEntry& e = scene.QueuedText(i);
      if (e.x == x && e.y == y) return e.text;
    }
    return "<none>";
  }
  uint32_t ColourAt(float x, float y) const {
    for (uint32_t i = 0; i < scene.QueuedTextCount(); ++i) {
      const TextQueueEntry& e = scene.QueuedText(i);
      if (e.x == x && e.y == y) return e.colour;
    }
    return 0;
  }
  void ClearTexts() { scene.m_QueuedTexts = 0; }

  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
  plat::RecordingDevice dev;
  plat::ManualClock clock;
  kit::VltWriter dataVlt, quorvelVlt;
  GraphicsSystem graph{966};
  FontBlock font{};
  SceneBase scene{8};
  GameSettings settings{};
  std::unique_ptr<GameData> data = std::make_unique<GameData>();
};

}  // namespace paneltest
