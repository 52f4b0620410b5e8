// The title's Load: the save/load panel in load mode, and where each of
// its outcomes leads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "panels/save_load_panel.h"
#include "panels/save_slot.h"
#include "scene/confirm_dialog.h"
#include "tests/frontend/title_fixture.h"
#include "tests/kit/saveload_members.h"
#include "ui/list_window.h"

namespace {

constexpr uint8_t kEsc = 0x01;
constexpr int kYesX = 317, kDialogY = 339;

class TitleLoadTest : public title_test::TitleFixture {
protected:
  void SetUp() override {
    // The base class is set up first because the members added next go into its archive.
    TitleFixture::SetUp();
    kit::AddSaveLoadMembers(archive);
    SetLastSaveSlot(-1);
  }
  void TearDown() override {
    // The last slot is reset after the test as well as before it, so a load here leaves no slot
    // behind for the next test.
    SetLastSaveSlot(-1);
    TitleFixture::TearDown();
  }
  // A used record in the slot, as a save writes it.
  void PutRecord(uint32_t slot, bool completed) {
    // The fixture's own game data is borrowed to build the record. Its funds are set back to 0
    // once the slot is written, so a later 4321 can only have come from the load.
    std::memset(data.get(), 0, sizeof(GameData));
    data->funds = 4321;
    SaveSlotFiles files(false);
    ASSERT_EQ(files.WriteSaveSlot(slot, completed ? 3 : -1, completed ? 1 : 0, 0, *data), 0u);
    data->funds = 0;
  }
  bool RunUntil(const std::function<bool()>& done, int limit = 600) {
    // The condition is tested before each frame, so one that already holds costs no frame.
    for (int i = 0; i < limit && !done(); ++i) Frame();
    return done();
  }
  SaveLoadPanel* Panel() { return title->m_pSaveLoad; }
  // Load chosen on the menu; the panel's list waits for a slot.
  void OpenLoad() {
    ASSERT_NO_FATAL_FAILURE(ChooseMenu(TitleScene::kLoad));
    // Panel() comes first in the condition because the pointer may still be null while the title
    // is on its way to the panel.
    ASSERT_TRUE(RunUntil([&] { return Panel() && Panel()->m_State == 7 && Panel()->List()->m_State == kListInput; }));
    EXPECT_TRUE(MusicPlaying(3));
  }
  void LoadSlot(uint32_t slot) {
    const ListWindow* l = Panel()->List();
    // The row's height on screen is counted from the first visible slot: with slot 3 and first
    // visible 1, the click falls two row pitches below m_Y. The slot is made signed so that the
    // subtraction cannot wrap.
    ClickAt(526, int(l->m_Y + float(int32_t(slot) - l->m_FirstVisible) * l->m_RowPitch));
    // The load button is clicked only once both the panel and its action step have settled, and
    // Yes only once the dialog takes input.
    ASSERT_TRUE(RunUntil([&] { return Panel()->m_State == 11 && Panel()->m_ActionState == 1; }));
    Button* load = Panel()->PanelButton(kSlotLoad);
    ClickAt(int(load->m_X), int(load->m_Y));
    ASSERT_TRUE(RunUntil([&] { return title->m_pConfirm->State() == kDialogInput; }));
    ClickAt(kYesX, kDialogY);
  }
};

TEST_F(TitleLoadTest, ALoadedRecordContinuesOnTheMap) {
  ASSERT_NO_FATAL_FAILURE(ToMenu());
  ASSERT_NO_FATAL_FAILURE(PutRecord(0, false));
  ASSERT_NO_FATAL_FAILURE(OpenLoad());
  ASSERT_NO_FATAL_FAILURE(LoadSlot(0));
  // 0xFFFFFFFF means that no scene has been requested yet.
  ASSERT_TRUE(RunUntil([&] { return Requested() != 0xFFFFFFFFu; }, 900));
  EXPECT_EQ(Requested(), uint32_t(kSceneStrategy));
  EXPECT_EQ(Panel()->Outcome(), uint32_t(kOutcomeLoaded));
  EXPECT_EQ(data->funds, 4321);  // the record is the live game now
  EXPECT_EQ(GetNewGameFromCompleted(), 0u);
}

TEST_F(TitleLoadTest, ACompletedRecordStartsANewGameWithItsPrivileges) {
  ASSERT_NO_FATAL_FAILURE(ToMenu());
  ASSERT_NO_FATAL_FAILURE(PutRecord(0, true));
  // A value other than 0 is needed here, or the clear checked at the end would prove nothing.
  SetScriptVar(5, 9);
  ASSERT_NO_FATAL_FAILURE(OpenLoad());
  ASSERT_NO_FATAL_FAILURE(LoadSlot(0));
  ASSERT_TRUE(RunUntil([&] { return Requested() != 0xFFFFFFFFu; }, 900));
  EXPECT_EQ(Requested(), uint32_t(kSceneRegistration));
  EXPECT_EQ(GetNewGameFromCompleted(), 1u);
  ResetScriptVM();  // the clear asked for applies at the next reset
  EXPECT_EQ(GetScriptVar(5), 0u);
}

TEST_F(TitleLoadTest, EscReturnsToTheMenuWithTheMusicAndTheNextLoadReopensThePanel) {
  ASSERT_NO_FATAL_FAILURE(ToMenu());
  ASSERT_NO_FATAL_FAILURE(OpenLoad());
  // Kept so that the second opening can be shown to reuse this object and not a new one.
  SaveLoadPanel* first = Panel();
  Tap(kEsc);
  ASSERT_TRUE(RunTo(17, 300));
  EXPECT_EQ(Requested(), 0xFFFFFFFFu);
  EXPECT_TRUE(MusicPlaying(3));
  EXPECT_EQ(Panel()->IsOpen(), 0u);
  Frame();
  // The same panel, opened again.
  ASSERT_NO_FATAL_FAILURE(OpenLoad());
  EXPECT_EQ(Panel(), first);
}

}  // namespace
