// Decoding of compressed WAV data (ADPCM, A-law, mu-law, float) to 16-bit
// PCM, where the Windows compression manager did it. SDL decodes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio_mixer.h"

namespace plat {

// Decodes a whole RIFF WAVE image held in memory. The result is 16-bit
// PCM at the image's rate with one or two channels (more are mixed down).
// False when the format is unknown or the data cannot be decoded.
[[nodiscard]] bool DecodeWaveImage(const uint8_t* image, size_t bytes, PcmFormat* format, std::vector<uint8_t>* pcm);

}  // namespace plat
