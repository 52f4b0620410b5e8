// Writes save slot files ("save\\userNN"): the 28-byte header, the
// interpreter state of 1,452 bytes (only its 128 variables are set, the
// rest zero: a program at its start) and the campaign bytes, 346,624
// bytes in all.
#pragma once
#include <cstdint>
#include <vector>

namespace kit {

constexpr uint32_t kSaveSlotBytes = 346624;
constexpr uint32_t kSaveGameDataBytes = 345140;

struct SaveSlotContent {
  uint32_t year = 2026, month = 1, day = 1, hour = 12, minute = 0;
  uint32_t vars[128] = {};              // script variables (10: the player's points)
  std::vector<uint8_t> gameData;        // kSaveGameDataBytes of campaign state
};

// Empty when the campaign bytes are not of their size.
std::vector<uint8_t> SaveSlotBytes(const SaveSlotContent& content);

}  // namespace kit
