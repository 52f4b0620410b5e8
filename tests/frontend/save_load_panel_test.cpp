// The glyph scroll after a load: how lines are made from the source text
// (glyph codes, line ends, wrapping, short sources) and how the lines
// rise, are drawn and end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/save_load_panel.h"

namespace {

// The glyph expected for a two-byte character: the second byte modulo 38, added to 0x40, after a
// fixed 0xF0. 0xA0 is 160, 160 % 38 = 8, so the code is F0 48; 0x26 is 38 and wraps to F0 40.
std::string Glyph(uint8_t second) { return std::string{char(0xF0), char(0x40 + second % 38)}; }
const std::string kSpace = "\x81\x40";

TEST(GlyphLineTest, LeadBytesBecomeGlyphsOtherBytesSpaces) {
  std::vector<uint8_t> src(kGlyphSourceSize, 'a');
  // A two-byte character, a plain letter, another two-byte character, a line end and one more
  // pair: 2 + 1 + 2 + 2 = 7 bytes for the first line. The rest of the source is 'a', which fills
  // the second line with spaces.
  const uint8_t start[] = {0x82, 0xA0, 'x', 0xE0, 0x26, '\r', '\n', 0x9F, 0x40};
  std::copy(std::begin(start), std::end(start), src.begin());
  uint32_t pos = 0;
  GlyphLine line;
  ReadGlyphLine(src.data(), uint32_t(src.size()), pos, line);
  EXPECT_EQ(std::string(line.text), Glyph(0xA0) + kSpace + Glyph(0x26));
  EXPECT_EQ(pos, 7u) << "CR LF is skipped and ends the line";
  ReadGlyphLine(src.data(), uint32_t(src.size()), pos, line);
  std::string expect = Glyph(0x40);
  for (int i = 0; i < 24; ++i) expect += kSpace;
  EXPECT_EQ(std::string(line.text), expect) << "25 glyphs at most";
  // The pair takes 2 bytes and each of the 24 spaces takes 1, so a line of 25 glyphs can use
  // anything from 25 to 50 bytes.
  EXPECT_EQ(pos, 9u + 24u);
}

TEST(GlyphLineTest, NearTheEndReadingStartsAgainAndNeverPassesTheSource) {
  // Every byte is a lead byte, so each glyph takes two and a full line uses the maximum of 50.
  std::vector<uint8_t> src(kGlyphSourceSize, 0x81);
  uint32_t pos = kGlyphSourceSize - 50;
  GlyphLine line;
  ReadGlyphLine(src.data(), uint32_t(src.size()), pos, line);
  // With exactly 50 bytes left the line is read from the start of the source; with 51 left it is
  // still read in place and ends one byte before the end.
  EXPECT_EQ(pos, 50u);
  pos = kGlyphSourceSize - 51;
  ReadGlyphLine(src.data(), uint32_t(src.size()), pos, line);
  EXPECT_EQ(pos, kGlyphSourceSize - 1);

  // A short member: only its own bytes, and a lead byte at its end is a space.
  const uint8_t tiny[] = {'a', 0x81};
  pos = 0;
  ReadGlyphLine(tiny, sizeof(tiny), pos, line);
  EXPECT_EQ(std::string(line.text), kSpace + kSpace);
  // A source shorter than a full line is read from where it stands, and the line ends with it
  // instead of starting again to fill up.
  EXPECT_EQ(pos, 2u);
  pos = 0;
  ReadGlyphLine(nullptr, 0, pos, line);
  EXPECT_STREQ(line.text, "");
}

struct Drawn {
  std::vector<float> ys;
};
// The draw callback: ctx carries the Drawn to fill, and just the height is kept, because these
// checks are about movement.
void Record(void* ctx, const char*, float y) { static_cast<Drawn*>(ctx)->ys.push_back(y); }

TEST(GlyphScrollTest, LinesRiseAndTheScrollEndsAfterTheLastLeaves) {
  std::vector<uint8_t> src(kGlyphSourceSize, 'a');
  GlyphScroll scroll;
  StartGlyphScroll(scroll, src.data(), uint32_t(src.size()), 0, 1000);
  EXPECT_EQ(scroll.active, 1u);

  Drawn d;
  EXPECT_EQ(StepGlyphScroll(scroll, 1000, Record, &d), 1u);
  ASSERT_EQ(d.ys.size(), 1u) << "only the first line is on screen at the start";
  EXPECT_FLOAT_EQ(d.ys[0], 600.0f);

  d.ys.clear();
  EXPECT_EQ(StepGlyphScroll(scroll, 2000, Record, &d), 1u);  // y0 = 0
  ASSERT_EQ(d.ys.size(), 26u) << "at most 26 lines are looked at";
  EXPECT_FLOAT_EQ(d.ys[0], 0.0f);
  EXPECT_FLOAT_EQ(d.ys[25], 600.0f);

  d.ys.clear();
  EXPECT_EQ(StepGlyphScroll(scroll, 2500, Record, &d), 1u);  // y0 = -300: lines 0..12 gone
  EXPECT_EQ(scroll.lines[12].scrolledOff, 1u);
  EXPECT_EQ(scroll.lines[13].scrolledOff, 0u);
  EXPECT_FLOAT_EQ(d.ys[0], -300.0f + 24.0f * 13);

  d.ys.clear();
  EXPECT_EQ(StepGlyphScroll(scroll, 4050, Record, &d), 1u);  // last line at -6
  EXPECT_EQ(d.ys.size(), 1u);
  d.ys.clear();
  EXPECT_EQ(StepGlyphScroll(scroll, 4070, Record, &d), 1u);  // gone: two quiet frames still run
  EXPECT_EQ(StepGlyphScroll(scroll, 4090, Record, &d), 1u);
  EXPECT_EQ(StepGlyphScroll(scroll, 4110, Record, &d), 0u);
  EXPECT_TRUE(d.ys.empty());
  EXPECT_EQ(scroll.active, 0u);
}

}  // namespace

namespace {

// An unused slot has nothing to delete, so the keys skip Delete when used is false. Mode 0 has
// Save at the top and mode 1 has Load. At both ends the selection stays where it is.
TEST(SlotActionKeysTest, UpAndDownPassOverTheDisabledDelete) {
  struct Case {
    int32_t hovered;
    uint32_t mode;
    bool used;
    int32_t up, down;
  };
  const Case cases[] = {
      {kSlotCancel, 0, true, kSlotDelete, kSlotCancel},
      {kSlotCancel, 0, false, kSlotSave, kSlotCancel},  // up from cancel on an empty slot
      {kSlotCancel, 1, false, kSlotLoad, kSlotCancel},
      {kSlotDelete, 0, true, kSlotSave, kSlotCancel},
      {kSlotSave, 0, true, kSlotSave, kSlotDelete},
      {kSlotSave, 0, false, kSlotSave, kSlotCancel},
      {kSlotLoad, 1, true, kSlotLoad, kSlotDelete},
      {kSlotBack, 0, true, kSlotSave, kSlotDelete},
      {-1, 1, true, kSlotLoad, kSlotCancel},  // nothing hovered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hovered " << c.hovered << " mode " << c.mode << " used " << c.used);
    EXPECT_EQ(SlotActionUp(c.hovered, c.mode, c.used), c.up);
    // Down takes no mode, because its target is Delete or Cancel in either one.
    EXPECT_EQ(SlotActionDown(c.hovered, c.used), c.down);
  }
}

TEST(SlotActionKeysTest, RememberedSlotIsTheCentreOfTheVisibleRows) {
  // The first visible row plus (rows - 1) / 2: 10 + 5 / 2 = 12. With an even number of rows this
  // is the upper of the two middle ones.
  EXPECT_EQ(RememberedSlotAfterSave(10, 6), 12);  // rows 10..15
  EXPECT_EQ(RememberedSlotAfterSave(0, 5), 2);
  EXPECT_EQ(RememberedSlotAfterSave(58, 6), 60);
}

}  // namespace
