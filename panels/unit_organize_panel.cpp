/*
 * Draws a popup with the ships of one or two units, or one facility, and lets the player drag
 * ships between slots. A Show call copies the records into m_Entry and starts a sequence of steps
 * that FrameMove advances, from opening through choosing, dragging and confirming to closed. A
 * drag swaps entries of m_Entry only; WriteBack copies them into the unit records once the dialog
 * is confirmed. Render runs Layout first in each frame and then adjusts the sprites to the
 * entries, the lit slot and the drag.
 */
#include "panels/unit_organize_panel.h"

#include <cmath>
#include <new>

#include "engine/input.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "panels/panel_gauge.h"
#include "panels/ship_status_panel.h"
#include "platform/gfx_device.h"
#include "scene/scene_base.h"
#include "scene/story_target.h"
#include "ui/button.h"
#include "scene/confirm_dialog.h"
#include "ui/ui_context.h"

namespace {

constexpr const char* kArchive = "data\\quorvel.vlt";
constexpr float kBackTexW = 1024, kBackTexH = 512, kSheetTex = 512;
constexpr uint32_t kDragColour = 0x80FFFFFF;
constexpr int32_t kPlayerSide = 1;

// Slot offsets from the layer's base position.
struct SlotOffset {
  // SlotPosition and HitSlot mirror dx for the side that is not the player's, but add skew
  // unmirrored, so both sides slant the same way.
  float dx, dy, skew;
};
// Two columns 128 apart, three slots each at steps of 64. The lower slots lean 30 to the right and
// the upper ones 30 to the left.
constexpr SlotOffset kSlot[6] = {{-64, 64, 30}, {-64, 0, 0}, {-64, -64, -30},
                                 {64, 64, 30},  {64, 0, 0},  {64, -64, -30}};

// Layers of a slot: frame, class picture, strength gauge, attack-material gauge.
struct Layer {
  // x and y place the point (cx, cy) of the picture: the frame at x 400 with cx 51 begins at 349.
  // The gauges have cx and cy 0, so their x and y are the top-left corner. dz is added to the
  // panel's depth.
  float w, h, cx, cy, x, y, dz;
};
constexpr Layer kBackground = {800, 480, 400, 180, 400, 302, 0};
constexpr Layer kLayers[4] = {{102, 52, 51, 26, 400, 275, 0.001f},
                              {90, 60, 45, 30, 400, 255, 0.002f},
                              {50, 5, 0, 0, 358, 272, 0.003f},
                              {50, 5, 0, 0, 358, 277, 0.003f}};
// First sprite of each layer, as [row][layer]; the slot is added to it. Sprite 0 is the background
// and each row takes 24 sprites. Row 1, class picture, slot 1 is 31 + 1 = 32, and the reverse sum
// in BuildSprites, ((32 - 1) % 24) / 6, gives layer 1 again. The two must stay in step.
constexpr uint32_t kLayerFirst[2][4] = {{1, 7, 13, 19}, {25, 31, 37, 43}};

// The first two buttons stand side by side and the third midway between them, since
// ShowCommandButtons turns on either the pair or the third.
constexpr float kButtonX[3] = {615, 715, 665};
constexpr float kButtonY = 508.5f;
// Top-left corners of the looks, [button][group][look].
constexpr float kButtonLook[3][2][3][2] = {
    {{{0, 300}, {98, 300}, {196, 300}}, {{0, 374}, {98, 374}, {196, 374}}},
    {{{0, 337}, {98, 337}, {196, 337}}, {{0, 411}, {98, 411}, {196, 411}}},
    {{{294, 300}, {294, 337}, {294, 374}}, {{392, 300}, {392, 337}, {392, 374}}},
};

const char* const kConfirmLine1 =
    "\x95\x94\x91\xe0\x95\xd2\x90\xac\x82\xcc\x95\xcf\x8d\x58\x82\xf0\x8e\xc0\x8d\x73\x82\xb5\x82\xdc\x82\xb7\x81\x42";
const char* const kConfirmLine2 = "\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48";

// A code counts as failed when its top bit is set, the HRESULT convention, so small nonzero codes
// still pass as success.
bool Failed(uint32_t hr) { return (hr & 0x80000000u) != 0; }

// Takes the rectangle in pixels and divides by the texture size; the corners go in the order top
// left, bottom left, top right, bottom right. A null sprite is skipped.
void SetRectUV(Sprite* s, float x0, float y0, float x1, float y1, float tw, float th) {
  if (s) s->SetUV(x0 / tw, y0 / th, x0 / tw, y1 / th, x1 / tw, y0 / th, x1 / tw, y1 / th);
}

SpriteFrame SheetFrame(plat::Texture* t, float x, float y, float w, float h) {
  SpriteFrame f;
  f.pTexture = t;
  f.uv[0] = TexelUV(x, y, kSheetTex, kSheetTex);
  f.uv[1] = TexelUV(x, y + h, kSheetTex, kSheetTex);
  f.uv[2] = TexelUV(x + w, y, kSheetTex, kSheetTex);
  f.uv[3] = TexelUV(x + w, y + h, kSheetTex, kSheetTex);
  return f;
}

// Calls Show only on a change. The flag is compared with IsShown directly, so callers pass exactly
// 0 or 1.
void ShowSprite(Sprite* s, uint32_t flag) {
  if (s && s->IsShown() != flag) s->Show(flag);
}

// The class picture's cell for a class row; rows past the sheet's 21 cells have none.
bool ClassCell(uint8_t row, float* x, float* y) {
  if (row > 20) return false;
  *x = 90.0f * float(row % 5);
  *y = 60.0f * float(row / 5);
  return true;
}

}  // namespace

UnitOrganizePanel* CreateUnitOrganizePanel(GraphicsSystem* graph, GameData* data) {
  // Gives null when memory runs out instead of throwing, so the caller has to check the result.
  return new (std::nothrow) UnitOrganizePanel(graph, data);
}

void DestroyUnitOrganizePanel(UnitOrganizePanel* panel) { delete panel; }

// A failed load or build leaves m_bReady unset, and Render then draws nothing. FrameMove repeats
// both while m_RunState is 0.
UnitOrganizePanel::UnitOrganizePanel(GraphicsSystem* graph, GameData* data) : m_pGraph(graph), m_pGameData(data) {
  for (uint8_t& r : m_Recorded) r = kNone;
  m_pStatus = CreateShipStatusPanel(graph);
  if (m_pStatus) m_pStatus->m_bClassPicture = 1;
  if (LoadTextures() == 0 && BuildSprites() == 0) m_bReady = 1;
}

// The units, the facility, the game data and the graphics system are borrowed and are not freed
// here.
UnitOrganizePanel::~UnitOrganizePanel() {
  for (Button*& b : m_pButton) {
    DestroyButton(b);
    b = nullptr;
  }
  DestroyShipStatusPanel(m_pStatus);
  m_pStatus = nullptr;
  NQ_ReleaseTexture(m_pBackTex);
  NQ_ReleaseTexture(m_pSheetTex);
  for (Sprite*& s : m_pSprite) {
    delete s;
    s = nullptr;
  }
}

uint32_t UnitOrganizePanel::LoadTextures() {
  // A texture already held is kept, so a repeated call fetches just the one that failed before.
  if (!m_pBackTex) m_pBackTex = EntryTexture("sys001.png", kArchive);
  if (!m_pSheetTex) m_pSheetTex = EntryTexture("ssb999.png", kArchive);
  return m_pBackTex && m_pSheetTex ? 0 : plat::kFail;
}

// Fills the gaps only: sprites and buttons that exist are skipped, and a failure does not stop the
// loop. A later call can therefore finish a partial build. The textures must be loaded first.
uint32_t UnitOrganizePanel::BuildSprites() {
  if (!m_pBackTex || !m_pSheetTex) return plat::kFail;
  bool ok = true;
  for (uint32_t i = 0; i < kOrganizeSprites; ++i) {
    if (m_pSprite[i]) continue;
    const Layer& l = i == 0 ? kBackground : kLayers[((i - 1) % 24) / 6];
    Sprite* s = new (std::nothrow) Sprite(m_pGraph, l.w, l.h, l.cx, l.cy);
    // A sprite without its quad is useless for drawing, so it is dropped and its place stays null
    // for the next attempt.
    if (!s || !s->GetQuad()) {
      delete s;
      ok = false;
      continue;
    }
    m_pSprite[i] = s;
    if (i == 0) {
      s->SetTexture(m_pBackTex);
      SetRectUV(s, 0, 0, 800, 480, kBackTexW, kBackTexH);
    } else {
      s->SetTexture(m_pSheetTex);
      switch (((i - 1) % 24) / 6) {
        case 0: SetRectUV(s, 90, 240, 192, 292, kSheetTex, kSheetTex); break;
        case 1: SetRectUV(s, 270, 60, 360, 120, kSheetTex, kSheetTex); break;  // class row 8
        case 2: SetRectUV(s, 450, 60, 500, 65, kSheetTex, kSheetTex); break;
        default: SetRectUV(s, 450, 65, 500, 70, kSheetTex, kSheetTex); break;
      }
    }
  }
  for (uint32_t b = 0; b < kOrganizeButtons; ++b) {
    if (m_pButton[b]) continue;
    SpriteFrame whole = SheetFrame(m_pSheetTex, 0, 0, kSheetTex, kSheetTex);
    m_pButton[b] = CreateButton(m_pGraph, &whole, kButtonX[b], kButtonY, m_Z + 0.001f, 98, 37);
    if (!m_pButton[b]) {
      ok = false;
      continue;
    }
    for (uint32_t g = 0; g < 2; ++g)
      for (uint32_t k = 0; k < 3; ++k) {
        SpriteFrame f = SheetFrame(m_pSheetTex, kButtonLook[b][g][k][0], kButtonLook[b][g][k][1], 98, 37);
        m_pButton[b]->SetLook(g, k, &f, 98, 37);
      }
  }
  if (!ok) return plat::kFail;
  // Sprites get their first position here, once the whole set exists.
  SetDepth(m_Z);
  return 0;
}

uint32_t UnitOrganizePanel::SetDepth(float z) {
  m_Z = z;
  for (uint32_t i = 0; i < kOrganizeSprites; ++i) {
    if (!m_pSprite[i]) continue;
    const Layer& l = i == 0 ? kBackground : kLayers[((i - 1) % 24) / 6];
    m_pSprite[i]->SetPosition(l.x, l.y, z + l.dz);
  }
  return 0;
}

// With two units, row 0 moves 150 to the right and row 1 150 to the left; a single unit stays
// centred.
float UnitOrganizePanel::RowShift(uint32_t row) const {
  if (!m_bTwoRows) return 0;
  return row == 0 ? 150.0f : -150.0f;
}

// Slot 0 of a lone player unit lies at x 400 - 64 + 30 = 366, y 275 + 64 = 339; on the other side
// x is 400 + 64 + 30 = 494. A slot past 5 is treated as slot 0, and either output may be null.
void UnitOrganizePanel::SlotPosition(uint32_t row, uint32_t slot, float* x, float* y) const {
  const float sign = m_Side == kPlayerSide ? 1.0f : -1.0f;
  const SlotOffset& o = kSlot[slot < 6 ? slot : 0];
  if (x) *x = kLayers[0].x + sign * o.dx + o.skew + RowShift(row);
  if (y) *y = kLayers[0].y + o.dy;
}

void UnitOrganizePanel::FillEntry(SlotEntry& e, uint8_t ship, int32_t side) {
  e = SlotEntry{};
  // The index is stored before any check, so a lost, absent or unknown ship shows as an empty slot
  // while WriteBack still returns its number to the record.
  e.ship = ship;
  if (ship == kNone || !m_pGameData) return;
  const uint32_t count = side == kPlayerSide ? kOwnShipCount : kEnemyShipCount;
  if (ship >= count) return;  // an index from a save that names no ship: empty, kept as it is
  const ShipData& s = side == kPlayerSide ? m_pGameData->ownShips[ship] : m_pGameData->enemyShips[ship];
  if (s.absent || s.lost) return;
  e.empty = 0;
  e.classRow = s.stats.classIndex;
  e.strength = GaugeFill(s.stats.strength.cur, s.stats.strength.max);
  e.attackMaterial = GaugeFill(s.stats.attackMaterial.cur, s.stats.attackMaterial.max);
}

void UnitOrganizePanel::PickFirst(uint32_t row, uint32_t slot, int32_t side) {
  // Callers set m_Picked to -1 and then offer the slots in order; the first occupied one wins and
  // later calls do nothing. With no occupied slot m_Picked stays -1.
  if (m_Picked >= 0 || m_Entry[row][slot].empty) return;
  if (m_pStatus) {
    m_pStatus->Setup(kStatusShipAndCaptain, side, m_Entry[row][slot].ship, 20, 445, m_Z + 0.001f, 1, 0);
    m_pStatus->Show(0);
  }
  // Both rows share one number: row 1, slot 2 is 8. Dividing by 6 gives the row back and the
  // remainder gives the slot.
  m_Picked = int32_t(row * 6 + slot);
}

void UnitOrganizePanel::ShowRow(uint32_t row, uint32_t flag) {
  for (uint32_t layer = 0; layer < 4; ++layer)
    for (uint32_t s = 0; s < 6; ++s) ShowSprite(m_pSprite[kLayerFirst[row][layer] + s], flag);
}

// With the entries filled: laid out, the second row shown or not, and
// the opening started with nothing changed yet.
uint32_t UnitOrganizePanel::StartOpening(uint32_t secondRow) {
  Layout();
  // Layout handles only the rows in use, so a second row left over from an earlier two-unit
  // display has to be hidden here.
  ShowRow(1, secondRow);
  m_Step = kOrganizeOpening;
  m_Counter = 0;
  m_bChanged = 0;
  return 0;
}

// The record is kept by pointer until WriteBack, so it must outlive the display. A null unit hides
// the status panel and leaves the previous contents in place.
uint32_t UnitOrganizePanel::ShowUnit(UnitRecord* unit, int32_t side) {
  if (!unit) {
    if (m_pStatus) m_pStatus->Show(0);
    return plat::kFail;
  }
  m_Side = side;
  m_UnitMode = 1;
  m_Picked = -1;
  m_pUnit[0] = unit;
  m_pUnit[1] = nullptr;
  m_pFacility = nullptr;
  m_bTwoRows = 0;
  for (uint32_t s = 0; s < 6; ++s) {
    FillEntry(m_Entry[0][s], unit->ships[s], side);
    m_Entry[1][s] = SlotEntry{};
    PickFirst(0, s, side);
    // The numbers as they were on opening; WriteBack compares against them to set m_bChanged.
    m_Recorded[s] = unit->ships[s];
    m_Recorded[6 + s] = kNone;
  }
  return StartOpening(0);
}

uint32_t UnitOrganizePanel::ShowFacility(FacilityRecord* facility) {
  if (m_pStatus) m_pStatus->Show(0);
  if (!facility) return plat::kFail;
  m_Side = facility->owner == 1 ? 1 : 0;
  m_UnitMode = 0;
  // The facility uses slot 1 of row 0 as its one entry. Marking it as picked makes Render draw its
  // frame lit, and Layout puts that slot in the centre.
  m_Picked = 1;
  m_pUnit[0] = m_pUnit[1] = nullptr;
  m_pFacility = facility;
  m_bTwoRows = 0;
  for (auto& row : m_Entry)
    for (SlotEntry& e : row) e = SlotEntry{};
  SlotEntry& e = m_Entry[0][1];
  e.empty = 0;
  e.classRow = facility->stats.classIndex;
  e.strength = GaugeFill(facility->stats.strength.cur, facility->stats.strength.max);
  e.attackMaterial = GaugeFill(facility->stats.attackMaterial.cur, facility->stats.attackMaterial.max);
  if (m_pStatus) {
    m_pStatus->Setup(kStatusFacilityUnderCaptain, m_Side, uint8_t(FacilityRecordToIndex(facility)), 20, 445,
                     m_Z + 0.001f, 1, 0);
    m_pStatus->Show(0);
  }
  return StartOpening(0);
}

uint32_t UnitOrganizePanel::ShowTwoUnits(UnitRecord* a, UnitRecord* b) {
  if (m_pStatus) m_pStatus->Show(0);
  if (!a || !b) return plat::kFail;
  m_Side = kPlayerSide;
  m_UnitMode = 1;
  m_Picked = -1;
  // Both pointers must be set before the loop, which reads the ships through m_pUnit.
  m_pUnit[0] = a;
  m_pUnit[1] = b;
  m_pFacility = nullptr;
  m_bTwoRows = 1;
  for (uint32_t r = 0; r < 2; ++r)
    for (uint32_t s = 0; s < 6; ++s) {
      FillEntry(m_Entry[r][s], m_pUnit[r]->ships[s], kPlayerSide);
      m_Recorded[r * 6 + s] = m_pUnit[r]->ships[s];
      PickFirst(r, s, kPlayerSide);
    }
  return StartOpening(1);
}

uint32_t UnitOrganizePanel::SetActive(uint32_t flag) {
  m_bShown = m_bRunning = flag;
  return 0;
}

// Puts position, colour and visibility back to their resting values. Render relies on this each
// frame: without it the drag offset would add up and the drag colour would stay after the drop.
uint32_t UnitOrganizePanel::Layout() {
  if (!m_pSprite[0]) return plat::kFail;
  for (uint32_t r = 0; r < Rows(); ++r)
    for (uint32_t s = 0; s < 6; ++s) {
      float x = 0, y = 0;
      SlotPosition(r, s, &x, &y);
      const bool facility = m_UnitMode == 0;
      // A facility drops the slot offset, so its slot 1 sits at the layer's base position instead
      // of 64 to the side.
      const float dx = facility ? 0 : x - kLayers[0].x, dy = facility ? 0 : y - kLayers[0].y;
      for (uint32_t layer = 0; layer < 4; ++layer) {
        Sprite* sp = m_pSprite[kLayerFirst[r][layer] + s];
        if (!sp) continue;
        if (facility && s != 1) {
          ShowSprite(sp, 0);
          continue;
        }
        sp->SetPosition(kLayers[layer].x + dx, kLayers[layer].y + dy, m_Z + kLayers[layer].dz);
        sp->SetColour(0xFFFFFFFF);
        ShowSprite(sp, 1);
      }
    }
  return 0;
}

// Returns row * 6 + slot under the mouse, or -1, and also stores it in m_DropTarget, which Render
// lights. The rectangle has to match the drawn frame: slot 0 of a lone player unit spans x 315 to
// 417 and y 313 to 365, around its centre at 366, 339.
int32_t UnitOrganizePanel::HitSlot(uint32_t occupiedOnly) {
  const float sign = m_Side == kPlayerSide ? 1.0f : -1.0f;
  for (uint32_t r = 0; r < Rows(); ++r)
    for (uint32_t s = 0; s < 6; ++s) {
      if (occupiedOnly && m_Entry[r][s].empty) continue;
      const SlotOffset& o = kSlot[s];
      const int32_t left = int32_t(400 + sign * o.dx + o.skew - 51) + int32_t(RowShift(r));
      const int32_t top = int32_t(275 + o.dy - 26);
      if (NQ_IsMouseInRect(left, top, left + 102, top + 52, 1)) {
        m_DropTarget = int32_t(r * 6 + s);
        return m_DropTarget;
      }
    }
  m_DropTarget = -1;
  return -1;
}

void UnitOrganizePanel::ShowCommandButtons() {
  Button* pair[2] = {m_pButton[0], m_pButton[1]};
  Button* close[1] = {m_pButton[2]};
  // Only a player's unit can be rearranged; the other side's units and facilities get the single
  // third button.
  const bool editable = m_Side == kPlayerSide && m_UnitMode == 1;
  for (Button* b : m_pButton)
    if (!b) return;
  ShowButtons(pair, 2, editable ? 1 : 0);
  ShowButtons(close, 1, editable ? 0 : 1);
}

void UnitOrganizePanel::HideCommandButtons() {
  for (Button* b : m_pButton)
    if (!b) return;
  ShowButtons(m_pButton, kOrganizeButtons, 0);
}

void UnitOrganizePanel::ShowPickedShip() {
  if (m_Picked < 0 || !m_pStatus) return;
  m_pStatus->LoadCaptainFace(m_Entry[m_Picked / 6][m_Picked % 6].ship, 0);
}

// Covers each slot, moved or not. m_bChanged compares final places with the opening ones, so a
// ship dragged away and back counts as no change.
void UnitOrganizePanel::WriteBack() {
  if (m_Side != kPlayerSide) return;
  for (uint32_t r = 0; r < Rows(); ++r) {
    if (!m_pUnit[r]) continue;
    for (uint32_t s = 0; s < 6; ++s) {
      const uint8_t ship = m_Entry[r][s].ship;
      m_pUnit[r]->ships[s] = ship;
      if (ship != m_Recorded[r * 6 + s]) m_bChanged = 1;
    }
  }
}

void UnitOrganizePanel::StepChoosing() {
  // Buttons come before slots, so a click on a button cannot also start a drag in the same frame.
  const int32_t clicked = m_pButton[0] ? FindClickedButton(m_pButton, kOrganizeButtons) : -1;
  if (clicked >= 0) {
    m_Clicked = clicked;
    DeactivateButtons(m_pButton, kOrganizeButtons, clicked);
    m_Step = kOrganizeButton;
    return;
  }
  // A facility has no slots to choose from.
  if (m_UnitMode != 1) return;
  const int32_t slot = HitSlot(1);
  if (slot >= 0) {
    // The sound plays when the mouse enters another slot, not on each frame it rests there.
    if (slot != m_Hovered) UiPlaySE(0);
    if (NQ_GetMouseButton(0, kInputPressed)) {
      // Slots of the other side can be picked to view the ship, but only the player's start a
      // drag. The start point is saved because Render moves the picture by the distance from it.
      if (m_Side == kPlayerSide) {
        NQ_GetMousePos(&m_DragStartX, &m_DragStartY, 1);
        m_MouseX = m_DragStartX;
        m_MouseY = m_DragStartY;
        m_Step = kOrganizeDragging;
        UiPlaySE(7);
        if (m_pButton[0]) DeactivateButtons(m_pButton, kOrganizeButtons, -1);
      } else {
        UiPlaySE(1);
      }
      m_Picked = slot;
      ShowPickedShip();
    }
  }
  m_Hovered = slot;
}

void UnitOrganizePanel::StepDragging() {
  NQ_GetMousePos(&m_MouseX, &m_MouseY, 1);
  // Empty slots count here, unlike in StepChoosing, so a ship can be moved into a gap.
  const int32_t target = HitSlot(0);
  if (target != m_Hovered && target != -1) UiPlaySE(0);
  if (NQ_GetMouseButton(0, kInputUp)) {
    if (target >= 0 && m_Picked >= 0) {
      // The whole entries trade places, also across the two rows. Dropping slot 2 on slot 4 puts
      // each in the other's place and m_Picked follows to 4. A release outside the slots changes
      // nothing, and one on the own slot swaps the entry with itself.
      SlotEntry& a = m_Entry[m_Picked / 6][m_Picked % 6];
      SlotEntry& b = m_Entry[target / 6][target % 6];
      const SlotEntry t = a;
      a = b;
      b = t;
      m_Picked = target;
    }
    if (m_pButton[0]) ActivateButtons(m_pButton, kOrganizeButtons);
    m_Step = kOrganizeChoosing;
  }
  m_Hovered = target;
}

void UnitOrganizePanel::StepButton() {
  Button* b = m_Clicked >= 0 && m_Clicked < int32_t(kOrganizeButtons) ? m_pButton[m_Clicked] : nullptr;
  // The step holds until the pressed button is no longer busy.
  if (b && b->m_bBusy) return;
  // Button 0 asks for confirmation. The other buttons close without WriteBack, so the rearranged
  // entries never reach the records.
  if (m_Clicked == 0) {
    m_Step = kOrganizeConfirming;
    SceneBase* scene = GlueScene();
    if (scene && scene->m_pConfirm) scene->m_pConfirm->Open3(0, 0, kConfirmLine1, kConfirmLine2, "", 250);
    return;
  }
  // The two-unit display closes at once; the others go through the shrinking animation.
  if (m_bTwoRows) {
    m_Step = kOrganizeClosed;
    m_bRunning = 0;
  } else {
    m_Step = kOrganizeClosing;
  }
  m_Counter = 0;
  if (m_pStatus) m_pStatus->Show(0);
  HideCommandButtons();
}

void UnitOrganizePanel::StepConfirming() {
  SceneBase* scene = GlueScene();
  int32_t answer = 1;  // without a dialog nothing is confirmed
  // A nonzero return means no answer yet, and the panel waits in this step. Answer 0 confirms;
  // another value returns to choosing with the dragged order kept.
  if (scene && scene->m_pConfirm && scene->m_pConfirm->GetResult(&answer)) return;
  if (answer != 0) {
    m_Step = kOrganizeChoosing;
    ShowCommandButtons();
    return;
  }
  WriteBack();
  if (m_pStatus) m_pStatus->Show(0);
  if (m_bTwoRows) {
    m_Step = kOrganizeClosed;
    m_bRunning = 0;
  } else {
    m_Step = kOrganizeClosing;
  }
  m_Counter = 0;
  HideCommandButtons();
}

uint32_t UnitOrganizePanel::FrameMove() {
  // Until textures and sprites are complete, each call tries again and runs no step. Success
  // restarts the opening from count 0.
  if (m_RunState == 0) {
    if (LoadTextures() == 0 && BuildSprites() == 0) {
      m_RunState = 1;
      m_Step = kOrganizeOpening;
      m_Counter = 0;
      m_bReady = 1;
    }
    return 0;
  }
  switch (m_Step) {
    case kOrganizeOpening:
      // Count 0 occurs once per opening, so the sound plays once. The closing step does the same.
      if (m_Counter == 0) UiPlaySE(3);
      m_bRunning = 1;
      if (++m_Counter >= kOrganizeFrames) {
        m_Step = kOrganizeChoosing;
        if (m_pStatus) m_pStatus->Show(1);
        ShowCommandButtons();
      }
      break;
    case kOrganizeChoosing: StepChoosing(); break;
    case kOrganizeDragging: StepDragging(); break;
    case kOrganizeButton: StepButton(); break;
    case kOrganizeConfirming: StepConfirming(); break;
    case kOrganizeClosing:
      if (m_Counter == 0) UiPlaySE(4);
      if (++m_Counter >= kOrganizeFrames) {
        m_Step = kOrganizeClosed;
        m_bRunning = 0;
      }
      break;
    default: m_bRunning = 0; break;
  }
  if (m_pStatus) m_pStatus->FrameMove();
  for (Button* b : m_pButton)
    if (b) b->FrameMove();
  return 0;
}

uint32_t UnitOrganizePanel::Render() {
  // m_bReady is set only after BuildSprites succeeded, which is why the background sprite is used
  // below without a null check.
  if (!m_bShown || !m_bReady) return 0;
  Layout();
  for (uint32_t r = 0; r < Rows(); ++r)
    for (uint32_t s = 0; s < 6; ++s) {
      if (m_UnitMode == 0 && s != 1) continue;
      const int32_t index = int32_t(r * 6 + s);
      const SlotEntry& e = m_Entry[r][s];
      const bool lit = index == m_Picked || index == m_DropTarget;
      // The sheet holds four frames of width 102 in a line: player plain at 90 and lit at 192,
      // other side plain at 294 and lit at 396.
      const float fx = (m_Side == kPlayerSide ? 90.0f : 294.0f) + (lit ? 102.0f : 0.0f);
      SetRectUV(m_pSprite[kLayerFirst[r][0] + s], fx, 240, fx + 102, 292, kSheetTex, kSheetTex);
      Sprite* cls = m_pSprite[kLayerFirst[r][1] + s];
      Sprite* g1 = m_pSprite[kLayerFirst[r][2] + s];
      Sprite* g2 = m_pSprite[kLayerFirst[r][3] + s];
      float cx = 0, cy = 0;
      if (e.empty) {
        // Layout has just shown every layer of the slot, so an empty one must hide its picture and
        // gauges again, leaving the bare frame.
        ShowSprite(cls, 0);
        ShowSprite(g1, 0);
        ShowSprite(g2, 0);
        continue;
      }
      if (ClassCell(e.classRow, &cx, &cy)) SetRectUV(cls, cx, cy, cx + 90, cy + 60, kSheetTex, kSheetTex);
      else ShowSprite(cls, 0);  // a class row without a picture
      if (g1) g1->SetScale(e.strength, 1);
      if (g2) g2->SetScale(e.attackMaterial, 1);
    }
  if (m_Step == kOrganizeDragging && m_Picked >= 0) {
    const uint32_t r = uint32_t(m_Picked / 6), s = uint32_t(m_Picked % 6);
    const float dx = float(m_MouseX - m_DragStartX), dy = float(m_MouseY - m_DragStartY);
    // Starts at layer 1, so the frame stays in its slot while picture and gauges follow the mouse.
    for (uint32_t layer = 1; layer < 4; ++layer) {
      Sprite* sp = m_pSprite[kLayerFirst[r][layer] + s];
      if (!sp) continue;
      float x, y, z;
      sp->GetPosition(&x, &y, &z);
      // The extra 0.004 takes the picture from 0.002 to 0.006, past the 0.003 of the gauges at
      // rest.
      sp->SetPosition(x + dx, y + dy, m_Z + kLayers[layer].dz + 0.004f);
      sp->SetColour(kDragColour);
    }
  }
  Sprite* back = m_pSprite[0];
  if (m_Step == kOrganizeOpening || m_Step == kOrganizeClosing) {
    // The closing count runs backwards, so the same curve serves both animations.
    const float n = float(m_Step == kOrganizeOpening ? m_Counter : kOrganizeFrames - m_Counter);
    // Each count adds 4.5 degrees. At 10 the angle is 45: the width is already 0.71 of full size,
    // the height only about 0.025. The panel thus opens as a thin line first and reaches full size
    // at 90 degrees.
    const float a = 4.5f * n * 3.14159265f / 180.0f;
    const float c = 1 - std::cos(a);
    back->SetScale(std::sin(a), c * c * c);
    ShowSprite(back, 1);
    back->Render();
  } else if (m_Step != kOrganizeClosed) {
    back->SetScale(1, 1);
    ShowSprite(back, 1);
    for (Sprite* s : m_pSprite)
      if (s) s->Render();
  }
  if (m_pStatus) m_pStatus->Render();
  for (Button* b : m_pButton)
    if (b) b->Render();
  return 0;
}

// Runs one device phase over sprites, status panel and buttons, and stops at the first failure,
// leaving the later parts untouched. The order of the table must match the case numbers below: 0
// init, 1 restore, 2 delete, 3 invalidate. The device is used in phase 0 only, so the other
// callers pass null.
uint32_t UnitOrganizePanel::ForEachPart(uint32_t phase, plat::Device* device) {
  static constexpr uint32_t (Sprite::*kSpritePhase[4])() = {&Sprite::InitDeviceObjects, &Sprite::RestoreDeviceObjects,
                                                          &Sprite::DeleteDeviceObjects,
                                                          &Sprite::InvalidateDeviceObjects};
  for (Sprite* s : m_pSprite)
    if (s) {
      const uint32_t hr = (s->*kSpritePhase[phase])();
      if (Failed(hr)) return hr;
    }
  auto run = [phase, device](auto* part) -> uint32_t {
    switch (phase) {
      case 0: return part->InitDeviceObjects(device);
      case 1: return part->RestoreDeviceObjects();
      case 2: return part->DeleteDeviceObjects();
      default: return part->InvalidateDeviceObjects();
    }
  };
  if (m_pStatus) {
    const uint32_t hr = run(m_pStatus);
    if (Failed(hr)) return hr;
  }
  for (Button* b : m_pButton)
    if (b) {
      const uint32_t hr = run(b);
      if (Failed(hr)) return hr;
    }
  return 0;
}

uint32_t UnitOrganizePanel::InitDeviceObjects(plat::Device* device) { return ForEachPart(0, device); }
uint32_t UnitOrganizePanel::RestoreDeviceObjects() { return ForEachPart(1, nullptr); }
uint32_t UnitOrganizePanel::DeleteDeviceObjects() { return ForEachPart(2, nullptr); }
uint32_t UnitOrganizePanel::InvalidateDeviceObjects() { return ForEachPart(3, nullptr); }
