// The whole campaign state, saved and loaded byte for byte.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct GameData {
  uint8_t raw[345140];
};
#pragma pack(pop)
static_assert(sizeof(GameData) == 345140);
