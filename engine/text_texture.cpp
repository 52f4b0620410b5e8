/*
 * Divides texture pages into equal cells, one glyph each, and draws text by pointing one sprite
 * per character at a cell. The constructor lays out the cells; InitDeviceObjects must then make
 * the pages and sprites before DrawText can queue anything. DrawText splits a string into codes,
 * and DrawChar finds or renders each glyph and records a draw in m_Draws and in its page's list.
 * FrameMove moves these records to the sprites, empties the queue and ages the cells, and Render
 * follows it.
 */
#include "engine/text_texture.h"

#include <new>

#include "engine/font_block.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/gfx_device.h"
#include "platform/sjis.h"

namespace {

using plat::kOk;
using plat::kFail;
constexpr uint16_t kFullWidthSpace = 0x8140;
// A renderer whose font cannot be read keeps a grid of this cell size and
// draws nothing.
constexpr uint32_t kFallbackCell = 16;
// Fresh cells count as the oldest, so the first misses spread over them.
constexpr uint32_t kAgeMax = 0xFFFFFFFE;

}  // namespace

TextTexture::TextTexture(GraphicsSystem* system, FontBlock* font, uint32_t capacity, uint32_t bitsPerPixel)
    : m_pSystem(system), m_BitsPerPixel(bitsPerPixel), m_pFontBlock(font) {
  if (font && font->pData) m_Font.Open(font->pData, font->size, bitsPerPixel, kPageSize);
  if (m_Font.IsOpen()) {
    m_FullWidth = m_Font.FullWidth();
    m_Height = m_Font.Height();
    m_HalfWidth = m_Font.HasSingleTable() ? m_Font.HalfWidth() : m_FullWidth / 2;
  } else {
    m_FullWidth = m_Height = kFallbackCell;
    m_HalfWidth = kFallbackCell / 2;
  }
  m_SlotCount = capacity + 1;
  m_CellsPerRow = kPageSize / m_FullWidth;
  m_RowsPerPage = kPageSize / m_Height;
  m_CellsPerPage = m_CellsPerRow * m_RowsPerPage;
  // Rounds up: 16 x 16 cells give 256 to a page, so 257 slots need 2 pages. Cells beyond the page
  // limit stay in m_Cells, but DrawChar passes them over.
  m_PageCount = (m_SlotCount + m_CellsPerPage - 1) / m_CellsPerPage;
  if (m_PageCount > kMaxPages) m_PageCount = kMaxPages;

  m_Cells.resize(m_SlotCount);
  m_CellOfCode.assign(0x10000, kNoCell);
  m_Draws.resize(m_SlotCount);
  for (uint32_t p = 0; p < m_PageCount; ++p) m_PageLists[p].resize(m_SlotCount);
  m_pSprites.assign(m_SlotCount, nullptr);
  const float fw = float(m_FullWidth), h = float(m_Height), size = float(kPageSize);
  for (uint32_t i = 0; i < m_SlotCount; ++i) {
    GlyphCell& c = m_Cells[i];
    // With 24 x 24 cells a page holds 10 x 10. Cell 123 is then on page 1 at column 3, row 2, with
    // u from 72 / 256 = 0.28125 to 0.375.
    uint32_t inPage = i % m_CellsPerPage;
    c.page = i / m_CellsPerPage;
    c.column = inPage % m_CellsPerRow;
    c.row = inPage / m_CellsPerRow;
    c.age = kAgeMax;
    const float u0 = fw * float(c.column) / size, u1 = (fw * float(c.column) + fw) / size;
    const float v0 = h * float(c.row) / size, v1 = (h * float(c.row) + h) / size;
    const float uv[8] = {u0, v0, u0, v1, u1, v0, u1, v1};
    for (int k = 0; k < 8; ++k) c.uv[k] = uv[k];
  }
}

TextTexture::~TextTexture() {
  for (plat::Texture*& page : m_pPages) {
    if (page) NQ_ReleaseTexture(page);
    page = nullptr;
  }
  for (Sprite*& s : m_pSprites) {
    delete s;
    s = nullptr;
  }
}

// Makes just the pages and sprites that are missing, so it can be called again. A page or sprite
// that could not be made stays null, and the other methods skip it.
uint32_t TextTexture::InitDeviceObjects() {
  const plat::TexFormat format = m_BitsPerPixel == 32 ? plat::TexFormat::A8R8G8B8 : plat::TexFormat::A4R4G4B4;
  for (uint32_t p = 0; p < m_PageCount; ++p)
    if (!m_pPages[p]) m_pPages[p] = CreateTexture(kPageSize, kPageSize, format);
  for (Sprite*& s : m_pSprites)
    if (!s) {
      // With the centre at 0, 0 the position given to DrawText is the top-left corner of the first
      // character.
      s = new (std::nothrow) Sprite(m_pSystem, float(m_FullWidth), float(m_Height), 0.0f, 0.0f);
      if (s) s->Show(0);
    }
  for (Sprite* s : m_pSprites)
    if (s) {
      uint32_t hr = s->InitDeviceObjects();
      if (hr) return hr;
    }
  return kOk;
}

uint32_t TextTexture::RestoreDeviceObjects() {
  for (Sprite* s : m_pSprites)
    if (s) {
      uint32_t hr = s->RestoreDeviceObjects();
      if (hr) return hr;
    }
  return kOk;
}

uint32_t TextTexture::InvalidateDeviceObjects() {
  for (Sprite* s : m_pSprites)
    if (s) {
      uint32_t hr = s->InvalidateDeviceObjects();
      if (hr) return hr;
    }
  return kOk;
}

uint32_t TextTexture::DeleteDeviceObjects() {
  for (Sprite* s : m_pSprites)
    if (s) {
      uint32_t hr = s->DeleteDeviceObjects();
      if (hr) return hr;
    }
  return kOk;
}

// Sprites are dealt out page by page, so neighbours share a texture; sprite k need not be the k-th
// character queued.
uint32_t TextTexture::FrameMove() {
  uint32_t k = 0;
  for (uint32_t p = 0; p < m_PageCount; ++p) {
    for (uint32_t j = 0; j < m_PageListCount[p]; ++j, ++k) {
      const GlyphDraw* d = m_PageLists[p][j];
      Sprite* s = m_pSprites[k];
      if (!s) continue;
      const float* uv = d->cell->uv;
      // This marks the texture as borrowed, and must come before Show, which would otherwise try
      // to load a picture for the sprite.
      s->SetTexture(m_pPages[p]);
      s->SetUV(uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], uv[6], uv[7]);
      s->SetPosition(d->x, d->y, d->z);
      s->SetColour(d->colour);
      s->Show(1);
    }
    m_PageListCount[p] = 0;
  }
  for (; k < m_SlotCount; ++k)
    if (m_pSprites[k] && m_pSprites[k]->IsShown()) m_pSprites[k]->Show(0);
  m_DrawCount = 0;
  // Cells drawn this frame go from 0 to 1 and may be replaced from now on. Stopping at kAgeMax
  // keeps an age from wrapping round to 0, which would lock the cell.
  for (GlyphCell& c : m_Cells)
    if (c.age < kAgeMax) ++c.age;
  for (Sprite* s : m_pSprites)
    if (s) {
      uint32_t hr = s->FrameMove();
      if (hr) return hr;
    }
  return kOk;
}

uint32_t TextTexture::Render() {
  for (Sprite* s : m_pSprites)
    if (s) s->Render();
  return kOk;
}

uint32_t TextTexture::SetColour(uint32_t argb) {
  m_Colour = argb;
  return kOk;
}

uint32_t TextTexture::SetNextColour(uint32_t argb) {
  m_NextColour = argb;
  m_bNextColour = 1;
  return kOk;
}

uint32_t TextTexture::GetColour(uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b) const {
  if (a) *a = uint8_t(m_Colour >> 24);
  if (r) *r = uint8_t(m_Colour >> 16);
  if (g) *g = uint8_t(m_Colour >> 8);
  if (b) *b = uint8_t(m_Colour);
  return kOk;
}

// Returns true when a draw was queued. It does not check for room in m_Draws: DrawText must make
// sure that m_DrawCount is below m_SlotCount.
bool TextTexture::DrawChar(uint16_t code, float x, float y, float z, uint32_t colour) {
  GlyphCell* cell = m_CellOfCode[code] != kNoCell ? &m_Cells[m_CellOfCode[code]] : nullptr;
  if (!cell) {
    // Least recently used: the greatest age, the first among equals. Cells
    // without a page texture cannot take a glyph and are passed over, so
    // they never stay "oldest" for good; a cell drawn this frame (age 0) is
    // never taken from under its draw.
    GlyphCell* oldest = nullptr;
    for (GlyphCell& c : m_Cells) {
      if (c.age == 0 || c.page >= m_PageCount || !m_pPages[c.page]) continue;
      if (!oldest || c.age > oldest->age) oldest = &c;
    }
    if (!oldest) return false;
    plat::Texture* page = m_pPages[oldest->page];
    void* bits = nullptr;
    uint32_t pitch = 0;
    if (page->Lock(&bits, &pitch) != plat::kOk) return false;
    bool drawn = m_Font.Blit(nullptr, code, bits, pitch, oldest->column, oldest->row) == 0;
    // Only the cell's rectangle changed.
    page->UnlockRect(oldest->column * m_FullWidth, oldest->row * m_Height, m_FullWidth, m_Height);
    if (!drawn) return false;
    // The evicted code must lose its entry, or its next draw would show the new glyph. Code 0
    // marks an empty cell, and DrawText never passes it.
    if (oldest->code) m_CellOfCode[oldest->code] = kNoCell;
    oldest->code = code;
    m_CellOfCode[code] = uint32_t(oldest - m_Cells.data());
    cell = oldest;
  }
  cell->age = 0;
  GlyphDraw& d = m_Draws[m_DrawCount++];
  d = GlyphDraw{x, y, z, colour, cell};
  m_PageLists[cell->page][m_PageListCount[cell->page]++] = &d;
  return true;
}

uint32_t TextTexture::DrawText(const char* text, float x, float y, float z) {
  if (m_DrawCount >= m_SlotCount) return kFail;
  const uint32_t colour = m_bNextColour ? m_NextColour : m_Colour;
  // The one-time colour is used up even by a null text, but not by a call turned away because the
  // queue is full.
  m_bNextColour = 0;
  if (!text) return kOk;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  while (*p) {
    bool queued = false;
    if (plat::IsSjisLead(*p)) {
      if (!p[1]) break;  // a lead byte without its trail ends the text
      uint16_t code = uint16_t(p[0] << 8 | p[1]);
      if (code != kFullWidthSpace) queued = DrawChar(code, x, y, z, colour);
      // The position moves on even for a space or a glyph that could not be drawn, so the rest of
      // the text keeps its place.
      x += float(m_FullWidth);
      p += 2;
    } else {
      // Every other byte, 0x80..0xFF included (half-width katakana), is a
      // single-byte code.
      uint16_t code = *p;
      if (code != 0x20) queued = DrawChar(code, x, y, z, colour);
      x += float(m_HalfWidth);
      p += 1;
    }
    // Once the last slot is taken the rest of the text is dropped and the call still returns kOk;
    // the next call fails.
    if (queued && m_DrawCount >= m_SlotCount) break;
  }
  return kOk;
}

TextTexture* NQ_CreateTextTexture(GraphicsSystem* system, FontBlock* font, uint32_t capacity, uint32_t bitsPerPixel) {
  // The constructor's vectors can throw as well as new itself, so both end in null here.
  try {
    return new TextTexture(system, font, capacity, bitsPerPixel);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void NQ_DestroyTextTexture(TextTexture* text) { delete text; }

int32_t NumberToFullWidth(uint32_t number, char* buffer, uint32_t size) {
  // Ten digits hold the largest 32-bit number, 4294967295. They are collected last digit first,
  // and the do loop gives 0 its one digit.
  char digits[10];
  int32_t n = 0;
  do {
    digits[n++] = char('0' + number % 10);
    number /= 10;
  } while (number);
  if (!buffer || size < uint32_t(2 * n + 1)) return -1;
  for (int32_t i = 0; i < n; ++i) {
    // Each digit takes two bytes, 0x82 and 0x4F plus its value. 305 becomes 82 52 82 4F 82 54 and
    // a 0, which needs a size of 7 and returns 3.
    buffer[2 * i] = char(0x82);
    buffer[2 * i + 1] = char(0x4F + (digits[n - 1 - i] - '0'));
  }
  buffer[2 * n] = 0;
  return n;
}
