/*
 * Runs each channel as one SoundBuffer plus a ChannelState. Load creates the buffer, Play and Stop
 * act on it at once or set up a fade, and Update, called regularly, moves the fades and finishes
 * them. kFlagPlaying tells Update how a fade ends: set for a fade-in, clear for a fade-out that
 * must halt the buffer. On a started device, muted channels report success from Load, Play, Stop
 * and Pause without doing anything.
 */
#include "engine/sound_channels.h"

#include <algorithm>

#include "platform/clock.h"

bool SoundChannels::Init(plat::Window* window) {
  Release();
  m_window = window;
  auto device = std::make_unique<SoundDevice>();
  if (device->Init(window, SoundDevice::kPriorityLevel, 2, 44100, 16, true) != plat::kOk) return false;
  m_device = std::move(device);
  return true;
}

void SoundChannels::Release() {
  // Buffers go before the device, since they hold voices in the mixer that the device closes.
  // Volumes and mute flags are kept for the next Init.
  for (uint32_t c = 0; c < kChannels; ++c) {
    if (m_buffer[c]) m_buffer[c]->Stop();
    m_buffer[c].reset();
    m_state[c].flags &= uint8_t(~kFlagFade);
  }
  m_device.reset();
}

bool SoundChannels::Load(uint32_t channel, const char* path, uint32_t offset, uint32_t imageEnd) {
  if (!Usable(channel)) return false;
  if (m_state[channel].flags & kFlagMuted) return true;
  // The old sound goes first, so a failed load leaves the channel empty.
  Unload(channel);
  std::unique_ptr<SoundBuffer> buffer;
  if (m_device->CreateSound(&buffer, path, offset, 705600, SoundDevice::kCtrlVolume, 0, imageEnd) != plat::kOk)
    return false;
  m_buffer[channel] = std::move(buffer);
  return true;
}

bool SoundChannels::Play(uint32_t channel, uint32_t loop, uint32_t fadeMs) {
  if (!Usable(channel)) return false;
  ChannelState& s = m_state[channel];
  if (s.flags & kFlagMuted) return true;
  SoundBuffer* b = m_buffer[channel].get();
  if (!b) return false;
  s.flags &= uint8_t(~(kFlagFade | kFlagPlaying));
  if (fadeMs == 0) {
    b->SetVolume(s.volume);
    if (plat::Failed(b->Play(0, loop))) return false;
    s.flags |= kFlagPlaying;
    return true;
  }
  s.fadeDuration = fadeMs;
  // Fades are timed from the last Update, not from the moment of the call.
  s.fadeStart = m_updateTime;
  b->SetVolume(kMinVolume);
  // Volume change per millisecond: from -8000 to 0 in 1000 ms it is 8, so 250 ms in the volume is
  // -6000. The division truncates; Update sets the exact target at the end.
  s.fadeStep = int32_t((int64_t(s.volume) - kMinVolume) / int64_t(fadeMs));
  s.fadeBase = kMinVolume;
  if (plat::Failed(b->Play(0, loop))) return false;
  s.flags |= kFlagFade | kFlagPlaying;
  return true;
}

// Puts the buffer back to the channel volume after the halt, so a later play does not inherit a
// faded level.
void SoundChannels::StopNow(uint32_t channel) {
  SoundBuffer* b = m_buffer[channel].get();
  if (!b) return;
  b->Stop();
  b->SetVolume(m_state[channel].volume);
}

bool SoundChannels::Stop(uint32_t channel, uint32_t fadeMs) {
  if (!Usable(channel)) return false;
  ChannelState& s = m_state[channel];
  if (s.flags & kFlagMuted) return true;
  if (!m_buffer[channel]) return false;
  // Clearing kFlagPlaying marks the coming fade as one that ends in StopNow.
  s.flags &= uint8_t(~(kFlagFade | kFlagPlaying));
  if (fadeMs == 0) {
    StopNow(channel);
    return true;
  }
  s.fadeDuration = fadeMs;
  s.fadeStart = m_updateTime;
  s.fadeStep = int32_t((int64_t(kMinVolume) - s.volume) / int64_t(fadeMs));
  s.fadeBase = s.volume;
  s.flags |= kFlagFade;
  return true;
}

bool SoundChannels::Pause(uint32_t channel) {
  if (!Usable(channel)) return false;
  if (m_state[channel].flags & kFlagMuted) return true;
  SoundBuffer* b = m_buffer[channel].get();
  if (!b) return false;
  return !plat::Failed(b->Pause());
}

bool SoundChannels::Unload(uint32_t channel) {
  if (!Usable(channel)) return false;
  if (m_buffer[channel]) m_buffer[channel]->Stop();
  m_buffer[channel].reset();
  m_state[channel].flags &= uint8_t(~kFlagFade);
  return true;
}

bool SoundChannels::SetVolume(uint32_t channel, int32_t volume) {
  // No device is needed here: the volume is stored and applied when a sound is played.
  if (channel >= kChannels) return false;
  volume = std::clamp(volume, kMinVolume, kMaxVolume);
  m_state[channel].volume = volume;
  if (m_buffer[channel]) m_buffer[channel]->SetVolume(volume);
  return true;
}

bool SoundChannels::GetVolume(uint32_t channel, int32_t* volume) {
  if (channel >= kChannels || !volume) return false;
  if (m_buffer[channel]) {
    int32_t v = 0;
    if (m_buffer[channel]->GetVolume(&v) == plat::kOk) m_state[channel].volume = v;
  }
  *volume = m_state[channel].volume;
  return true;
}

bool SoundChannels::IsPlaying(uint32_t channel) const {
  if (!Usable(channel) || !m_buffer[channel]) return false;
  uint32_t status = 0;
  return m_buffer[channel]->GetStatus(&status) == plat::kOk && status == 1;
}

bool SoundChannels::IsLoaded(uint32_t channel) const { return Usable(channel) && m_buffer[channel] != nullptr; }

bool SoundChannels::IsMuted(uint32_t channel) const {
  return Usable(channel) && (m_state[channel].flags & kFlagMuted) != 0;
}

bool SoundChannels::SetMute(uint32_t channel, bool on) {
  if (!Usable(channel)) return false;
  ChannelState& s = m_state[channel];
  if (on == ((s.flags & kFlagMuted) != 0)) return true;
  if (on) {
    s.flags &= uint8_t(~(kFlagFade | kFlagPlaying));
    StopNow(channel);
    s.flags |= kFlagMuted;
  } else {
    // Unmuting does not restart the sound; a new Play is needed.
    s.flags &= uint8_t(~kFlagMuted);
  }
  return true;
}

void SoundChannels::Update() {
  const uint32_t t = plat::ClockMs();
  m_updateTime = t;
  for (uint32_t c = 0; c < kChannels; ++c) {
    ChannelState& s = m_state[c];
    if (!(s.flags & kFlagFade)) continue;
    SoundBuffer* b = m_buffer[c].get();
    // Unsigned subtraction: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    const uint32_t elapsed = t - s.fadeStart;  // wrap-safe
    if (elapsed < s.fadeDuration) {
      if (b) b->SetVolume(int32_t(std::clamp<int64_t>(int64_t(s.fadeBase) + int64_t(s.fadeStep) * elapsed,
                                                       kMinVolume, kMaxVolume)));
      continue;
    }
    s.flags &= uint8_t(~kFlagFade);
    if (!(s.flags & kFlagPlaying)) {
      StopNow(c);
      if (b) b->SetVolume(s.volume);
    } else {
      SetVolume(c, s.volume);
    }
    s.fadeDuration = 0;
  }
}
