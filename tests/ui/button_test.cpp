/*
 * Drives buttons and check boxes frame by frame with simulated input and checks their state,
 * result, look, place and sounds. A frame reads the input first and then steps the button, so a
 * press counts only once it has been read. A click runs for 400 ms in two halves of 200 ms, after
 * which the button is inert or ready again depending on its mode. Check boxes are built from
 * ordinary buttons that ignore the cursor and follow look requests, which have to be renewed for
 * each frame.
 */
#include "ui/button.h"

#include <cstring>
#include <string>

#include "platform/sjis.h"
#include "tests/ui/ui_fixture.h"

namespace {

using uitest::UiFixture;

// A 100 x 40 button centred on (200, 100): hit rectangle (150, 80)-(250, 120).
class ButtonTest : public UiFixture {
protected:
  // ShowButtons also takes the button out of its inert start, so tests can press it at once. The
  // cursor is parked outside the hit rectangle to keep the first frame free of hover.
  void SetUp() override {
    UiFixture::SetUp();
    frame.uv[1] = Point2(0, 1);
    frame.uv[2] = Point2(1, 0);
    frame.uv[3] = Point2(1, 1);
    button = CreateButton(&graph, &frame, 200, 100, 0.5f, 100, 40);
    ASSERT_NE(button, nullptr);
    ShowButtons(&button, 1, 1);
    Cursor(0, 300);
  }
  void TearDown() override {
    DestroyButton(button);
    UiFixture::TearDown();
  }
  // One frame: input reading, then the button's step.
  uint32_t Frame(uint32_t ms = 16) {
    Read(ms);
    button->FrameMove();
    return button->m_Result;
  }
  // FindClickedButton gives the index of the clicked button, so 0 is a hit here. It reports a
  // press only in the frame where it begins, while m_Result stays at press for the whole click.
  bool Clicked() { return FindClickedButton(&button, 1) == 0; }

  SpriteFrame frame;
  Button* button = nullptr;
};

TEST_F(ButtonTest, SetUpPlacesTheHitRectangleAndStartsHiddenAndInert) {
  EXPECT_EQ(button->m_Hit[0], 150);
  EXPECT_EQ(button->m_Hit[1], 80);
  EXPECT_EQ(button->m_Hit[2], 250);
  EXPECT_EQ(button->m_Hit[3], 120);
  // Half of 7 is 3 and half of 5 is 2, so the bounds are 7.5, 8.5, 13.5 and 12.5 before
  // truncation.
  Button* fresh = CreateButton(&graph, &frame, 10.5f, 10.5f, 0.5f, 7, 5);
  ASSERT_NE(fresh, nullptr);
  // Halves are whole pixels, bounds truncated toward zero.
  EXPECT_EQ(fresh->m_Hit[0], 7);
  EXPECT_EQ(fresh->m_Hit[1], 8);
  EXPECT_EQ(fresh->m_Hit[2], 13);
  EXPECT_EQ(fresh->m_Hit[3], 12);
  // The point lies inside the rectangle, so only the button being hidden and inert explains the
  // missing result.
  Cursor(10, 10);
  Mouse(true);
  Read();
  fresh->FrameMove();
  EXPECT_EQ(fresh->m_Result, kResultNone);
  EXPECT_EQ(fresh->ShownLook(), nullptr);
  DestroyButton(fresh);
}

TEST_F(ButtonTest, MissingFrameMakesNoButton) {
  EXPECT_EQ(CreateButton(&graph, nullptr, 0, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(CreateButton(nullptr, &frame, 0, 0, 0, 10, 10), nullptr);
  EXPECT_NE(button->SetLook(0, 0, nullptr, 10, 10), 0u);
  // There are two picture groups, 0 and 1, so group 2 is refused.
  EXPECT_NE(button->SetLook(2, 0, &frame, 10, 10), 0u);
}

TEST_F(ButtonTest, PressIsReportedOnceAndTheButtonGoesInert) {
  Cursor(200, 100);
  EXPECT_EQ(Frame(), kResultHover);
  // Sound 0 belongs to the hover and sound 1 to the press.
  EXPECT_EQ(uitest::Sounds(), std::vector<uint32_t>{0});
  Mouse(true);
  EXPECT_EQ(Frame(), kResultPress);
  EXPECT_TRUE(Clicked());
  EXPECT_EQ(uitest::Sounds(), (std::vector<uint32_t>{0, 1}));
  // Held: still pressed, but no new click.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Frame(), kResultPress);
    EXPECT_FALSE(Clicked());
  }
  // The ten held frames took 160 ms; 400 more carry the click past its end.
  Frame(400);
  EXPECT_EQ(button->m_State, kButtonInert);
  EXPECT_EQ(button->m_bBusy, 0u);
  // Release and press again, so that a new press is read and only the inert state can be what
  // blocks it.
  Mouse(false);
  Frame();
  Mouse(true);
  EXPECT_EQ(Frame(), kResultNone);  // inert until activated again
  ActivateButtons(&button, 1);
  Mouse(false);
  Frame();
  Mouse(true);
  EXPECT_EQ(Frame(), kResultPress);
  EXPECT_TRUE(Clicked());
}

TEST_F(ButtonTest, HeldEnterRepeatsFrom200msIntoEachClick) {
  // A repeatable button is ready again after its click, where a plain one goes inert.
  button->m_bRepeatable = 1;
  Cursor(200, 100);
  Frame(50);
  // Frames every 50 ms. The input repeats from 500 ms after its second
  // reading; each repeat in a click's second half restarts it (result 1
  // for that frame) and the next frame reports a new press.
  Key(dik::kReturn, true);
  std::string clicks;
  for (int i = 0; i <= 24; ++i) {
    // The first frame takes no time, so character i of the string stands for t = 50 * i ms.
    Frame(i == 0 ? 0 : 50);
    clicks += Clicked() ? 'P' : '.';
  }
  // t = 0 press; 400 the click ends (ready); 550 first repeat press;
  // 750 restart, 800 reported; 950 restart, 1000 reported; ...
  EXPECT_EQ(clicks, "P..........P....P...P...P");
  // Leaving the button disarms it: back on it, the held key only hovers.
  Cursor(0, 300);
  // 500 ms away from the button is enough for the running click to end.
  for (int i = 0; i < 10; ++i) Frame(50);
  EXPECT_EQ(button->m_State, kButtonReady);
  EXPECT_EQ(button->m_bArmed, 0u);
  Cursor(200, 100);
  EXPECT_EQ(Frame(50), kResultHover);
  EXPECT_EQ(Frame(50), kResultHover);
}

TEST_F(ButtonTest, HoldModeCountsFramesAndResetsOnRelease) {
  button->SetHoldMode(1);
  Cursor(200, 100);
  Frame();
  Mouse(true);
  EXPECT_EQ(Frame(), kResultPress);
  EXPECT_TRUE(Clicked());
  // The press frame counts as 0, and each held frame after it adds one without reporting a new
  // click.
  EXPECT_EQ(button->GetHoldCount(), 0u);
  for (uint32_t n = 1; n <= 5; ++n) {
    EXPECT_EQ(Frame(), kResultPress);
    EXPECT_FALSE(Clicked());
    EXPECT_EQ(button->GetHoldCount(), n);
  }
  Mouse(false);
  EXPECT_EQ(Frame(), kResultHover);
  // Release ends a hold in the ready state, not the inert one, so the next press works without
  // ActivateButtons.
  EXPECT_EQ(button->m_State, kButtonReady);
  EXPECT_EQ(button->GetHoldCount(), 0u);
  // Leaving while held ends the hold too.
  Mouse(true);
  Frame();
  Frame();
  Cursor(0, 300);
  EXPECT_EQ(Frame(), kResultNone);
  EXPECT_EQ(button->m_State, kButtonReady);
  button->SetHoldMode(0);
  EXPECT_EQ(button->GetHoldCount(), 0u);
}

TEST_F(ButtonTest, DisabledAndInertButtonsIgnoreInput) {
  Cursor(200, 100);
  button->m_bEnabled = 0;
  Mouse(true);
  EXPECT_EQ(Frame(), kResultNone);
  uint32_t colour = 0;
  button->ShownLook()->GetColours(&colour, nullptr, nullptr, nullptr);
  EXPECT_EQ(colour, kButtonDisabledTint);
  // A pressed request is ignored as well while the button is disabled, so neither input path
  // starts a click.
  button->m_bExternal = 1;
  button->m_LookRequest = kLookPressed;
  EXPECT_EQ(Frame(), kResultNone);
  EXPECT_EQ(button->m_State, kButtonReady);
  button->m_bEnabled = 1;
  button->m_bExternal = 0;
  // Now enabled but inert, with a fresh press, to test the second reason for ignoring input on its
  // own.
  button->m_State = kButtonInert;
  Mouse(false);
  Frame();
  Mouse(true);
  EXPECT_EQ(Frame(), kResultNone);
  EXPECT_TRUE(uitest::Sounds().empty());
}

TEST_F(ButtonTest, ForcedPressActsOnceWithoutTheCursor) {
  button->m_bForcedPress = 1;
  EXPECT_EQ(Frame(), kResultPress);
  EXPECT_TRUE(Clicked());
  // The button clears the flag itself; otherwise it would press again as soon as it could.
  EXPECT_EQ(button->m_bForcedPress, 0u);
}

TEST_F(ButtonTest, LookRequestsLastOneFrame) {
  button->m_bExternal = 1;
  button->m_bRequestSounds = 1;
  Cursor(200, 100);  // the cursor does not matter
  button->m_LookRequest = kLookLit;
  EXPECT_EQ(Frame(), kResultNone);
  uint32_t colour = 0;
  button->ShownLook()->GetColours(&colour, nullptr, nullptr, nullptr);
  EXPECT_EQ(colour, kButtonLitTint);
  // The step uses up the request, so it is set again here. Staying lit is not a new hover and
  // makes no second sound.
  button->m_LookRequest = kLookLit;
  Frame();
  EXPECT_EQ(uitest::Sounds(), std::vector<uint32_t>{0});  // hover sound once
  Frame();
  button->ShownLook()->GetColours(&colour, nullptr, nullptr, nullptr);
  EXPECT_EQ(colour, kButtonTint);
  button->m_LookRequest = kLookPressed;
  EXPECT_EQ(Frame(), kResultPress);
  EXPECT_EQ(button->m_State, kButtonClick);
  // The flag covers the first 200 ms of a requested click; the click itself ends after two such
  // frames.
  EXPECT_EQ(button->m_bRequestFirstHalf, 1u);
  Frame(200);
  EXPECT_EQ(button->m_bRequestFirstHalf, 0u);
  Frame(200);
  EXPECT_EQ(button->m_State, kButtonInert);
}

// What each look shows, with one picture (tinted and shifted) and with
// three (changing picture, never shifted).
TEST_F(ButtonTest, LookFallBackTable) {
  Button* full = CreateButton(&graph, &frame, 200, 100, 0.5f, 100, 40);
  ASSERT_NE(full, nullptr);
  // CreateButton fills only the lit look. Adding the normal and pressed ones gives this button a
  // picture for each look.
  ASSERT_EQ(full->SetLook(0, 0, &frame, 100, 40), 0u);
  ASSERT_EQ(full->SetLook(0, 2, &frame, 100, 40), 0u);
  ShowButtons(&full, 1, 1);
  struct Case {
    const char* what;
    bool enabled, inside, press;
    uint32_t frames;  // frames after the press
    // colourOne, dx and dy apply to the button with one picture; look applies to the one with
    // three.
    uint32_t colourOne, look;
    float dx, dy;
  } cases[] = {
      {"idle", true, false, false, 0, kButtonTint, kLookNormal, 0, 0},
      {"lit", true, true, false, 0, kButtonLitTint, kLookLit, 0, 0},
      {"press frame", true, true, true, 0, kButtonLitTint, kLookLit, 0, 0},
      {"pressed", true, true, true, 1, kButtonLitTint, kLookPressed, 5, 3},
      {"disabled", false, true, false, 0, kButtonDisabledTint, kLookNormal, 0, 0},
  };
  Button* both[2] = {button, full};
  for (const Case& c : cases) {
    for (Button* b : both) {
      // The previous case may have left a click running, so both buttons are put back to ready
      // before the new one.
      b->m_State = kButtonReady;
      b->m_bBusy = 0;
      b->m_bEnabled = c.enabled;
    }
    Mouse(false);
    Cursor(c.inside ? 200 : 0, c.inside ? 100 : 300);
    // One reading serves both buttons, which share a place, so they see the same input. It also
    // records the released mouse, without which the press below would not be new.
    Read();
    for (Button* b : both) b->FrameMove();
    if (c.press) {
      Mouse(true);
      Read();
      for (Button* b : both) b->FrameMove();
      for (uint32_t i = 0; i < c.frames; ++i) {
        Read();
        for (Button* b : both) b->FrameMove();
      }
    }
    SCOPED_TRACE(c.what);
    float x, y, z;
    uint32_t colour;
    // With one picture the sprite stays the same, and only its tint and its shift of 5, 3 tell the
    // looks apart.
    ASSERT_EQ(button->ShownLook(), button->m_pLook[0][kLookLit]);
    button->ShownLook()->GetColours(&colour, nullptr, nullptr, nullptr);
    button->ShownLook()->GetPosition(&x, &y, &z);
    EXPECT_EQ(colour, c.colourOne);
    EXPECT_FLOAT_EQ(x, 200 + c.dx);
    EXPECT_FLOAT_EQ(y, 100 + c.dy);
    ASSERT_EQ(full->ShownLook(), full->m_pLook[0][c.look]);
    full->ShownLook()->GetColours(&colour, nullptr, nullptr, nullptr);
    full->ShownLook()->GetPosition(&x, &y, &z);
    // With three pictures the lit tint is used even when idle, and only disabling changes it.
    EXPECT_EQ(colour, c.enabled ? kButtonLitTint : kButtonDisabledTint);
    EXPECT_FLOAT_EQ(x, 200);
    EXPECT_FLOAT_EQ(y, 100);
  }
  DestroyButton(full);
}

TEST_F(ButtonTest, PictureGroupFollowsSettingZeroAndTheMask) {
  ASSERT_EQ(button->SetLook(1, kLookNormal, &frame, 100, 40), 0u);
  Frame();
  EXPECT_EQ(button->ShownLook(), button->m_pLook[0][kLookLit]);  // group 0 has no normal look
  settings.setting[0] = 1;
  Frame();
  EXPECT_EQ(button->ShownLook(), button->m_pLook[1][kLookNormal]);
  // With the mask empty, group 0 is used although setting 0 is still 1.
  button->m_GroupMask = 0;
  Frame();
  EXPECT_EQ(button->ShownLook(), button->m_pLook[0][kLookLit]);
}

TEST_F(ButtonTest, MovesEndAtTheirTargetAndMoveTheHitRectangle) {
  ASSERT_EQ(button->MoveTo(300, 200, 100), 0u);
  EXPECT_NE(button->MoveTo(0, 0, 100), 0u);  // busy
  Frame(50);
  float x, y, z;
  button->ShownLook()->GetPosition(&x, &y, &z);
  // Half of the 100 ms has passed, so the button is half-way from (200, 100) to (300, 200).
  EXPECT_FLOAT_EQ(x, 250);
  EXPECT_FLOAT_EQ(y, 150);
  // A zero-time move during a move ends it at its own target.
  button->MoveTo(0, 0, 0);
  Frame(1);
  EXPECT_EQ(button->m_State, kButtonInert);
  EXPECT_FLOAT_EQ(button->m_X, 300);
  // The rectangle follows the centre: 300 - 50 = 250 on the left and 200 + 20 = 220 at the bottom.
  EXPECT_EQ(button->m_Hit[0], 250);
  EXPECT_EQ(button->m_Hit[3], 220);
  // A decision key ends a move at once.
  button->SlideTo(300, 300, 0, 1000);
  Key(dik::kSpace, true);
  Frame(1);
  EXPECT_FLOAT_EQ(button->m_Y, 300);
  EXPECT_EQ(button->m_Hit[1], 280);
  // Without a move, zero time jumps; the rectangle moves by whole pixels.
  button->MoveTo(100.5f, 300, 0);
  EXPECT_FLOAT_EQ(button->m_X, 100.5f);
  // The step of -199.5 is truncated to -199, so the left edge goes from 250 to 51. Working it out
  // afresh from the centre would give 50.
  EXPECT_EQ(button->m_Hit[0], 51);
}

TEST_F(ButtonTest, LabelIsCentredAndCopiedBounded) {
  button->SetLabel("ABCD", 12, 40, 18);
  // (24 * 12 - 12 * 3) / 2 - 50 + 40
  EXPECT_FLOAT_EQ(button->m_LabelX, 116);
  // The top edge is at -20 from the centre, plus the given 18.
  EXPECT_FLOAT_EQ(button->m_LabelY, -2);
  button->SetLabel("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 0, 0);
  EXPECT_LT(button->m_LabelX, button->m_CentreOffX);  // wider than its box: starts left of it
  std::string longText = "AB";
  for (int i = 0; i < 200; ++i) longText += plat::SJ("あ");
  // The text is 402 bytes long. Its two-byte characters start at even offsets, so the cut falls
  // after "AB" and 126 of them.
  button->SetLabel(longText.c_str(), 12, 0, 0);
  // 255 bytes would split a two-byte character: 254 are kept.
  EXPECT_EQ(std::strlen(button->m_szLabel), 254u);
  EXPECT_EQ(std::memcmp(button->m_szLabel, longText.data(), 254), 0);
}

TEST_F(ButtonTest, PipsOnceAndCapped) {
  ASSERT_EQ(button->SetPips(250, 0, 0), 0u);
  EXPECT_EQ(button->m_PipValue, kPipMax);
  // Ten big pips and nine small ones.
  for (uint32_t i = 0; i < kPipSlots - 1; ++i) EXPECT_NE(button->m_pPip[i], nullptr) << i;
  EXPECT_EQ(button->m_pPip[19], nullptr);
  // Places are offsets from the button's centre, where -50 and -20 are its left and top edges.
  EXPECT_FLOAT_EQ(button->m_PipPlace[1].x, 34 - 50 + 3);
  EXPECT_FLOAT_EQ(button->m_PipPlace[11].x, 34 - 50 + 11);
  EXPECT_FLOAT_EQ(button->m_PipPlace[11].y, -20 + 28);
  // Pips can be set only once for a button.
  EXPECT_NE(button->SetPips(5, 0, 0), 0u);
  Button* b = CreateButton(&graph, &frame, 0, 0, 0.5f, 10, 10);
  ASSERT_EQ(b->SetPips(23, 0, 0), 0u);
  int n = 0;
  for (Sprite* s : b->m_pPip) n += s != nullptr;
  // 23 gives two big pips and three small ones. Small pips start at slot 10, so slot 12 holds the
  // last.
  EXPECT_EQ(n, 5);
  EXPECT_NE(b->m_pPip[12], nullptr);
  EXPECT_EQ(b->m_pPip[13], nullptr);
  DestroyButton(b);
}

// ---- Check boxes ----

class CheckBoxTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    for (int i = 0; i < 3; ++i) {
      // The label is at x = 100 and both values share x = 200, since only one value shows at a
      // time.
      parts[i] = CreateButton(&graph, &frame, 100.0f + 100 * (i ? 1 : 0), 100, 0.5f, 80, 30);
      ASSERT_NE(parts[i], nullptr);
    }
    cb = CreateCheckBox(parts[0], parts + 1, 2);
    ASSERT_NE(cb, nullptr);
  }
  void TearDown() override {
    // The check box goes first because it points to the buttons, which the test destroys itself.
    DestroyCheckBox(cb);
    for (Button* b : parts) DestroyButton(b);
    UiFixture::TearDown();
  }
  void Frame(uint32_t ms = 16) {
    Read(ms);
    for (Button* b : parts) b->FrameMove();
  }
  SpriteFrame frame;
  Button* parts[3] = {};
  CheckBox* cb = nullptr;
};

TEST_F(CheckBoxTest, CreationNeedsEveryPart) {
  Button* withNull[2] = {parts[1], nullptr};
  EXPECT_EQ(CreateCheckBox(nullptr, parts + 1, 2), nullptr);
  EXPECT_EQ(CreateCheckBox(parts[0], nullptr, 2), nullptr);
  EXPECT_EQ(CreateCheckBox(parts[0], withNull, 2), nullptr);
  // Only the label plays sounds, so one click on the whole box is heard once.
  EXPECT_EQ(cb->pLabel->m_bRequestSounds, 1u);
  EXPECT_EQ(cb->pValues[0]->m_bRequestSounds, 0u);
  EXPECT_EQ(cb->pValues[1]->m_bExternal, 1u);
  EXPECT_NE(SelectCheckBoxValue(cb, 2), 0u);
}

TEST_F(CheckBoxTest, OnlyTheSelectedValueShowsAndAClickAnimates) {
  SelectCheckBoxValue(cb, 1);
  ActivateCheckBox(cb);
  Frame();
  EXPECT_NE(parts[0]->ShownLook(), nullptr);
  EXPECT_EQ(parts[1]->ShownLook(), nullptr);
  EXPECT_NE(parts[2]->ShownLook(), nullptr);
  CheckBox* cbs[1] = {cb};
  Cursor(200, 100);
  // Only the input is read here. Stepping the buttons would use up the look request checked below.
  Read();
  EXPECT_EQ(FindHoveredCheckBox(cbs, 1), 0);
  // The cursor is over the value, yet the label lights up too: the parts act as one.
  EXPECT_EQ(parts[0]->m_LookRequest, kLookLit);
  EXPECT_EQ(FindClickedCheckBox(cbs, 1), -1);
  Mouse(true);
  Read();
  EXPECT_EQ(FindClickedCheckBox(cbs, 1), 0);
  // This replaces the lit request before a step could act on it, which is why no hover sound is
  // heard.
  SetCheckBoxLook(cb, kLookPressed);
  for (Button* b : parts) b->FrameMove();
  EXPECT_EQ(uitest::Sounds(), std::vector<uint32_t>{1});  // the label's press sound only
  EXPECT_TRUE(IsCheckBoxBusy(cb));
  EXPECT_EQ(AnimateCheckBox(cb), 1u);
  EXPECT_FLOAT_EQ(parts[0]->m_PressOffsetX, 5);
  int frames = 0;
  // A 400 ms click takes about 25 frames of 16 ms; the limit of 100 stops a click that never ends.
  while (AnimateCheckBox(cb) && frames < 100) {
    Frame();
    ++frames;
  }
  EXPECT_GT(frames, 20);
  // A check box is ready again after its click, so it can be changed repeatedly.
  EXPECT_EQ(parts[0]->m_State, kButtonReady);
  EXPECT_EQ(parts[2]->m_LookRequest, kLookLit);
  FocusCheckBox(cb);
  // The cursor belongs on the shown value at x = 200, not on the label at x = 100.
  EXPECT_EQ(plat::Input().cursorX, 200);
  EXPECT_EQ(plat::Input().cursorY, 100);
}

}  // namespace
