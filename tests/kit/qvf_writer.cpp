/*
 * Builds bitmap fonts in two layers. QvfWriter collects glyphs by code, and Build lays out the
 * header, the offset tables and the packed pixels, noting where each glyph went so that
 * SingleOffset and DoubleOffset can answer afterwards. On top of it, Built renders a font from IPA
 * Gothic with FreeType and iconv, adds procedural glyphs for the user-defined codes and caches the
 * result by pixel size. MakeIpaQvf and IpaGlyph both read that cache, so the file and the single
 * glyphs agree.
 */
#include "tests/kit/qvf_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace kit {

// Overwrites four existing bytes, low byte first; the vector must already reach at + 4.
void QvfWriter::PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
}

QvfWriter::QvfWriter(uint8_t fullWidth, uint8_t height, uint8_t halfWidth, uint8_t halfHeight, bool singleTable,
                     bool fullRange)
    : m_fullW(fullWidth), m_h(height), m_halfW(halfWidth), m_halfH(halfHeight), m_single(singleTable),
      m_full(fullRange) {}

void QvfWriter::SetSingle(uint8_t code, QvfGlyph glyph) {
  // Lower codes have no table slot, and Build subtracts 0x20 without checking again.
  if (code >= 0x20) m_singles[code] = std::move(glyph);
}

// A compact font closes the gap between its two ranges: 0x8140 is index 0, 0x988F is 5967 and
// 0xF040 follows at 5968. SetDouble relies on the -1 to turn away codes without a slot.
int64_t QvfWriter::DoubleIndex(uint16_t code) const {
  if (code < 0x8140) return -1;
  if (m_full) return code - 0x8140;
  if (code < kCompactEnd) return code - 0x8140;
  if (code >= kUserFirst && code < kUserFirst + 0x100) return int64_t(kCompactEnd - 0x8140) + (code - kUserFirst);
  return -1;
}

void QvfWriter::SetDouble(uint16_t code, QvfGlyph glyph) {
  if (DoubleIndex(code) >= 0) m_doubles[code] = std::move(glyph);
}

namespace {
// Always writes a full w x h cell, whatever the glyph's own size: pixels it lacks become 0 and
// surplus ones are cut. A width of 5 takes 3 bytes a row, the last low nibble being 0.
void AppendGlyph(std::vector<uint8_t>& out, const QvfGlyph& g, uint32_t w, uint32_t h) {
  uint32_t rowBytes = (w + 1) / 2;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t b = 0; b < rowBytes; ++b) {
      uint32_t x = b * 2;
      auto level = [&](uint32_t px) -> uint8_t {
        return (px < w && px < g.width && y < g.height) ? uint8_t(g.At(px, y) & 0x0F) : 0;
      };
      out.push_back(uint8_t(level(x) << 4 | level(x + 1)));
    }
}
}  // namespace

std::vector<uint8_t> QvfWriter::Build() {
  int64_t entries = 0;
  // The table reaches to the highest code set. A compact one has at least 5968 + 38 = 6006 slots,
  // even without any glyph.
  for (auto& [code, g] : m_doubles) entries = std::max(entries, DoubleIndex(code) + 1);
  if (!m_full) entries = std::max<int64_t>(entries, (kCompactEnd - 0x8140) + kUserCount);

  std::vector<uint8_t> out(16, 0);
  std::memcpy(out.data(), "QVF ", 4);
  out[4] = 3;
  out[5] = m_single ? 1 : 0;
  out[6] = m_full ? 1 : 0;
  out[7] = m_fullW;
  out[8] = m_h;
  out[9] = m_halfW;
  out[10] = m_halfH;
  // Both tables are reserved as zeros before any glyph is appended, and their entries are filled
  // in as the glyphs' places become known. Since the header comes first, no real glyph can have
  // offset 0.
  const size_t singleTable = out.size();
  if (m_single) out.resize(out.size() + 224 * 4, 0);
  const size_t doubleTable = out.size();
  out.resize(out.size() + size_t(entries) * 4, 0);

  // A second Build must not keep offsets from the first. Without a single-byte table, SingleOffset
  // then gives 0 for all codes.
  m_singleAt.clear();
  m_doubleAt.clear();
  if (m_single)
    for (auto& [code, g] : m_singles) {
      uint32_t at = uint32_t(out.size());
      AppendGlyph(out, g, m_halfW, m_halfH);
      PutU32(out, singleTable + (code - 0x20u) * 4, at);
      m_singleAt[code] = at;
    }
  for (auto& [code, g] : m_doubles) {
    uint32_t at = uint32_t(out.size());
    AppendGlyph(out, g, m_fullW, m_h);
    PutU32(out, doubleTable + size_t(DoubleIndex(code)) * 4, at);
    m_doubleAt[code] = at;
  }
  return out;
}

uint32_t QvfWriter::SingleOffset(uint8_t code) const {
  auto it = m_singleAt.find(code);
  return it == m_singleAt.end() ? 0 : it->second;
}

uint32_t QvfWriter::DoubleOffset(uint16_t code) const {
  auto it = m_doubleAt.find(code);
  return it == m_doubleAt.end() ? 0 : it->second;
}

const char* IpaGothicPath() { return "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"; }

namespace {

// Unicode of a CP932 character of one or two bytes; 0 when unmapped.
uint32_t Cp932ToUnicode(iconv_t cd, uint16_t code) {
  char in[2];
  size_t inLeft;
  if (code <= 0xFF) {
    in[0] = char(code);
    inLeft = 1;
  } else {
    in[0] = char(code >> 8);
    in[1] = char(code & 0xFF);
    inLeft = 2;
  }
  uint32_t out[2] = {};
  char* src = in;
  char* dst = reinterpret_cast<char*>(out);
  size_t dstLeft = sizeof(out);
  // Resets the conversion state, so that an earlier failed code cannot affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Exactly one code point, four bytes, must have come out; an error, no output or two code points
  // all count as unmapped.
  if (iconv(cd, &src, &inLeft, &dst, &dstLeft) == size_t(-1) || dstLeft != sizeof(out) - 4) return 0;
  return out[0];
}

// Procedural glyphs for the invented script: a vertical spine with bars
// and hooks chosen by the bits of the index, so every one differs.
QvfGlyph InventedGlyph(uint32_t index, uint32_t w, uint32_t h) {
  QvfGlyph g{w, h, std::vector<uint8_t>(size_t(w) * h, 0)};
  auto dot = [&](int x, int y, uint8_t v) {
    // Clips to the cell and keeps the stronger level, so a hook of 8 never weakens a stroke of 15.
    if (x >= 0 && y >= 0 && uint32_t(x) < w && uint32_t(y) < h) g.levels[size_t(y) * w + x] = std::max(g.levels[size_t(y) * w + x], v);
  };
  int t = std::max(1, int(w) / 12);  // stroke thickness
  int cx = int(w) / 2, top = int(h) / 8, bottom = int(h) - int(h) / 8;
  for (int y = top; y < bottom; ++y)
    for (int k = 0; k < t; ++k) dot(cx - t / 2 + k, y, 15);
  // Adding 1 gives index 0 a bar too; 38 glyphs use 1 to 38, which fits in six bits. Index 4 gives
  // binary 101: the upper and the lower bar on the left.
  uint32_t bits = index + 1;
  for (int i = 0; i < 6; ++i) {
    if (!(bits & (1u << i))) continue;
    int y = top + (bottom - top) * (i % 3 + 1) / 4;
    int x0 = (i < 3) ? int(w) / 6 : cx, x1 = (i < 3) ? cx : int(w) - int(w) / 6;
    for (int x = x0; x <= x1; ++x)
      for (int k = 0; k < t; ++k) dot(x, y + k, 15);
    // A softer hook at the bar's outer end.
    int hx = (i < 3) ? x0 : x1;
    for (int k = 1; k <= int(h) / 8; ++k) dot(hx, y - k, 8);
  }
  return g;
}

// Owns the FreeType library, the face and the iconv descriptor. Check Ok first, then call SetSize
// before Render, which depends on the face's size and on the baseline.
class IpaRenderer {
public:
  IpaRenderer() {
    if (FT_Init_FreeType(&m_lib) != 0) return;
    if (FT_New_Face(m_lib, IpaGothicPath(), 0, &m_face) != 0) m_face = nullptr;
    m_cd = iconv_open("UTF-32LE", "CP932");
  }
  ~IpaRenderer() {
    if (m_cd != iconv_t(-1)) iconv_close(m_cd);
    // The face goes before the library, because closing the library also frees its faces.
    if (m_face) FT_Done_Face(m_face);
    if (m_lib) FT_Done_FreeType(m_lib);
  }
  bool Ok() const { return m_face && m_cd != iconv_t(-1); }

  void SetSize(uint32_t px) {
    FT_Set_Pixel_Sizes(m_face, 0, px);
    // FreeType gives the ascender in 1/64 pixel.
    m_baseline = int(std::lround(double(m_face->size->metrics.ascender) / 64.0));
    // IPA Gothic's ascent and descent add up to about one em; keep the
    // baseline inside the cell.
    if (m_baseline > int(px)) m_baseline = int(px) * 7 / 8;
  }

  // False when the code has no Unicode mapping or no outline in the face.
  bool Render(uint16_t code, uint32_t w, uint32_t h, QvfGlyph* out) {
    // ASCII bypasses iconv, so 0x5C stays a backslash whatever the conversion table says.
    uint32_t cp = (code >= 0x20 && code <= 0x7E) ? code : Cp932ToUnicode(m_cd, code);
    if (!cp) return false;
    FT_UInt gi = FT_Get_Char_Index(m_face, cp);
    // Glyph index 0 is FreeType's answer for a character the face lacks.
    if (gi == 0) return false;
    if (FT_Load_Glyph(m_face, gi, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
    const FT_Bitmap& bm = m_face->glyph->bitmap;
    *out = QvfGlyph{w, h, std::vector<uint8_t>(size_t(w) * h, 0)};
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return true;
    // bitmap_top counts upwards from the baseline while rows count down: baseline 21 and
    // bitmap_top 18 give row 3.
    int left = m_face->glyph->bitmap_left, top = m_baseline - m_face->glyph->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r)
      for (unsigned c = 0; c < bm.width; ++c) {
        int x = left + int(c), y = top + int(r);
        if (x < 0 || y < 0 || uint32_t(x) >= w || uint32_t(y) >= h) continue;
        unsigned v = bm.buffer[size_t(r) * size_t(std::abs(bm.pitch)) + c];
        // Scales 0..255 to 0..15 with rounding: 8 gives 0, 9 gives 1 and 255 gives 15.
        out->levels[size_t(y) * w + x] = uint8_t((v * 15 + 127) / 255);
      }
    return true;
  }

private:
  FT_Library m_lib = nullptr;
  FT_Face m_face = nullptr;
  iconv_t m_cd = iconv_t(-1);
  int m_baseline = 0;
};

struct BuiltFont {
  std::vector<uint8_t> bytes;
  std::map<uint16_t, QvfGlyph> glyphs;  // single-byte codes keep their byte value
};

// The returned reference outlives the lock because map entries stay in place and none is removed.
// The entry is made before the checks, so a failed size is remembered as an empty font and not
// tried again.
const BuiltFont& Built(uint32_t px) {
  static std::mutex mutex;
  static std::map<uint32_t, BuiltFont> fonts;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = fonts.find(px);
  if (it != fonts.end()) return it->second;
  BuiltFont& f = fonts[px];
  IpaRenderer r;
  // The header stores each dimension in one byte.
  if (!r.Ok() || px == 0 || px > 255) return f;
  r.SetSize(px);
  const uint32_t half = std::max(1u, px / 2);
  QvfWriter w{uint8_t(px), uint8_t(px), uint8_t(half), uint8_t(px), true, false};
  QvfGlyph g;
  for (uint32_t c = 0x20; c <= 0xFF; ++c) {
    bool printable = (c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
    if (printable && r.Render(uint16_t(c), half, px, &g)) {
      f.glyphs[uint16_t(c)] = g;
      w.SetSingle(uint8_t(c), g);
    }
  }
  for (uint32_t lead = 0x81; lead <= 0x98; ++lead)
    for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      uint16_t code = uint16_t(lead << 8 | trail);
      // Only lead byte 0x98 gets here, at trail 0x90, so leaving the inner loop ends the whole
      // walk.
      if (code >= QvfWriter::kCompactEnd) break;
      if (r.Render(code, px, px, &g)) {
        // One map serves both kinds of code without clashes, as double-byte codes start at 0x8140.
        f.glyphs[code] = g;
        w.SetDouble(code, g);
      }
    }
  for (uint32_t k = 0; k < QvfWriter::kUserCount; ++k) {
    uint16_t code = uint16_t(QvfWriter::kUserFirst + k);
    g = InventedGlyph(k, px, px);
    f.glyphs[code] = g;
    w.SetDouble(code, g);
  }
  f.bytes = w.Build();
  return f;
}

}  // namespace

std::vector<uint8_t> MakeIpaQvf(uint32_t pixelSize) { return Built(pixelSize).bytes; }

QvfGlyph IpaGlyph(uint32_t pixelSize, uint16_t code) {
  const BuiltFont& f = Built(pixelSize);
  auto it = f.glyphs.find(code);
  return it == f.glyphs.end() ? QvfGlyph{} : it->second;
}

}  // namespace kit
