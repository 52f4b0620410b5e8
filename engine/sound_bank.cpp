/*
 * Finds where one member of a bank file lies, so a sound can be read straight from the bank.
 * FindBankMember opens the file, checks its size and tag, loads the offset table and derives the
 * member's end from the other offsets. out is written only on success.
 */
#include "engine/sound_bank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace {
// Builds the value low byte first, whatever the host's byte order.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
}  // namespace

bool FindBankMember(const char* bankPath, uint32_t index, BankMember* out) {
  if (!bankPath || !out) return false;
  FILE* f = std::fopen(plat::HostPath(bankPath).c_str(), "rb");
  if (!f) {
    plat::NoteMissing(bankPath);
    return false;
  }
  bool ok = false;
  uint8_t head[8];
  if (fseeko(f, 0, SEEK_END) == 0) {
    const uint64_t size = uint64_t(ftello(f));
    std::rewind(f);
    if (size >= 8 && std::fread(head, 1, 8, f) == 8 && std::memcmp(head, "QVMG", 4) == 0) {
      const uint32_t count = Get32(head + 4);
      // Only the table entries the file really holds are read.
      const uint64_t held = std::min<uint64_t>(count, (size - 8) / 8);
      if (index < held) {
        std::vector<uint8_t> table(size_t(held) * 8);
        if (std::fread(table.data(), 1, table.size(), f) == table.size()) {
          const uint32_t offset = Get32(&table[size_t(index) * 8]);
          // A member ends where the next one starts, or at the end of file.
          uint64_t end = size;
          // Offsets need not be sorted: with 100, 500, 300, member 0 ends at 300 and member 1 at
          // the file size. Equal offsets are skipped, so duplicates share one end.
          for (uint64_t i = 0; i < held; ++i) {
            uint32_t o = Get32(&table[size_t(i) * 8]);
            if (o > offset && o < end) end = o;
          }
          if (offset < size) {
            out->offset = offset;
            out->end = uint32_t(std::min<uint64_t>(end, 0xFFFFFFFFu));
            ok = true;
          }
        }
      }
    }
  }
  std::fclose(f);
  return ok;
}
