// The sample's seven stage tables and stage 1a's roster, read from the
// built sample installation with the game's own readers, against the
// campaign's plan: every stage opens (a title, the start hex on a player
// facility, one enemy unit), and stage 1a is the short first operation
// whose first week has a battle beside a depot that then supplies the
// unit and refills its supply ship.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "campaign/hex_grid.h"
#include "gamedata/game_data.h"
#include "gamedata/new_game.h"
#include "gamedata/stage_table.h"
#include "gamedata/unit_tables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/e2e/e2e_util.h"

namespace {

struct Stage {
  std::unique_ptr<GameData> data = std::make_unique<GameData>();
  StageHex hexes[kMapCells];
  StageSettings settings;
  bool read = false;
};

// A new game with stage 1a's roster, then both passes of the stage's table.
Stage ReadSampleStage(uint32_t stage) {
  Stage s;
  const std::string base = plat::BaseFolder();
  plat::SetBaseFolder(e2e::SampleDir());
  auto tables = std::make_unique<UnitTablesBlock>();
  LoadUnitTablesInto(*tables);
  std::memset(s.data.get(), 0, sizeof(GameData));
  BuildNewGame(*s.data, *tables);
  LoadStageSetupInto(*s.data, "spl1a0.csv");
  s.data->stage = uint8_t(stage);
  plat::ManualClock clock;
  plat::SetClockSource(&clock);
  EnemyStart starts[kEnemyUnitCount];
  s.read = LoadStageCsvInto(*s.data, *tables, stage, starts) == 0 &&
           LoadStageSettingsInto(*s.data, stage, s.hexes, s.settings) == 0;
  plat::SetClockSource(nullptr);
  plat::SetBaseFolder(base);
  return s;
}

const FacilityRecord* FacilityAt(const Stage& s, uint32_t x, uint32_t y) {
  const uint8_t f = s.hexes[y * kMapSize + x].facility;
  return f < kFacilityCount && !s.data->facilities[f].absent ? &s.data->facilities[f] : nullptr;
}

int LiveShips(const GameData& d, const UnitRecord& u) {
  int n = 0;
  for (uint8_t i : u.ships)
    if (i < kEnemyShipCount && !d.enemyShips[i].absent && !d.enemyShips[i].lost) ++n;
  return n;
}

TEST(SampleStages, EveryStageOpensWithItsBaseAndOneEnemyUnit) {
  for (uint32_t stage = 0; stage < 7; ++stage) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    const Stage s = ReadSampleStage(stage);
    ASSERT_TRUE(s.read);
    const GameData& d = *s.data;
    EXPECT_GT(std::strlen(d.mapState.stageTitle), 0u);
    EXPECT_STRNE(d.mapState.stageTitle, "取得失敗");
    EXPECT_GT(s.settings.weekLimit, 0);
    EXPECT_NE(s.settings.winAny | s.settings.winAll, 0) << "a stage that can be won";
    const uint32_t sx = d.mapState.startX, sy = d.mapState.startY;
    ASSERT_LT(sx, kMapSize);
    ASSERT_LT(sy, kMapSize);
    const FacilityRecord* base = FacilityAt(s, sx, sy);
    ASSERT_NE(base, nullptr) << "the start hex holds a facility";
    EXPECT_EQ(base->owner, 1u);
    EXPECT_EQ(base->port, 0u) << "no port call on the start hex";
    int units = 0;
    for (const UnitRecord& u : d.enemyUnits) {
      if (u.absent) continue;
      ++units;
      EXPECT_EQ(LiveShips(d, u), 2);
      EXPECT_LT(u.hexX, kMapSize);
      EXPECT_FALSE(u.hexX == sx && u.hexY == sy) << "the enemy does not start on the player";
    }
    EXPECT_EQ(units, 1);
  }
}

TEST(SampleStages, StageOneAIsAShortOperationWithASupplyCaseInItsFirstWeek) {
  const Stage s = ReadSampleStage(0);
  ASSERT_TRUE(s.read);
  const GameData& d = *s.data;
  EXPECT_EQ(s.settings.weekLimit, 4);
  EXPECT_EQ(s.settings.enemyLossGoal, 100);
  EXPECT_EQ(s.settings.winAny, 2) << "won by the enemy's losses alone";
  EXPECT_EQ(s.settings.winAll, 0);

  // The one enemy unit: two weak ships next to the start hex, so a unit
  // moved in the first week meets it.
  const UnitRecord* enemy = nullptr;
  for (const UnitRecord& u : d.enemyUnits)
    if (!u.absent) enemy = &u;
  ASSERT_NE(enemy, nullptr);
  EXPECT_EQ(HexDistance(d.mapState.startX, d.mapState.startY, enemy->hexX, enemy->hexY), 1u);
  for (uint8_t i : enemy->ships) {
    if (i >= kEnemyShipCount) continue;
    EXPECT_LE(d.enemyShips[i].stats.strength.max, 300) << "a weak ship";
  }

  // Its hex: a player depot with stocks for the supply and the refill,
  // not a port, that never surrenders, holding the stage's one hex event.
  const FacilityRecord* depot = FacilityAt(s, enemy->hexX, enemy->hexY);
  ASSERT_NE(depot, nullptr);
  EXPECT_EQ(depot->owner, 1u);
  EXPECT_EQ(depot->port, 0u);
  EXPECT_EQ(depot->surrenderPercent, 100);
  for (const U16Pair& c : depot->stats.cargo) EXPECT_GT(c.cur, 0);
  int events = 0, ports = 0;
  for (uint32_t i = 0; i < kMapCells; ++i) {
    if (s.hexes[i].event != kNone) {
      ++events;
      EXPECT_EQ(i, enemy->hexY * kMapSize + enemy->hexX) << "the event is on the road";
    }
    const uint8_t f = s.hexes[i].facility;
    if (f < kFacilityCount && !d.facilities[f].absent && d.facilities[f].port && d.facilities[f].owner == 1) ++ports;
  }
  EXPECT_EQ(events, 1);
  EXPECT_GE(ports, 1) << "trade is playable off the road";

  // The roster carries a supply ship with a hold for every kind.
  bool supplyShip = false;
  for (const ShipData& ship : d.ownShips)
    if (!ship.absent && ship.stats.cargo[0].max && ship.stats.cargo[1].max && ship.stats.cargo[2].max)
      supplyShip = true;
  EXPECT_TRUE(supplyShip);
}

}  // namespace
