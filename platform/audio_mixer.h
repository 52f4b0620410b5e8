// Our own software mixer on the SDL2 audio device: 44.1 kHz, 16-bit,
// stereo. Static voices hold a whole sound already converted to the
// output format; stream voices take queued PCM (the movie's sound). Three
// virtual mixer lines scale our own output, never the desktop's volume.
//
// The SDL callback runs on its own thread; every voice operation takes the
// mixer's lock. An offline mixer has no device: Render() pulls the same
// mixed samples into memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct _SDL_AudioStream;

namespace plat {

// Source PCM: 8-bit unsigned or 16-bit signed little-endian, interleaved.
struct PcmFormat {
  uint32_t rate = 44100;
  uint16_t channels = 2;
  uint16_t bits = 16;
  uint32_t FrameBytes() const { return uint32_t(channels) * (bits / 8u); }
  bool operator==(const PcmFormat&) const = default;
};

// Hundredths of a decibel (-10000..0) to a linear gain; -10000 is silence.
float GainFromHundredthsDb(int32_t volume);

class AudioMixer {
public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
  static constexpr int kLines = 3;          // 0 speakers, 1 wave output, 2 compact disc
  static constexpr int kMaxVoices = 32;
  static constexpr int32_t kMinVolume = -10000;
  using Voice = uint32_t;                   // 0 is no voice
  static constexpr Voice kNoVoice = 0;

  AudioMixer();
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // Starts SDL's audio subsystem and opens the default device; false when
  // no device is usable. Opening an open mixer only counts one more user
  // (the sound service and the movie player share it).
  bool Open();
  // No device: the caller renders. For tests and tools.
  bool OpenOffline();
  // Makes every later Open open offline, so that the owner paces the
  // output (the headless driver advances it by a frame's samples).
  void SetDeviceless(bool on) { m_deviceless = on; }
  // The last user's close destroys every voice and closes the device.
  void Close();
  bool IsOpen() const { return m_open; }
  bool IsOffline() const { return m_open && m_device == 0; }

  // A device that went away (unplugged, taken) has lost its output; voices
  // keep their samples. Restore reopens the device once.
  bool IsLost();
  bool Restore();
  // Marks the device lost; the next `failingRestores` restores fail.
  void SimulateLoss(uint32_t failingRestores);

  // Static voices. The samples are converted by SDL to the output format.
  Voice CreateVoice(const PcmFormat& format, const uint8_t* pcm, uint32_t bytes);
  // Overwrites the samples from a byte offset of the source format on.
  bool WriteVoice(Voice voice, uint32_t byteOffset, const uint8_t* pcm, uint32_t bytes);
  void DestroyVoice(Voice voice);
  bool Play(Voice voice, bool loop);  // from the present position
  bool Halt(Voice voice);             // keeps the position
  bool SetPosition(Voice voice, uint32_t frame);
  bool IsPlaying(Voice voice) const;
  uint32_t Position(Voice voice) const;  // output frames
  uint32_t Frames(Voice voice) const;    // output frames
  bool SetVolume(Voice voice, int32_t volume);  // hundredths of a decibel
  bool GetVolume(Voice voice, int32_t* volume) const;

  // Stream voices: PCM queued by a producer, converted as it arrives.
  // They play while they hold samples.
  Voice CreateStream(const PcmFormat& format);
  bool QueueStream(Voice voice, const void* pcm, uint32_t bytes);
  uint32_t StreamQueuedFrames(Voice voice) const;  // output frames waiting
  void ClearStream(Voice voice);

  // Virtual mixer lines, 0..65535 (linear gain = value / 65535).
  void SetLineValue(int line, uint32_t value);
  uint32_t LineValue(int line) const;
  void SetLineMute(int line, bool mute);
  bool LineMute(int line) const;

  // Mixes `frames` stereo frames into out (also what the device callback
  // does). Safe from any thread.
  void Render(int16_t* out, uint32_t frames);

private:
  struct VoiceData;
  static void Callback(void* self, uint8_t* stream, int len);
  bool OpenDevice();
  void CloseDevice();
  VoiceData* Find(Voice voice);
  const VoiceData* Find(Voice voice) const;
  Voice Allocate();
  void MixLocked(int16_t* out, uint32_t frames);

  mutable std::mutex m_lock;
  bool m_open = false;
  bool m_deviceless = false;
  uint32_t m_users = 0;
  bool m_startedSubsystem = false;
  uint32_t m_device = 0;
  bool m_simulatedLoss = false;
  uint32_t m_failingRestores = 0;
  std::unique_ptr<VoiceData[]> m_voices;
  uint32_t m_generation = 1;
  uint32_t m_line[kLines] = {65535, 65535, 65535};
  bool m_lineMute[kLines] = {};
  std::vector<float> m_accum;       // mix scratch, sized at open
  std::vector<int16_t> m_streamTmp;  // stream pull scratch
};

// The game's one mixer.
AudioMixer& MainAudio();

}  // namespace plat
