/*
 * Checks the reader that finds a WAVE image in a file, possibly at an offset inside a larger one,
 * and delivers its samples as PCM. Most layouts go through a table: each image is built in memory,
 * written to disk, opened, and compared with the expected format and bytes or expected to be
 * refused. Separate tests cover the limit on the image's end, a missing file, the decoding of IMA
 * ADPCM and a codec that is refused.
 */
#include "engine/wave_reader.h"

#include <cmath>

#include "engine/sound_device.h"
#include "tests/engine/sound_fixture.h"
#include "tests/kit/wav_writer.h"

namespace {

// Steps of 7 wrap at 256 and repeat only after 256 bytes, so lost or shifted data shows up in a
// comparison.
std::vector<uint8_t> Ramp(size_t n, uint8_t start) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(start + i * 7);
  return v;
}

struct WavCase {
  const char* name;
  std::vector<uint8_t> file;
  uint32_t offset;
  bool opens;
  std::vector<uint8_t> data;  // what the reader delivers
  // From here on the fields matter only when opens is true; refused files leave them zero.
  uint16_t bits, channels;
  uint32_t rate;
  // 8-bit PCM is unsigned, so its silence is the midpoint 0x80; 16-bit silence is 0.
  uint8_t silence;
};

std::vector<WavCase> Cases() {
  std::vector<WavCase> c;
  const auto d16 = Ramp(1000, 3);
  const auto d8 = Ramp(600, 9);
  c.push_back({"pcm16 stereo", kit::PcmWav(2, 22050, 16, d16), 0, true, d16, 16, 2, 22050, 0});
  c.push_back({"pcm8 mono", kit::PcmWav(1, 11025, 8, d8), 0, true, d8, 8, 1, 11025, 0x80});
  {
    // Different filler before and after the image makes a read that starts early or runs past the
    // end visible in the bytes.
    std::vector<uint8_t> f(8192, 0xAB);
    auto w = kit::PcmWav(1, 44100, 16, d16);
    f.insert(f.end(), w.begin(), w.end());
    f.insert(f.end(), 3000, 0xCD);
    c.push_back({"at offset 8192 in a padded file", f, 8192, true, d16, 16, 1, 44100, 0});
  }
  c.push_back({"no data chunk", kit::RiffWave({{"fmt ", kit::PcmFmt(1, 22050, 16)}}), 0, false, {}, 0, 0, 0, 0});
  c.push_back({"no fmt chunk", kit::RiffWave({{"data", d16}}), 0, false, {}, 0, 0, 0, 0});
  // Both chunks are valid, but the format has to come before the data it describes.
  c.push_back({"data before fmt", kit::RiffWave({{"data", d16}, {"fmt ", kit::PcmFmt(1, 22050, 16)}}), 0, false,
               {}, 0, 0, 0, 0});
  {
    // The header claims 5,000,000 bytes while 1000 are there; the file opens and the size is cut
    // to what exists.
    kit::WavChunk data{"data", d16, 5'000'000};
    c.push_back({"data size larger than the file", kit::RiffWave({{"fmt ", kit::PcmFmt(1, 22050, 16)}, data}), 0,
                 true, d16, 16, 1, 22050, 0});
  }
  {
    // A mono 16-bit frame is 2 bytes, so 999 bytes hold 499 whole frames, which is 998 bytes.
    std::vector<uint8_t> odd(d16.begin(), d16.begin() + 999);
    std::vector<uint8_t> whole(d16.begin(), d16.begin() + 998);
    c.push_back({"partial sample frame dropped", kit::PcmWav(1, 22050, 16, odd), 0, true, whole, 16, 1, 22050, 0});
  }
  // These 8 bytes give the PCM tag, one channel and the rate 0x5622 = 22050, then stop before the
  // block alignment and the bit depth.
  c.push_back({"format chunk too short", kit::RiffWave({{"fmt ", {1, 0, 1, 0, 0x22, 0x56, 0, 0}}, {"data", d16}}),
               0, false, {}, 0, 0, 0, 0});
  {
    auto fmt = kit::PcmFmt(1, 22050, 16);
    // Byte 12 is the low byte of the block alignment, which is 2 for mono 16-bit samples.
    fmt[12] = 3;  // block alignment that does not match the samples
    c.push_back({"bad block alignment", kit::RiffWave({{"fmt ", fmt}, {"data", d16}}), 0, false, {}, 0, 0, 0, 0});
  }
  {
    auto w = kit::PcmWav(1, 22050, 16, d16);
    // Bytes 8 to 11 hold the form type, after "RIFF" and the size.
    w[8] = 'X';
    c.push_back({"not WAVE", w, 0, false, {}, 0, 0, 0, 0});
  }
  {
    auto w = kit::PcmWav(1, 22050, 16, d16);
    // The RIFF header takes 12 bytes and the chunk header 8, so only 10 bytes of the format
    // remain.
    w.resize(30);
    c.push_back({"cut inside the format chunk", w, 0, false, {}, 0, 0, 0, 0});
  }
  c.push_back({"offset beyond the file", kit::PcmWav(1, 22050, 16, d16), 100000, false, {}, 0, 0, 0, 0});
  {
    // RIFF chunks start on even offsets: sizes 33 and 5 are each followed by a pad byte that the
    // size does not count.
    auto w = kit::RiffWave({{"LIST", Ramp(33, 1)}, {"fmt ", kit::PcmFmt(2, 8000, 8)}, {"junk", Ramp(5, 2)},
                            {"data", d8}});
    c.push_back({"other chunks skipped (odd sizes padded)", w, 0, true, d8, 8, 2, 8000, 0x80});
  }
  return c;
}

class WaveReaderTest : public SoundFixture {};

TEST_F(WaveReaderTest, ReadsTheTableOfFiles) {
  for (const WavCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Write("case.wav", c.file);
    WaveReader r;
    plat::HResult hr = r.Open("case.wav", c.offset);
    ASSERT_EQ(hr == plat::kOk, c.opens);
    if (!c.opens) {
      EXPECT_EQ(r.PcmSize(), 0u);
      EXPECT_EQ(r.Format(), nullptr);
      continue;
    }
    EXPECT_EQ(r.PcmSize(), c.data.size());
    EXPECT_EQ(r.Format()->wBitsPerSample, c.bits);
    EXPECT_EQ(r.Format()->nChannels, c.channels);
    EXPECT_EQ(r.Format()->nSamplesPerSec, c.rate);
    EXPECT_EQ(r.Format()->cbSize, 0);
    EXPECT_EQ(r.SilenceByte(), c.silence);
    // Asking for 100 bytes more than there are shows that a short read succeeds and reports the
    // true count.
    std::vector<uint8_t> got(c.data.size() + 100, 0xEE);
    uint32_t n = 0;
    ASSERT_EQ(r.Read(got.data(), uint32_t(got.size()), &n), plat::kOk);
    ASSERT_EQ(n, c.data.size());
    got.resize(n);
    EXPECT_EQ(got, c.data);
    // Exhausted, then rewound to the data start.
    ASSERT_EQ(r.Read(got.data(), 10, &n), plat::kOk);
    // Reading at the end is a success with zero bytes, not an error.
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(r.Rewind(), plat::kOk);
    ASSERT_EQ(r.Read(got.data(), 10, &n), plat::kOk);
    ASSERT_EQ(n, 10u);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, c.data.begin()));
  }
}

TEST_F(WaveReaderTest, ImageEndBoundsTheData) {
  const auto d = Ramp(1000, 1);
  auto w = kit::PcmWav(1, 22050, 16, d);
  Write("a.wav", w);
  WaveReader r;
  // The third argument is where the image ends, so ending 400 bytes early leaves 600 of the 1000
  // data bytes.
  ASSERT_EQ(r.Open("a.wav", 0, uint32_t(w.size() - 400)), plat::kOk);
  EXPECT_EQ(r.PcmSize(), 600u);
  EXPECT_EQ(r.Open("a.wav", 0, 20), plat::kFail);  // not even the format fits
}

TEST_F(WaveReaderTest, MissingFileFails) {
  WaveReader r;
  EXPECT_EQ(r.Open("nothing.wav", 0), plat::kFail);
}

TEST_F(WaveReaderTest, ImaAdpcmIsDecodedToPcm) {
  for (uint16_t ch : {uint16_t(1), uint16_t(2)}) {
    SCOPED_TRACE(ch);
    const uint32_t perBlock = kit::ImaSamplesPerBlock(ch, 512);
    // Whole blocks only, so the decoded length can be compared exactly, without a partly filled
    // last block.
    const uint32_t frames = perBlock * 4;
    auto tone = kit::SineTone(440.0, 22050, ch, frames, 12000);
    Write("ima.wav", kit::ImaAdpcmWav(ch, 22050, tone));
    WaveReader r;
    ASSERT_EQ(r.Open("ima.wav", 0), plat::kOk);
    EXPECT_TRUE(r.Converting());
    // The source tag still names the codec in the file (0x11 is IMA ADPCM), while Format()
    // describes the decoded output.
    EXPECT_EQ(r.SourceFormatTag(), 0x11);
    EXPECT_EQ(r.Format()->wFormatTag, WaveReader::kFormatPcm);
    EXPECT_EQ(r.Format()->wBitsPerSample, 16);
    EXPECT_EQ(r.Format()->nChannels, ch);
    ASSERT_EQ(r.PcmSize(), frames * ch * 2u);
    std::vector<int16_t> pcm(frames * ch);
    uint32_t n = 0;
    ASSERT_EQ(r.Read(reinterpret_cast<uint8_t*>(pcm.data()), r.PcmSize(), &n), plat::kOk);
    ASSERT_EQ(n, r.PcmSize());
    // Lossy output cannot be compared byte by byte, so the energy of the error is set against that
    // of the signal and must stay under 1%.
    double err = 0, sig = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
      err += std::pow(double(pcm[i]) - tone[i], 2);
      sig += std::pow(double(tone[i]), 2);
    }
    EXPECT_LT(err / sig, 0.01);  // ADPCM is lossy but close
  }
}

TEST_F(WaveReaderTest, UnknownCompressionFails) {
  auto fmt = kit::PcmFmt(1, 22050, 16);
  // Byte 0 is the low byte of the format tag; the rest of the chunk still describes plain PCM.
  fmt[0] = 0x31;  // a codec we do not decode
  Write("gsm.wav", kit::RiffWave({{"fmt ", fmt}, {"data", Ramp(650, 1)}}));
  WaveReader r;
  EXPECT_EQ(r.Open("gsm.wav", 0), plat::kFail);
}

}  // namespace
