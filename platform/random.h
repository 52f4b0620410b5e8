// The project's one random generator, with the C runtime's sequence:
// state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF.
#pragma once
#include <cstdint>

namespace plat {
constexpr int kRandMax = 32767;
void Srand(uint32_t seed);
int Rand();
}  // namespace plat
