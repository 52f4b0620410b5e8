/*
 * Holds the one SoundSystem and offers it as free functions. The NQ_ calls check g_pSound and
 * forward to the channels, the CD player or the mixer volume, so before creation and after
 * destruction they report false or 0 instead of touching a missing object. NQ_UpdateSound has to
 * be called regularly, since channel fades and CD requests advance only there.
 */
#include "engine/sound_system.h"

#include "engine/sound_bank.h"
#include "platform/audio_mixer.h"

namespace {
SoundSystem* g_pSound = nullptr;
}  // namespace

// The three parts start independently and one is enough, so sound effects can run without CD
// audio.
bool SoundSystem::Init(plat::Window* window, const char* cdDrivePath) {
  m_hWnd = window;
  m_bChannelsStarted = m_Channels.Init(window) ? 1 : 0;
  m_bCdStarted = m_Cd.Init(window, cdDrivePath) ? 1 : 0;
  m_bMixerStarted = m_Mixer.Init(window, &plat::MainAudio()) ? 1 : 0;
  // Without a mixer the CD player stops or pauses at once instead of fading.
  if (m_bMixerStarted) m_Cd.SetMixer(&m_Mixer);
  return m_bChannelsStarted || m_bCdStarted || m_bMixerStarted;
}

void SoundSystem::Release() {
  m_Channels.Release();
  // Drops the CD player's mixer pointer before m_Mixer is released.
  m_Cd.Release();
  m_Mixer.Release();
  m_bChannelsStarted = m_bCdStarted = m_bMixerStarted = 0;
}

void SoundSystem::Update() {
  m_Channels.Update();
  m_Cd.Update();
  m_Mixer.Update();
}

SoundSystem* NQ_CreateSoundSystem(plat::Window* window, const char* cdDrivePath) {
  // A second create returns nullptr and leaves the running system alone, so nullptr does not prove
  // that there is no sound.
  if (g_pSound) return nullptr;
  auto* s = new SoundSystem;
  if (!s->Init(window, cdDrivePath)) {
    s->Release();
    delete s;
    return nullptr;
  }
  // Published only after Init worked, so the other calls do not see a system that failed to start.
  g_pSound = s;
  return s;
}

void NQ_DestroySoundSystem() {
  if (!g_pSound) return;
  g_pSound->Release();
  delete g_pSound;
  g_pSound = nullptr;
}

SoundSystem* NQ_GetSoundSystem() { return g_pSound; }

bool NQ_UpdateSound() {
  if (!g_pSound) return false;
  g_pSound->Update();
  return true;
}

bool NQ_LoadSound(uint32_t channel, const char* path) {
  // Offset 0 and the default end: here the file itself is the sound, not a part of a bank.
  return g_pSound && g_pSound->Channels().Load(channel, path, 0);
}

bool NQ_LoadBankSound(uint32_t channel, const char* bankPath, uint32_t index) {
  if (!g_pSound) return false;
  BankMember m;
  // Looked up before Load, so a missing bank or a bad index leaves the channel's present sound in
  // place.
  if (!FindBankMember(bankPath, index, &m)) return false;
  return g_pSound->Channels().Load(channel, bankPath, m.offset, m.end);
}

bool NQ_PlaySound(uint32_t channel, uint32_t loop, uint32_t fadeMs) {
  return g_pSound && g_pSound->Channels().Play(channel, loop, fadeMs);
}

bool NQ_StopSound(uint32_t channel, uint32_t fadeMs) {
  return g_pSound && g_pSound->Channels().Stop(channel, fadeMs);
}

bool NQ_PauseSound(uint32_t channel) { return g_pSound && g_pSound->Channels().Pause(channel); }

bool NQ_UnloadSound(uint32_t channel) { return g_pSound && g_pSound->Channels().Unload(channel); }

bool NQ_UnloadAllSounds() {
  if (!g_pSound) return false;
  // Results are ignored: without a device Unload fails, but there is nothing to unload and the
  // call still returns true.
  for (uint32_t c = 0; c < SoundChannels::kChannels; ++c) g_pSound->Channels().Unload(c);
  return true;
}

bool NQ_SetSoundVolume(uint32_t channel, int32_t volume) {
  // Started is checked here because SetVolume itself accepts a channel without a device.
  return g_pSound && g_pSound->Channels().Started() && g_pSound->Channels().SetVolume(channel, volume);
}

bool NQ_GetSoundVolume(uint32_t channel, int32_t* volume) {
  return g_pSound && g_pSound->Channels().Started() && g_pSound->Channels().GetVolume(channel, volume);
}

bool NQ_IsSoundPlaying(uint32_t channel) { return g_pSound && g_pSound->Channels().IsPlaying(channel); }
bool NQ_IsSoundLoaded(uint32_t channel) { return g_pSound && g_pSound->Channels().IsLoaded(channel); }
bool NQ_IsSoundMuted(uint32_t channel) { return g_pSound && g_pSound->Channels().IsMuted(channel); }

bool NQ_SetSoundMute(uint32_t channel, uint32_t on) {
  return g_pSound && g_pSound->Channels().SetMute(channel, on != 0);
}

// Reports how the channel start in Init went; a running CD player or mixer alone does not count.
bool NQ_IsSoundAvailable() { return g_pSound && g_pSound->m_bChannelsStarted; }

// Tries the device again with the window and drive path kept by Init.
bool NQ_OpenCd() { return g_pSound && g_pSound->Cd().Open(); }
bool NQ_PlayCd(uint32_t track, uint32_t loop) { return g_pSound && g_pSound->Cd().Play(track, loop); }
bool NQ_StopCd(uint32_t fadeMs) { return g_pSound && g_pSound->Cd().Stop(fadeMs); }
bool NQ_PauseCd(uint32_t fadeMs) { return g_pSound && g_pSound->Cd().Pause(fadeMs); }
bool NQ_PlayCdFade(uint32_t track, uint32_t loop, uint32_t fadeMs) {
  return g_pSound && g_pSound->Cd().PlayFade(track, loop, fadeMs);
}
bool NQ_IsCdPlaying() { return g_pSound && g_pSound->Cd().IsPlaying(); }
bool NQ_IsCdPending() { return g_pSound && g_pSound->Cd().IsPending(); }
bool NQ_IsCdMuted() { return g_pSound && g_pSound->Cd().IsMuted(); }
bool NQ_SetCdMute(uint32_t on) { return g_pSound && g_pSound->Cd().SetMute(on != 0); }
uint32_t NQ_GetCdPosition() { return g_pSound ? g_pSound->Cd().Position() : 0; }
bool NQ_IsCdAvailable() { return g_pSound && g_pSound->Cd().IsAvailable(); }

bool NQ_SetMixerVolume(uint32_t line, int32_t value, uint32_t rampMs) {
  return g_pSound && g_pSound->Mixer().SetVolume(line, value, rampMs);
}
bool NQ_GetMixerVolume(uint32_t line, int32_t* value) { return g_pSound && g_pSound->Mixer().GetVolume(line, value); }
bool NQ_IsMixerRamping(uint32_t line) { return g_pSound && g_pSound->Mixer().IsRamping(line); }
bool NQ_IsMixerAvailable() { return g_pSound && g_pSound->Mixer().Opened(); }
