// Price ladders and the stage's shop tables.
// Fields of packed records are compared as values (+x): a reference to one
// may be misaligned.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/game_data_access.h"
#include "gamedata/shop_prices.h"
#include "platform/files.h"
#include "tests/kit/csv_writer.h"
#include "tests/kit/vlt_writer.h"
#include "tests/kit/temp_dir.h"

namespace {

// Ladder order of the 15 priced cells.
constexpr int kOrder[15][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {1, 1}, {1, 2},
                               {1, 3}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {4, 0}};

// The reactions as five rows of digits.
std::vector<std::string> Reactions(const PriceLadder& l) {
  std::vector<std::string> rows;
  for (int r = 0; r < 5; ++r) {
    std::string s;
    for (int c = 0; c < 5; ++c) s += char('0' + l[r][c].reaction);
    rows.push_back(s);
  }
  return rows;
}

TEST(PriceGrid, Cases) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, uint32_t>> prices;  // (ladder position, price); the rest 0
    bool sell;
    std::vector<std::string> reactions;
  };
  std::vector<std::pair<int, uint32_t>> all;
  for (int i = 0; i < 15; ++i) all.push_back({i, uint32_t(100 + i)});
  const Case cases[] = {
      {"sell: highest twice, the first wins",
       {{0, 10}, {1, 50}, {2, 20}, {3, 10}, {4, 10}, {5, 10}, {6, 10}, {7, 50}, {8, 10}, {9, 10}, {10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}},
       true,
       {"23210", "12100", "01000", "00000", "00000"}},
      {"buy: only (0,0) and (4,0), the cheaper",
       {{0, 90}, {14, 40}},
       false,
       {"04444", "44440", "44400", "44000", "32100"}},
      {"all zero: (0,0) is best but ends the ladder",
       {},
       true,
       {"44444", "44440", "44400", "44000", "40000"}},
      {"best at the corner (0,4)",
       {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 9}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}},
       true,
       {"00123", "00012", "00001", "00000", "00000"}},
      {"buy: full ladder, cheapest first", all, false, {"32100", "21000", "10000", "00000", "00000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t prices[15] = {};
    for (auto [i, p] : c.prices) prices[i] = p;
    PriceLadder ladder;
    std::memset(&ladder, 0x77, sizeof ladder);
    BuildPriceGrid(ladder, prices, c.sell);
    EXPECT_EQ(Reactions(ladder), c.reactions);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(ladder[kOrder[i][0]][kOrder[i][1]].price, +prices[i]);
    EXPECT_EQ(+ladder[4][4].price, 0u);  // cells outside the triangle are cleared
    EXPECT_EQ(+ladder[2][4].reserved[0], 0);
  }
}

class ShopTablesTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "shop-test");
    dir = m_tmp->Path();
    plat::MakeDirectory("data");
    std::memset(d.get(), 0, sizeof *d);
  }
  void TearDown() override {
    m_tmp.reset();
    BindGameData(nullptr);
  }
  // A table whose prices are base + rung, stock given per kind.
  void Table(const char* name, uint32_t base, uint32_t stock, bool shortRows = false) {
    kit::CsvWriter t;
    for (uint32_t k = 0; k < kItemKinds; ++k) {
      t.SetNumber(4, 3 + k, k == 1 ? 0 : stock);
      for (uint32_t i = 0; i < (shortRows ? 10u : 15u); ++i) t.SetNumber(5 + i, 3 + k, base + i);
    }
    vlt.Add(std::string("csv\\") + name, t.Member());
  }
  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
  kit::VltWriter vlt;
  std::unique_ptr<GameData> d = std::make_unique<GameData>();
};

TEST_F(ShopTablesTest, PortsOfAStage) {
  Table("sell02bg00.csv", 100, 0);
  Table("buy02bg00.csv", 500, 7);
  Table("sell02bg03.csv", 200, 0, true);  // rows end after ten prices
  // facility 3 has no buy table; facility 5 is no port.
  Table("sell02bg05.csv", 300, 0);
  ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\setting.vlt")));
  d->facilities[0].port = 1;
  d->facilities[3].port = 1;
  d->merchants[0].buy[1][0][0].price = 1234;  // stock 0: the old buy ladder stays
  d->merchants[3].buy[2][0][0].price = 77;    // no table: stays
  d->merchants[5].sell[0][0][0].price = 55;   // not a port: keeps its ladders
  d->merchants[5].noPrices = 0;
  BindGameData(d.get());
  LoadShopPrices(2);

  const TradeRecord& m0 = d->merchants[0];
  EXPECT_EQ(+m0.noPrices, 0u);
  EXPECT_EQ(+m0.sell[6][0][0].price, 100u);
  EXPECT_EQ(+m0.sell[6][4][0].price, 114u);
  EXPECT_EQ(+m0.sell[6][4][0].reaction, 3);
  EXPECT_EQ(+m0.buy[6][0][0].price, 500u);
  EXPECT_EQ(+m0.buy[6][0][0].reaction, 3);
  EXPECT_EQ(+m0.stock[6], 7u);
  EXPECT_EQ(+m0.listedStock[6], 7u);
  EXPECT_EQ(+m0.stock[1], 0u);
  EXPECT_EQ(+m0.buy[1][0][0].price, 1234u);

  const TradeRecord& m3 = d->merchants[3];
  EXPECT_EQ(+m3.noPrices, 0u);
  EXPECT_EQ(+m3.sell[0][1][3].price, 208u);
  EXPECT_EQ(+m3.sell[0][2][0].price, 209u);
  EXPECT_EQ(+m3.sell[0][2][1].price, 0u);  // missing cells are no price, not all ones
  EXPECT_EQ(+m3.sell[0][2][1].reaction, 4);
  EXPECT_EQ(+m3.buy[2][0][0].price, 77u);

  EXPECT_EQ(+d->merchants[5].noPrices, 1u);
  EXPECT_EQ(+d->merchants[5].sell[0][0][0].price, 55u);
  EXPECT_EQ(+d->merchants[9].noPrices, 1u);
  EXPECT_EQ(std::memcmp(d->merchantsWeekStart, d->merchants, sizeof d->merchants), 0);
}

}  // namespace
