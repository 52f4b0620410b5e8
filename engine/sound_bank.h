// The sound-effect bank "data\\sedata.qvm": "QVMG", a member count, then
// per member the offset of its RIFF WAVE image and a value not used.
#pragma once
#include <cstdint>

struct BankMember {
  uint32_t offset = 0;  // start of the RIFF image in the file
  uint32_t end = 0;     // where the next member (or the file) begins
};

// False when the file is missing, short, not a bank, or the index is not
// below the member count.
bool FindBankMember(const char* bankPath, uint32_t index, BankMember* out);
