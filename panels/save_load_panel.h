// Pieces of the save/load panel. The glyph scroll shown after a load:
// lines of the story's invented script made from a source text, rising
// up the screen.
#pragma once
#include <cstdint>

constexpr uint32_t kGlyphSourceSize = 10796;  // bytes of the source used
constexpr uint32_t kGlyphLineGlyphs = 25;
constexpr uint32_t kGlyphLineCount = 52;

struct GlyphLine {
  char text[kGlyphLineGlyphs * 2 + 1];  // two-byte glyphs, NUL-terminated
  uint32_t scrolledOff;
};

// One line from source[size] at pos (kept for the next line). A lead byte
// becomes one of the 38 codes 0xF040..0xF065, any other byte a full-width
// space; CR LF ends the line early. Near the end of the source the reading
// starts again at 0; nothing past size (or the used 10,796 bytes) is read.
void ReadGlyphLine(const uint8_t* source, uint32_t size, uint32_t& pos, GlyphLine& line);

struct GlyphScroll {
  uint32_t active = 0;
  uint32_t startMs = 0;
  uint32_t quietFrames = 0;
  GlyphLine lines[kGlyphLineCount] = {};
};

using GlyphDraw = void (*)(void* context, const char* text, float y);

// 52 lines from pos; the scroll rises from y 600 at 600 pixels a second.
void StartGlyphScroll(GlyphScroll& scroll, const uint8_t* source, uint32_t size, uint32_t pos, uint32_t nowMs);
// Draws the visible lines (at most 26 are looked at) through draw; 1 while
// running, 0 two frames after the first frame that drew nothing.
uint32_t StepGlyphScroll(GlyphScroll& scroll, uint32_t nowMs, GlyphDraw draw, void* context);

// The action buttons by index; the action chosen is the button's index.
enum SaveLoadButton : int32_t {
  kSlotBack = 0,
  kSlotSave = 1,
  kSlotLoad = 2,
  kSlotDelete = 3,
  kSlotCancel = 4,
};

// Where Up and Down move the cursor among the action buttons from the
// hovered one (-1 none). The disabled delete of an empty slot is passed
// over; mode 0 saves, 1 loads.
int32_t SlotActionUp(int32_t hovered, uint32_t mode, bool slotUsed);
int32_t SlotActionDown(int32_t hovered, bool slotUsed);

// The slot remembered after a save: the centre of the visible rows (the
// upper of the two middle rows when their number is even), so the next
// opening shows the same rows.
int32_t RememberedSlotAfterSave(int32_t firstVisibleRow, int32_t visibleRows);
