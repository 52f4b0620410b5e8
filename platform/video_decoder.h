// Movie files decoded with FFmpeg: MPEG-1/2 video turned into ARGB
// pictures and MPEG audio into 16-bit PCM for the game's sound output.
// A worker thread decodes ahead; the window thread drives the
// presentation clock from the game's clock (plat::ClockMs) once a frame
// with Tick, so picture and sound follow the game's time (and a virtual
// clock in tests). The worker swaps each picture in when its time has
// come, writes the sound that is due, and at the end of the movie posts
// the notify message to the window.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/audio_mixer.h"

namespace plat {

class Window;

// Where a movie's sound goes. Write and Flush come from the decoder's
// worker thread, SetPaused from the window thread.
class MovieAudioOut {
public:
  virtual ~MovieAudioOut() = default;
  virtual int Rate() const = 0;      // frames per second
  virtual int Channels() const = 0;  // 1 or 2
  // Interleaved signed 16-bit samples, written a little ahead of their
  // time (VideoDecoder::kAudioLeadMs); the output holds that much back.
  virtual void Write(const int16_t* samples, size_t frames) = 0;
  // Drops what is queued and not yet heard.
  virtual void Flush() = 0;
  virtual void SetPaused(bool paused) = 0;
};

// A movie's sound as a stream voice of the game's mixer. Held sound is
// dropped on a pause (at most the lead, a fraction of a second) and when
// the queue runs more than a second ahead, which happens only when the
// game's clock runs faster than the sound device (a virtual clock).
class MixerMovieAudio final : public MovieAudioOut {
public:
  explicit MixerMovieAudio(AudioMixer& mixer);
  ~MixerMovieAudio() override;
  MixerMovieAudio(const MixerMovieAudio&) = delete;
  MixerMovieAudio& operator=(const MixerMovieAudio&) = delete;
  // False when the mixer has no output: the movie then plays silent.
  bool Ok() const { return m_voice != AudioMixer::kNoVoice; }
  AudioMixer::Voice Voice() const { return m_voice; }

  int Rate() const override { return AudioMixer::kRate; }
  int Channels() const override { return AudioMixer::kChannels; }
  void Write(const int16_t* samples, size_t frames) override;
  void Flush() override;
  void SetPaused(bool paused) override;

private:
  AudioMixer& m_mixer;
  bool m_opened = false;
  AudioMixer::Voice m_voice = AudioMixer::kNoVoice;
  std::atomic<bool> m_paused{true};
};

class VideoDecoder {
public:
  static constexpr int kMaxSide = 2048;
  static constexpr int kMaxPixels = 1920 * 1200;
  static constexpr uint32_t kAudioLeadMs = 80;

  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Opens a movie (game path) and decodes its first picture. False for a
  // missing file, one that is not an MPEG stream, has no decodable
  // picture, or a picture beyond the size limits. audio may be null (no
  // sound); a movie without sound plays silent.
  bool Open(std::string_view gamePath, MovieAudioOut* audio);
  void Close();
  bool IsOpen() const;
  int Width() const;
  int Height() const;
  bool HasAudio() const;

  // The end of the movie is posted as msg to window (null: not posted)
  // and counted for TakeCompletion.
  void SetNotify(Window* window, uint32_t msg);

  // Presentation on the game clock (window thread). Run starts or
  // resumes it at nowMs, Pause holds it, Stop holds it and drops queued
  // sound, Rewind goes back to the start (keeping run or pause).
  void Run(uint32_t nowMs);
  void Pause(uint32_t nowMs);
  void Stop();
  void Rewind(uint32_t nowMs);
  bool IsRunning() const;
  // Once a frame: publishes the position for nowMs and waits briefly
  // until the worker has shown the picture due and written the sound.
  void Tick(uint32_t nowMs);
  uint32_t PositionMs() const;

  // Takes one waiting end-of-movie event.
  bool TakeCompletion();

  // The picture on show, Width() x Height() ARGB, top row first; serial
  // counts the pictures shown (0: none yet). Valid until UnlockFrame,
  // which must follow every call.
  const uint32_t* LockFrame(uint32_t* serial);
  void UnlockFrame();

private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace plat
