// Stage tables read in their two passes from tables the kit writes: the
// documented readings and the limits a damaged table must not get past.
// Fields of packed records are compared as values (+x).
#include "gamedata/stage_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "tests/kit/stage_table_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"

namespace {

// Writes stage tables with the kit, loads them back and checks the records they land in. A test
// edits table; FirstPass packs it into the archive and loads units, ships and facilities into data
// and starts, and BothPasses goes on to fill hexes and settings. The second pass counts the ships
// the first left in data, so it runs after it. The members are public because the checks of
// DamagedTables read them through a plain reference to this class.
class StageTableTest : public ::testing::Test {
public:
  void SetUp() override {
    dir = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "varrow-stage");
    plat::SetClockSource(&clock);
    std::memset(&tables, 0, sizeof tables);
    // Every value is derived from its row number, so a test can tell which row a record was copied
    // from: row 17 has a full strength of 117 and row 14 a first production of 14.
    for (uint32_t r = 0; r < kClassCount; ++r) {
      ClassStats& s = tables.classes.rows[r].stats;
      s.classIndex = uint8_t(r);
      s.strength.max = uint16_t(100 + r);
      s.size = float(10 * (r + 1));
      s.production[0] = uint16_t(r);
    }
    // With absent at zero to begin with, a unit found absent later was marked so by the load.
    std::memset(&data, 0, sizeof data);
    table.Title("試験").AllTiles(0);
  }
  void TearDown() override {
    plat::SetClockSource(nullptr);
    dir.reset();
  }
  // Builds a new archive from the table as it stands, so a test may change the table and call this
  // again. A failed ASSERT_TRUE leaves this function but not the caller, which goes on to load.
  void Write() {
    plat::MakeDirectory("data");
    kit::VltWriter vlt;
    vlt.Add("csv\\stg1a.csv", table.Member());
    ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\setting.vlt")));
  }
  uint32_t FirstPass() {
    Write();
    return LoadStageCsvInto(data, tables, 0, starts);
  }
  uint32_t BothPasses() {
    uint32_t hr = FirstPass();
    if (hr) return hr;
    return LoadStageSettingsInto(data, 0, hexes, settings);
  }
  // An enemy unit of one ship (enemy ship index = unit index).
  static kit::StageEnemy Enemy(const std::string& start, const std::string& mode = "st") {
    kit::StageEnemy e;
    e.name = "敵";
    e.modes[0] = mode;
    e.start = start;
    // The ship index is 0 whatever the unit, so tests that place many units overwrite it to give
    // each its own ship.
    e.ships = {{100, "0", 1, "艦"}};
    return e;
  }

  std::unique_ptr<kit::TempDir> dir;
  plat::ManualClock clock;
  UnitTablesBlock tables;
  GameData data;
  EnemyStart starts[kEnemyUnitCount];
  StageHex hexes[kMapCells];
  StageSettings settings;
  kit::StageTableWriter table;
};

TEST(StageHexText, ParsesRowLetterAndColumnDigits) {
  // The letter gives the row y and the two digits the column x, both from 0 to 11: c03 is x 3, y
  // 2. M would be row 12 and A12 column 12, so both fail.
  struct Case {
    const char* text;
    bool ok;
    uint8_t x, y;
  } const cases[] = {{"A00", true, 0, 0},  {"L11", true, 11, 11}, {"a01", true, 1, 0},  {"c03", true, 3, 2},
                     {"M00", false, 0, 0}, {"A12", false, 0, 0},  {"A1", false, 0, 0},  {"?00", false, 0, 0},
                     {"A-1", false, 0, 0}, {"B99", false, 0, 0}};
  for (const Case& c : cases) {
    // 77 is no valid coordinate, so finding it again shows that a failed parse left x alone.
    uint8_t x = 77, y = 77;
    EXPECT_EQ(ParseStageHex(c.text, std::strlen(c.text), &x, &y), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(+x, +c.x) << c.text;
      EXPECT_EQ(+y, +c.y) << c.text;
    } else {
      EXPECT_EQ(+x, 77) << c.text;
    }
  }
  uint8_t x1, y1, x2, y2;
  ASSERT_TRUE(ParseStageRange("C03?A00", 7, &x1, &y1, &x2, &y2));  // reversed corners come back ordered
  EXPECT_EQ(+x1, 0);
  EXPECT_EQ(+y1, 0);
  EXPECT_EQ(+x2, 3);
  EXPECT_EQ(+y2, 2);
  EXPECT_FALSE(ParseStageRange("A00?M03", 7, &x1, &y1, &x2, &y2));
  EXPECT_FALSE(ParseStageRange("A00?C0", 6, &x1, &y1, &x2, &y2));
}

TEST_F(StageTableTest, ModesRepeatThePreviousLevelAndAnEmptyFirstLevelLeavesTheUnitOut) {
  // An empty mode takes over the one before it, and case does not matter: yg, empty, LV, empty
  // gives 2, 2, 3, 3.
  kit::StageEnemy a = Enemy("B02", "yg");
  a.modes[1] = "";
  a.modes[2] = "LV";
  a.modes[3] = "";
  table.Enemy(0, a);
  table.Enemy(1, Enemy("B03", ""));
  ASSERT_EQ(FirstPass(), 0u);
  const UnitRecord& u = data.enemyUnits[0];
  EXPECT_EQ(+u.aiModeByAlert[0], 2);
  EXPECT_EQ(+u.aiModeByAlert[1], 2);
  EXPECT_EQ(+u.aiModeByAlert[2], 3);
  EXPECT_EQ(+u.aiModeByAlert[3], 3);
  EXPECT_EQ(+u.aiMode, 2);
  EXPECT_EQ(+u.absent, 0u);
  EXPECT_EQ(+data.enemyUnits[1].absent, 1u);
  EXPECT_EQ(+data.enemyUnits[1].hexX, 255);
}

TEST_F(StageTableTest, StartsSingleAndRange) {
  table.Enemy(0, Enemy("B02?B02"));  // a range of one cell
  kit::StageEnemy range = Enemy("A00?C03");
  range.ships = {{100, "1", 0, "艦"}};
  for (uint32_t i = 1; i <= 8; ++i) {
    range.ships[0].index = std::to_string(i);
    table.Enemy(i, range);
  }
  ASSERT_EQ(FirstPass(), 0u);
  EXPECT_EQ(+data.enemyUnits[0].hexX, 2);
  EXPECT_EQ(+data.enemyUnits[0].hexY, 1);
  for (uint32_t i = 1; i <= 8; ++i) {
    const UnitRecord& u = data.enemyUnits[i];
    EXPECT_EQ(+u.absent, 0u) << i;
    // C03 is x 3, y 2, yet the draws stay within x 0 to 2 and y 0 to 1: the far column and row of
    // a range are left out. A range whose corners agree, as B02?B02 above, still has its one cell.
    EXPECT_LE(+u.hexX, 2) << i;
    EXPECT_LE(+u.hexY, 1) << i;
    EXPECT_EQ(+u.targetX, +u.hexX) << i;
    EXPECT_EQ(+u.targetY, +u.hexY) << i;
  }
}

TEST_F(StageTableTest, SeventhUnitOnOneSingleHexIsAbsent) {
  for (uint32_t i = 0; i < 7; ++i) {
    kit::StageEnemy e = Enemy("D04");
    // Each unit has its own ship, so the seventh is left out for want of room and not over a
    // shared ship.
    e.ships[0].index = std::to_string(i);
    table.Enemy(i, e);
  }
  ASSERT_EQ(FirstPass(), 0u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(+data.enemyUnits[i].hexX, 4) << i;
  EXPECT_EQ(+data.enemyUnits[6].absent, 1u);
}

TEST_F(StageTableTest, ARangeWithNoRoomIsReportedAsOverfullAndEnds) {
  // Six units fill the one-cell range; a seventh drawn there must not
  // spin: it is left out.
  for (uint32_t i = 0; i < 7; ++i) {
    kit::StageEnemy e = Enemy("E05?E05");
    e.ships[0].index = std::to_string(i);
    table.Enemy(i, e);
  }
  ASSERT_EQ(FirstPass(), 0u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(+data.enemyUnits[i].absent, 0u) << i;
  EXPECT_EQ(+data.enemyUnits[6].absent, 1u);
  EXPECT_EQ(+data.enemyUnits[6].hexX, 255);
}

TEST_F(StageTableTest, ARangeFillsEveryCellBeforeGivingUp) {
  // A 2 x 1 range holds twelve units whatever the draws give.
  for (uint32_t seed : {1u, 7u, 12345u}) {
    // Each round loads at another clock time. data keeps what the round before left, so the count
    // holds only if the load rewrites absent.
    clock.ms = seed;
    table = kit::StageTableWriter();
    for (uint32_t i = 0; i < 13; ++i) {
      // With the far column and row left out, A00 to C01 covers x 0 and y 0 to 1: two cells of six
      // units each, so twelve of the thirteen fit.
      kit::StageEnemy e = Enemy("A00?C01");
      e.ships[0].index = std::to_string(i);
      table.Enemy(i, e);
    }
    ASSERT_EQ(FirstPass(), 0u);
    uint32_t placed = 0;
    for (uint32_t i = 0; i < 13; ++i) placed += data.enemyUnits[i].absent == 0;
    EXPECT_EQ(placed, 12u) << seed;
  }
}

TEST_F(StageTableTest, ReinforcementsStayAbsentWithTheirShipsReady) {
  kit::StageEnemy e = Enemy("F06", "yg");
  e.reinforcement[1] = 1;
  table.Enemy(0, e);
  ASSERT_EQ(BothPasses(), 0u);
  EXPECT_EQ(+data.enemyUnits[0].absent, 1u);
  EXPECT_EQ(+data.enemyShips[0].absent, 0u);
  EXPECT_EQ(+data.enemyShips[0].captain, +kEnemyCaptain);
  EXPECT_FALSE(starts[0].toPlace);
  EXPECT_EQ(settings.reinforcement[0], 0u);
  EXPECT_EQ(settings.reinforcement[1], 1u);
}

TEST_F(StageTableTest, FacilitiesBelongByGarrison) {
  table.Facility(0, {"味方基地", "基地", 200, 0, 30, 1, 0, 1});
  table.Facility(1, {"敵基地", "敵", 203, 5, 40, 0, 1, 0});
  table.Facility(2, {"", "", 200, 0, 0, 0, 0, 0});
  table.Facility(3, {"名前が長すぎる施設の戦闘用名称です", "x", 200, 0, 0, 0, 0, 0});
  table.Facility(4, {"誤種別", "x", 999, 0, 0, 0, 0, 0});
  // A facility gets its hex from the map cell that names it: cell (3, 4) names facility 0 and cell
  // (7, 2) facility 1.
  table.Hex(3, 4, 2, 0).Hex(7, 2, 2, 1);
  ASSERT_EQ(BothPasses(), 0u);
  // Facility 0 has no garrison and so gets owner 1; facility 1 has 5 and gets owner 0, and its
  // garrison becomes the class's full strength instead of 5.
  const FacilityRecord& own = data.facilities[0];
  EXPECT_EQ(+own.absent, 0u);
  EXPECT_EQ(+own.owner, 1u);
  EXPECT_EQ(+own.initialOwner, 1u);
  EXPECT_EQ(+own.garrison, 0);
  EXPECT_EQ(+own.port, 1u);
  EXPECT_EQ(+own.keyMark, 1);
  EXPECT_EQ(+own.hexX, 3);
  EXPECT_EQ(+own.hexY, 4);
  // Code 200 selects row 14 and 203 row 17, and the row's stats are copied into the record.
  EXPECT_EQ(+own.stats.production[0], 14);
  const FacilityRecord& foe = data.facilities[1];
  EXPECT_EQ(+foe.owner, 0u);
  EXPECT_EQ(+foe.garrison, 100 + 17);  // class 203 is row 17: its full strength
  EXPECT_EQ(+foe.winMark, 1);
  EXPECT_EQ(+foe.hexX, 7);
  EXPECT_EQ(+data.facilities[2].absent, 1u);
  EXPECT_EQ(+data.facilities[3].absent, 1u);
  EXPECT_EQ(+data.facilities[4].stats.classIndex, 14);  // a wrong code gives row 14
}

TEST_F(StageTableTest, TitlePositionAndLossPercent) {
  // The title's end stays at 542 and each byte takes 12 to the left: twelve full-width characters
  // are 24 bytes, 542 - 288 = 254, and ten half-width letters give 542 - 120 = 422.
  struct Case {
    std::string title;
    float x;
  } const cases[] = {{"１２３４５６７８９０１２", 254}, {"ABCDEFGHIJ", 422}, {"", 542}};
  for (const Case& c : cases) {
    table.Title(c.title);
    ASSERT_EQ(BothPasses(), 0u);
    EXPECT_EQ(settings.titleX, c.x) << c.title;
    EXPECT_EQ(settings.titleY, 3);
  }
  // A title past 24 bytes is cut before the character that does not fit.
  table.Title("あいうえおかきくけこさしabc");
  ASSERT_EQ(BothPasses(), 0u);
  EXPECT_EQ(std::strlen(data.mapState.stageTitle), 24u);

  // 40 enemy ships, 10 of them lost.
  for (uint32_t i = 0; i < 40; ++i) {
    data.enemyShips[i].absent = 0;
    data.enemyShips[i].lost = i < 10;
  }
  // Only the second pass runs again, since the first would fill the ships anew and undo the losses
  // set above. It counts the lost ships in the total: 10 of 40 is 25 percent.
  Write();
  ASSERT_EQ(LoadStageSettingsInto(data, 0, hexes, settings), 0u);
  EXPECT_EQ(+settings.enemyShipsAtLoad, 40);
  EXPECT_EQ(+settings.enemyLostPercent, 25);
}

TEST_F(StageTableTest, LimitsAndWinMasks) {
  table.WeekLimit(12).GoalWeek(8).LossGoal(50).LossTrigger(0, 20, 2).WeekTrigger(1, 6, 3);
  // 1 puts a condition into winAny and 2 into winAll, each as the bit of its number: conditions 0
  // and 2 give 0x5, condition 1 gives 0x2, and 0 puts it in neither.
  table.Win(0, 1).Win(1, 2).Win(2, 1).Win(3, 0);
  table.Hex(4, 5, 6, -1, 3, 2, 1);
  ASSERT_EQ(BothPasses(), 0u);
  EXPECT_EQ(+settings.weekLimit, 12);
  EXPECT_EQ(+settings.goalWeek, 8);
  EXPECT_EQ(+settings.enemyLossGoal, 50);
  EXPECT_EQ(+settings.lossTriggers[0].value, 20);
  EXPECT_EQ(+settings.lossTriggers[0].level, 2);
  EXPECT_EQ(+settings.weekTriggers[1].value, 6);
  EXPECT_EQ(+settings.weekTriggers[1].level, 3);
  EXPECT_EQ(+settings.winAny, 0x5);
  EXPECT_EQ(+settings.winAll, 0x2);
  // Cells are stored row by row, 12 to a row, so (4, 5) is entry 64. The -1 given for its facility
  // is stored as 255, which stands for none.
  const StageHex& h = hexes[5 * 12 + 4];
  EXPECT_EQ(+h.tile, 6);
  EXPECT_EQ(+h.facility, 255);
  EXPECT_EQ(+h.event, 3);
  EXPECT_EQ(+h.alert, 2);
  EXPECT_EQ(+h.goal, 1);
  EXPECT_EQ(+data.mapState.week, 0);
  EXPECT_EQ(+data.mapState.alertLevel, 1);
  EXPECT_EQ(+data.mapState.cursorX, 255);
}

// What a damaged table must not get past: each case changes one thing
// and checks the record it lands in.
TEST_F(StageTableTest, DamagedTables) {
  // write damages a fresh table and check reads the result after both passes, which must still
  // succeed: bad cells get a substitute value and do not fail the load.
  struct Case {
    const char* what;
    std::function<void(kit::StageTableWriter&)> write;
    std::function<void(const StageTableTest&)> check;
  };
  const Case cases[] = {
      {"a facility index of 10 or more is none",
       [](kit::StageTableWriter& w) { w.Hex(2, 2, 1, 10); },
       [](const StageTableTest& t) { EXPECT_EQ(+t.hexes[2 * 12 + 2].facility, 255); }},
      {"an enemy ship index of 144 or more leaves the slot empty",
       [](kit::StageTableWriter& w) {
         kit::StageEnemy e = Enemy("B02");
         // Valid ship indexes end at 143. The bad entry leaves its own slot at 255, and the next
         // ship keeps slot 1 instead of moving up.
         e.ships = {{100, "144", 0, "x"}, {100, "3", 0, "y"}};
         w.Enemy(0, e);
       },
       [](const StageTableTest& t) {
         EXPECT_EQ(+t.data.enemyUnits[0].ships[0], 255);
         EXPECT_EQ(+t.data.enemyUnits[0].ships[1], 3);
       }},
      {"an empty column-11 cell leaves the slot empty",
       [](kit::StageTableWriter& w) {
         kit::StageEnemy e = Enemy("B02");
         // An empty cell must not be read as 0, which would be a valid ship.
         e.ships = {{100, "", 0, "x"}};
         w.Enemy(0, e);
       },
       [](const StageTableTest& t) { EXPECT_EQ(+t.data.enemyUnits[0].ships[0], 255); }},
      {"a missing column-11 cell leaves the slot empty",
       [](kit::StageTableWriter& w) {
         kit::StageEnemy e = Enemy("B02");
         e.ships = {{100, "0", 0, "x"}, {100, "1", 0, "y"}};
         w.Enemy(0, e);
         // Cuts the second ship's row before its index cell. No slot claims ship 1 then, so it
         // stays absent.
         w.Csv().CutRow(kit::StageTableWriter::EnemyRow(0) + 1, 10);
       },
       [](const StageTableTest& t) {
         EXPECT_EQ(+t.data.enemyUnits[0].ships[0], 0);
         EXPECT_EQ(+t.data.enemyUnits[0].ships[1], 255);
         EXPECT_EQ(+t.data.enemyShips[1].absent, 1u);
       }},
      {"a unit row without its name cell is read with the fallback name",
       [](kit::StageTableWriter& w) {
         w.Enemy(0, Enemy("B02"));
         w.Csv().CutRow(kit::StageTableWriter::EnemyRow(0), 2);  // no name, no modes, no start
       },
       [](const StageTableTest& t) { EXPECT_EQ(+t.data.enemyUnits[0].absent, 1u); }},
      {"a tile above 9 reads as 0",
       [](kit::StageTableWriter& w) { w.Hex(1, 1, 12); },
       [](const StageTableTest& t) { EXPECT_EQ(+t.hexes[1 * 12 + 1].tile, 0); }},
      {"alert levels above 4 read as 4",
       [](kit::StageTableWriter& w) {
         // Levels are brought down to the highest, 4, while a tile out of range, as in the case
         // before, falls back to 0.
         w.Hex(1, 1, 1, -1, -1, 9);
         w.LossTrigger(0, 10, 7).WeekTrigger(0, 2, 200);
       },
       [](const StageTableTest& t) {
         EXPECT_EQ(+t.hexes[1 * 12 + 1].alert, 4);
         EXPECT_EQ(+t.settings.lossTriggers[0].level, 4);
         EXPECT_EQ(+t.settings.weekTriggers[0].level, 4);
       }},
      {"a start outside A00-L11 is a wrong start",
       [](kit::StageTableWriter& w) { w.Enemy(0, Enemy("M03")).Enemy(1, Enemy("A00?A12")); },
       [](const StageTableTest& t) {
         EXPECT_EQ(+t.data.enemyUnits[0].absent, 1u);
         EXPECT_EQ(+t.data.enemyUnits[0].hexX, 255);
         EXPECT_EQ(+t.data.enemyUnits[1].absent, 1u);
         EXPECT_EQ(+t.data.enemyShips[0].absent, 1u);  // its ships are not read
       }},
      {"a start of another length is a wrong start",
       [](kit::StageTableWriter& w) { w.Enemy(0, Enemy("B0")); },
       [](const StageTableTest& t) { EXPECT_EQ(+t.data.enemyUnits[0].absent, 1u); }},
      {"a destination outside the grid is none",
       [](kit::StageTableWriter& w) {
         kit::StageEnemy e = Enemy("B02", "lv");
         e.destinations[0] = "Z99";
         e.destinations[1] = "K10";
         w.Enemy(0, e);
       },
       [](const StageTableTest& t) {
         EXPECT_EQ(+t.settings.destinations[0][0][0], 255);
         EXPECT_EQ(+t.settings.destinations[0][1][0], 10);
         EXPECT_EQ(+t.settings.destinations[0][1][1], 10);
       }},
      {"a bad player start is L11",
       [](kit::StageTableWriter& w) { w.PlayerStart("Q44"); },
       [](const StageTableTest& t) {
         EXPECT_EQ(+t.data.mapState.startX, 11);
         EXPECT_EQ(+t.data.mapState.startY, 11);
       }},
      {"a lower-case player start is read",
       [](kit::StageTableWriter& w) { w.PlayerStart("c04"); },
       [](const StageTableTest& t) {
         EXPECT_EQ(+t.data.mapState.startX, 4);
         EXPECT_EQ(+t.data.mapState.startY, 2);
       }},
      {"an overlong unit name gives the fallback and the unit is read on",
       [](kit::StageTableWriter& w) {
         kit::StageEnemy e = Enemy("B02");
         e.name = "とても長い敵部隊の名前でございます";
         w.Enemy(0, e);
       },
       [](const StageTableTest& t) {
         EXPECT_EQ(+t.data.enemyUnits[0].absent, 0u);
         EXPECT_GT(std::strlen(t.data.enemyUnits[0].name), 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table = kit::StageTableWriter();
    table.Title("x").AllTiles(1);
    // hexes and settings are not cleared, so they hold the last case's values until the load
    // writes them.
    std::memset(&data, 0, sizeof data);
    c.write(table);
    ASSERT_EQ(BothPasses(), 0u);
    c.check(*this);
  }
}

TEST_F(StageTableTest, AnUnreadableTableChangesNothing) {
  data.mapState.week = 7;
  data.facilities[0].garrison = 99;
  // No archive at all, then a stage beyond the seven.
  EXPECT_NE(LoadStageCsvInto(data, tables, 0, starts), 0u);
  // With a readable archive in place, the next two calls fail for their stage number alone; stages
  // run from 0 to 6.
  Write();
  EXPECT_NE(LoadStageCsvInto(data, tables, 7, starts), 0u);
  EXPECT_NE(LoadStageSettingsInto(data, 200, hexes, settings), 0u);
  EXPECT_EQ(+data.mapState.week, 7);
  EXPECT_EQ(+data.facilities[0].garrison, 99);
}

TEST(RemoveEmptyUnits, UnitsWithoutALiveShipBecomeAbsent) {
  GameData d;
  std::memset(&d, 0, sizeof d);
  // 255 marks an empty slot. Left at zero, all slots would name ship 0, which is alive, and no
  // unit would count as empty.
  for (UnitRecord& u : d.ownUnits) std::memset(u.ships, 255, sizeof u.ships);
  for (UnitRecord& u : d.enemyUnits) std::memset(u.ships, 255, sizeof u.ships);
  d.ownUnits[0].ships[2] = 4;            // a live ship
  d.ownUnits[1].ships[0] = 5;            // a lost ship
  d.ownShips[5].lost = 1;
  d.enemyUnits[0].ships[0] = 200;        // an index beyond the ships
  d.enemyUnits[1].absent = 1;            // already absent
  RemoveEmptyUnitsIn(d);
  EXPECT_EQ(+d.ownUnits[0].absent, 0u);
  EXPECT_EQ(+d.ownUnits[1].absent, 1u);
  EXPECT_EQ(+d.ownUnits[2].absent, 1u);
  EXPECT_EQ(+d.enemyUnits[0].absent, 1u);
}

}  // namespace
