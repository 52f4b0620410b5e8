// Writes RIFF WAVE files: "RIFF", size, "WAVE", then chunks (id, size,
// bytes, a pad byte after an odd size). PCM data is 8-bit unsigned or
// 16-bit signed little-endian, interleaved; IMA ADPCM (format 0x11) packs
// 4-bit codes in blocks that start with each channel's predictor.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct WavChunk {
  std::string id;  // four characters
  std::vector<uint8_t> bytes;
  int64_t declaredSize = -1;  // -1: the size of bytes
};

// RIFF image of the chunks in order.
std::vector<uint8_t> RiffWave(const std::vector<WavChunk>& chunks);
// A 16-byte PCM format chunk.
std::vector<uint8_t> PcmFmt(uint16_t channels, uint32_t rate, uint16_t bits);
// A PCM WAV of raw sample bytes.
std::vector<uint8_t> PcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& data);
std::vector<uint8_t> Pcm16Wav(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples);
std::vector<uint8_t> Pcm8Wav(uint16_t channels, uint32_t rate, const std::vector<uint8_t>& samples);
// IMA ADPCM of interleaved 16-bit samples; the last block is padded with
// silence. Blocks of blockAlign bytes.
std::vector<uint8_t> ImaAdpcmWav(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples,
                                 uint16_t blockAlign = 512);
// Samples per channel in one IMA ADPCM block.
uint32_t ImaSamplesPerBlock(uint16_t channels, uint16_t blockAlign);

// A sine tone, interleaved, the same in every channel.
std::vector<int16_t> SineTone(double hz, uint32_t rate, uint16_t channels, uint32_t frames, double amplitude);

}  // namespace kit
