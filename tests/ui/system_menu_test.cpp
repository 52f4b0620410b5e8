/*
 * Drives the menu frame by frame through its scene, with scripted cursor, keys and mouse and a
 * clock that moves only when told. A test sets the raw input, takes a step that reads it and runs
 * the scene, then looks at the menu's state, the sound log, the settings or the scene's request.
 * Nothing set between two steps reaches the menu before the next one, so the order of input and
 * steps is part of each case. Tests with several cases rebuild the menu for each, while the clock
 * and the sound log run on.
 */
#include "ui/system_menu.h"

#include <functional>

#include "scene/scene.h"
#include "engine/movie.h"
#include "tests/ui/ui_fixture.h"

namespace {

using uitest::UiFixture;

// Open places (the closed ones 90 px higher).
constexpr int32_t kQuitX = 89, kQuitY = 28, kTitleX = 89, kTitleY = 62;
// Indexed by setting, down each column first: setting 1 is at (413, 62), below setting 0, and
// setting 2 at (661, 28) starts the right column.
constexpr int32_t kLabelX[4] = {413, 413, 661, 661}, kLabelY[4] = {28, 62, 28, 62};
constexpr int32_t kConfirmX = 317, kRefuseX = 481, kBoxY = 338;

class MenuTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Away from row 0 before the first frame, as a cursor there would open the menu.
    Cursor(400, 300);
    Step();  // builds
    ASSERT_EQ(menu().State(), kMenuClosed);
  }
  // One frame of the scene base: the menu steps and its result becomes the
  // scene's request.
  void Step(uint32_t ms = 16) {
    // The reading comes first, so that this frame's menu step sees the input just set.
    Read(ms);
    scene.FrameMove();
  }
  // Checks before each step, so a condition that already holds costs no frame. The default limit
  // is 200 frames of 16 ms, 3.2 s of menu time, and the last frame is still checked.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  void OpenByEdge() {
    Cursor(400, 0);
    Step();
    ASSERT_TRUE(menu().IsOpen());
    ASSERT_TRUE(RunUntil([&] { return menu().State() == kMenuOpen && menu().MenuStep() == 1; }));
  }
  // Press and release each need their own step: set back to back, the release would overwrite the
  // press before any reading.
  void Click(int32_t x, int32_t y) {
    Cursor(x, y);
    Step();
    Mouse(true);
    Step();
    Mouse(false);
    Step();
  }
  void Tap(uint8_t key) {
    Key(key, true);
    Step();
    Key(key, false);
    Step();
  }
  // Not a plain query: it runs frames until the slide up has ended.
  bool Closed() { return RunUntil([&] { return menu().State() == kMenuClosed; }) && !menu().IsOpen(); }
  uint32_t Request() {
    uint32_t r = 0;
    scene.GetRequest(&r);
    return r;
  }
  // A new menu drops the switches and state of the last case, and needs the settings again. The
  // cursor moves away before the step, because the last case may have left it on the opening edge.
  void Recreate() {
    DestroySystemMenu(scene.m_pSystemMenu);
    scene.m_pSystemMenu = CreateSystemMenu(&graph);
    menu().SetSettings(&settings);
    Cursor(400, 300);
    Step();
  }
};

TEST_F(MenuTest, OpensAtTheTopEdgeOrOnF11WhenAllowedAndNeverDuringAMovie) {
  NQ_CDShow movie;
  NQ_CDShow* const process = NQ_GetMovie();  // idle: loaded nothing
  // The menu switch governs both ways in, the edge switch only the cursor: F11 opens with the edge
  // switched off. The last two cases use edge and F11 together and must still stay closed.
  struct Case {
    const char* what;
    bool allowed, edgeAllowed, moviePlays;
    int32_t y;
    bool f11, opens;
  } cases[] = {
      {"top row", true, true, false, 0, false, true},
      {"above the top", true, true, false, -3, false, true},
      {"one row down", true, true, false, 1, false, false},
      {"edge not allowed", true, false, false, 0, false, false},
      {"F11, edge not allowed", true, false, false, 300, true, true},
      {"menu not allowed", false, true, false, 0, true, false},
      {"movie playing", true, true, true, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recreate();
    ASSERT_TRUE(menu().Allow(c.allowed));
    ASSERT_TRUE(menu().AllowTopEdge(c.edgeAllowed));
    movie.m_State = kMoviePlaying;
    NQ_SetMovie(c.moviePlays ? &movie : process);
    Cursor(400, c.y);
    if (c.f11) Key(dik::kF11, true);
    Step();
    Key(dik::kF11, false);
    // Put back before the next case builds its menu, and before the local movie goes out of scope.
    NQ_SetMovie(process);
    EXPECT_EQ(menu().IsOpen() != 0, c.opens);
  }
  // While open, neither switch is accepted.
  Recreate();
  Cursor(400, 0);
  Step();
  ASSERT_TRUE(menu().IsOpen());
  EXPECT_FALSE(menu().Allow(0));
  EXPECT_FALSE(menu().AllowTopEdge(0));
}

TEST_F(MenuTest, SlideTakes250msAndF11PutsTheCursorOnTheFirstSetting) {
  Key(dik::kF11, true);
  Step();
  Key(dik::kF11, false);
  ASSERT_TRUE(menu().IsOpen());
  Step();  // the slide starts
  EXPECT_EQ(uitest::Sounds().back(), 3u);
  int frames = 0;
  // Steps of 10 ms: 25 reach 250 ms and the 26th finds the slide ended. The limit of 100 stops a
  // slide that never ends.
  while (menu().State() != kMenuOpen && frames < 100) {
    Step(10);
    ++frames;
  }
  // The tween ends at 250 ms; the next frame's step sees it.
  EXPECT_EQ(frames, 26);
  EXPECT_EQ(plat::Input().cursorX, 470);
  EXPECT_EQ(plat::Input().cursorY, 28);
  float x, y, z;
  menu().MenuPanel(0).pSprite->GetPosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(y, 0);
  EXPECT_FLOAT_EQ(menu().MenuButton(0)->m_Y, 28);
  EXPECT_EQ(menu().MenuButton(0)->m_Hit[1], 13);
}

TEST_F(MenuTest, ADecisionKeyEndsTheSlide) {
  Cursor(400, 0);
  Step();
  Step();
  // Only a few 16 ms frames have passed, far short of 250 ms, so the open state below can only
  // come from the key.
  Key(dik::kSpace, true);
  Step();
  Key(dik::kSpace, false);
  Step();
  EXPECT_EQ(menu().State(), kMenuOpen);
  EXPECT_FLOAT_EQ(menu().MenuButton(5)->m_Y, 62);
}

TEST_F(MenuTest, CursorVisibilityComesBackAsItWas) {
  for (bool shown : {false, true}) {
    Recreate();
    // Set before opening, since the open menu shows the cursor in either case.
    UiShowCursor(shown);
    OpenByEdge();
    EXPECT_TRUE(UiCursorShown());
    Tap(dik::kEscape);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(UiCursorShown(), shown);
  }
}

TEST_F(MenuTest, EscAClickOutsideOrLingeringBelowTheBarClose) {
  struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"Esc", [&] { Tap(dik::kEscape); }},
      {"click below the bar", [&] {
         Cursor(400, 300);
         Mouse(true);
         Step();
         Mouse(false);
       }},
      {"click right of the bar's bottom edge", [&] {
         Cursor(801, 90);
         Mouse(true);
         Step();
         Mouse(false);
       }},
      {"below the bar for over 250 ms", [&] {
         Cursor(400, 91);
         // 17 frames of 16 ms make 272 ms, with no click.
         for (int i = 0; i < 17; ++i) Step();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recreate();
    OpenByEdge();
    Cursor(400, 50);
    Step();
    // Opening plays sound 3 too; clearing the log leaves only the closing one to count.
    uitest::Sounds().clear();
    c.act();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(menu().GetResult(), -1);
    EXPECT_EQ(CountSound(3), 1u);
    EXPECT_EQ(Request(), 0u);
  }
}

TEST_F(MenuTest, BackOnTheBarWithin250msKeepsItOpen) {
  OpenByEdge();
  Cursor(400, 200);
  for (int i = 0; i < 14; ++i) Step();  // 224 ms
  Cursor(400, 50);
  // This one frame on the bar restarts the wait. Without it the two stays below would add up to
  // 448 ms and close the menu.
  Step();
  Cursor(400, 200);
  for (int i = 0; i < 14; ++i) Step();
  EXPECT_EQ(menu().State(), kMenuOpen);
  EXPECT_EQ(menu().MenuStep(), 1u);
  // A click on the bar itself does not close it either.
  Cursor(300, 80);
  Mouse(true);
  Step();
  Mouse(false);
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(menu().MenuStep(), 1u);
}

TEST_F(MenuTest, EachCheckBoxTogglesItsSetting) {
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Every turn starts from the same values, so the three settings not clicked can be compared
    // with them.
    settings = GameSettings{{0, 0, 1, 1}, -1};
    const uint32_t before = settings.setting[i];
    Recreate();
    OpenByEdge();
    Click(kLabelX[i], kLabelY[i]);
    ASSERT_TRUE(RunUntil([&] { return menu().MenuStep() == 1; }));
    EXPECT_EQ(menu().SettingBox(i)->selected, before ^ 1);
    // Settings 1 to 3 change at once; setting 0 only once the menu has closed.
    EXPECT_EQ(settings.setting[i], i == 0 ? before : before ^ 1);
    for (uint32_t j = 0; j < 4; ++j)
      if (j != i) {
        EXPECT_EQ(settings.setting[j], (GameSettings{{0, 0, 1, 1}, -1}).setting[j]);
      }
    Tap(dik::kEscape);
    ASSERT_TRUE(Closed());
    // Closing stores setting 0 and must not flip the others a second time.
    EXPECT_EQ(settings.setting[i], before ^ 1);
  }
}

TEST_F(MenuTest, ClickingAValueTogglesToo) {
  OpenByEdge();
  Click(718, 62);  // the shown value of setting 3
  ASSERT_TRUE(RunUntil([&] { return menu().MenuStep() == 1; }));
  EXPECT_EQ(settings.setting[3], 0u);
}

TEST_F(MenuTest, QuitConfirmedRequestsTheEndInTheSameFrame) {
  OpenByEdge();
  Click(kQuitX, kQuitY);
  ASSERT_TRUE(RunUntil([&] { return menu().BoxStep() == 2; }));
  EXPECT_EQ(plat::Input().cursorX, kRefuseX);  // the box starts on "no"
  EXPECT_EQ(plat::Input().cursorY, kBoxY);
  EXPECT_TRUE(menu().MenuPanel(2).pSprite->IsShown());  // the quit box
  EXPECT_FALSE(menu().MenuPanel(1).pSprite->IsShown());
  Click(kConfirmX, kBoxY);
  // No frame runs once the result is seen, so the request and the closing state are read without a
  // step between. Result 0 means quit, hence -1 for no choice.
  ASSERT_TRUE(RunUntil([&] { return menu().GetResult() != -1; }));
  EXPECT_EQ(menu().GetResult(), 0);
  EXPECT_EQ(Request(), kRequestQuit);
  EXPECT_EQ(menu().State(), kMenuClosing);  // the bar is still sliding up
}

TEST_F(MenuTest, BackToTheTitleConfirmedRequestsTheReset) {
  // Hidden before opening, so that the last check can tell a restored cursor from one left
  // showing.
  UiShowCursor(false);
  OpenByEdge();
  Click(kTitleX, kTitleY);
  ASSERT_TRUE(RunUntil([&] { return menu().BoxStep() == 2; }));
  EXPECT_TRUE(menu().MenuPanel(1).pSprite->IsShown());
  Click(kConfirmX, kBoxY);
  ASSERT_TRUE(RunUntil([&] { return menu().GetResult() != -1; }));
  EXPECT_EQ(menu().GetResult(), 1);
  EXPECT_EQ(Request(), kRequestReset);
  EXPECT_FALSE(UiCursorShown());  // restored at once
}

TEST_F(MenuTest, EscInTheBoxReturnsToTheMenuAndRefusingClosesIt) {
  OpenByEdge();
  Click(kQuitX, kQuitY);
  ASSERT_TRUE(RunUntil([&] { return menu().BoxStep() == 2; }));
  Tap(dik::kEscape);
  ASSERT_TRUE(RunUntil([&] { return menu().MenuStep() == 1; }));
  EXPECT_TRUE(menu().IsOpen());
  EXPECT_FALSE(menu().MenuPanel(2).pSprite->IsShown());
  EXPECT_EQ(CountSound(4), 1u);
  // Left with no box button under the cursor lands on "no"; refusing
  // closes the whole menu.
  Click(kQuitX, kQuitY);
  ASSERT_TRUE(RunUntil([&] { return menu().BoxStep() == 2; }));
  Cursor(400, 500);
  Step();
  Tap(dik::kLeft);
  EXPECT_EQ(plat::Input().cursorX, kRefuseX);
  Step();
  Tap(dik::kLeft);  // on "no" now: Left moves to "yes"
  EXPECT_EQ(plat::Input().cursorX, kConfirmX);
  Tap(dik::kRight);
  EXPECT_EQ(plat::Input().cursorX, kRefuseX);
  Step();
  Tap(dik::kReturn);
  EXPECT_TRUE(Closed());
  EXPECT_EQ(menu().GetResult(), -1);
  EXPECT_EQ(Request(), 0u);
}

TEST_F(MenuTest, ArrowKeysWalkTheItems) {
  Tap(dik::kF11);
  ASSERT_TRUE(RunUntil([&] { return menu().State() == kMenuOpen && menu().MenuStep() == 1; }));
  Step();
  // Each move starts where the last one ended, so the order matters: from (470, 28), where F11
  // puts the cursor, they make one lap back to it.
  struct Move {
    uint8_t key;
    int32_t x, y;
  } moves[] = {
      {dik::kRight, 718, 28}, {dik::kDown, 718, 62}, {dik::kLeft, 470, 62}, {dik::kLeft, kTitleX, kTitleY},
      {dik::kUp, kQuitX, kQuitY}, {dik::kRight, 470, 28},
  };
  for (const Move& m : moves) {
    Tap(m.key);
    EXPECT_EQ(plat::Input().cursorX, m.x);
    EXPECT_EQ(plat::Input().cursorY, m.y);
  }
  // With nothing under the cursor an arrow goes to the first setting.
  Cursor(790, 5);
  // Lets the menu see the cursor off every item before the arrow is pressed.
  Step();
  Tap(dik::kDown);
  EXPECT_EQ(plat::Input().cursorX, 470);
  EXPECT_EQ(plat::Input().cursorY, 28);
}

}  // namespace
