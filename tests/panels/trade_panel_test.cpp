// The trade panel: haggles on a price ladder (moves, their point costs,
// the merchant's answers, deals and walking away), the buying checks, the
// goods list's closed and full kinds, and the card's number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gamedata/shop_prices.h"
#include "panels/trade_panel.h"
#include "script/campaign_glue.h"
#include "tests/panels/campaign_panel_fixture.h"
#include "ui/button.h"
#include "ui/list_window.h"

namespace {

using paneltest::PanelFixture;

// The sell tests walk this as rows of 5, 4, 3, 2 and 1 prices. From 100, column, row, row goes
// 110, 115, 118. Three row moves from the start reach the first 0 of the fourth row, which means
// no price.
constexpr uint32_t kLadder[15] = {100, 110, 120, 130, 140, 105, 115, 125, 135, 108, 118, 150, 0, 0, 0};
// The only kind the player holds after SetUp, so its items come first in the sell list and row 0
// picks one.
constexpr uint32_t kKind = 5;
// The values are indices into m_pHaggleButtons.
enum Move { kColumn = 0, kRow = 1, kAccept = 2, kLeave = 3 };

// Tests drive the real panel by mouse and frames: OpenHaggle reaches the goods list, and Play
// picks a row, makes the moves and waits for the menu. The panel is created late, so a test can
// change the data first.
class TradePanelTest : public PanelFixture {
protected:
  void SetUp() override {
    PanelFixture::SetUp();
    dataVlt.Add("shop\\shop.png", Png(969, 492));
    dataVlt.Add("shop\\shop2.png", Png(494, 123));
    WriteArchives();
    GameData& d = *data;
    d.buyPriceFactor = 1.0f;
    d.epithet = 9;
    d.funds = 1000;
    for (uint32_t k = 0; k < kItemKinds; ++k) {
      BuildPriceGrid(d.merchants[0].sell[k], kLadder, true);
      BuildPriceGrid(d.merchants[0].buy[k], kLadder, false);
    }
    // The count and its week-start value must agree, or the kind is closed for trade.
    d.items[kKind] = d.itemsWeekStart[kKind] = 2;
    d.merchants[0].stock[kKind] = 3;
    // Copies the counts to their week-start values, so it must come after the stock is set.
    SnapshotTradeState();
    // Variable 10 holds the haggle points.
    SetVar10(5);
  }
  void TearDown() override {
    DestroyTradePanel(panel);
    PanelFixture::TearDown();
  }
  void Frame() { PanelFrame(panel); }
  // Checks before running a frame, so a state already reached costs none. The limit keeps a stuck
  // panel from hanging the test.
  bool FramesUntil(uint32_t mode, uint32_t step, int n = 300) {
    for (int i = 0; i < n; ++i) {
      if (panel->m_nTradeMode == mode && panel->m_nTradeStep == step) return true;
      Frame();
    }
    return panel->m_nTradeMode == mode && panel->m_nTradeStep == step;
  }
  void Click(Button* b) {
    ASSERT_NE(b, nullptr);
    float x, y, z;
    b->GetPosition(&x, &y, &z);
    // The cursor gets a frame over the button before the press, and the press lasts two. The
    // release is seen only in the caller's next frame, and the cursor is parked away from the
    // button.
    Cursor(int32_t(x), int32_t(y));
    Frame();
    Mouse(true);
    Frame();
    Frame();
    Mouse(false);
    Cursor(5, 595);
  }
  // Opens the panel and the sell (0) or buy (1) haggle up to the goods list.
  void OpenHaggle(uint32_t menu) {
    if (!panel) panel = CreateTradePanel(&graph, 0);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(FramesUntil(kTradeMenu, 3));
    Click(panel->m_pMenuButtons[menu]);
    const uint32_t mode = menu == 0 ? kTradeSelling : kTradeBuying;
    // Step 0 is left for the list or for a refusal, so callers that expect a list must check for
    // it themselves.
    for (int i = 0; i < 60 && !(panel->m_nTradeMode == mode && panel->m_nTradeStep != 0); ++i) Frame();
    ASSERT_EQ(panel->m_nTradeMode, mode);
  }
  // Picks the row and plays the moves; the last one is accept or leave.
  void Play(uint32_t row, const std::vector<Move>& moves) {
    const uint32_t mode = panel->m_nTradeMode;
    ASSERT_NE(panel->m_pGoodsList, nullptr);
    // Setting the pick directly takes the place of a click on the row. Step 7 is where the panel
    // waits for a move.
    panel->m_pGoodsList->m_Pick = int32_t(row);
    ASSERT_TRUE(FramesUntil(mode, 7)) << panel->m_nTradeStep;
    for (Move m : moves) {
      Click(panel->m_pHaggleButtons[m]);
      // A move that keeps the haggle going comes back to step 7 and has its points recorded. A
      // deal or a break-off changes the mode or reaches step 10 or more, and records none.
      for (int i = 0; i < 100 && panel->m_nTradeStep != 7 && panel->m_nTradeMode == mode; ++i) Frame();
      if (panel->m_nTradeMode != mode || panel->m_nTradeStep >= 10) break;
      points.push_back(GetVar10());
    }
    ASSERT_TRUE(FramesUntil(kTradeMenu, 3)) << panel->m_nTradeStep;
  }
  // Messages shown since the greeting.
  std::vector<uint32_t> Messages() const {
    std::vector<uint32_t> m;
    for (uint32_t i = 1; i < panel->MessageCount(); ++i) m.push_back(panel->Message(i));
    return m;
  }
  void Reset() {
    // Tests call this before any panel exists, so null must be accepted here.
    DestroyTradePanel(panel);
    panel = nullptr;
    // Only these values are restored. Epithet, price ladders, merchant stock and the haggle points
    // stay as the test left them.
    data->items[kKind] = data->itemsWeekStart[kKind] = 2;
    data->funds = 1000;
    data->trades = 0;
    points.clear();
  }
  uint32_t EnabledMoves() const {
    return (panel->m_pHaggleButtons[0]->m_bEnabled ? 1u : 0u) | (panel->m_pHaggleButtons[1]->m_bEnabled ? 2u : 0u);
  }
  TradePanel* panel = nullptr;
  std::vector<uint32_t> points;
};

TEST_F(TradePanelTest, HaggleTable) {
  struct Case {
    const char* what;
    uint32_t points;
    std::vector<Move> moves;
    std::vector<uint32_t> messages;
    std::vector<uint32_t> pointsAfter;
    uint32_t count, weekStart;
    int32_t funds;
    uint32_t trades;
  };
  // A column move costs 3 points and a row move 1, so 5 points go to 2, 1 and 0. Messages 0, 1 and
  // 2 answer the first moves, 4 closes a deal and 5 ends without one.
  const Case cases[] = {
      {"column, row, row, accept", 5, {kColumn, kRow, kRow, kAccept}, {0, 1, 2, 4}, {2, 1, 0}, 1, 1, 1000 + 118, 1},
      {"accept at once", 0, {kAccept}, {4}, {}, 1, 1, 1100, 1},
      {"row x3 onto no price", 99, {kRow, kRow, kRow}, {0, 1, 5}, {98, 97}, 2, 1, 1000, 0},
      {"walk away", 9, {kColumn, kLeave}, {0, 5}, {6}, 2, 1, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    SetVar10(c.points);
    OpenHaggle(0);
    Play(0, c.moves);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(points, c.pointsAfter);
    EXPECT_EQ(data->items[kKind], c.count);
    // A sale lowers both counts together, so the kind stays open for the next sale.
    EXPECT_EQ(data->itemsWeekStart[kKind], c.weekStart);
    EXPECT_EQ(data->funds, c.funds);
    EXPECT_EQ(data->trades, c.trades);
  }
}

TEST_F(TradePanelTest, MovesNeedPointsAndEndAfterFour) {
  struct Case {
    uint32_t points;
    uint32_t enabled;  // bit 0 next column, bit 1 next row
  };
  // 2 points pay for a row move only, 3 for either, 0 for neither.
  for (Case c : {Case{2, 2}, Case{0, 0}, Case{3, 3}}) {
    SCOPED_TRACE(c.points);
    Reset();
    SetVar10(c.points);
    OpenHaggle(0);
    panel->m_pGoodsList->m_Pick = 0;
    ASSERT_TRUE(FramesUntil(kTradeSelling, 7));
    EXPECT_EQ(EnabledMoves(), c.enabled);
  }
  Reset();
  SetVar10(99);
  OpenHaggle(0);
  panel->m_pGoodsList->m_Pick = 0;
  ASSERT_TRUE(FramesUntil(kTradeSelling, 7));
  // The prices go 100, 110, 115, 125, 150. The moves cost 3 + 1 + 3 + 1 = 8 of the 99 points, so
  // it is the limit of four moves that disables the buttons, not a lack of points.
  for (Move m : {kColumn, kRow, kColumn, kRow}) {  // to the best rung, 150
    Click(panel->m_pHaggleButtons[m]);
    ASSERT_TRUE(FramesUntil(kTradeSelling, 7));
  }
  EXPECT_EQ(EnabledMoves(), 0u) << "four moves: neither";
  EXPECT_EQ(panel->CurrentPrice(), 150u);
  EXPECT_EQ(panel->Message(panel->MessageCount() - 1), 3u) << "the best price";
  for (uint32_t lamp = 3; lamp <= 6; ++lamp) EXPECT_FALSE(panel->m_pTradeSprites[lamp]->IsShown());
}

TEST_F(TradePanelTest, BuyingChecks) {
  // Factor 1.0 and epithet 8: a ladder price of 1000 costs 800, more than 799.
  const uint32_t prices[15] = {1000, 1100, 1200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  BuildPriceGrid(data->merchants[0].buy[kKind], prices, false);
  data->epithet = 8;
  data->funds = 799;
  EXPECT_EQ(GetBuyPrice(1000), 800u);
  OpenHaggle(1);
  // The price is accepted but can't be paid, so the haggle ends with a refusal.
  Play(0, {kAccept});
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{10, 11}));
  EXPECT_EQ(data->funds, 799);
  EXPECT_EQ(data->merchants[0].stock[kKind], 3u);
  // Stock stays 3 while its week-start value drops to 2, and that difference closes the kind.
  EXPECT_EQ(data->merchantsWeekStart[0].stock[kKind], 2u) << "closed in this merchant's list";

  // Paid: the item changes hands.
  Reset();
  data->funds = 900;
  // Reset leaves the merchant's counts alone, so without this the kind closed by the refusal above
  // could not be picked. The price is still 800, as epithet and ladder also stay.
  SnapshotTradeState();
  OpenHaggle(1);
  Play(0, {kAccept});
  EXPECT_EQ(data->funds, 100);
  EXPECT_EQ(data->items[kKind], 3u);
  EXPECT_EQ(data->merchants[0].stock[kKind], 2u);
  EXPECT_EQ(data->trades, 1u);

  // 255 items in all may still buy; 256 are refused with messages 12 and 13.
  struct Case {
    uint32_t held;
    bool list;
  };
  for (Case c : {Case{255, true}, Case{256, false}}) {
    SCOPED_TRACE(c.held);
    Reset();
    data->items[kKind] = data->itemsWeekStart[kKind] = 0;
    // The total is split over two kinds, 155 + 100 or 156 + 100, so neither reaches the 255 limit
    // for one kind and only the sum decides.
    data->items[0] = data->itemsWeekStart[0] = c.held - 100;
    data->items[1] = data->itemsWeekStart[1] = 100;
    OpenHaggle(1);
    if (c.list) {
      EXPECT_NE(panel->m_pGoodsList, nullptr);
    } else {
      ASSERT_TRUE(FramesUntil(kTradeMenu, 3));
      EXPECT_EQ(Messages(), (std::vector<uint32_t>{12, 13}));
    }
  }
  // No funds: 10 and 11.
  Reset();
  data->funds = 0;
  panel = CreateTradePanel(&graph, 0);
  ASSERT_TRUE(FramesUntil(kTradeMenu, 3));
  Click(panel->m_pMenuButtons[1]);
  // Without funds buying goes to step 15 instead of opening the list.
  ASSERT_TRUE(FramesUntil(kTradeBuying, 15));
  ASSERT_TRUE(FramesUntil(kTradeMenu, 3));
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{10, 11}));
}

TEST_F(TradePanelTest, GoodsListRows) {
  // A kind the player holds 255 of cannot be bought; a closed kind is disabled.
  data->items[kKind] = data->itemsWeekStart[kKind] = 0;
  data->items[7] = data->itemsWeekStart[7] = 255;
  data->merchants[0].stock[7] = 1;
  data->merchants[0].stock[9] = 1;
  data->merchants[0].stock[kKind] = 2;  // differs from its week-start 3: closed
  // The snapshot stores 2 for kind 5 and the next line puts 3 in stock, which closes it; kinds 7
  // and 9 still agree.
  SnapshotTradeState();
  data->merchants[0].stock[kKind] = 3;
  OpenHaggle(1);
  ListWindow* list = panel->m_pGoodsList;
  ASSERT_NE(list, nullptr);
  // The list has one row per item, not per kind: rows 0 to 2 are kind 5, row 3 is kind 7 and row 4
  // is kind 9.
  ASSERT_EQ(list->Count(), 5u);  // kind 5 x3, 7, 9
  EXPECT_EQ(list->IsRowEnabled(0), 0u);
  EXPECT_EQ(list->IsRowEnabled(3), 0u) << "255 held";
  EXPECT_EQ(list->IsRowEnabled(4), 1u);

  // The week-start snapshot opens closed rows again.
  Reset();
  // Reset left 2 held, so a week-start value of 1 closes the kind.
  data->itemsWeekStart[kKind] = 1;
  OpenHaggle(0);
  ASSERT_NE(panel->m_pGoodsList, nullptr);
  EXPECT_EQ(panel->m_pGoodsList->IsRowEnabled(0), 0u);
  Reset();
  data->itemsWeekStart[kKind] = 1;
  SnapshotTradeState();
  OpenHaggle(0);
  ASSERT_NE(panel->m_pGoodsList, nullptr);
  EXPECT_EQ(panel->m_pGoodsList->IsRowEnabled(0), 1u);

  // 300 held: the buffer takes 256, the list 255 rows.
  Reset();
  data->items[0] = data->itemsWeekStart[0] = 300;
  OpenHaggle(0);
  ASSERT_NE(panel->m_pGoodsList, nullptr);
  EXPECT_EQ(panel->GoodsCount(), 256u);
  EXPECT_EQ(panel->m_pGoodsList->Count(), 255u);
}

TEST_F(TradePanelTest, SellingKind19RaisesTheEpithetEvent) {
  // With kind 5 gone, the single item of kind 19 is row 0, the one Play picks.
  data->items[kKind] = data->itemsWeekStart[kKind] = 0;
  data->items[19] = data->itemsWeekStart[19] = 1;
  data->epithet = 6;
  OpenHaggle(0);
  Play(0, {kAccept});
  // The sale takes the epithet from 6 to 0.
  EXPECT_EQ(data->epithet, 0);
  EXPECT_EQ(data->items[19], 0u);
}

TEST_F(TradePanelTest, LeavingClosesThePanel) {
  panel = CreateTradePanel(&graph, 0);
  ASSERT_TRUE(FramesUntil(kTradeMenu, 3));
  Click(panel->m_pMenuButtons[2]);
  ASSERT_TRUE(FramesUntil(kTradeFinished, 0));
  // The open flag is checked one frame after the finished mode is reached.
  Frame();
  EXPECT_EQ(panel->m_bTradeOpen, 0u);
  EXPECT_EQ(panel->Message(panel->MessageCount() - 1), 7u);
}

TEST(TradeNumbersTest, CardDigitsAndBuyPrices) {
  // Five digits of two bytes and the terminator make 11. 345 is filled up with leading zeros to
  // 00345.
  char text[11];
  TradePanel::FormatCardNumber(345, 0, text);
  EXPECT_STREQ(text, "\x82\x4f\x82\x4f\x82\x52\x82\x53\x82\x54");
  TradePanel::FormatCardNumber(345, 1, text);
  EXPECT_STREQ(text, "\xf0\x5c\xf0\x5c\xf0\x5f\xf0\x60\xf0\x61");
  TradePanel::FormatCardNumber(123456, 0, text);
  EXPECT_STREQ(text, "\x82\x58\x82\x58\x82\x58\x82\x58\x82\x58") << "prices above 99999 show 99999";

  auto data = std::make_unique<GameData>();
  std::memset(data.get(), 0, sizeof *data);
  // GetBuyPrice reads factor and epithet from the bound data, and this test has no fixture to bind
  // any.
  BindGameData(data.get());
  struct Case {
    float factor;
    uint8_t epithet;
    uint32_t price, paid;
  };
  // Fractions are cut off: 333 x 1.5 = 499.5 pays 499. The limit of 99999 applies before the
  // epithet's discount, so the capped price with epithet 8 gives 79999 and not 99999. A negative
  // or NaN factor pays 0.
  const Case cases[] = {{1.0f, 8, 1000, 800},   {1.0f, 0, 1000, 1000},      {1.5f, 0, 333, 499},
                        {1e9f, 0, 5, 99999},    {-2.0f, 0, 500, 0},         {std::nanf(""), 0, 500, 0},
                        {1e9f, 8, 5, 79999},    {1.0f, 0, 0xFFFFFFFF, 99999}};
  for (const Case& c : cases) {
    data->buyPriceFactor = c.factor;
    data->epithet = c.epithet;
    EXPECT_EQ(GetBuyPrice(c.price), c.paid) << c.factor << " " << c.price;
  }
  // Unbinds before the unique_ptr frees the data, so no pointer to it is left for later tests.
  BindGameData(nullptr);
}

}  // namespace
