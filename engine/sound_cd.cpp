/*
 * Treats CD playback as a request that Update carries out on later frames. Play only records the
 * track and a request; Update then commands the device, waits for a volume ramp to finish, or puts
 * the CD line's volume back. m_wish remembers whether music is wanted, so that unmuting can start
 * it again. Because Open leaves the device closed, its state stays kStopped here and an unmuted
 * Play requests kPlayFromStop.
 */
#include "engine/sound_cd.h"

#include <cstring>

#include "engine/mixer_volume.h"

bool CdAudioDevice::Open(plat::Window* window, const char*) {
  Close();
  m_window = window;
  return false;  // no CD-audio device on this system
}

void CdAudioDevice::Close() {
  m_open = false;
  m_state = kStopped;
}

bool CdAudioDevice::Play(uint32_t, uint32_t loop, uint32_t replace) {
  // A track already playing is refused unless replace is set; Update passes 1 for kPlay and 0 for
  // kPlayFromStop.
  if (!m_open || (!replace && m_state == kPlaying)) return false;
  m_state = kPlaying;
  m_loop = loop;
  return true;
}

bool CdAudioDevice::Stop() {
  if (!m_open || m_state == kStopped) return false;
  m_state = kStopped;
  return true;
}

bool CdAudioDevice::Pause() {
  if (!m_open || m_state == kPaused) return false;
  m_state = kPaused;
  return true;
}

uint32_t CdAudioDevice::Position() const { return 0; }

bool CdPlayer::Init(plat::Window* window, const char* drivePath) {
  m_window = window;
  std::memset(m_drivePath, 0, sizeof m_drivePath);
  if (drivePath) std::strncpy(m_drivePath, drivePath, sizeof m_drivePath - 1);
  m_opened = m_device.Open(window, m_drivePath);
  return m_opened;
}

void CdPlayer::Release() {
  m_device.Close();
  m_opened = false;
  m_mixer = nullptr;
  m_request = kNone;
}

bool CdPlayer::Open() {
  m_opened = m_device.Open(m_window, m_drivePath);
  m_error = m_opened ? 0 : 1;
  return m_opened;
}

bool CdPlayer::CdLineRamping() const { return m_mixer && m_mixer->IsRamping(MixerVolume::kCompactDisc); }

bool CdPlayer::Play(uint32_t track, uint32_t loop) {
  switch (m_device.State()) {
    case CdAudioDevice::kStopped:
      m_request = kPlayFromStop;
      break;
    case CdAudioDevice::kPlaying:
      // These requests mean the CD line is faded or fading, so its volume must be restored once
      // the new track has started.
      m_request = (m_request == kStopAfterRamp || m_request == kReplayAfterRamp || m_request == kRestoreVolume)
                      ? kPlayThenRestore
                      : kPlay;
      break;
    default:
      m_request = kPlay;
      break;
  }
  m_track = track;
  m_loop = loop;
  m_wish = 1;
  if (m_muted) m_request = kNone;  // nothing plays until unmuted
  return true;
}

// Shared by Stop and Pause. With a playing CD and a usable mixer line it starts a ramp to 0 and
// leaves the device command to Update; otherwise the command runs at once and its result is
// returned.
bool CdPlayer::FadeOut(uint32_t timeMs, uint32_t request, bool pause) {
  m_wish = 0;
  if (timeMs && IsPlaying() && m_mixer && m_mixer->LineFound(MixerVolume::kCompactDisc)) {
    // 0 means nothing is saved yet, so a second fade during the first does not replace the saved
    // volume with a half-faded one.
    if (m_savedVolume == 0) m_mixer->GetVolume(MixerVolume::kCompactDisc, &m_savedVolume);
    m_mixer->SetVolume(MixerVolume::kCompactDisc, 0, timeMs);
    m_request = request;
    return true;
  }
  bool ok = pause ? m_device.Pause() : m_device.Stop();
  m_error = ok ? 0 : 1;
  return ok;
}

bool CdPlayer::Stop(uint32_t timeMs) { return FadeOut(timeMs, kStopAfterRamp, false); }

bool CdPlayer::Pause(uint32_t timeMs) { return FadeOut(timeMs, kPauseAfterRamp, true); }

bool CdPlayer::PlayFade(uint32_t track, uint32_t loop, uint32_t timeMs) {
  if (m_muted) {
    m_track = track;
    m_loop = loop;
    m_wish = 1;
    return true;
  }
  if (timeMs && m_wish && m_mixer) {
    m_track = track;
    m_loop = loop;
    if (!Stop(timeMs)) return false;
    // Must follow Stop, which may have set kStopAfterRamp; with that request Update would end the
    // old track without starting the new one.
    m_request = kReplayAfterRamp;
    return true;
  }
  return Play(track, loop);
}

bool CdPlayer::SetMute(bool on) {
  if (on == (m_muted != 0)) return true;
  m_muted = on ? 1 : 0;
  if (!on) {
    if (m_wish) Play(m_track, m_loop);
    return true;
  }
  const uint32_t wish = m_wish;
  m_request = kNone;
  m_error = m_device.State() == CdAudioDevice::kStopped || m_device.Stop() ? 0 : 1;
  m_wish = wish;
  return true;
}

uint32_t CdPlayer::Position() const { return IsPlaying() ? m_device.Position() : 0; }

void CdPlayer::Update() {
  switch (m_request) {
    case kPlay:
    case kPlayThenRestore: {
      m_error = m_device.Play(m_track, m_loop, 1) ? 0 : 1;
      m_request = (m_request == kPlayThenRestore && m_mixer) ? kRestoreVolume : kNone;
      break;
    }
    case kPlayFromStop:
      m_error = m_device.Play(m_track, m_loop, 0) ? 0 : 1;
      m_request = kNone;
      break;
    case kStopAfterRamp:
      if (CdLineRamping()) break;
      m_error = m_device.Stop() ? 0 : 1;
      m_request = kRestoreVolume;
      break;
    case kReplayAfterRamp:
      if (CdLineRamping()) break;
      // m_request still holds kReplayAfterRamp here, so with the device playing this Play picks
      // kPlayThenRestore: the next Update starts the track and the one after it restores the
      // volume.
      Play(m_track, m_loop);
      break;
    case kPauseAfterRamp:
      if (CdLineRamping()) break;
      m_error = m_device.Pause() ? 0 : 1;
      m_request = kRestoreVolume;
      break;
    case kRestoreVolume:
      if (m_mixer) m_mixer->SetVolume(MixerVolume::kCompactDisc, m_savedVolume, 0);
      m_savedVolume = 0;
      m_request = kNone;
      break;
    default:
      m_request = kNone;
      break;
  }
}
