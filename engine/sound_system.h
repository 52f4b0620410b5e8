// The sound system and its flat API: five channels of whole decoded
// sounds with fades, the sound-effect bank, the mixer lines and the
// CD-audio requests. Every function returns false (0) while the service
// does not exist.
#pragma once
#include <cstdint>

#include "engine/mixer_volume.h"
#include "engine/sound_cd.h"
#include "engine/sound_channels.h"

namespace plat { class Window; }

class SoundSystem {
public:
  bool Init(plat::Window* window, const char* cdDrivePath);
  void Release();
  void Update();

  SoundChannels& Channels() { return m_Channels; }
  CdPlayer& Cd() { return m_Cd; }
  MixerVolume& Mixer() { return m_Mixer; }

  plat::Window* m_hWnd = nullptr;
  uint32_t m_bCdStarted = 0;
  uint32_t m_bChannelsStarted = 0;
  uint32_t m_bMixerStarted = 0;

private:
  SoundChannels m_Channels;
  CdPlayer m_Cd;
  MixerVolume m_Mixer;
};

// Channels 0 to 3 carry effects, 4 the music.
constexpr uint32_t kMusicChannel = 4;

SoundSystem* NQ_CreateSoundSystem(plat::Window* window, const char* cdDrivePath);
void NQ_DestroySoundSystem();
SoundSystem* NQ_GetSoundSystem();
bool NQ_UpdateSound();

bool NQ_LoadSound(uint32_t channel, const char* path);
bool NQ_LoadBankSound(uint32_t channel, const char* bankPath, uint32_t index);
bool NQ_PlaySound(uint32_t channel, uint32_t loop, uint32_t fadeMs);
bool NQ_StopSound(uint32_t channel, uint32_t fadeMs);
bool NQ_PauseSound(uint32_t channel);
bool NQ_UnloadSound(uint32_t channel);
bool NQ_UnloadAllSounds();
bool NQ_SetSoundVolume(uint32_t channel, int32_t volume);
bool NQ_GetSoundVolume(uint32_t channel, int32_t* volume);
bool NQ_IsSoundPlaying(uint32_t channel);
bool NQ_IsSoundLoaded(uint32_t channel);
bool NQ_IsSoundMuted(uint32_t channel);
bool NQ_SetSoundMute(uint32_t channel, uint32_t on);
bool NQ_IsSoundAvailable();

bool NQ_OpenCd();
bool NQ_PlayCd(uint32_t track, uint32_t loop);
bool NQ_StopCd(uint32_t fadeMs);
bool NQ_PauseCd(uint32_t fadeMs);
bool NQ_PlayCdFade(uint32_t track, uint32_t loop, uint32_t fadeMs);
bool NQ_IsCdPlaying();
bool NQ_IsCdPending();
bool NQ_IsCdMuted();
bool NQ_SetCdMute(uint32_t on);
uint32_t NQ_GetCdPosition();
bool NQ_IsCdAvailable();

// Lines: 0 speakers, 1 wave output, 2 compact disc; values 0..65535.
bool NQ_SetMixerVolume(uint32_t line, int32_t value, uint32_t rampMs);
bool NQ_GetMixerVolume(uint32_t line, int32_t* value);
bool NQ_IsMixerRamping(uint32_t line);
bool NQ_IsMixerAvailable();
