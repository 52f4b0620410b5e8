/*
 * Lets SDL parse and decode a WAVE image, then converts the samples to 16-bit little-endian with
 * at most two channels. The caller's format and buffer are written only on success.
 */
#include "platform/audio_codec.h"

#include <SDL.h>

#include <climits>
#include <cstring>

namespace plat {

bool DecodeWaveImage(const uint8_t* image, size_t bytes, PcmFormat* format, std::vector<uint8_t>* pcm) {
  // SDL takes the size as an int.
  if (!image || !format || !pcm || bytes == 0 || bytes > size_t(INT_MAX)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(image, int(bytes));
  if (!rw) return false;
  SDL_AudioSpec spec{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  // The 1 makes SDL close rw, even on failure.
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) return false;
  bool ok = buf && len > 0 && spec.channels >= 1 && spec.freq > 0;
  const uint8_t outChannels = spec.channels > 2 ? 2 : spec.channels;
  SDL_AudioCVT cvt{};
  // 0 means no conversion is needed, 1 that one is, and a negative value that SDL cannot do it.
  int need = ok ? SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16LSB, outChannels,
                                    spec.freq)
                : -1;
  ok = need >= 0 && len <= uint32_t(INT_MAX) / uint32_t(cvt.len_mult > 0 ? cvt.len_mult : 1);
  if (ok) {
    // SDL converts in place, so the buffer needs room for the largest intermediate step, len *
    // len_mult.
    std::vector<uint8_t> work(size_t(len) * size_t(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(work.data(), buf, len);
    size_t outLen = len;
    if (need > 0) {
      cvt.buf = work.data();
      cvt.len = int(len);
      ok = SDL_ConvertAudio(&cvt) == 0;
      outLen = ok ? size_t(cvt.len_cvt) : 0;
    }
    const size_t frame = size_t(outChannels) * 2;
    outLen -= outLen % frame;
    ok = ok && outLen > 0;
    if (ok) {
      work.resize(outLen);
      pcm->swap(work);
      format->rate = uint32_t(spec.freq);
      format->channels = outChannels;
      format->bits = 16;
    }
  }
  SDL_FreeWAV(buf);
  return ok;
}

}  // namespace plat
