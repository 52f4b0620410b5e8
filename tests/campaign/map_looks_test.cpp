// Map looks: flags to colour, visibility and result; the blink clock.
#include "campaign/map_looks.h"

#include <gtest/gtest.h>

#include "engine/graphics_system.h"
#include "engine/sprite.h"

namespace {

// Returns the first of the sprite's four corner colours; the other three are not compared.
uint32_t Colour(Sprite& s) {
  uint32_t c[4] = {};
  s.GetColours(&c[0], &c[1], &c[2], &c[3]);
  return c[0];
}

// Each case gives one symbol a set of flags and a blink state, and checks the returned result, the
// sprite and the flags left in the record.
TEST(SymbolLook, FlagsToColourVisibilityAndResult) {
  struct Case {
    const char* what;
    uint16_t flags;
    uint32_t state;
    // The visibility before the call. The cases with no change to make expect it back as it was.
    bool shownBefore;
    int32_t result;
    uint32_t colour;  // 0: not checked
    bool shown;
    uint16_t flagsAfter;
  } const cases[] = {
      {"hidden and shown: hides, marks dirty", kLookHidden, 0, true, kLookHid, 0, false, kLookHidden | kLookDirty},
      {"hidden stays hidden", kLookHidden | kLookVisible, 0, false, kLookStaysHidden, 0, false,
       kLookHidden | kLookVisible},
      {"dirty plain: half colour", kLookDirty | kLookVisible, 0, false, kLookIdle, 0xFF7F7F7F, true, kLookVisible},
      {"dirty highlighted: full", kLookDirty | kLookVisible | kLookHighlighted, 0, false, kLookIdle, 0xFFFFFFFF,
       true, kLookVisible | kLookHighlighted},
      {"dirty hovered: full", kLookDirty | kLookVisible | kLookHovered, 0, false, kLookIdle, 0xFFFFFFFF, true,
       kLookVisible | kLookHovered},
      {"dimmed wins over highlighted: a quarter", kLookDirty | kLookVisible | kLookDimmed | kLookHighlighted, 0,
       false, kLookIdle, 0xFF3F3F3F, true, kLookVisible | kLookDimmed | kLookHighlighted},
      {"dirty without visible: hidden", kLookDirty, 0, true, kLookIdle, 0xFF7F7F7F, false, 0},
      {"blink colour, phase on and changed", kLookBlinkColour | kLookVisible, kStateBlinkOn | kStateBlinkChanged,
       true, kLookBlinkLit, 0xFFFFFFFF, true, kLookBlinkColour | kLookVisible},
      {"blink colour, phase off and changed", kLookBlinkColour | kLookVisible, kStateBlinkChanged, true,
       kLookBlinkBase, 0xFF7F7F7F, true, kLookBlinkColour | kLookVisible},
      {"blink colour, no change: waits", kLookBlinkColour | kLookVisible, kStateBlinkOn, true, kLookBlinkWait, 0,
       true, kLookBlinkColour | kLookVisible},
      {"a repaint shows the current phase at once", kLookBlinkColour | kLookVisible | kLookDirty, kStateBlinkOn,
       false, kLookBlinkLit, 0xFFFFFFFF, true, kLookBlinkColour | kLookVisible},
      {"blink visibility, phase off", kLookBlinkVisible | kLookVisible, kStateBlinkChanged, true, kLookFlashHidden,
       0, false, kLookBlinkVisible | kLookVisible},
      {"blink visibility, phase on", kLookBlinkVisible | kLookVisible, kStateBlinkOn | kStateBlinkChanged, false,
       kLookFlashShown, 0, true, kLookBlinkVisible | kLookVisible},
      {"blink visibility, no change", kLookBlinkVisible, 0, true, kLookFlashWait, 0, true, kLookBlinkVisible},
      {"marked only reports", kLookMarked, 0, true, kLookMarkedOnly, 0, true, kLookMarked},
  };
  // Outlives the sprites made in the loop, which are all given its address.
  GraphicsSystem graph(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sprite s(&graph, 15, 15, 7.5f, 15);
    // No case expects this colour, so a match below proves that the call painted the sprite.
    s.SetColour(0xFF123456);
    s.Show(c.shownBefore);
    // The record points at the sprite and carries the flags. The update changes those flags in
    // place, which is why they are read back from it.
    MapSprite rec{&s, c.flags};
    // The values are alpha, red, green and blue. Plain symbols get half of each colour, 255 / 2 =
    // 127 or 0x7F, and dimmed ones a quarter, 255 / 4 = 63 or 0x3F, while alpha stays at 255.
    EXPECT_EQ(UpdateSymbolLook(rec, 255, 255, 255, 255, c.state), c.result);
    if (c.colour) {
      EXPECT_EQ(Colour(s), c.colour);
    }
    EXPECT_EQ(s.IsShown() != 0, c.shown);
    EXPECT_EQ(rec.flags, c.flagsAfter);
  }
  // A record without a sprite is a valid input and gets its own result.
  MapSprite none;
  EXPECT_EQ(UpdateSymbolLook(none, 255, 255, 255, 255, 0), kLookNoSprite);

  // Route lines are yellow; target markers half transparent.
  Sprite line(&graph, 10, 1, 0, 0);
  // Highlighted gives the full colour, so red and green stay at 255 and the blue of 0 makes
  // yellow.
  MapSprite r{&line, kLookDirty | kLookVisible | kLookHighlighted};
  UpdateSymbolLook(r, 255, 255, 255, 0, 0);
  EXPECT_EQ(Colour(line), 0xFFFFFF00u);
  // The first update cleared the dirty flag, so it is set again to ask for another repaint.
  r.flags = kLookDirty | kLookVisible;
  // Alpha 127 is passed on unchanged while the colours are halved from 255, so all four bytes come
  // out as 0x7F.
  UpdateSymbolLook(r, 127, 255, 255, 255, 0);
  EXPECT_EQ(Colour(line), 0x7F7F7F7Fu);
}

TEST(BlinkClock, KeepsItsRhythmAfterALateFrameAndRestartsAfterAVeryLateOne) {
  BlinkClock c;
  uint32_t state = 0;
  uint16_t flags = 0;
  // The first element to blink starts the clock with the phase on and the first toggle 500 ms
  // later, at 1000 + 500.
  SetElementBlink(c, flags, kLookBlinkColour, true, 1000, state);
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(c.deadline, 1500u);
  EXPECT_TRUE(state & kStateBlinkOn);
  // Cleared by hand so that the flag seen after the next toggle can only come from that toggle.
  state &= ~kStateBlinkChanged;

  EXPECT_FALSE(StepBlinkClock(c, 1500, state));  // not yet past
  // The next deadline is counted from the old one, 1500 + 500 = 2000, so a late frame does not
  // shift the rhythm.
  EXPECT_TRUE(StepBlinkClock(c, 1800, state));   // 300 ms late
  EXPECT_FALSE(state & kStateBlinkOn);
  EXPECT_TRUE(state & kStateBlinkChanged);
  EXPECT_EQ(c.deadline, 2000u);                  // the next toggle 200 ms later
  // Counted from the old deadline the next would be 2500, already past at 2600. The clock restarts
  // from the present instead: 2600 + 500 = 3100.
  EXPECT_TRUE(StepBlinkClock(c, 2600, state));   // 600 ms late
  EXPECT_EQ(c.deadline, 3100u);                  // restarted: 500 ms later
  EXPECT_TRUE(state & kStateBlinkOn);

  // Across the clock's wrap the deadline is still reached.
  c.deadline = 0xFFFFFF00u;
  // This is 0x100 ms before the deadline, although both values are close to the top of the range.
  EXPECT_FALSE(StepBlinkClock(c, 0xFFFFFE00u, state));
  // After the wrap, 0x10 is 0x110 = 272 ms past the deadline. That is under 500, so the rhythm is
  // kept: 16 + 500 - 272 = 244.
  EXPECT_TRUE(StepBlinkClock(c, 0x00000010u, state));
  EXPECT_EQ(c.deadline, 0x00000010u + 500 - 0x110);
}

TEST(BlinkClock, TheLastBlinkStoppedLeavesThePhaseOn) {
  BlinkClock c;
  uint32_t state = 0;
  uint16_t a = 0, b = 0;
  SetElementBlink(c, a, kLookBlinkColour, true, 100, state);
  SetElementBlink(c, b, kLookBlinkColour, true, 100, state);
  SetElementBlink(c, a, kLookBlinkColour, true, 100, state);  // already blinking: counted once
  EXPECT_EQ(c.count, 2);
  // The deadline is 100 + 500 = 600, so at 700 the phase goes off.
  StepBlinkClock(c, 700, state);
  EXPECT_FALSE(state & kStateBlinkOn);
  // Starts with the phase off, so a phase that is on later must come from stopping the last blink.
  state = 0;
  // Element b still blinks, so the phase is left alone.
  SetElementBlink(c, a, kLookBlinkColour, false, 800, state);
  EXPECT_FALSE(state & kStateBlinkOn);
  // The count reaches 0, so the phase is put on for good, and the element is marked dirty to be
  // repainted in its steady look.
  SetElementBlink(c, b, kLookBlinkColour, false, 800, state);
  EXPECT_EQ(c.count, 0);
  EXPECT_TRUE(state & kStateBlinkOn);
  EXPECT_TRUE(b & kLookDirty);
  EXPECT_FALSE(b & kLookBlinkColour);
  EXPECT_FALSE(StepBlinkClock(c, 5000, state));  // nothing blinks: the phase stands

  // At the limit the count stays put instead of wrapping, even for an element that was not
  // blinking yet.
  c.count = kBlinkCountMax;
  uint16_t d = 0;
  SetElementBlink(c, d, kLookBlinkColour, true, 0, state);
  EXPECT_EQ(c.count, kBlinkCountMax);
}

}  // namespace
