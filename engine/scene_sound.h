// The small sound object every scene owns: music on channel 4 with a
// one-second fade, effects from the bank on a given channel, stop-all.
#pragma once
#include <cstdint>

#include "platform/gfx_device.h"

class SceneSound {
public:
  static constexpr uint32_t kBgmChannel = 4;
  static constexpr uint32_t kBgmFadeMs = 1000;
  static constexpr uint32_t kChannels = 5;

  SceneSound() = default;

  // 1 when "bgm\\NN.wav" was loaded and started with the fade-in.
  uint32_t PlayBGM(uint32_t number, uint32_t loop);
  uint32_t IsBGMStarted() { return 1; }
  uint32_t StopBGM();
  uint32_t IsBGMStopped() { return 1; }
  // Channel first; S_OK or E_FAIL.
  plat::HResult PlaySEEx(uint32_t channel, uint32_t index, uint32_t fadeMs, uint32_t loop);
  // Index first, then channel.
  void PlaySE(uint32_t index, uint32_t channel);
  uint32_t IsSEPlaying(uint32_t channel);
  // A channel of 5 or more stops and unloads every channel.
  uint32_t StopSE(uint32_t channel, uint32_t fadeMs);
  uint32_t Render() { return 0; }

  char m_szBgmPath[260] = {};
};
