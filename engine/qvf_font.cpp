#include "engine/qvf_font.h"

#include <cstring>

namespace {

constexpr uint16_t kCompactFoldFirst = 0x9890;  // second kanji level and beyond
constexpr uint16_t kUserFirst = 0xF040;         // user-defined codes
constexpr uint16_t kCompactStandIn = 0x8145;
constexpr uint16_t kUserShift = 0x57B0;         // 0xF040 lands on index 0x9890 - 0x8140

bool IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct Pixel16 {
  using T = uint16_t;
  static T Of(uint32_t v) { return T(v << 12 | 0x0FFF); }
};
struct Pixel32 {
  using T = uint32_t;
  static T Of(uint32_t v) { return (v * 0x11u) << 24 | 0x00FFFFFFu; }
};

}  // namespace

int QvfFont::Open(const uint8_t* bytes, uint32_t size, uint32_t bitsPerPixel, uint32_t textureSize) {
  *this = QvfFont();
  if (!bytes) return -1;
  if (size < sizeof(QvfHeader) || std::memcmp(bytes, "QVF ", 4) != 0) return -2;
  const auto* header = reinterpret_cast<const QvfHeader*>(bytes);
  // A cell of zero width or height would make an empty cell grid.
  if (header->fullWidth == 0 || header->height == 0) return -3;
  if (header->hasSingle && (header->halfWidth == 0 || header->halfHeight == 0)) return -3;

  m_pBytes = bytes;
  m_Size = size;
  m_BitsPerPixel = bitsPerPixel;
  m_TextureSize = textureSize;
  m_pHeader = header;
  if (header->hasSingle) {
    m_pSingleTable = bytes + kSingleTableOffset;
    m_pDoubleTable = bytes + kDoubleTableAfterSingle;
  } else {
    m_pDoubleTable = bytes + kSingleTableOffset;
  }
  m_CellsPerRow = textureSize / header->fullWidth;
  m_CellsPerColumn = textureSize / header->height;
  m_InvTextureSize = textureSize ? 1.0f / float(textureSize) : 0.0f;
  if (header->glyphType == 3) {
    if (bitsPerPixel == 16) m_pBlit = &QvfFont::Blit16;
    if (bitsPerPixel == 32) m_pBlit = &QvfFont::Blit32;
  }
  return 0;
}

const uint8_t* QvfFont::GlyphAt(uint32_t tableOffset, uint32_t index, uint32_t width, uint32_t height) const {
  uint64_t entry = uint64_t(tableOffset) + uint64_t(index) * 4;
  if (entry + 4 > m_Size) return nullptr;
  uint32_t offset = Read32(m_pBytes + entry);
  // Offset 0 is an empty entry; glyphs lie after the tables, never in the
  // header or the single-byte table.
  if (offset == 0 || offset < uint32_t(m_pDoubleTable - m_pBytes)) return nullptr;
  uint64_t bytes = uint64_t((width + 1) / 2) * height;
  if (uint64_t(offset) + bytes > m_Size) return nullptr;
  return m_pBytes + offset;
}

const uint8_t* QvfFont::FindGlyph(uint16_t code) const {
  if (!m_pHeader) return nullptr;
  if (code >= 0x20 && code <= 0xFF) {
    if (!m_pSingleTable) return nullptr;
    return GlyphAt(kSingleTableOffset, code - 0x20u, m_pHeader->halfWidth, m_pHeader->halfHeight);
  }
  if (!IsLead(uint8_t(code >> 8))) return nullptr;
  if (!m_pHeader->fullRange) {
    if (code >= kCompactFoldFirst && code < kUserFirst)
      code = kCompactStandIn;
    else if (code >= kUserFirst)
      code = uint16_t(code - kUserShift);
  }
  // Lead bytes start at 0x81, so every code here is at least 0x8140 - 0x40.
  if (code < 0x8140) return nullptr;
  uint32_t tableOffset = uint32_t(m_pDoubleTable - m_pBytes);
  return GlyphAt(tableOffset, code - 0x8140u, m_pHeader->fullWidth, m_pHeader->height);
}

int QvfFont::Blit(void* /*rectOut*/, uint16_t code, void* bits, uint32_t pitch, uint32_t column, uint32_t row) const {
  if (!m_pBlit) return -1;
  return (this->*m_pBlit)(code, bits, pitch, column, row);
}

int QvfFont::Blit16(uint16_t code, void* bits, uint32_t pitch, uint32_t column, uint32_t row) const {
  return BlitCell<Pixel16>(code, bits, pitch, column, row);
}

int QvfFont::Blit32(uint16_t code, void* bits, uint32_t pitch, uint32_t column, uint32_t row) const {
  return BlitCell<Pixel32>(code, bits, pitch, column, row);
}

template <typename Pixel>
int QvfFont::BlitCell(uint16_t code, void* bits, uint32_t pitch, uint32_t column, uint32_t row) const {
  using T = typename Pixel::T;
  if (!m_pHeader || !bits) return -1;
  const uint8_t* glyph = FindGlyph(code);
  if (!glyph) return -1;
  const uint32_t cellW = m_pHeader->fullWidth;
  const uint32_t cellH = m_pHeader->height;
  // Only cells that lie inside the texture (and the pitch) are written.
  if (column >= m_CellsPerRow || row >= m_CellsPerColumn) return -1;
  if (uint64_t(column + 1) * cellW * sizeof(T) > pitch) return -1;

  const bool single = code >= 0x20 && code <= 0xFF;
  const uint32_t w = single ? m_pHeader->halfWidth : cellW;
  const uint32_t h = single ? m_pHeader->halfHeight : cellH;
  const uint32_t rowBytes = (w + 1) / 2;
  // Cells sit on the grid of the cell height; a glyph that is wider or
  // taller than its cell is clipped to it.
  auto* base = static_cast<uint8_t*>(bits) + size_t(row) * cellH * pitch + size_t(column) * cellW * sizeof(T);
  const T clear = Pixel::Of(0);
  for (uint32_t y = 0; y < cellH; ++y) {
    T* out = reinterpret_cast<T*>(base + size_t(y) * pitch);
    // The whole cell is written, so no part of an older glyph stays behind.
    for (uint32_t x = 0; x < cellW; ++x) {
      uint32_t v = 0;
      if (y < h && x < w) {
        uint8_t b = glyph[size_t(y) * rowBytes + x / 2];
        v = (x & 1) ? (b & 0x0F) : (b >> 4);
      }
      out[x] = v ? Pixel::Of(v) : clear;
    }
  }
  return 0;
}
