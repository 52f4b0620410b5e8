// Writes bitmap fonts ("QVF "): a 16-byte header (magic, glyph type 3,
// single-byte table flag, full-range flag, full width, height, half width,
// half height), then the single-byte table (224 u32 offsets for codes
// 0x20..0xFF) when present, then the double-byte table (u32 offsets
// indexed by code - 0x8140), then the glyphs: height rows of
// ceil(width / 2) bytes, two 4-bit pixels a byte, high nibble left.
// A compact font's table holds the codes 0x8140..0x988F and then the
// user-defined codes from 0xF040. An offset of 0 means no glyph.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace kit {

// Coverage levels 0..15, width * height of them, top row first.
struct QvfGlyph {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> levels;
  uint8_t At(uint32_t x, uint32_t y) const { return levels[size_t(y) * width + x]; }
};

class QvfWriter {
public:
  static constexpr uint16_t kCompactEnd = 0x9890;
  static constexpr uint16_t kUserFirst = 0xF040;
  static constexpr uint32_t kUserCount = 38;

  QvfWriter(uint8_t fullWidth, uint8_t height, uint8_t halfWidth, uint8_t halfHeight, bool singleTable,
            bool fullRange);

  // Single-byte code 0x20..0xFF, glyph of the half size.
  void SetSingle(uint8_t code, QvfGlyph glyph);
  // Double-byte code, glyph of the full size. A compact font takes only
  // 0x8140..0x988F and the user-defined codes; other codes are ignored.
  void SetDouble(uint16_t code, QvfGlyph glyph);

  std::vector<uint8_t> Build();

  // After Build: where a code's glyph was written (0 = none).
  uint32_t SingleOffset(uint8_t code) const;
  uint32_t DoubleOffset(uint16_t code) const;
  // The table index of a double-byte code in this font, or -1.
  int64_t DoubleIndex(uint16_t code) const;
  uint32_t DoubleTableOffset() const { return m_single ? 16 + 224 * 4 : 16; }

  // Lets tests break a built font: raw write of one table entry.
  static void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v);

private:
  uint8_t m_fullW, m_h, m_halfW, m_halfH;
  bool m_single, m_full;
  std::map<uint8_t, QvfGlyph> m_singles;
  std::map<uint16_t, QvfGlyph> m_doubles;
  std::map<uint8_t, uint32_t> m_singleAt;
  std::map<uint16_t, uint32_t> m_doubleAt;
};

// A font rendered with FreeType from IPA Gothic at a pixel size: the
// printable single-byte codes (ASCII and half-width katakana), the
// double-byte codes 0x8140..0x988F (symbols, kana and the first kanji
// level) in the compact form, and 38 invented glyphs for 0xF040..0xF065.
// Returns an empty vector when the font file cannot be read.
std::vector<uint8_t> MakeIpaQvf(uint32_t pixelSize);

// The glyph MakeIpaQvf puts at a code (an empty glyph when it has none).
QvfGlyph IpaGlyph(uint32_t pixelSize, uint16_t code);

const char* IpaGothicPath();

}  // namespace kit
