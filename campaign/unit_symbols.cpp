// Unit symbols: every present unit as a small symbol in its hex, stacked
// by size, scaled by the cube root of its ships' size; own units also show
// their target marker and a route line to it; the week's moves glide.
#include <algorithm>
#include <cmath>
#include <new>

#include "campaign/strategy_scene.h"
#include "engine/model_system.h"  // CubeRoot
#include "engine/nq_diag.h"
#include "engine/sprite.h"
#include "platform/clock.h"
#include "platform/sjis.h"

namespace {
constexpr float kSymbolHalf = 7.5f, kSymbolSize = 15;
constexpr float kRowStep = 7;
constexpr float kSymbolDepth = 0.116f, kSymbolDepthStep = 0.00002f, kBesideDepth = 0.1161f;
constexpr float kBlinkLift = 0.01f, kLineBelow = 0.00001f;
constexpr uint32_t kGlideMs = 1000;
constexpr uint32_t kLineColour = 0xFFFFFF00;

// Positions 0 to 4 are rows of the main column, 7 apart; 5 is the place beside it. With two
// entries the smaller lands at y0 + 21 + 2 and the larger at y0 + 7 - 2, so they stand 18 apart.
struct Slot {
  uint32_t position;
  float dy;
};
// Positions in sorted order (smallest first) for 1..6 entries.
constexpr Slot kLayout[kMaxUnitsInHex][kMaxUnitsInHex] = {
    {{2, 0}},
    {{3, 2}, {1, -2}},
    {{4, 0}, {2, 0}, {0, 0}},
    {{4, 0}, {2, 0}, {0, 0}, {5, 0}},
    {{4, 0}, {2, 0}, {1, 0}, {0, 0}, {5, 0}},
    {{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}, {5, 0}},
};

bool Present(const UnitRecord* u) { return u && u->absent != 1; }
}  // namespace

// Group 0 is the player's side, any other value the enemy's. Null without game data or past the
// side's last unit, so callers pass the result through Present.
UnitRecord* StrategyScene::UnitOf(uint32_t group, uint32_t i) {
  if (!m_pGameData) return nullptr;
  if (group == 0) return i < kOwnUnitCount ? &m_pGameData->ownUnits[i] : nullptr;
  return i < kEnemyUnitCount ? &m_pGameData->enemyUnits[i] : nullptr;
}

// The old sprite is deleted before the record is reset, as the reset wipes the pointer to it. The
// fresh symbols lack kLookVisible; PlaceSymbolsInHex sets it once a symbol has its place in a hex.
void StrategyScene::BuildUnitSymbols() {
  auto build = [&](UnitSymbol& s, uint32_t rect) {
    delete s.pSprite;
    s = UnitSymbol{};
    s.pSprite = MakeAtlasSprite(rect, kSymbolHalf, kSymbolSize);
    s.flags = kLookHighlighted | kLookDirty;
  };
  for (UnitSymbol& s : m_OwnSymbols) build(s, kAtlasOwnSymbol);
  for (UnitSymbol& s : m_Targets) build(s, kAtlasOwnSymbol);
  for (UnitSymbol& s : m_EnemySymbols) build(s, kAtlasEnemySymbol);
}

// Must run before PlaceSymbolsInHex, which sorts by the sizeTotal written here. The scale is the
// cube root of the summed ship sizes, held within 5..15 and divided by 15: a sum of 1000 gives 10
// and a scale of 0.67, 125 or less gives 0.33, 3375 or more gives 1.
void StrategyScene::RefreshUnitSymbols(uint32_t group) {
  if (!m_pGameData) return;
  const uint32_t count = group == 0 ? kOwnUnitCount : kEnemyUnitCount;
  const ShipData* ships = group == 0 ? m_pGameData->ownShips : m_pGameData->enemyShips;
  const uint32_t shipCount = group == 0 ? kOwnShipCount : kEnemyShipCount;
  for (uint32_t i = 0; i < count; ++i) {
    UnitRecord* u = UnitOf(group, i);
    if (!Present(u)) continue;
    float sum = 0;
    for (uint8_t k : u->ships)
      if (k < shipCount && ships[k].absent != 1 && ships[k].lost != 1) sum += ships[k].stats.size;
    u->sizeTotal = sum;
    const float s = std::clamp(float(CubeRoot(sum)), 5.0f, 15.0f) / 15.0f;
    UnitSymbol& sym = group == 0 ? m_OwnSymbols[i] : m_EnemySymbols[i];
    if (sym.pSprite) sym.pSprite->SetScale(s, s);
    if (group == 0 && m_Targets[i].pSprite) m_Targets[i].pSprite->SetScale(s, s);
    if (u->withdrew == 1) {
      // A retreat over the map's edge, or a link that names no
      // neighbour, keeps the unit's own hex as its target.
      uint32_t nx, ny;
      if (u->lastLink >= 1 && HexNeighbour(u->hexX, u->hexY, u->lastLink, &nx, &ny)) {
        u->targetX = uint8_t(nx);
        u->targetY = uint8_t(ny);
      } else {
        u->targetX = u->hexX;
        u->targetY = u->hexY;
      }
    }
    sym.flags |= kLookDirty;
  }
}

// Markers of own units heading here are stacked with the units standing here and count towards the
// limit of six. Returns 0 when done or when the hex is empty, -1 without a cell or game data or
// with too many entries.
int32_t StrategyScene::PlaceSymbolsInHex(uint32_t group, uint32_t x, uint32_t y) {
  const HexCell* c = GetHexCell(x, y);
  if (!c || !m_pGameData) return -1;
  const bool own = group == 0;
  // Own units stand at left + 37.5 with the beside place at 52.5, enemy units at 22.5 and 7.5. The
  // four columns are 15 apart, one symbol width, so both sides fit in one hex.
  const float x0 = own ? c->left + 30 + kSymbolHalf : c->left + 15 + kSymbolHalf;
  const float shift = own ? 15 : -15;
  const float y0 = c->top + 15;

  struct Entry {
    UnitSymbol* rec;
    float size;
  };
  Entry entries[kEnemyUnitCount];
  uint32_t n = 0;
  const uint32_t count = own ? kOwnUnitCount : kEnemyUnitCount;
  for (uint32_t i = 0; i < count; ++i) {
    const UnitRecord* u = UnitOf(group, i);
    if (!Present(u)) continue;
    if (u->hexX == x && u->hexY == y) {
      entries[n++] = {own ? &m_OwnSymbols[i] : &m_EnemySymbols[i], u->sizeTotal};
      // A unit that stays put needs no marker, as its symbol already stands on the target.
      // UpdateRouteLines then drops its line too, since it requires a visible marker.
      if (own && u->targetX == x && u->targetY == y) {
        m_Targets[i].flags &= uint16_t(~kLookVisible);
        m_Targets[i].flags |= kLookDirty;
      }
    } else if (own && u->targetX == x && u->targetY == y) {
      entries[n++] = {&m_Targets[i], u->sizeTotal};
    }
  }
  if (n == 0) return 0;
  if (n > kMaxUnitsInHex) {
    NQ_ErrorMessage(plat::SJ("シンボル再配置で予期せぬエラーが発生しました。 配置数 %d"), int(n));
    return -1;
  }
  // The stable sort keeps units of equal size in index order, so a repeated call gives the same
  // stack.
  std::stable_sort(entries, entries + n, [](const Entry& a, const Entry& b) { return a.size < b.size; });
  for (uint32_t k = 0; k < n; ++k) {
    const Slot& slot = kLayout[n - 1][k];
    float px = x0, py = y0 + kRowStep * float(slot.position) + slot.dy;
    float depth = kSymbolDepth + kSymbolDepthStep * float(slot.position);
    // From four entries on, the largest goes beside the column, level with position 2 (two row
    // steps of 7).
    if (slot.position == 5) {
      px = x0 + shift;
      py = y0 + 14 + slot.dy;
      depth = kBesideDepth;
    }
    UnitSymbol& r = *entries[k].rec;
    r.depth = depth;
    if (r.pSprite) r.pSprite->SetPosition(px, py, depth + ((r.flags & kLookBlinkColour) ? kBlinkLift : 0));
    r.flags |= kLookVisible | kLookDirty;
  }
  return 0;
}

void StrategyScene::PlaceAllSymbols() {
  for (uint32_t y = 0; y < kMapSize; ++y)
    for (uint32_t x = 0; x < kMapSize; ++x) {
      PlaceSymbolsInHex(0, x, y);
      PlaceSymbolsInHex(1, x, y);
    }
  UpdateRouteLines();
}

// A line is built anew when its symbol or marker is dirty, because the sprite gets its length when
// it is created. Without a visible marker, or with both ends at one point, the old line goes and
// none replaces it.
void StrategyScene::UpdateRouteLines() {
  for (uint32_t i = 0; i < kOwnUnitCount; ++i) {
    UnitSymbol& sym = m_OwnSymbols[i];
    UnitSymbol& mark = m_Targets[i];
    RouteLine& line = m_Routes[i];
    if (!((sym.flags | mark.flags) & kLookDirty)) continue;
    delete line.pSprite;
    line.pSprite = nullptr;
    line.flags &= uint16_t(~kLookVisible);
    if (!(mark.flags & kLookVisible) || !sym.pSprite || !mark.pSprite) continue;
    float sx, sy, sz, mx, my, mz;
    sym.pSprite->GetPosition(&sx, &sy, &sz);
    mark.pSprite->GetPosition(&mx, &my, &mz);
    const float dx = mx - sx, dy = my - sy;
    if (dx == 0 && dy == 0) continue;
    const float length = std::sqrt(dx * dx + dy * dy);
    // acos covers only 0..pi, so a negative dy takes the other half of the circle: dx 0 and dy -10
    // give pi/2 first, then 3pi/2. The clamp keeps rounding from pushing the ratio past 1, where
    // acos has no result.
    float a = std::acos(std::clamp(dx / length, -1.0f, 1.0f));
    if (dy < 0) a = 6.2831855f - a;
    line.pSprite = new (std::nothrow) Sprite(m_pGraph, length, 1, 0, 0);
    if (!line.pSprite) continue;
    if (line.depth == 0) line.depth = sym.depth - kLineBelow;
    float scaleX = 1, scaleY = 1;
    sym.pSprite->GetScale(&scaleX, &scaleY);
    line.pSprite->SetScale(1, 1);
    line.pSprite->SetColour(kLineColour);
    line.pSprite->SetPosition(sx, sy - kSymbolHalf * scaleY, line.depth);
    line.pSprite->SetRotation(a);
    line.pSprite->Show(0);
    line.flags |= kLookVisible | kLookHighlighted | kLookDirty;
  }
}

// Withdrawn units stay without the highlight even when it is switched on; own target markers
// follow the switch alone.
void StrategyScene::HighlightUnitSymbols(uint32_t on) {
  auto set = [](UnitSymbol& s, bool full) {
    if (full) s.flags |= kLookHighlighted;
    else s.flags &= uint16_t(~kLookHighlighted);
    s.flags |= kLookDirty;
  };
  for (uint32_t g = 0; g < 2; ++g) {
    const uint32_t count = g == 0 ? kOwnUnitCount : kEnemyUnitCount;
    for (uint32_t i = 0; i < count; ++i) {
      const UnitRecord* u = UnitOf(g, i);
      if (!Present(u)) continue;
      set(g == 0 ? m_OwnSymbols[i] : m_EnemySymbols[i], on && u->withdrew != 1);
      if (g == 0) set(m_Targets[i], on != 0);
    }
  }
}

// Hiding uses its own flag and leaves kLookVisible alone, so unhiding brings back just what the
// placement had made visible.
void StrategyScene::HideUnitSymbols(uint32_t hide) {
  auto set = [hide](MapSprite& s) {
    if (hide) s.flags |= kLookHidden;
    else s.flags &= uint16_t(~kLookHidden);
    s.flags |= kLookDirty;
  };
  for (uint32_t i = 0; i < kOwnUnitCount; ++i)
    if (Present(UnitOf(0, i))) {
      set(m_OwnSymbols[i]);
      set(m_Targets[i]);
    }
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i)
    if (Present(UnitOf(1, i))) set(m_EnemySymbols[i]);
}

void StrategyScene::HideRouteLines(uint32_t hide) {
  for (RouteLine& r : m_Routes) {
    if (hide) r.flags |= kLookHidden;
    else r.flags &= uint16_t(~kLookHidden);
    r.flags |= kLookDirty;
  }
}

void StrategyScene::UpdateUnitSymbolLooks() {
  for (uint32_t i = 0; i < kOwnUnitCount; ++i) {
    if (!Present(UnitOf(0, i))) continue;
    UpdateSymbolLook(m_OwnSymbols[i], 255, 255, 255, 255);
    UpdateSymbolLook(m_Targets[i], 127, 255, 255, 255);
    if (m_Routes[i].pSprite) UpdateSymbolLook(m_Routes[i], 255, 255, 255, 0);
  }
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i)
    if (Present(UnitOf(1, i))) UpdateSymbolLook(m_EnemySymbols[i], 255, 255, 255, 255);
}

// Called again each frame until it returns 0. The first call writes the new hexes into the records
// at once; the later ones only glide the sprites, so the records hold the final positions
// throughout the glide.
uint32_t StrategyScene::ExecuteMoves() {
  auto each = [&](auto&& f) {
    for (uint32_t g = 0; g < 2; ++g) {
      const uint32_t count = g == 0 ? kOwnUnitCount : kEnemyUnitCount;
      for (uint32_t i = 0; i < count; ++i) {
        UnitRecord* u = UnitOf(g, i);
        if (Present(u)) f(*u, g == 0 ? m_OwnSymbols[i] : m_EnemySymbols[i]);
      }
    }
  };
  const uint32_t now = plat::ClockMs();
  if (m_SecondaryStep == 0) {
    each([](UnitRecord& u, UnitSymbol& s) {
      // Must be tested before the hex is overwritten, or every unit would seem to have stayed and
      // would lose its link.
      if (u.hexX == u.targetX && u.hexY == u.targetY) u.lastLink = 0;
      float z;
      // The start point is read before PlaceAllSymbols moves the sprite to its end point.
      if (s.pSprite) s.pSprite->GetPosition(&s.startX, &s.startY, &z);
      u.hexX = u.targetX;
      u.hexY = u.targetY;
      u.withdrew = 0;
    });
    PlaceAllSymbols();
    HighlightUnitSymbols(1);
    each([](UnitRecord&, UnitSymbol& s) {
      if (!s.pSprite) return;
      float z;
      // The placement has left the sprite at its end point, which is stored before the sprite goes
      // back to its start. A shift of 60 gives 0.06 a millisecond, so 30 after half a second.
      s.pSprite->GetPosition(&s.endX, &s.endY, &z);
      s.pSprite->SetPosition(s.startX, s.startY, z);
      s.vx = (s.endX - s.startX) / float(kGlideMs);
      s.vy = (s.endY - s.startY) / float(kGlideMs);
    });
    m_Deadline = now + kGlideMs;
    m_SecondaryStep = 10;
    return 1;
  }
  // The signed difference stays right when the millisecond count wraps. The symbols are then
  // placed once more, so an early key press or a late frame still ends on the exact points.
  if (IsDecisionKey() || int32_t(now - m_Deadline) >= 0) {
    PlaceAllSymbols();
    HighlightUnitSymbols(1);
    m_SecondaryStep = 0;
    return 0;
  }
  // Elapsed time: with 750 ms left to the deadline, t is 250.
  const float t = float(kGlideMs - (m_Deadline - now));
  each([t](UnitRecord&, UnitSymbol& s) {
    if (!s.pSprite) return;
    float x, y, z;
    s.pSprite->GetPosition(&x, &y, &z);
    s.pSprite->SetPosition(s.startX + s.vx * t, s.startY + s.vy * t, z);
  });
  return 1;
}
