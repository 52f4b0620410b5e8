// Reader of the game's bitmap fonts ("QVF "), read in place from the bytes
// the application holds. Glyphs are 4-bit coverage bitmaps; a blit turns
// one into white pixels with that opacity in a cell of a locked texture.
//
// The file carries no table lengths, so every table entry, glyph offset
// and bitmap is checked against the font's size: anything outside is
// treated as "no glyph".
#pragma once
#include <cstdint>

struct QvfHeader {
  char magic[4];         // "QVF "
  uint8_t glyphType;     // 3 = 4 bits per pixel
  uint8_t hasSingle;     // single-byte table present
  uint8_t fullRange;     // 0 = compact double-byte table
  uint8_t fullWidth;     // double-byte glyphs and every cell
  uint8_t height;        // double-byte glyphs and every cell
  uint8_t halfWidth;     // single-byte glyphs
  uint8_t halfHeight;    // single-byte glyphs
  uint8_t unread[5];
};
static_assert(sizeof(QvfHeader) == 16);

class QvfFont {
public:
  static constexpr uint32_t kSingleTableOffset = 16;
  static constexpr uint32_t kSingleTableEntries = 224;  // codes 0x20..0xFF
  static constexpr uint32_t kDoubleTableAfterSingle = 16 + 224 * 4;

  // 0; -1 null bytes; -2 wrong magic or too short; -3 a cell size outside 1..256.
  int Open(const uint8_t* bytes, uint32_t size, uint32_t bitsPerPixel, uint32_t textureSize);
  bool IsOpen() const { return m_pHeader != nullptr; }

  // The glyph bitmap of a code (single bytes 0x20..0xFF, or lead * 256 + trail),
  // or null when the font has none that lies wholly inside it.
  const uint8_t* FindGlyph(uint16_t code) const;

  // Writes the glyph into cell (column, row) of a locked texture of the
  // format chosen at Open. 0, or -1 when there is no glyph or no blitter
  // (nothing is written then). The rectangle output is not produced.
  int Blit(void* rectOut, uint16_t code, void* bits, uint32_t pitch, uint32_t column, uint32_t row) const;
  int Blit16(uint16_t code, void* bits, uint32_t pitch, uint32_t column, uint32_t row) const;
  int Blit32(uint16_t code, void* bits, uint32_t pitch, uint32_t column, uint32_t row) const;

  uint32_t FullWidth() const { return m_pHeader ? m_pHeader->fullWidth : 0; }
  uint32_t Height() const { return m_pHeader ? m_pHeader->height : 0; }
  uint32_t HalfWidth() const { return m_pHeader ? m_pHeader->halfWidth : 0; }
  bool HasSingleTable() const { return m_pSingleTable != nullptr; }

  const uint8_t* m_pBytes = nullptr;
  uint32_t m_Size = 0;
  uint32_t m_BitsPerPixel = 0;
  uint32_t m_TextureSize = 0;
  const QvfHeader* m_pHeader = nullptr;
  const uint8_t* m_pDoubleTable = nullptr;
  const uint8_t* m_pSingleTable = nullptr;
  uint32_t m_CellsPerRow = 0;
  uint32_t m_CellsPerColumn = 0;
  float m_InvTextureSize = 0;
  int (QvfFont::*m_pBlit)(uint16_t, void*, uint32_t, uint32_t, uint32_t) const = nullptr;

private:
  template <typename Pixel>
  int BlitCell(uint16_t code, void* bits, uint32_t pitch, uint32_t column, uint32_t row) const;
  const uint8_t* GlyphAt(uint32_t tableOffset, uint32_t index, uint32_t width, uint32_t height) const;
};
