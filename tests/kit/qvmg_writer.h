// Writes the sound-effect bank: "QVMG", the member count (u32), then per
// member its image offset from the start of the file and its size (u32
// each, little-endian), then the members' RIFF images in order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

std::vector<uint8_t> QvmgBank(const std::vector<std::vector<uint8_t>>& members);

}  // namespace kit
