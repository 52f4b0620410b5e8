/*
 * Checks how the mixer turns voices into 16-bit stereo output, and that the decoder accepts an
 * ADPCM image and refuses noise. Most tests open the mixer offline and pull the output themselves,
 * so sample values and frame counts can be compared directly. A voice is created from a format and
 * raw bytes, given a volume, started, and then rendered; a stream takes its samples by queueing
 * instead. The tests on an opened device cannot count frames, since the callback takes them at its
 * own pace, so they wait with a limit or loop for a fixed time.
 */
#include "platform/audio_mixer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio_codec.h"
#include "tests/kit/wav_writer.h"

namespace {

// The buffer holds two samples to a frame, left then right, so frame n of the output starts at
// index 2 * n.
std::vector<int16_t> Render(plat::AudioMixer& m, uint32_t frames) {
  std::vector<int16_t> out(size_t(frames) * 2);
  m.Render(out.data(), frames);
  return out;
}

// The start is an index into the interleaved samples, not a frame number, and must lie below the
// size, or the mean would divide by zero.
double Rms(const std::vector<int16_t>& s, size_t from) {
  double sum = 0;
  for (size_t i = from; i < s.size(); ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(s.size() - from));
}

// The tone has as many frames as the rate, so it lasts one second at any rate. The local buffer is
// gone when this returns, so the voice has to hold samples of its own.
plat::AudioMixer::Voice ToneVoice(plat::AudioMixer& m, uint32_t rate, uint16_t channels, double amplitude) {
  auto tone = kit::SineTone(1000.0, rate, channels, rate, amplitude);
  plat::PcmFormat f{rate, channels, 16};
  return m.CreateVoice(f, reinterpret_cast<const uint8_t*>(tone.data()), uint32_t(tone.size() * 2));
}

TEST(AudioMixer, GainIsTenToTheVolumeOverTwoThousand) {
  struct {
    int32_t volume;
    float gain;
  } cases[] = {{0, 1.0f}, {-600, 0.501187f}, {-2000, 0.1f}, {-8000, 0.0001f}, {-10000, 0.0f}, {-20000, 0.0f}};
  // At -10000 the formula would give 0.00001, but the lowest volume must be true silence; the
  // tolerance of 1e-6 is fine enough to tell the two apart.
  for (auto c : cases) EXPECT_NEAR(plat::GainFromHundredthsDb(c.volume), c.gain, 1e-6) << c.volume;
}

// A 1 kHz tone at -600 comes out at 10^(-0.3) of its level, also when the
// source must be resampled and spread to two channels.
TEST(AudioMixer, ToneAtMinusSixHundredHasTheExpectedAmplitude) {
  struct {
    uint32_t rate;
    uint16_t channels;
  } cases[] = {{44100, 2}, {22050, 1}, {48000, 2}};
  for (auto c : cases) {
    SCOPED_TRACE(c.rate);
    plat::AudioMixer m;
    ASSERT_TRUE(m.OpenOffline());
    auto v = ToneVoice(m, c.rate, c.channels, 20000);
    ASSERT_NE(v, plat::AudioMixer::kNoVoice);
    ASSERT_TRUE(m.SetVolume(v, -600));
    ASSERT_TRUE(m.Play(v, false));
    // Half a second of output from a tone of one second, so the voice is still sounding at the end
    // and no silence lowers the measured level.
    auto out = Render(m, 22050);
    // A sine's RMS is its peak over the root of 2: 20000 gives about 14142, and the gain of 0.501
    // brings that to about 7088.
    const double expected = 20000 / std::sqrt(2.0) * std::pow(10.0, -0.3);
    EXPECT_NEAR(Rms(out, 2000), expected, expected * 0.01);
    // Both output channels carry it.
    EXPECT_EQ(out[2 * 5000], out[2 * 5000 + 1]);
  }
}

TEST(AudioMixer, VoicesAddUpAndClipAtFullScale) {
  plat::AudioMixer m;
  ASSERT_TRUE(m.OpenOffline());
  // 2000 samples are 4000 bytes, or 1000 stereo frames, so the first voice is still playing when
  // the second joins it after 10 frames.
  std::vector<int16_t> loud(2000, 25000);
  plat::PcmFormat f;
  auto a = m.CreateVoice(f, reinterpret_cast<const uint8_t*>(loud.data()), 4000);
  auto b = m.CreateVoice(f, reinterpret_cast<const uint8_t*>(loud.data()), 4000);
  m.Play(a, false);
  EXPECT_EQ(Render(m, 10)[0], 25000);
  m.Play(b, false);
  // The sum is 50000; it has to stop at 32767, where a plain cast to 16 bits would wrap to a
  // negative sample.
  EXPECT_EQ(Render(m, 10)[0], 32767);
  // The accepted range runs from -10000 to 0, and a volume just outside either end is refused.
  EXPECT_FALSE(m.SetVolume(a, 1));
  EXPECT_FALSE(m.SetVolume(a, -10001));
}

TEST(AudioMixer, EightBitMonoIsConvertedToSignedStereo) {
  plat::AudioMixer m;
  ASSERT_TRUE(m.OpenOffline());
  // Eight-bit samples are unsigned with silence at 0x80, so 0xC0 is 0x40 above it and comes out as
  // 0x40 << 8 = 16384 on both sides.
  std::vector<uint8_t> pcm(441, 0x80);
  for (size_t i = 0; i < 100; ++i) pcm[i] = 0xC0;
  auto v = m.CreateVoice(plat::PcmFormat{44100, 1, 8}, pcm.data(), uint32_t(pcm.size()));
  ASSERT_EQ(m.Frames(v), 441u);
  m.Play(v, false);
  auto out = Render(m, 441);
  EXPECT_EQ(out[0], 0x40 << 8);
  EXPECT_EQ(out[1], 0x40 << 8);
  EXPECT_EQ(out[2 * 300], 0);
  EXPECT_FALSE(m.IsPlaying(v));  // a one-shot ends by itself
}

TEST(AudioMixer, StaleVoiceHandlesAreRefused) {
  plat::AudioMixer m;
  ASSERT_TRUE(m.OpenOffline());
  std::vector<uint8_t> pcm(400, 0);
  auto v = m.CreateVoice(plat::PcmFormat{}, pcm.data(), 400);
  m.DestroyVoice(v);
  auto w = m.CreateVoice(plat::PcmFormat{}, pcm.data(), 400);
  // The second voice may take the place the first one left, so its handle has to differ for the
  // old one to be recognised as stale.
  EXPECT_NE(v, w);
  EXPECT_FALSE(m.Play(v, false));
  EXPECT_TRUE(m.Play(w, false));
  EXPECT_EQ(m.CreateVoice(plat::PcmFormat{44100, 2, 24}, pcm.data(), 400), plat::AudioMixer::kNoVoice);
  // Two bytes are less than one frame of the default format, so there would be nothing to play.
  EXPECT_EQ(m.CreateVoice(plat::PcmFormat{}, pcm.data(), 2), plat::AudioMixer::kNoVoice);
}

TEST(AudioMixer, StreamVoicePlaysWhatIsQueued) {
  plat::AudioMixer m;
  ASSERT_TRUE(m.OpenOffline());
  auto s = m.CreateStream(plat::PcmFormat{44100, 2, 16});
  ASSERT_NE(s, plat::AudioMixer::kNoVoice);
  std::vector<int16_t> pcm(2 * 1000, 1234);
  ASSERT_TRUE(m.QueueStream(s, pcm.data(), uint32_t(pcm.size() * 2)));
  EXPECT_EQ(m.StreamQueuedFrames(s), 1000u);
  // 500 frames more than were queued are asked for; the rest must be silence.
  auto out = Render(m, 1500);
  EXPECT_EQ(out[0], 1234);
  EXPECT_EQ(out[2 * 999], 1234);
  EXPECT_EQ(out[2 * 1200], 0);
  EXPECT_EQ(m.StreamQueuedFrames(s), 0u);
}

TEST(AudioCodec, DecodesImaAdpcmAndRefusesGarbage) {
  // The length is exactly three blocks, so no padding is decoded and the output size can be
  // compared with the input's.
  auto tone = kit::SineTone(500.0, 22050, 1, kit::ImaSamplesPerBlock(1, 256) * 3, 8000);
  auto wav = kit::ImaAdpcmWav(1, 22050, tone, 256);
  plat::PcmFormat f;
  std::vector<uint8_t> pcm;
  ASSERT_TRUE(plat::DecodeWaveImage(wav.data(), wav.size(), &f, &pcm));
  EXPECT_EQ(f, (plat::PcmFormat{22050, 1, 16}));
  EXPECT_EQ(pcm.size(), tone.size() * 2);
  std::vector<uint8_t> junk(100, 0x5A);
  EXPECT_FALSE(plat::DecodeWaveImage(junk.data(), junk.size(), &f, &pcm));
}

// The real device with SDL's dummy driver: the callback consumes the
// voice in real time and a one-shot sound ends by itself.
TEST(AudioMixerDevice, DummyDevicePlaysToTheEnd) {
  plat::AudioMixer m;
  if (!m.Open()) GTEST_SKIP() << "no audio driver";
  EXPECT_FALSE(m.IsOffline());
  EXPECT_FALSE(m.IsLost());
  auto v = ToneVoice(m, 44100, 2, 1000);  // one second
  ASSERT_NE(v, plat::AudioMixer::kNoVoice);
  ASSERT_TRUE(m.SetPosition(v, 44100 - 2205));  // the last 50 ms
  ASSERT_TRUE(m.Play(v, false));
  // At most 300 waits of 10 ms, so a callback that never finishes the voice fails the test after
  // about three seconds instead of hanging it.
  for (int i = 0; i < 300 && m.IsPlaying(v); ++i) SDL_Delay(10);
  EXPECT_FALSE(m.IsPlaying(v));
  // A one-shot that ran out is back at its start, ready to be played again.
  EXPECT_EQ(m.Position(v), 0u);
  m.SimulateLoss(0);
  EXPECT_TRUE(m.IsLost());
  EXPECT_TRUE(m.Restore());  // reopens the device
  EXPECT_FALSE(m.IsLost());
  m.Close();
  EXPECT_FALSE(m.IsOpen());
}

}  // namespace

namespace {

// Voices made, changed and destroyed on this thread while the device's
// callback mixes them on its own.
TEST(AudioMixerDevice, VoiceChangesWhileTheCallbackMixes) {
  plat::AudioMixer m;
  if (!m.Open()) GTEST_SKIP() << "no audio driver";
  std::vector<int16_t> pcm(2 * 2000, 3000);
  const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
  const uint32_t end = SDL_GetTicks() + 300;
  int rounds = 0;
  while (SDL_GetTicks() < end) {
    // 4000 bytes are 2000 mono frames, far more than a round lasts, so the changes below meet a
    // voice that has not run out.
    auto v = m.CreateVoice(plat::PcmFormat{22050, 1, 16}, bytes, 4000);
    ASSERT_NE(v, plat::AudioMixer::kNoVoice);
    // Odd rounds loop and even rounds play once, so both ways through the mixing are met, at
    // volumes from 0 down to -7900.
    m.Play(v, (rounds & 1) != 0);
    m.SetVolume(v, -(rounds % 80) * 100);
    m.WriteVoice(v, 0, bytes, 2000);
    m.SetLineValue(1, uint32_t(rounds * 997) % 65536);
    // The pause leaves room for the callback to run between the changes and the destruction of the
    // voice.
    SDL_Delay(1);
    m.SetPosition(v, 10);
    m.DestroyVoice(v);
    ++rounds;
  }
  // A lower count would mean that the calls were held up for long stretches while the callback
  // mixed.
  EXPECT_GT(rounds, 10);
  m.Close();
}

}  // namespace
