/*
 * Checks the three layers of sliding panels: a timer that turns the clock into an offset, a menu
 * with a header and a column of buttons, and a group of sprites, sprite pairs and buttons moved
 * together. A toggle starts a slide, repeated animate calls carry it on, and a decision key or the
 * end of the time finishes it. Sprites are placed by the animate call, while buttons arrive only
 * when their owner steps them afterwards. Toggles are refused while a slide runs or a button is
 * busy, so the tests run a slide to its end before starting the next.
 */
#include "ui/slide_panel.h"

#include <memory>

#include "engine/sprite.h"
#include "tests/ui/ui_fixture.h"
#include "ui/button.h"

namespace {

using uitest::UiFixture;

// Owns the buttons and sprites of a test and plays the part of the owner that steps the buttons.
// The panels only refer to them.
class SlideTest : public UiFixture {
protected:
  void TearDown() override {
    // Buttons go before the base fixture takes down what they were made on. The sprites are freed
    // later, with the members of this class, when the base and its graphics system still exist.
    for (Button* b : buttons) DestroyButton(b);
    UiFixture::TearDown();
  }
  Button* MakeButton() {
    SpriteFrame f;
    Button* b = CreateButton(&graph, &f, 0, 0, 0.5f, 40, 30);
    EXPECT_NE(b, nullptr);
    buttons.push_back(b);
    return b;
  }
  Sprite* MakeSprite() {
    sprites.push_back(std::make_unique<Sprite>(&graph, 20.0f, 20.0f, 0.0f, 0.0f));
    return sprites.back().get();
  }
  // One frame: input, then the owner steps its buttons.
  void Frame(uint32_t ms = 16) {
    // Input comes first so that the buttons see this frame's time and keys.
    Read(ms);
    for (Button* b : buttons) b->FrameMove();
  }
  void DecisionKey() {
    Key(dik::kReturn, true);
    // No time passes here, so a slide that ends after this call was ended by the key and not by
    // the clock.
    Read(0);
  }
  static float X(Sprite* s) {
    float x = 0, y = 0, z = 0;
    s->GetPosition(&x, &y, &z);
    return x;
  }
  static float Y(Sprite* s) {
    float x = 0, y = 0, z = 0;
    s->GetPosition(&x, &y, &z);
    return y;
  }

  std::vector<Button*> buttons;
  std::vector<std::unique_ptr<Sprite>> sprites;
};

// ---- Timer ----

TEST_F(SlideTest, TimerFollowsItsTimelineAndKeepsItsEnd) {
  SlideTimer t;
  const uint32_t t0 = clock.ms;
  // The movement is linear. After 125 of 250 ms it is exactly half, 50 and -184, and after 249 ms
  // x is 99.6. From 250 ms on, the end values are returned unchanged.
  StartSlideTimer(&t, 100, -368, t0, 250);
  struct Case {
    uint32_t at;
    float x, y;
    uint32_t running;
  } cases[] = {{0, 0, 0, 1}, {125, 50, -184, 1}, {249, 99.6f, -366.528f, 1}, {250, 100, -368, 0}, {900, 100, -368, 0}};
  for (const Case& c : cases) {
    clock.ms = t0 + c.at;
    float x = -1, y = -1;
    EXPECT_EQ(StepSlideTimer(&t, &x, &y), c.running) << c.at;
    EXPECT_NEAR(x, c.x, 1e-3) << c.at;
    EXPECT_NEAR(y, c.y, 1e-3) << c.at;
  }
  // Once ended it never runs again, even with the clock going back.
  clock.ms = t0 + 10;
  EXPECT_EQ(StepSlideTimer(&t, nullptr, nullptr), 0u);
}

TEST_F(SlideTest, TimerStartsNowForZeroEndsAtOnceForZeroDurationAndAcceptsNulls) {
  SlideTimer t;
  // A start of 0 means the present clock time, not time zero. With a duration of 0 the timer is
  // never running, but a step still hands out the full offsets.
  StartSlideTimer(&t, 10, 20, 0, 100);
  EXPECT_EQ(t.start, clock.ms);
  EXPECT_EQ(t.running, 1u);
  StartSlideTimer(&t, 10, 20, 0, 0);
  EXPECT_EQ(t.running, 0u);
  float x = 0, y = 0;
  EXPECT_EQ(StepSlideTimer(&t, &x, nullptr), 0u);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(StepSlideTimer(&t, nullptr, &y), 0u);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(StepSlideTimer(nullptr, &x, &y), 0u);
  StartSlideTimer(nullptr, 1, 1, 0, 1);  // nothing
}

TEST_F(SlideTest, TimerEndsOnADecisionKey) {
  SlideTimer t;
  StartSlideTimer(&t, 0, 368, 0, 250);
  // 100 of 250 ms, so y is about 147 when the key comes and jumps to 368.
  Read(100);
  float y = 0;
  EXPECT_EQ(StepSlideTimer(&t, nullptr, &y), 1u);
  EXPECT_LT(y, 368);
  DecisionKey();
  EXPECT_EQ(StepSlideTimer(&t, nullptr, &y), 0u);
  EXPECT_EQ(y, 368);
}

TEST_F(SlideTest, TimerRunsAcrossTheClockWrap) {
  SlideTimer t;
  // The elapsed time must be an unsigned difference: 0x10 - 0xFFFFFFA0 wraps to 0x70, which is
  // 112. Comparing with an end time would fail, since start + 250 wraps to 0x9A, a smaller number
  // than the start. Distance and duration are both 250, so y equals the milliseconds passed.
  clock.ms = 0xFFFFFFA0u;
  StartSlideTimer(&t, 0, 250, 0, 250);
  clock.ms = 0x10;  // 0x70 = 112 ms later
  float y = 0;
  EXPECT_EQ(StepSlideTimer(&t, nullptr, &y), 1u);
  EXPECT_NEAR(y, 112, 1e-3);
  clock.ms = 0x60;  // 192 ms
  EXPECT_EQ(StepSlideTimer(&t, nullptr, &y), 1u);
  EXPECT_NEAR(y, 192, 1e-3);
  clock.ms = 0x9A;  // 250 ms
  EXPECT_EQ(StepSlideTimer(&t, nullptr, &y), 0u);
}

// ---- Menu ----

class MenuSlideTest : public SlideTest {
protected:
  void SetUp() override {
    SlideTest::SetUp();
    desc.pHeader = MakeSprite();
    desc.pButtons[0] = MakeButton();
    desc.pButtons[2] = MakeButton();  // place 1 left empty
    // The count is the number of buttons present, not the last place in use: places 0 and 2 are
    // filled and the count is 2.
    desc.count = 2;
    menu.reset(CreateSlideMenu(&desc, 0.3f));
    ASSERT_NE(menu, nullptr);
  }
  // Slides to the end, the owner stepping the buttons each frame.
  void RunToEnd() {
    // Forty frames of 16 ms are 640 ms, well over the 250 ms of a slide. The extra frame lets the
    // buttons take up the position that the last animate call gave them.
    for (int i = 0; i < 40 && AnimateSlideMenu(menu.get(), 0); ++i) Frame();
    Frame();
  }
  SlideMenuDesc desc;
  std::unique_ptr<SlideMenu> menu;
};

TEST_F(MenuSlideTest, StartsOutAndStillWithItsButtonsInTheirRowsGapIncluded) {
  EXPECT_EQ(menu->animating, 0u);
  EXPECT_EQ(menu->shown, 0u);
  EXPECT_EQ(menu->duration, 250u);
  // Outside, the buttons stand 127 to the left of their final 49. Rows are 41 apart from 61.5, and
  // the empty place keeps its row, so place 2 is at 61.5 + 82 = 143.5.
  EXPECT_EQ(desc.pButtons[0]->m_X, -78);
  EXPECT_EQ(desc.pButtons[0]->m_Y, 61.5f);
  EXPECT_EQ(desc.pButtons[2]->m_Y, 143.5f);
  EXPECT_EQ(CreateSlideMenu(nullptr, 0), nullptr);
  // A menu cannot be built around a button that is still busy.
  desc.pButtons[0]->m_bBusy = 1;
  EXPECT_EQ(CreateSlideMenu(&desc, 0), nullptr);
  desc.pButtons[0]->m_bBusy = 0;
}

TEST_F(MenuSlideTest, SlidesInOverAQuarterSecondThenOutLeavingButtonsShownAndInert) {
  const uint32_t t0 = clock.ms;
  ASSERT_EQ(ToggleSlideMenu(menu.get(), t0), 1u);
  EXPECT_TRUE(desc.pHeader->IsShown());
  EXPECT_EQ(ToggleSlideMenu(menu.get(), 0), 0u);  // refused while sliding
  clock.ms = t0 + 125;
  EXPECT_EQ(AnimateSlideMenu(menu.get(), 0), 1u);
  // Half the time is half the way from -127 to 0.
  EXPECT_NEAR(X(desc.pHeader), -63.5f, 1e-3);
  EXPECT_EQ(Y(desc.pHeader), 0);
  RunToEnd();
  EXPECT_EQ(X(desc.pHeader), 0);
  for (uint32_t i : {0u, 2u}) {
    Button* b = desc.pButtons[i];
    EXPECT_EQ(b->m_X, 49) << i;
    EXPECT_EQ(b->m_Y, 61.5f + 41 * float(i)) << i;
    EXPECT_EQ(b->m_bVisible, 1u);
    EXPECT_EQ(b->m_State, kButtonInert) << "the owner makes them ready";
  }

  ASSERT_EQ(ToggleSlideMenu(menu.get(), 0), 1u);
  RunToEnd();
  EXPECT_EQ(X(desc.pHeader), -127);
  EXPECT_FALSE(desc.pHeader->IsShown());
  EXPECT_EQ(desc.pButtons[0]->m_X, -78);
  EXPECT_EQ(desc.pButtons[0]->m_bVisible, 1u) << "the owner hides them";
}

TEST_F(MenuSlideTest, DecisionKeyEndsTheSlideInThatFrame) {
  ASSERT_EQ(ToggleSlideMenu(menu.get(), 0), 1u);
  Frame(50);
  EXPECT_EQ(AnimateSlideMenu(menu.get(), 0), 1u);
  DecisionKey();
  EXPECT_EQ(AnimateSlideMenu(menu.get(), 0), 0u);
  EXPECT_EQ(X(desc.pHeader), 0);
  // The buttons are stepped directly and not through Frame, so no time is added before their
  // position is checked.
  for (Button* b : buttons) b->FrameMove();
  EXPECT_EQ(desc.pButtons[0]->m_X, 49);
  EXPECT_EQ(desc.pButtons[0]->m_bBusy, 0u);
}

TEST_F(MenuSlideTest, ToggleIsRefusedWhileAButtonIsBusy) {
  desc.pButtons[2]->m_bBusy = 1;
  menu->desc.pButtons[2]->m_bBusy = 1;
  // A refused toggle must leave the side and the slide state as they were, otherwise the next one
  // would go the wrong way.
  EXPECT_EQ(ToggleSlideMenu(menu.get(), 0), 0u);
  EXPECT_EQ(menu->shown, 0u);
  EXPECT_EQ(menu->animating, 0u);
  EXPECT_EQ(ReplaceSlideMenuButtons(menu.get(), &desc, 1), 0u);
  desc.pButtons[2]->m_bBusy = 0;
  EXPECT_EQ(ToggleSlideMenu(nullptr, 0), 0u);
  EXPECT_EQ(AnimateSlideMenu(nullptr, 0), 0u);
}

TEST_F(MenuSlideTest, AlternateHeaderFollowsSetting0AtEachStep) {
  Sprite* alt = MakeSprite();
  // The alternate is written into the menu's own description, because the menu already exists.
  menu->desc.pAltHeader = alt;
  settings.setting[0] = 1;
  ASSERT_EQ(ToggleSlideMenu(menu.get(), 0), 1u);
  RunToEnd();
  EXPECT_TRUE(alt->IsShown());
  EXPECT_FALSE(desc.pHeader->IsShown());
  EXPECT_EQ(X(alt), 0);
  settings.setting[0] = 0;
  // No slide is running, yet the call still reads the setting and swaps the headers. It must
  // therefore be made each frame, even at rest.
  AnimateSlideMenu(menu.get(), 0);
  EXPECT_FALSE(alt->IsShown());
  EXPECT_TRUE(desc.pHeader->IsShown());
  // Without an alternate the header always shows.
  menu->desc.pAltHeader = nullptr;
  settings.setting[0] = 1;
  AnimateSlideMenu(menu.get(), 0);
  EXPECT_TRUE(desc.pHeader->IsShown());
}

TEST_F(MenuSlideTest, ReplacedButtonsTakeTheMenusSide) {
  ASSERT_EQ(ToggleSlideMenu(menu.get(), 0), 1u);
  RunToEnd();
  SlideMenuDesc next;
  next.pButtons[1] = MakeButton();
  // The new button goes straight to the shown side, in the row of place 1, 61.5 + 41 = 102.5. It
  // is ready at once, unlike buttons that have slid in, which stay inert. The old ones are hidden
  // and dropped from the menu but not destroyed.
  ASSERT_EQ(ReplaceSlideMenuButtons(menu.get(), &next, 1), 1u);
  EXPECT_EQ(desc.pButtons[0]->m_bVisible, 0u);
  EXPECT_EQ(menu->desc.pButtons[0], nullptr);
  Button* b = next.pButtons[1];
  EXPECT_EQ(b->m_X, 49);
  EXPECT_EQ(b->m_Y, 102.5f);
  EXPECT_EQ(b->m_bVisible, 1u);
  EXPECT_EQ(b->m_State, kButtonReady);
  EXPECT_EQ(ReplaceSlideMenuButtons(menu.get(), nullptr, 1), 0u);
}

// ---- Group ----

class GroupSlideTest : public SlideTest {
protected:
  void SetUp() override {
    SlideTest::SetUp();
    for (int i = 0; i < 2; ++i) sprite[i] = MakeSprite();
    pairA[0] = MakeSprite();
    pairB[0] = MakeSprite();
    button[0] = MakeButton();
    d.pSprites = sprite;
    d.pPairA = pairA;
    d.pPairB = pairB;
    d.pButtons = button;
    d.pSpritePos = spritePos;
    d.pPairPos = pairPos;
    d.pButtonPos = buttonPos;
    d.spriteCount = 2;
    d.pairCount = 1;
    d.buttonCount = 1;
    group = CreateSlideGroup(&d);
    ASSERT_NE(group, nullptr);
  }
  void TearDown() override {
    // The group refers to the buttons, so it goes before the base class destroys them.
    DestroySlideGroup(group);
    SlideTest::TearDown();
  }
  void RunToEnd() {
    for (int i = 0; i < 40 && AnimateSlideGroup(group); ++i) Frame();
    Frame();
  }
  Sprite* sprite[2] = {};
  Sprite* pairA[1] = {};
  Sprite* pairB[1] = {};
  Button* button[1] = {};
  // The order is out x, out y, in x, in y and depth. All entries move down by 224, which has to
  // match the offset passed to the toggle for the slide to meet the final places without a jump.
  SlidePos spritePos[2] = {{10, 0, 10, 224, 0.2f}, {30, -50, 30, 174, 0.21f}};
  SlidePos pairPos[1] = {{50, 0, 50, 224, 0.22f}};
  SlidePos buttonPos[1] = {{100, 10, 100, 234, 0.3f}};
  SlideGroupDesc d;
  SlideGroup* group = nullptr;
};

TEST_F(GroupSlideTest, SlidesInByTheOffsetAndEndsOnTheInPlaces) {
  EXPECT_EQ(group->direction, 1u);
  EXPECT_EQ(button[0]->m_Y, 10);
  const uint32_t t0 = clock.ms;
  ASSERT_EQ(ToggleSlideGroup(group, 1, 0, 224, t0), 1u);
  EXPECT_EQ(ToggleSlideGroup(group, 0, 0, -224, 0), 0u);
  clock.ms = t0 + 125;
  EXPECT_EQ(AnimateSlideGroup(group), 1u);
  // Half of 224 is added to each out place: 0 becomes 112 and -50 becomes 62.
  EXPECT_NEAR(Y(sprite[0]), 112, 1e-3);
  EXPECT_NEAR(Y(sprite[1]), 62, 1e-3);
  EXPECT_NEAR(Y(pairA[0]), 112, 1e-3);
  RunToEnd();
  EXPECT_EQ(Y(sprite[0]), 224);
  EXPECT_EQ(Y(sprite[1]), 174);
  EXPECT_EQ(button[0]->m_Y, 234);
  EXPECT_TRUE(sprite[0]->IsShown());
  EXPECT_TRUE(pairA[0]->IsShown());
  EXPECT_FALSE(pairB[0]->IsShown());
  EXPECT_EQ(button[0]->m_State, kButtonInert);

  // Sliding out takes the opposite offset, counted from the in places. At the end both variants of
  // the pair are hidden, whichever was showing.
  ASSERT_EQ(ToggleSlideGroup(group, 0, 0, -224, 0), 1u);
  Frame(125);
  AnimateSlideGroup(group);
  EXPECT_NEAR(Y(sprite[0]), 112, 2);
  RunToEnd();
  EXPECT_EQ(Y(sprite[0]), 0);
  EXPECT_FALSE(sprite[0]->IsShown());
  EXPECT_FALSE(pairA[0]->IsShown());
  EXPECT_FALSE(pairB[0]->IsShown());
  EXPECT_EQ(button[0]->m_Y, 10);
}

TEST_F(GroupSlideTest, PairShowsVariantBUnderSetting0AndTheKeyEndsTheSlide) {
  // Set before the toggle, which already picks the variant to show. The hidden one is not looked
  // at here.
  settings.setting[0] = 1;
  ASSERT_EQ(ToggleSlideGroup(group, 1, 0, 224, 0), 1u);
  EXPECT_FALSE(pairA[0]->IsShown());
  EXPECT_TRUE(pairB[0]->IsShown());
  DecisionKey();
  EXPECT_EQ(AnimateSlideGroup(group), 0u);
  EXPECT_EQ(Y(pairB[0]), 224);
}

TEST_F(GroupSlideTest, RefusesMissingMembersBusyButtonsAndNulls) {
  EXPECT_EQ(CreateSlideGroup(nullptr), nullptr);
  Sprite* holed[2] = {sprite[0], nullptr};
  // Each attempt starts from a fresh copy of the good description, so one fault at a time is the
  // cause of the refusal. An array may not be null while its count is above zero, nor may it hold
  // a null member.
  SlideGroupDesc bad = d;
  bad.pSprites = holed;
  EXPECT_EQ(CreateSlideGroup(&bad), nullptr);
  bad = d;
  bad.pPairPos = nullptr;
  EXPECT_EQ(CreateSlideGroup(&bad), nullptr);
  button[0]->m_bBusy = 1;
  EXPECT_EQ(CreateSlideGroup(&d), nullptr);
  EXPECT_EQ(ToggleSlideGroup(group, 1, 0, 0, 0), 0u);
  button[0]->m_bBusy = 0;
  EXPECT_EQ(ToggleSlideGroup(nullptr, 1, 0, 0, 0), 0u);
  EXPECT_EQ(AnimateSlideGroup(nullptr), 0u);
  DestroySlideGroup(nullptr);
  // The group keeps its own copies of the arrays.
  sprite[0] = nullptr;
  ASSERT_EQ(ToggleSlideGroup(group, 1, 0, 224, 0), 1u);
  EXPECT_NE(group->pSprites[0], nullptr);
}

}  // namespace
