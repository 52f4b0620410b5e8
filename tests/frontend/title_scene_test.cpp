// Scene 1: the attract loop, the prompt, the main menu and its roads.
#include "frontend/title_scene.h"

#include <gtest/gtest.h>

#include "engine/sprite.h"
#include "script/background_layer.h"
#include "script/screen_effects.h"
#include "tests/frontend/title_fixture.h"
#include "tests/kit/mpeg_writer.h"
#include "ui/system_menu.h"

namespace {

using title_test::Movies;
using title_test::Effects;

constexpr uint8_t kEnter = 0x1C, kUp = 0xC8, kDown = 0xD0, kCtrl = 0x1D, kA = 0x1E;

class TitleSceneTest : public title_test::TitleFixture {
protected:
  // From a fresh title through the opening to the blinking prompt.
  void ToPrompt() {
    // State 5 waits for the movie and state 10 is the prompt. The movie has to be ended by hand in
    // between, since the title stays in state 5 while it plays.
    ASSERT_NO_FATAL_FAILURE(StartTitle());
    ASSERT_TRUE(RunTo(5));
    ASSERT_EQ(Movies().loads.size(), 1u);
    EndMovie();
    ASSERT_TRUE(RunTo(10));
  }
  // The width tells which picture is in front: the title picture is 800 wide and bg000 is 640.
  // With no sprite in the front slot the result is -1, which matches neither.
  float FrontBgWidth() {
    Sprite* s = title->m_pBG->SlotSprite(title->m_pBG->FrontSlot());
    return s ? float(s->Width()) : -1;
  }
  // Reads the top byte of the first of the four colours, so it speaks for the whole sprite only
  // while all four share one alpha.
  uint32_t Alpha(Sprite* s) {
    uint32_t c[4] = {};
    s->GetColours(&c[0], &c[1], &c[2], &c[3]);
    return c[0] >> 24;
  }
};

TEST(TitleBlinkTest, AlphaRisesAndFallsWithIntegerArithmeticAndFlipsAtEachPeriod) {
  BlinkSprite b;
  StartBlink(b, 1000, 5000);
  // With a period of 1000 from 5000, 5999 is 999 ms in and changes nothing, while 6000 flips the
  // direction and restarts the period. The late step at 7003 is 1003 ms after 6000: it flips too,
  // and the new period starts at 7003 rather than 7000, so the 3 ms are not carried over.
  struct Step {
    uint32_t now, fadingOut, start;
  } steps[] = {{5000, 0, 5000}, {5999, 0, 5000}, {6000, 1, 6000}, {6500, 1, 6000}, {7003, 0, 7003}};
  for (const Step& s : steps) {
    StepBlink(b, s.now);
    EXPECT_EQ(b.bFadingOut, s.fadingOut) << s.now;
    EXPECT_EQ(b.start, s.start) << s.now;
  }
  BlinkSprite off;  // not blinking: nothing moves
  StepBlink(off, 123);
  EXPECT_EQ(off.start, 0u);
}

TEST_F(TitleSceneTest, PartsAreCutFromTheTitleSheetAtTheirPlaces) {
  ASSERT_NO_FATAL_FAILURE(StartTitle());
  Frame();
  ASSERT_EQ(title->m_State, 2u);
  const float want[2][4] = {{244, 29, 400, 570.5f}, {210, 35, 400, 523.5f}};
  for (int i = 0; i < 2; ++i) {
    Sprite* s = title->m_pBlink[i]->pSprite;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Width(), want[i][0]);
    EXPECT_EQ(s->Height(), want[i][1]);
    float x = 0, y = 0, z = 0;
    s->GetPosition(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, want[i][2]);
    EXPECT_FLOAT_EQ(y, want[i][3]);
    EXPECT_FLOAT_EQ(z, 0.4f);
    // The parts exist and have their places before they are shown; the prompt and the menu turn
    // them on later.
    EXPECT_EQ(s->IsShown(), 0u);
  }
  const float ys[3] = {203, 286, 368};
  for (int i = 0; i < 3; ++i) {
    Button* b = title->m_pButton[i];
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->m_X, 407);
    EXPECT_FLOAT_EQ(b->m_Y, ys[i]);
    EXPECT_EQ(b->m_bVisible, 0u);
  }
}

TEST_F(TitleSceneTest, MissingTitlePictureFailsEveryFrameInStateZero) {
  // The fixture's archive is replaced by one that holds a single background, so the title picture
  // cannot be found.
  archive = kit::VltWriter{};
  AddPicture("bg\\sys002.png", 800, 600, 0xFF102040);
  ASSERT_NO_FATAL_FAILURE(StartTitle());
  for (int i = 0; i < 3; ++i) {
    Frame();
    // 0x80004005 is E_FAIL. The state has to stay 0 as well, which shows that the set-up is tried
    // again on the next frame instead of going on half built.
    EXPECT_EQ(lastResult, 0x80004005u);
    EXPECT_EQ(title->m_State, 0u);
  }
}

TEST_F(TitleSceneTest, WithoutAKeyThePromptRunsThirtySecondsThenTheLoopStartsAgain) {
  ASSERT_NO_FATAL_FAILURE(StartTitle());
  for (int i = 0; i < 6; ++i) {
    Frame();
    EXPECT_LE(title->m_State, 3u) << "six frames of black before the title picture loads";
  }
  ASSERT_TRUE(RunTo(5));
  EXPECT_EQ(Movies().loads, std::vector<std::string>{"data\\movie\\mv000.mpg"});
  EXPECT_EQ(title->GetSystemMenu()->m_bAllowed, 0u);  // no system menu over the movie
  // Twenty more frames without an end event must not move the title on.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(title->m_State, 5u);  // the movie is waited for
  EndMovie();
  ASSERT_TRUE(RunTo(10));
  EXPECT_EQ(title->GetSystemMenu()->m_bAllowed, 1u);
  EXPECT_TRUE(MusicPlaying(3));
  EXPECT_FLOAT_EQ(FrontBgWidth(), 800);  // the title picture
  Sprite* prompt = title->m_pBlink[TitleScene::kPrompt]->pSprite;
  EXPECT_EQ(prompt->IsShown(), 1u);
  EXPECT_EQ(title->m_pBlink[TitleScene::kStrip]->pSprite->IsShown(), 1u);

  // The prompt blinks while it waits: 255 * 500 / 1000 after half a period.
  const uint32_t start = title->m_PromptStart;
  // The clock is set directly to exact moments, with 0 passed to Frame so that the step adds no
  // time of its own.
  clock.ms = start + 500;
  Frame(0);
  EXPECT_EQ(Alpha(prompt), 127u);
  // 29990 ms is still inside the thirty seconds; at 30000 the title leaves state 10 and a colour
  // fade starts.
  clock.ms = start + 29990;
  Frame(0);
  EXPECT_EQ(title->m_State, 10u);
  clock.ms = start + 30000;
  Frame();
  EXPECT_EQ(title->m_State, 11u);
  EXPECT_TRUE(title->m_pEffects->IsColourFading());
  ASSERT_TRUE(RunTo(12));
  // No effect has been played, which tells this timeout from a key press, and the movie count is
  // still 1 until state 5 comes round again.
  EXPECT_TRUE(Effects().empty());
  EXPECT_EQ(Movies().loads.size(), 1u);
  ASSERT_TRUE(RunTo(5));
  EXPECT_EQ(Movies().loads, (std::vector<std::string>{"data\\movie\\mv000.mpg", "data\\movie\\mv000.mpg"}));
  // The music stopped before the movie came again.
  for (int i = 0; i < 80; ++i) Frame();
  EXPECT_FALSE(NQ_IsSoundPlaying(SceneSound::kBgmChannel));
}

TEST_F(TitleSceneTest, AnyKeyStopsTheMovie) {
  ASSERT_NO_FATAL_FAILURE(StartTitle());
  ASSERT_TRUE(RunTo(5));
  // One frame runs inside state 5 first, so the key arrives while the movie is already playing.
  Frame();
  Key(kA, true);
  Frame();
  Key(kA, false);
  EXPECT_TRUE(RunTo(6, 60));
}

TEST_F(TitleSceneTest, AKeyAtThePromptPlaysOneEffectThenTheMenuFollowsOnBg000) {
  ASSERT_NO_FATAL_FAILURE(ToPrompt());
  Key(kEnter, true);
  // Ten frames with the key down must give a single effect. If the held state were read instead of
  // the press, the list would hold more than one entry.
  for (int i = 0; i < 10; ++i) Frame();  // held: still one key
  Key(kEnter, false);
  Frame();
  EXPECT_EQ(Effects(), std::vector<uint32_t>{1});
  ASSERT_TRUE(RunTo(17));
  // Checked again at the menu, since the way there must not add a second effect.
  EXPECT_EQ(Effects(), std::vector<uint32_t>{1});
  EXPECT_FLOAT_EQ(FrontBgWidth(), 640);  // bg000
  EXPECT_EQ(title->m_pBlink[TitleScene::kPrompt]->pSprite->IsShown(), 0u);
  EXPECT_EQ(title->m_pBlink[TitleScene::kPrompt]->bBlinking, 0u);
  EXPECT_TRUE(MusicPlaying(3));
  // The buttons are checked one frame after state 17 is reached, when they have had a frame to
  // become visible and ready.
  Frame();
  for (Button* b : title->m_pButton) {
    EXPECT_EQ(b->m_bVisible, 1u);
    EXPECT_EQ(b->m_State, kButtonReady);
  }
}

TEST_F(TitleSceneTest, WithTheSkipFlagTheMenuComesAtOnceAndTheNextTitlePlaysTheOpening) {
  SetTitleSkipOpening(1);
  ASSERT_NO_FATAL_FAILURE(StartTitle());
  Frame();
  // The first frame uses up the flag. That is why the restarted title further down plays the
  // opening without anything being reset here.
  EXPECT_EQ(GetTitleSkipOpening(), 0u);
  ASSERT_TRUE(RunTo(17, 200));
  EXPECT_TRUE(Movies().loads.empty());
  EXPECT_TRUE(MusicPlaying(3));

  ASSERT_NO_FATAL_FAILURE(RestartTitle());
  ASSERT_TRUE(RunTo(5));
  EXPECT_EQ(Movies().loads.size(), 1u);
}

TEST_F(TitleSceneTest, WithCtrlHeldTheMovieNeverStarts) {
  ASSERT_NO_FATAL_FAILURE(StartTitle());
  // Ctrl goes down before the first frame and stays down, so the title passes state 5 without
  // loading a movie at all. An empty load list proves more than a stopped movie would.
  Key(kCtrl, true);
  ASSERT_TRUE(RunTo(6, 40));
  EXPECT_TRUE(Movies().loads.empty());
  EXPECT_EQ(NQ_IsMoviePlaying(), 0u);
}

TEST_F(TitleSceneTest, AMovieThatCannotBeLoadedEndsStateFiveAtOnce) {
  Movies().failLoad = true;
  ASSERT_NO_FATAL_FAILURE(StartTitle());
  ASSERT_TRUE(RunTo(5));
  // One frame is enough to leave state 5, and the system menu, which is off during a movie, must
  // be allowed again on this path too.
  Frame();
  EXPECT_EQ(title->m_State, 6u);
  EXPECT_EQ(title->GetSystemMenu()->m_bAllowed, 1u);
  EXPECT_TRUE(RunTo(10));
}

// The real movie player on a missing, a damaged and a cut-short opening:
// the title never waits for a movie that will not end.
TEST_F(TitleSceneTest, AMissingOrDamagedOpeningGoesOnToThePrompt) {
  kit::MpegClip clip;
  clip.frames = 50;
  std::vector<uint8_t> whole = kit::WriteMpeg(clip);
  ASSERT_FALSE(whole.empty());
  // The frame limits bound the time spent in state 5. The first two cases may take at most 2
  // frames, while the first third of a 50-frame clip must hold the title for at least 20, so a
  // player that gave up on damaged data at once would fail.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // empty: no file
    int minFrames, maxFrames;
  } cases[] = {
      {"missing", {}, 0, 2},
      {"not a movie", std::vector<uint8_t>(4096, 0x5A), 0, 2},
      {"cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 3), 20, 240},
  };
  // Cleared before the first title starts, so that every case runs on the real player.
  NQ_SetMovieGraphFactory(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file of the case before is removed first; otherwise its bytes would still be there when
    // a case expects none. Removing a file that does not exist is no error.
    std::filesystem::remove(dir / "data/movie/mv000.mpg");
    if (!c.bytes.empty()) {
      ASSERT_NO_FATAL_FAILURE(WriteFile("data/movie/mv000.mpg", c.bytes));
    }
    // The first case has no title yet and starts one; the later ones restart it.
    if (title) ASSERT_NO_FATAL_FAILURE(RestartTitle());
    else ASSERT_NO_FATAL_FAILURE(StartTitle());
    ASSERT_TRUE(RunTo(5));
    int frames = 0;
    // The cap of 600 lies above every maxFrames, so a title stuck in state 5 ends the loop and
    // fails the upper limit instead of hanging the test.
    for (; frames < 600 && title->m_State == 5; ++frames) {
      NQ_MovieMsgProc(nullptr, kMovieNotifyMsg, 0, 0);  // the decoder's events, as the window gets them
      Frame();
    }
    EXPECT_GE(frames, c.minFrames);  // what there is of it plays
    EXPECT_LE(frames, c.maxFrames);
    EXPECT_TRUE(RunTo(10));
    while (NQ_IsMovieBusy() && frames++ < 700) Frame();
  }
}

TEST_F(TitleSceneTest, UpAndDownWithNoButtonHoveredBothGoToTheFirstButton) {
  ASSERT_NO_FATAL_FAILURE(ToMenu());
  for (uint8_t key : {kUp, kDown}) {
    SCOPED_TRACE(int(key));
    // The cursor is parked away from the buttons, and two frames pass so that the hover left by
    // the previous key is gone.
    Cursor(5, 590);
    Frame();
    Frame();
    ASSERT_EQ(title->m_Cursor, -1);
    Key(key, true);
    Frame();
    EXPECT_EQ(title->m_Cursor, 0);
    // 407, 203 is the place of the first button: the key moves the real cursor, and the hover then
    // follows from its position.
    EXPECT_EQ(plat::Input().cursorX, 407);
    EXPECT_EQ(plat::Input().cursorY, 203);
    Key(key, false);
    Frame();
  }
  // From the first button Down goes on, held to the last.
  Cursor(407, 203);
  // There are three buttons, 0 to 2, so the third press stays on 2 and does not wrap to 0.
  for (int32_t want : {1, 2, 2}) {
    Tap(kDown);
    Frame();  // the buttons see the moved cursor
    Frame();
    EXPECT_EQ(title->m_Cursor, want);
  }
}

TEST_F(TitleSceneTest, NewGameClearsTheScriptAndRequestsRegistration) {
  ASSERT_NO_FATAL_FAILURE(ToMenu());
  SetScriptVar(5, 9);
  ASSERT_NO_FATAL_FAILURE(ChooseMenu(TitleScene::kNewGame));
  // The title falls back to state 0 once it has handed over, so the request can be read by then.
  ASSERT_TRUE(RunTo(0, 200));
  EXPECT_EQ(Requested(), uint32_t(kSceneRegistration));
  EXPECT_EQ(GetNewGameFromCompleted(), 0u);
  ResetScriptVM();  // the pending clear applies at the next reset
  EXPECT_EQ(GetScriptVar(5), 0u);
}

TEST_F(TitleSceneTest, TrainingOpensThePanelAndLeavingItReturnsToTheMenuWithMusic) {
  ASSERT_NO_FATAL_FAILURE(WriteLessons());
  ASSERT_NO_FATAL_FAILURE(ToMenu());
  ASSERT_NO_FATAL_FAILURE(ChooseMenu(TitleScene::kTraining));
  ASSERT_TRUE(RunTo(28, 200));
  ASSERT_NE(title->m_pTraining, nullptr);
  for (int i = 0; i < 200 && title->m_pTraining->m_State != 8; ++i) Frame();
  ASSERT_EQ(title->m_pTraining->m_State, 8u);
  EXPECT_TRUE(MusicPlaying(10));
  // The cursor is put on the back button before Esc, because Esc from elsewhere only moves the
  // cursor there.
  Cursor(title->m_pTraining->PanelButton(0)->m_X, title->m_pTraining->PanelButton(0)->m_Y);
  Frame();
  Tap(0x01);  // Esc on back leaves
  ASSERT_TRUE(RunTo(17, 300));
  EXPECT_EQ(Requested(), 0xFFFFFFFFu);
  EXPECT_TRUE(MusicPlaying(3));
}

}  // namespace
