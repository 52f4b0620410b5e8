/*
 * Builds WAVE images in memory from samples. The PCM helpers turn samples into little-endian bytes
 * and the ADPCM writer packs them into blocks of 4-bit codes; both then hand their chunks to
 * RiffWave, which adds the sizes and padding. SineTone supplies interleaved samples that fit these
 * writers.
 */
#include "tests/kit/wav_writer.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

const int kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Small codes (0 to 3) lower the step index by one, large ones raise it by up to 8; the sign bit
// makes no difference.
const int kImaIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// What a decoder would hold after the codes so far. The encoder has to follow the same values, or
// its error would build up.
struct ImaState {
  int predictor = 0;
  int index = 0;
};

// Encodes the difference from the predictor as a sign bit and three bits worth step, step/2 and
// step/4. From predictor 0 and index 0 (step 7), sample 10 sets bit 4 (3 left), then bit 2 (3 >=
// 3), giving code 6. The predictor becomes 7 + 3 = 10 and the index 6.
uint8_t ImaEncode(ImaState& s, int sample) {
  int step = kImaSteps[s.index];
  int diff = sample - s.predictor;
  uint8_t code = 0;
  if (diff < 0) {
    code = 8;
    diff = -diff;
  }
  // The decoder adds step/8 whatever the code, so the encoder counts it as well.
  int delta = step >> 3;
  if (diff >= step) { code |= 4; diff -= step; delta += step; }
  step >>= 1;
  if (diff >= step) { code |= 2; diff -= step; delta += step; }
  step >>= 1;
  if (diff >= step) { code |= 1; delta += step; }
  s.predictor += (code & 8) ? -delta : delta;
  s.predictor = std::clamp(s.predictor, -32768, 32767);
  s.index = std::clamp(s.index + kImaIndex[code], 0, 88);
  return code;
}

}  // namespace

std::vector<uint8_t> RiffWave(const std::vector<WavChunk>& chunks) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const WavChunk& c : chunks) {
    for (int i = 0; i < 4; ++i) out.push_back(i < int(c.id.size()) ? uint8_t(c.id[i]) : uint8_t(' '));
    // declaredSize changes only the number written; the chunk's real bytes still follow in full.
    Put32(out, c.declaredSize >= 0 ? uint32_t(c.declaredSize) : uint32_t(c.bytes.size()));
    out.insert(out.end(), c.bytes.begin(), c.bytes.end());
    // The pad byte is left out of the chunk's own size but counted in the RIFF size: a lone chunk
    // of 3 bytes gives 4 + 8 + 3 + 1 = 16.
    if (c.bytes.size() & 1) out.push_back(0);
  }
  uint32_t riff = uint32_t(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(riff >> (8 * i));
  return out;
}

std::vector<uint8_t> PcmFmt(uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> f;
  // Bytes per frame over all channels: 16-bit stereo gives 2 * 16 / 8 = 4.
  uint16_t align = uint16_t(channels * bits / 8);
  Put16(f, 1);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * align);
  Put16(f, align);
  Put16(f, bits);
  return f;
}

std::vector<uint8_t> PcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& data) {
  return RiffWave({{"fmt ", PcmFmt(channels, rate, bits)}, {"data", data}});
}

std::vector<uint8_t> Pcm16Wav(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
  std::vector<uint8_t> data;
  data.reserve(samples.size() * 2);
  for (int16_t s : samples) Put16(data, uint16_t(s));
  return PcmWav(channels, rate, 16, data);
}

std::vector<uint8_t> Pcm8Wav(uint16_t channels, uint32_t rate, const std::vector<uint8_t>& samples) {
  return PcmWav(channels, rate, 8, samples);
}

// A block has a 4-byte header per channel, which holds one sample, and two codes in each later
// byte. With 512-byte blocks, mono gives 508 * 8 / 4 + 1 = 1017 and stereo 504 * 8 / 8 + 1 = 505.
// blockAlign must exceed the headers, since the subtraction is unsigned.
uint32_t ImaSamplesPerBlock(uint16_t channels, uint16_t blockAlign) {
  return (uint32_t(blockAlign) - 4u * channels) * 8u / (4u * channels) + 1u;
}

std::vector<uint8_t> ImaAdpcmWav(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples,
                                 uint16_t blockAlign) {
  const uint32_t perBlock = ImaSamplesPerBlock(channels, blockAlign);
  const size_t frames = samples.size() / channels;
  // Rounds up, so a partial block is still written; at() returns 0 for the frames past the end.
  const size_t blocks = (frames + perBlock - 1) / perBlock;
  auto at = [&](size_t frame, int ch) -> int {
    return frame < frames ? samples[frame * channels + size_t(ch)] : 0;
  };
  std::vector<uint8_t> data;
  for (size_t b = 0; b < blocks; ++b) {
    const size_t first = b * perBlock;
    std::vector<ImaState> st(channels);
    for (int c = 0; c < channels; ++c) {
      // Each block restarts from an exact sample and step index 0, so it can be decoded without
      // the one before it.
      st[c].predictor = at(first, c);
      st[c].index = 0;
      Put16(data, uint16_t(int16_t(st[c].predictor)));
      data.push_back(0);
      data.push_back(0);
    }
    // Then groups of eight codes (four bytes) per channel in turn.
    for (uint32_t group = 0; group < (perBlock - 1) / 8; ++group) {
      for (int c = 0; c < channels; ++c) {
        for (int k = 0; k < 4; ++k) {
          // The + 1 skips the frame already stored in the header. The earlier sample goes in the
          // low four bits.
          size_t f = first + 1 + group * 8 + size_t(k) * 2;
          uint8_t lo = ImaEncode(st[c], at(f, c));
          uint8_t hi = ImaEncode(st[c], at(f + 1, c));
          data.push_back(uint8_t(lo | hi << 4));
        }
      }
    }
  }
  std::vector<uint8_t> fmt;
  Put16(fmt, 0x11);
  Put16(fmt, channels);
  Put32(fmt, rate);
  // Average bytes per second, multiplied in 64 bits so that the product can't overflow before the
  // division.
  Put32(fmt, uint32_t(uint64_t(rate) * blockAlign / perBlock));
  Put16(fmt, blockAlign);
  Put16(fmt, 4);
  Put16(fmt, 2);
  Put16(fmt, uint16_t(perBlock));
  std::vector<uint8_t> fact;
  // Counts whole blocks, so the silent padding is included.
  Put32(fact, uint32_t(blocks * perBlock));
  return RiffWave({{"fmt ", fmt}, {"fact", fact}, {"data", data}});
}

std::vector<int16_t> SineTone(double hz, uint32_t rate, uint16_t channels, uint32_t frames, double amplitude) {
  std::vector<int16_t> out(size_t(frames) * channels);
  const double pi = 3.14159265358979323846;
  for (uint32_t i = 0; i < frames; ++i) {
    int16_t v = int16_t(std::lround(amplitude * std::sin(2.0 * pi * hz * i / rate)));
    for (int c = 0; c < channels; ++c) out[size_t(i) * channels + size_t(c)] = v;
  }
  return out;
}

}  // namespace kit
