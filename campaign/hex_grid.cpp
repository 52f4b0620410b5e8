/*
 * Does the hex arithmetic of the map, and with it keeps a grid of linked cells and scores hexes by
 * nearness. HexNeighbour supplies the cell links and HexDistance the proximity values. Fill sets
 * only the table's contents and RebuildOccupancy only the references, so either can run again
 * without disturbing the links. Those references point into the GameData passed in, so it must
 * outlive their use, and they go stale when a record moves.
 */
#include "campaign/hex_grid.h"

#include <cstdlib>

namespace {
// (dx, dy) of links 0..6 for even and odd columns.
constexpr int8_t kLinkEven[kHexLinks][2] = {{0, 0}, {0, -1}, {-1, -1}, {-1, 0}, {0, 1}, {1, 0}, {1, -1}};
// Links k and k + 3 are opposites across both tables: link 5 leads from (2, 4) to (3, 4), and link
// 2 leads back.
constexpr int8_t kLinkOdd[kHexLinks][2] = {{0, 0}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}};
}  // namespace

bool HexNeighbour(uint32_t x, uint32_t y, uint32_t link, uint32_t* nx, uint32_t* ny) {
  if (x >= kMapSize || y >= kMapSize || link >= kHexLinks) return false;
  const int8_t* d = (x % 2 ? kLinkOdd : kLinkEven)[link];
  // Signed, so a step off the top or left edge becomes -1 and is caught below.
  const int32_t tx = int32_t(x) + d[0], ty = int32_t(y) + d[1];
  if (tx < 0 || ty < 0 || tx >= int32_t(kMapSize) || ty >= int32_t(kMapSize)) return false;
  if (nx) *nx = uint32_t(tx);
  if (ny) *ny = uint32_t(ty);
  return true;
}

uint32_t HexDistance(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
  // Axial coordinates: q = x, r = y - (x - x mod 2) / 2.
  const int32_t q1 = int32_t(x1), r1 = int32_t(y1) - (int32_t(x1) - int32_t(x1 % 2)) / 2;
  const int32_t q2 = int32_t(x2), r2 = int32_t(y2) - (int32_t(x2) - int32_t(x2 % 2)) / 2;
  const int32_t dq = q2 - q1, dr = r2 - r1;
  // From (0, 0) to (3, 2), r2 is 2 - 1 = 1, so dq = 3, dr = 1 and the result is (3 + 1 + 4) / 2 =
  // 4.
  return uint32_t((std::abs(dq) + std::abs(dr) + std::abs(dq + dr)) / 2);
}

void HexGrid::Clear() {
  for (auto& row : m_Cells)
    for (HexCell& c : row) c = HexCell{};
  Link();
}

void HexGrid::Link() {
  for (uint32_t y = 0; y < kMapSize; ++y)
    for (uint32_t x = 0; x < kMapSize; ++x) {
      HexCell& c = m_Cells[y][x];
      c.x = uint8_t(x);
      c.y = uint8_t(y);
      c.seq = uint8_t(y * kMapSize + x);
      c.left = HexCellLeft(x);
      c.top = HexCellTop(x, y);
      for (uint32_t k = 0; k < kHexLinks; ++k) {
        uint32_t nx, ny;
        // Links point into this grid's own cells, so a copied grid needs Link run again.
        c.pLink[k] = HexNeighbour(x, y, k, &nx, &ny) ? &m_Cells[ny][nx] : nullptr;
      }
    }
}

void HexGrid::Fill(const StageHex hexes[kMapCells]) {
  for (uint32_t i = 0; i < kMapCells; ++i) {
    HexCell& c = At(i);
    c.tile = hexes[i].tile;
    c.facility = hexes[i].facility;
    c.event = hexes[i].event;
    c.alert = hexes[i].alert;
    c.goal = hexes[i].goal;
  }
}

void HexGrid::RebuildOccupancy(GameData& d) {
  for (auto& row : m_Cells)
    for (HexCell& c : row) {
      // Emptied before the refill, because enter takes the first null slot and old references
      // would fill places.
      for (UnitRecord*& u : c.pPlayer) u = nullptr;
      for (UnitRecord*& u : c.pEnemy) u = nullptr;
      c.pFacility = nullptr;
    }
  auto enter = [&](UnitRecord& u, bool player) {
    if (u.absent == 1) return;
    HexCell* c = Get(u.hexX, u.hexY);
    if (!c) return;
    for (UnitRecord*& slot : player ? c->pPlayer : c->pEnemy)
      if (!slot) {
        slot = &u;
        return;
      }
  };
  for (UnitRecord& u : d.ownUnits) enter(u, true);
  for (UnitRecord& u : d.enemyUnits) enter(u, false);
  // If two present facilities share a hex, the later one in the records is kept.
  for (FacilityRecord& f : d.facilities)
    if (f.absent != 1)
      if (HexCell* c = Get(f.hexX, f.hexY)) c->pFacility = &f;
}

int32_t ProximityMap::Mark(uint32_t x, uint32_t y) {
  if (x >= kMapSize || y >= kMapSize) return -1;
  for (uint32_t cy = 0; cy < kMapSize; ++cy)
    for (uint32_t cx = 0; cx < kMapSize; ++cx) {
      const uint32_t d = HexDistance(x, y, cx, cy);
      const uint8_t v = uint8_t(d > 255 ? 0 : 255 - d);
      uint8_t& cell = value[cy * kMapSize + cx];
      // Keeping the larger value keeps the nearest origin: with origins 2 and 5 steps away the
      // cell holds 253, not 250.
      if (cell < v) cell = v;
    }
  return 0;
}

void BuildProximityMapsFor(const GameData& d, ProximityMap& a, ProximityMap& b, ProximityMap& c) {
  a.Clear();
  b.Clear();
  // Lost facilities count for neither side.
  for (const FacilityRecord& f : d.facilities) {
    if (f.absent == 1 || f.lost == 1) continue;
    (f.owner == 1 ? a : b).Mark(f.hexX, f.hexY);
  }
  c.Clear();
  for (const UnitRecord& u : d.ownUnits) {
    if (u.absent == 1) continue;
    if (u.withdrew == 1) c.Mark(u.targetX, u.targetY);
    else c.Mark(u.hexX, u.hexY);
  }
}
