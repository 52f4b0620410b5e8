/*
 * Draws the column of six unit slots and turns keypad and mouse input into a selected slot.
 * Refresh fills m_Slot from the unit records, while PollSelection, Select and SetSlotState change
 * the selection and the slot states. Render reads all of this and sets texture rectangles,
 * colours, gauge scales and the cursor position before it draws. FrameMove retries the loading
 * until it succeeds and later raises the blink tick that Render consumes, so flashing needs both
 * to be called. Slide and blink run on the millisecond value from Now.
 */
#include "panels/unit_panel.h"

#include <new>

#include "engine/input.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "panels/panel_gauge.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "scene/scene_base.h"
#include "ui/ui_context.h"

namespace {

constexpr const char* kArchive = "data\\quorvel.vlt";
constexpr const char* kPicture = "sci99.png";
constexpr float kTex = 256;
constexpr uint8_t kSlotKeys[6] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D};  // keypad 1..6
constexpr uint32_t kGreyColour = 0xFF808080;

bool Failed(uint32_t hr) { return (hr & 0x80000000u) != 0; }

// Takes texels of the 256-wide sheet and passes the corners as top left, bottom left, top right,
// bottom right. Texel 108 becomes 108 / 256 = 0.421875.
void SetRectUV(Sprite* s, float x0, float y0, float x1, float y1) {
  if (s) s->SetUV(x0 / kTex, y0 / kTex, x0 / kTex, y1 / kTex, x1 / kTex, y0 / kTex, x1 / kTex, y1 / kTex);
}

void ShowSprite(Sprite* s, uint32_t flag) {
  if (s && s->IsShown() != flag) s->Show(flag);
}

// Sprite layout: size, anchor, offset, depth.
struct Place {
  float w, h, cx, cy, dx, dy, dz;
};

// The sprite index decides the role: 0 is the cursor, 1-6 slot frames, 7-12 labels, 13-18 grey
// covers, 19-30 gauge pairs, 31-36 emblems. Render and SetSlotColour rely on the same numbers.
// Index 24 gives slot (24 - 19) / 2 = 2 and kind 1, so it stands at dx 16, dy 71 + 156 = 227.
// Gauges are anchored at their lower edge, so dy is where their foot stands.
Place PlaceOf(uint32_t i) {
  if (i == 0) return {120, 77, 0, 0, -6, 0, 0.025f};
  if (i <= 6) return {108, 77, 0, 0, 0, kUnitSlotPitch * float(i - 1), 0};
  if (i <= 12) return {26, 20, 0, 0, 0, kUnitSlotPitch * float(i - 7), 0};
  if (i <= 18) return {108, 77, 0, 0, 0, kUnitSlotPitch * float(i - 13), 0.03f};
  if (i <= 30) {
    const uint32_t slot = (i - 19) / 2, kind = (i - 19) % 2;
    return {5, 50, 0, 50, kind ? 16.0f : 11.0f, 71 + kUnitSlotPitch * float(slot), 0.01f};
  }
  return {64, 64, 0, 0, 31, 6 + kUnitSlotPitch * float(i - 31), 0.02f};
}

}  // namespace

UnitPanel* CreateUnitPanel(GraphicsSystem* graph, GameData* data) { return new (std::nothrow) UnitPanel(graph, data); }

void DestroyUnitPanel(UnitPanel* panel) { delete panel; }

UnitPanel::UnitPanel(GraphicsSystem* graph, GameData* data) : m_pGraph(graph), m_pGameData(data) {
  for (uint32_t i = 0; i < 6; ++i) m_Slot[i].pEmblem = UiSheet(2 + i).pTexture;
  if (LoadTexture() == 0 && BuildSprites() == 0) m_bReady = 1;
  Refresh();
}

UnitPanel::~UnitPanel() {
  NQ_ReleaseTexture(m_pTexture);
  m_pTexture = nullptr;
  for (Sprite*& s : m_pSprite) {
    delete s;
    s = nullptr;
  }
}

// When m_pBlinkClock is set, the value it points to replaces the platform clock for both slide and
// blink, and it must outlive its use here.
uint32_t UnitPanel::Now() const { return m_pBlinkClock ? *m_pBlinkClock : plat::ClockMs(); }

uint32_t UnitPanel::LoadTexture() {
  if (!m_pTexture) m_pTexture = EntryTexture(kPicture, kArchive);
  return m_pTexture ? 0 : plat::kFail;
}

uint32_t UnitPanel::BuildSprites() {
  bool ok = true;
  for (uint32_t i = 0; i < kUnitPanelSprites; ++i) {
    if (m_pSprite[i]) continue;
    const Place p = PlaceOf(i);
    m_pSprite[i] = new (std::nothrow) Sprite(m_pGraph, p.w, p.h, p.cx, p.cy);
    if (!m_pSprite[i] || !m_pSprite[i]->GetQuad()) {
      ok = false;
      continue;
    }
    Sprite* s = m_pSprite[i];
    // Emblem sprites from 31 on get no texture here, because Render assigns each slot's own sheet.
    if (i < 31) s->SetTexture(m_pTexture);
    if (i == 0) SetRectUV(s, 108, 154, 228, 231);
    else if (i <= 6) SetRectUV(s, 0, 0, 108, 77);
    else if (i <= 12) SetRectUV(s, 108, 0, 134, 20);
    else if (i <= 18) SetRectUV(s, 0.5f, 154, 0.5f, 231);  // the middle of texel column 0
    else if (i <= 30) SetRectUV(s, (i - 19) % 2 ? 233 : 228, 154, (i - 19) % 2 ? 238 : 233, 204);
  }
  if (!ok) return plat::kFail;
  m_X = 686;
  m_Y = 126;
  m_Z = 0.2f;
  SetPosition(m_X, m_Y, m_Z);
  return 0;
}

uint32_t UnitPanel::SetPosition(float x, float y, float z) {
  m_X = x;
  m_Y = y;
  m_Z = z;
  for (uint32_t i = 0; i < kUnitPanelSprites; ++i) {
    const Place p = PlaceOf(i);
    if (m_pSprite[i]) m_pSprite[i]->SetPosition(x + p.dx, y + p.dy, z + p.dz);
  }
  return 0;
}

uint32_t UnitPanel::SetShown(uint32_t flag) {
  m_bShown = flag;
  return 0;
}

uint32_t UnitPanel::Refresh() {
  for (uint32_t i = 0; i < 6; ++i) {
    UnitSlot& slot = m_Slot[i];
    slot.pEmblem = UiSheet(2 + i).pTexture;
    slot.strength = slot.attackMaterial = 0;
    const UnitRecord* unit = m_pGameData ? &m_pGameData->ownUnits[i] : nullptr;
    if (!unit || unit->absent) {
      slot.present = 0;
      slot.state = kUnitSlotGreyed;
      continue;
    }
    slot.present = 1;
    uint32_t cur[2] = {}, max[2] = {};  // 32 bits: six 16-bit values never overflow
    for (uint8_t ship : unit->ships) {
      if (ship == kNone || ship >= kOwnShipCount) continue;  // an index from a save that names no ship
      const ShipData& s = m_pGameData->ownShips[ship];
      // Absent and lost ships drop out of the maximum as well as the current value. Two live ships
      // with 30 of 100 and 50 of 100 give 80 of 200, and a third, lost ship changes nothing. A
      // unit without live ships passes a maximum of 0 to GaugeFill.
      if (s.absent || s.lost) continue;
      cur[0] += s.stats.strength.cur;
      max[0] += s.stats.strength.max;
      cur[1] += s.stats.attackMaterial.cur;
      max[1] += s.stats.attackMaterial.max;
    }
    slot.strength = GaugeFill(cur[0], max[0]);
    slot.attackMaterial = GaugeFill(cur[1], max[1]);
  }
  return 0;
}

void UnitPanel::StartSlide() {
  // The end time is stored rather than the start, so Render can scale the remaining offset by the
  // milliseconds left.
  m_SlideEnd = Now() + kUnitSlideMs;
  if (m_SlideEnd == 0) m_SlideEnd = 1;  // 0 means no slide
  UiPlaySE(5);
}

// The slot must be 0 to 5, as it is not checked here. A refused choice changes nothing, and the
// first selection appears without a slide because there is no slot to come from.
void UnitPanel::Choose(int32_t slot) {
  const uint8_t state = m_Slot[slot].state;
  if (!m_bSelectable || state == kUnitSlotGreyed || state == kUnitSlotLocked || slot == m_Selected) return;
  m_Previous = m_Selected;
  m_Selected = slot;
  if (m_Previous >= 0) StartSlide();
}

// Returns the slot that was pressed even when Choose refused it, so a result of 0 to 5 does not
// prove that the selection changed. Slots without a unit are passed over. The lowest matching slot
// wins, and a key press returns before the mouse is tested for that slot.
int32_t UnitPanel::PollSelection() {
  m_Hovered = -1;
  for (int32_t i = 0; i < 6; ++i) {
    if (!m_Slot[i].present) continue;
    if (m_bKeyInput && NQ_GetKey(kSlotKeys[i], kInputPressed)) {
      Choose(i);
      return i;
    }
    const int32_t left = int32_t(m_X), top = int32_t(m_Y + kUnitSlotPitch * float(i));
    // The height of 78 equals the slot pitch, one more than the picture, so neighbouring slots
    // leave no gap.
    if (m_bMouseInput && NQ_IsMouseInRect(left, top, left + 108, top + 78, 1)) {
      m_Hovered = i;
      if (NQ_GetMouseButton(0, kInputPressed)) {
        Choose(i);
        return i;
      }
    }
  }
  return -1;
}

// Unlike Choose, this ignores m_bSelectable and the slot states. Passing -1 clears the selection;
// any other value outside 0 to 5 clears it too but returns a failure.
uint32_t UnitPanel::Select(int32_t slot) {
  if (slot < -1 || slot > 5) {
    m_Selected = m_Previous = -1;
    return plat::kFail;
  }
  if (slot != m_Selected) {
    m_Previous = m_Selected;
    m_Selected = slot;
    if (m_Previous >= 0 && m_Selected >= 0) StartSlide();
  }
  return 0;
}

// m_Flashing counts the flashing slots, which all share one blink phase. The first one starts the
// timer and raises a tick, so it is drawn at the next Render. When the last one stops, the phase
// returns to lit for the next start.
uint32_t UnitPanel::SetSlotState(int32_t slot, int32_t state) {
  if (slot < 0 || slot > 5) return plat::kFail;
  UnitSlot& s = m_Slot[slot];
  if (s.state != uint8_t(state)) {
    if (s.state == kUnitSlotFlashing && m_Flashing > 0) {
      if (--m_Flashing == 0) m_bBlinkOn = 1;
    }
    if (uint8_t(state) == kUnitSlotFlashing) {
      if (m_Flashing == 0) {
        m_NextBlink = Now() + 500;
        m_bBlinkTick = 1;
      }
      ++m_Flashing;
    }
  }
  s.state = uint8_t(state);
  return 0;
}

// Stops at the first sprite that fails and returns its code; the sprites after it are not called.
uint32_t UnitPanel::ForEachSprite(uint32_t (Sprite::*phase)()) {
  for (Sprite* s : m_pSprite)
    if (s) {
      const uint32_t hr = (s->*phase)();
      if (Failed(hr)) return hr;
    }
  return 0;
}

uint32_t UnitPanel::InitDeviceObjects(plat::Device*) { return ForEachSprite(&Sprite::InitDeviceObjects); }
uint32_t UnitPanel::RestoreDeviceObjects() { return ForEachSprite(&Sprite::RestoreDeviceObjects); }
uint32_t UnitPanel::DeleteDeviceObjects() { return ForEachSprite(&Sprite::DeleteDeviceObjects); }
uint32_t UnitPanel::InvalidateDeviceObjects() { return ForEachSprite(&Sprite::InvalidateDeviceObjects); }

uint32_t UnitPanel::FrameMove() {
  if (m_RunState == 0) {
    if (LoadTexture() == 0 && BuildSprites() == 0) {
      m_RunState = 1;
      m_bReady = 1;
    }
    return 0;
  }
  // With m_bExternalBlink set no tick is raised here, so other code must set m_bBlinkTick to keep
  // the flashing going.
  if (m_Flashing > 0 && !m_bExternalBlink) {
    const uint32_t now = Now();
    // Wrap-safe: the deadline has passed once now is later than it.
    if (IsLaterMs(now, m_NextBlink)) {
      // Keeps the blink on its original grid after a long frame. With a period of 500, a deadline
      // of 1000 and now at 2300, d is 1300 % 500 = 300 and the next deadline 2500. The missed
      // phases give just one tick.
      uint32_t d = now - m_NextBlink;
      if (m_BlinkPeriod > 0) d %= m_BlinkPeriod;
      m_NextBlink = now + m_BlinkPeriod - d;
      m_bBlinkTick = 1;
    }
  }
  return 0;
}

void UnitPanel::SetSlotLook(uint32_t slot, bool lit) {
  const float y = lit ? 77.0f : 0.0f;
  SetRectUV(m_pSprite[1 + slot], 0, y, 108, y + 77);
  // Labels lie four to a row, and the second set of six starts at index 6. Slot 3 with the setting
  // on gives j = 9, which is column 1, row 2: x 134, y 40, or y 117 when lit.
  const uint32_t j = slot + (UiSetting0() ? 6 : 0);
  const float lx = 108 + 26.0f * float(j % 4), ly = (lit ? 77.0f : 0.0f) + 20.0f * float(j / 4);
  SetRectUV(m_pSprite[7 + slot], lx, ly, lx + 26, ly + 20);
  m_DrawnLit[slot] = lit;
}

// The grey cover 13 + slot is left out, so it keeps its own colour.
void UnitPanel::SetSlotColour(uint32_t slot, uint32_t argb) {
  for (uint32_t i : {1 + slot, 7 + slot, 19 + 2 * slot, 20 + 2 * slot, 31 + slot})
    if (m_pSprite[i]) m_pSprite[i]->SetColour(argb);
}

uint32_t UnitPanel::Render() {
  if (!m_bShown || !m_bReady) return 0;
  const uint32_t now = Now();
  if (Sprite* cursor = m_pSprite[0]) {
    if (m_Selected < 0) {
      ShowSprite(cursor, 0);
    } else {
      float dy = kUnitSlotPitch * float(m_Selected);
      if (m_SlideEnd != 0 && IsLaterMs(m_SlideEnd, now)) {
        const int32_t from = m_Previous >= 0 ? m_Previous : m_Selected;
        // The offset shrinks linearly to 0, whatever the distance. From slot 1 to 3 with 125 of
        // 250 ms left, 234 - 2 * 78 / 250 * 125 = 156, halfway between 78 and 234.
        dy += float(from - m_Selected) * kUnitSlotPitch / float(kUnitSlideMs) * float(m_SlideEnd - now);
      } else {
        // Forget the deadline once it has passed; otherwise the wrapping clock would make it look
        // like a future one again after about 25 days.
        m_SlideEnd = 0;
      }
      cursor->SetPosition(m_X - 6, m_Y + dy, m_Z + 0.025f);
      ShowSprite(cursor, 1);
    }
  }
  for (uint32_t i = 0; i < 6; ++i) {
    UnitSlot& slot = m_Slot[i];
    uint8_t drawn = slot.state;
    // Hovering changes only how a normal slot is drawn, not its stored state.
    if (drawn == kUnitSlotNormal && int32_t(i) == m_Hovered) drawn = kUnitSlotLit;
    switch (drawn) {
      case kUnitSlotNormal:
      case kUnitSlotLit:
        SetSlotLook(i, drawn == kUnitSlotLit);
        ShowSprite(m_pSprite[13 + i], 0);
        SetSlotColour(i, 0xFFFFFFFF);
        break;
      case kUnitSlotFlashing:
        // Between ticks a flashing slot keeps the look it was last given.
        if (m_bBlinkTick) {
          SetSlotLook(i, m_bBlinkOn != 0);
          ShowSprite(m_pSprite[13 + i], 0);
          SetSlotColour(i, 0xFFFFFFFF);
        }
        break;
      default:  // greyed, locked and values no state names
        SetSlotLook(i, false);
        ShowSprite(m_pSprite[13 + i], 1);
        SetSlotColour(i, kGreyColour);
        break;
    }
    const bool locked = slot.state == kUnitSlotLocked;
    if (m_pSprite[19 + 2 * i]) m_pSprite[19 + 2 * i]->SetScale(1, locked ? 0 : slot.strength);
    if (m_pSprite[20 + 2 * i]) m_pSprite[20 + 2 * i]->SetScale(1, locked ? 0 : slot.attackMaterial);
    Sprite* emblem = m_pSprite[31 + i];
    if (!slot.pEmblem || !slot.present || locked) {
      ShowSprite(emblem, 0);
    } else if (emblem) {
      emblem->SetTexture(slot.pEmblem);
      ShowSprite(emblem, 1);
    }
    for (uint32_t k : {1 + i, 7 + i, 19 + 2 * i, 20 + 2 * i}) ShowSprite(m_pSprite[k], 1);
  }
  // Cleared and toggled after the loop, so that every flashing slot sees the same tick and phase.
  if (m_bBlinkTick) {
    m_bBlinkTick = 0;
    m_bBlinkOn = !m_bBlinkOn;
  }
  ForEachSprite(&Sprite::Render);
  return 0;
}
