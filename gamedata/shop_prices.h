// The merchants' haggling ladders: 5 x 5 grids of which the 15 cells with
// row + column <= 4 carry prices, read from the stage's shop tables.
#pragma once
#include <cstdint>

#include "gamedata/game_data.h"

constexpr uint32_t kLadderPrices = 15;
constexpr uint32_t kStageCount = 7;

// Stage names "1a".."4b" of stages 0..6; null beyond.
const char* StageName(uint32_t stage);

// Fills one ladder from 15 prices in ladder order and marks the reactions
// around the best rung (the highest price in sell mode, the lowest in buy
// mode; the earlier rung wins a tie).
void BuildPriceGrid(PriceLadder& ladder, const uint32_t prices[kLadderPrices], bool sellMode);

// Reads the sell or buy table into a merchant's ladders (and, for the buy
// table, its stock). A missing number counts as 0. False when the table
// cannot be read (the ladders stay as they were).
[[nodiscard]] bool ReadSellTable(TradeRecord& merchant, const char* member);
[[nodiscard]] bool ReadBuyTable(TradeRecord& merchant, const char* member);

// Rebuilds all ten merchants of the current GameData for a stage.
void LoadShopPrices(uint32_t stage);
void LoadShopPricesInto(GameData& data, uint32_t stage);
