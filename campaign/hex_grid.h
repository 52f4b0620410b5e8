// The strategic map's 12 x 12 grid: odd columns sit half a hex lower.
// Link k of a cell is the cell itself (0) or one of its six neighbours,
// anticlockwise from the hex above. Cells refer to the units and the
// facility that stand on them; proximity maps hold 255 - distance to the
// nearest of a set of origin hexes.
#pragma once
#include <cstdint>

#include "gamedata/game_data.h"
#include "gamedata/stage_table.h"

class Sprite;

constexpr uint32_t kHexLinks = 7;
constexpr float kHexLeft = 112, kHexTop = 36, kHexStepX = 46, kHexStepY = 45, kHexOddShift = 22;
constexpr float kHexWidth = 60, kHexHeight = 45;

// The neighbour by link 0..6; false off the map or for a bad link.
bool HexNeighbour(uint32_t x, uint32_t y, uint32_t link, uint32_t* nx, uint32_t* ny);
// Link steps on a shortest path between two cells of the grid.
uint32_t HexDistance(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2);
// Top-left corner of the cell's 60 x 45 picture.
inline float HexCellLeft(uint32_t x) { return kHexLeft + kHexStepX * float(x); }
inline float HexCellTop(uint32_t x, uint32_t y) { return kHexTop + kHexStepY * float(y) + (x % 2 ? kHexOddShift : 0); }

struct HexCell {
  Sprite* pSprite = nullptr;
  float left = 0, top = 0;
  uint8_t tile = 0;
  uint8_t facility = kNone;
  uint8_t event = kNone;
  uint8_t alert = 0;
  uint8_t goal = 0;
  uint16_t flags = 0;       // look flags
  uint16_t savedFlags = 0;  // a saved copy of them
  UnitRecord* pPlayer[kMaxUnitsInHex] = {};
  UnitRecord* pEnemy[kMaxUnitsInHex] = {};
  FacilityRecord* pFacility = nullptr;
  HexCell* pLink[kHexLinks] = {};
  uint8_t x = 0, y = 0, seq = 0;
};

class HexGrid {
public:
  HexGrid() { Link(); }
  // Null off the grid.
  HexCell* Get(uint32_t x, uint32_t y) { return x < kMapSize && y < kMapSize ? &m_Cells[y][x] : nullptr; }
  const HexCell* Get(uint32_t x, uint32_t y) const {
    return x < kMapSize && y < kMapSize ? &m_Cells[y][x] : nullptr;
  }
  HexCell& At(uint32_t i) { return m_Cells[i / kMapSize % kMapSize][i % kMapSize]; }
  // Every cell back to its defaults, positions and links made again.
  void Clear();
  // Positions, numbers and the seven links of every cell.
  void Link();
  // The table's contents of every hex.
  void Fill(const StageHex hexes[kMapCells]);
  // Unit and facility references rebuilt from the campaign records:
  // present units in index order (player units first), six at most a
  // side, and present facilities. Records off the grid are left out.
  void RebuildOccupancy(GameData& data);

private:
  HexCell m_Cells[kMapSize][kMapSize];
};

struct ProximityMap {
  uint8_t value[kMapCells] = {};
  void Clear() {
    for (uint8_t& v : value) v = 0;
  }
  // Raises every cell to at least 255 - its distance to (x, y); -1 (and
  // nothing changed) off the grid.
  int32_t Mark(uint32_t x, uint32_t y);
  uint8_t At(uint32_t x, uint32_t y) const { return x < kMapSize && y < kMapSize ? value[y * kMapSize + x] : 0; }
};

// The three maps the enemy's moves are ranked on: A the player's intact
// facilities, B the enemy's, C the player's present units (a withdrawn
// unit at its target hex).
void BuildProximityMapsFor(const GameData& data, ProximityMap& a, ProximityMap& b, ProximityMap& c);
