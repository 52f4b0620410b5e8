#include "panels/save_load_panel.h"

#include <cstring>

#include "platform/sjis.h"

void ReadGlyphLine(const uint8_t* source, uint32_t size, uint32_t& pos, GlyphLine& line) {
  std::memset(&line, 0, sizeof(line));
  const uint32_t limit = source ? (size < kGlyphSourceSize ? size : kGlyphSourceSize) : 0;
  if (pos + 2 * kGlyphLineGlyphs >= limit) pos = 0;
  uint32_t out = 0;
  for (uint32_t glyphs = 0; glyphs < kGlyphLineGlyphs && pos < limit; ++glyphs) {
    const uint8_t c = source[pos];
    if (c == '\r' && pos + 1 < limit && source[pos + 1] == '\n') {
      pos += 2;
      break;
    }
    if (plat::IsSjisLead(c) && pos + 1 < limit) {
      line.text[out++] = char(0xF0);
      line.text[out++] = char(0x40 + source[pos + 1] % 38);
      pos += 2;
    } else {
      line.text[out++] = char(0x81);
      line.text[out++] = char(0x40);
      pos += 1;
    }
  }
}

void StartGlyphScroll(GlyphScroll& scroll, const uint8_t* source, uint32_t size, uint32_t pos, uint32_t nowMs) {
  for (GlyphLine& line : scroll.lines) ReadGlyphLine(source, size, pos, line);
  scroll.active = 1;
  scroll.startMs = nowMs;
  scroll.quietFrames = 0;
}

uint32_t StepGlyphScroll(GlyphScroll& scroll, uint32_t nowMs, GlyphDraw draw, void* context) {
  if (!scroll.active) return 0;
  const float y0 = 600.0f + (0.0f - 600.0f) * float(nowMs - scroll.startMs) / 1000.0f;
  uint32_t counted = 0, drawn = 0;
  for (uint32_t i = 0; i < kGlyphLineCount && counted < 26; ++i) {
    GlyphLine& line = scroll.lines[i];
    const float y = y0 + 24.0f * float(i);
    if (y <= -12.0f) {
      line.scrolledOff = 1;
    } else if (y <= 600.0f) {
      ++counted;
      if (!line.scrolledOff) {
        if (draw) draw(context, line.text, y);
        ++drawn;
      }
    }
  }
  if (drawn) {
    scroll.quietFrames = 0;
    return 1;
  }
  if (++scroll.quietFrames <= 2) return 1;
  scroll.active = 0;
  return 0;
}

int32_t SlotActionUp(int32_t hovered, uint32_t mode, bool slotUsed) {
  const int32_t action = mode == 0 ? kSlotSave : kSlotLoad;
  const int32_t target = hovered - 1;
  if (target < kSlotDelete) return action;
  if (target == kSlotDelete && !slotUsed) return action;
  return target;
}

int32_t SlotActionDown(int32_t hovered, bool slotUsed) {
  int32_t target = hovered + 1;
  if (target > kSlotCancel) target = kSlotCancel;
  if (target == kSlotSave || target == kSlotLoad) target = kSlotDelete;
  if ((target == kSlotDelete && !slotUsed) || target <= kSlotBack) target = kSlotCancel;
  return target;
}

int32_t RememberedSlotAfterSave(int32_t firstVisibleRow, int32_t visibleRows) {
  return firstVisibleRow + visibleRows / 2 - (visibleRows % 2 == 0 ? 1 : 0);
}
