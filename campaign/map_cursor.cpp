// The map cursor that follows the mouse over the hexes (with the hit test
// of the hex shape and the blink tick), the facility panels that open
// while the pointer rests on a facility, and the week counter.
#include <cstdio>
#include <cstring>

#include "campaign/strategy_scene.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/text_texture.h"  // NumberToFullWidth
#include "platform/sjis.h"

namespace {
constexpr float kCursorDepth = 0.114f, kTextDepth = 0.115f;
constexpr uint32_t kWhite = 0xFFFFFFFF;
// While one of these flags is set the tick is silent, though the cells go on being updated.
constexpr uint32_t kTickStoppers = kMapSavePanel | kMapOrganisePanel | kMapItemPanel | kMapTradeOpen;
constexpr uint32_t kTickEffect = 0, kTickChannel = 1;
}  // namespace

// Writes two 2-byte digits and a null, so out must hold 5 bytes. Adding 100 forces the leading
// zero, and the copy from buf + 2 drops that extra digit: 7 becomes 107 and shows as 07, while 123
// shows as 23.
void FormatWideNumber(uint32_t n, char* out) {
  if (!out) return;
  // Three digits from the engine, of which the last two are kept, so
  // that 1 shows as zero and one.
  char buf[16] = {};
  if (NumberToFullWidth(100 + n % 100, buf, sizeof buf) != 3) {
    out[0] = 0;
    return;
  }
  std::memcpy(out, buf + 2, 4);
  out[4] = 0;
}

// Tests the 54 by 43 box first, then cuts its four corners, each along a sloping line inside a box
// 15 wide and 20 high. At 8 pixels below the top, points left of 15 - 6 = 9 and points right of 40
// + 6 + 3 = 49 are outside.
uint32_t StrategyScene::IsPointInHex(uint32_t x, uint32_t y) {
  const HexCell* c = GetHexCell(x, y);
  if (!c) return 0;
  const int32_t cx = int32_t(c->left), cy = int32_t(c->top);
  if (!NQ_IsMouseInRect(cx, cy, cx + 54, cy + 43, 1)) return 0;
  int32_t mx = 0, my = 0;
  NQ_GetMousePos(&mx, &my, 1);
  const float dx = float(mx - cx), dy = float(my - cy);
  auto inBox = [&](float left, float top) { return left <= dx && dx < left + 15 && top <= dy && dy < top + 20; };
  if (inBox(0, 0) && dx < 15 - 0.75f * dy) return 0;
  if (inBox(0, 24) && dx < 0.75f * (dy - 24)) return 0;
  if (inBox(40, 0) && 0.75f * dy + 40 < dx - 3) return 0;
  if (inBox(40, 24) && 55 - 0.75f * (dy - 24) < dx - 3) return 0;
  return 1;
}

// Narrows the search by rectangles before testing shapes: the first row whose column 1 cell ends
// below the pointer, then the first odd column whose left edge plus 60 lies right of it.
// IsPointInHex then decides among the candidates around that cell. kMapSize stands for not found,
// and the outputs are left untouched when 0 is returned.
uint32_t StrategyScene::HexUnderMouse(uint32_t* outX, uint32_t* outY) {
  int32_t mx = 0, my = 0;
  if (!NQ_GetMousePos(&mx, &my, 1)) return 0;
  uint32_t row = kMapSize;
  for (uint32_t y = 0; y < kMapSize; ++y)
    if (float(my) < GetHexCell(1, y)->top + 43) {
      row = y;
      break;
    }
  if (row == kMapSize) return 0;
  uint32_t column = kMapSize;
  for (uint32_t x = 1; x < kMapSize; x += 2)
    if (float(mx) < GetHexCell(x, row)->left + 60) {
      column = x;
      break;
    }
  if (column == kMapSize) return 0;
  // The odd-column cell and the even-column cells beside it.
  static constexpr uint32_t kCandidates[5] = {0, 2, 3, 5, 6};
  const HexCell* c = GetHexCell(column, row);
  for (uint32_t k : kCandidates) {
    const HexCell* n = c->pLink[k];
    if (n && IsPointInHex(n->x, n->y)) {
      if (outX) *outX = n->x;
      if (outY) *outY = n->y;
      return 1;
    }
  }
  return 0;
}

// Settles the hover flags and the cursor sprite first and updates the cells' looks afterwards, so
// a flag set here is there for this frame's update.
void StrategyScene::UpdateMapCursor() {
  if (!m_pMapState) return;
  const uint32_t flags = m_Settings.sceneFlags;
  uint32_t x = 0, y = 0;
  const bool shown = m_pCursor && m_pCursor->IsShown();
  if ((m_pMapState->flags & kStateInput) && !(flags & (kMapCommandBusy | kMapBriefingView)) && HexUnderMouse(&x, &y)) {
    // The shown test is needed because leaving the map keeps m_CursorX and m_CursorY: on coming
    // back to the same hex the flag and the sprite must be set again.
    if (!(x == m_CursorX && y == m_CursorY && shown)) {
      if (HexCell* old = GetHexCell(m_CursorX, m_CursorY))
        if (old->flags & kLookHovered) old->flags = uint16_t((old->flags & ~kLookHovered) | kLookDirty);
      HexCell* c = GetHexCell(x, y);
      c->flags |= kLookHovered | kLookDirty;
      m_CursorX = uint8_t(x);
      m_CursorY = uint8_t(y);
      if (m_pCursor) {
        m_pCursor->SetPosition(c->left, c->top, kCursorDepth);
        m_pCursor->Show(1);
      }
    }
    m_pMapState->cursorX = uint8_t(x);
    m_pMapState->cursorY = uint8_t(y);
  } else {
    if (shown) m_pCursor->Show(0);
    if (HexCell* old = GetHexCell(m_CursorX, m_CursorY))
      if (old->flags & kLookHovered) old->flags = uint16_t((old->flags & ~kLookHovered) | kLookDirty);
  }
  bool tick = false;
  // With |= each cell is updated, where a short-circuiting || would stop at the first lit one.
  // Many lit cells still make a single sound.
  for (uint32_t cy = 0; cy < kMapSize; ++cy)
    for (uint32_t cx = 0; cx < kMapSize; ++cx) tick |= UpdateHexLook(cx, cy) == kLookBlinkLit;
  if (tick && !(flags & kTickStoppers)) m_Sound.PlaySE(kTickEffect, kTickChannel);
}

// Works from the hex and cursor visibility that UpdateMapCursor left. m_LastFacility holds the
// facility already dealt with, so resting on it does nothing more. Under kMapPanelsKept panels are
// neither opened nor closed here, only raised.
void StrategyScene::UpdateFacilityHover() {
  const uint32_t flags = m_Settings.sceneFlags;
  const bool kept = (flags & kMapPanelsKept) != 0;
  const HexCell* c = GetHexCell(m_CursorX, m_CursorY);
  const FacilityRecord* f = c ? c->pFacility : nullptr;
  if ((flags & kMapPlayerActs) && m_pCursor && m_pCursor->IsShown() && f && f->absent != 1 && f->lost != 1 &&
      m_pGameData) {
    // The index comes from pointer subtraction, so pFacility must point into this record's
    // facilities array.
    const uint32_t index = uint32_t(f - m_pGameData->facilities);
    if (index == m_LastFacility) return;
    if (!kept) {
      if (m_LastFacility < kFacilityCount) ShowFacilityPanel(m_LastFacility, 0);
      ShowFacilityPanel(index, 1);
    } else if (m_bFacilityPanelShown[index]) {
      RaiseFacilityPanel(index);
    }
    m_LastFacility = uint8_t(index);
    return;
  }
  if (!kept)
    for (uint32_t i = 0; i < kFacilityCount; ++i)
      if (m_bFacilityPanelShown[i]) ShowFacilityPanel(i, 0);
  // Forgotten on leaving, so that a return to the same facility opens its panel again.
  m_LastFacility = kNoFacility;
}

void StrategyScene::DrawWeekCounter() {
  if (!m_pMapState) return;
  char title[kNameSize + 1] = {};
  plat::SjisCopy(title, sizeof title, m_pMapState->stageTitle, kNameSize);
  SetTextColour(2, kWhite);
  QueueText(2, title, m_Settings.titleX, m_Settings.titleY, kTextDepth);
  if (m_Settings.sceneFlags & kMapBriefingView) return;
  char digits[8], text[64];
  FormatWideNumber(uint32_t(m_pMapState->week) + 1, digits);
  std::snprintf(text, sizeof text, plat::SJ("第%s週"), digits);
  SetTextColour(1, kWhite);
  QueueText(1, text, 598, 9, kTextDepth);
  // A nonzero goal week replaces the week limit. The week counts from 0: week 4 with a limit of 20
  // shows 05 and 16 left. The comparison below gives 0 at or past the limit, where the unsigned
  // difference would wrap.
  const uint32_t limit = m_Settings.goalWeek ? m_Settings.goalWeek : m_Settings.weekLimit;
  const uint32_t left = limit > m_pMapState->week ? limit - m_pMapState->week : 0;
  FormatWideNumber(left, digits);
  std::snprintf(text, sizeof text, plat::SJ("残り%s週"), digits);
  SetTextColour(1, kWhite);
  QueueText(1, text, 691, 9, kTextDepth);
}
