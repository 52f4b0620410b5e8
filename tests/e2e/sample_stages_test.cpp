// The sample's seven stage tables and stage 1a's roster, read from the
// built sample installation with the game's own readers, against the
// campaign's plan: every stage opens (a title, the start hex on a player
// facility, one enemy unit), and stage 1a is the short first operation
// whose first week has a battle beside a depot that then supplies the
// unit and refills its supply ship; and the story events, each of which
// marks the counter entry that lets it fire, so it fires once.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "campaign/hex_grid.h"
#include "gamedata/game_data.h"
#include "gamedata/new_game.h"
#include "gamedata/stage_table.h"
#include "gamedata/unit_tables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/e2e/e2e_util.h"
#include "tests/e2e/stage_save.h"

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

// The story counter entries a scenario increments (scenario command 0x4B:
// array, index), read from its bytecode.
std::vector<std::pair<uint32_t, uint32_t>> CountedEntries(const std::vector<uint8_t>& b) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  auto u32 = [&](size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  };
  for (size_t at = 0; at + 4 <= b.size();) {
    const uint32_t op = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
    const size_t len = b[at + 2];
    if (at + 4 + len > b.size()) break;
    if (op == 0x4B && len == 8) out.push_back({u32(at + 3), u32(at + 7)});
    at += 4 + len;
  }
  return out;
}

TEST(SampleStages, EventScriptsMarkTheEntryThatLetsThemFire) {
  // Hex event e is seen once entry e of array 0 is set; item events 1 to 3
  // wait on entries 0 to 2 of array 1.
  const struct {
    const char* scenario;
    uint32_t array, index;
  } cases[] = {{"c_hex01.scn", 0, 0}, {"c_hex02.scn", 0, 1}, {"c_item1.scn", 1, 0},
               {"c_item2.scn", 1, 1}, {"c_item3.scn", 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    const std::vector<uint8_t> bytes = e2e::ReadMember(e2e::SampleDir() + "/data/script.vlt", c.scenario);
    ASSERT_FALSE(bytes.empty());
    const auto entries = CountedEntries(bytes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], (std::pair{c.array, c.index}));
  }
}

// The sample save (stage 1a at its port call, saved in week 2) agrees with
// stage 1a's table: its own unit on the base, which the save makes the
// port the trade tests use, no unit ordered anywhere, the raiders on the
// depot.
TEST(SampleStages, TheSampleSaveStandsOnStageOneA) {
  const Stage s = ReadSampleStage(0);
  ASSERT_TRUE(s.read);
  std::ifstream in(e2e::SampleDir() + "/save/user00", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), e2e::kSlotGameDataAt + sizeof(GameData));
  auto save = std::make_unique<GameData>();
  std::memcpy(save.get(), bytes.data() + e2e::kSlotGameDataAt, sizeof(GameData));
  EXPECT_EQ(save->stage, 0);
  EXPECT_LT(save->mapState.week + 1u, s.settings.weekLimit) << "weeks left to play";
  const UnitRecord& own = save->ownUnits[0];
  ASSERT_FALSE(own.absent);
  EXPECT_EQ(s.hexes[own.hexY * kMapSize + own.hexX].facility, 0) << "the own unit stands on the base";
  EXPECT_TRUE(save->facilities[0].port);
  for (const UnitRecord& u : save->ownUnits) {
    if (u.absent) continue;
    EXPECT_EQ(u.targetX, u.hexX) << "no move ordered";
    EXPECT_EQ(u.targetY, u.hexY);
  }
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i) {
    EXPECT_EQ(save->enemyUnits[i].absent, s.data->enemyUnits[i].absent);
    if (s.data->enemyUnits[i].absent) continue;
    EXPECT_EQ(save->enemyUnits[i].hexX, s.data->enemyUnits[i].hexX);
    EXPECT_EQ(save->enemyUnits[i].hexY, s.data->enemyUnits[i].hexY);
  }
}

}  // namespace
