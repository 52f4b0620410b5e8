// Volumes of three mixer lines (0 speakers, 1 wave output, 2 compact disc),
// set at once or ramped linearly. The mixer is our own: its lines scale
// the game's output, never the desktop's volume. Shutdown puts back what
// start-up found.
#pragma once
#include <cstdint>

namespace plat { class AudioMixer; class Window; }

class MixerVolume {
public:
  static constexpr int kLines = 3;
  enum Line { kSpeakers = 0, kWaveOut = 1, kCompactDisc = 2 };

  struct LineRecord {
    uint32_t found = 0;
    uint32_t hasVolume = 0;
    uint32_t hasMute = 0;
    int32_t volume = 0;  // last set or read (the ramp's base)
    uint32_t mute = 0;
    int32_t savedVolume = 0;
    uint32_t savedMute = 0;
    uint32_t rampStart = 0;
    uint32_t rampDuration = 0;
    int32_t rampDelta = 0;
    uint32_t ramping = 0;
  };

  MixerVolume() = default;
  ~MixerVolume() { Release(); }
  MixerVolume(const MixerVolume&) = delete;
  MixerVolume& operator=(const MixerVolume&) = delete;

  // Opens on the game's mixer output; false when no output is open.
  bool Init(plat::Window* window, plat::AudioMixer* mixer);
  void Release();
  bool Opened() const { return m_opened != 0; }

  bool SetVolume(uint32_t line, int32_t value, uint32_t timeMs);
  bool GetVolume(uint32_t line, int32_t* value);
  bool IsRamping(uint32_t line) const;
  bool LineFound(uint32_t line) const { return line < kLines && m_line[line].found; }
  void Update();

  const LineRecord& Record(uint32_t line) const { return m_line[line % kLines]; }

private:
  bool SetLine(uint32_t line, int32_t value);
  int32_t ReadLine(uint32_t line) const;

  plat::Window* m_window = nullptr;
  plat::AudioMixer* m_mixer = nullptr;
  uint32_t m_updateTime = 0;
  uint32_t m_opened = 0;
  LineRecord m_line[kLines];
};
