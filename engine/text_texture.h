// Text drawn from one bitmap font in immediate mode: every frame a screen
// queues its texts with DrawText; each character refers to a cell of a
// glyph cache kept in 256 x 256 pages (a missing glyph is rendered into
// the least recently used cell); FrameMove hands the queued characters to
// one sprite each and Render queues those sprites. Text not drawn again
// in the next frame disappears.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/qvf_font.h"

class GraphicsSystem;
class Sprite;
struct FontBlock;
namespace plat { class Texture; }

struct GlyphCell {
  uint32_t page = 0, column = 0, row = 0;
  uint32_t age = 0;   // frames since last use
  uint16_t code = 0;  // 0 = empty
  float uv[8] = {};   // corners top-left, bottom-left, top-right, bottom-right
};

struct GlyphDraw {
  float x = 0, y = 0, z = 0;
  uint32_t colour = 0;
  GlyphCell* cell = nullptr;
};

class TextTexture {
public:
  static constexpr uint32_t kPageSize = 256;
  static constexpr uint32_t kMaxPages = 15;

  TextTexture(GraphicsSystem* system, FontBlock* font, uint32_t capacity, uint32_t bitsPerPixel);
  ~TextTexture();
  TextTexture(const TextTexture&) = delete;
  TextTexture& operator=(const TextTexture&) = delete;

  uint32_t InitDeviceObjects();
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  // 0, or 0x80004005 when this frame's queue is already full.
  uint32_t DrawText(const char* text, float x, float y, float z);
  uint32_t SetColour(uint32_t argb);
  uint32_t SetNextColour(uint32_t argb);
  uint32_t GetColour(uint8_t* a, uint8_t* r, uint8_t* g, uint8_t* b) const;
  uint32_t Colour() const { return m_Colour; }

  uint32_t PageCount() const { return m_PageCount; }
  uint32_t SlotCount() const { return m_SlotCount; }
  uint32_t DrawCount() const { return m_DrawCount; }
  const GlyphCell& Cell(uint32_t i) const { return m_Cells[i]; }
  plat::Texture* Page(uint32_t i) const { return i < m_PageCount ? m_pPages[i] : nullptr; }
  Sprite* SpriteAt(uint32_t i) const { return i < m_SlotCount ? m_pSprites[i] : nullptr; }

  GraphicsSystem* m_pSystem = nullptr;
  std::vector<Sprite*> m_pSprites;
  plat::Texture* m_pPages[kMaxPages] = {};
  uint32_t m_FullWidth = 0, m_Height = 0;
  uint32_t m_HalfWidth = 0;
  uint32_t m_SlotCount = 0;
  uint32_t m_BitsPerPixel = 16;
  uint32_t m_CellsPerRow = 0, m_RowsPerPage = 0, m_CellsPerPage = 0;
  uint32_t m_PageCount = 0;
  std::vector<GlyphCell> m_Cells;
  // The cell holding each code (kNoCell when none does).
  static constexpr uint32_t kNoCell = 0xFFFFFFFF;
  std::vector<uint32_t> m_CellOfCode;
  std::vector<GlyphDraw> m_Draws;
  // This frame's draws of each page, in queue order.
  std::vector<GlyphDraw*> m_PageLists[kMaxPages];
  uint32_t m_PageListCount[kMaxPages] = {};
  uint32_t m_DrawCount = 0;
  uint32_t m_Colour = 0xFFFFFFFF;
  uint32_t m_bNextColour = 0;
  uint32_t m_NextColour = 0;
  FontBlock* m_pFontBlock = nullptr;
  QvfFont m_Font;

private:
  bool DrawChar(uint16_t code, float x, float y, float z, uint32_t colour);
};

// Null when memory runs out.
TextTexture* NQ_CreateTextTexture(GraphicsSystem* system, FontBlock* font, uint32_t capacity, uint32_t bitsPerPixel);
void NQ_DestroyTextTexture(TextTexture* text);

// Writes the number as Shift-JIS full-width digits and a terminating 0;
// returns the digit count, or -1 (nothing written) when size is too small.
int32_t NumberToFullWidth(uint32_t number, char* buffer, uint32_t size);
