/*
 * Turns shop tables into the price ladders of the merchants and marks on each ladder how good
 * every rung is. LoadShopPricesInto picks the tables by stage and facility, the two readers take
 * one row per item kind, and BuildPriceGrid lays out each row. Merchant f belongs to facility f,
 * so the facilities must be read before the prices. At the end the merchants are copied as the
 * state at the start of the week.
 */
#include "gamedata/shop_prices.h"

#include <cstdio>
#include <cstring>

#include "gamedata/game_data_access.h"
#include "engine/csv_table.h"
#include "engine/nq_diag.h"
#include "platform/sjis.h"

namespace {
constexpr const char* kStageNames[kStageCount] = {"1a", "2a", "2b", "3a", "3b", "4a", "4b"};
constexpr uint32_t kFirstKindRow = 3, kFirstPriceColumn = 5, kStockColumn = 4;

struct Cell {
  int r, c;
};
// Walks the triangle row by row: price 5 lands in (1, 0) and price 14 in (4, 0).
constexpr Cell kLadderOrder[kLadderPrices] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {1, 1}, {1, 2},
                                              {1, 3}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {4, 0}};

// A missing cell counts as no price or no stock, not as the all-ones value.
uint32_t Number(const CsvTable& t, uint32_t column, uint32_t row) {
  uint32_t v = t.GetNumber(column, row);
  return v == kCsvMissing ? 0 : v;
}

void ReadPrices(const CsvTable& t, uint32_t row, uint32_t out[kLadderPrices]) {
  for (uint32_t i = 0; i < kLadderPrices; ++i) out[i] = Number(t, kFirstPriceColumn + i, row);
}

void Mark(PriceLadder& ladder, int r, int c, uint8_t reaction) {
  // Drops cells off the grid, so callers can mark around a corner without clipping.
  if (r >= 0 && r < int(kLadderSize) && c >= 0 && c < int(kLadderSize)) ladder[r][c].reaction = reaction;
}
}  // namespace

const char* StageName(uint32_t stage) { return stage < kStageCount ? kStageNames[stage] : nullptr; }

// With the best rung at (1, 1), that cell gets reaction 3, its four direct neighbours 2, and the
// diagonal neighbours and the cells two steps away, such as (3, 1), get 1.
void BuildPriceGrid(PriceLadder& ladder, const uint32_t prices[kLadderPrices], bool sellMode) {
  std::memset(&ladder, 0, sizeof ladder);
  int best = -1;
  for (uint32_t i = 0; i < kLadderPrices; ++i) {
    ladder[kLadderOrder[i].r][kLadderOrder[i].c].price = prices[i];
    // A price of 0 means no offer; without this test it would win every buy ladder as the lowest.
    if (prices[i] == 0) continue;
    if (best < 0 || (sellMode ? prices[i] > prices[best] : prices[i] < prices[best])) best = int(i);
  }
  int r = best < 0 ? 0 : kLadderOrder[best].r, c = best < 0 ? 0 : kLadderOrder[best].c;
  for (int d = 1; d <= 2; ++d) {
    uint8_t mark = d == 1 ? 2 : 1;
    Mark(ladder, r - d, c, mark);
    Mark(ladder, r + d, c, mark);
    Mark(ladder, r, c - d, mark);
    Mark(ladder, r, c + d, mark);
  }
  for (int dr = -1; dr <= 1; dr += 2)
    for (int dc = -1; dc <= 1; dc += 2) Mark(ladder, r + dr, c + dc, 1);
  Mark(ladder, r, c, 3);
  // Runs last so that rungs without a price end as 4 whatever was marked before; a ladder of
  // zeros, centred on (0, 0), becomes all 4.
  for (const Cell& cell : kLadderOrder)
    if (ladder[cell.r][cell.c].price == 0) ladder[cell.r][cell.c].reaction = 4;
}

bool ReadSellTable(TradeRecord& merchant, const char* member) {
  CsvTable t("data\\", member, "setting.vlt", "csv\\");
  if (t.HasError()) return false;
  for (uint32_t kind = 0; kind < kItemKinds; ++kind) {
    uint32_t prices[kLadderPrices];
    ReadPrices(t, kFirstKindRow + kind, prices);
    BuildPriceGrid(merchant.sell[kind], prices, true);
  }
  return true;
}

bool ReadBuyTable(TradeRecord& merchant, const char* member) {
  CsvTable t("data\\", member, "setting.vlt", "csv\\");
  if (t.HasError()) return false;
  for (uint32_t kind = 0; kind < kItemKinds; ++kind) {
    uint32_t row = kFirstKindRow + kind;
    uint32_t stock = Number(t, kStockColumn, row);
    merchant.listedStock[kind] = stock;
    merchant.stock[kind] = stock;
    if (stock == 0) continue;  // the old buy ladder stays
    uint32_t prices[kLadderPrices];
    ReadPrices(t, row, prices);
    BuildPriceGrid(merchant.buy[kind], prices, false);
  }
  return true;
}

void LoadShopPricesInto(GameData& d, uint32_t stage) {
  // Every merchant starts without prices, and a stage with no name skips the loop and leaves them
  // so.
  for (TradeRecord& m : d.merchants) m.noPrices = 1;
  const char* name = StageName(stage);
  for (uint32_t f = 0; name && f < kFacilityCount; ++f) {
    if (!d.facilities[f].port) continue;
    TradeRecord& m = d.merchants[f];
    m.noPrices = 0;
    char member[32];
    // Stage 0 and facility 3 give "sell01ag03.csv", and below "buy01ag03.csv".
    std::snprintf(member, sizeof member, "sell0%sg0%u.csv", name, unsigned(f));
    if (!ReadSellTable(m, member)) NQ_ErrorMessage(plat::SJ("%sがロードできません。修正してください"), member);
    std::snprintf(member, sizeof member, "buy0%sg0%u.csv", name, unsigned(f));
    if (!ReadBuyTable(m, member)) NQ_ErrorMessage(plat::SJ("%sがロードできません。修正してください"), member);
  }
  std::memcpy(d.merchantsWeekStart, d.merchants, sizeof d.merchants);
}

void LoadShopPrices(uint32_t stage) {
  if (GameData* d = CampaignData()) LoadShopPricesInto(*d, stage);
}
