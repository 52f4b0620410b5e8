/*
 * Builds the bank by reserving the header and the member table, then appending each member and
 * filling in its table entry.
 */
#include "tests/kit/qvmg_writer.h"

namespace kit {
namespace {
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> QvmgBank(const std::vector<std::vector<uint8_t>>& members) {
  std::vector<uint8_t> out(8 + 8 * members.size(), 0);
  out[0] = 'Q';
  out[1] = 'V';
  out[2] = 'M';
  out[3] = 'G';
  Put32(out, 4, uint32_t(members.size()));
  for (size_t i = 0; i < members.size(); ++i) {
    // The size is read before the insert, so it is this member's start: 24 for the first of two.
    Put32(out, 8 + 8 * i, uint32_t(out.size()));
    Put32(out, 12 + 8 * i, uint32_t(members[i].size()));
    out.insert(out.end(), members[i].begin(), members[i].end());
  }
  return out;
}

}  // namespace kit
