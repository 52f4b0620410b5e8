/*
 * Decodes a whole sound into one mixer voice and then controls that voice. SoundDevice opens the
 * shared mixer; CreateSound opens a WaveReader, takes the decoded size from it and hands it to a
 * SoundBuffer, whose Init calls Fill to create the voice. Play, Stop and Pause then work on the
 * voice and m_state, and Play decodes the sound again only after the device was lost.
 */
#include "engine/sound_device.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"

using plat::HResult;
using plat::kFail;
using plat::kFalse;
using plat::kOk;

SoundBuffer::SoundBuffer(std::unique_ptr<WaveReader> reader, plat::AudioMixer* mixer, uint32_t size)
    : m_reader(std::move(reader)), m_mixer(mixer), m_size(size) {}

// The buffer owns its voice but not the mixer, so the mixer object must outlive it.
SoundBuffer::~SoundBuffer() {
  if (m_mixer && m_voice) m_mixer->DestroyVoice(m_voice);
}

HResult SoundBuffer::Init() {
  if (!m_reader || !m_mixer || m_size == 0) return kFail;
  if (m_reader->Rewind() != kOk) return kFail;
  HResult hr = Fill(0, m_size);
  if (plat::Failed(hr) || !m_voice) return kFail;
  m_mixer->SetPosition(m_voice, 0);
  return kOk;
}

HResult SoundBuffer::Fill(uint32_t offset, uint32_t count) {
  if (m_atEnd) {
    Stop();
    return kFalse;
  }
  // count is compared with the room left, not added to offset, so no sum can overflow: size 1000,
  // offset 900, count 200 fails because only 100 is left.
  if (!m_reader || !m_reader->Format() || offset > m_size || count > m_size - offset) return kFail;
  std::vector<uint8_t> locked;
  try {
    locked.resize(count);
  } catch (const std::bad_alloc&) {
    return kFail;
  }
  const uint8_t silence = m_reader->SilenceByte();
  uint32_t got = 0;
  HResult hr = m_reader->Read(locked.data(), count, &got);
  if (got == 0) m_atEnd = true;
  // A short read is filled up: a looping sound goes on from its start, and what is still lacking
  // becomes silence. With count 1000 and got 600, up to 400 bytes come from the start.
  if (got < count) {
    if (m_loop) {
      m_atEnd = false;
      uint32_t more = 0;
      if (m_reader->Rewind() == kOk) hr = m_reader->Read(locked.data() + got, count - got, &more);
      got += more;
    }
    std::memset(locked.data() + got, silence, count - got);
  }
  const WaveFormat& wf = *m_reader->Format();
  plat::PcmFormat pf{wf.nSamplesPerSec, wf.nChannels, wf.wBitsPerSample};
  if (!m_voice) {
    // The first fill creates the voice, which has m_size bytes in either case; a partial fill is
    // set into silence to reach that size.
    if (offset == 0 && count == m_size) {
      m_voice = m_mixer->CreateVoice(pf, locked.data(), count);
    } else {
      std::vector<uint8_t> whole(m_size, silence);
      std::memcpy(whole.data() + offset, locked.data(), count);
      m_voice = m_mixer->CreateVoice(pf, whole.data(), m_size);
    }
    if (!m_voice) return kFail;
  } else if (!m_mixer->WriteVoice(m_voice, offset, locked.data(), count)) {
    return kFail;
  }
  return hr;
}

HResult SoundBuffer::Play(uint32_t /*priority*/, uint32_t loop) {
  if (m_state == kStarted) return kFalse;
  if (!m_mixer || !m_voice) return kFail;
  if (m_mixer->IsLost()) {
    // Bounded: a device that never comes back fails the play instead of
    // hanging the frame.
    bool restored = false;
    // Up to 20 tries with 10 ms of sleep after each failure, so about 200 ms at worst.
    for (int i = 0; i < kRestoreAttempts && !restored; ++i) {
      restored = m_mixer->Restore();
      if (!restored) plat::SleepMs(10);
    }
    if (!restored) return kFail;
    // The refill starts from the data start; a reader left at its end
    // would fill the buffer with silence.
    m_atEnd = false;
    if (m_reader->Rewind() != kOk || plat::Failed(Fill(0, m_size))) return kFail;
  }
  if (!m_mixer->Play(m_voice, loop != 0)) return kFail;
  m_loop = loop;
  m_state = kStarted;
  return kOk;
}

HResult SoundBuffer::Stop() {
  if (m_state == kStopped) return kFalse;
  if (m_mixer && m_voice) m_mixer->Halt(m_voice);
  m_atEnd = false;
  m_state = kStopped;
  if (m_reader) m_reader->Rewind();
  // The voice keeps the whole decoded sound, so no second decode is needed
  // to play it again from the start.
  if (m_mixer && m_voice) m_mixer->SetPosition(m_voice, 0);
  return kOk;
}

HResult SoundBuffer::Pause() {
  if (m_state == kPaused) return kFalse;
  if (m_mixer && m_voice) m_mixer->Halt(m_voice);
  m_state = kPaused;
  return kOk;
}

HResult SoundBuffer::GetStatus(uint32_t* status) {
  if (!status || !m_mixer || !m_voice) return kFail;
  // The mixer is asked because m_state stays kStarted when an unlooped sound runs out by itself;
  // that case reports 0.
  if (m_mixer->IsPlaying(m_voice))
    *status = 1;
  else
    *status = m_state == kPaused ? 2 : 0;
  return kOk;
}

HResult SoundBuffer::SetVolume(int32_t volume) {
  if (!m_mixer || !m_voice) return kFail;
  return m_mixer->SetVolume(m_voice, volume) ? kOk : kFail;
}

HResult SoundBuffer::GetVolume(int32_t* volume) {
  if (!m_mixer || !m_voice) return kFail;
  return m_mixer->GetVolume(m_voice, volume) ? kOk : kFail;
}

HResult SoundDevice::Init(plat::Window*, uint32_t, uint32_t, uint32_t, uint32_t, bool) {
  Release();
  plat::AudioMixer& mixer = plat::MainAudio();
  if (!mixer.Open()) return kFail;
  m_mixer = &mixer;
  return kOk;
}

void SoundDevice::Release() {
  if (m_mixer) m_mixer->Close();
  m_mixer = nullptr;
}

HResult SoundDevice::CreateSound(std::unique_ptr<SoundBuffer>* out, const char* path, uint32_t imageOffset,
                                 uint32_t, uint32_t, uint32_t, uint32_t imageEnd) {
  if (!out || !m_mixer) return kFail;
  auto reader = std::make_unique<WaveReader>();
  if (reader->Open(path, imageOffset, imageEnd) != kOk) return kFail;
  uint32_t size = reader->PcmSize();
  if (size == 0) return kFail;
  // size was read before this, because the reader now moves into the buffer. *out is set only
  // after each step succeeded, so on failure the caller's pointer is unchanged.
  auto buffer = std::make_unique<SoundBuffer>(std::move(reader), m_mixer, size);
  if (buffer->Init() != kOk || plat::Failed(buffer->Begin())) return kFail;
  *out = std::move(buffer);
  return kOk;
}
