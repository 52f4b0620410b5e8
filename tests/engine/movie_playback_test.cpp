// The movie player with the real decoder, headless: a kit clip plays to
// its end in about its length of virtual time, its pictures reach the
// read-back frame buffer inside the placement rectangle over the last
// game frame, its sound reaches the mixer, and its end arrives as the
// window's notify message. Files that are no movie are failed loads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/movie.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gfx_device.h"
#include "platform/video_decoder.h"
#include "platform/window.h"
#include "tests/kit/mpeg_writer.h"
#include "tests/kit/temp_dir.h"

namespace {

// The static is set on the first call, so the process creates one window and all tests share it. A
// failure is remembered too and not retried.
bool EnsureWindow() {
  static bool ok = plat::MainWindow().Create("movie test", 800, 600, false);
  return ok;
}

// Compares the three low bytes one by one and ignores the top byte, alpha. With tolerance 10,
// 0xFF20A040 matches 0xFF28A040, whose one differing channel is 8 apart.
bool Near(uint32_t a, uint32_t b, int tol) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol) return false;
  return true;
}

class MoviePlaybackTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "movie-playback");
    dir = m_tmp->Path();
    ASSERT_TRUE(plat::MakeDirectory("data"));
    ASSERT_TRUE(plat::MakeDirectory("data\\movie"));
    plat::SetClockSource(&clock);
    saved = NQ_GetMovie();
    NQ_SetMovie(&player);
    ASSERT_TRUE(plat::MainAudio().OpenOffline());
    if (EnsureWindow()) {
      plat::Device* d = nullptr;
      // The unique_ptr takes over the raw pointer only on success. Without a window or context it
      // stays null: the picture test skips, while the others play with no device.
      if (!plat::Failed(plat::CreateGlDevice(&d))) device.reset(d);
    }
    NQ_InitMovie(&plat::MainWindow(), kMovieNotifyMsg);
    NQ_SetMovieDevice(device.get());
  }
  void TearDown() override {
    // The movie goes first, while the device, the mixer and the virtual clock it uses still exist.
    // The global player and clock source are then put back, because both objects are members of
    // this fixture and die with it.
    NQ_ReleaseMovie();
    NQ_SetMovie(saved);
    device.reset();
    plat::MainAudio().Close();
    plat::SetClockSource(nullptr);
    m_tmp.reset();
  }
  // One frame of the application: messages to the player, the
  // acknowledgement, the update.
  void Frame() {
    plat::ClockFrameTick();
    plat::Message m;
    while (plat::MainWindow().Peek(m))
      if (m.msg == kMovieNotifyMsg || m.msg == plat::kMsgPaint) NQ_MovieMsgProc(&plat::MainWindow(), m.msg, m.wParam, m.lParam);
    // The acknowledgement comes before the update so that a request seen this frame is acted on in
    // this frame, not the next.
    if (NQ_IsMovieStateChanged()) NQ_AckMovieState();
    NQ_UpdateMovie();
  }

  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
  plat::VirtualClock clock{50000};
  NQ_CDShow player;
  NQ_CDShow* saved = nullptr;
  std::unique_ptr<plat::Device> device;
};

TEST_F(MoviePlaybackTest, AClipPlaysItsLengthOnScreenWithSoundAndStopsItself) {
  if (!device) GTEST_SKIP() << "no OpenGL context";
  kit::MpegClip clip;  // 320 x 240, 2 s
  clip.colour = 0xFF20A040;
  clip.toneHz = 880;
  ASSERT_TRUE(kit::WriteMpegFile(clip, dir + "/data/movie/mv000.mpg"));

  // The last game frame the movie shows over.
  const uint32_t game = 0xFF402010;
  // Fills the screen with a known colour, so pixels outside the movie can be told from the clip
  // and from black.
  device->Clear(game, 1.0f, true, true);
  device->Present();

  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv000.mpg"));
  ASSERT_TRUE(NQ_PlayMovie());
  uint32_t start = plat::ClockMs();
  bool checkedPicture = false, checkedSound = false;
  uint32_t stopAt = 0;
  // Both flags are needed: playing drops to 0 as soon as the end is noticed, while busy stays up
  // until the graph is released. The limit of 300 frames keeps a clip that does not end from
  // hanging the test.
  for (int f = 0; f < 60 * 5 && NQ_IsMovieBusy() + NQ_IsMoviePlaying() > 0; ++f) {
    Frame();
    uint32_t elapsed = plat::ClockMs() - start;
    // Zero means not yet seen, so only the first frame after the end is recorded.
    if (!stopAt && !NQ_IsMoviePlaying()) stopAt = elapsed;
    if (!checkedPicture && elapsed >= 1000) {
      checkedPicture = true;
      std::vector<uint32_t> px;
      ASSERT_TRUE(device->ReadPixels(px));
      auto at = [&](int x, int y) { return px[size_t(y) * 800 + x]; };
      // A 320 x 240 picture centred in 800 x 600 covers x 240 to 559 and y 180 to 419. The samples
      // lie just inside and just outside those edges, so a shift or stretch of a few pixels fails.
      // The clip's tolerance is wider because its colour passes through lossy coding.
      EXPECT_TRUE(Near(at(400, 300), clip.colour, 10)) << std::hex << at(400, 300);
      EXPECT_TRUE(Near(at(241, 420 - 2), clip.colour, 10)) << std::hex << at(241, 418);
      EXPECT_TRUE(Near(at(558, 419), clip.colour, 10)) << std::hex << at(558, 419);
      EXPECT_TRUE(Near(at(238, 300), game, 2)) << std::hex << at(238, 300);
      EXPECT_TRUE(Near(at(400, 177), game, 2)) << std::hex << at(400, 177);
      EXPECT_TRUE(Near(at(562, 300), game, 2)) << std::hex << at(562, 300);
      EXPECT_TRUE(Near(at(400, 422), game, 2)) << std::hex << at(400, 422);
      EXPECT_TRUE(Near(at(10, 10), game, 2));
    }
    if (!checkedSound && elapsed >= 500) {
      checkedSound = true;
      // 2205 is a count of stereo frames, so the buffer holds twice as many samples, left and
      // right interleaved.
      std::vector<int16_t> pcm(size_t(2205) * 2);
      plat::MainAudio().Render(pcm.data(), 2205);
      int peak = 0;
      for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
      EXPECT_GT(peak, 4000) << "the movie's tone is in the mix";
    }
  }
  EXPECT_TRUE(checkedPicture);
  EXPECT_TRUE(checkedSound);
  // The end came as the notify message and stopped the player.
  EXPECT_GE(stopAt, 1950u);
  // The clip lasts 2000 ms; the margin covers whole frame steps and the delay before the end
  // message is handled.
  EXPECT_LE(stopAt, 2200u);
  EXPECT_EQ(NQ_GetMovieState(), kMovieStopping);
  EXPECT_EQ(NQ_IsMovieBusy(), 0u);
  EXPECT_EQ(player.Graph(), nullptr);
  EXPECT_FALSE(player.IsVideoShown());
}

TEST_F(MoviePlaybackTest, AMovieStoppedEarlyEndsAtOnceAndTheNextPlays) {
  kit::MpegClip clip;
  clip.frames = 250;  // 10 s
  clip.toneHz = 0;
  ASSERT_TRUE(kit::WriteMpegFile(clip, dir + "/data/movie/mv100.mpg"));
  clip.frames = 25;
  ASSERT_TRUE(kit::WriteMpegFile(clip, dir + "/data/movie/mv101.mpg"));
  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv100.mpg"));
  // Moves this movie off centre so that the next load can show the position was not carried over.
  ASSERT_TRUE(NQ_SetMoviePosition(248, 200));
  ASSERT_TRUE(NQ_PlayMovie());
  for (int f = 0; f < 30; ++f) Frame();
  ASSERT_TRUE(NQ_StopMovie());
  // Twelve frames leave time for the acknowledgement, the hide, the delay before the graph stops
  // and its release.
  for (int f = 0; f < 12; ++f) Frame();
  EXPECT_EQ(player.Graph(), nullptr);
  EXPECT_EQ(NQ_IsMovieBusy(), 0u);

  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv101.mpg"));
  EXPECT_EQ(player.VideoPlacement().x, 240) << "centred again";
  ASSERT_TRUE(NQ_PlayMovie());
  int frames = 0;
  while (NQ_IsMoviePlaying() && frames < 300) {
    Frame();
    ++frames;
  }
  // 25 pictures at 25 a second last one second, about 60 frames of the application, plus one for
  // the start.
  EXPECT_NEAR(frames, 61, 6);
}

TEST_F(MoviePlaybackTest, AMissingOrDamagedFileIsAFailedLoadAndTheGameGoesOn) {
  kit::MpegClip clip;
  std::vector<uint8_t> good = kit::WriteMpeg(clip);
  std::vector<uint8_t> damaged(good.begin(), good.begin() + 64);
  // The first 8 bytes stay intact, so the file still begins like a real clip and the damage shows
  // only further in.
  for (size_t i = 8; i < damaged.size(); ++i) damaged[i] ^= 0xA5;
  FILE* f = std::fopen((dir + "/data/movie/bad.mpg").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(damaged.data(), 1, damaged.size(), f);
  std::fclose(f);
  // The three cases are a file that does not exist, one that is damaged, and a folder in place of
  // a file.
  for (const char* path : {"data\\movie\\none.mpg", "data\\movie\\bad.mpg", "data\\movie"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(NQ_LoadMovie(path));
    EXPECT_EQ(NQ_GetMovieState(), kMovieLoadFailed);
    EXPECT_FALSE(NQ_PlayMovie());
    EXPECT_EQ(NQ_IsMoviePlaying(), 0u);
    EXPECT_EQ(NQ_IsMovieBusy(), 0u);
    for (int i = 0; i < 5; ++i) Frame();
  }
}

TEST_F(MoviePlaybackTest, TheSampleInstallationHoldsEveryClipTheScreensPlay) {
  const char* sampleDir = std::getenv("VARROW_SAMPLE_DIR");
  if (!sampleDir) GTEST_SKIP() << "no sample installation";
  plat::SetBaseFolder(sampleDir);
  if (!plat::IsDirectory("data\\movie")) GTEST_SKIP() << "sample installation not built";
  std::vector<std::string> names = {"mv000"};
  char name[16];
  // Gives mv100 to mv107 and mv200 to mv207; with mv000 and mv303 to mv305 that makes 20 clips.
  for (int n : {100, 200})
    for (int i = 0; i < 8; ++i) {
      std::snprintf(name, sizeof name, "mv%03d", n + i);
      names.push_back(name);
    }
  for (int n = 303; n <= 305; ++n) {
    std::snprintf(name, sizeof name, "mv%03d", n);
    names.push_back(name);
  }
  uint32_t first = 0;
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    // Declared before the decoder, which is given its address: locals are destroyed in reverse
    // order, so the decoder goes first.
    plat::MixerMovieAudio out(plat::MainAudio());
    plat::VideoDecoder d;
    ASSERT_TRUE(d.Open("data\\movie\\" + n + ".mpg", &out));
    EXPECT_EQ(d.Width(), 320);
    EXPECT_EQ(d.Height(), 240);
    EXPECT_TRUE(d.HasAudio());
    d.Tick(0);  // the first picture shows
    uint32_t serial = 0;
    const uint32_t* px = d.LockFrame(&serial);
    // The middle of row 120 in a 320-wide picture. It is copied out before the unlock, after which
    // the pointer must not be used.
    uint32_t centre = px ? px[120 * 320 + 160] : 0;
    d.UnlockFrame();
    EXPECT_EQ(serial, 1u);
    if (n == names[0])
      first = centre;
    else
      EXPECT_FALSE(Near(centre, first, 16)) << "each clip looks its own";
  }
}

}  // namespace
