// The save/load panel driven as its owner drives it: a scene made as the
// factory makes it (system menu, confirmation dialog, game data), the
// panel's archive members, the manual clock and scripted keys and mouse.
// Each frame reads the input, steps the panel, notes what it queued, then
// steps the scene base (which runs the dialog).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "panels/save_load_panel.h"
#include "panels/save_slot.h"
#include "scene/frontend_flags.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "platform/sjis.h"
#include "script/script_vm.h"
#include "tests/kit/saveload_members.h"
#include "tests/script/story_layers_fixture.h"
#include "ui/button.h"
#include "scene/confirm_dialog.h"
#include "ui/list_window.h"

namespace panel_test {

inline std::vector<uint32_t>& Effects() {
  static std::vector<uint32_t> log;
  return log;
}

inline bool FixedDate(SaveDate& out) {
  out = {2003, 4, 5, 6, 7};
  return true;
}

// File offsets as the format lays them out.
constexpr size_t kGameAt = 1480;
constexpr size_t kFundsAt = kGameAt + offsetof(GameData, funds);

class PanelFixture : public story_test::StorySceneFixture {
protected:
  void SetUp() override {
    StorySceneFixture::SetUp();
    kit::AddSaveLoadMembers(archive);
    ASSERT_NO_FATAL_FAILURE(WriteArchive());
    ASSERT_NO_FATAL_FAILURE(StartScene());
    scene->SetGameData(data.get());
    std::memset(data.get(), 0, sizeof(GameData));
    std::strcpy(data->chara[0].name, plat::SJ("艦長"));
    std::strcpy(data->mapState.stageTitle, plat::SJ("第一作戦"));
    data->mapState.week = 3;
    data->funds = 500;
    ResetScriptVM();
    SetSaveDateSource(FixedDate);
    SetLastSaveSlot(-1);
    ClearSaveEndedMark();
    Effects().clear();
    SetUiSoundListener([](uint32_t e) { Effects().push_back(e); });
  }
  void TearDown() override {
    SetUiSoundListener(nullptr);
    DestroySaveLoadPanel(panel);
    panel = nullptr;
    SetSaveDateSource(nullptr);
    SetLastSaveSlot(-1);
    StorySceneFixture::TearDown();
  }

  // ---- Files ----
  std::vector<uint8_t> FileBytes(uint32_t slot) {
    std::vector<uint8_t> out;
    (void)plat::ReadFileBytes("save\\" + SaveSlotFileName(slot), out);
    return out;
  }
  // A used record in the slot, written as a save would write it.
  void PutRecord(uint32_t slot, int32_t funds, bool completed = false) {
    const int32_t keep = data->funds;
    data->funds = funds;
    SaveSlotFiles files(false);
    ASSERT_EQ(files.WriteSaveSlot(slot, completed ? 3 : -1, completed ? 1 : 0, 0, *data), 0u);
    data->funds = keep;
  }
  int32_t FileFunds(uint32_t slot) {
    std::vector<uint8_t> b = FileBytes(slot);
    int32_t v = -1;
    if (b.size() == kSaveRecordSize) std::memcpy(&v, &b[kFundsAt], sizeof v);
    return v;
  }

  // ---- Frames ----
  void Frame(uint32_t ms = 16) {
    NQ_UpdateInput(kInputUpdateDevices);
    ASSERT_EQ(panel->FrameMove(), 0u);
    queued = scene->QueuedTextCount();
    lastQueue.assign(&scene->QueuedText(0), &scene->QueuedText(0) + queued);
    scene->FrameMove();
    clock.ms += ms;
  }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 400) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frame();
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return done();
  }
  void Cursor(int x, int y) {
    plat::Input().cursorX = x;
    plat::Input().cursorY = y;
  }
  void Tap(uint8_t key) {
    plat::Input().keys[key] = 0x80;
    Frame();
    plat::Input().keys[key] = 0;
    Frame();
  }
  void ClickAt(int x, int y, uint32_t button = 0) {
    Cursor(x, y);
    Frame();
    plat::Input().buttons[button] = 0x80;
    Frame();
    plat::Input().buttons[button] = 0;
    Frame();
  }
  void ClickButton(uint32_t i) {
    Button* b = panel->PanelButton(i);
    ASSERT_NE(b, nullptr);
    ClickAt(int(b->m_X), int(b->m_Y));
  }

  // ---- Panel steps ----
  void MakePanel(uint32_t mode) {
    panel = CreateSaveLoadPanel(graph, mode);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->InitDeviceObjects(&dev), 0u);
  }
  // Created, opened and waiting in the list.
  void OpenPanel(uint32_t mode) {
    ASSERT_NO_FATAL_FAILURE(MakePanel(mode));
    ASSERT_EQ(panel->Open(), 1u);
    ASSERT_TRUE(RunUntil([&] { return panel->m_State == 7 && panel->List()->m_State == kListInput; }));
  }
  int RowY(uint32_t slot) const {
    const ListWindow* l = panel->List();
    return int(l->m_Y + float(int32_t(slot) - l->m_FirstVisible) * l->m_RowPitch);
  }
  // A click on the slot's row, then the action buttons are waiting.
  void PickSlot(uint32_t slot) {
    ClickAt(526, RowY(slot));
    ASSERT_TRUE(RunUntil([&] { return panel->m_State == 11 && panel->m_ActionState == 1; }));
  }
  ConfirmDialog& Dialog() { return *scene->m_pConfirm; }
  bool DialogWaits() { return RunUntil([&] { return Dialog().State() == kDialogInput; }); }

  SaveLoadPanel* panel = nullptr;
  uint32_t queued = 0;
  std::vector<TextQueueEntry> lastQueue;
};

}  // namespace panel_test
