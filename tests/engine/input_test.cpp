/*
 * Drives the input service from a raw input state and a clock that the tests set by hand, so edges
 * and key repeat can be checked to the millisecond. A test changes the raw state, takes a reading
 * with NQ_UpdateInput, mostly through ReadAt, and then asks the getters, which answer from the
 * readings taken and not from the raw bytes. The raw state is shared by the whole process, so the
 * fixture clears it before and after each test. Two tests at the end do without the fixture: one
 * needs the service to be absent, the other checks only the scancode table.
 */
#include "engine/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/input_state.h"

namespace {

// The code that the Keymap test below expects for the Return key. It is the index into the raw key
// bytes, where 0x80 marks a key as down.
constexpr uint8_t kEnter = 0x1C;

class InputTest : public ::testing::Test {
protected:
  void SetUp() override {
    plat::Input() = plat::InputState{};
    // The manual clock goes in before the service is created, so the service does not start on the
    // real time.
    plat::SetClockSource(&clock);
    ASSERT_TRUE(NQ_CreateInput(nullptr));
  }
  void TearDown() override {
    NQ_DestroyInput();
    // The clock is a member of the fixture, so the platform must let go of its address before the
    // fixture is destroyed.
    plat::SetClockSource(nullptr);
    plat::Input() = plat::InputState{};
  }
  // One frame's reading at the given time.
  void ReadAt(uint32_t ms) {
    // The time is set first because the reading that follows is stamped with it.
    clock.ms = ms;
    NQ_UpdateInput(kInputUpdateDevices);
  }
  plat::ManualClock clock;
};

// Pressed holds for the first reading only, while triggered holds for that one and again once the
// repeat runs. From 700 on every reading triggers, whatever the gap: 716 and 733 both do.
TEST_F(InputTest, HeldKeyTriggersOnPressThenRepeatsFrom500msAfterSecondReading) {
  ReadAt(0);
  plat::Input().keys[kEnter] = 0x80;
  // Readings every 100 ms: press at 100, the change time is renewed at 200,
  // so the repeat starts at 700.
  struct { uint32_t ms; bool trig, pressed; } timeline[] = {
      {100, true, true},   {200, false, false}, {300, false, false}, {600, false, false},
      {699, false, false}, {700, true, false},  {716, true, false},  {733, true, false},
  };
  for (const auto& step : timeline) {
    ReadAt(step.ms);
    EXPECT_EQ(NQ_GetKey(kEnter, kInputTriggered), step.trig) << step.ms;
    EXPECT_EQ(NQ_GetKey(kEnter, kInputPressed), step.pressed) << step.ms;
    EXPECT_TRUE(NQ_GetKey(kEnter, kInputDown));
  }
  plat::Input().keys[kEnter] = 0;
  ReadAt(750);
  EXPECT_FALSE(NQ_GetKey(kEnter, kInputTriggered));
  EXPECT_TRUE(NQ_GetKey(kEnter, kInputReleased));
  // This is 650 ms after the release, longer than the repeat delay, so a repeat that outlived the
  // key would show here.
  ReadAt(1400);
  EXPECT_FALSE(NQ_GetKey(kEnter, kInputTriggered));
  EXPECT_FALSE(NQ_GetKey(kEnter, kInputReleased));
  EXPECT_TRUE(NQ_GetKey(kEnter, kInputUp));
}

// The second reading with the button down is at 0xFFFFFF20, and 500 ms (0x1F4) later the clock has
// wrapped to 0x114. The elapsed time must come from an unsigned subtraction, since comparing the
// two times directly would go wrong across the wrap.
TEST_F(InputTest, RepeatIsWrapSafe) {
  ReadAt(0xFFFFFF00u);
  plat::Input().buttons[0] = 0x80;
  ReadAt(0xFFFFFF10u);
  ReadAt(0xFFFFFF20u);
  ReadAt(0x00000100u);  // 0x1E0 = 480 ms after the second reading
  EXPECT_FALSE(NQ_GetMouseButton(0, kInputTriggered));
  ReadAt(0x00000114u);
  EXPECT_TRUE(NQ_GetMouseButton(0, kInputTriggered));
}

TEST_F(InputTest, EdgesLastOneReading) {
  ReadAt(0);
  plat::Input().buttons[1] = 0x80;
  ReadAt(16);
  EXPECT_TRUE(NQ_GetMouseButton(1, kInputPressed));
  EXPECT_TRUE(NQ_GetMouseButton(1, kInputTriggered));
  ReadAt(32);
  EXPECT_FALSE(NQ_GetMouseButton(1, kInputPressed));
  EXPECT_TRUE(NQ_GetMouseButton(1, 7));  // unknown modes read as "down"
  plat::Input().buttons[1] = 0;
  ReadAt(48);
  EXPECT_TRUE(NQ_GetMouseButton(1, kInputReleased));
  ReadAt(64);
  EXPECT_FALSE(NQ_GetMouseButton(1, kInputReleased));
  EXPECT_FALSE(NQ_GetMouseButton(1, 7));
}

// A tap or a synthetic click shorter than a frame: the events' press is
// kept down for one reading, then the release applies.
TEST_F(InputTest, PressAndReleaseBetweenReadingsAreSeenOnce) {
  ReadAt(0);
  // The event functions are used here because a raw byte set and cleared before a reading would
  // leave no trace.
  plat::SetKeyDown(kEnter, true);
  plat::SetKeyDown(kEnter, false);
  plat::SetButtonDown(0, true);
  plat::SetButtonDown(0, false);
  int pressedKey = 0, pressedButton = 0;
  // The reading at 16 must show the press and the one at 32 the release. Those at 48 and 64 are
  // there to catch a press that is reported twice.
  for (uint32_t t = 16; t <= 64; t += 16) {
    ReadAt(t);
    pressedKey += NQ_GetKey(kEnter, kInputPressed);
    pressedButton += NQ_GetMouseButton(0, kInputPressed);
    EXPECT_EQ(NQ_GetKey(kEnter, kInputDown), t == 16) << t;
    EXPECT_EQ(NQ_GetMouseButton(0, kInputDown), t == 16) << t;
    EXPECT_EQ(NQ_GetKey(kEnter, kInputReleased), t == 32) << t;
    EXPECT_EQ(NQ_GetMouseButton(0, kInputReleased), t == 32) << t;
  }
  EXPECT_EQ(pressedKey, 1);
  EXPECT_EQ(pressedButton, 1);
}

TEST_F(InputTest, LongerPressesReadAsBefore) {
  ReadAt(0);
  plat::SetButtonDown(1, true);
  ReadAt(16);
  EXPECT_TRUE(NQ_GetMouseButton(1, kInputPressed));
  ReadAt(32);
  EXPECT_TRUE(NQ_GetMouseButton(1, kInputDown));
  plat::SetButtonDown(1, false);  // read already: released at once
  ReadAt(48);
  EXPECT_TRUE(NQ_GetMouseButton(1, kInputReleased));
  // Press, release and press again before a reading: held.
  plat::SetKeyDown(kEnter, true);
  plat::SetKeyDown(kEnter, false);
  plat::SetKeyDown(kEnter, true);
  ReadAt(64);
  // The second reading is the one that counts. A release still waiting from the first tap would
  // let the key look held at 64 and drop it here.
  ReadAt(80);
  EXPECT_TRUE(NQ_GetKey(kEnter, kInputDown));
}

TEST_F(InputTest, FocusLossReleasesHeldKeysOnceAndStopsRepeats) {
  plat::Input().keys[kEnter] = 0x80;
  plat::Input().buttons[0] = 0x80;
  ReadAt(0);
  ReadAt(16);
  // This is 984 ms after the second reading, past the 500 ms delay, so both the key and the button
  // are repeating when focus goes.
  ReadAt(1000);
  ASSERT_TRUE(NQ_GetKey(kEnter, kInputTriggered));
  ASSERT_TRUE(NQ_GetMouseButton(0, kInputTriggered));
  // What the window does when focus goes.
  plat::Input().focused = false;
  plat::ReleaseAllInput();
  plat::Input().keys[kEnter] = 0x80;  // even a stale byte is not read
  clock.ms = 1016;
  // Called directly because ReadAt drops the result. The update returns false without focus, yet
  // it must still move the held key and button on to released.
  EXPECT_FALSE(NQ_UpdateInput(kInputUpdateDevices));
  EXPECT_TRUE(NQ_GetKey(kEnter, kInputReleased));
  EXPECT_TRUE(NQ_GetMouseButton(0, kInputReleased));
  EXPECT_FALSE(NQ_GetKey(kEnter, kInputTriggered));
  EXPECT_FALSE(NQ_GetMouseButton(0, kInputTriggered));
  clock.ms = 2000;
  // A second update without focus has to end the released edge too, although the devices are not
  // read.
  EXPECT_FALSE(NQ_UpdateInput(kInputUpdateDevices));
  EXPECT_FALSE(NQ_GetKey(kEnter, kInputReleased));
  EXPECT_FALSE(NQ_GetKey(kEnter, kInputTriggered));
  EXPECT_TRUE(NQ_GetKey(kEnter, kInputUp));
  // Back in focus: a held key is a fresh press.
  plat::Input().focused = true;
  // The raw key byte has stayed at 0x80 since focus was lost, so the first reading with focus sees
  // the key go from up to down.
  ReadAt(2016);
  EXPECT_TRUE(NQ_GetKey(kEnter, kInputPressed));
}

// The key and the button are down from the start, so the getters show which device each mode has
// read. The window mode leaves the key unread, and the mouse mode updates the button without the
// key. An unknown mode reads nothing but still returns true.
TEST_F(InputTest, UpdateModes) {
  plat::Input().keys[kEnter] = 0x80;
  plat::Input().buttons[0] = 0x80;
  EXPECT_TRUE(NQ_UpdateInput(5));  // unknown: nothing
  EXPECT_FALSE(NQ_GetKey(kEnter, kInputDown));
  EXPECT_TRUE(NQ_UpdateInput(kInputUpdateWindow));
  EXPECT_FALSE(NQ_GetKey(kEnter, kInputDown));
  EXPECT_TRUE(NQ_UpdateInput(kInputUpdateMouse));
  EXPECT_FALSE(NQ_GetKey(kEnter, kInputDown));
  EXPECT_TRUE(NQ_GetMouseButton(0, kInputDown));
  EXPECT_TRUE(NQ_UpdateInput(kInputUpdateKeyboard));
  EXPECT_TRUE(NQ_GetKey(kEnter, kInputDown));
  EXPECT_TRUE(NQ_UpdateInput(kInputUpdateAll));
}

// Valid indexes run from 0 to 7. Beyond them even "up" answers false, so a refused index cannot be
// taken for a button at rest.
TEST_F(InputTest, ButtonIndexOutOfRangeIsRefused) {
  plat::Input().buttons[7] = 0x80;
  ReadAt(0);
  EXPECT_TRUE(NQ_GetMouseButton(7, kInputDown));
  for (uint8_t b : {8, 9, 255}) {
    EXPECT_FALSE(NQ_GetMouseButton(b, kInputDown));
    EXPECT_FALSE(NQ_GetMouseButton(b, kInputUp));
  }
}

// One notch is 120 units. -119 has to give 0, where rounding down would give -1.
TEST_F(InputTest, WheelNotchesTruncateTowardZero) {
  struct { int32_t wheel, notches; } cases[] = {{119, 0}, {-240, -2}, {-119, 0}, {360, 3}, {0, 0}};
  for (const auto& c : cases) {
    plat::Input().accWheel = c.wheel;
    ReadAt(0);
    EXPECT_EQ(NQ_GetWheelDelta(), c.wheel);
    EXPECT_EQ(NQ_GetWheelNotches(), c.notches) << c.wheel;
  }
  ReadAt(16);  // taken: the next reading has no wheel
  EXPECT_EQ(NQ_GetWheelDelta(), 0);
}

TEST_F(InputTest, RelativeMotionOfLatestReading) {
  plat::Input().accDx = 5;
  plat::Input().accDy = -7;
  ReadAt(0);
  int32_t dx = 0, dy = 0;
  EXPECT_TRUE(NQ_GetMouseMove(&dx, &dy));
  EXPECT_EQ(dx, 5);
  EXPECT_EQ(dy, -7);
  // No motion came in between, so this reading must overwrite the 5 and -7 with zeros and not keep
  // the old values.
  ReadAt(16);
  NQ_GetMouseMove(&dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
}

// With corners (10, 10) and (20, 20), the point (20, 20) is inside and (21, 20) is outside, so the
// right and bottom edges belong to the rectangle. The last argument makes no difference to these
// answers.
TEST_F(InputTest, RectangleIncludesItsEdges) {
  struct { int32_t x, y; bool in; } cases[] = {
      {20, 20, true}, {21, 20, false}, {10, 10, true}, {9, 10, false}, {15, 21, false}, {15, 15, true}};
  for (const auto& c : cases) {
    plat::Input().cursorX = c.x;
    plat::Input().cursorY = c.y;
    ReadAt(0);
    EXPECT_EQ(NQ_IsMouseInRect(10, 10, 20, 20, 0), c.in) << c.x << "," << c.y;
    EXPECT_EQ(NQ_IsMouseInRect(10, 10, 20, 20, 1), c.in) << c.x << "," << c.y;
  }
}

TEST_F(InputTest, CursorGetAndSet) {
  plat::Input().cursorX = 100;
  plat::Input().cursorY = 200;
  ReadAt(0);
  EXPECT_TRUE(NQ_SetMousePos(400, 0, 1));
  // The stored cursor waits for the next reading...
  EXPECT_TRUE(NQ_IsMouseInRect(100, 200, 100, 200, 0));
  int32_t x = -1, y = -1;
  // ...but a position query reads the system at once.
  EXPECT_TRUE(NQ_GetMousePos(&x, &y, 1));
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 0);
  // The position query has also renewed the stored cursor, so the rectangle test sees the new
  // place without another reading.
  EXPECT_TRUE(NQ_IsMouseInRect(400, 0, 400, 0, 0));
}

// The questions are chosen so that a running service with nothing pressed would say yes: keys and
// buttons are asked for "up", and the rectangle is huge. A false answer therefore comes from the
// missing service. The same checks run again after the service is destroyed.
TEST(InputLifecycle, EverythingFailsWithoutTheService) {
  int32_t x = 0, y = 0;
  auto allFail = [&] {
    EXPECT_FALSE(NQ_UpdateInput(0));
    EXPECT_FALSE(NQ_GetKey(kEnter, kInputUp));
    EXPECT_FALSE(NQ_GetMouseButton(0, kInputUp));
    EXPECT_FALSE(NQ_IsMouseInRect(-10000, -10000, 10000, 10000, 0));
    EXPECT_FALSE(NQ_GetMousePos(&x, &y, 0));
    EXPECT_FALSE(NQ_SetMousePos(1, 1, 0));
    EXPECT_FALSE(NQ_GetMouseMove(&x, &y));
    EXPECT_EQ(NQ_GetWheelDelta(), 0);
    EXPECT_EQ(NQ_GetWheelNotches(), 0);
    EXPECT_EQ(NQ_GetInputSystem(), nullptr);
    EXPECT_FALSE(NQ_DestroyInput());
  };
  allFail();
  ASSERT_TRUE(NQ_CreateInput(nullptr));
  EXPECT_FALSE(NQ_CreateInput(nullptr));  // exists already
  EXPECT_NE(NQ_GetInputSystem(), nullptr);
  EXPECT_TRUE(NQ_GetKey(kEnter, kInputUp));
  EXPECT_TRUE(NQ_DestroyInput());
  allFail();
}

// Keys that exist twice differ by 0x80: Return is 0x1C and keypad Enter 0x9C, left Ctrl 0x1D and
// right Ctrl 0x9D. A scancode without a counterpart gives 0.
TEST(Keymap, ScancodesMapToDirectInputCodes) {
  struct { int sc; uint8_t dik; } cases[] = {
      {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02},     {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_Z, 0x2C},      {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_F1, 0x3B},
      {SDL_SCANCODE_F10, 0x44},    {SDL_SCANCODE_F11, 0x57},   {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_UP, 0xC8},
      {SDL_SCANCODE_DOWN, 0xD0},   {SDL_SCANCODE_LEFT, 0xCB},  {SDL_SCANCODE_RIGHT, 0xCD},
      {SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::DikFromScancode(c.sc), c.dik) << c.sc;
}

}  // namespace
