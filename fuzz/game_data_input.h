// A GameData from a fuzzer's input, as a save slot would give it: a mode
// byte, then either the record's first bytes (mode bit 0 clear) or
// patches of (u24 offset, u8 length, bytes) laid on a record of zeros
// (mode bit 1 clear) or of 0xFF bytes. The mode byte is returned (0 for
// an empty input, which leaves the record as it was).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gamedata/game_data.h"

namespace fuzz {

inline uint8_t GameDataFromInput(const uint8_t* data, size_t size, GameData& d) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  if (!(mode & 1)) {
    std::memset(&d, 0, sizeof(GameData));
    std::memcpy(&d, data, std::min(size, sizeof(GameData)));
    return mode;
  }
  std::memset(&d, (mode & 2) ? 0xFF : 0, sizeof(GameData));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&d);
  while (size >= 4) {
    const size_t at = (size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16) % sizeof(GameData);
    const size_t n = std::min({size_t(data[3]), size - 4, sizeof(GameData) - at});
    std::memcpy(bytes + at, data + 4, n);
    data += 4 + n;
    size -= 4 + n;
  }
  return mode;
}

}  // namespace fuzz
