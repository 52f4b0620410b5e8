// CD-audio playback requests, carried out one step per frame. Fades ramp
// the mixer's CD line. This system has no CD-audio device: opening it
// fails, every device command fails and sets the error flag, and the
// queries answer as a machine with no CD playing.
#pragma once
#include <cstdint>

namespace plat { class Window; }
class MixerVolume;

// The CD-audio device. Without a device backend it stays closed.
class CdAudioDevice {
public:
  enum State : uint32_t { kStopped = 0, kPlaying = 1, kPaused = 2 };
  bool Open(plat::Window* window, const char* drivePath);
  void Close();
  bool IsOpen() const { return m_open; }
  bool Play(uint32_t track, uint32_t loop, uint32_t replace);
  bool Stop();
  bool Pause();
  uint32_t Position() const;  // ms since the track's start
  uint32_t State() const { return m_state; }

private:
  plat::Window* m_window = nullptr;
  bool m_open = false;
  uint32_t m_state = kStopped;
  uint32_t m_loop = 0;
};

class CdPlayer {
public:
  enum Request : uint32_t {
    kNone = 0, kPlay = 2, kPlayThenRestore = 3, kPlayFromStop = 4,
    kStopAfterRamp = 6, kReplayAfterRamp = 7, kPauseAfterRamp = 8, kRestoreVolume = 9,
  };

  bool Init(plat::Window* window, const char* drivePath);
  void SetMixer(MixerVolume* mixer) { m_mixer = mixer; }
  void Release();

  bool Open();
  bool Play(uint32_t track, uint32_t loop);
  bool Stop(uint32_t timeMs);
  bool Pause(uint32_t timeMs);
  bool PlayFade(uint32_t track, uint32_t loop, uint32_t timeMs);
  bool SetMute(bool on);
  bool IsMuted() const { return m_muted != 0; }
  bool IsPlaying() const { return m_device.State() == CdAudioDevice::kPlaying; }
  bool IsPending() const { return m_request != kNone; }
  uint32_t Position() const;
  bool IsAvailable() const { return m_opened && !m_error; }
  void Update();

  uint32_t PendingRequest() const { return m_request; }
  bool Error() const { return m_error != 0; }

private:
  bool FadeOut(uint32_t timeMs, uint32_t request, bool pause);
  bool CdLineRamping() const;

  plat::Window* m_window = nullptr;
  uint32_t m_track = 0;
  char m_drivePath[260] = {};
  uint32_t m_loop = 0;
  uint32_t m_request = kNone;
  uint32_t m_muted = 0;
  uint32_t m_wish = 0;
  uint32_t m_error = 0;
  int32_t m_savedVolume = 0;
  MixerVolume* m_mixer = nullptr;
  bool m_opened = false;
  CdAudioDevice m_device;
};
