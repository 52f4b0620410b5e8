// The small sound object every scene owns.
#pragma once
#include <cstdint>

class SceneSound {
public:
  uint32_t StopSE(uint32_t channel, uint32_t fadeMs);
  uint32_t Render() { return 0; }
  char m_szBgmPath[260] = {};
};
