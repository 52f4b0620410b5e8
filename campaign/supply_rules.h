// The supply rules of the weekly turn over the campaign records: in each
// hex where a side has ships or an intact facility, the values its ships
// and facility lack (strength, attack material, arms) are filled from the
// matching cargo of its supply ships and the facility's stocks; then the
// supply ships' holds are refilled from the facility. The rules keep
// their working cells in a SupplyTable owned by the caller, read the map
// cells as last rebuilt, and draw only from the random source passed in.
#pragma once
#include <cstdint>

#include "campaign/hex_grid.h"
#include "campaign/turn_rules.h"
#include "gamedata/game_data.h"

constexpr uint32_t kSupplyCells = 33;
// Six units of six ships and the facility: the most a hex holds.
constexpr uint32_t kSupplySlots = 37;
constexpr uint32_t kSupplyKinds = 3;
constexpr uint32_t kSupplyLevels = 4;
constexpr uint32_t kSupplySideEnemy = 0, kSupplySidePlayer = 1;

// One hex taking part in a supply or a refill. For the supply the offers
// run beside the carriers (what each may give); for the refill beside the
// receivers (what each may still take this week).
struct SupplyCell {
  ClassStats* receivers[kSupplyKinds][kSupplySlots];
  ClassStats* carriers[kSupplyKinds][kSupplySlots];
  uint16_t offers[kSupplyKinds][kSupplySlots];
  uint16_t allotments[kSupplyKinds][kSupplySlots];
  uint32_t totals[kSupplyKinds];  // summed wide: 37 offers can pass 65,535
  uint8_t nextCarrier[kSupplyKinds];
  // Where the cell lies and what the map marks for it.
  uint8_t x, y;
  uint8_t facility;    // the hex's intact facility of the side, 255 none
  uint8_t shortUnits;  // bit u: the side's unit u has a short ship (refill: a hold with room)
};

struct SupplyTable {
  SupplyCell cells[kSupplyCells];
  uint32_t count = 0;
  void Clear();
};

// The threshold factor of a supply level; a level above 3 counts as 3.
float SupplyFactor(uint32_t level);
// Value pair k of a record: 0 strength, 1 attack material, 2 arms.
U16Pair& ConsumablePair(ClassStats& stats, uint32_t kind);
// Whether the pair counts as short at the factor (current below
// maximum x factor, in single precision).
bool IsShortOf(const U16Pair& pair, float factor);

// Fills the table with the hexes where some kind has both a short ship
// or facility of the side and a carrier of it. Hexes past the table's
// 33 cells are left out. The number of cells found.
uint32_t FindSupplyHexes(GameData& data, const HexGrid& grid, uint32_t level, uint32_t side, SupplyTable& table);
// The same for the refill: ships whose hold of a kind is not full and the
// hex's facility with stock of that kind.
uint32_t FindRefillHexes(GameData& data, const HexGrid& grid, uint32_t side, SupplyTable& table);

// Shares the kind's need among the carriers by their offers. 1, or 0 for
// a kind above 2.
uint32_t AllocateSupply(SupplyCell& cell, uint32_t kind);
// Puts the three receiver lists into random order; withQuotas carries
// the refill's quotas (the offers) along with their ships. 1.
uint32_t ShuffleSupplyReceivers(SupplyCell& cell, TurnRandom& random, bool withQuotas = false);

// The supply transfer: offers (a tenth of the hold each), shares and the
// receivers' order; then one unit to each receiver per frame. A frame
// returns whether anything moved.
void SetUpSupplyTransfer(SupplyTable& table, TurnRandom& random);
bool StepSupplyFrame(SupplyTable& table);
// The refill: quotas of half a hold, the order; one unit a frame.
void SetUpRefillTransfer(SupplyTable& table, TurnRandom& random);
bool StepRefillFrame(SupplyTable& table);

// The transfers run to their end at once, with the outcome of their
// frames; the number of frames they would have taken.
uint32_t RunSupplyToEnd(SupplyTable& table);
uint32_t RunRefillToEnd(SupplyTable& table);

// The enemy side's supply at level 1 and its refill, all at once. Frames
// counts the frames the transfers took (tests and benchmarks).
void RunEnemySupply(GameData& data, const HexGrid& grid, SupplyTable& table, TurnRandom& random,
                    uint32_t* frames = nullptr);
