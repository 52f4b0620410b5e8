/*
 * Mixes sounds and streams into one 16-bit stereo output, which SDL pulls through Callback on its
 * audio thread. A sound is converted to the output format when it is created, while a stream keeps
 * an SDL_AudioStream that converts whatever is queued. Callers hold numeric handles that Find
 * checks on each use. m_lock guards the voices and line values shared with the audio thread. Open
 * or OpenOffline must succeed before voices can be created, and each success needs its own Close.
 */
#include "platform/audio_mixer.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace plat {
namespace {

constexpr uint32_t kOutFrameBytes = AudioMixer::kChannels * sizeof(int16_t);
constexpr uint32_t kScratchFrames = 4096;
constexpr uint32_t kConvertChunk = 1u << 20;

// A rate and channel count of at least 1 keep the divisions by rate and frame size in this file
// from dividing by zero.
bool ValidFormat(const PcmFormat& f) {
  return (f.bits == 8 || f.bits == 16) && f.channels >= 1 && f.channels <= 8 && f.rate >= 1 &&
         f.rate <= 1'000'000;
}

SDL_AudioStream* NewStream(const PcmFormat& f) {
  return SDL_NewAudioStream(f.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB, uint8_t(f.channels), int(f.rate),
                            AUDIO_S16SYS, AudioMixer::kChannels, AudioMixer::kRate);
}

// Whole-sound conversion to the output format, fed in chunks so that any
// length converts without one huge intermediate buffer.
bool ConvertToOutput(const PcmFormat& f, const uint8_t* pcm, uint32_t bytes, std::vector<int16_t>& out) {
  out.clear();
  if (!ValidFormat(f)) return false;
  const uint32_t fb = f.FrameBytes();
  // A partial frame at the end is dropped.
  bytes -= bytes % fb;
  if (f.rate == uint32_t(AudioMixer::kRate) && f.channels == AudioMixer::kChannels && f.bits == 16) {
    out.resize(bytes / sizeof(int16_t));
    // Without pcm the zeroed samples stay, which makes a silent sound of the requested length.
    if (pcm && bytes) std::memcpy(out.data(), pcm, bytes);
    return true;
  }
  SDL_AudioStream* s = NewStream(f);
  if (!s) return false;
  std::vector<uint8_t> zeros;
  // Chunks must end on a frame border. With 6-byte frames, 1048576 is cut to 1048572.
  const uint32_t chunk = kConvertChunk - kConvertChunk % fb;
  // Unsigned 8-bit samples have their zero level at 0x80.
  if (!pcm) zeros.assign(chunk, f.bits == 8 ? 0x80 : 0);
  bool ok = true;
  for (uint32_t at = 0; ok && at < bytes; at += chunk) {
    uint32_t n = std::min(chunk, bytes - at);
    ok = SDL_AudioStreamPut(s, pcm ? pcm + at : zeros.data(), int(n)) == 0;
    if (ok) {
      int avail = SDL_AudioStreamAvailable(s);
      size_t base = out.size();
      out.resize(base + size_t(avail) / sizeof(int16_t));
      ok = SDL_AudioStreamGet(s, out.data() + base, avail) == avail;
    }
  }
  // The resampler holds back the last samples until it is flushed; without this the end of the
  // sound would be missing.
  if (ok && SDL_AudioStreamFlush(s) == 0) {
    int avail = SDL_AudioStreamAvailable(s);
    size_t base = out.size();
    out.resize(base + size_t(avail) / sizeof(int16_t));
    ok = SDL_AudioStreamGet(s, out.data() + base, avail) == avail;
  } else {
    ok = false;
  }
  SDL_FreeAudioStream(s);
  out.resize(out.size() - out.size() % AudioMixer::kChannels);
  return ok;
}

}  // namespace

// The scale is in hundredths of a decibel: -600 gives 10^(-0.3), about 0.5, and -2000 gives 0.1.
// The minimum is exact silence instead of a tiny gain.
float GainFromHundredthsDb(int32_t volume) {
  if (volume <= AudioMixer::kMinVolume) return 0.0f;
  if (volume >= 0) return 1.0f;
  return std::pow(10.0f, float(volume) / 2000.0f);
}

// A slot is free when its id is kNoVoice. Positions and lengths count output frames, not source
// frames, and stay 0 for streams. queue is a plain owning pointer, so it must be freed or saved
// before the slot is overwritten.
struct AudioMixer::VoiceData {
  Voice id = kNoVoice;
  bool stream = false;
  PcmFormat format;
  std::vector<int16_t> samples;  // interleaved stereo, output rate
  uint32_t frames = 0;
  uint32_t pos = 0;
  bool playing = false;
  bool loop = false;
  int32_t volume = 0;
  float gain = 1.0f;
  SDL_AudioStream* queue = nullptr;
};

AudioMixer::AudioMixer() : m_voices(new VoiceData[kMaxVoices]) {}

AudioMixer::~AudioMixer() {
  // Pretend there is one user left, so that Close shuts down whatever the count is.
  if (m_open) m_users = 1;
  Close();
}

AudioMixer& MainAudio() {
  static AudioMixer mixer;
  return mixer;
}

bool AudioMixer::OpenDevice() {
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = 1024;
  want.callback = &AudioMixer::Callback;
  want.userdata = this;
  // The last 0 forbids SDL to change the format, so the callback gets exactly what was asked for,
  // whatever the hardware uses.
  m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (m_device == 0) return false;
  // Devices open paused. From here on the callback may run, so the scratch buffers must already be
  // sized.
  SDL_PauseAudioDevice(m_device, 0);
  return true;
}

void AudioMixer::CloseDevice() {
  // Not under m_lock: closing waits for a callback that may want it.
  if (m_device) SDL_CloseAudioDevice(m_device);
  m_device = 0;
}

namespace {
void IgnoreAlsa(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card ALSA writes its own complaints to stderr while SDL
// looks for a device; the game then runs without sound, which is no news
// for the player. SDL loads the same library, so its handler is ours.
void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!lib) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
  if (set) set(&IgnoreAlsa);
}
}  // namespace

// Only the first call opens the device; later ones just add a user. If the device cannot be
// opened, the subsystem is stopped again and a later call can retry.
bool AudioMixer::Open() {
  if (m_deviceless) return OpenOffline();
  if (m_open) {
    ++m_users;
    return true;
  }
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  m_startedSubsystem = true;
  m_accum.assign(kScratchFrames * kChannels, 0.0f);
  m_streamTmp.assign(kScratchFrames * kChannels, 0);
  if (!OpenDevice()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_startedSubsystem = false;
    return false;
  }
  m_open = true;
  m_users = 1;
  return true;
}

// Starts neither SDL audio nor a callback, so sound is mixed only when Render is called directly.
// As m_startedSubsystem stays false, IsLost reports only a simulated loss.
bool AudioMixer::OpenOffline() {
  if (m_open) {
    ++m_users;
    return true;
  }
  m_accum.assign(kScratchFrames * kChannels, 0.0f);
  m_streamTmp.assign(kScratchFrames * kChannels, 0);
  m_open = true;
  m_users = 1;
  return true;
}

void AudioMixer::Close() {
  if (!m_open || --m_users > 0) return;
  // The device goes first, so no callback is running while the voices are torn down.
  CloseDevice();
  {
    std::lock_guard<std::mutex> g(m_lock);
    for (int i = 0; i < kMaxVoices; ++i) {
      if (m_voices[i].queue) SDL_FreeAudioStream(m_voices[i].queue);
      m_voices[i] = VoiceData{};
    }
    for (int l = 0; l < kLines; ++l) {
      m_line[l] = 65535;
      m_lineMute[l] = false;
    }
  }
  if (m_startedSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  m_startedSubsystem = false;
  m_simulatedLoss = false;
  m_failingRestores = 0;
  m_open = false;
}

bool AudioMixer::IsLost() {
  if (!m_open) return false;
  if (m_simulatedLoss) return true;
  if (!m_startedSubsystem) return false;
  // SDL reports a device as stopped when it is no longer usable; a merely paused one has another
  // status.
  return m_device == 0 || SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
}

// Voices and their positions survive, since only the device is reopened. If that fails, m_device
// is 0 and IsLost stays true, so the caller can try again. After SimulateLoss(2) the first two
// calls fail and the third goes through.
bool AudioMixer::Restore() {
  if (!m_open) return false;
  if (m_failingRestores > 0) {
    --m_failingRestores;
    return false;
  }
  m_simulatedLoss = false;
  if (!m_startedSubsystem) return true;
  CloseDevice();
  return OpenDevice();
}

void AudioMixer::SimulateLoss(uint32_t failingRestores) {
  m_simulatedLoss = true;
  m_failingRestores = failingRestores;
}

// The low byte of a handle is the slot number plus 1 and the upper 24 bits are a generation. Slot
// 0 in generation 5 has handle 0x501; once the slot is reused its id differs, so the old handle
// finds nothing. The caller must hold m_lock for as long as it uses the result.
AudioMixer::VoiceData* AudioMixer::Find(Voice voice) {
  uint32_t slot = voice & 0xFF;
  if (slot == 0 || slot > uint32_t(kMaxVoices)) return nullptr;
  VoiceData& v = m_voices[slot - 1];
  return v.id == voice ? &v : nullptr;
}

const AudioMixer::VoiceData* AudioMixer::Find(Voice voice) const {
  return const_cast<AudioMixer*>(this)->Find(voice);
}

// Needs m_lock held. kMaxVoices must not exceed 255, or the slot number would spill into the
// generation bits.
AudioMixer::Voice AudioMixer::Allocate() {
  for (int i = 0; i < kMaxVoices; ++i) {
    if (m_voices[i].id == kNoVoice) {
      Voice id = ((m_generation++ & 0xFFFFFFu) << 8) | uint32_t(i + 1);
      m_voices[i] = VoiceData{};
      m_voices[i].id = id;
      return id;
    }
  }
  return kNoVoice;
}

AudioMixer::Voice AudioMixer::CreateVoice(const PcmFormat& format, const uint8_t* pcm, uint32_t bytes) {
  if (!m_open) return kNoVoice;
  std::vector<int16_t> samples;
  // Converted before the lock is taken, so that a long sound does not stall the audio thread.
  if (!ConvertToOutput(format, pcm, bytes, samples) || samples.empty()) return kNoVoice;
  if (samples.size() / kChannels > UINT32_MAX) return kNoVoice;
  std::lock_guard<std::mutex> g(m_lock);
  Voice id = Allocate();
  if (id == kNoVoice) return kNoVoice;
  VoiceData* v = Find(id);
  v->format = format;
  v->frames = uint32_t(samples.size() / kChannels);
  v->samples = std::move(samples);
  return id;
}

bool AudioMixer::WriteVoice(Voice voice, uint32_t byteOffset, const uint8_t* pcm, uint32_t bytes) {
  PcmFormat format;
  {
    std::lock_guard<std::mutex> g(m_lock);
    VoiceData* v = Find(voice);
    if (!v || v->stream) return false;
    // The format is copied so that the conversion can run unlocked. The voice may be destroyed
    // meanwhile, which is why it is looked up again below.
    format = v->format;
  }
  std::vector<int16_t> samples;
  if (!ConvertToOutput(format, pcm, bytes, samples)) return false;
  // Turns the source offset into an output frame. In 16-bit mono at half of kRate, byte 4410 is
  // source frame 2205 and output frame 4410. The product needs 64 bits.
  uint64_t dst = uint64_t(byteOffset / format.FrameBytes()) * kRate / format.rate;
  std::lock_guard<std::mutex> g(m_lock);
  VoiceData* v = Find(voice);
  if (!v) return false;
  // Data beyond the end is cut off without an error; a voice never grows.
  if (dst >= v->frames) return true;
  size_t n = std::min<size_t>(samples.size() / kChannels, v->frames - dst);
  std::memcpy(v->samples.data() + dst * kChannels, samples.data(), n * kOutFrameBytes);
  return true;
}

void AudioMixer::DestroyVoice(Voice voice) {
  std::vector<int16_t> drop;  // freed outside the lock
  SDL_AudioStream* queue = nullptr;
  {
    std::lock_guard<std::mutex> g(m_lock);
    VoiceData* v = Find(voice);
    if (!v) return;
    drop.swap(v->samples);
    queue = v->queue;
    *v = VoiceData{};
  }
  if (queue) SDL_FreeAudioStream(queue);
}

// Resumes at the current position and starts over only from the end, so a restart needs
// SetPosition(voice, 0) first. Streams are refused, as they play from their creation on.
bool AudioMixer::Play(Voice voice, bool loop) {
  std::lock_guard<std::mutex> g(m_lock);
  VoiceData* v = Find(voice);
  if (!v || v->stream) return false;
  if (v->pos >= v->frames) v->pos = 0;
  v->loop = loop;
  v->playing = true;
  return true;
}

bool AudioMixer::Halt(Voice voice) {
  std::lock_guard<std::mutex> g(m_lock);
  VoiceData* v = Find(voice);
  if (!v) return false;
  v->playing = false;
  return true;
}

bool AudioMixer::SetPosition(Voice voice, uint32_t frame) {
  std::lock_guard<std::mutex> g(m_lock);
  VoiceData* v = Find(voice);
  if (!v || v->stream) return false;
  // A position at the end is allowed; the next Play then begins at 0.
  v->pos = std::min(frame, v->frames);
  return true;
}

bool AudioMixer::IsPlaying(Voice voice) const {
  std::lock_guard<std::mutex> g(m_lock);
  const VoiceData* v = Find(voice);
  return v && v->playing;
}

uint32_t AudioMixer::Position(Voice voice) const {
  std::lock_guard<std::mutex> g(m_lock);
  const VoiceData* v = Find(voice);
  return v ? v->pos : 0;
}

uint32_t AudioMixer::Frames(Voice voice) const {
  std::lock_guard<std::mutex> g(m_lock);
  const VoiceData* v = Find(voice);
  return v ? v->frames : 0;
}

bool AudioMixer::SetVolume(Voice voice, int32_t volume) {
  // Values out of range are refused, not clamped. The gain is computed here once so that the mixer
  // needs no power function.
  if (volume < kMinVolume || volume > 0) return false;
  float gain = GainFromHundredthsDb(volume);
  std::lock_guard<std::mutex> g(m_lock);
  VoiceData* v = Find(voice);
  if (!v) return false;
  v->volume = volume;
  v->gain = gain;
  return true;
}

bool AudioMixer::GetVolume(Voice voice, int32_t* volume) const {
  std::lock_guard<std::mutex> g(m_lock);
  const VoiceData* v = Find(voice);
  if (!v || !volume) return false;
  *volume = v->volume;
  return true;
}

AudioMixer::Voice AudioMixer::CreateStream(const PcmFormat& format) {
  if (!m_open || !ValidFormat(format)) return kNoVoice;
  SDL_AudioStream* queue = NewStream(format);
  if (!queue) return kNoVoice;
  std::lock_guard<std::mutex> g(m_lock);
  Voice id = Allocate();
  if (id == kNoVoice) {
    SDL_FreeAudioStream(queue);
    return kNoVoice;
  }
  VoiceData* v = Find(id);
  v->stream = true;
  v->format = format;
  v->queue = queue;
  v->playing = true;
  return id;
}

bool AudioMixer::QueueStream(Voice voice, const void* pcm, uint32_t bytes) {
  std::lock_guard<std::mutex> g(m_lock);
  VoiceData* v = Find(voice);
  if (!v || !v->stream || bytes > uint32_t(INT_MAX)) return false;
  // A trailing partial frame is discarded, not kept for the next call: 1023 bytes of 16-bit stereo
  // queue 1020. Callers should split their data at frame borders.
  bytes -= bytes % v->format.FrameBytes();
  return bytes == 0 || SDL_AudioStreamPut(v->queue, pcm, int(bytes)) == 0;
}

uint32_t AudioMixer::StreamQueuedFrames(Voice voice) const {
  std::lock_guard<std::mutex> g(m_lock);
  const VoiceData* v = Find(voice);
  if (!v || !v->stream) return 0;
  // Counts converted frames at the output rate, so the number differs from the source frames
  // queued when the rates differ.
  return uint32_t(SDL_AudioStreamAvailable(v->queue)) / kOutFrameBytes;
}

void AudioMixer::ClearStream(Voice voice) {
  std::lock_guard<std::mutex> g(m_lock);
  VoiceData* v = Find(voice);
  if (v && v->stream) SDL_AudioStreamClear(v->queue);
}

void AudioMixer::SetLineValue(int line, uint32_t value) {
  if (line < 0 || line >= kLines) return;
  std::lock_guard<std::mutex> g(m_lock);
  m_line[line] = std::min<uint32_t>(value, 65535);
}

uint32_t AudioMixer::LineValue(int line) const {
  if (line < 0 || line >= kLines) return 0;
  std::lock_guard<std::mutex> g(m_lock);
  return m_line[line];
}

void AudioMixer::SetLineMute(int line, bool mute) {
  if (line < 0 || line >= kLines) return;
  std::lock_guard<std::mutex> g(m_lock);
  m_lineMute[line] = mute;
}

bool AudioMixer::LineMute(int line) const {
  if (line < 0 || line >= kLines) return false;
  std::lock_guard<std::mutex> g(m_lock);
  return m_lineMute[line];
}

void AudioMixer::Callback(void* self, uint8_t* stream, int len) {
  static_cast<AudioMixer*>(self)->Render(reinterpret_cast<int16_t*>(stream), uint32_t(len) / kOutFrameBytes);
}

void AudioMixer::Render(int16_t* out, uint32_t frames) {
  std::lock_guard<std::mutex> g(m_lock);
  // Before the first Open there is no scratch memory, so the output is silence.
  if (m_accum.empty()) {
    std::memset(out, 0, size_t(frames) * kOutFrameBytes);
    return;
  }
  while (frames > 0) {
    // m_accum and m_streamTmp hold kScratchFrames frames, so longer requests are mixed in pieces.
    uint32_t n = std::min(frames, kScratchFrames);
    MixLocked(out, n);
    out += n * kChannels;
    frames -= n;
  }
}

// Needs m_lock held and at most kScratchFrames frames. Voices are summed as floats, so loud
// passages cannot wrap around and are limited once at the end.
void AudioMixer::MixLocked(int16_t* out, uint32_t frames) {
  float* acc = m_accum.data();
  std::fill(acc, acc + size_t(frames) * kChannels, 0.0f);
  for (int i = 0; i < kMaxVoices; ++i) {
    VoiceData& v = m_voices[i];
    if (v.id == kNoVoice || !v.playing) continue;
    const float gain = v.gain;
    if (v.stream) {
      int want = int(frames * kOutFrameBytes);
      int got = SDL_AudioStreamGet(v.queue, m_streamTmp.data(), want);
      // A stream that runs short adds what it has, leaves the rest silent and keeps playing.
      if (got <= 0) continue;
      uint32_t n = uint32_t(got) / sizeof(int16_t);
      for (uint32_t s = 0; s < n; ++s) acc[s] += gain * float(m_streamTmp[s]);
      continue;
    }
    uint32_t done = 0;
    // Each pass copies up to the end of the block or of the sound. A looping voice of 100 frames
    // at position 80 fills 250 frames as 20 + 100 + 100 + 30 and stops at position 30.
    while (done < frames && v.playing) {
      if (v.pos >= v.frames) {
        // The test for zero frames keeps an empty looping voice from spinning here forever.
        if (!v.loop || v.frames == 0) {
          v.playing = false;  // a one-shot sound ends by itself
          v.pos = 0;
          break;
        }
        v.pos = 0;
      }
      uint32_t n = std::min(frames - done, v.frames - v.pos);
      const int16_t* src = v.samples.data() + size_t(v.pos) * kChannels;
      float* dst = acc + size_t(done) * kChannels;
      for (uint32_t s = 0; s < n * kChannels; ++s) dst[s] += gain * float(src[s]);
      v.pos += n;
      done += n;
      // Ends a one-shot in the block that mixes its last frame, so IsPlaying turns false without
      // waiting for another block.
      if (v.pos >= v.frames && !v.loop) {
        v.playing = false;
        v.pos = 0;
      }
    }
  }
  float master = 1.0f;
  for (int l = 0; l < 2; ++l) master *= m_lineMute[l] ? 0.0f : float(m_line[l]) / 65535.0f;
  for (uint32_t s = 0; s < frames * kChannels; ++s) {
    float x = std::nearbyint(acc[s] * master);
    // Clamped before the cast: two voices at 30000 add up to 60000 and come out as 32767.
    out[s] = int16_t(std::clamp(x, -32768.0f, 32767.0f));
  }
}

}  // namespace plat
