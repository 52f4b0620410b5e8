// The FFmpeg movie decoder on clips written by the kit: timing on the
// clock it is given, pictures, sound into the mixer, pause and rewind,
// and files that are no movie.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <memory>

#include "platform/audio_mixer.h"
#include "platform/files.h"
#include "platform/video_decoder.h"
#include "tests/kit/mpeg_writer.h"
#include "tests/kit/temp_dir.h"

namespace {

using namespace plat;

class VideoDecoderTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "video-decoder");
    dir = m_tmp->Path();
    ASSERT_TRUE(MakeDirectory("data"));
    ASSERT_TRUE(MakeDirectory("data\\movie"));
  }
  void TearDown() override {
    m_tmp.reset();
  }
  void WriteClip(const char* name, const kit::MpegClip& clip) {
    ASSERT_TRUE(kit::WriteMpegFile(clip, dir + "/data/movie/" + name));
  }
  void WriteBytes(const char* name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((dir + "/data/movie/" + name).c_str(), "wb");
    ASSERT_TRUE(f);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // Ticks in 60 Hz steps from `from` until a completion or `limit`;
  // returns the time of the completion (or limit).
  static uint32_t PlayToEnd(VideoDecoder& d, uint32_t from, uint32_t limit) {
    for (uint32_t f = 0;; ++f) {
      uint32_t t = from + f * 50 / 3;
      if (t - from > limit) return limit;
      d.Tick(t);
      if (d.TakeCompletion()) return t - from;
    }
  }
  static uint32_t Pixel(VideoDecoder& d, int x, int y, uint32_t* serial = nullptr) {
    const uint32_t* px = d.LockFrame(serial);
    uint32_t v = px ? px[size_t(y) * d.Width() + x] : 0;
    d.UnlockFrame();
    return v;
  }
  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
};

bool Near(uint32_t a, uint32_t b, int tol) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol) return false;
  return true;
}

TEST_F(VideoDecoderTest, PlaysToItsEndInItsLengthOnTheGivenClock) {
  kit::MpegClip clip;  // 320 x 240, 50 frames at 25 fps: 2 s
  clip.colour = 0xFF2060C0;
  WriteClip("a.mpg", clip);
  VideoDecoder d;
  ASSERT_TRUE(d.Open("data\\movie\\a.mpg", nullptr));
  EXPECT_EQ(d.Width(), 320);
  EXPECT_EQ(d.Height(), 240);
  EXPECT_FALSE(d.HasAudio());

  // Loaded but not run: the first picture is there, time stands still.
  d.Tick(5000);
  d.Tick(9000);
  uint32_t serial = 0;
  EXPECT_TRUE(Near(Pixel(d, 160, 120, &serial), 0xFF2060C0, 8)) << std::hex << Pixel(d, 160, 120);
  EXPECT_EQ(serial, 1u);
  EXPECT_FALSE(d.TakeCompletion());

  // A start far from 0 and through the clock's wrap.
  uint32_t start = 0xFFFFF000u;
  d.Run(start);
  uint32_t end = PlayToEnd(d, start, 4000);
  EXPECT_GE(end, 1950u);
  EXPECT_LE(end, 2150u);
  // Every picture was shown once (none skipped at 60 Hz).
  Pixel(d, 0, 0, &serial);
  EXPECT_EQ(serial, 50u);
  EXPECT_FALSE(d.TakeCompletion()) << "one end, one event";
  d.Tick(start + 6000);
  EXPECT_FALSE(d.TakeCompletion());
}

TEST_F(VideoDecoderTest, PicturesFollowTheClockAndMove) {
  kit::MpegClip clip;
  clip.colour = 0xFFC03020;
  WriteClip("b.mpg", clip);
  VideoDecoder d;
  ASSERT_TRUE(d.Open("data\\movie\\b.mpg", nullptr));
  d.Run(100);
  // Frame 10 is due at 400 ms: its square lies where the kit put it.
  d.Tick(100 + 410);
  kit::MpegSquare sq = kit::MpegSquareOf(clip, 10);
  EXPECT_TRUE(Near(Pixel(d, sq.x + 8, sq.y + 8), 0xFFFFFFFF, 24)) << std::hex << Pixel(d, sq.x + 8, sq.y + 8);
  EXPECT_TRUE(Near(Pixel(d, 160, 200), 0xFFC03020, 8));
  EXPECT_EQ(Pixel(d, 160, 200) >> 24, 0xFFu);
  EXPECT_NEAR(double(d.PositionMs()), 410.0, 1.0);
}

TEST_F(VideoDecoderTest, PauseHoldsTheClockAndRewindPlaysAgain) {
  kit::MpegClip clip;
  clip.frames = 25;  // 1 s
  WriteClip("c.mpg", clip);
  VideoDecoder d;
  ASSERT_TRUE(d.Open("data\\movie\\c.mpg", nullptr));
  d.Run(0);
  d.Tick(500);
  d.Pause(500);
  EXPECT_FALSE(d.IsRunning());
  for (uint32_t t = 500; t < 5000; t += 100) d.Tick(t);
  EXPECT_FALSE(d.TakeCompletion()) << "no end while paused";
  EXPECT_EQ(d.PositionMs(), 500u);
  d.Run(5000);
  uint32_t end = PlayToEnd(d, 5000, 3000);
  EXPECT_GE(end, 450u);
  EXPECT_LE(end, 650u);

  d.Rewind(9000);
  EXPECT_EQ(d.PositionMs(), 0u);
  end = PlayToEnd(d, 9000, 3000);
  EXPECT_GE(end, 950u);
  EXPECT_LE(end, 1150u);
}

TEST_F(VideoDecoderTest, SoundReachesTheMixerInStepWithTheClock) {
  kit::MpegClip clip;
  clip.toneHz = 1000;
  clip.toneLevel = 0.5;
  WriteClip("d.mpg", clip);
  AudioMixer mixer;
  ASSERT_TRUE(mixer.OpenOffline());
  {
    MixerMovieAudio out(mixer);
    ASSERT_TRUE(out.Ok());
    VideoDecoder d;
    ASSERT_TRUE(d.Open("data\\movie\\d.mpg", &out));
    EXPECT_TRUE(d.HasAudio());
    d.Tick(0);
    EXPECT_EQ(mixer.StreamQueuedFrames(out.Voice()), 0u) << "nothing before the start";
    d.Run(0);
    d.Tick(0);
    d.Tick(500);
    // Written up to the position and the lead, not the whole clip.
    uint32_t queued = mixer.StreamQueuedFrames(out.Voice());
    double queuedMs = queued * 1000.0 / AudioMixer::kRate;
    EXPECT_GE(queuedMs, 500.0 + VideoDecoder::kAudioLeadMs - 60);
    EXPECT_LE(queuedMs, 500.0 + VideoDecoder::kAudioLeadMs + 60);

    // The tone is there: about 2 x 1000 zero crossings a second.
    std::vector<int16_t> pcm(size_t(AudioMixer::kRate / 10) * 2);
    mixer.Render(pcm.data(), AudioMixer::kRate / 10);  // skips the encoder's start
    mixer.Render(pcm.data(), AudioMixer::kRate / 10);
    int crossings = 0, peak = 0;
    for (size_t i = 2; i < pcm.size(); i += 2) {
      if ((pcm[i] >= 0) != (pcm[i - 2] >= 0)) ++crossings;
      peak = std::max(peak, std::abs(int(pcm[i])));
    }
    EXPECT_NEAR(crossings, 200, 20);
    EXPECT_GT(peak, 8000);

    // A pause drops what is held; the rest comes after the resume.
    d.Pause(500);
    EXPECT_EQ(mixer.StreamQueuedFrames(out.Voice()), 0u);
    d.Tick(700);
    EXPECT_EQ(mixer.StreamQueuedFrames(out.Voice()), 0u);
    d.Run(700);
    d.Tick(800);
    EXPECT_GT(mixer.StreamQueuedFrames(out.Voice()), 0u);
    // 200 ms were paused: the clip's 2 s end 2.2 s after the start.
    uint32_t end = 800 + PlayToEnd(d, 800, 4000);
    EXPECT_GE(end, 2150u);
    EXPECT_LE(end, 2350u);
  }
  mixer.Close();
}

TEST_F(VideoDecoderTest, FilesThatAreNoMovieFailToOpen) {
  kit::MpegClip clip;
  std::vector<uint8_t> good = kit::WriteMpeg(clip);
  ASSERT_GT(good.size(), 2000u);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  std::vector<uint8_t> noise(20000);
  uint32_t s = 12345;
  for (uint8_t& b : noise) b = uint8_t((s = s * 1103515245u + 12345u) >> 24);
  std::vector<uint8_t> headOnly(good.begin(), good.begin() + 40);
  std::vector<uint8_t> playlist = {'#', 'E', 'X', 'T', 'M', '3', 'U', '\n', 'h', 't', 't', 'p', ':', '/', '/', 'x', '\n'};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"empty", {}}, {"png", png}, {"noise", noise}, {"cut after the pack header", headOnly},
               {"playlist", playlist}};
  for (const Case& c : cases) {
    WriteBytes("bad.mpg", c.bytes);
    VideoDecoder d;
    EXPECT_FALSE(d.Open("data\\movie\\bad.mpg", nullptr)) << c.what;
    EXPECT_FALSE(d.IsOpen());
  }
  VideoDecoder d;
  EXPECT_FALSE(d.Open("data\\movie\\missing.mpg", nullptr));
  EXPECT_FALSE(d.Open("data\\movie", nullptr));
  EXPECT_FALSE(d.Open("", nullptr));
}

TEST_F(VideoDecoderTest, DamagedOrCutMoviesPlayWhatTheyHoldAndEnd) {
  kit::MpegClip clip;
  clip.toneHz = 440;
  std::vector<uint8_t> good = kit::WriteMpeg(clip);
  std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> flipped = good;
  for (size_t i = 3000; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;
  for (const auto& bytes : {cut, flipped}) {
    WriteBytes("dmg.mpg", bytes);
    AudioMixer mixer;
    ASSERT_TRUE(mixer.OpenOffline());
    MixerMovieAudio out(mixer);
    VideoDecoder d;
    if (!d.Open("data\\movie\\dmg.mpg", &out)) continue;  // refusing it is fine too
    d.Run(0);
    uint32_t end = PlayToEnd(d, 0, 10000);
    EXPECT_LT(end, 10000u) << "a damaged movie still ends";
    d.Close();
    mixer.Close();
  }
}

}  // namespace
