/*
 * Sets or ramps the levels of the mixer's lines and puts the levels and mutes it found back on
 * release. Init takes one use of the mixer and snapshots each line; SetVolume then writes at once
 * or just records a ramp. Update moves the recorded ramps by the clock, so it has to be called
 * regularly for them to progress.
 */
#include "engine/mixer_volume.h"

#include <algorithm>

#include "platform/audio_mixer.h"
#include "platform/clock.h"

namespace {
// Values the mixer would round to silence in a ramp's middle are raised.
int32_t RaiseLow(int32_t v) { return v > 0 && v < 1000 ? 1000 : v; }
}  // namespace

bool MixerVolume::Init(plat::Window* window, plat::AudioMixer* mixer) {
  // Restores and closes an earlier mixer before its saved levels are overwritten by the new
  // snapshot.
  Release();
  m_window = window;
  if (!mixer || !mixer->IsOpen()) return false;
  if (!mixer->Open()) return false;  // one more user while the lines are held
  m_mixer = mixer;
  m_opened = 1;
  for (int l = 0; l < kLines; ++l) {
    LineRecord& r = m_line[l];
    r = LineRecord{};
    r.found = 1;
    r.savedVolume = r.volume = int32_t(mixer->LineValue(l));
    r.hasVolume = 1;
    r.savedMute = r.mute = mixer->LineMute(l) ? 1 : 0;
    r.hasMute = 1;
  }
  return true;
}

// Writes the saved state back before Close, while the mixer is still held. Does nothing when not
// opened, so the destructor may follow an explicit call.
void MixerVolume::Release() {
  if (!m_opened) return;
  for (int l = 0; l < kLines; ++l) {
    const LineRecord& r = m_line[l];
    if (!r.found) continue;
    if (r.hasVolume) m_mixer->SetLineValue(l, uint32_t(r.savedVolume));
    if (r.hasMute) m_mixer->SetLineMute(l, r.savedMute != 0);
    m_line[l] = LineRecord{};
  }
  m_mixer->Close();
  m_mixer = nullptr;
  m_opened = 0;
}

bool MixerVolume::SetLine(uint32_t line, int32_t value) {
  if (!m_opened || !LineFound(line)) return false;
  m_mixer->SetLineValue(int(line), uint32_t(std::clamp(value, 0, 65535)));
  return true;
}

int32_t MixerVolume::ReadLine(uint32_t line) const { return int32_t(m_mixer->LineValue(int(line))); }

bool MixerVolume::SetVolume(uint32_t line, int32_t value, uint32_t timeMs) {
  if (!m_opened || !LineFound(line)) return false;
  // Requests from 1 to 999 become 1000, while 0 stays silent.
  value = RaiseLow(std::clamp(value, 0, 65535));
  LineRecord& r = m_line[line];
  if (timeMs == 0) {
    if (!SetLine(line, value)) return false;
    r.volume = value;
    return true;
  }
  // Starting from the line's present level lets a new ramp take over from a running one without a
  // jump.
  r.volume = ReadLine(line);
  r.rampDelta = value - r.volume;
  r.rampDuration = timeMs;
  r.rampStart = plat::ClockMs();
  r.ramping = 1;
  return true;
}

bool MixerVolume::GetVolume(uint32_t line, int32_t* value) {
  if (!m_opened || !LineFound(line) || !value) return false;
  m_line[line].volume = ReadLine(line);
  *value = m_line[line].volume;
  return true;
}

bool MixerVolume::IsRamping(uint32_t line) const { return line < kLines && m_line[line].ramping != 0; }

void MixerVolume::Update() {
  if (!m_opened) return;
  const uint32_t now = plat::ClockMs();
  m_updateTime = now;
  for (uint32_t l = 0; l < uint32_t(kLines); ++l) {
    LineRecord& r = m_line[l];
    if (!r.ramping) continue;
    const uint32_t elapsed = now - r.rampStart;  // wrap-safe
    if (elapsed < r.rampDuration) {
      // Whole units per millisecond: a delta of 30000 over 1000 ms gives 30, so 500 ms adds 15000
      // to the base. The branch condition rules out a zero duration, and 64 bits keep the product
      // from overflowing.
      const int64_t perMs = int64_t(r.rampDelta) / int64_t(r.rampDuration);
      SetLine(l, RaiseLow(int32_t(std::clamp<int64_t>(perMs * elapsed + r.volume, 0, 65535))));
    } else {
      // Adds the full delta, so what the truncated steps lost does not carry into the final level.
      r.volume += r.rampDelta;
      SetLine(l, r.volume);
      r.ramping = 0;
    }
  }
}
