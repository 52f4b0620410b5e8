// The lowest layer of the sound service: the device (our mixer's output)
// and the sound buffers, each holding one whole sound as one mixer voice.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/wave_reader.h"
#include "platform/audio_mixer.h"
#include "platform/gfx_device.h"

namespace plat { class Window; }

class SoundBuffer {
public:
  enum State : uint32_t { kStopped = 0, kStarted = 1, kPaused = 2 };
  // Restores of a lost device tried at one play before it fails.
  static constexpr int kRestoreAttempts = 20;

  SoundBuffer(std::unique_ptr<WaveReader> reader, plat::AudioMixer* mixer, uint32_t size);
  virtual ~SoundBuffer();
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  virtual plat::HResult Begin() { return plat::kOk; }

  // Position 0, reader rewound, the whole sound decoded into the voice.
  plat::HResult Init();
  // S_FALSE when already started (nothing changes).
  plat::HResult Play(uint32_t priority, uint32_t loop);
  plat::HResult Stop();
  plat::HResult Pause();
  plat::HResult GetStatus(uint32_t* status);  // 0 stopped, 1 playing, 2 paused
  plat::HResult SetVolume(int32_t volume);
  plat::HResult GetVolume(int32_t* volume);
  // Decodes count bytes from the reader into the buffer at offset; S_FALSE
  // when the reader was already at its end.
  plat::HResult Fill(uint32_t offset, uint32_t count);

  uint32_t Size() const { return m_size; }
  uint32_t State() const { return m_state; }
  bool AtEnd() const { return m_atEnd; }
  plat::AudioMixer::Voice Voice() const { return m_voice; }
  WaveReader* Reader() const { return m_reader.get(); }

private:
  std::unique_ptr<WaveReader> m_reader;
  plat::AudioMixer* m_mixer;
  plat::AudioMixer::Voice m_voice = plat::AudioMixer::kNoVoice;
  uint32_t m_size;
  uint32_t m_state = kStopped;
  uint32_t m_loop = 0;
  bool m_atEnd = false;
};

class SoundDevice {
public:
  static constexpr uint32_t kPriorityLevel = 2;
  static constexpr uint32_t kCtrlVolume = 0x80;

  SoundDevice() = default;
  ~SoundDevice() { Release(); }
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  // Opens the game's mixer (or joins it when already open). Our output is
  // always 44.1 kHz, 16-bit stereo; the decoder is always present.
  plat::HResult Init(plat::Window* window, uint32_t cooperativeLevel, uint32_t channels, uint32_t samplesPerSec,
                     uint32_t bitsPerSample, bool compressionRequired);
  // A buffer holding the whole sound of the RIFF image at imageOffset (not
  // reaching beyond imageEnd); requestedSize is not used.
  plat::HResult CreateSound(std::unique_ptr<SoundBuffer>* out, const char* path, uint32_t imageOffset,
                            uint32_t requestedSize, uint32_t flags, uint32_t algorithm3d,
                            uint32_t imageEnd = WaveReader::kNoLimit);
  void Release();
  plat::AudioMixer* Mixer() const { return m_mixer; }

private:
  plat::AudioMixer* m_mixer = nullptr;
};
