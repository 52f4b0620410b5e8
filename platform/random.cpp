/*
 * Draws step one shared state.
 */
#include "platform/random.h"

namespace plat {
namespace {
// Unseeded, the first Rand() returns 41.
uint32_t g_state = 1;
}
void Srand(uint32_t seed) { g_state = seed; }
int Rand() {
  g_state = g_state * 214013u + 2531011u;
  return int((g_state >> 16) & 0x7FFF);
}
}  // namespace plat
