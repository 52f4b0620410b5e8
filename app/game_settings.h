// The 20-byte settings record kept in the save folder's "system" file.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct GameSettings {
  uint32_t setting[4];
  int32_t lastSlot;
};
#pragma pack(pop)
static_assert(sizeof(GameSettings) == 20);
