// The unit class and ship-list master tables, with the six own-unit names,
// held in one block by the application.
#pragma once
#include <cstdint>

struct UnitTablesBlock {
  uint8_t raw[1];
};
