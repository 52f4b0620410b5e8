/*
 * Fills a zeroed slot at fixed offsets with the header, the script variables and the campaign
 * data.
 */
#include "tests/kit/save_writer.h"

#include <cstring>

namespace kit {
namespace {
// The campaign data starts at 28 + 1452 = 1480 and ends at 346620, leaving four zero bytes.
constexpr size_t kScriptAt = 28, kVarsInScript = 72, kGameAt = 1480;

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> SaveSlotBytes(const SaveSlotContent& c) {
  // memcpy below copies the full size, so a shorter vector must not get through.
  if (c.gameData.size() != kSaveGameDataBytes) return {};
  std::vector<uint8_t> b(kSaveSlotBytes, 0);
  b[0] = 1;  // used
  b[1] = 0;  // not a completed campaign
  // One byte holds the year: 2026 gives 26, 1998 gives 98.
  b[2] = uint8_t(c.year >= 2000 ? c.year - 2000 : c.year - 1900);
  b[3] = uint8_t(c.month);
  b[4] = uint8_t(c.day);
  b[5] = uint8_t(c.hour);
  b[6] = uint8_t(c.minute);
  b[7] = 255;  // no ended mark
  PutU32(b, 8, 0xFFFFFFFFu);  // result -1
  for (size_t at = 12; at < 28; at += 4) PutU32(b, at, 0xFFFFFFFFu);  // no file stamps
  for (size_t i = 0; i < 128; ++i) PutU32(b, kScriptAt + kVarsInScript + 4 * i, c.vars[i]);
  std::memcpy(b.data() + kGameAt, c.gameData.data(), kSaveGameDataBytes);
  return b;
}

}  // namespace kit
