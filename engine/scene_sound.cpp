/*
 * Turns a scene's music and effect requests into NQ_ calls on fixed channels. Starting a sound
 * takes two steps, loading it into the channel and then playing it, and a failed load ends the
 * request before anything is started. No playing state is kept here; IsSEPlaying asks the sound
 * system each time.
 */
#include "engine/scene_sound.h"

#include <cstdio>

#include "engine/sound_system.h"

namespace {
constexpr const char* kBgmFolder = "bgm\\";
constexpr const char* kBank = "data\\sedata.qvm";
}  // namespace

uint32_t SceneSound::PlayBGM(uint32_t number, uint32_t loop) {
  // At least two digits: 7 gives bgm\07.wav, 123 gives bgm\123.wav.
  std::snprintf(m_szBgmPath, sizeof m_szBgmPath, "%s%02u.wav", kBgmFolder, number);
  if (!NQ_LoadSound(kBgmChannel, m_szBgmPath)) return 0;
  return NQ_PlaySound(kBgmChannel, loop, kBgmFadeMs) ? 1 : 0;
}

uint32_t SceneSound::StopBGM() { return NQ_StopSound(kBgmChannel, kBgmFadeMs) ? 1 : 0; }

plat::HResult SceneSound::PlaySEEx(uint32_t channel, uint32_t index, uint32_t fadeMs, uint32_t loop) {
  if (channel >= kChannels) return plat::kFail;
  if (!NQ_LoadBankSound(channel, kBank, index)) return plat::kFail;
  return NQ_PlaySound(channel, loop, fadeMs) ? plat::kOk : plat::kFail;
}

void SceneSound::PlaySE(uint32_t index, uint32_t channel) { PlaySEEx(channel, index, 0, 0); }

uint32_t SceneSound::IsSEPlaying(uint32_t channel) {
  return channel < kChannels && NQ_IsSoundPlaying(channel) ? 1 : 0;
}

// Returns kOk or kFail, not the 1 or 0 of StopBGM.
uint32_t SceneSound::StopSE(uint32_t channel, uint32_t fadeMs) {
  if (channel < kChannels) return NQ_StopSound(channel, fadeMs) ? plat::kOk : plat::kFail;
  for (uint32_t c = 0; c < kChannels; ++c) NQ_StopSound(c, fadeMs);
  NQ_UnloadAllSounds();
  return plat::kOk;
}
