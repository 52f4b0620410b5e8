// The supply rules on hand-made campaign records and a scripted random
// source: who is short at each level, how the need is shared among the
// carriers, the order of the receivers, the frames of the transfer and
// of the refill, and the enemy side at once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "campaign/supply_rules.h"
#include "tests/campaign/scripted_random.h"
#include "tests/kit/map_scene_fixture.h"

namespace {

ShipData& Ship(GameData& d, const UnitRecord& u, uint32_t slot, bool own = true) {
  return own ? d.ownShips[u.ships[slot]] : d.enemyShips[u.ships[slot]];
}

void Values(ClassStats& s, uint32_t kind, uint16_t cur, uint16_t max) {
  ConsumablePair(s, kind).cur = cur;
  ConsumablePair(s, kind).max = max;
}
void Full(ClassStats& s) {
  for (uint32_t k = 0; k < 3; ++k) Values(s, k, 100, 100);
}
void Cargo(ClassStats& s, uint32_t kind, uint16_t cur, uint16_t max) {
  s.cargo[kind].cur = cur;
  s.cargo[kind].max = max;
}

class SupplyRules : public ::testing::Test {
protected:
  void Rebuild() { grid.RebuildOccupancy(game.data); }
  GameData& d() { return game.data; }
  // Runs the supply from the table's current contents; the frames it took.
  uint32_t Supply(uint32_t limit = 100000) {
    SetUpSupplyTransfer(table, random);
    uint32_t n = 0;
    while (n < limit && StepSupplyFrame(table)) ++n;
    return n;
  }
  kit::MapGameData game;
  HexGrid grid;
  SupplyTable table;
  ScriptedRandom random;
};

// A hand-made cell: carriers with cargo, receivers short by a need.
struct CellRig {
  ClassStats carriers[3] = {};
  ClassStats receivers[3] = {};
  SupplyCell cell{};
  void Carrier(uint32_t i, uint16_t cargo, uint16_t hold) {
    Cargo(carriers[i], 0, cargo, hold);
    cell.carriers[0][i] = &carriers[i];
  }
  void Receiver(uint32_t i, uint16_t cur, uint16_t max) {
    Values(receivers[i], 0, cur, max);
    cell.receivers[0][i] = &receivers[i];
  }
};

TEST(SupplyAllocation, SharesTheNeedByTheOffersAndHandsTheRestByCredit) {
  struct Case {
    uint16_t need;
    uint16_t expect0, expect1;
  };
  // Offers 50 and 20 (holds of 500 and 200).
  const Case cases[] = {
      {35, 25, 10},  // the first pass covers it
      {36, 26, 10},  // the extra unit: the first credit past 1.1
      {70, 50, 20},  // offers equal the need
      {90, 50, 20},  // the need above the offers: everything
      {1, 1, 0},     // shares truncate to 0 and 0; the credit decides
  };
  for (const Case& c : cases) {
    CellRig rig;
    rig.Carrier(0, 50, 500);
    rig.Carrier(1, 20, 200);
    rig.Receiver(0, 0, c.need);
    rig.cell.offers[0][0] = 50;
    rig.cell.offers[0][1] = 20;
    rig.cell.totals[0] = 70;
    EXPECT_EQ(AllocateSupply(rig.cell, 0), 1u);
    EXPECT_EQ(rig.cell.allotments[0][0], c.expect0) << "need " << c.need;
    EXPECT_EQ(rig.cell.allotments[0][1], c.expect1) << "need " << c.need;
  }
  SupplyCell cell{};
  EXPECT_EQ(AllocateSupply(cell, 3), 0u);
}

TEST(SupplyAllocation, ShuffleDrawsEveryReceiverOnceFromTheSource) {
  CellRig rig;
  rig.Receiver(0, 0, 10);
  rig.Receiver(1, 0, 10);
  rig.Receiver(2, 0, 10);
  ScriptedRandom random({2, 0, 0});
  EXPECT_EQ(ShuffleSupplyReceivers(rig.cell, random), 1u);
  EXPECT_EQ(rig.cell.receivers[0][0], &rig.receivers[2]);
  EXPECT_EQ(rig.cell.receivers[0][1], &rig.receivers[0]);
  EXPECT_EQ(rig.cell.receivers[0][2], &rig.receivers[1]);
  EXPECT_EQ(rig.cell.receivers[0][3], nullptr);
  EXPECT_EQ(random.next, 3u);
  EXPECT_EQ(random.reseeds, 0u);  // never reseeded here
}

TEST_F(SupplyRules, ShortAtEachLevel) {
  struct Case {
    uint32_t level;
    uint16_t cur;
    bool found;
  };
  const Case cases[] = {
      {0, 99, true}, {0, 100, false}, {1, 60, true}, {1, 61, false}, {2, 30, true},
      {2, 31, false}, {3, 0, false},  {9, 0, false},  // a damaged level counts as 3
  };
  for (const Case& c : cases) {
    game.Reset();
    UnitRecord& u = game.OwnUnit(0, 4, 4, {100, 100});
    Full(Ship(d(), u, 0).stats);
    Full(Ship(d(), u, 1).stats);
    Values(Ship(d(), u, 0).stats, 1, c.cur, 100);
    Cargo(Ship(d(), u, 1).stats, 1, 30, 300);
    Rebuild();
    EXPECT_EQ(FindSupplyHexes(d(), grid, c.level, kSupplySidePlayer, table), c.found ? 1u : 0u)
        << "level " << c.level << " at " << c.cur;
    if (c.found) {
      EXPECT_EQ(table.cells[0].x, 4);
      EXPECT_EQ(table.cells[0].shortUnits, 1);
      EXPECT_EQ(table.cells[0].receivers[1][0], &Ship(d(), u, 0).stats);
      EXPECT_EQ(table.cells[0].carriers[1][0], &Ship(d(), u, 1).stats);
    }
  }
}

TEST_F(SupplyRules, OnlyLiveShipsOfPresentUnitsAndTheSidesIntactFacilityTakePart) {
  UnitRecord& u = game.OwnUnit(0, 2, 2, {100, 100, 100});
  for (uint32_t i = 0; i < 3; ++i) Values(Ship(d(), u, i).stats, 0, 0, 100);
  Ship(d(), u, 1).lost = 1;
  Ship(d(), u, 2).absent = 1;
  FacilityRecord& enemyBase = game.Facility(0, 2, 2, 0);
  Cargo(enemyBase.stats, 0, 500, 1000);
  Rebuild();
  // The enemy's stock does not serve the player.
  EXPECT_EQ(FindSupplyHexes(d(), grid, 0, kSupplySidePlayer, table), 0u);
  enemyBase.owner = 1;
  Rebuild();
  ASSERT_EQ(FindSupplyHexes(d(), grid, 0, kSupplySidePlayer, table), 1u);
  const SupplyCell& c = table.cells[0];
  EXPECT_EQ(c.receivers[0][0], &Ship(d(), u, 0).stats);
  EXPECT_EQ(c.receivers[0][1], nullptr);
  EXPECT_EQ(c.carriers[0][0], &enemyBase.stats);
  EXPECT_EQ(c.facility, 0);
  enemyBase.lost = 1;
  Rebuild();
  EXPECT_EQ(FindSupplyHexes(d(), grid, 0, kSupplySidePlayer, table), 0u);
}

TEST_F(SupplyRules, OffersShortOfTheNeedSpreadOverTheShuffledReceivers) {
  // Three ships short by 10 each; one supply ship offering 10 (hold 100).
  UnitRecord& u = game.OwnUnit(0, 1, 1, {100, 100, 100, 100});
  for (uint32_t i = 0; i < 4; ++i) Full(Ship(d(), u, i).stats);
  for (uint32_t i = 0; i < 3; ++i) Values(Ship(d(), u, i).stats, 2, 90, 100);
  Cargo(Ship(d(), u, 3).stats, 2, 50, 100);
  Rebuild();
  ASSERT_EQ(FindSupplyHexes(d(), grid, 0, kSupplySidePlayer, table), 1u);
  random.values = {1, 0, 0};  // ship 1 first, then 0, then 2
  const uint32_t frames = Supply();
  EXPECT_EQ(frames, 4u);
  EXPECT_EQ(Ship(d(), u, 1).stats.arms.cur, 94);
  EXPECT_EQ(Ship(d(), u, 0).stats.arms.cur, 93);
  EXPECT_EQ(Ship(d(), u, 2).stats.arms.cur, 93);
  EXPECT_EQ(Ship(d(), u, 3).stats.cargo[2].cur, 40);
}

TEST_F(SupplyRules, AShortSupplyShipSuppliesItself) {
  UnitRecord& u = game.OwnUnit(0, 5, 5, {100});
  ClassStats& s = Ship(d(), u, 0).stats;
  Full(s);
  Values(s, 0, 50, 100);
  Cargo(s, 0, 100, 1000);
  Rebuild();
  ASSERT_EQ(FindSupplyHexes(d(), grid, 1, kSupplySidePlayer, table), 1u);
  Supply();
  EXPECT_EQ(s.strength.cur, 100);
  EXPECT_EQ(s.cargo[0].cur, 50);
}

TEST_F(SupplyRules, AHexShortByFarMoreThan65535Completes) {
  // Six units of six ships, each short by 3,000, each carrying a full
  // hold: the need (108,000) and the offers (36 x 6,553 and the
  // facility's) are past 16 bits.
  for (uint32_t u = 0; u < 6; ++u) {
    UnitRecord& unit = game.OwnUnit(u, 7, 7, {100, 100, 100, 100, 100, 100});
    for (uint32_t i = 0; i < 6; ++i) {
      ClassStats& s = Ship(d(), unit, i).stats;
      Full(s);
      Values(s, 0, 0, 3000);
      Cargo(s, 0, 65535, 65535);
    }
  }
  FacilityRecord& f = game.Facility(3, 7, 7, 1);
  Full(f.stats);
  Cargo(f.stats, 0, 65535, 65535);
  Rebuild();
  ASSERT_EQ(FindSupplyHexes(d(), grid, 0, kSupplySidePlayer, table), 1u);
  const uint32_t frames = Supply(10000);
  EXPECT_EQ(frames, 3000u);
  uint64_t given = 65535ull - f.stats.cargo[0].cur;
  for (uint32_t u = 0; u < 6; ++u)
    for (uint32_t i = 0; i < 6; ++i) {
      const ClassStats& s = Ship(d(), d().ownUnits[u], i).stats;
      EXPECT_EQ(s.strength.cur, 3000);
      given += 65535u - s.cargo[0].cur;
    }
  EXPECT_EQ(given, 108000u);  // what the receivers took, no more, no less
}

TEST_F(SupplyRules, CarriersWithNothingAllottedStopTheirKind) {
  // Allotments spent while the total still says more: the kind ends for
  // the cell instead of searching for a giver for ever.
  UnitRecord& u = game.OwnUnit(0, 0, 0, {100, 100});
  Values(Ship(d(), u, 0).stats, 0, 0, 100);
  Cargo(Ship(d(), u, 1).stats, 0, 100, 100);
  Rebuild();
  ASSERT_EQ(FindSupplyHexes(d(), grid, 0, kSupplySidePlayer, table), 1u);
  SetUpSupplyTransfer(table, random);
  table.cells[0].allotments[0][0] = 0;
  EXPECT_FALSE(StepSupplyFrame(table));
  EXPECT_EQ(Ship(d(), u, 0).stats.strength.cur, 0);
  EXPECT_EQ(Ship(d(), u, 1).stats.cargo[0].cur, 100);
}

TEST_F(SupplyRules, RefillTakesHalfAHoldAWeekFromTheFacility) {
  UnitRecord& u = game.OwnUnit(0, 3, 8, {100, 100});
  ClassStats& big = Ship(d(), u, 0).stats;
  ClassStats& small = Ship(d(), u, 1).stats;
  Full(big);
  Full(small);
  Cargo(big, 1, 0, 101);
  Cargo(small, 1, 5, 8);
  FacilityRecord& f = game.Facility(1, 3, 8, 1);
  Full(f.stats);
  Cargo(f.stats, 1, 500, 1000);
  Rebuild();
  ASSERT_EQ(FindRefillHexes(d(), grid, kSupplySidePlayer, table), 1u);
  SetUpRefillTransfer(table, random);
  uint32_t frames = 0;
  while (frames < 1000 && StepRefillFrame(table)) ++frames;
  EXPECT_EQ(big.cargo[1].cur, 50);   // quota 101 / 2
  EXPECT_EQ(small.cargo[1].cur, 8);  // full before its quota of 4 ran out
  EXPECT_EQ(f.stats.cargo[1].cur, 500 - 50 - 3);
  EXPECT_EQ(frames, 50u);
}

TEST_F(SupplyRules, RefillMarksTheUnitsWithAHoldToFill) {
  // Unit 0 with room in a hold, unit 1 with full holds, unit 2 without
  // any, unit 4 with room but in a hex without stock; the facility stocks
  // attack material.
  UnitRecord& room = game.OwnUnit(0, 5, 5, {100, 100});
  UnitRecord& full = game.OwnUnit(1, 5, 5, {100});
  UnitRecord& none = game.OwnUnit(2, 5, 5, {100});
  UnitRecord& away = game.OwnUnit(4, 7, 5, {100});
  for (const UnitRecord* u : {&room, &full, &none, &away}) Full(Ship(d(), *u, 0).stats);
  Full(Ship(d(), room, 1).stats);
  Cargo(Ship(d(), room, 1).stats, 1, 10, 20);
  Cargo(Ship(d(), full, 0).stats, 1, 20, 20);
  Cargo(Ship(d(), away, 0).stats, 1, 0, 20);
  FacilityRecord& f = game.Facility(2, 5, 5, 1);
  Full(f.stats);
  Cargo(f.stats, 1, 300, 1000);
  Rebuild();
  ASSERT_EQ(FindRefillHexes(d(), grid, kSupplySidePlayer, table), 1u);
  EXPECT_EQ(table.cells[0].x, 5);
  EXPECT_EQ(table.cells[0].shortUnits, 0b1u);
  EXPECT_EQ(table.cells[0].facility, 2);
  EXPECT_EQ(table.cells[0].receivers[1][0], &Ship(d(), room, 1).stats);
  EXPECT_EQ(table.cells[0].receivers[1][1], nullptr);
  // A supply search of the same hexes marks nobody: no ship is short.
  EXPECT_EQ(FindSupplyHexes(d(), grid, 0, kSupplySidePlayer, table), 0u);
}

TEST_F(SupplyRules, RefillStopsWhenTheStockRunsOut) {
  UnitRecord& u = game.OwnUnit(0, 3, 8, {100, 100});
  for (uint32_t i = 0; i < 2; ++i) {
    Full(Ship(d(), u, i).stats);
    Cargo(Ship(d(), u, i).stats, 0, 0, 100);
  }
  FacilityRecord& f = game.Facility(1, 3, 8, 1);
  Cargo(f.stats, 0, 7, 1000);
  Rebuild();
  ASSERT_EQ(FindRefillHexes(d(), grid, kSupplySidePlayer, table), 1u);
  SetUpRefillTransfer(table, random);
  while (StepRefillFrame(table)) {
  }
  EXPECT_EQ(f.stats.cargo[0].cur, 0);
  EXPECT_EQ(Ship(d(), u, 0).stats.cargo[0].cur + Ship(d(), u, 1).stats.cargo[0].cur, 7);
}

TEST_F(SupplyRules, EnemySideAtLevelOneAllAtOnceAndNeverPastTheTable) {
  // 24 enemy units and ten enemy facilities on 34 hexes, each short and
  // carrying: 33 cells, the last hex in scan order left out.
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i) {
    UnitRecord& u = game.EnemyUnit(i, uint8_t(i % 12), uint8_t(i / 12), {100});
    ClassStats& s = Ship(d(), u, 0, false).stats;
    Full(s);
    Values(s, 0, 10, 100);
    Cargo(s, 0, 100, 100);
    Cargo(s, 2, 0, 40);
  }
  for (uint32_t f = 0; f < kFacilityCount; ++f) {
    FacilityRecord& r = game.Facility(f, uint8_t(f), 5, 0);
    Full(r.stats);
    Values(r.stats, 1, 10, 100);
    Cargo(r.stats, 1, 100, 100);
  }
  Rebuild();
  EXPECT_EQ(FindSupplyHexes(d(), grid, 1, kSupplySideEnemy, table), kSupplyCells);
  uint32_t frames = 0;
  RunEnemySupply(d(), grid, table, random, &frames);
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i)
    EXPECT_EQ(d().enemyShips[d().enemyUnits[i].ships[0]].stats.strength.cur, 20) << i;  // 100 / 10 offered
  for (uint32_t f = 0; f + 1 < kFacilityCount; ++f) EXPECT_EQ(d().facilities[f].stats.attackMaterial.cur, 20);
  EXPECT_EQ(d().facilities[9].stats.attackMaterial.cur, 10);  // the 34th hex
  EXPECT_GE(frames, 10u);
}

TEST_F(SupplyRules, EnemySupplyLeavesThePlayerAlone) {
  UnitRecord& own = game.OwnUnit(0, 6, 6, {100});
  Values(Ship(d(), own, 0).stats, 0, 0, 100);
  Cargo(Ship(d(), own, 0).stats, 0, 100, 1000);
  UnitRecord& foe = game.EnemyUnit(0, 6, 6, {100});
  Values(Ship(d(), foe, 0, false).stats, 0, 0, 100);
  Cargo(Ship(d(), foe, 0, false).stats, 0, 100, 1000);
  Cargo(Ship(d(), foe, 0, false).stats, 1, 0, 10);
  FacilityRecord& f = game.Facility(0, 6, 6, 0);
  Cargo(f.stats, 1, 50, 100);
  Rebuild();
  RunEnemySupply(d(), grid, table, random);
  EXPECT_EQ(Ship(d(), own, 0).stats.strength.cur, 0);
  EXPECT_EQ(Ship(d(), foe, 0, false).stats.strength.cur, 100);
  EXPECT_EQ(Ship(d(), foe, 0, false).stats.cargo[1].cur, 5);
  EXPECT_EQ(f.stats.cargo[1].cur, 45);
}

TEST(SupplyAtOnce, EndsAsTheFramesWouldOnRandomHexes) {
  // Both sides of every hex: ships short and carrying at random, facilities
  // with random stocks; the enemy's run at once against the frames.
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (uint32_t round = 0; round < 20; ++round) {
    auto a = std::make_unique<kit::MapGameData>();
    for (uint32_t i = 0; i < kEnemyUnitCount; ++i) {
      UnitRecord& u = a->EnemyUnit(i, uint8_t(next(3)), uint8_t(next(2)), {100, 100, 100, 100, 100, 100});
      for (uint8_t index : u.ships) {
        ClassStats& st = a->data.enemyShips[index].stats;
        for (uint32_t k = 0; k < 3; ++k) {
          const uint16_t max = uint16_t(1 + next(3000));
          Values(st, k, uint16_t(next(max + 1u)), max);
          const uint16_t hold = uint16_t(next(4) ? 0 : next(20000));
          Cargo(st, k, uint16_t(hold ? next(hold + 1u) : 0), hold);
        }
      }
    }
    for (uint32_t f = 0; f < 4; ++f) {
      FacilityRecord& r = a->Facility(f, uint8_t(f % 3), uint8_t(f / 3), 0);
      for (uint32_t k = 0; k < 3; ++k) {
        Values(r.stats, k, uint16_t(next(500)), 1000);
        Cargo(r.stats, k, uint16_t(next(5000)), 5000);
      }
    }
    auto b = std::make_unique<GameData>(a->data);
    HexGrid ga, gb;
    ga.RebuildOccupancy(a->data);
    gb.RebuildOccupancy(*b);
    auto ta = std::make_unique<SupplyTable>(), tb = std::make_unique<SupplyTable>();
    ScriptedRandom ra(std::vector<uint32_t>(400, 7)), rb(std::vector<uint32_t>(400, 7));
    for (uint32_t i = 0; i < 400; ++i) ra.values[i] = rb.values[i] = (i * 7919u) % 101u;
    uint32_t framesA = 0, framesB = 0;
    if (FindSupplyHexes(a->data, ga, 1, kSupplySideEnemy, *ta)) {
      SetUpSupplyTransfer(*ta, ra);
      while (StepSupplyFrame(*ta)) ++framesA;
    }
    if (FindRefillHexes(a->data, ga, kSupplySideEnemy, *ta)) {
      SetUpRefillTransfer(*ta, ra);
      while (StepRefillFrame(*ta)) ++framesA;
    }
    RunEnemySupply(*b, gb, *tb, rb, &framesB);
    EXPECT_EQ(std::memcmp(&a->data, b.get(), sizeof *b), 0) << "round " << round;
    EXPECT_EQ(framesA, framesB) << "round " << round;
  }
}

}  // namespace
