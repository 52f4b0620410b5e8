// The hex grid: links, distances, occupancy and the proximity maps.
#include "campaign/hex_grid.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/kit/map_scene_fixture.h"

namespace {

// Checks the geometry of the 12 by 12 hex map and what is built on it. HexNeighbour and
// HexDistance supply the steps and lengths, HexGrid places units and facilities in cells, and
// ProximityMap turns distance from an origin into a value that falls from 255. Scenes for the last
// two come from kit::MapGameData.
TEST(HexGrid, LinksAndDistances) {
  struct Link {
    uint32_t x, y, link;
    bool exists;
    uint32_t nx, ny;
  } const links[] = {
      {0, 0, 6, false, 0, 0},   {11, 5, 5, false, 0, 0}, {1, 11, 3, false, 0, 0}, {0, 0, 0, true, 0, 0},
      {4, 4, 1, true, 4, 3},    {4, 4, 2, true, 3, 3},   {4, 4, 3, true, 3, 4},   {4, 4, 4, true, 4, 5},
      {4, 4, 5, true, 5, 4},    {4, 4, 6, true, 5, 3},   {5, 4, 2, true, 4, 4},   {5, 4, 3, true, 4, 5},
      {5, 4, 5, true, 6, 5},    {5, 4, 6, true, 6, 4},   {3, 0, 1, false, 0, 0},  {3, 0, 6, true, 4, 0},
      {4, 4, 7, false, 0, 0},   {12, 0, 0, false, 0, 0},
  };
  // Odd columns sit half a hex lower, so sideways links depend on the column: link 2 leads from
  // (4, 4) to (3, 3), but from (5, 4) to (4, 4).
  for (const Link& l : links) {
    uint32_t nx = 99, ny = 99;
    EXPECT_EQ(HexNeighbour(l.x, l.y, l.link, &nx, &ny), l.exists) << l.x << "," << l.y << " link " << l.link;
    if (l.exists) {
      EXPECT_EQ(nx, l.nx) << l.x << "," << l.y << " link " << l.link;
      EXPECT_EQ(ny, l.ny) << l.x << "," << l.y << " link " << l.link;
      EXPECT_EQ(HexDistance(l.x, l.y, nx, ny), l.link == 0 ? 0u : 1u);
    }
  }
  EXPECT_EQ(HexDistance(5, 5, 5, 0), 5u);
  // Eleven diagonal steps cross the columns and gain 5 rows on the way, since only steps out of
  // odd columns go down a row. The other 6 rows take 6 more steps, 17 in all.
  EXPECT_EQ(HexDistance(0, 0, 11, 11), 17u);
  EXPECT_EQ(HexDistance(0, 0, 11, 0), 11u);

  HexGrid grid;
  EXPECT_EQ(grid.Get(12, 0), nullptr);
  EXPECT_EQ(grid.Get(0, 255), nullptr);
  ASSERT_NE(grid.Get(11, 11), nullptr);
  EXPECT_EQ(grid.Get(11, 11)->seq, 143);
  EXPECT_EQ(grid.Get(1, 0)->left, 158);
  EXPECT_EQ(grid.Get(1, 0)->top, 58);
  EXPECT_EQ(grid.Get(2, 0)->left, 204);
  EXPECT_EQ(grid.Get(2, 0)->top, 36);
  EXPECT_EQ(grid.Get(0, 0)->pLink[6], nullptr);
  EXPECT_EQ(grid.Get(0, 0)->pLink[5], grid.Get(1, 0));
}

TEST(ProximityMap, KeepsTheNearestOrigin) {
  ProximityMap m;
  ASSERT_EQ(m.Mark(5, 5), 0);
  EXPECT_EQ(+m.At(5, 5), 255);
  for (uint32_t k = 1; k <= 6; ++k) {
    uint32_t nx, ny;
    ASSERT_TRUE(HexNeighbour(5, 5, k, &nx, &ny));
    EXPECT_EQ(+m.At(nx, ny), 254) << k;
  }
  EXPECT_EQ(+m.At(5, 0), 250);
  ProximityMap n;
  n.value[0] = 253;
  // At distance 17 this origin offers only 238 for (0, 0), so the higher 253 stays.
  n.Mark(11, 11);
  EXPECT_EQ(+n.At(0, 0), 253);
  EXPECT_EQ(n.Mark(12, 3), -1);
  EXPECT_EQ(n.Mark(3, 255), -1);
}

TEST(HexGrid, OccupancyInIndexOrderPlayerFirstSixAtMost) {
  kit::MapGameData g;
  for (uint32_t i = 0; i < 3; ++i) g.EnemyUnit(i, 4, 4);
  g.OwnUnit(2, 4, 4);
  // Added after unit 2, yet expected in the first slot: the order follows the index.
  g.OwnUnit(0, 4, 4);
  for (uint32_t i = 10; i < 17; ++i) g.EnemyUnit(i, 7, 7);  // seven on one hex
  g.EnemyUnit(20, 12, 3);                                    // off the grid
  g.EnemyUnit(21, 3, 255);
  g.EnemyUnit(22, 4, 4).absent = 1;
  g.Facility(0, 4, 4, 1);
  g.Facility(1, 200, 1, 0);  // off the grid
  HexGrid grid;
  grid.RebuildOccupancy(g.data);
  const HexCell& c = *grid.Get(4, 4);
  EXPECT_EQ(c.pPlayer[0], &g.data.ownUnits[0]);
  EXPECT_EQ(c.pPlayer[1], &g.data.ownUnits[2]);
  EXPECT_EQ(c.pPlayer[2], nullptr);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(c.pEnemy[i], &g.data.enemyUnits[i]) << i;
  EXPECT_EQ(c.pEnemy[3], nullptr);
  EXPECT_EQ(c.pFacility, &g.data.facilities[0]);
  const HexCell& full = *grid.Get(7, 7);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(full.pEnemy[i], &g.data.enemyUnits[10 + i]) << i;
  for (uint32_t i = 0; i < kMapCells; ++i)
    for (UnitRecord* u : grid.At(i).pEnemy) {
      EXPECT_NE(u, &g.data.enemyUnits[16]);
      EXPECT_NE(u, &g.data.enemyUnits[20]);
      EXPECT_NE(u, &g.data.enemyUnits[21]);
    }

  // A rebuild starts over.
  g.data.enemyUnits[0].hexX = 5;
  grid.RebuildOccupancy(g.data);
  EXPECT_EQ(grid.Get(4, 4)->pEnemy[0], &g.data.enemyUnits[1]);
  EXPECT_EQ(grid.Get(5, 4)->pEnemy[0], &g.data.enemyUnits[0]);
}

TEST(ProximityMap, ThreeMapsFromFacilitiesAndOwnUnits) {
  kit::MapGameData g;
  g.Facility(0, 2, 2, 1);
  g.Facility(1, 9, 9, 0);
  g.Facility(2, 5, 5, 1).lost = 1;  // lost: no origin
  g.Facility(3, 200, 200, 1);       // off the grid: no origin
  g.OwnUnit(0, 6, 6);
  UnitRecord& w = g.OwnUnit(1, 0, 0);
  // A withdrawn unit counts at its target (0, 1) instead of its own hex, which gets 254 as a
  // neighbour.
  w.withdrew = 1;
  w.targetX = 0;
  w.targetY = 1;
  ProximityMap a, b, c;
  BuildProximityMapsFor(g.data, a, b, c);
  EXPECT_EQ(+a.At(2, 2), 255);
  // The distance is 5, giving 250; the lost facility on this hex would have made it 255.
  EXPECT_EQ(+a.At(5, 5), 255 - HexDistance(2, 2, 5, 5));
  EXPECT_EQ(+b.At(9, 9), 255);
  EXPECT_EQ(+c.At(6, 6), 255);
  EXPECT_EQ(+c.At(0, 1), 255);
  EXPECT_EQ(+c.At(0, 0), 254);
}

}  // namespace
