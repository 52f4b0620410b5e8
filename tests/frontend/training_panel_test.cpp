// The training menu driven as the title drives it: its steps, its parts,
// then the scene (script driver, layers) every frame.
#include "frontend/training_panel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/sprite.h"
#include "script/clip_layer.h"
#include "script/message_window.h"
#include "script/screen_effects.h"
#include "tests/frontend/title_fixture.h"

namespace {

using title_test::Effects;

constexpr uint8_t kEsc = 0x01, kEnter = 0x1C;

TEST(TrainingMoveTest, EveryArrowFromEveryButtonAndFromNone) {
  // Rows: back, course 1..6; columns: up, down, left, right.
  const int32_t want[7][4] = {
      {1, 1, 0, 1}, {1, 2, 1, 4}, {1, 3, 2, 5}, {2, 3, 3, 6}, {4, 5, 1, 4}, {4, 6, 2, 5}, {5, 6, 3, 6},
  };
  for (int32_t from = 0; from < 7; ++from)
    for (uint32_t move = 0; move < 4; ++move) EXPECT_EQ(TrainingMove(from, move), want[from][move]) << from << "/" << move;
  // -1 stands for no button, and every direction then starts at course 1.
  for (uint32_t move = 0; move < 4; ++move) EXPECT_EQ(TrainingMove(-1, move), kTrainingCourse1) << move;
}

class TrainingPanelTest : public title_test::TitleFixture {
protected:
  void SetUp() override {
    TitleFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(WriteArchive());
  }
  void TearDown() override {
    // The panel goes before the base class takes down the scene it was created on.
    DestroyTrainingPanel(panel);
    panel = nullptr;
    TitleFixture::TearDown();
  }
  void MakePanel() {
    ASSERT_NO_FATAL_FAILURE(StartScene());
    panel = CreateTrainingPanel(graph, scene.get());
    ASSERT_NE(panel, nullptr);
  }
  // One frame in a fixed order: input first so that the panel sees this frame's keys, then the
  // panel's step, its parts, the scene and the sound. The clock moves last, so the whole frame
  // runs at one time, and Step(0) repeats a moment without advancing it. The state is noted right
  // after the panel's own step.
  void Step(uint32_t ms = 16) {
    NQ_UpdateInput(kInputUpdateDevices);
    lastResult = panel->FrameMove();
    states.push_back(panel->m_State);
    panel->UpdateParts();
    scene->FrameMove();
    NQ_UpdateSound();
    clock.ms += ms;
  }
  // Takes no step when the state is already reached; otherwise it gives up after the limit and
  // returns false.
  bool StepTo(uint32_t state, int limit = 400) {
    for (int i = 0; i < limit && panel->m_State != state; ++i) Step();
    return panel->m_State == state;
  }
  // Down for one frame and up for the next, so that two calls in a row count as two presses.
  void Press(uint8_t key) {
    Key(key, true);
    Step();
    Key(key, false);
    Step();
  }
  // The button's current place is read at the call, so it should have finished sliding. Two frames
  // let the buttons take in the moved cursor.
  void Hover(uint32_t button) {
    Button* b = panel->PanelButton(button);
    Cursor(int(b->m_X), int(b->m_Y));
    Step();
    Step();
  }
  void Click(uint32_t button) {
    Hover(button);
    // 0x80 is the bit that marks a pressed button in DirectInput state. It is held for one frame
    // and released for one, which makes a full click.
    plat::Input().buttons[0] = 0x80;
    Step();
    plat::Input().buttons[0] = 0;
    Step();
  }
  // Menu up, waiting for a choice.
  void ToMenu() {
    // An ASSERT inside a helper only leaves that helper. The wrapper makes its failure stop the
    // caller as well, which matters here because the next line uses the panel.
    ASSERT_NO_FATAL_FAILURE(MakePanel());
    ASSERT_TRUE(StepTo(8));
  }
  // A course chosen and its lesson running, waiting for its key.
  void ToLesson(uint32_t course) {
    ASSERT_NO_FATAL_FAILURE(ToMenu());
    ASSERT_NO_FATAL_FAILURE(Click(course));
    ASSERT_TRUE(StepTo(11));
    // The lesson waits for its key only when the message window is shown and has stopped
    // animating. The loop may run out, so the window is checked again afterwards.
    for (int i = 0; i < 200 && !(scene->m_pMessage->IsShown() && !scene->m_pMessage->IsAnimating()); ++i) Step();
    ASSERT_TRUE(scene->m_pMessage->IsShown());
  }
  uint32_t Colour(Sprite* s) {
    uint32_t c[4] = {};
    s->GetColours(&c[0], &c[1], &c[2], &c[3]);
    return c[0];
  }

  TrainingPanel* panel = nullptr;
  std::vector<uint32_t> states;
};

TEST_F(TrainingPanelTest, SetUpFadesTheBackgroundInWithMusicTenAndSlidesTheMenuIn) {
  ASSERT_NO_FATAL_FAILURE(MakePanel());
  Step();
  ASSERT_EQ(panel->m_State, 1u);
  Sprite* bg = panel->PanelSprite(TrainingPanel::kBgSprite);
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->Width(), 800);
  EXPECT_EQ(panel->PanelSprite(TrainingPanel::kHeader)->Width(), 127);
  // These are the places before the menu slides in: the back button starts at x -78, off the left
  // edge, and the end of the test finds it at 49.
  const float places[7][2] = {{-78, 61.5f}, {276, 182}, {276, 266}, {276, 350}, {516, 182}, {516, 266}, {516, 350}};
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_FLOAT_EQ(panel->PanelButton(i)->m_X, places[i][0]) << i;
    EXPECT_FLOAT_EQ(panel->PanelButton(i)->m_Y, places[i][1]) << i;
  }
  Step();
  EXPECT_TRUE(MusicPlaying(10));
  ASSERT_TRUE(StepTo(4));
  // Measured from the fade's own start. After 500 ms the alpha must be 0x7F, which is 127 of 255
  // and so half way, while the colour itself stays white.
  const uint32_t start = panel->m_Fade.start;
  clock.ms = start + 500;
  Step(0);
  EXPECT_EQ(Colour(bg), 0x7FFFFFFFu);
  ASSERT_TRUE(StepTo(8));
  EXPECT_EQ(Colour(bg), 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(panel->PanelButton(kTrainingBack)->m_X, 49);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(panel->PanelButton(i)->m_State, kButtonReady) << i;
}

TEST_F(TrainingPanelTest, ADecisionKeyCompletesTheBackgroundFade) {
  ASSERT_NO_FATAL_FAILURE(MakePanel());
  ASSERT_TRUE(StepTo(4));
  // Only a few 16 ms frames go by before the key, far too few for the fade to fill by time, so the
  // full alpha seen below comes from the key.
  Step();
  Key(kEnter, true);
  Step();
  Key(kEnter, false);
  EXPECT_EQ(panel->m_State, 5u);
  EXPECT_EQ(Colour(panel->PanelSprite(TrainingPanel::kBgSprite)), 0xFFFFFFFFu);
}

TEST_F(TrainingPanelTest, EscAwayFromBackMovesTheCursorToBackAndASecondEscLeaves) {
  ASSERT_NO_FATAL_FAILURE(ToMenu());
  // Starts from a course so that the first Esc finds the cursor away from back; it must only move
  // the cursor and leave the panel in state 8.
  Hover(3);
  Press(kEsc);
  Button* back = panel->PanelButton(kTrainingBack);
  EXPECT_EQ(plat::Input().cursorX, int(back->m_X));
  EXPECT_EQ(plat::Input().cursorY, int(back->m_Y));
  EXPECT_EQ(panel->m_State, 8u);
  Step();
  Press(kEsc);
  // Press runs two frames, so the panel may already be past 19, the first step on the way out.
  EXPECT_GE(panel->m_State, 19u);
  EXPECT_EQ(panel->m_Choice, uint32_t(kTrainingBack));
  // A result of 0 is how the panel reports that it has finished; by then it is back in state 0
  // with its background hidden.
  for (int i = 0; i < 200 && lastResult != 0; ++i) Step();
  EXPECT_EQ(lastResult, 0u);
  EXPECT_EQ(panel->m_State, 0u);
  EXPECT_EQ(panel->PanelSprite(TrainingPanel::kBgSprite)->IsShown(), 0u);
  EXPECT_FALSE(scene->m_pEffects->IsColourFading());
}

TEST_F(TrainingPanelTest, CourseSixSetsVariableTwentyEightToFive) {
  ASSERT_NO_FATAL_FAILURE(WriteLessons());
  ASSERT_NO_FATAL_FAILURE(ToMenu());
  ASSERT_NO_FATAL_FAILURE(Click(6));
  ASSERT_TRUE(StepTo(11));
  // The script gets the course counted from 0, so button 6 gives 5.
  EXPECT_EQ(GetScriptVar(TrainingPanel::kCourseVar), 5u);
  EXPECT_EQ(scene->IsScriptRequested(), 1u);
  EXPECT_STREQ(scene->m_szScript, "Tovari.bin");
  // The courses are hidden during the lesson; back stays, ready.
  for (uint32_t i = 1; i < 7; ++i) EXPECT_EQ(panel->PanelButton(i)->m_bVisible, 0u) << i;
  EXPECT_EQ(panel->PanelButton(kTrainingBack)->m_bVisible, 1u);
  EXPECT_EQ(panel->PanelButton(kTrainingBack)->m_State, kButtonReady);
}

TEST_F(TrainingPanelTest, EscDuringALessonCleansUpInOrder) {
  ASSERT_NO_FATAL_FAILURE(WriteLessons());
  ASSERT_NO_FATAL_FAILURE(ToLesson(1));
  ASSERT_NE(scene->m_pClip[0]->GetSprite(), nullptr);
  ASSERT_NE(scene->m_pClip[1]->GetSprite(), nullptr);
  // Getting to the lesson may have played effects, so the list is emptied to count only the one
  // from Esc.
  Effects().clear();
  // Stepped by hand instead of through Press, so that the checks below see the panel in the very
  // frame the key arrives.
  Key(kEsc, true);
  Step();
  Key(kEsc, false);
  EXPECT_EQ(Effects(), std::vector<uint32_t>{1});
  // Back is made inert during the clean-up, so a click cannot ask for it a second time.
  EXPECT_EQ(panel->PanelButton(kTrainingBack)->m_State, kButtonInert);
  // Frame by frame: clip 0 closes, then clip 1, then the window.
  bool clip0Closing = false, clip1StartedAfterClip0 = false, clip1Closing = false, windowAfterClips = false;
  for (int i = 0; i < 300 && panel->m_State != 7; ++i) {
    Step();
    ClipLayer* c0 = scene->m_pClip[0];
    ClipLayer* c1 = scene->m_pClip[1];
    if (c0->Effect() == ClipLayer::kEffectClose && c0->IsBusy()) clip0Closing = true;
    if (c1->Effect() == ClipLayer::kEffectClose && c1->IsBusy() && !clip1Closing) {
      // Taken once, in the first frame clip 1 is seen closing. By then clip 0 must have been seen
      // closing and be idle again, so an overlap of the two leaves the flag false.
      clip1Closing = true;
      clip1StartedAfterClip0 = clip0Closing && !c0->IsBusy();
    }
    if (scene->m_pMessage->IsClosing() && !windowAfterClips) windowAfterClips = clip1Closing && !c1->IsBusy();
  }
  EXPECT_EQ(panel->m_State, 7u);
  EXPECT_TRUE(clip0Closing);
  EXPECT_TRUE(clip1StartedAfterClip0);
  EXPECT_TRUE(windowAfterClips);
  EXPECT_EQ(GetScriptState().mode, uint32_t(kScriptEnded));
  EXPECT_FALSE(scene->m_pMessage->IsShown());
  EXPECT_EQ(scene->m_pClip[0]->GetSprite(), nullptr);
  EXPECT_EQ(scene->m_pClip[1]->GetSprite(), nullptr);
  Step();
  EXPECT_EQ(panel->m_State, 8u);  // the menu again
}

TEST_F(TrainingPanelTest, ALessonThatEndsByItselfReturnsWithoutCleanUp) {
  ASSERT_NO_FATAL_FAILURE(WriteLessons("        OP 71 \"clip01\"\n        ENDSCN\n"));
  ASSERT_NO_FATAL_FAILURE(ToMenu());
  ASSERT_NO_FATAL_FAILURE(Click(1));
  ASSERT_TRUE(StepTo(11));
  // Only the steps after the lesson began are kept. If nothing but 11 and 7 appears among them,
  // the clean-up states that Esc goes through were not entered.
  states.clear();
  ASSERT_TRUE(StepTo(7));
  for (uint32_t s : states) EXPECT_TRUE(s == 11 || s == 7) << s;
  // The clip the lesson left is still there: nobody closed it.
  EXPECT_NE(scene->m_pClip[0]->GetSprite(), nullptr);
  EXPECT_NE(scene->m_pClip[0]->Effect(), uint32_t(ClipLayer::kEffectClose));
}

TEST_F(TrainingPanelTest, AMissingLessonScriptEndsTheLessonAtOnceWithoutCleanUp) {
  ASSERT_NO_FATAL_FAILURE(WriteLessons(""));
  ASSERT_NO_FATAL_FAILURE(ToMenu());
  ASSERT_NO_FATAL_FAILURE(Click(2));
  ASSERT_TRUE(StepTo(11));
  states.clear();
  // The short limit of 20 frames is the point: without a script the lesson must end and not wait
  // for one.
  ASSERT_TRUE(StepTo(7, 20));
  for (uint32_t s : states) EXPECT_TRUE(s == 11 || s == 7) << s;
  // The request has to be gone too, or it would still be pending when the menu comes back.
  EXPECT_EQ(scene->IsScriptRequested(), 0u);
  ASSERT_TRUE(StepTo(8, 5));  // and the menu takes a choice again
}

}  // namespace
