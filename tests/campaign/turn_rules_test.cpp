// The rules of the weekly turn on hand-made campaign records and a
// scripted random source.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <vector>

#include "campaign/turn_rules.h"
#include "engine/csv_table.h"
#include "gamedata/game_data_access.h"
#include "tests/campaign/scripted_random.h"
#include "tests/kit/map_scene_fixture.h"

namespace {

// Each test gets a new fixture, so records, grid, settings and maps start fresh there. Table tests
// run all their rows in one fixture, though, and have to put back by hand whatever a row changes:
// game.Reset() takes care of the records only, not of the grid or the settings.
class TurnRules : public ::testing::Test {
protected:
  void SetUp() override {
    BindGameData(&game.data);
    game.data.mapState.alertLevel = 1;
    // Captain 0 means the player's own ship, so a zeroed ship record would pass for it. Ships
    // start with kNone, and a test names a captain only where it matters.
    for (ShipData& s : game.data.ownShips) s.captain = kNone;
  }
  // The binding is taken back while the records still exist, because game is destroyed along with
  // the fixture right after this.
  void TearDown() override { BindGameData(nullptr); }
  GameData& d() { return game.data; }
  // The grid is told about units only here, so a test places its units first, calls this, and then
  // asks the rules. A unit placed later would not be on the grid.
  void Rebuild() { grid.RebuildOccupancy(game.data); }
  void Maps() { BuildProximityMapsFor(game.data, maps[0], maps[1], maps[2]); }

  kit::MapGameData game;
  HexGrid grid;
  StageSettings settings;
  ProximityMap maps[3];
};

// ---- Alert ----

TEST_F(TurnRules, AlertTriggersTable) {
  // A loss trigger is {percent, level} and a week trigger {week, level}. In the first row 35
  // percent passes both 10 and 30, so one call goes from level 1 to 3 and still returns 1. In the
  // damaged rows the trigger names the level the byte is read as, so nothing rises and the bad
  // byte stays as stored.
  struct Case {
    const char* what;
    uint8_t level, lostPercent, week, hexAlert;
    StageTrigger loss[2], weekTrigger;
    uint32_t mask;
    uint32_t result, levelAfter;
  } cases[] = {
      {"two loss triggers in one call", 1, 35, 0, 0, {{10, 2}, {30, 3}}, {}, kAlertEnemyPhase, 1, 3},
      {"a loss trigger not yet reached", 1, 5, 0, 0, {{10, 2}, {}}, {}, kAlertEnemyPhase, 0, 1},
      {"a week trigger gives its own level", 1, 0, 4, 0, {}, {4, 3}, kAlertEnemyPhase, 1, 3},
      {"test only reports and keeps", 1, 0, 4, 0, {}, {4, 3}, kAlertWeekTriggers | kAlertTestOnly, 1, 1},
      {"a hex at the current level", 2, 0, 0, 2, {}, {}, kAlertEnemyPhase, 0, 2},
      {"a hex above it", 2, 0, 0, 4, {}, {}, kAlertHexTriggers, 1, 4},
      {"week triggers left out of the mask", 1, 0, 9, 0, {}, {4, 3}, kAlertLossTriggers, 0, 1},
      {"all three by 0x40", 1, 0, 9, 0, {}, {4, 3}, kAlertAllTriggers, 1, 3},
      {"a damaged level 0 reads as 1", 0, 0, 9, 0, {}, {4, 1}, kAlertEnemyPhase, 0, 0},
      {"a damaged level 9 reads as 4", 9, 0, 9, 0, {}, {4, 4}, kAlertEnemyPhase, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.Reset();
    d().mapState.alertLevel = c.level;
    d().mapState.week = c.week;
    // Settings are built anew because a trigger left from the row before could raise the level in
    // this one.
    settings = StageSettings{};
    settings.enemyLostPercent = c.lostPercent;
    settings.lossTriggers[0] = c.loss[0];
    settings.lossTriggers[1] = c.loss[1];
    settings.weekTriggers[2] = c.weekTrigger;
    grid.Clear();
    // The own unit placed below stands on this same hex. A hex alert raises the level only when it
    // is higher: 4 over level 2 gives 4, while 2 at level 2 gives nothing.
    grid.Get(3, 3)->alert = c.hexAlert;
    game.OwnUnit(0, 3, 3);
    Rebuild();
    // The result and the stored level are checked apart because a test-only call reports the rise
    // with 1 and leaves the level at 1.
    EXPECT_EQ(UpdateAlertLevel(d(), settings, grid, c.mask), c.result);
    EXPECT_EQ(d().mapState.alertLevel, c.levelAfter);
  }
}

// ---- Reinforcements ----

class Reinforcements : public TurnRules {
protected:
  // Enemy i arrives at alert level 3 on start.
  void Arrive(uint32_t i, const std::string& start, int64_t level = 3) {
    // An arrival needs four things to agree: the row in the stage table, the absent mark on the
    // record, the mode for the level, and the flag in the settings. This sets them all for one
    // level, so a test can then take a single one away.
    kit::StageEnemy e;
    e.name = "E" + std::to_string(i);
    e.modes[0] = e.modes[1] = e.modes[2] = e.modes[3] = "st";
    e.modes[level - 1] = "yg";
    e.start = start;
    // Nothing arrives at level 1, so the reinforcement flags begin at level 2: level 3 uses index
    // 1 here but index 2 in the mode arrays. The level passed in must be at least 2.
    e.reinforcement[level - 2] = 1;
    e.ships.push_back({100, std::to_string(i), 0, "S"});
    table.Enemy(i, e);
    game.EnemyUnit(i, 0, 0).absent = 1;
    d().enemyUnits[i].aiModeByAlert[level - 1] = 2;
    settings.reinforcement[level - 2] = 1;
  }
  std::unique_ptr<CsvTable> Table() {
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // CsvTable opens the file on the next one. A named stream would still be open then. Call this
    // after Arrive, since later rows do not reach the file.
    std::ofstream(dir / "stg.csv", std::ios::binary) << table.Text();
    return std::make_unique<CsvTable>((dir.Path() + "/").c_str(), "stg.csv", "", "");
  }
  // Runs the placer to its end; the units placed in order.
  std::vector<uint32_t> PlaceAll(const CsvTable* t, ScriptedRandom& r) {
    // A step may return nonzero without having placed a unit, so unit is set to kNone before each
    // call and only real placements are kept. The bound of 100 steps stops a placer that does not
    // end from hanging the test.
    std::vector<uint32_t> placed;
    ReinforcementPlacer p;
    for (int i = 0; i < 100; ++i) {
      uint8_t unit = kNone;
      if (p.Step(d(), grid, settings, t, r, &unit) == 0) break;
      if (unit != kNone) placed.push_back(unit);
    }
    return placed;
  }
  kit::TempDir dir;
  kit::StageTableWriter table;
};

TEST_F(Reinforcements, JumpBringsOnlyTheReachedLevel) {
  // In a start the letter gives the row and the number the column: C03 is column 3, row 2, which
  // is why hexX is 3 and hexY is 2 below.
  Arrive(0, "C03", 3);
  Arrive(1, "D04", 2);
  d().mapState.alertLevel = 3;  // 1 -> 3 in one rise
  Rebuild();
  auto t = Table();
  ScriptedRandom r;
  // Both Arrive calls have set their flag in the settings, for level 3 and for level 2. What holds
  // unit 1 back is therefore its level alone, not a missing flag.
  EXPECT_EQ(PlaceAll(t.get(), r), std::vector<uint32_t>{0});
  EXPECT_EQ(d().enemyUnits[0].absent, 0u);
  EXPECT_EQ(d().enemyUnits[0].hexX, 3);
  EXPECT_EQ(d().enemyUnits[0].hexY, 2);
  EXPECT_EQ(d().enemyUnits[0].aiMode, 2) << "the mode of the reached level";
  EXPECT_EQ(d().enemyUnits[1].absent, 1u) << "a unit marked for level 2 only never arrives";
}

// Covers the two fallbacks of a single start hex in order: first the neighbours, starting at link
// 1, then column 0 once the neighbours are used up too.
TEST_F(Reinforcements, SingleHexTakenGoesToNeighbourThenColumnZero) {
  Arrive(0, "C03");
  d().mapState.alertLevel = 3;
  game.OwnUnit(0, 3, 2);  // on the start hex
  Rebuild();
  auto t = Table();
  ScriptedRandom r;
  PlaceAll(t.get(), r);
  uint32_t nx, ny;
  ASSERT_TRUE(HexNeighbour(3, 2, 1, &nx, &ny));
  EXPECT_EQ(d().enemyUnits[0].hexX, nx);
  EXPECT_EQ(d().enemyUnits[0].hexY, ny);

  // The hex and all six neighbours taken: column 0 from row 0.
  game.Reset();
  d().mapState.alertLevel = 3;
  // Reset has wiped the enemy record, so it is marked absent again. The table read earlier still
  // serves, because the start is the same C03.
  Arrive(0, "C03");
  game.Facility(0, 3, 2, 1);
  for (uint32_t k = 1; k < kHexLinks; ++k) {
    ASSERT_TRUE(HexNeighbour(3, 2, k, &nx, &ny));
    game.OwnUnit(k - 1, uint8_t(nx), uint8_t(ny));
  }
  // Six enemy units stand on (0, 0), so the search down column 0 has to pass row 0, and the unit
  // lands on row 1.
  for (uint32_t j = 1; j <= 6; ++j) game.EnemyUnit(j, 0, 0);
  // The cell holds the index of the facility record, here 0, and this is set by hand before the
  // rebuild. It is the facility that takes the start hex in this half, as no unit stands there.
  grid.Get(3, 2)->facility = 0;
  Rebuild();
  PlaceAll(t.get(), r);
  EXPECT_EQ(d().enemyUnits[0].absent, 0u);
  EXPECT_EQ(d().enemyUnits[0].hexX, 0);
  EXPECT_EQ(d().enemyUnits[0].hexY, 1);
}

TEST_F(Reinforcements, FullRangeIsBoundedAndLeavesTheUnitAbsent) {
  // The second corner is exclusive in both directions: from A00 up to but not including row B and
  // column 02. That leaves just the two cells (0, 0) and (1, 0), which the two own units fill.
  Arrive(0, "A00?B02");  // columns 0..1, row 0
  d().mapState.alertLevel = 3;
  game.OwnUnit(0, 0, 0);
  game.OwnUnit(1, 1, 0);
  Rebuild();
  auto t = Table();
  ScriptedRandom r;
  EXPECT_TRUE(PlaceAll(t.get(), r).empty());
  EXPECT_EQ(d().enemyUnits[0].absent, 1u);
  EXPECT_EQ(r.reseeds, 1u) << "the range draws start from a fresh seed";

  // A free cell in the range is found by the draws.
  game.Reset();
  d().mapState.alertLevel = 3;
  Arrive(0, "A00?B02");
  game.OwnUnit(0, 0, 0);
  Rebuild();
  // Column 0 is taken, so draws of 0 alone would find no place. The 1 in the script is what brings
  // up column 1.
  ScriptedRandom draws({0, 0, 1, 0});
  EXPECT_EQ(PlaceAll(t.get(), draws), std::vector<uint32_t>{0});
  EXPECT_EQ(d().enemyUnits[0].hexX, 1);
}

TEST_F(Reinforcements, NoFlagOrNoTableDoesNothing) {
  Arrive(0, "C03");
  settings.reinforcement[1] = 0;
  d().mapState.alertLevel = 3;
  Rebuild();
  auto t = Table();
  ScriptedRandom r;
  EXPECT_TRUE(PlaceAll(t.get(), r).empty());
  // The flag is put back so that the missing table is the only reason left for nothing to arrive.
  settings.reinforcement[1] = 1;
  EXPECT_TRUE(PlaceAll(nullptr, r).empty());
  EXPECT_EQ(d().enemyUnits[0].absent, 1u);
}

// ---- Modes and moves ----

TEST_F(TurnRules, RenewEnemyActTable) {
  // Modes below 4 follow the alert level. A unit worn out goes to 4 while the enemy still has a
  // facility and to 5 when it has none, and a refilled one drops back from 5 to the level's mode.
  struct Case {
    const char* what;
    uint8_t mode;
    uint16_t material[2];
    bool enemyFacility;
    uint8_t expected;
  } cases[] = {
      {"below 4 takes the level's mode", 1, {9, 9}, false, 3},
      {"worn out with an enemy facility", 4, {2, 2}, true, 4},
      {"worn out without one", 4, {2, 2}, false, 5},
      {"refilled returns to the level", 5, {3, 3}, false, 3},
      {"nothing left counts as 1", 4, {0, 0}, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.Reset();
    // Alert level 2 picks aiModeByAlert[1], which is set to 3 below. An expected 3 therefore means
    // the mode came from the level.
    d().mapState.alertLevel = 2;
    UnitRecord& u = game.EnemyUnit(0, 4, 4, {100, 100});
    u.aiMode = c.mode;
    u.aiModeByAlert[1] = 3;
    d().enemyShips[0].stats.attackMaterial.cur = c.material[0];
    d().enemyShips[1].stats.attackMaterial.cur = c.material[1];
    // Owner 0 is the enemy and 1 the player. The facility lies well away from the unit at (4, 4),
    // so what counts is that it exists.
    if (c.enemyFacility) game.Facility(0, 9, 9, 0);
    RenewEnemyAct(d());
    EXPECT_EQ(u.aiMode, c.expected);
  }
}

TEST_F(TurnRules, EnemyMoveTiesAreDrawnAndHigherValuesWin) {
  // Mode 2 around (5, 5): values on the neighbours set by hand.
  UnitRecord& u = game.EnemyUnit(0, 5, 5);
  u.aiMode = 2;
  Rebuild();
  for (uint32_t k = 1; k < kHexLinks; ++k) {
    uint32_t x, y;
    ASSERT_TRUE(HexNeighbour(5, 5, k, &x, &y));
    // The maps are stored row by row, hence y * kMapSize + x. Links 2 and 3 tie at 252, link 1 is
    // close behind with 250, and the other three are far lower.
    maps[0].value[y * kMapSize + x] = k == 1 ? 250 : (k == 2 || k == 3) ? 252 : 10;
  }
  std::set<uint32_t> seen;
  // The two passes start with opposite draws, 0 and then 1. If the draw decides the tie, the set
  // ends with both links; a fixed choice would leave just one in it.
  for (uint32_t draw : {0u, 1u}) {
    // The last pass has moved the target, so it is set back to the unit's own hex before the next
    // choice.
    u.targetX = u.targetY = 5;
    ScriptedRandom r({draw, draw ^ 1});
    ChooseEnemyMoves(d(), settings, grid, maps, 0, r);
    seen.insert(u.lastLink);
    uint32_t x, y;
    HexNeighbour(5, 5, u.lastLink, &x, &y);
    EXPECT_EQ(u.targetX, x);
    EXPECT_EQ(u.targetY, y);
  }
  EXPECT_EQ(seen, (std::set<uint32_t>{2, 3})) << "one of the two 252 neighbours, never the 250 one";
}

TEST_F(TurnRules, EnemyMoveEdgeCases) {
  // Standing on a player facility in mode 5: it stays.
  game.Facility(0, 5, 5, 1);
  UnitRecord& u = game.EnemyUnit(0, 5, 5);
  u.aiMode = 5;
  // Starts at 3 so that the 0 expected below shows the link was cleared and not merely left alone.
  u.lastLink = 3;
  Rebuild();
  Maps();
  ScriptedRandom r;
  ChooseEnemyMoves(d(), settings, grid, maps, 0, r);
  EXPECT_EQ(u.targetX, 5);
  EXPECT_EQ(u.targetY, 5);
  EXPECT_EQ(u.lastLink, 0);

  // The best neighbour already the target of six others is no candidate.
  game.Reset();
  UnitRecord& v = game.EnemyUnit(0, 5, 5);
  v.aiMode = 2;
  Rebuild();
  // The maps still hold the values built for the first part, and Reset does not reach them.
  // Without this the old facility would still pull on the unit.
  for (ProximityMap& m : maps) m.Clear();
  uint32_t x, y;
  for (uint32_t k = 1; k < kHexLinks; ++k) {
    ASSERT_TRUE(HexNeighbour(5, 5, k, &x, &y));
    // The values fall from 199 at link 1 to 194 at link 6, so link 1 would win if its hex were
    // open and link 2 is next in line.
    maps[2].value[y * kMapSize + x] = uint8_t(200 - k);
  }
  ASSERT_TRUE(HexNeighbour(5, 5, 1, &x, &y));
  for (uint32_t j = 1; j <= 6; ++j) {
    UnitRecord& o = game.EnemyUnit(j, 0, 11);
    o.targetX = uint8_t(x);
    o.targetY = uint8_t(y);
  }
  ChooseEnemyMoves(d(), settings, grid, maps, 0, r);
  EXPECT_EQ(v.lastLink, 2);

  // Retreat chooses the retreat link only.
  game.Reset();
  UnitRecord& w = game.EnemyUnit(0, 5, 5);
  w.aiMode = 2;
  game.Facility(0, 5, 0, 0);
  Rebuild();
  Maps();
  // With 1 as the fifth argument the call fills retreatLink and leaves the target on the unit's
  // own hex. The facility is in the same column five rows up, so the link is 1.
  ChooseEnemyMoves(d(), settings, grid, maps, 1, r);
  EXPECT_EQ(w.targetX, 5);
  EXPECT_EQ(w.targetY, 5);
  EXPECT_EQ(w.retreatLink, 1) << "towards the enemy facility above";
}

// ---- Upkeep ----

TEST_F(TurnRules, ProductionSumsWideThenCaps) {
  // The third row needs the wide sum: 65000 + 1000 is 66000, which would wrap to 464 in 16 bits
  // and slip under the cap. In the last row a maximum of 0 keeps the stock at 0 whatever is
  // produced.
  struct Case {
    uint16_t stock, max, production, expected;
  } cases[] = {{95, 100, 10, 100}, {10, 100, 10, 20}, {65000, 65535, 1000, 65535}, {0, 0, 5, 0}};
  for (const Case& c : cases) {
    game.Reset();
    FacilityRecord& f = game.Facility(0, 1, 1, 1);
    f.stats.cargo[1] = {c.stock, c.max};
    f.stats.production[1] = c.production;
    // This one has plenty of room and a production of 5, so its stock would go from 1 to 6 if the
    // lost mark were ignored.
    FacilityRecord& lost = game.Facility(1, 2, 2, 1);
    lost.lost = 1;
    lost.stats.cargo[0] = {1, 100};
    lost.stats.production[0] = 5;
    RunFacilityProduction(d());
    EXPECT_EQ(f.stats.cargo[1].cur, c.expected);
    EXPECT_EQ(lost.stats.cargo[0].cur, 1) << "a lost facility produces nothing";
  }
}

TEST_F(TurnRules, RefitFillsLiveShipsOnly) {
  game.OwnUnit(0, 1, 1, {100, 100});
  d().ownShips[0].stats.arms = {1, 9};
  d().ownShips[0].stats.cargo[2] = {0, 7};
  // Same arms as the live ship, 1 of 9, so the lost mark is the only difference between the two.
  d().ownShips[1].lost = 1;
  d().ownShips[1].stats.arms = {1, 9};
  RefitPlayerShips(d());
  EXPECT_EQ(d().ownShips[0].stats.arms.cur, 9);
  EXPECT_EQ(d().ownShips[0].stats.cargo[2].cur, 7);
  EXPECT_EQ(d().ownShips[1].stats.arms.cur, 1);
}

// ---- Battle hexes ----

TEST_F(TurnRules, BattleHexTable) {
  // A battle needs both sides on the hex, or one side on a facility of the other that still
  // stands. Owner 0 is the enemy, 1 the player.
  struct Case {
    const char* what;
    bool player, enemy;
    int facilityOwner;  // -1 none
    bool facilityLost, expected;
  } cases[] = {
      {"both sides", true, true, -1, false, true},
      {"enemy alone on an intact player facility", false, true, 1, false, true},
      {"player on a destroyed enemy facility", true, false, 0, true, false},
      {"player on an intact enemy facility", true, false, 0, false, true},
      {"one side alone", true, false, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.Reset();
    if (c.player) game.OwnUnit(0, 4, 4);
    if (c.enemy) game.EnemyUnit(0, 4, 4);
    if (c.facilityOwner >= 0) game.Facility(0, 4, 4, uint32_t(c.facilityOwner)).lost = c.facilityLost;
    grid.Clear();
    // The cell names facility 0 even in the rows that make no record. The last row shows that such
    // an index alone does not turn a lone unit's hex into a battle.
    grid.Get(4, 4)->facility = 0;
    Rebuild();
    EXPECT_EQ(IsBattleHex(*grid.Get(4, 4)), c.expected);
  }
}

TEST_F(TurnRules, ScanFindsEachBattleHexInTurnAndFillsTheRequest) {
  game.OwnUnit(0, 11, 2);
  game.EnemyUnit(0, 11, 2);
  game.OwnUnit(1, 0, 3);
  game.EnemyUnit(1, 0, 3);
  // This unit takes no part in the battle. It is bound for the hex at link 1 of (0, 3), and the
  // request has to show it under enemyTargets[1].
  UnitRecord& heading = game.EnemyUnit(2, 9, 9);
  uint32_t nx, ny;
  ASSERT_TRUE(HexNeighbour(0, 3, 1, &nx, &ny));
  heading.targetX = uint8_t(nx);
  heading.targetY = uint8_t(ny);
  Rebuild();
  uint8_t x = 0, y = 0;
  ASSERT_TRUE(FindBattleHex(grid, x, y));
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 2);
  // The search includes the hex it starts on, so without this step it would find (11, 2) again.
  ++x;  // after the battle: column 12 goes on at column 0 of the next row
  ASSERT_TRUE(FindBattleHex(grid, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 3);
  FillBattleRequest(d(), grid, x, y);
  EXPECT_EQ(d().battle.playerUnits[0], 2u) << "index + 1";
  EXPECT_EQ(d().battle.enemyUnits[0], 2u);
  EXPECT_EQ(d().battle.linkExists[0], 1u);
  EXPECT_EQ(d().battle.enemyTargets[1], 1);
  ++x;
  EXPECT_FALSE(FindBattleHex(grid, x, y));
}

// ---- Weekly events ----

TEST_F(TurnRules, HexEventGroups) {
  // The field variable holds the value expected in the choice, which is the event id plus 1: event
  // 5 gives 6. Event 12, once seen, passes on to its partner 13 and so gives 14.
  struct Case {
    const char* what;
    uint8_t event;
    bool facility;
    uint8_t set12, set13;
    WeeklyEvent kind;
    uint32_t variable;
  } cases[] = {
      {"paired with 12 seen goes to 13", 12, true, 1, 0, WeeklyEvent::kHex, 14},
      {"paired without the facility", 12, false, 0, 0, WeeklyEvent::kCommon, 0},
      {"facility group without facility", 0, false, 0, 0, WeeklyEvent::kCommon, 0},
      {"facility group on the facility", 0, true, 0, 0, WeeklyEvent::kHex, 1},
      {"plain event", 5, false, 0, 0, WeeklyEvent::kHex, 6},
      {"an id beyond the counters never fires", 40, false, 0, 0, WeeklyEvent::kCommon, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.Reset();
    game.OwnUnit(0, 2, 2);
    if (c.facility) game.Facility(0, 2, 2, 1);
    // The pair shares its progress through these two counters, so they are set after Reset and
    // before the choice is made.
    d().events0[12] = c.set12;
    d().events0[13] = c.set13;
    grid.Clear();
    grid.Get(2, 2)->event = c.event;
    grid.Get(2, 2)->facility = 0;
    Rebuild();
    ScriptedRandom r;
    const WeeklyEventChoice e = ChooseWeeklyEvent(d(), grid, r);
    EXPECT_EQ(e.kind, c.kind);
    if (c.kind == WeeklyEvent::kHex) {
      EXPECT_STREQ(e.program, "STHex.bin");
      EXPECT_EQ(e.variable, 13u);
      EXPECT_EQ(e.value, c.variable);
    }
  }
}

TEST_F(TurnRules, OwnUnitsHexIsTriedFirst) {
  game.OwnUnit(0, 1, 1);
  game.OwnUnit(3, 7, 7);
  // Ships go to units in the order of the OwnUnit calls: unit 0 has ship 0 and unit 3 has ship 1.
  // Captain 0 on ship 1 therefore makes unit 3 come first, with event 6 and value 7, where unit 0
  // would give 6.
  d().ownShips[0].captain = 5;
  d().ownShips[1].captain = 0;  // the player's own ship is in unit 3
  grid.Get(1, 1)->event = 5;
  grid.Get(7, 7)->event = 6;
  Rebuild();
  ScriptedRandom r;
  EXPECT_EQ(ChooseWeeklyEvent(d(), grid, r).value, 7u);
}

TEST_F(TurnRules, ItemEventsTable) {
  // Item 0 shows the two stages of waiting: at 35 weeks the draw decides, with 0 failing and 1
  // firing, while at 40 weeks it fires even on a 0. Items 27 and 28 lead to the same number, 4.
  struct Case {
    const char* what;
    uint32_t kind, weeks;
    std::vector<uint32_t> draws;
    bool fires;
    uint32_t number;
  } cases[] = {
      {"item 0 at 35 weeks, draw 0", 0, 35, {0}, false, 0},
      {"item 0 at 35 weeks, draw 1", 0, 35, {1}, true, 1},
      {"item 0 at 40 weeks", 0, 40, {0}, true, 1},
      {"item 1 at 5 weeks", 1, 5, {}, true, 2},
      {"item 27 at 12 weeks, draw 1", 27, 12, {1}, true, 4},
      {"item 28 at 25 weeks", 28, 25, {}, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.Reset();
    d().items[c.kind] = 2;
    d().weeksHeld[c.kind] = c.weeks;
    Rebuild();
    ScriptedRandom r(c.draws);
    const WeeklyEventChoice e = ChooseWeeklyEvent(d(), grid, r);
    EXPECT_EQ(e.kind == WeeklyEvent::kItem, c.fires);
    if (c.fires) {
      EXPECT_STREQ(e.program, "STItem.bin");
      EXPECT_EQ(e.value, c.number);
      // Firing starts the count again from 0, so the same item does not come up again the week
      // after.
      EXPECT_EQ(d().weeksHeld[c.kind], 0u);
    }
  }
  // Items 27 and 28 both due: 27 this week, 28 the next.
  game.Reset();
  d().items[27] = d().items[28] = 1;
  d().weeksHeld[27] = d().weeksHeld[28] = 25;
  ScriptedRandom r;
  // One call gives one event, and it uses up the item. Item 28 therefore stays in hand, its wait
  // going from 25 to 26 weeks, until the next call takes it.
  ChooseWeeklyEvent(d(), grid, r);
  EXPECT_EQ(d().items[27], 0u);
  EXPECT_EQ(d().items[28], 1u);
  AdvanceItemWeeks(d());
  EXPECT_EQ(d().weeksHeld[28], 26u);
  ChooseWeeklyEvent(d(), grid, r);
  EXPECT_EQ(d().items[28], 0u);
}

TEST_F(TurnRules, AdvanceAndSumCounters) {
  d().items[3] = 1;
  // One below the cap: the first advance gives 100 and the second leaves it there.
  d().weeksHeld[3] = 99;
  d().weeksHeld[4] = 7;
  AdvanceItemWeeks(d());
  AdvanceItemWeeks(d());
  EXPECT_EQ(d().weeksHeld[3], 100u);
  EXPECT_EQ(d().weeksHeld[4], 7u) << "not held";
  d().events0[1] = 255;
  d().events4[41] = 3;
  // The order of the two sums matters. With 0 the counters are added as they are, 255 + 3; with 1
  // each is first cut to 200 and the cut is written back, giving 200 + 3.
  EXPECT_EQ(SumEventCounters(d(), 0), 258u);
  EXPECT_EQ(SumEventCounters(d(), 1), 203u);
  EXPECT_EQ(d().events0[1], 200);
}

// ---- Stage end ----

TEST_F(TurnRules, StageEndTable) {
  // The win fields are bit masks: 1 is the goal week, 4 a goal hex, 8 the marked facilities.
  // winAll 9 asks for 1 and 8 together, so reaching the goal week alone goes on. Phase 11 is a win
  // and 12 a loss, and a loss takes precedence when both hold.
  struct Case {
    const char* what;
    uint8_t week, weekLimit, goalWeek, winAny, winAll;
    int winFacilityOwner;  // -1 none
    bool winFacilityLost;
    bool keyCaptured;
    uint8_t phase;  // 0 goes on
  } cases[] = {
      {"goes on", 3, 10, 20, 1, 0, -1, false, false, 0},
      {"week limit reached", 10, 10, 20, 1, 0, -1, false, false, 12},
      {"goal week reached wins", 5, 10, 5, 1, 0, -1, false, false, 11},
      {"goal week 0 sets bit 1 at once", 1, 10, 0, 1, 0, -1, false, false, 11},
      {"a destroyed win facility counts as taken", 3, 10, 20, 8, 0, 0, true, false, 11},
      {"an intact enemy win facility is not", 3, 10, 20, 8, 0, 0, false, false, 0},
      {"a captured key facility loses even when won", 5, 10, 5, 1, 0, -1, false, true, 12},
      {"all-of needs every bit", 5, 10, 5, 0, 9, -1, false, false, 0},
      {"no limit goes on", 200, 0, 250, 1, 0, -1, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.Reset();
    d().mapState.phase = 10;
    d().mapState.week = c.week;
    settings = StageSettings{};
    settings.weekLimit = c.weekLimit;
    settings.goalWeek = c.goalWeek;
    settings.winAny = c.winAny;
    settings.winAll = c.winAll;
    if (c.winFacilityOwner >= 0) {
      FacilityRecord& f = game.Facility(0, 3, 3, uint32_t(c.winFacilityOwner));
      f.winMark = 1;
      f.lost = c.winFacilityLost;
    }
    // Uses slot 1 because slot 0 belongs to the win facility. Owner 0 means the enemy holds it,
    // which is what loses the stage.
    if (c.keyCaptured) game.Facility(1, 4, 4, 0).keyMark = 1;
    grid.Clear();
    Rebuild();
    EXPECT_EQ(CheckStageEnd(d(), settings, grid), c.phase ? 1u : 0u);
    EXPECT_EQ(d().mapState.phase, c.phase ? c.phase : 10);
  }
}

TEST_F(TurnRules, GoalHexes) {
  game.OwnUnit(2, 6, 6);
  grid.Get(6, 6)->goal = 1;
  Rebuild();
  settings.winAny = 4;
  // A goal week of 0 would count as reached at once, so it is put far off to leave the hex as the
  // only goal met.
  settings.goalWeek = 50;
  EXPECT_EQ(CheckStageEnd(d(), settings, grid), 1u);
  EXPECT_EQ(d().mapState.outcome & 4, 4);

  game.Reset();
  grid.Clear();
  game.OwnUnit(2, 6, 6);
  grid.Get(6, 6)->goal = 2;  // only unit 0 counts
  Rebuild();
  // The settings are still those of the first half, so the changed goal value is what makes the
  // difference: unit 2 satisfied a 1 but does not satisfy a 2.
  EXPECT_EQ(CheckStageEnd(d(), settings, grid), 0u);
}

}  // namespace
