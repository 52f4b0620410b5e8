// The new game and the stage setup tables, from kit-written archives and
// from the sample installation.
// Fields of packed records are compared as values (+x): a reference to one
// may be misaligned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "app/game_app.h"
#include "gamedata/unit_tables.h"
#include "gamedata/game_data_access.h"
#include "gamedata/new_game.h"
#include "gamedata/shop_prices.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/kit/csv_writer.h"
#include "tests/kit/vlt_writer.h"
#include "tests/kit/temp_dir.h"

namespace {

// Lets each test write just the tables it needs into an archive in a temporary folder. The Add
// methods only collect members, and Install then writes them all, so it has to come after them and
// before any loading.
class NewGameTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "newgame-test");
    dir = m_tmp->Path();
    plat::MakeDirectory("data");
    // Both blocks start at zero, so a field whose table is missing can be expected to stay zero.
    std::memset(d.get(), 0, sizeof *d);
    std::memset(tables.get(), 0, sizeof *tables);
  }
  void TearDown() override {
    m_tmp.reset();
    BindGameData(nullptr);
  }
  void Install() { ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\setting.vlt"))); }

  // Writes the class and ship tables with numbers that tell where they came from: column c of
  // class i holds 1000 * (i + 1) + c, so 3005 is class 2, column 5. A mixed-up column then shows
  // in the value.
  void AddUnitTables() {
    kit::CsvWriter unit;
    for (uint32_t i = 0; i < kClassCount; ++i)
      for (uint32_t c = 3; c <= 14; ++c) unit.Set(2, 4 + i, "艦種").SetNumber(c, 4 + i, 1000 * (i + 1) + c);
    vlt.Add("csv\\unit.csv", unit.Member());
    kit::CsvWriter list;
    // Counted apart from the row, because the skipped rows take no ship number.
    uint32_t ship = 0;
    // Rows 4 to 63 are 60 rows; without the five that are skipped, 55 ships remain, numbered 0 to
    // 54.
    for (uint32_t row = 4; row <= 63; ++row) {
      if (row == 20 || row == 27 || row == 41 || row == 53 || row == 58) continue;
      // Ships go through the eight class rows in turn, except ship 54, which names row 200 to test
      // a class beyond the table.
      list.SetNumber(2, row, ship == 54 ? 200 : ship % 8).Set(5, row, "艦" + std::to_string(ship));
      ++ship;
    }
    for (uint32_t u = 0; u < 6; ++u) list.Set(3, 66 + u, "部隊" + std::to_string(u));
    vlt.Add("csv\\s_list.csv", list.Member());
  }
  // Writes names and numbers for all characters, where column c of character i holds i + c. A few
  // rows are then bent to test the field width, the 16-bit range and a row cut short.
  void AddCharaTable() {
    kit::CsvWriter chara;
    chara.Rows(4);
    for (uint32_t i = 0; i < kCharaCount; ++i) {
      uint32_t row = 5 + i;
      chara.Set(4, row, "人物" + std::to_string(i));
      for (uint32_t c : {6u, 7u, 8u, 9u, 11u, 12u}) chara.SetNumber(c, row, i + c);
    }
    chara.SetRaw(4, 5 + 10, std::string(24, 'n'));  // fits the 25-byte field
    chara.SetRaw(4, 5 + 11, std::string(25, 'n'));  // does not
    chara.SetNumber(6, 5 + 12, 70000);               // kept as its low 16 bits
    // Character 61's row ends after its name: its numbers are missing.
    kit::CsvWriter trimmed;
    std::string text = chara.Text();
    // Cut the last row down to its first four cells.
    size_t last = text.rfind("\r\n", text.size() - 3);
    std::string row = text.substr(last + 2);
    // The loop stops one past the fourth comma, so cut - 1 is the comma itself and the row is kept
    // up to, but not including, it.
    size_t cut = 0;
    for (int commas = 0; commas < 4; ++cut)
      if (row[cut] == ',') ++commas;
    text = text.substr(0, last + 2) + row.substr(0, cut - 1) + "\r\n";
    // The text was edited by hand, so it is scrambled here directly instead of being taken from
    // the writer as a member.
    vlt.Add("csv\\chara.csv", kit::ScrambleCsv(text));
  }
  // Merchant 0's table: kind k has stock k % 3 and prices k*100 + rung + 1.
  void AddShopTable() {
    kit::CsvWriter shop;
    for (uint32_t k = 0; k < kItemKinds; ++k) {
      // Kinds 0, 3, 6 and so on get no stock, which is what leaves kind 3 without a buy ladder in
      // the test below.
      shop.SetNumber(4, 3 + k, k % 3);
      for (uint32_t i = 0; i < 15; ++i) shop.SetNumber(5 + i, 3 + k, k * 100 + i + 1);
    }
    vlt.Add("csv\\buy01ag02.csv", shop.Member());
  }

  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
  kit::VltWriter vlt;
  std::unique_ptr<GameData> d = std::make_unique<GameData>();
  std::unique_ptr<UnitTablesBlock> tables = std::make_unique<UnitTablesBlock>();
};

TEST_F(NewGameTest, NewGameFromKitTables) {
  AddUnitTables();
  AddCharaTable();
  AddShopTable();
  Install();
  LoadUnitTablesInto(*tables);
  // Fills the record with a pattern instead of zeros, so a field that BuildNewGame fails to clear
  // or set shows up.
  std::memset(d.get(), 0x5A, sizeof *d);
  BuildNewGame(*d, *tables);

  EXPECT_EQ(+d->epithet, 9);
  EXPECT_EQ(+d->funds, 0);
  EXPECT_EQ(+d->mapState.supplyLevel, 1);
  EXPECT_EQ(+d->buyPriceFactor, 1.0f);
  EXPECT_EQ(+d->moraleFactor, 1.0f);
  EXPECT_STREQ(d->clanName, plat::SJ("ネスタ"));
  EXPECT_EQ(+d->reserved4[5], 0);  // everything else cleared
  EXPECT_EQ(+d->items[31], 0u);

  for (uint32_t i = 0; i < 54; ++i) {
    SCOPED_TRACE(i);
    const ShipData& s = d->ownShips[i];
    // Repeats the arithmetic of AddUnitTables: ship 10 has class 2 and base 3000, so its strength
    // is 3003.
    uint32_t cls = i % 8, base = 1000 * (cls + 1);
    // The table is written in UTF-8 while the record holds names in code page 932.
    EXPECT_STREQ(s.name, plat::Utf8ToCp932("艦" + std::to_string(i)).c_str());
    EXPECT_EQ(+s.captain, 255);
    EXPECT_EQ(+s.portrait, i);
    EXPECT_EQ(+s.absent, 1u);
    EXPECT_EQ(+s.stats.classIndex, cls);
    EXPECT_EQ(+s.stats.strength.cur, base + 3);
    // A new ship starts full, with current and maximum taken from the same cell.
    EXPECT_EQ(+s.stats.strength.max, base + 3);
    EXPECT_EQ(+s.stats.attackMaterial.cur, base + 4);
    EXPECT_EQ(+s.stats.arms.cur, base + 5);
    EXPECT_EQ(+s.stats.size, float(base + 6));
    EXPECT_EQ(+s.stats.firepower, base + 7);
    EXPECT_EQ(+s.stats.antiArmsFire, base + 8);
    EXPECT_EQ(+s.stats.cargo[0].cur, base + 9);
    EXPECT_EQ(+s.stats.cargo[2].max, base + 11);
    EXPECT_EQ(+s.stats.production[0], 0);  // ships produce nothing
  }
  // Class row 200 lies beyond the table: the ship keeps zero values.
  EXPECT_EQ(+d->ownShips[54].stats.classIndex, 0);
  EXPECT_EQ(+d->ownShips[54].stats.strength.max, 0);

  for (uint32_t u = 0; u < 6; ++u) {
    EXPECT_STREQ(d->ownUnits[u].name, plat::Utf8ToCp932("部隊" + std::to_string(u)).c_str());
    // Emblems count from 1, the units from 0.
    EXPECT_EQ(+d->ownUnits[u].emblem, u + 1);
    EXPECT_EQ(+d->ownUnits[u].absent, 1u);
    // 255 marks an empty slot, since 0 is a valid ship.
    for (uint8_t s : d->ownUnits[u].ships) EXPECT_EQ(s, 255);
  }
  for (const UnitRecord& u : d->enemyUnits)
    for (uint8_t s : u.ships) EXPECT_EQ(s, 255);

  for (uint32_t i = 0; i < kCharaCount; ++i) EXPECT_EQ(+d->chara[i].notJoined, 1u) << i;
  const CharaWork& c3 = d->chara[3];
  EXPECT_STREQ(c3.name, plat::SJ("人物3"));
  // Character 3, column 6: 3 + 6 = 9. The next fields follow columns 7, 8, 9, 11 and 12; column 10
  // is not written, hence the step from 12 to 14.
  EXPECT_EQ(+c3.space, 9);
  EXPECT_EQ(+c3.operation, 10);
  EXPECT_EQ(+c3.morale, 11);
  EXPECT_EQ(+c3.affection, 12);
  EXPECT_EQ(+c3.breakUpLevel, 14);
  EXPECT_EQ(+c3.loverChance, 15);
  // 24 letters and the terminator fill the 25-byte field exactly. One letter more and the name is
  // replaced by the failure text instead of being cut.
  EXPECT_EQ(std::string(d->chara[10].name), std::string(24, 'n'));
  EXPECT_STREQ(d->chara[11].name, plat::SJ("取得失敗"));
  // 70000 - 65536 = 4464 is what remains in 16 bits.
  EXPECT_EQ(+d->chara[12].space, uint16_t(70000));
  EXPECT_STREQ(d->chara[61].name, plat::SJ("人物61"));
  EXPECT_EQ(+d->chara[61].space, 0);  // missing numbers are 0, not all ones
  EXPECT_EQ(+d->chara[61].loverChance, 0);

  const TradeRecord& m = d->merchants[0];
  EXPECT_EQ(+m.noPrices, 1u);
  for (uint32_t t = 1; t < kMerchantCount; ++t) EXPECT_EQ(+d->merchants[t].noPrices, 1u);
  // Kind 4: sell ladder from the same member, best (highest) at (4,0).
  EXPECT_EQ(+m.sell[4][0][0].price, 401u);
  // The sixth of the fifteen prices, 400 + 5 + 1.
  EXPECT_EQ(+m.sell[4][1][0].price, 406u);
  // The last price, 400 + 14 + 1. The highest price is the best one when selling, so it has the
  // top reaction, 3.
  EXPECT_EQ(+m.sell[4][4][0].price, 415u);
  EXPECT_EQ(+m.sell[4][4][0].reaction, 3);
  EXPECT_EQ(+m.sell[4][3][0].reaction, 2);
  // Kind 4 has stock 4 % 3 = 1, both as listed and as present.
  EXPECT_EQ(+m.listedStock[4], 1u);
  EXPECT_EQ(+m.stock[4], 1u);
  EXPECT_EQ(+m.buy[4][0][0].price, 401u);
  EXPECT_EQ(+m.buy[4][0][0].reaction, 3);  // the cheapest
  // Kind 3 lists no stock: its buy ladder stays empty.
  EXPECT_EQ(+m.stock[3], 0u);
  EXPECT_EQ(+m.buy[3][0][0].price, 0u);
  EXPECT_EQ(+m.sell[3][0][0].price, 301u);
  // The week start copy has to match the finished table byte for byte, prices and stock included.
  EXPECT_EQ(std::memcmp(d->merchantsWeekStart, d->merchants, sizeof d->merchants), 0);
}

// With an empty archive the fixed starting values are still set and the ships still marked absent,
// while the characters, whose table is missing, stay all zero.
TEST_F(NewGameTest, MissingTablesLeaveTheirFieldsZero) {
  Install();
  LoadUnitTablesInto(*tables);
  BuildNewGame(*d, *tables);
  EXPECT_EQ(+d->epithet, 9);
  EXPECT_EQ(+d->chara[5].notJoined, 0u);
  EXPECT_EQ(+d->chara[5].name[0], 0);
  EXPECT_EQ(+d->ownShips[5].absent, 1u);
  EXPECT_EQ(+d->merchants[0].sell[0][0][0].price, 0u);
}

TEST_F(NewGameTest, StageSetupRows) {
  // Column 2 holds a code that brings in characters, and column 4 a ship to release. Only rows 3
  // to 22 count, so rows 2 and 23 carry usable entries that must not appear in the results.
  kit::CsvWriter t;
  t.SetNumber(2, 2, 107).SetNumber(4, 2, 30);  // row 2 is never read
  t.SetNumber(2, 3, 0);                        // the player: characters 0 and 1, no ship
  t.SetNumber(2, 4, 104).SetRaw(4, 4, "12x");  // digits only: ship 12
  t.SetNumber(2, 5, 520).SetNumber(4, 5, 55);  // unknown code, ship beyond the list
  t.SetNumber(2, 6, 400).SetNumber(4, 6, 259); // a story character; ship 259 is ship 3
  t.SetNumber(2, 7, 65536 + 200).SetNumber(4, 7, 0);  // code modulo 65,536: character 10
  t.SetNumber(2, 22, 318).SetNumber(4, 22, 54);
  t.SetNumber(2, 23, 106).SetNumber(4, 23, 40);  // row 23 is never read
  vlt.Add("csv\\spltest.csv", t.Member());
  Install();
  // Everyone is out and every ship absent, so the sets collected below hold only what the table
  // added, and character 20.
  for (CharaWork& c : d->chara) c.notJoined = 1;
  for (ShipData& s : d->ownShips) s.absent = 1;
  d->chara[20].notJoined = 0;  // releasing never takes anything away
  LoadStageSetupInto(*d, "spltest.csv");

  std::set<uint32_t> joined, released;
  for (uint32_t i = 0; i < kCharaCount; ++i)
    if (!d->chara[i].notJoined) joined.insert(i);
  for (uint32_t i = 0; i < kOwnShipCount; ++i)
    if (!d->ownShips[i].absent) released.insert(i);
  EXPECT_EQ(joined, (std::set<uint32_t>{0, 1, 6, 10, 20, 39}));
  // Ship 12 comes from "12x", 3 from 259 - 256, and 0 and 54 directly. Ship 55 lies past the end
  // and is ignored.
  EXPECT_EQ(released, (std::set<uint32_t>{0, 3, 12, 54}));
}

TEST_F(NewGameTest, StageSetupChoosesItsTables) {
  // Each table has one row with a code of its own, so the character who joins tells which table
  // was read: 100 brings 2, 101 brings 3, 102 brings 4 and 103 brings 5.
  auto table = [&](const char* name, uint32_t code) {
    kit::CsvWriter t;
    t.SetNumber(2, 3, code);
    vlt.Add(std::string("csv\\") + name, t.Member());
  };
  table("spl3b2.csv", 100);
  table("spl3ev.csv", 101);
  table("spl2a0.csv", 102);
  table("spl2ev.csv", 103);
  Install();
  struct Case {
    const char* what;
    uint8_t stage, map, event0, event10;
    std::set<uint32_t> joined;
  };
  // In each pair the other event is set the opposite way, so looking at the wrong event would give
  // the wrong characters. A missing table or an unknown stage lets nobody join.
  const Case cases[] = {
      {"3b with its event", 4, 2, 0, 1, {2, 3}},
      {"3b without", 4, 2, 1, 0, {2}},
      {"2a with its event", 1, 0, 1, 0, {4, 5}},
      {"2a without", 1, 0, 0, 1, {4}},
      {"missing table", 0, 9, 1, 1, {}},
      {"no such stage", 7, 0, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the characters of the previous case, since the setup only adds to those already
    // there.
    std::memset(d.get(), 0, sizeof *d);
    for (CharaWork& w : d->chara) w.notJoined = 1;
    d->stage = c.stage;
    d->setupMap = c.map;
    d->events0[0] = c.event0;
    d->events0[10] = c.event10;
    // SelectStageSetup takes no argument; it reads stage, map and events from the bound record and
    // writes the characters into it.
    BindGameData(d.get());
    SelectStageSetup();
    std::set<uint32_t> joined;
    for (uint32_t i = 0; i < kCharaCount; ++i)
      if (!d->chara[i].notJoined) joined.insert(i);
    EXPECT_EQ(joined, c.joined);
  }
}

TEST(NewGameSample, InitGameDataFromTheSampleInstallation) {
  const char* sample = std::getenv("VARROW_SAMPLE_DIR");
  // The sample folder comes from the environment, and without it the test fails here instead of
  // passing unchecked.
  ASSERT_TRUE(sample);
  plat::SetBaseFolder(sample);
  auto app = std::make_unique<GameApp>();
  // The unit tables are loaded first, because InitGameData builds the ships from them.
  EXPECT_EQ(app->LoadUnitTables(), 0u);
  EXPECT_EQ(app->InitGameData(), 0u);
  GameData& d = app->m_GameData;
  for (uint32_t i = 0; i < kOwnShipCount; ++i) {
    SCOPED_TRACE(i);
    // Goes from the ship to its class row and on to the stats, the path by which the expected
    // values are found.
    const ClassStats& cls = app->m_Tables.classes.rows[app->m_Tables.ships.rows[i].classRow].stats;
    EXPECT_STREQ(d.ownShips[i].name, app->m_Tables.ships.rows[i].name);
    EXPECT_EQ(+d.ownShips[i].stats.strength.cur, +cls.strength.max);
    EXPECT_GT(+d.ownShips[i].stats.strength.max, 0);
    EXPECT_EQ(+d.ownShips[i].stats.cargo[0].cur, +cls.cargo[0].max);
  }
  for (uint32_t i = 0; i < kCharaCount; ++i) {
    // This is the text a name gets when it could not be read or did not fit.
    EXPECT_STRNE(d.chara[i].name, plat::SJ("取得失敗")) << i;
    EXPECT_EQ(+d.chara[i].notJoined, 1u);
  }
  EXPECT_EQ(+d.merchants[0].noPrices, 1u);
  // It is enough that one kind has a price; not every kind need be sold to this merchant.
  bool priced = false;
  for (uint32_t k = 0; k < kItemKinds; ++k) priced = priced || d.merchants[0].sell[k][0][0].price > 0;
  EXPECT_TRUE(priced);

  // The first stage's table gives the starting roster.
  BindGameData(&d);
  SelectStageSetup();
  EXPECT_EQ(IsCharaPresent(0), 1u);
  EXPECT_EQ(IsCharaPresent(1), 1u);
  EXPECT_EQ(GetShipData(0, 1)->absent, 0u);

  // Every stage's shop tables are there and priced.
  for (uint32_t f = 0; f < kFacilityCount; ++f) d.facilities[f].port = 1;
  for (uint32_t stage = 0; stage < kStageCount; ++stage) {
    // Loads each stage over the one before, so every facility has to be priced again and again.
    LoadShopPricesInto(d, stage);
    for (uint32_t f = 0; f < kFacilityCount; ++f) {
      EXPECT_EQ(+d.merchants[f].noPrices, 0u);
      EXPECT_GT(+d.merchants[f].sell[0][0][0].price, 0u) << stage << " " << f;
    }
  }
  // The record belongs to the app object, which goes away at the end of the test, so it is unbound
  // first.
  BindGameData(nullptr);
  plat::SetBaseFolder("");
}

}  // namespace
