/*
 * Exercises the reader of bitmap fonts on fonts built in memory, from looking a character code up
 * to writing its glyph into a texture cell. A lookup returns a pointer into the caller's font
 * bytes, so those must outlive the reader's use of them. The cases cover the four font kinds,
 * damaged headers and offsets, and both pixel depths. Glyph pixels are 4-bit levels that end up as
 * the alpha of white texels.
 */
#include "engine/qvf_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "tests/kit/qvf_writer.h"

namespace {

kit::QvfGlyph Solid(uint32_t w, uint32_t h, uint8_t v) { return {w, h, std::vector<uint8_t>(size_t(w) * h, v)}; }

struct Font {
  kit::QvfWriter writer;
  std::vector<uint8_t> bytes;
  QvfFont reader;
};

// Builds one of the four font kinds with the same glyphs set in each; what the font can't hold
// shows up in the lookups. The font lives on the heap with its bytes beside the reader, which
// keeps pointing into them after the return.
std::unique_ptr<Font> MakeFont(bool single, bool full) {
  auto f = std::make_unique<Font>(Font{kit::QvfWriter(16, 16, 8, 16, single, full), {}, {}});
  f->writer.SetSingle('A', Solid(8, 16, 1));
  f->writer.SetSingle(0xB1, Solid(8, 16, 2));  // half-width katakana
  for (uint16_t code : {0x8145, 0x82A0, 0x889F, 0x9872, 0x989F, 0xEAA4, 0xF040, 0xF065})
    f->writer.SetDouble(code, Solid(16, 16, 3));
  f->bytes = f->writer.Build();
  EXPECT_EQ(f->reader.Open(f->bytes.data(), uint32_t(f->bytes.size()), 32, 256), 0);
  return f;
}

// Which code's glyph a lookup gives in each kind of font: none, or the code
// whose glyph was stored.
struct LookupCase {
  uint16_t code;
  // The expected result for each font kind: a compact or full double-byte table, with or without
  // the single-byte table.
  std::optional<uint16_t> compactSingle, compactNoSingle, fullSingle, fullNoSingle;
};
const std::optional<uint16_t> kNone;

// Compares pointers and not pixels: the lookup must land exactly on the offset at which the writer
// stored the expected glyph.
TEST(QvfFont, FindGlyphMapsCodesForEveryFontKind) {
  const LookupCase cases[] = {
      {'A', 'A', kNone, 'A', kNone},
      {0xB1, 0xB1, kNone, 0xB1, kNone},      // half-width katakana from the single-byte table
      {'B', kNone, kNone, kNone, kNone},     // an empty entry
      {0x1F, kNone, kNone, kNone, kNone},    // control codes have no entry
      {0x8145, 0x8145, 0x8145, 0x8145, 0x8145},
      {0x82A0, 0x82A0, 0x82A0, 0x82A0, 0x82A0},
      {0x889F, 0x889F, 0x889F, 0x889F, 0x889F},  // first kanji level
      {0x9872, 0x9872, 0x9872, 0x9872, 0x9872},
      {0x989F, 0x8145, 0x8145, 0x989F, 0x989F},  // second level folds in a compact font
      {0x9890, 0x8145, 0x8145, kNone, kNone},
      {0xEAA4, 0x8145, 0x8145, 0xEAA4, 0xEAA4},
      {0xF03F, 0x8145, 0x8145, kNone, kNone},
      {0xF040, 0xF040, 0xF040, 0xF040, 0xF040},  // user-defined codes
      {0xF065, 0xF065, 0xF065, 0xF065, 0xF065},
      {0xF066, kNone, kNone, kNone, kNone},      // beyond the table: no read past the font
      {0xFCFC, kNone, kNone, kNone, kNone},
      {0xFF80, kNone, kNone, kNone, kNone},      // not a lead byte
      {0xA040, kNone, kNone, kNone, kNone},
      {0x8100, kNone, kNone, kNone, kNone},      // below the table
  };
  for (int kind = 0; kind < 4; ++kind) {
    // Kinds 0 to 3 are compact with single, compact without, full with single and full without, in
    // the order of the case columns.
    bool full = kind >= 2, single = kind % 2 == 0;
    auto f = MakeFont(single, full);
    for (const LookupCase& c : cases) {
      const std::optional<uint16_t>& want =
          kind == 0 ? c.compactSingle : kind == 1 ? c.compactNoSingle : kind == 2 ? c.fullSingle : c.fullNoSingle;
      const uint8_t* got = f->reader.FindGlyph(c.code);
      SCOPED_TRACE(testing::Message() << "kind " << kind << " code 0x" << std::hex << c.code);
      if (!want) {
        EXPECT_EQ(got, nullptr);
        continue;
      }
      uint32_t at = *want <= 0xFF ? f->writer.SingleOffset(uint8_t(*want)) : f->writer.DoubleOffset(*want);
      // An offset of 0 means no glyph was stored, so this guards against an expectation that names
      // a glyph the font doesn't have.
      ASSERT_NE(at, 0u);
      EXPECT_EQ(got, f->bytes.data() + at);
    }
  }
}

TEST(QvfFont, OpenRefusesWhatItCannotRead) {
  QvfFont r;
  EXPECT_EQ(r.Open(nullptr, 0, 16, 256), -1);
  std::vector<uint8_t> bytes = kit::QvfWriter(16, 16, 8, 16, true, true).Build();
  std::vector<uint8_t> bad = bytes;
  bad[3] = 'X';
  EXPECT_EQ(r.Open(bad.data(), uint32_t(bad.size()), 16, 256), -2);
  EXPECT_EQ(r.Open(bytes.data(), 8, 16, 256), -2);  // shorter than the header
  // One header byte at a time is zeroed in a fresh copy. The signature is intact, so the result is
  // -3 and not the -2 of a wrong signature or a short buffer.
  for (size_t field : {7, 8, 9, 10}) {
    bad = bytes;
    bad[field] = 0;
    EXPECT_EQ(r.Open(bad.data(), uint32_t(bad.size()), 16, 256), -3) << field;
  }
  EXPECT_FALSE(r.IsOpen());
  EXPECT_EQ(r.FindGlyph(0x8145), nullptr);
}

TEST(QvfFont, OffsetsOutsideTheFontAreNoGlyph) {
  kit::QvfWriter w(16, 16, 8, 16, true, true);
  w.SetDouble(0x8145, Solid(16, 16, 15));
  w.SetDouble(0x8146, Solid(16, 16, 15));
  w.SetSingle('A', Solid(8, 16, 15));
  w.SetSingle('B', Solid(8, 16, 15));
  w.SetSingle('C', Solid(8, 16, 15));
  std::vector<uint8_t> bytes = w.Build();
  const size_t table = w.DoubleTableOffset();
  // Entries are 4 bytes and the table starts at code 0x8140, so 0x8145 is entry 5 and 0x8146 entry
  // 6.
  kit::QvfWriter::PutU32(bytes, table + 5 * 4, 0xFFFFFFF0u);                  // far outside
  // Only 10 bytes are left from there, while a 16 by 16 glyph at two pixels a byte needs 16 * 8 =
  // 128.
  kit::QvfWriter::PutU32(bytes, table + 6 * 4, uint32_t(bytes.size()) - 10);  // bitmap runs past the end
  // The single-byte table starts at byte 16 with code 0x20, so the entry of 'A' is at 16 + 33 * 4
  // = 148.
  kit::QvfWriter::PutU32(bytes, 16 + ('A' - 0x20) * 4, 0);                    // empty
  kit::QvfWriter::PutU32(bytes, 16 + ('B' - 0x20) * 4, 8);                    // inside the header
  kit::QvfWriter::PutU32(bytes, 16 + ('C' - 0x20) * 4, 400);                  // inside the single-byte table
  QvfFont r;
  ASSERT_EQ(r.Open(bytes.data(), uint32_t(bytes.size()), 32, 256), 0);
  EXPECT_EQ(r.FindGlyph(0x8145), nullptr);
  EXPECT_EQ(r.FindGlyph(0x8146), nullptr);
  EXPECT_EQ(r.FindGlyph('A'), nullptr);
  EXPECT_EQ(r.FindGlyph('B'), nullptr);
  EXPECT_EQ(r.FindGlyph('C'), nullptr);
  std::vector<uint32_t> cell(256 * 256, 0x12345678u);
  EXPECT_EQ(r.Blit(nullptr, 0x8145, cell.data(), 1024, 0, 0), -1);
  EXPECT_EQ(cell[0], 0x12345678u);
  // A table that is cut short: the entries beyond the font's bytes are not read.
  bytes.resize(table + 4);
  // Just the entry for 0x8140 is left, so 0x8141 is the first code whose entry lies past the end.
  ASSERT_EQ(r.Open(bytes.data(), uint32_t(bytes.size()), 32, 256), 0);
  EXPECT_EQ(r.FindGlyph(0x8141), nullptr);
  EXPECT_EQ(r.FindGlyph(0xFCFC), nullptr);
}

// An 11-pixel-wide glyph: 6 bytes a row, the sixth byte's low nibble unused.
struct OddFont {
  // A full-width cell of 11 by 3 and a half-width glyph of 5 by 2, so that cell size, glyph size
  // and row bytes all differ.
  kit::QvfWriter writer{11, 3, 5, 2, true, true};
  std::vector<uint8_t> bytes;
  QvfFont reader;
  explicit OddFont(uint32_t bpp) {
    kit::QvfGlyph g{11, 3, {}};
    for (uint32_t y = 0; y < 3; ++y)
      for (uint32_t x = 0; x < 11; ++x) g.levels.push_back(uint8_t((x + 5 * y) % 16));
    writer.SetDouble(0x8250, g);
    writer.SetSingle('a', Solid(5, 2, 15));
    bytes = writer.Build();
    // Fills the unused half of each row's last byte with level 15, so that reading a twelfth
    // pixel, or taking it for the next row's first, would show.
    for (uint32_t y = 0; y < 3; ++y) bytes[writer.DoubleOffset(0x8250) + y * 6 + 5] |= 0x0F;
    EXPECT_EQ(reader.Open(bytes.data(), uint32_t(bytes.size()), bpp, 256), 0);
  }
};

TEST(QvfFont, Blit32WritesTheCellOfAnOddWidthGlyph) {
  OddFont f(32);
  std::vector<uint32_t> tex(256 * 256, 0x12345678u);
  const uint32_t pitch = 256 * 4;
  // Cell column 2 and row 1 start at texel 2 * 11 = 22 across and 1 * 3 = 3 down.
  ASSERT_EQ(f.reader.Blit(nullptr, 0x8250, tex.data(), pitch, 2, 1), 0);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 11; ++x) {
      uint32_t v = (x + 5 * y) % 16;
      // Multiplying by 0x11 spreads a 4-bit level over 8 bits: level 10 becomes 0xAA, so the texel
      // is 0xAAFFFFFF, and level 15 becomes a full 0xFF.
      EXPECT_EQ(tex[(3 + y) * 256 + 22 + x], (v * 0x11u) << 24 | 0x00FFFFFFu) << x << "," << y;
    }
  EXPECT_EQ(tex[3 * 256 + 21], 0x12345678u);  // the neighbouring cells are untouched
  EXPECT_EQ(tex[3 * 256 + 33], 0x12345678u);
  EXPECT_EQ(tex[2 * 256 + 22], 0x12345678u);
  EXPECT_EQ(tex[6 * 256 + 22], 0x12345678u);

  // A single-byte glyph is padded to the cell, and the rows below its
  // height are cleared so nothing of the earlier glyph stays.
  ASSERT_EQ(f.reader.Blit(nullptr, 'a', tex.data(), pitch, 2, 1), 0);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 11; ++x)
      EXPECT_EQ(tex[(3 + y) * 256 + 22 + x], (y < 2 && x < 5) ? 0xFFFFFFFFu : 0x00FFFFFFu) << x << "," << y;
}

TEST(QvfFont, Blit16UsesA4R4G4B4) {
  OddFont f(16);
  std::vector<uint16_t> tex(256 * 256, 0x1234);
  ASSERT_EQ(f.reader.Blit(nullptr, 0x8250, tex.data(), 256 * 2, 0, 0), 0);
  EXPECT_EQ(tex[0], 0x0FFF);             // level 0
  EXPECT_EQ(tex[10], 0xAFFF);            // level 10
  // Row 2 starts at 5 * 2 = 10, and five pixels on it reaches 15.
  EXPECT_EQ(tex[256 * 2 + 0], 0xAFFF);   // row 2 starts at level 10
  EXPECT_EQ(tex[256 * 2 + 5], 0xFFFF);   // level 15
  EXPECT_EQ(tex[11], 0x1234);
}

TEST(QvfFont, BlitRefusesCellsOutsideTheTextureAndMissingBlitters) {
  OddFont f(32);
  std::vector<uint32_t> tex(256 * 256, 0);
  // Column 23 would begin at 253 and end at 264, and row 85 would run from 255 to 258; both cross
  // the edge of 256, so a cell that fits only in part is refused.
  EXPECT_EQ(f.reader.Blit(nullptr, 0x8250, tex.data(), 1024, 256 / 11, 0), -1);
  EXPECT_EQ(f.reader.Blit(nullptr, 0x8250, tex.data(), 1024, 0, 256 / 3), -1);
  EXPECT_EQ(f.reader.Blit(nullptr, 0x8251, tex.data(), 1024, 0, 0), -1);  // no glyph
  EXPECT_EQ(std::count(tex.begin(), tex.end(), 0u), long(tex.size()));
  QvfFont r8;
  // Opening succeeds at a depth of 8 bits; the missing blitter is reported when a glyph is drawn.
  ASSERT_EQ(r8.Open(f.bytes.data(), uint32_t(f.bytes.size()), 8, 256), 0);
  EXPECT_EQ(r8.Blit(nullptr, 0x8250, tex.data(), 1024, 0, 0), -1);
  std::vector<uint8_t> other = f.bytes;
  other[4] = 2;  // glyph type without a blitter
  ASSERT_EQ(r8.Open(other.data(), uint32_t(other.size()), 32, 256), 0);
  EXPECT_EQ(r8.Blit(nullptr, 0x8250, tex.data(), 1024, 0, 0), -1);
}

TEST(QvfFont, IpaFontsHoldTheSampleGlyphs) {
  for (uint32_t px : {12u, 18u, 24u}) {
    std::vector<uint8_t> bytes = kit::MakeIpaQvf(px);
    ASSERT_FALSE(bytes.empty());
    QvfFont r;
    ASSERT_EQ(r.Open(bytes.data(), uint32_t(bytes.size()), 32, 256), 0);
    EXPECT_EQ(r.FullWidth(), px);
    EXPECT_EQ(r.HalfWidth(), px / 2);
    for (uint16_t code : {uint16_t('A'), uint16_t(0xB1), uint16_t(0x8365), uint16_t(0x88A0), uint16_t(0xF040),
                          uint16_t(0xF065), uint16_t(0xEAA4)})
      EXPECT_NE(r.FindGlyph(code), nullptr) << px << " " << std::hex << code;
    // The kanji of "漢" (0x8ABF) has ink.
    kit::QvfGlyph g = kit::IpaGlyph(px, 0x8ABF);
    ASSERT_EQ(g.width, px);
    // Counts pixels above half strength, so a blank or merely faint glyph fails.
    EXPECT_GT(std::count_if(g.levels.begin(), g.levels.end(), [](uint8_t v) { return v > 8; }), 10);
  }
}

}  // namespace
