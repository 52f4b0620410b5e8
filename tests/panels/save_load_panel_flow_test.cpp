// The save/load panel's road as a player takes it: a slot picked in the
// list, an action chosen, a question answered, and what the slot's file,
// its row, the outcome and the panel's next state are afterwards.
#include <signal.h>
#include <sys/resource.h>

#include "tests/panels/panel_fixture.h"

namespace {

using panel_test::Effects;
using panel_test::PanelFixture;

constexpr int32_t kYesX = 317, kNoX = 481, kDialogY = 339;

enum class Answer { kNone, kYes, kNo, kEsc };

// Rows fill these fields by position, so a new field needs a value at its place in each row. For
// usedByte and funds, -1 makes the test skip the comparison; cursorOnNo counts only when asked is
// true.
struct Case {
  const char* what;
  uint32_t mode;
  bool used;       // the slot holds a record (funds 111) before
  int32_t action;  // button clicked
  Answer answer;
  // Afterwards:
  bool asked;           // a question was opened
  bool cursorOnNo;      // ...with the cursor on No
  size_t fileSize;      // 0: no file
  int32_t usedByte;     // -1: not looked at
  int32_t funds;        // the record's funds, -1: not looked at
  const char* rowName;  // "" for an empty row
  uint32_t outcome;
  uint32_t state;
};

class PanelFlowTest : public PanelFixture, public ::testing::WithParamInterface<Case> {};

// The record is put down before the panel opens, since the list is read on opening. PutRecord
// restores the live funds, so a save writes 500 while an untouched record keeps 111, and the
// file's funds tell the two apart.
TEST_P(PanelFlowTest, SlotActionAnswer) {
  const Case& c = GetParam();
  constexpr uint32_t kSlot = 2;
  if (c.used) { ASSERT_NO_FATAL_FAILURE(PutRecord(kSlot, 111)); }
  ASSERT_NO_FATAL_FAILURE(OpenPanel(c.mode));
  ASSERT_NO_FATAL_FAILURE(PickSlot(kSlot));
  EXPECT_EQ(panel->m_SelectedSlot, int32_t(kSlot));
  // Save and load share a place; the mode's one shows.
  EXPECT_EQ(panel->PanelButton(kSlotSave)->m_bVisible, c.mode == kPanelSave ? 1u : 0u);
  EXPECT_EQ(panel->PanelButton(kSlotLoad)->m_bVisible, c.mode == kPanelLoad ? 1u : 0u);
  EXPECT_EQ(panel->PanelButton(kSlotDelete)->m_bEnabled, c.used ? 1u : 0u);

  ASSERT_NO_FATAL_FAILURE(ClickButton(uint32_t(c.action)));
  ASSERT_TRUE(RunUntil([&] { return panel->m_State != 11 && panel->m_State != 12; }));
  EXPECT_EQ(panel->m_State == 13, c.asked);
  if (c.asked) {
    ASSERT_TRUE(DialogWaits());
    // The dialog moves the cursor to its first choice: No where an answer of Yes would destroy a
    // record, Yes for a load.
    EXPECT_EQ(plat::Input().cursorX, c.cursorOnNo ? kNoX : kYesX);
    if (c.answer == Answer::kYes) ClickAt(kYesX, kDialogY);
    else if (c.answer == Answer::kNo) ClickAt(kNoX, kDialogY);
    else Tap(dik::kEscape);
    if (c.answer == Answer::kEsc) {
      int32_t r = 9;
      ASSERT_TRUE(RunUntil([&] { return !Dialog().GetResult(&r); }));
      EXPECT_EQ(r, -1) << "Esc while the question is open cancels it";
    }
  }
  // In load mode a load closes the panel after the glyph scroll.
  ASSERT_TRUE(RunUntil([&] { return panel->m_State == c.state; }, 600)) << panel->m_State;
  // The wait above may run 600 frames of 16 ms, 9.6 s on the manual clock, which leaves room for a
  // load's scroll of about 3 s and the steps around it.
  EXPECT_EQ(panel->Outcome(), c.outcome);

  std::vector<uint8_t> bytes = FileBytes(kSlot);
  EXPECT_EQ(bytes.size(), c.fileSize);
  if (c.usedByte >= 0 && !bytes.empty()) { EXPECT_EQ(bytes[0], c.usedByte); }
  if (c.funds >= 0) { EXPECT_EQ(FileFunds(kSlot), c.funds); }
  // A load closes the panel and its list goes with it, so the empty rowName of that row is not
  // compared.
  if (panel->List()) {
    const SlotInfo* row = panel->List()->SaveRecord(kSlot);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, *c.rowName ? plat::SJ(c.rowName) : "");
  }
}

// The live funds are 500; a record put there before holds 111.
const Case kCases[] = {
    {"save into an empty slot writes at once", kPanelSave, false, kSlotSave, Answer::kNone, false, false,
     kSaveRecordSize, 1, 500, "艦長", kOutcomeNone, 7},
    {"save over a used slot asks first, Yes", kPanelSave, true, kSlotSave, Answer::kYes, true, true, kSaveRecordSize,
     1, 500, "艦長", kOutcomeNone, 7},
    {"save over a used slot, No keeps it", kPanelSave, true, kSlotSave, Answer::kNo, true, true, kSaveRecordSize, 1,
     111, "艦長", kOutcomeNone, 11},
    {"save over a used slot, Esc cancels", kPanelSave, true, kSlotSave, Answer::kEsc, true, true, kSaveRecordSize, 1,
     111, "艦長", kOutcomeNone, 11},
    {"delete leaves a full-size empty record", kPanelSave, true, kSlotDelete, Answer::kYes, true, true,
     kSaveRecordSize, 0, -1, "", kOutcomeNone, 7},
    {"delete answered No", kPanelSave, true, kSlotDelete, Answer::kNo, true, true, kSaveRecordSize, 1, 111, "艦長",
     kOutcomeNone, 11},
    {"cancel returns to the list", kPanelSave, true, kSlotCancel, Answer::kNone, false, false, kSaveRecordSize, 1, 111,
     "艦長", kOutcomeNone, 7},
    {"load a record", kPanelLoad, true, kSlotLoad, Answer::kYes, true, false, kSaveRecordSize, 1, 111, "",
     kOutcomeLoaded, kPanelClosed},
    {"load answered No", kPanelLoad, true, kSlotLoad, Answer::kNo, true, false, kSaveRecordSize, 1, 111, "艦長",
     kOutcomeNone, 11},
};
// gtest takes only letters, digits and underscores in a test name, so the rows are numbered Case0
// to Case8 instead of using their texts; a row put in between renames those after it.
INSTANTIATE_TEST_SUITE_P(Table, PanelFlowTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return "Case" + std::to_string(i.index); });

TEST_F(PanelFixture, LoadAppliesTheRecordAfterThreeSecondsOfGlyphScroll) {
  for (bool completed : {false, true}) {
    SCOPED_TRACE(completed ? "completed record" : "normal record");
    ASSERT_NO_FATAL_FAILURE(PutRecord(5, 4321, completed));
    data->funds = 1;
    ASSERT_NO_FATAL_FAILURE(OpenPanel(kPanelLoad));
    ASSERT_NO_FATAL_FAILURE(PickSlot(5));
    ASSERT_NO_FATAL_FAILURE(ClickButton(kSlotLoad));
    ASSERT_TRUE(DialogWaits());
    EXPECT_EQ(plat::Input().cursorX, kYesX) << "the load question starts on Yes";
    ClickAt(kYesX, kDialogY);
    ASSERT_TRUE(RunUntil([&] { return panel->m_State == 26; }));
    EXPECT_EQ(data->funds, 4321) << "the record is live before the scroll";
    EXPECT_EQ(panel->List(), nullptr);
    const uint32_t start = panel->m_Scroll.startMs;
    // quietAt keeps the time of the first frame without a glyph, with 0 meaning not seen yet; a
    // gap in mid-scroll would therefore be taken as the end and fail the check on 3060 ms.
    uint32_t most = 0, quietAt = 0;
    while (panel->m_State == 26 && clock.ms - start < 5000) {
      ASSERT_NO_FATAL_FAILURE(Frame());
      if (queued > most) most = queued;
      for (const TextQueueEntry& e : lastQueue) {
        EXPECT_EQ(e.font, 2u);
        EXPECT_EQ(e.colour, 0xFF0000E1u);
        EXPECT_FLOAT_EQ(e.x, 100.0f);
        EXPECT_FLOAT_EQ(e.z, 0.9f);
      }
      // Frame has already moved the clock on by 16 ms, so the frame just looked at was drawn at
      // clock.ms - 16. The tolerance of 16 ms below is one frame.
      if (queued == 0 && !quietAt) quietAt = clock.ms - 16;
    }
    EXPECT_EQ(most, 26u);
    EXPECT_NEAR(double(quietAt - start), 3060.0, 16.0);
    ASSERT_TRUE(RunUntil([&] { return !panel->IsOpen(); }));
    EXPECT_EQ(panel->m_State, uint32_t(kPanelClosed));
    EXPECT_EQ(panel->Outcome(), completed ? kOutcomeCompletedLoaded : kOutcomeLoaded);
    EXPECT_EQ(scene->GetSystemMenu()->m_bAllowed, 1u);
    // TearDown destroys whatever panel points to, so the pointer is cleared here to keep it from a
    // second destruction, and the next round makes its own panel.
    DestroySaveLoadPanel(panel);
    panel = nullptr;
  }
}

TEST_F(PanelFixture, LoadModeRefusesAnEmptySlotAndTheListStays) {
  ASSERT_NO_FATAL_FAILURE(OpenPanel(kPanelLoad));
  // Drops the sounds of the opening, so that the 2 found below comes from the refused click.
  // PickSlot cannot serve here, as it waits for state 11, which an empty slot does not reach in
  // load mode.
  Effects().clear();
  ClickAt(526, RowY(1));
  Frame();
  EXPECT_EQ(panel->m_State, 7u);
  EXPECT_EQ(panel->m_SelectedSlot, -1);
  EXPECT_EQ(panel->List()->m_Pick, -1);
  EXPECT_EQ(panel->List()->m_bActive, 1u);
  EXPECT_NE(std::find(Effects().begin(), Effects().end(), 2u), Effects().end());
}

TEST_F(PanelFixture, EscClosesFromTheListAndCancelsTheActionChoice) {
  ASSERT_NO_FATAL_FAILURE(OpenPanel(kPanelSave));
  EXPECT_EQ(scene->GetSystemMenu()->m_bAllowed, 0u) << "no system menu while the panel is up";
  // Esc and the right button in the action choice cancel it.
  for (bool rightButton : {false, true}) {
    // The first round cancels with Esc and the second with the right button; both must leave the
    // same action as the Cancel button, with the list active again so the next pick works.
    ASSERT_NO_FATAL_FAILURE(PickSlot(0));
    if (rightButton) ClickAt(300, 300, 1);
    else Tap(dik::kEscape);
    ASSERT_TRUE(RunUntil([&] { return panel->m_State == 7; }));
    EXPECT_EQ(panel->m_Action, kSlotCancel);
    EXPECT_EQ(panel->PanelButton(kSlotCancel)->m_bVisible, 0u);
    EXPECT_EQ(panel->List()->m_bActive, 1u);
  }
  Tap(dik::kEscape);
  ASSERT_TRUE(RunUntil([&] { return !panel->IsOpen(); }));
  EXPECT_EQ(panel->m_State, uint32_t(kPanelClosed));
  EXPECT_EQ(panel->List(), nullptr);
  EXPECT_EQ(panel->Outcome(), kOutcomeNone);
  EXPECT_EQ(scene->GetSystemMenu()->m_bAllowed, 1u);
  // Slot 0 was picked twice but no save was chosen, so it has no file. The record put there next,
  // while the panel is closed, shows that Reopen reads the slots anew.
  EXPECT_TRUE(FileBytes(0).empty());
  // Reopened, it reads the slots again and opens once more.
  ASSERT_NO_FATAL_FAILURE(PutRecord(0, 7));
  ASSERT_EQ(panel->Reopen(), 1u);
  ASSERT_TRUE(RunUntil([&] { return panel->m_State == 7 && panel->List()->m_State == kListInput; }));
  EXPECT_EQ(panel->List()->SaveRecord(0)->used, 1u);
  // The back button closes it too, after its click.
  ASSERT_NO_FATAL_FAILURE(ClickButton(kSlotBack));
  ASSERT_TRUE(RunUntil([&] { return panel->m_State == 8; }));
  ASSERT_TRUE(RunUntil([&] { return !panel->IsOpen(); }));
  EXPECT_EQ(panel->m_State, uint32_t(kPanelClosed));
}

TEST_F(PanelFixture, UpFromCancelOnAnEmptySlotGoesToTheModesAction) {
  for (uint32_t mode : {kPanelSave, kPanelLoad}) {
    SCOPED_TRACE(mode);
    if (mode == kPanelLoad) { ASSERT_NO_FATAL_FAILURE(PutRecord(3, 1)); }
    ASSERT_NO_FATAL_FAILURE(OpenPanel(mode));
    // In load mode only a used slot gets this far; delete is then enabled.
    ASSERT_NO_FATAL_FAILURE(PickSlot(mode == kPanelSave ? 1 : 3));
    Button* cancel = panel->PanelButton(kSlotCancel);
    Cursor(int(cancel->m_X), int(cancel->m_Y));
    Frame();
    Frame();
    Tap(dik::kUp);
    // On the empty slot 1 delete is disabled and Up skips it to reach Save; on the used slot 3
    // delete is enabled and is the first stop above Cancel.
    const int32_t expect = mode == kPanelSave ? kSlotSave : kSlotDelete;
    EXPECT_EQ(plat::Input().cursorY, int(panel->PanelButton(uint32_t(expect))->m_Y));
    DestroySaveLoadPanel(panel);
    panel = nullptr;
  }
}

TEST_F(PanelFixture, ASaveRemembersTheCentreRowAndTheNextOpeningShowsTheSameRows) {
  SetLastSaveSlot(12);
  ASSERT_NO_FATAL_FAILURE(OpenPanel(kPanelSave));
  const int32_t first = panel->List()->m_FirstVisible;
  EXPECT_EQ(first, 10);
  ASSERT_NO_FATAL_FAILURE(PickSlot(11));
  ASSERT_NO_FATAL_FAILURE(ClickButton(kSlotSave));
  ASSERT_TRUE(RunUntil([&] { return panel->m_State == 7; }));
  // Saving into slot 11 stores 12, the row two below the first, and not 11; storing 11 would make
  // the next opening start at row 9 and the view would jump.
  EXPECT_EQ(GetLastSaveSlot(), first + 2);
  EXPECT_EQ(panel->List()->SaveRecord(11)->used, 1u);
  EXPECT_EQ(panel->Outcome(), kOutcomeNone);
  DestroySaveLoadPanel(panel);
  panel = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenPanel(kPanelSave));
  EXPECT_EQ(panel->List()->m_FirstVisible, first);
}

// ---- Failures ----

enum class Block { kDirectory, kFileSize };

// A process-wide file-size limit makes every longer write fail, root or not.
class FileSizeLimit {
public:
  // SIGXFSZ is ignored before the limit drops, because its default action ends the process;
  // ignored, it lets the write fail with an error. Only the soft limit is lowered, so the
  // destructor can raise it again without special rights. 4096 has to stay below the record's size
  // for a save to fail.
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = m_old;
    small.rlim_cur = 4096;
    m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    signal(SIGXFSZ, m_handler);
  }
  bool ok() const { return m_ok; }

private:
  struct rlimit m_old {};
  void (*m_handler)(int) = nullptr;
  bool m_ok = false;
};

TEST_F(PanelFixture, AFailedSaveOrDeleteKeepsTheSlotsFileAndRow) {
  struct Fail {
    const char* what;
    Block block;
    int32_t action;
  } fails[] = {
      {"save, slot path taken by a folder", Block::kDirectory, kSlotSave},
      {"save over a record, disk full", Block::kFileSize, kSlotSave},
      {"delete, disk full", Block::kFileSize, kSlotDelete},
  };
  for (const Fail& f : fails) {
    SCOPED_TRACE(f.what);
    constexpr uint32_t kSlot = 4;
    kit::RemoveTree(dir / "save");
    SetLastSaveSlot(-1);
    if (f.block == Block::kDirectory) {
      std::filesystem::create_directories(dir / "save/user04");
    } else {
      ASSERT_NO_FATAL_FAILURE(PutRecord(kSlot, 111));
    }
    // A directory at the slot's path gives no bytes to read, so before is empty there and would
    // also equal a missing file; the is_directory check further down covers that.
    const std::vector<uint8_t> before = FileBytes(kSlot);
    ASSERT_NO_FATAL_FAILURE(OpenPanel(kPanelSave));
    // Only a used slot brings up a question: with a folder in the way the slot counts as empty and
    // the save is tried at once.
    const bool used = f.block == Block::kFileSize;
    ASSERT_NO_FATAL_FAILURE(PickSlot(kSlot));
    {
      FileSizeLimit limit;
      if (f.block == Block::kFileSize) { ASSERT_TRUE(limit.ok()); }
      ASSERT_NO_FATAL_FAILURE(ClickButton(uint32_t(f.action)));
      if (used) {
        ASSERT_TRUE(DialogWaits());
        ClickAt(kYesX, kDialogY);
      }
      // Past the write, still under the limit.
      ASSERT_TRUE(RunUntil([&] { return panel->m_State == 15 || panel->m_State == 21; }));
    }
    // A failed save stops at a message in state 16 that wants OK; after a failed delete the test
    // answers nothing and expects a plain return to the list.
    if (f.action == kSlotSave) {
      ASSERT_TRUE(RunUntil([&] { return panel->m_State == 16; })) << panel->m_State;
      EXPECT_STREQ(Dialog().Line(0), plat::SJ("記録の保存に失敗しました！"));
      EXPECT_STREQ(Dialog().Line(2), plat::SJ("記録は保存されていません。"));
      EXPECT_STREQ(Dialog().Line(4), plat::SJ("もう一度、保存を試みて下さい。"));
      ASSERT_TRUE(DialogWaits());
      EXPECT_EQ(plat::Input().cursorX, 400) << "one OK button";
      ClickAt(400, kDialogY);
    }
    ASSERT_TRUE(RunUntil([&] { return panel->m_State == 7; }));
    EXPECT_EQ(FileBytes(kSlot), before);
    if (f.block == Block::kDirectory) { EXPECT_TRUE(std::filesystem::is_directory(dir / "save/user04")); }
    const SlotInfo* row = panel->List()->SaveRecord(kSlot);
    EXPECT_EQ(row->used, used ? 1u : 0u);
    EXPECT_STREQ(row->name, used ? plat::SJ("艦長") : "");
    EXPECT_EQ(panel->Outcome(), kOutcomeNone);
    EXPECT_EQ(GetLastSaveSlot(), -1) << "the remembered slot stays";
    DestroySaveLoadPanel(panel);
    panel = nullptr;
  }
}

TEST_F(PanelFixture, ALoadTheBufferRefusesTakesTheLoadFailurePath) {
  ASSERT_NO_FATAL_FAILURE(PutRecord(5, 4321));
  ASSERT_NO_FATAL_FAILURE(OpenPanel(kPanelLoad));
  ASSERT_NO_FATAL_FAILURE(PickSlot(5));
  // The file changes size after the list was built.
  std::vector<uint8_t> b = FileBytes(5);
  // One byte more than a record makes the size wrong, while the row still shows the slot as used
  // from the earlier reading; that lets the pick and the question through and leaves the refusal
  // to the load itself.
  b.push_back(0);
  ASSERT_TRUE(plat::WriteFileAtomic("save\\user05", b.data(), b.size()));
  ASSERT_NO_FATAL_FAILURE(ClickButton(kSlotLoad));
  ASSERT_TRUE(DialogWaits());
  ClickAt(kYesX, kDialogY);
  ASSERT_TRUE(RunUntil([&] { return panel->m_State == 19; }));
  EXPECT_STREQ(Dialog().Line(0), plat::SJ("記録の読込みに失敗しました！"));
  EXPECT_STREQ(Dialog().Line(2), plat::SJ("記録が破損している可能性があります。"));
  ASSERT_TRUE(DialogWaits());
  ClickAt(400, kDialogY);
  ASSERT_TRUE(RunUntil([&] { return panel->m_State == 11; }));
  EXPECT_EQ(data->funds, 500) << "nothing applied";
  EXPECT_EQ(panel->Outcome(), kOutcomeNone);
  EXPECT_EQ(panel->List()->SaveRecord(5)->used, 0u) << "the row follows the file";
}

TEST_F(PanelFixture, SetUpRetriesUntilItsPiecesExist) {
  kit::VltWriter bare;
  bare.Add("sys\\svlist.png", kit::SolidPng(560, 252, 0xFF203040));
  ASSERT_TRUE(bare.WriteTo(dir / "data/data.vlt"));
  ASSERT_NO_FATAL_FAILURE(MakePanel(kPanelSave));
  panel->Open();
  // With pieces missing the panel stays in state 0 and its FrameMove still reports no error. Once
  // the full archive is back, the same Open carries on to the list, with no second call.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(panel->m_State, 0u);
  ASSERT_NO_FATAL_FAILURE(WriteArchive());
  ASSERT_TRUE(RunUntil([&] { return panel->m_State == 7; }));
}

}  // namespace
