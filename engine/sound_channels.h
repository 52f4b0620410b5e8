// The five sound channels: one whole sound each, played once or looped,
// with a volume in hundredths of a decibel and linear fades in
// milliseconds. Channel 4 carries the music, 0 to 3 the effects.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/sound_device.h"

// Owns the sound device and at most one buffer per channel. Init must succeed before sounds can be
// loaded; volumes can be set earlier.
class SoundChannels {
public:
  static constexpr uint32_t kChannels = 5;
  // -8000 is -80 dB, the level where fade-ins begin and fade-outs end.
  static constexpr int32_t kMinVolume = -8000;
  static constexpr int32_t kMaxVolume = 0;
  enum : uint8_t { kFlagFade = 1, kFlagPlaying = 2, kFlagMuted = 4 };

  // During a fade the buffer's volume is fadeBase + fadeStep * elapsed milliseconds, counted from
  // fadeStart; volume is the level a fade-in aims for.
  struct ChannelState {
    uint8_t flags = 0;
    int32_t volume = 0;
    uint32_t fadeDuration = 0;
    int32_t fadeStep = 0;
    uint32_t fadeStart = 0;
    int32_t fadeBase = 0;
  };

  SoundChannels() = default;
  ~SoundChannels() { Release(); }
  SoundChannels(const SoundChannels&) = delete;
  SoundChannels& operator=(const SoundChannels&) = delete;

  bool Init(plat::Window* window);
  void Release();
  bool Started() const { return m_device != nullptr; }

  // offset and imageEnd bound the sound inside the file; the default sets no end limit.
  bool Load(uint32_t channel, const char* path, uint32_t offset, uint32_t imageEnd = WaveReader::kNoLimit);
  bool Play(uint32_t channel, uint32_t loop, uint32_t fadeMs);
  bool Stop(uint32_t channel, uint32_t fadeMs);
  bool Pause(uint32_t channel);
  bool Unload(uint32_t channel);
  bool SetVolume(uint32_t channel, int32_t volume);
  bool GetVolume(uint32_t channel, int32_t* volume);
  bool IsPlaying(uint32_t channel) const;
  bool IsLoaded(uint32_t channel) const;
  bool IsMuted(uint32_t channel) const;
  bool SetMute(uint32_t channel, bool on);
  void Update();

  // Wraps a channel out of range, so 7 reads channel 2, while Buffer returns nullptr for it.
  const ChannelState& State(uint32_t channel) const { return m_state[channel % kChannels]; }
  SoundBuffer* Buffer(uint32_t channel) const { return channel < kChannels ? m_buffer[channel].get() : nullptr; }
  uint32_t UpdateTime() const { return m_updateTime; }

private:
  // m_device is set only after its own Init succeeded, so this covers both the started check and
  // the array bound.
  bool Usable(uint32_t channel) const { return m_device && channel < kChannels; }
  void StopNow(uint32_t channel);

  plat::Window* m_window = nullptr;
  uint32_t m_updateTime = 0;
  std::unique_ptr<SoundDevice> m_device;
  std::unique_ptr<SoundBuffer> m_buffer[kChannels];
  ChannelState m_state[kChannels];
};
