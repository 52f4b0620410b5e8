// Widgets on the manual clock with scripted input: a scene with no device
// whose sprite sheets have sizes but no textures, the input service fed by
// setting plat::Input() directly, and a log of the sound effects played.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "gamedata/game_settings.h"
#include "scene/scene_base.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "platform/clock.h"
#include "platform/input_state.h"
#include "ui/system_menu.h"
#include "ui/ui_context.h"

namespace uitest {

inline std::vector<uint32_t>& Sounds() {
  static std::vector<uint32_t> log;
  return log;
}

class UiFixture : public ::testing::Test {
protected:
  // Fixtures over larger screens take more sprites and their own scene id.
  explicit UiFixture(uint32_t sprites = 256, uint32_t sceneId = 1) : graph(sprites), scene(sceneId) {}

  void SetUp() override {
    plat::Input() = plat::InputState{};
    plat::SetClockSource(&clock);
    clock.ms = 1000;
    ASSERT_TRUE(NQ_CreateInput(nullptr));
    NQ_UpdateInput(kInputUpdateAll);
    for (uint32_t i = 0; i < SceneBase::kSheetCount; ++i) scene.m_Sheet[i].size = {1024, 512, 1024.0f, 512.0f};
    scene.m_pSystemMenu = CreateSystemMenu(&graph);
    ASSERT_NE(scene.m_pSystemMenu, nullptr);
    settings = GameSettings{{0, 0, 1, 1}, -1};
    menu().SetSettings(&settings);
    SetUiScene(&scene);
    Sounds().clear();
    SetUiSoundListener([](uint32_t e) { Sounds().push_back(e); });
  }
  void TearDown() override {
    SetUiSoundListener(nullptr);
    SetUiScene(nullptr);
    DestroySystemMenu(scene.m_pSystemMenu);
    scene.m_pSystemMenu = nullptr;
    NQ_DestroyInput();
    plat::SetClockSource(nullptr);
    plat::Input() = plat::InputState{};
  }

  SystemMenu& menu() { return *scene.m_pSystemMenu; }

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

  plat::ManualClock clock;
  GraphicsSystem graph;
  SceneBase scene;
  GameSettings settings{};
};

}  // namespace uitest
