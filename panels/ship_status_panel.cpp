/*
 * Shows a ship or facility and a captain as two boxes of sprites, with a class picture beside
 * them. Setup binds a kind, side and index to game records, builds the boxes that kind needs,
 * places them and loads their pictures. Show then decides from the bound records what is visible,
 * greyed or hidden, and keeps the result in flags. While the panel is shown, FrameMove rereads the
 * records for gauges, digits and names, so changed values appear without a new Setup. The record
 * pointers are borrowed from the game data, while the sprites and the three textures are released
 * by the panel.
 */
#include "panels/ship_status_panel.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/nq_diag.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "panels/panel_gauge.h"
#include "platform/gfx_device.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

namespace {

constexpr const char* kDataArchive = "data\\data.vlt";
constexpr const char* kClassArchive = "data\\quorvel.vlt";
constexpr uint32_t kPlayer = 1;

// Captain box layout: size, offset, depth.
struct Place {
  float w, h, dx, dy, dz;
};
// By index: 0 is the frame, 1 and 2 the gauges, 3 the morale mark, 4 the partner mark, 5 the face,
// 6 to 8 the first number and 9 to 11 the second. Other methods address the sprites by these
// indices, so the order must not change. The small depth steps keep overlapping layers at
// different depths.
constexpr Place kCaptainPlace[kCaptainBoxSprites] = {
    {300, 64, 0, 0, 0},         {40, 8, 102, 23, 0.00002f},  {40, 8, 178, 23, 0.00002f},
    {110, 25, 76, 37, 0.00001f}, {110, 25, 183, 37, 0.00001f}, {64, 64, 6, 0, 0.00001f},
    {9, 12, 102, 21, 0.00003f},  {9, 12, 111, 21, 0.00003f},  {9, 12, 120, 21, 0.00003f},
    {9, 12, 178, 21, 0.00003f},  {9, 12, 187, 21, 0.00003f},  {9, 12, 196, 21, 0.00003f},
};
constexpr float kColumnX[3] = {102, 178, 254};
constexpr float kNumberRowY[3] = {21, 34, 49};

// Computes the ship box layout by index: 0 is the frame, 1 to 6 the gauges in two rows of three, 7
// the portrait, and from 8 on nine numbers of three digits each. Sprite 20 gives n = 4 and d = 0,
// so it is the first digit of the middle number, at x 178 and y 34.
Place ShipPlace(uint32_t i) {
  if (i == 0) return {300, 64, 0, 0, 0};
  if (i <= 6) return {40, 8, kColumnX[(i - 1) % 3], i <= 3 ? 23.0f : 51.0f, 0.00002f};
  if (i == 7) return {64, 64, 6, 0, 0.00001f};
  const uint32_t n = (i - 8) / 3, d = (i - 8) % 3;
  return {9, 12, kColumnX[n % 3] + 9.0f * float(d), kNumberRowY[n / 3], 0.00003f};
}

// Result codes with the top bit set, such as 0x80004005, count as failures.
bool Failed(uint32_t hr) { return (hr & 0x80000000u) != 0; }

void ApplyAtlas(Sprite* s, uint32_t entry) {
  // A sprite whose allocation failed is null, so callers can pass box entries on without testing
  // them.
  if (!s) return;
  s->SetTexture(UiSheet(kAtlasSheet).pTexture);
  Point2 c[4];
  GetAtlasUV(entry, &c[0], &c[1], &c[2], &c[3]);
  s->SetUV(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y);
}

Sprite* MakeSprite(GraphicsSystem* g, float w, float h) { return new (std::nothrow) Sprite(g, w, h, 0, 0); }

void ShowSprite(Sprite* s, uint32_t flag) {
  // Show is called just when the state changes, so setting the same visibility again costs nothing
  // more.
  if (s && s->IsShown() != flag) s->Show(flag);
}

const char* FallbackFace(int32_t side) { return side == int32_t(kPlayer) ? "sys\\ge00.png" : "sys\\ge01.png"; }

}  // namespace

// Maps three runs of rows to codes starting at 0, 100 and 200: row 7 gives sig007.png, row 8
// sig100.png and row 20 sig206.png. From row 21 on the result is null and out is not written.
const char* ClassPictureName(uint32_t row, char* out, uint32_t size) {
  uint32_t code;
  if (row < 8) code = row;
  else if (row < 14) code = 100 + (row - 8);
  else if (row < 21) code = 200 + (row - 14);
  else return nullptr;
  std::snprintf(out, size, "sig%03u.png", code);
  return out;
}

// Expects three consecutive sprite pointers, hundreds place first in the layout. Null entries are
// skipped when the sheet is set, and the whole array then goes to SetDigits3.
uint32_t SetStatusDigits(Sprite* const* sprites, uint16_t value, uint32_t style) {
  if (!sprites) return plat::kFail;
  plat::Texture* sheet = UiSheet(kAtlasSheet).pTexture;
  for (int i = 0; i < 3; ++i)
    if (sprites[i]) sprites[i]->SetTexture(sheet);
  return SetDigits3(sprites, style, value);
}

uint32_t PlaceStatusDigits(Sprite* const* sprites, float x, float y, float z) {
  if (!sprites) return plat::kFail;
  // The step of 9 matches the digit width and spacing in both box layouts.
  for (int i = 0; i < 3; ++i)
    if (sprites[i]) sprites[i]->SetPosition(x + 9.0f * float(i), y, z);
  return 0;
}

ShipStatusPanel* CreateShipStatusPanel(GraphicsSystem* graph) { return new (std::nothrow) ShipStatusPanel(graph); }

void DestroyShipStatusPanel(ShipStatusPanel* panel) { delete panel; }

ShipStatusPanel::ShipStatusPanel(GraphicsSystem* graph) : m_pGraph(graph) { Reset(); }

ShipStatusPanel::~ShipStatusPanel() { Release(); }

// Clears the binding and placement but leaves sprites, textures and m_bClassPicture alone, so a
// repeated Setup can reuse the boxes that exist.
void ShipStatusPanel::Reset() {
  m_bShown = 0;
  m_X = m_Y = m_Z = 0;
  m_Kind = 0;
  m_Index = kNone;
  m_Captain = kNone;
  m_Side = 1;
  m_Grey = 0;
  m_Shift = 0;
  for (int i = 0; i < 3; ++i) m_ShipPos[i] = m_CaptainPos[i] = 0;
  m_pChara = nullptr;
  m_pCharaName = nullptr;
  m_pShipRecord = nullptr;
  m_pFacility = nullptr;
  m_pStats = nullptr;
  m_ClassRow = 0;
}

void ShipStatusPanel::Release() {
  NQ_ReleaseTexture(m_pPortraitTex);
  NQ_ReleaseTexture(m_pFaceTex);
  NQ_ReleaseTexture(m_pClassTex);
  // Nulling the pointers lets Release run again, as it does when the destructor follows a failed
  // Setup.
  m_pPortraitTex = m_pFaceTex = m_pClassTex = nullptr;
  DeleteShipBox();
  DeleteCaptainBox();
  delete m_pClass;
  m_pClass = nullptr;
}

void ShipStatusPanel::DeleteShipBox() {
  for (Sprite*& s : m_pShip) {
    delete s;
    s = nullptr;
  }
  // These flags describe the sprites just deleted and must not outlive them.
  m_bShipDetails = m_bShipGreyed = m_bShipDetailsHidden = 0;
}

void ShipStatusPanel::DeleteCaptainBox() {
  for (Sprite*& s : m_pCaptain) {
    delete s;
    s = nullptr;
  }
  m_bCaptainName = m_bCaptainGreyed = m_bCaptainDetailsHidden = 0;
}

uint32_t ShipStatusPanel::GetRatingLevel(const CharaWork& captain) {
  // The result is an atlas entry that ApplyLooks puts on captain sprite 3: morale 39 gives 6, 40
  // and 69 give 7, and 70 gives 8.
  return captain.morale < 40 ? 6 : captain.morale < 70 ? 7 : 8;
}

// Looks up the records for m_Kind, m_Index and m_Side. An index without a record is turned into
// kNone and still succeeds, which gives an empty panel; just an unknown kind fails. The pointers
// are cleared first so that nothing from an earlier binding remains after an early return.
uint32_t ShipStatusPanel::Bind() {
  m_pChara = nullptr;
  m_pCharaName = nullptr;
  m_pShipRecord = nullptr;
  m_pFacility = nullptr;
  m_pStats = nullptr;
  m_ClassRow = 0;
  switch (m_Kind) {
    case kStatusShipAndCaptain:
    case kStatusShip:
      m_Captain = kNone;
      if (m_Index == kNone) return 0;
      m_pShipRecord = GetShipData(m_Index, uint32_t(m_Side));
      if (!m_pShipRecord) {  // an index no record answers to counts as none
        m_Index = kNone;
        return 0;
      }
      m_pStats = &m_pShipRecord->stats;
      m_ClassRow = m_pStats->classIndex;
      // A ship shown alone stops here, so m_pChara stays null and m_Captain stays kNone.
      if (m_Kind == kStatusShip) return 0;
      m_Captain = uint8_t(GetCaptainIndex(m_Index, uint32_t(m_Side)));
      m_pChara = GetCharaWork(m_Captain, uint32_t(m_Side));
      if (!m_pChara) m_Captain = kNone;
      break;
    case kStatusCaptain:
      m_Captain = m_Index;
      m_pChara = GetCharaWork(m_Index, uint32_t(m_Side));
      if (!m_pChara) m_Captain = m_Index = kNone;
      break;
    case kStatusFacilityUnderCaptain:
    case kStatusFacility:
      m_pFacility = GetFacilityRecord(m_Index);
      if (!m_pFacility) {
        m_Index = kNone;
        return 0;
      }
      m_pStats = &m_pFacility->stats;
      m_ClassRow = m_pStats->classIndex;
      // The owner overrides the side passed to Setup, so the frame colour and the player tests
      // follow who holds the facility now.
      m_Side = m_pFacility->owner == kPlayer ? 1 : 0;
      break;
    default:
      return plat::kFail;
  }
  if (m_pChara) m_pCharaName = m_pChara->name;
  return 0;
}

void ShipStatusPanel::BuildCaptainBox() {
  if (HasCaptainBox()) return;
  for (uint32_t i = 0; i < kCaptainBoxSprites; ++i) {
    const Place& p = kCaptainPlace[i];
    m_pCaptain[i] = MakeSprite(m_pGraph, p.w, p.h);
    // Sprites 1 and 2 are gauges, whose horizontal scale is set from the captain's values in
    // UpdateGauges.
    if (m_pCaptain[i] && i != 1 && i != 2) m_pCaptain[i]->SetScale(1, 1);
  }
  ApplyAtlas(m_pCaptain[0], m_Side == int32_t(kPlayer) ? 4 : 5);
  ApplyAtlas(m_pCaptain[1], 0);
  ApplyAtlas(m_pCaptain[2], 0);
  // Sprite 3 gets no picture here because it depends on morale and is chosen in ApplyLooks; the
  // face and the digits are also textured later.
  ApplyAtlas(m_pCaptain[4], 9);
}

void ShipStatusPanel::BuildShipBox() {
  if (HasShipBox()) return;
  for (uint32_t i = 0; i < kShipBoxSprites; ++i) {
    const Place p = ShipPlace(i);
    m_pShip[i] = MakeSprite(m_pGraph, p.w, p.h);
    // Sprites 1 to 6 are left out because UpdateGauges scales them by their fill.
    if (m_pShip[i] && (i == 0 || i >= 7)) m_pShip[i]->SetScale(1, 1);
  }
  ApplyAtlas(m_pShip[0], m_Side == int32_t(kPlayer) ? 2 : 3);
  for (uint32_t i = 1; i <= 6; ++i) ApplyAtlas(m_pShip[i], i <= 3 ? 0 : 1);
}

uint32_t ShipStatusPanel::Setup(uint8_t kind, int32_t side, uint8_t index, float x, float y, float z, uint32_t shown,
                                uint8_t grey) {
  // Must come before the fields are stored, since it would clear them, and before Bind, which
  // works from them.
  Reset();
  m_Kind = kind;
  m_Side = side;
  m_Index = index;
  m_X = x;
  m_Y = y;
  m_Z = z;
  m_bShown = shown;
  m_Grey = grey;
  m_Shift = 0;
  if (Failed(Bind())) {
    Release();
    return plat::kFail;
  }
  if (kind == kStatusShipAndCaptain || kind == kStatusFacilityUnderCaptain || kind == kStatusCaptain) {
    BuildCaptainBox();
    // Makes room for the captain box above: the ship box and its name are drawn lower by this
    // amount.
    m_Shift = kShipBoxShift;
    if (kind == kStatusCaptain) DeleteShipBox();
  }
  // This is a range test, so it depends on the numeric order of the kind values; reordering them
  // would change which kinds get a ship box.
  if (kind >= kStatusShipAndCaptain && kind <= kStatusShip) {
    BuildShipBox();
    // No shift means that no captain box belongs to this kind, so one left from an earlier Setup
    // is removed.
    if (m_Shift == 0) DeleteCaptainBox();
  }
  if (!m_pClass) m_pClass = MakeSprite(m_pGraph, 196, 128);
  // Placing needs the finished boxes and the final m_Shift, so it follows both.
  SetPosition(x, y, z, 0);
  // The binding is fresh, so it is kept. The result is ignored: a picture that cannot be loaded
  // does not make Setup fail.
  LoadCaptainFace(index, 1);
  return 0;
}

uint32_t ShipStatusPanel::SetPosition(float x, float y, float z, int32_t skip) {
  m_X = x;
  m_Y = y;
  m_Z = z;
  // A skip of 4 leaves the captain box where it is and 5 leaves the ship box. The panel position
  // and the class picture move in either case.
  if (HasCaptainBox() && skip != 4) {
    for (uint32_t i = 0; i < kCaptainBoxSprites; ++i)
      if (m_pCaptain[i]) m_pCaptain[i]->SetPosition(x + kCaptainPlace[i].dx, y + kCaptainPlace[i].dy, z + kCaptainPlace[i].dz);
    // Remembers where this box really went, which differs from m_X to m_Z after a skipped move;
    // QueueNames places the name from it.
    m_CaptainPos[0] = x;
    m_CaptainPos[1] = y;
    m_CaptainPos[2] = z;
  }
  if (HasShipBox() && skip != 5) {
    for (uint32_t i = 0; i < kShipBoxSprites; ++i) {
      const Place p = ShipPlace(i);
      if (m_pShip[i]) m_pShip[i]->SetPosition(x + p.dx, y + m_Shift + p.dy, z + p.dz);
    }
    // Stored without m_Shift, which QueueNames adds again for the ship's name.
    m_ShipPos[0] = x;
    m_ShipPos[1] = y;
    m_ShipPos[2] = z;
  }
  if (m_pClass) m_pClass->SetPosition(x + 308, y + 1, z);
  return 0;
}

uint32_t ShipStatusPanel::GetPosition(float* x, float* y, float* z) const {
  if (x) *x = m_X;
  if (y) *y = m_Y;
  if (z) *z = m_Z;
  return 0;
}

// Rebinds the record alone: the captain, the class row and the loaded pictures stay as they were.
// An index without a record leaves m_Index at kNone and still returns 0.
uint32_t ShipStatusPanel::SetShipIndex(uint8_t index) {
  m_pShipRecord = nullptr;
  m_pStats = nullptr;
  m_Index = kNone;
  if (index == kNone) return 0;
  m_pShipRecord = GetShipData(index, uint32_t(m_Side));
  if (m_pShipRecord) {
    m_Index = index;
    m_pStats = &m_pShipRecord->stats;
  }
  return 0;
}

// Changes the bound captain but not the face texture, which LoadCaptainFace loads.
uint32_t ShipStatusPanel::SetCaptainIndex(uint8_t index) {
  m_Captain = kNone;
  m_pChara = nullptr;
  m_pCharaName = nullptr;
  if (index == kNone) return 0;
  m_pChara = GetCharaWork(index, uint32_t(m_Side));
  if (m_pChara) {
    m_Captain = index;
    m_pCharaName = m_pChara->name;
  }
  return 0;
}

// True for a player's panel with no captain bound. The facility kind with a captain box is
// excepted, since Bind does not look up a captain for it.
bool ShipStatusPanel::NoPlayerCaptain() const {
  return m_Side == int32_t(kPlayer) && m_Kind != kStatusFacilityUnderCaptain && !m_pChara;
}

uint32_t ShipStatusPanel::Show(uint32_t flag) {
  m_bShown = flag;
  if (!flag) {
    if (HasCaptainBox()) {
      // With the flag clear, neither a name nor numbers are taken from the captain.
      m_bCaptainName = 0;
      for (Sprite* s : m_pCaptain) ShowSprite(s, 0);
    }
    if (HasShipBox()) {
      m_bShipDetails = 0;
      for (Sprite* s : m_pShip) ShowSprite(s, 0);
    }
    ShowSprite(m_pClass, 0);
    return 0;
  }
  const bool player = m_Side == int32_t(kPlayer);
  if (HasCaptainBox()) {
    m_bCaptainGreyed = m_bCaptainDetailsHidden = 0;
    // Grey 0 derives the look from the records, 1 greys the box and hides its details, and 2 greys
    // it but keeps them.
    if (m_Grey == 0) {
      const bool shipLost = m_pShipRecord && m_Kind != kStatusFacilityUnderCaptain && m_Kind != kStatusFacility &&
                            m_pShipRecord->lost;
      m_bCaptainGreyed = NoPlayerCaptain() || shipLost || (m_pFacility && m_pFacility->lost) ||
                         (m_pChara && m_pChara->lost);
    } else if (m_Grey == 1) {
      m_bCaptainGreyed = m_bCaptainDetailsHidden = 1;
    } else if (m_Grey == 2) {
      m_bCaptainGreyed = 1;
    }
    const uint32_t colour = m_bCaptainGreyed ? kStatusGreyColour : 0xFFFFFFFF;
    for (Sprite* s : m_pCaptain)
      if (s) s->SetColour(colour);
    ShowSprite(m_pCaptain[0], 1);
    // The digits stay visible even without a captain; UpdateDigits then gives them kBlankNumber.
    for (uint32_t i = 6; i < 12; ++i) ShowSprite(m_pCaptain[i], 1);
    // A side other than the player's shows its face sprite too unless details are hidden, and
    // LoadFace gives it the fallback picture.
    ShowSprite(m_pCaptain[5], !(NoPlayerCaptain() || m_bCaptainDetailsHidden));
    // Gauges, morale mark and name appear just for the player's own captain; otherwise the name
    // becomes dashes.
    if (player && m_Kind != kStatusFacilityUnderCaptain && m_pChara && !m_bCaptainDetailsHidden) {
      m_bCaptainName = 1;
      ShowSprite(m_pCaptain[1], 1);
      ShowSprite(m_pCaptain[2], 1);
      ShowSprite(m_pCaptain[3], 1);
      ShowSprite(m_pCaptain[4], m_pChara->currentPartner ? 1 : 0);
    } else {
      m_bCaptainName = 0;
      for (uint32_t i = 1; i <= 4; ++i) ShowSprite(m_pCaptain[i], 0);
    }
  }
  if (HasShipBox()) {
    m_bShipGreyed = m_bShipDetailsHidden = 0;
    if (m_Grey == 0) {
      m_bShipGreyed = m_Index == kNone || (m_pShipRecord && m_pShipRecord->lost) || (m_pFacility && m_pFacility->lost);
    } else if (m_Grey == 1) {
      m_bShipGreyed = m_bShipDetailsHidden = 1;
    } else if (m_Grey == 2) {
      m_bShipGreyed = 1;
    }
    const uint32_t colour = m_bShipGreyed ? kStatusGreyColour : 0xFFFFFFFF;
    for (Sprite* s : m_pShip)
      if (s) s->SetColour(colour);
    ShowSprite(m_pShip[0], 1);
    for (uint32_t i = 8; i < kShipBoxSprites; ++i) ShowSprite(m_pShip[i], 1);
    ShowSprite(m_pShip[7], !(m_Index == kNone || m_bShipDetailsHidden));
    // Requires a player's side, an index and stats together. The same flag controls the gauges,
    // the numbers and the name, so the three appear or vanish as one.
    m_bShipDetails = player && m_Index != kNone && !m_bShipDetailsHidden && m_pStats;
    for (uint32_t i = 1; i <= 6; ++i) ShowSprite(m_pShip[i], m_bShipDetails);
  }
  if (m_pClass && m_bClassPicture) ShowSprite(m_pClass, 1);
  // Both updates test whether sprites are shown, so they must follow the visibility changes above.
  UpdateGauges();
  UpdateDigits();
  return 0;
}

void ShipStatusPanel::UpdateGauges() {
  if (HasCaptainBox() && m_pCaptain[1] && m_pCaptain[1]->IsShown() && m_pChara) {
    // Both captain values are measured against a fixed 999, while the ship gauges below use each
    // pair's own maximum.
    m_pCaptain[1]->SetScale(GaugeFill(m_pChara->space, 999), 1);
    if (m_pCaptain[2]) m_pCaptain[2]->SetScale(GaugeFill(m_pChara->operation, 999), 1);
  }
  if (HasShipBox() && m_pShip[1] && m_pShip[1]->IsShown() && m_pStats) {
    // The order follows sprites 1 to 6: the upper row holds the first three pairs, the lower row
    // the cargo.
    const U16Pair pairs[6] = {m_pStats->strength, m_pStats->attackMaterial, m_pStats->arms,
                              m_pStats->cargo[0], m_pStats->cargo[1],       m_pStats->cargo[2]};
    for (uint32_t i = 0; i < 6; ++i)
      if (m_pShip[1 + i]) m_pShip[1 + i]->SetScale(GaugeFill(pairs[i].cur, pairs[i].max), 1);
  }
}

void ShipStatusPanel::UpdateDigits() {
  if (HasCaptainBox() && m_pCaptain[0]->IsShown()) {
    const bool named = m_bCaptainName && m_pChara;
    m_CaptainNumbers[0] = named ? m_pChara->space : kBlankNumber;
    m_CaptainNumbers[1] = named ? m_pChara->operation : kBlankNumber;
    SetStatusDigits(&m_pCaptain[6], m_CaptainNumbers[0], 0);
    SetStatusDigits(&m_pCaptain[9], m_CaptainNumbers[1], 0);
  }
  if (HasShipBox() && m_pShip[0]->IsShown()) {
    for (uint16_t& n : m_ShipNumbers) n = kBlankNumber;
    if (m_bShipDetails && m_pStats) {
      const ClassStats& s = *m_pStats;
      const bool facility = m_Kind == kStatusFacilityUnderCaptain || m_Kind == kStatusFacility;
      // Listed row by row to match ShipPlace, three numbers to a row. Entry 4, firepower,
      // therefore starts at sprite 8 + 3 * 4 = 20. A facility has kBlankNumber in place of a size.
      const uint16_t v[9] = {s.strength.cur, s.attackMaterial.cur, s.arms.cur,
                             facility ? kBlankNumber : SizeNumber(s.size), s.firepower, s.antiArmsFire,
                             s.cargo[0].cur, s.cargo[1].cur, s.cargo[2].cur};
      std::memcpy(m_ShipNumbers, v, sizeof v);
    }
    // Numbers 6 to 8, the cargo row, use digit style 1 and the others style 0.
    for (uint32_t n = 0; n < 9; ++n) SetStatusDigits(&m_pShip[8 + 3 * n], m_ShipNumbers[n], n / 3 == 2 ? 1 : 0);
  }
}

// Runs on each shown frame, so a changed morale, side or sheet texture reaches the sprites. The
// face and the portrait are not touched, since they carry textures of their own.
void ShipStatusPanel::ApplyLooks() {
  const bool player = m_Side == int32_t(kPlayer);
  if (HasCaptainBox()) {
    if (m_pChara) ApplyAtlas(m_pCaptain[3], GetRatingLevel(*m_pChara));
    ApplyAtlas(m_pCaptain[0], player ? 4 : 5);
    ApplyAtlas(m_pCaptain[1], 0);
    ApplyAtlas(m_pCaptain[2], 0);
    ApplyAtlas(m_pCaptain[4], 9);
  }
  if (HasShipBox()) {
    ApplyAtlas(m_pShip[0], player ? 2 : 3);
    for (uint32_t i = 1; i <= 6; ++i) ApplyAtlas(m_pShip[i], i <= 3 ? 0 : 1);
  }
}

void ShipStatusPanel::QueueNames() {
  if (HasCaptainBox() && m_pCaptain[0]->IsShown()) {
    const char* text = m_bCaptainName && m_pCharaName ? m_pCharaName : kStatusDashes;
    // The text is queued anew on each shown frame, at the same depth offset as the digits.
    UiQueueText(1, m_bCaptainGreyed ? kStatusGreyColour : 0xFFFFFFFF, text, m_CaptainPos[0] + 74, m_CaptainPos[1] + 1,
                m_CaptainPos[2] + 0.00003f);
  }
  if (HasShipBox() && m_pShip[0]->IsShown()) {
    const char* name = m_pShipRecord ? m_pShipRecord->name : m_pFacility ? m_pFacility->mapName : nullptr;
    const char* text = m_bShipDetails && name ? name : kStatusDashes;
    UiQueueText(1, m_bShipGreyed ? kStatusGreyColour : 0xFFFFFFFF, text, m_ShipPos[0] + 74, m_ShipPos[1] + 1 + m_Shift,
                m_ShipPos[2] + 0.00003f);
  }
}

uint32_t ShipStatusPanel::LoadFace() {
  GameData* data = CampaignData();
  const bool player = m_Side == int32_t(kPlayer);
  bool plainFile = false;
  const char* fallback = FallbackFace(m_Side);
  // Captain 0 uses an imported picture or one chosen by clan, and other captains one named by
  // their code. Clan 3 gives face\plf03s.png, and code 12 gives sface\chi012.png. Without campaign
  // data the clan counts as 0.
  if (player && m_Kind != kStatusFacilityUnderCaptain && m_pChara) {
    if (m_Captain == 0 && data && data->smallPictureImported == 1) {
      std::snprintf(m_szFaceName, sizeof m_szFaceName, "%s", "");
      plainFile = true;
    } else if (m_Captain == 0) {
      std::snprintf(m_szFaceName, sizeof m_szFaceName, "%splf%02us.png", "face\\", data ? unsigned(data->clan) : 0u);
    } else {
      std::snprintf(m_szFaceName, sizeof m_szFaceName, "%s%s%03u%s", "sface\\", "chi",
                    unsigned(CharaIndexToCode(m_Captain)), ".png");
    }
  } else {
    std::snprintf(m_szFaceName, sizeof m_szFaceName, "%s", fallback);
  }
  uint32_t result = 0;
  // The first choice, then the side's fallback once; a fallback that fails
  // too leaves the face without a picture.
  for (int attempt = 0; attempt < 2; ++attempt) {
    NQ_ReleaseTexture(m_pFaceTex);
    m_pFaceTex = nullptr;
    if (plainFile) {
      const char* path = data->smallPicturePath;
      // A path that fails this check leaves the texture null, so it takes the same route to the
      // fallback as a file that cannot be loaded.
      if (IsSavedPicturePath(path, kPathSize)) m_pFaceTex = EntryTexture(path);
    } else {
      m_pFaceTex = EntryTexture(m_szFaceName, kDataArchive);
    }
    if (m_pFaceTex) break;
    NQ_Trace("\x83\x58\x83\x65\x81\x5b\x83\x5e\x83\x58\x97\x70\x83\x74\x83\x46\x83\x43\x83\x58\x82\xcc\x83\x8d\x81\x5b"
             "\x83\x68\x82\xc9\x8e\xb8\x94\x73! %s",
             plainFile ? data->smallPicturePath : m_szFaceName);
    // Stays set even if the fallback then loads, so the caller learns that the first choice
    // failed.
    result = plat::kFail;
    // When the fallback itself was the first choice, as for the other side, a second attempt would
    // repeat the same load.
    if (!plainFile && std::strcmp(m_szFaceName, fallback) == 0) break;
    plainFile = false;
    std::snprintf(m_szFaceName, sizeof m_szFaceName, "%s", fallback);
  }
  return result;
}

void ShipStatusPanel::LoadPortraitAndClass() {
  NQ_ReleaseTexture(m_pPortraitTex);
  m_pPortraitTex = nullptr;
  // Just a player's ship has a portrait of its own; facilities and the other side's ships use the
  // side's fallback picture.
  if ((m_Kind == kStatusShipAndCaptain || m_Kind == kStatusShip) && m_Side == int32_t(kPlayer))
    m_pPortraitTex = GetShipPortrait(m_Index, nullptr);
  else
    m_pPortraitTex = EntryTexture(FallbackFace(m_Side), kDataArchive);
  if (m_pShip[7]) m_pShip[7]->SetTexture(m_pPortraitTex);
  // Bind may have changed a facility's side since the box was built, so the frame is chosen again.
  if (m_Kind == kStatusFacilityUnderCaptain || m_Kind == kStatusFacility)
    ApplyAtlas(m_pShip[0], m_Side == int32_t(kPlayer) ? 2 : 3);
  if (m_pClass && m_bClassPicture) {
    NQ_ReleaseTexture(m_pClassTex);
    m_pClassTex = nullptr;
    char name[32];
    // A row without a picture name leaves the texture null, and the sprite is given that null
    // below.
    if (ClassPictureName(m_ClassRow, name, sizeof name)) m_pClassTex = EntryTexture(name, kClassArchive);
    m_pClass->SetTexture(m_pClassTex);
    // The picture fills 196 of 256 texture columns, so the right edge lies at 0.765625 and not at
    // 1.
    m_pClass->SetUV(0, 0, 0, 1, 196.0f / 256.0f, 0, 196.0f / 256.0f, 1);
  }
}

uint32_t ShipStatusPanel::LoadCaptainFace(uint8_t index, uint32_t keepBinding) {
  // With keepBinding set, index is ignored and the current records are used; otherwise it replaces
  // m_Index and is looked up under the current kind and side.
  if (!keepBinding) {
    m_Index = index;
    Bind();
  }
  uint32_t result = 0;
  if (HasCaptainBox()) {
    result = LoadFace();
    if (m_pCaptain[5]) m_pCaptain[5]->SetTexture(m_pFaceTex);
    if (m_Kind == kStatusFacilityUnderCaptain || m_Kind == kStatusFacility)
      ApplyAtlas(m_pCaptain[0], m_Side == int32_t(kPlayer) ? 4 : 5);
  }
  // Without an index there is no portrait or class to load. A failure in here is not reported: the
  // result speaks for the face alone.
  if (HasShipBox() && m_Index != kNone) LoadPortraitAndClass();
  // A new binding can change what is greyed or hidden, so a visible panel is evaluated again.
  if (m_bShown) Show(1);
  return result;
}

// Runs one phase over the ship box, the captain box and the class picture, in that order. The
// first failure ends the walk and is returned, leaving the later sprites without the phase.
uint32_t ShipStatusPanel::ForEachSprite(uint32_t (Sprite::*phase)()) {
  for (Sprite* s : m_pShip)
    if (s) {
      const uint32_t hr = (s->*phase)();
      if (Failed(hr)) return hr;
    }
  for (Sprite* s : m_pCaptain)
    if (s) {
      const uint32_t hr = (s->*phase)();
      if (Failed(hr)) return hr;
    }
  if (m_pClass) {
    const uint32_t hr = (m_pClass->*phase)();
    if (Failed(hr)) return hr;
  }
  return 0;
}

uint32_t ShipStatusPanel::InitDeviceObjects(plat::Device*) { return ForEachSprite(&Sprite::InitDeviceObjects); }
uint32_t ShipStatusPanel::RestoreDeviceObjects() { return ForEachSprite(&Sprite::RestoreDeviceObjects); }
uint32_t ShipStatusPanel::DeleteDeviceObjects() { return ForEachSprite(&Sprite::DeleteDeviceObjects); }
uint32_t ShipStatusPanel::InvalidateDeviceObjects() { return ForEachSprite(&Sprite::InvalidateDeviceObjects); }

uint32_t ShipStatusPanel::FrameMove() {
  if (m_bShown) {
    UpdateGauges();
    UpdateDigits();
    // Visibility is not decided here: FrameMove works with the flags from the last Show, so a ship
    // lost since then is greyed at the next Show.
    ApplyLooks();
    QueueNames();
  }
  // The sprites get their frame step even while the panel is hidden.
  return ForEachSprite(&Sprite::FrameMove);
}

uint32_t ShipStatusPanel::Render() {
  // The result is dropped, so a sprite that fails ends this frame's drawing of the panel without
  // an error reaching the caller.
  ForEachSprite(&Sprite::Render);
  return 0;
}
