// The strategic map's interface builders and the looks of its hexes.
#include <new>

#include "campaign/strategy_scene.h"
#include "engine/sprite.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "ui/button.h"
#include "ui/sheet_button.h"

namespace {
// Size of the atlas in pixels; the rectangles below are measured on it and turned into texture
// coordinates by GetRectUV.
constexpr float kAtlasWidth = 1024, kAtlasHeight = 512;
constexpr float kCellDepth = 0.11f, kButtonDepth = 0.11f, kMarkDepth = 0.115f, kTopBarDepth = 0.109f;
constexpr float kButtonStep = 37;
constexpr uint32_t kWhite = 0xFFFFFFFF, kGrey = 0xFF7F7F7F;

// Tiles lie four to a row. Tile(6) is column 2 of row 1, giving {60, 45, 120, 45}.
constexpr UiRect Tile(uint32_t i) { return {60, 45, float(60 * (i % 4)), float(45 * (i / 4))}; }

struct ButtonPlace {
  SheetButtonLooks looks;
  float x, y;
  bool shown;
};
// The index is the button's record number in m_Buttons, so the order matters. Entries 1 to 4 start
// visible in a column 44 pixels apart; the other five share one position and start hidden.
constexpr ButtonPlace kButtonPlaces[kMapButtons] = {
    {{{98, 37, 690, 0}, 690, 111, kButtonStep}, -51, 18.5f, false},
    {{{102, 37, 788, 0}, 890, 0, kButtonStep}, 51, 342.5f, true},
    {{{102, 37, 788, 111}, 890, 111, kButtonStep}, 51, 386.5f, true},
    {{{102, 37, 788, 222}, 890, 222, kButtonStep}, 51, 430.5f, true},
    {{{102, 37, 788, 333}, 890, 333, kButtonStep}, 51, 474.5f, true},
    {{{98, 37, 494, 0}, 592, 0, kButtonStep}, -51, 18.5f, false},
    {{{98, 37, 494, 111}, 592, 111, kButtonStep}, -51, 18.5f, false},
    {{{98, 37, 494, 222}, 592, 222, kButtonStep}, -51, 18.5f, false},
    {{{98, 37, 494, 333}, 592, 333, kButtonStep}, -51, 18.5f, false},
};
}  // namespace

// The kAtlas and kTile indices point into this table, so an entry cannot be moved or inserted
// without changing them. The tile pictures come first because hex looks are found by adding a tile
// number to kTileBase or kTileLit.
const UiRect kStrategyRects[kAtlasRectCount] = {
    Tile(0),  Tile(1),  Tile(2),  Tile(3),  Tile(4),  Tile(5),  Tile(6),  Tile(7),  Tile(8),  Tile(9),
    Tile(10), Tile(11), Tile(12), Tile(13), Tile(14), Tile(15), Tile(16), Tile(17), Tile(18), Tile(19),
    {60, 45, 0, 225},    // map cursor
    {15, 15, 60, 225},   // own unit symbol and target marker
    {15, 15, 60, 240},   // enemy unit symbol
    {60, 45, 120, 225},  // facility mark, own
    {60, 45, 180, 225},  // facility mark, enemy
    {98, 37, 690, 0},    // movement panel button
    {98, 37, 690, 222},  // supply marker
    {670, 34, 0, 444},   // top bar
};

SpriteSheet StrategyScene::AtlasSheet() const {
  SpriteSheet s;
  s.pTexture = m_pAtlas;
  s.size = {uint32_t(kAtlasWidth), uint32_t(kAtlasHeight), kAtlasWidth, kAtlasHeight};
  return s;
}

// Returns a hidden white sprite that the caller owns, or null for a bad index or when memory runs
// out. Callers set the position and show it.
Sprite* StrategyScene::MakeAtlasSprite(uint32_t rect, float centreX, float centreY) {
  if (rect >= kAtlasRectCount) return nullptr;
  const UiRect& r = kStrategyRects[rect];
  auto* s = new (std::nothrow) Sprite(m_pGraph, r.width, r.height, centreX, centreY);
  if (!s) return nullptr;
  float uv[8];
  GetRectUV(AtlasSheet(), kStrategyRects, kAtlasRectCount, rect, uv, nullptr, nullptr, nullptr);
  // Without an atlas the sprite is still made, just with no texture set, so the builders do not
  // depend on the texture being there.
  if (m_pAtlas) s->SetTexture(m_pAtlas);
  s->SetUV(uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], uv[6], uv[7]);
  s->SetScale(1, 1);
  s->SetColour(kWhite);
  s->Show(0);
  return s;
}

// ---- Builders ----

void StrategyScene::BuildMapButtons() {
  const SpriteSheet sheet = AtlasSheet();
  for (uint32_t i = 0; i < kMapButtons; ++i) {
    const ButtonPlace& p = kButtonPlaces[i];
    // The old button goes before its record is reset, otherwise the pointer would be lost. If the
    // new one cannot be made, the record stays empty and the loop carries on.
    DestroyButton(m_Buttons[i].pButton);
    m_Buttons[i] = MapButton{};
    Button* b = CreateSheetButton(m_pGraph, sheet, p.looks, p.x, p.y, kButtonDepth);
    if (!b) continue;
    b->Show(p.shown ? 1 : 0);
    m_Buttons[i].pButton = b;
  }
}

void StrategyScene::BuildHexGrid() {
  m_Grid.Link();
  for (uint32_t y = 0; y < kMapSize; ++y)
    for (uint32_t x = 0; x < kMapSize; ++x) {
      HexCell& c = *m_Grid.Get(x, y);
      // A rebuild frees the old sprite first. The record is kept, since its position and tile are
      // needed to make the new one.
      delete c.pSprite;
      // A tile number outside the known kinds is drawn as tile 0, which keeps the index inside the
      // tile part of the atlas table.
      c.pSprite = MakeAtlasSprite(c.tile < kTileKinds ? c.tile : 0, 0, 0);
      if (c.pSprite) {
        c.pSprite->SetPosition(c.left, c.top, kCellDepth);
        c.pSprite->Show(1);
      }
      c.flags = kLookPlain;
    }
}

void StrategyScene::BuildMapCursor() {
  delete m_pCursor;
  m_pCursor = MakeAtlasSprite(kAtlasCursor, 0, 0);
}

void StrategyScene::BuildFacilityMarks() {
  if (!m_pGameData) return;
  for (uint32_t f = 0; f < kFacilityCount; ++f) {
    const FacilityRecord& r = m_pGameData->facilities[f];
    // The old mark is freed even if the facility is now absent or off the map, so no mark from
    // earlier data stays behind.
    delete m_Marks[f].pSprite;
    m_Marks[f] = FacilityMark{};
    const HexCell* c = GetHexCell(r.hexX, r.hexY);
    if (r.absent == 1 || !c) continue;
    // Every mark starts with the own-side picture and hidden; PaintFacilityMarks later gives it
    // the owner's picture and shows it.
    m_Marks[f].pSprite = MakeAtlasSprite(kAtlasOwnFacility, 0, 0);
    if (m_Marks[f].pSprite) m_Marks[f].pSprite->SetPosition(c->left, c->top, kMarkDepth);
  }
}

// A nonzero initial paints the starting owners and ignores losses. With zero the current owner
// counts, and a lost facility is drawn grey.
void StrategyScene::PaintFacilityMarks(uint32_t initial) {
  if (!m_pGameData) return;
  const SpriteSheet sheet = AtlasSheet();
  for (uint32_t f = 0; f < kFacilityCount; ++f) {
    const FacilityRecord& r = m_pGameData->facilities[f];
    Sprite* s = m_Marks[f].pSprite;
    if (r.absent == 1 || !s) continue;
    const uint32_t owner = initial ? r.initialOwner : r.owner;
    const bool lost = !initial && r.lost == 1;
    float uv[8];
    GetRectUV(sheet, kStrategyRects, kAtlasRectCount, owner == 1 ? kAtlasOwnFacility : kAtlasEnemyFacility, uv,
              nullptr, nullptr, nullptr);
    s->SetUV(uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], uv[6], uv[7]);
    s->SetColour(lost ? kGrey : kWhite);
    s->Show(1);
  }
}

void StrategyScene::ShowFacilityMarks(uint32_t show) {
  if (!m_pGameData) return;
  for (uint32_t f = 0; f < kFacilityCount; ++f)
    if (m_pGameData->facilities[f].absent != 1 && m_Marks[f].pSprite) m_Marks[f].pSprite->Show(show);
}

void StrategyScene::BuildSupplyMarker() {
  delete m_SupplyMarker.pSprite;
  // The centre is half of the 98 by 37 picture: 49 and 18.5.
  m_SupplyMarker.pSprite = MakeAtlasSprite(kAtlasSupplyMarker, 49, 18.5f);
  m_SupplyMarker.flags = kLookHighlighted;
}

int32_t StrategyScene::BuildTopBar() {
  // An existing bar gives -1, the same value as a failed creation, and is left untouched.
  if (m_pTopBar) return -1;
  m_pTopBar = MakeAtlasSprite(kAtlasTopBar, 0, 0);
  if (!m_pTopBar) return -1;
  m_pTopBar->SetPosition(130, 0, kTopBarDepth);
  m_pTopBar->Show(1);
  return 0;
}

// ---- Looks and blinking ----

int32_t StrategyScene::UpdateSymbolLook(MapSprite& record, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  // The leading :: reaches the free function, which the member of the same name would otherwise
  // hide. Without a map state it gets flags of 0.
  return ::UpdateSymbolLook(record, a, r, g, b, m_pMapState ? m_pMapState->flags : 0);
}

// Needs a cell with a sprite; UpdateHexLook tests for one before it calls this.
void StrategyScene::SetTileLook(HexCell& c, uint32_t entry, uint32_t colour) {
  float uv[8];
  GetRectUV(AtlasSheet(), kStrategyRects, kAtlasRectCount, entry, uv, nullptr, nullptr, nullptr);
  c.pSprite->SetUV(uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], uv[6], uv[7]);
  c.pSprite->SetColour(colour);
}

// Brings a hex's sprite in line with its flags and returns a code for what was done. Hidden comes
// before everything else, then a pending repaint, then the colour blink, then the flashing. A hex
// with both blink flags therefore only blinks in colour.
int32_t StrategyScene::UpdateHexLook(uint32_t x, uint32_t y) {
  HexCell* c = GetHexCell(x, y);
  if (!c || !c->pSprite) return kLookNoSprite;
  Sprite* s = c->pSprite;
  if (c->flags & kLookHidden) {
    if (s->IsShown()) {
      s->Show(0);
      // Hiding marks the hex dirty, so its picture and visibility are set afresh once the hidden
      // flag is taken away.
      c->flags |= kLookDirty;
      return kLookHid;
    }
    return kLookStaysHidden;
  }
  const uint32_t tile = c->tile < kTileKinds ? c->tile : 0;
  bool repainted = false;
  if (c->flags & kLookDirty) {
    // Dimmed wins over hovered and highlighted: a hex with all three flags gets the base picture
    // in grey.
    if (c->flags & kLookDimmed) SetTileLook(*c, kTileBase + tile, kGrey);
    else if (c->flags & (kLookHovered | kLookHighlighted)) SetTileLook(*c, kTileLit + tile, kWhite);
    else SetTileLook(*c, kTileBase + tile, kWhite);
    const uint32_t show = (c->flags & kLookVisible) ? 1 : 0;
    if (s->IsShown() != show) s->Show(show);
    c->flags &= uint16_t(~kLookDirty);
    repainted = true;
  }
  const uint32_t state = m_pMapState ? m_pMapState->flags : 0;
  // A repaint has just put the plain look on the sprite. Counting it as a change puts the blink
  // look back in the same call instead of at the next blink.
  const bool changed = (state & kStateBlinkChanged) || repainted;
  const bool on = (state & kStateBlinkOn) != 0;
  if (c->flags & kLookBlinkColour) {
    if (!changed) return kLookBlinkWait;
    SetTileLook(*c, (on ? kTileLit : kTileBase) + tile, kWhite);
    return on ? kLookBlinkLit : kLookBlinkBase;
  }
  if (c->flags & kLookBlinkVisible) {
    if (!changed) return kLookFlashWait;
    if (s->IsShown() != uint32_t(on)) s->Show(on);
    return on ? kLookFlashShown : kLookFlashHidden;
  }
  return (c->flags & kLookMarked) ? kLookMarkedOnly : kLookIdle;
}

void StrategyScene::SetLookBlink(uint16_t& flags, uint16_t bit, uint32_t on) {
  uint32_t none = 0;
  // The local zero serves as the flags when there is no map state, so a blink can be set before
  // one exists.
  SetElementBlink(m_Blink, flags, bit, on != 0, plat::ClockMs(), m_pMapState ? m_pMapState->flags : none);
}

uint32_t StrategyScene::SetHexBlink(uint32_t x, uint32_t y, uint32_t on) {
  // A position without a cell is ignored, and the result is 0 either way.
  if (HexCell* c = GetHexCell(x, y)) SetLookBlink(c->flags, kLookBlinkColour, on);
  return 0;
}

uint32_t StrategyScene::BlinkAllHexes(uint32_t on) {
  for (uint32_t y = 0; y < kMapSize; ++y)
    for (uint32_t x = 0; x < kMapSize; ++x) SetHexBlink(x, y, on);
  return 0;
}

// A time of 0 stands for the present moment, so a caller cannot ask for a restart at clock value 0
// itself.
void StrategyScene::RestartBlinkClock(uint32_t time) {
  uint32_t none = 0;
  ::RestartBlinkClock(m_Blink, time ? time : plat::ClockMs(), m_pMapState ? m_pMapState->flags : none);
}

// There is one saved copy per hex, so a second save before a restore replaces the first. Plain
// matters only while saving, where it resets the look after the copy is taken.
void StrategyScene::SaveHexLook(uint32_t x, uint32_t y, uint32_t save, uint32_t plain) {
  HexCell* c = GetHexCell(x, y);
  if (!c) return;
  if (save) {
    c->savedFlags = c->flags;
    if (plain) c->flags = kLookPlain;
  } else {
    // The saved flags may lack the dirty flag, and without it UpdateHexLook would leave the
    // present picture standing.
    c->flags = uint16_t(c->savedFlags | kLookDirty);
  }
}

void StrategyScene::SaveAllHexLooks(uint32_t save, uint32_t plain) {
  for (uint32_t y = 0; y < kMapSize; ++y)
    for (uint32_t x = 0; x < kMapSize; ++x) SaveHexLook(x, y, save, plain);
}

void StrategyScene::MarkHexAndNeighbours(uint32_t x, uint32_t y, uint32_t on) {
  HexCell* c = GetHexCell(x, y);
  if (!c) return;
  // The links include the hex itself at index 0, and missing neighbours are null. Marking dirty
  // makes UpdateHexLook repaint them.
  for (HexCell* n : c->pLink) {
    if (!n) continue;
    if (on) n->flags |= kLookHighlighted;
    else n->flags &= uint16_t(~kLookHighlighted);
    n->flags |= kLookDirty;
  }
}
