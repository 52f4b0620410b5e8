// The unit class and ship-list master tables, with the six own-unit names,
// held in one block by the application and read once at start-up. Not
// saved; scenes receive the block's address.
#pragma once
#include <cstdint>

#include "gamedata/game_data.h"

#pragma pack(push, 1)
struct UnitClass {
  char name[kNameSize];
  ClassStats stats;  // current values stay 0 here
};
struct ClassTable {
  UnitClass rows[kClassCount];
};
struct ShipListEntry {
  uint8_t classRow;
  char name[kNameSize];
};
struct ShipList {
  ShipListEntry rows[kOwnShipCount];
};
struct UnitTablesBlock {
  ClassTable classes;
  ShipList ships;
  char unitNames[kOwnUnitCount][kNameSize];
};
#pragma pack(pop)
static_assert(sizeof(UnitClass) == 69);
static_assert(sizeof(ShipListEntry) == 26);
static_assert(sizeof(UnitTablesBlock) == 22 * 69 + 55 * 26 + 6 * 25);

// Fills the block from "unit.csv" and "s_list.csv" of the CSV archive
// (zeroed first; a table that cannot be read stays zero).
void LoadUnitTablesInto(UnitTablesBlock& block);
