// The one byte scrambling of stored CSV tables and script message texts:
// each byte is XORed with a fixed key, so the length is kept and any slice
// can be undone on its own.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t kScrambleKey = 0x9C;

inline void ScrambleBytes(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] ^= kScrambleKey;
}
inline void UnscrambleBytes(uint8_t* p, size_t n) { ScrambleBytes(p, n); }
