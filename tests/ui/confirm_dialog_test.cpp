/*
 * Runs the confirm dialog through opening, fading, input and closing, and checks its answer, the
 * cursor, the menu flag and its calls to the message and face windows. Most tests replace those
 * windows with a table of functions that write to a log, while the last one uses the scene's real
 * windows. An opening goes from idle through text and input to the fade-out. The answer is -1
 * until one is given, 0 for the first button and 1 for refusal, and it can still be read after
 * closing.
 */
#include "scene/confirm_dialog.h"

#include <functional>
#include <string>
#include <vector>

#include "gamedata/game_data_access.h"
#include "platform/sjis.h"
#include "script/face_window.h"
#include "script/message_window.h"
#include "tests/script/story_layers_fixture.h"
#include "tests/ui/ui_fixture.h"

namespace {

using uitest::UiFixture;

constexpr int32_t kLeftX = 317, kRightX = 481, kCentreX = 400, kButtonY = 339;

// What the dialog asked of the message and face windows.
std::vector<std::string>& TalkLog() {
  // The table below holds plain functions without captures, so they share this static log. It
  // outlives a test and is cleared in SetUp.
  static std::vector<std::string> log;
  return log;
}
// The entries are matched to DialogTalk's members by position, so their order must not change.
const DialogTalk kTalk = {
    [](SceneBase*, uint32_t type) { TalkLog().push_back("open " + std::to_string(type)); },
    [](SceneBase*, uint32_t line, uint32_t font, float, float y, uint32_t) {
      TalkLog().push_back("line " + std::to_string(line) + " font " + std::to_string(font) + " y " +
                          std::to_string(int(y)));
    },
    [](SceneBase*) { TalkLog().push_back("all"); },
    [](SceneBase*) { TalkLog().push_back("clear"); },
    [](SceneBase*) { TalkLog().push_back("close"); },
    [](SceneBase*, uint32_t level) { TalkLog().push_back("noise " + std::to_string(level)); },
    [](SceneBase*, uint32_t entry) { TalkLog().push_back("face " + std::to_string(entry)); },
    [](SceneBase*, uint32_t show) { TalkLog().push_back("show " + std::to_string(show)); },
};

class DialogTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    TalkLog().clear();
    // The log table is in place before the dialog exists, so no call can reach other windows.
    SetDialogTalk(&kTalk);
    scene.m_pConfirm = CreateConfirmDialog(&graph);
    ASSERT_NE(scene.m_pConfirm, nullptr);
    Step();  // builds the menu and the dialog
    ASSERT_EQ(dialog().State(), kDialogIdle);
  }
  void TearDown() override {
    SetDialogTalk(nullptr);
    DestroyConfirmDialog(scene.m_pConfirm);
    // The scene is torn down after this and must not find the destroyed dialog through its
    // pointer.
    scene.m_pConfirm = nullptr;
    UiFixture::TearDown();
  }
  ConfirmDialog& dialog() { return *scene.m_pConfirm; }
  void Step(uint32_t ms = 16) {
    Read(ms);
    scene.FrameMove();
  }
  // Tests the condition before each step, so nothing moves if it already holds, and once more
  // after the last step.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 300) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  bool ToInput() { return RunUntil([&] { return dialog().State() == kDialogInput; }); }
  bool Finished() { return RunUntil([&] { return !dialog().IsOpen(); }); }
  int32_t Result() {
    // 99 is not a valid answer, so a GetResult that writes nothing shows up.
    int32_t r = 99;
    EXPECT_FALSE(dialog().GetResult(&r));
    return r;
  }
  // Takes two frames, so the release is read as well and the next tap of the same key counts as a
  // new press.
  void Tap(uint8_t key) {
    Key(key, true);
    Step();
    Key(key, false);
    Step();
  }
  int32_t CursorX() const { return plat::Input().cursorX; }
  bool Logged(const std::string& entry) const {
    for (const std::string& e : TalkLog())
      if (e == entry) return true;
    return false;
  }
};

TEST_F(DialogTest, EnterOnTheStartButtonAnswersYesAfterTheFadesAndGivesTheMenuBack) {
  ASSERT_EQ(dialog().Open3(kDialogYesNo, 0, "a", "b", "c", 250), 1u);
  int32_t r = 0;
  EXPECT_TRUE(dialog().GetResult(&r));
  // While the dialog is open GetResult returns true and the answer reads -1.
  EXPECT_EQ(r, -1);
  Step();
  EXPECT_EQ(menu().m_bAllowed, 0u);  // the dialog forbids the menu while it shows
  ASSERT_TRUE(ToInput());
  EXPECT_EQ(CursorX(), kLeftX);
  EXPECT_EQ(plat::Input().cursorY, kButtonY);
  EXPECT_EQ(CountSound(3), 1u);
  // The message window got its six lines on the right renderers and the face of entry 1.
  EXPECT_TRUE(Logged("noise 0"));
  EXPECT_TRUE(Logged("face 1"));
  EXPECT_TRUE(Logged("open 0"));
  EXPECT_TRUE(Logged("line 0 font 2 y 476"));
  EXPECT_TRUE(Logged("line 5 font 0 y 536"));
  Step();  // the cursor's new place is read
  Tap(dik::kReturn);
  // Enter presses the button under the cursor, and the dialog waits for the click animation before
  // it fades out.
  EXPECT_EQ(dialog().State(), kDialogClickWait);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(Result(), 0);
  EXPECT_EQ(CountSound(4), 1u);
  EXPECT_EQ(menu().m_bAllowed, 1u);
  EXPECT_TRUE(Logged("close"));
  // The result stays until the next opening.
  Step();
  Step();
  EXPECT_EQ(Result(), 0);
}

TEST_F(DialogTest, KeysMoveTheCursorOntoTheButtonsAndAClickAnswers) {
  struct Case {
    const char* what;
    uint32_t mode;
    std::vector<uint8_t> keys;
    int32_t cursorX;  // after the keys
    int32_t result;
  };
  const Case cases[] = {
      {"right goes to no", kDialogYesNo, {dik::kRight}, kRightX, 1},
      {"left from a hovered button goes to the left one", kDialogYesNo, {dik::kRight, dik::kLeft}, kLeftX, 0},
      {"mode 2 has buttons 0 and 1", kDialogYesNoAlt, {dik::kRight}, kRightX, 1},
      {"mode 1 keeps the cursor on its one button", kDialogOk, {dik::kRight, dik::kLeft}, kCentreX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(dialog().Open(c.mode, 1, 0, 100), 1u);
    ASSERT_TRUE(ToInput());
    // The opening has just moved the cursor; this frame reads the new place, from which the keys
    // pick their button.
    Step();
    // In the second case Right moves the cursor to 481 and Left brings it back to 317, so the
    // click answers 0.
    for (uint8_t k : c.keys) Tap(k);
    EXPECT_EQ(CursorX(), c.cursorX);
    // A click where the cursor stands.
    Mouse(true);
    Step();
    Mouse(false);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Result(), c.result);
  }
}

TEST_F(DialogTest, EscAnswersNoWithoutAClickInTwoButtonModesAndDoesNothingInMode1) {
  ASSERT_EQ(dialog().Open(kDialogYesNo, 0, 1, 0), 1u);
  ASSERT_TRUE(ToInput());
  Tap(dik::kEscape);
  EXPECT_GE(dialog().State(), kDialogFadeOutStart);  // no click animation to wait for
  ASSERT_TRUE(Finished());
  EXPECT_EQ(Result(), 1);

  ASSERT_EQ(dialog().Open(kDialogOk, 0, 1, 0), 1u);
  ASSERT_TRUE(ToInput());
  // With one button there is nothing to refuse, so the dialog stays open however often the key
  // comes.
  for (int i = 0; i < 5; ++i) Tap(dik::kEscape);
  EXPECT_EQ(dialog().State(), kDialogInput);
  EXPECT_TRUE(dialog().IsOpen());
}

TEST_F(DialogTest, CancelFadesOutToMinusOneOnceAndReportsAClosedDialog) {
  // Cancel returns 1 when no dialog is open and 0 when one is, even if it is already closing.
  EXPECT_EQ(dialog().Cancel(0), 1u);
  ASSERT_EQ(dialog().Open(kDialogYesNo, 0, 1, 250), 1u);
  Step();
  Step();
  ASSERT_EQ(dialog().State(), kDialogText);  // fading in
  EXPECT_EQ(dialog().Cancel(100), 0u);
  EXPECT_EQ(dialog().State(), kDialogFadeOutStart);
  EXPECT_EQ(dialog().Cancel(5000), 0u);  // changes nothing
  // 20 frames are 320 ms, enough for the fade of 100 but far too short for 5000.
  ASSERT_TRUE(RunUntil([&] { return !dialog().IsOpen(); }, 20));  // the 100 ms fade, not 5000
  EXPECT_EQ(Result(), -1);
  EXPECT_EQ(menu().m_bAllowed, 1u);
}

TEST_F(DialogTest, CancelBeforeTheDialogBeganKeepsTheMenuAllowed) {
  ASSERT_EQ(dialog().Open(kDialogYesNo, 0, 0, 0), 1u);
  EXPECT_EQ(dialog().Cancel(0), 0u);  // still idle: the menu flag was not saved yet
  ASSERT_TRUE(Finished());
  EXPECT_EQ(Result(), -1);
  // Giving back a flag that was never saved could leave the menu forbidden.
  EXPECT_EQ(menu().m_bAllowed, 1u);
}

TEST_F(DialogTest, CursorOnRefuseLastsOneOpening) {
  // Set before the opening, which uses it up: the second opening starts on the left button again.
  dialog().m_bCursorOnRefuse = 1;
  ASSERT_EQ(dialog().Open(kDialogYesNo, 0, 0, 0), 1u);
  ASSERT_TRUE(ToInput());
  EXPECT_EQ(CursorX(), kRightX);
  Tap(dik::kEscape);
  ASSERT_TRUE(Finished());
  ASSERT_EQ(dialog().Open(kDialogYesNo, 0, 0, 0), 1u);
  ASSERT_TRUE(ToInput());
  EXPECT_EQ(CursorX(), kLeftX);
}

TEST_F(DialogTest, ZeroFadeShowsTheTextCompleteAndADecisionKeyCompletesItOtherwise) {
  ASSERT_EQ(dialog().Open(kDialogOk, 0, 1, 0), 1u);
  ASSERT_TRUE(ToInput());
  EXPECT_TRUE(Logged("all"));
  Tap(dik::kEscape);  // mode 1: nothing
  // The one-button dialog ignores the key above, so it is closed by cancelling.
  dialog().Cancel(0);
  ASSERT_TRUE(Finished());

  // The first opening logged "all" too, which would spoil the check below.
  TalkLog().clear();
  ASSERT_EQ(dialog().Open(kDialogYesNo, 0, 1, 100), 1u);
  ASSERT_TRUE(ToInput());
  EXPECT_FALSE(Logged("all"));
  Tap(dik::kSpace);
  EXPECT_TRUE(Logged("all"));
}

TEST_F(DialogTest, OpeningsOutOfRangeOrWhileOpenAreRefused) {
  // One null among the six lines is enough to refuse the whole opening.
  const char* six[kDialogLines] = {"1", "2", "3", "4", "5", nullptr};
  EXPECT_EQ(dialog().Open(3, 0, 0, 0), 0u);
  EXPECT_EQ(dialog().Open(0, 2, 0, 0), 0u);
  EXPECT_EQ(dialog().Open(0, 0, 2, 0), 0u);
  EXPECT_EQ(dialog().Open(0, 0, -2, 0), 0u);
  EXPECT_EQ(dialog().Open3(0, 0, "a", nullptr, "c", 0), 0u);
  EXPECT_EQ(dialog().Open6(0, 0, six, 0), 0u);
  // None of the refused calls may leave the dialog half open.
  EXPECT_FALSE(dialog().IsOpen());
  ASSERT_TRUE(dialog().OpenBlank(0, 0));
  EXPECT_EQ(dialog().Open(0, 0, 1, 0), 0u);
  // The place can be set only while the dialog is closed.
  EXPECT_FALSE(dialog().SetPosition(10, 10));
}

TEST_F(DialogTest, BuiltInAndLongLinesStayInTheirFieldsOnCharacterBoundaries) {
  ASSERT_EQ(dialog().Open(0, 0, 1, 0), 1u);
  EXPECT_STREQ(dialog().Line(0), plat::SJ("記録の上書を行います。"));
  EXPECT_STREQ(dialog().Line(2), plat::SJ("よろしいですか？"));
  dialog().Cancel(0);
  ASSERT_TRUE(Finished());

  std::string wide;
  for (int i = 0; i < 60; ++i) wide += plat::SJ("あ");  // 120 bytes
  // Empty lines are accepted, unlike null ones.
  ASSERT_EQ(dialog().Open3(0, 0, wide.c_str(), "", "", 0), 1u);
  std::string kept = dialog().Line(0);
  EXPECT_EQ(kept.size(), 98u);  // 49 whole characters of 2 bytes
  // What is kept must be an unchanged start of the text, not merely of the right length.
  EXPECT_EQ(wide.compare(0, kept.size(), kept), 0);
}

TEST_F(DialogTest, AGivenPositionPlacesTheNextOpeningOnly) {
  ASSERT_TRUE(dialog().SetPosition(100, 50));
  ASSERT_EQ(dialog().Open(kDialogOk, 0, 0, 0), 1u);
  ASSERT_TRUE(ToInput());
  float x = 0, y = 0, z = 0;
  dialog().PanelSprite()->GetPosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(x, 100);
  EXPECT_FLOAT_EQ(y, 50);
  // The buttons move with the panel: its usual left edge is 240, so a panel at 100 shifts them by
  // 140.
  EXPECT_EQ(CursorX(), kCentreX - 140);
  dialog().Cancel(0);
  ASSERT_TRUE(Finished());
  ASSERT_EQ(dialog().Open(kDialogOk, 0, 0, 0), 1u);
  ASSERT_TRUE(ToInput());
  dialog().PanelSprite()->GetPosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(x, 240);
  EXPECT_FLOAT_EQ(y, 296);
  EXPECT_EQ(CursorX(), kCentreX);
}

TEST_F(DialogTest, PanelFadesInOverItsFadeTime) {
  ASSERT_EQ(dialog().Open(kDialogYesNo, 0, 0, 200), 1u);
  Step();  // idle: the menu is forbidden
  Step();  // begin: alpha 0
  uint32_t c0 = 0, c1, c2, c3;
  Step(100);  // half-way
  dialog().PanelSprite()->GetColours(&c0, &c1, &c2, &c3);
  // Alpha is the top byte. Half of the 200 ms gives about 127, and one more frame of 16 ms about
  // 148, so the range allows for either.
  uint32_t alpha = c0 >> 24;
  EXPECT_GE(alpha, 100u);
  EXPECT_LE(alpha, 160u);
  ASSERT_TRUE(ToInput());
  dialog().PanelSprite()->GetColours(&c0, &c1, &c2, &c3);
  EXPECT_EQ(c0, 0xFFFFFFFFu);
}

}  // namespace

// ---- With the scene's own message and face windows ----

namespace {

// Sets no log table, so the dialog's calls reach the scene's own message and face windows.
class DialogInSceneTest : public story_test::LayerFixture {
protected:
  void SetUp() override {
    LayerFixture::SetUp();
    AddPicture("sys\\msg.png", 1024, 512, 0xFFFFFFFF);
    AddPicture("sys\\cnfdlg.png", 1024, 512, 0xFFFFFFFF);
    // The archive is written once both pictures are in it and before the scene loads from it.
    WriteArchive();
    data = std::make_unique<GameData>();
    BindGameData(data.get());
    settings = GameSettings{{0, 0, 1, 1}, -1};
    MakeScene();
    scene->GetSystemMenu()->SetSettings(&settings);
    ASSERT_EQ(scene->InitDeviceObjects(&dev), 0u);
    ASSERT_NE(scene->m_pConfirm, nullptr);
    Frame();
  }
  void TearDown() override {
    // Unbound before the fixture frees the data, so that the global binding does not outlive it.
    BindGameData(nullptr);
    LayerFixture::TearDown();
  }
  void Frame(uint32_t ms = 16) {
    // Time moves only here, ahead of the input and the scene, so both see the same new time.
    clock.ms += ms;
    NQ_UpdateInput(10);
    scene->FrameMove();
  }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 300) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  std::unique_ptr<GameData> data;
  GameSettings settings{};
};

TEST_F(DialogInSceneTest, TheQuestionShowsInTheMessageWindowAndLeavesWithTheAnswer) {
  ConfirmDialog& d = *scene->m_pConfirm;
  ASSERT_EQ(d.Open3(kDialogYesNo, 0, plat::SJ("移動実行しますか？"), "", "", 100), 1u);
  ASSERT_TRUE(RunUntil([&] { return d.State() == kDialogInput; }));
  MessageWindow& win = *scene->m_pMessage;
  EXPECT_STREQ(win.GetLine(0).text, plat::SJ("移動実行しますか？"));
  ASSERT_TRUE(RunUntil([&] { return win.IsShown() != 0; }, 60));
  // The top bit marks a key as down. It is held for one frame and then cleared, which makes a
  // single press.
  plat::Input().keys[dik::kEscape] = 0x80;
  Frame();
  plat::Input().keys[dik::kEscape] = 0;
  ASSERT_TRUE(RunUntil([&] { return !d.IsOpen(); }));
  int32_t r = 9;
  EXPECT_FALSE(d.GetResult(&r));
  EXPECT_EQ(r, 1);
  // Closing must empty the message line and hide the face, or the question would stay on screen.
  EXPECT_STREQ(win.GetLine(0).text, "");
  EXPECT_FALSE(scene->m_pFace->IsShown());
}

}  // namespace
