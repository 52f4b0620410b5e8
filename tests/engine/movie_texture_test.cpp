// The movie-to-texture renderer: idle hook, texture and sprite on a
// recording device, format fallback, failures, and a kit clip through the
// real decoder that ends by itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "engine/movie_graph.h"
#include "engine/movie_texture.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/recording_device.h"
#include "tests/kit/mpeg_writer.h"
#include "tests/kit/temp_dir.h"

namespace {

// The shared state between a test and the graph it plays through: the test sets the inputs (load
// failure, events, pixels), and the graph reports back through the two counters. The renderer
// makes and destroys the graph itself, so the test reaches it only by way of g_script.
struct Script {
  bool failLoad = false;
  std::deque<int32_t> events;
  // One 320 by 240 picture of 32-bit ARGB, row after row with the top row first, so pixel (x, y)
  // is at y * 320 + x.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(320) * 240, 0xFF336699u);
  // Handed out with each locked picture. No test changes it, so the renderer is offered the same
  // picture number every time.
  uint32_t serial = 1;
  // Graphs constructed and not yet destroyed; 0 after a stop or a failed start proves that the
  // renderer let go of its graph.
  int alive = 0;
  int runs = 0;
};
Script* g_script = nullptr;

class ScriptGraph final : public MovieGraph {
public:
  ScriptGraph() { ++g_script->alive; }
  ~ScriptGraph() override { --g_script->alive; }
  int32_t VideoWidth() const override { return 320; }
  int32_t VideoHeight() const override { return 240; }
  void Run() override { ++g_script->runs; }
  void Pause() override {}
  void Stop() override {}
  void Rewind() override {}
  bool IsSettled() override { return true; }
  // Hands out one queued event per call and returns false once the queue is empty, so a caller
  // that drains events in a loop comes to an end.
  bool GetEvent(int32_t* code) override {
    if (g_script->events.empty()) return false;
    *code = g_script->events.front();
    g_script->events.pop_front();
    return true;
  }
  void Tick() override {}
  const uint32_t* LockPicture(uint32_t* serial) override {
    *serial = g_script->serial;
    return g_script->pixels.data();
  }
  void UnlockPicture() override {}
};

// Ignores the path and parameters, which is why the tests can name a movie file that doesn't
// exist. A null result plays the part of a movie that can't be loaded.
std::unique_ptr<MovieGraph> ScriptFactory(const char*, const MovieGraphParams&) {
  if (g_script->failLoad) return nullptr;
  return std::make_unique<ScriptGraph>();
}

class MovieTextureTest : public ::testing::Test {
protected:
  void SetUp() override {
    plat::SetMessageBoxesToStderr(true);
    g_script = &script;
    // The factory must be in place before a test starts a movie, and g_script before the factory
    // can run, since the graph's constructor already counts itself there.
    NQ_SetMovieGraphFactory(&ScriptFactory);
    device.caps.maxTextureWidth = device.caps.maxTextureHeight = 1024;
  }
  void TearDown() override {
    // The movie is released first because the graph's destructor writes to g_script, which is
    // cleared last. The device is taken away as well, since it is a member of the fixture and dies
    // with it.
    ReleaseMovieTexture();
    SetMovieTextureDevice(nullptr, nullptr, nullptr);
    NQ_SetMovieGraphFactory(nullptr);
    g_script = nullptr;
  }
  Script script;
  plat::RecordingDevice device;
  int handle = 0;
};

TEST_F(MovieTextureTest, TheHookDoesNothingWhileNothingRuns) {
  EXPECT_EQ(UpdateMovieTexture(), 1);
  ASSERT_EQ(SetMovieTextureDevice(nullptr, &handle, &device), 1);
  EXPECT_EQ(device.GetTextureStageState(0, plat::TSS::AlphaOp), uint32_t(plat::kTopDisable));
  // Setting the device up makes calls of its own, so they are dropped here and the list shows only
  // what the idle hook does.
  device.Clear();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(UpdateMovieTexture(), 1);
  EXPECT_TRUE(device.events.empty());
  EXPECT_EQ(IsMovieTextureRunning(), 0);
}

TEST_F(MovieTextureTest, APictureIsCopiedUprightAndDrawnAtItsPositionUntilTheEnd) {
  ASSERT_EQ(SetMovieTextureDevice(nullptr, &handle, &device), 1);
  script.pixels[0] = 0xFF0000FFu;                    // top-left
  script.pixels[size_t(239) * 320 + 319] = 0xFFFF0000u;  // bottom-right
  ASSERT_EQ(StartMovieTexture("data\\movie\\x.mpg", 100, 50, 1), 0u);
  EXPECT_EQ(IsMovieTextureRunning(), 1);
  EXPECT_EQ(script.runs, 1);
  const MovieTextureRecord& rec = GetMovieTextureRecord();
  EXPECT_EQ(rec.flags, kMovieTexRunning | kMovieTexOption);
  ASSERT_NE(rec.texture, nullptr);
  // The 320 by 240 picture sits in a texture with power-of-two sides, 512 by 256, so the picture
  // covers just a part of it and the texture coordinates below stop short of 1.
  EXPECT_EQ(rec.texture->Width(), 512u);
  EXPECT_EQ(rec.texture->Height(), 256u);
  EXPECT_EQ(rec.texture->Format(), plat::TexFormat::A8R8G8B8);

  uint32_t blendBefore = device.GetRenderState(plat::RS::AlphaBlendEnable);
  device.Clear();
  EXPECT_EQ(UpdateMovieTexture(), 1);
  std::vector<plat::TLVertex> v = device.LastDrawTL();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[0].x, 100);
  EXPECT_FLOAT_EQ(v[0].y, 50);
  // The sprite is drawn at the size of the picture: 100 + 320 = 420 across and 50 + 240 = 290
  // down. Vertex 0 is the top-left corner and vertex 3 the bottom-right.
  EXPECT_FLOAT_EQ(v[3].x, 420);
  EXPECT_FLOAT_EQ(v[3].y, 290);
  EXPECT_FLOAT_EQ(v[3].u, 320.0f / 512);
  EXPECT_FLOAT_EQ(v[3].v, 240.0f / 256);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(device.LastDraw()->texture[0], rec.texture);
  EXPECT_EQ(device.GetRenderState(plat::RS::AlphaBlendEnable), blendBefore) << "states put back";
  EXPECT_EQ(rec.flags & kMovieTexFrameReady, 0) << "drawn";

  void* bits = nullptr;
  uint32_t pitch = 0;
  ASSERT_EQ(rec.texture->Lock(&bits, &pitch), plat::kOk);
  auto* px = static_cast<uint32_t*>(bits);
  EXPECT_EQ(px[0], 0xFF0000FFu);
  // The pitch is in bytes and may be wider than the picture, so the row step is pitch / 4 texels
  // and not 320. With the two marked corners, a flipped or mirrored copy would fail here.
  EXPECT_EQ(px[size_t(239) * (pitch / 4) + 319], 0xFFFF0000u);
  EXPECT_EQ(px[5], 0xFF336699u);
  rec.texture->Unlock();

  // The end is noticed inside the next update, which releases graph and texture by itself; the
  // test makes no stop call.
  script.events.push_back(MovieGraph::kEventComplete);
  UpdateMovieTexture();
  EXPECT_EQ(IsMovieTextureRunning(), 0);
  EXPECT_EQ(script.alive, 0);
  EXPECT_EQ(device.LiveTextures(), 0);
  EXPECT_EQ(GetMovieTextureRecord().texture, nullptr);
  EXPECT_EQ(GetMovieTextureRecord().flags, 0);
  device.Clear();
  UpdateMovieTexture();
  EXPECT_TRUE(device.draws.empty());
}

TEST_F(MovieTextureTest, FallsBackTo16BitTexturesAndConvertsThePixels) {
  device.formatSupported[size_t(plat::TexFormat::A8R8G8B8)] = false;
  ASSERT_EQ(SetMovieTextureDevice(nullptr, &handle, &device), 1);
  ASSERT_EQ(StartMovieTexture("data\\movie\\x.mpg", 0, 0, 0), 0u);
  const MovieTextureRecord& rec = GetMovieTextureRecord();
  ASSERT_NE(rec.texture, nullptr);
  EXPECT_EQ(rec.texture->Format(), plat::TexFormat::A1R5G5B5);
  EXPECT_EQ(rec.flags, kMovieTexRunning);
  UpdateMovieTexture();
  void* bits = nullptr;
  uint32_t pitch = 0;
  ASSERT_EQ(rec.texture->Lock(&bits, &pitch), plat::kOk);
  // Each 8-bit channel keeps its top five bits and alpha becomes the top bit. For 0xFF336699 that
  // is 6, 12 and 19, giving 0x8000 | 0x1800 | 0x0180 | 0x0013 = 0x9993.
  EXPECT_EQ(static_cast<uint16_t*>(bits)[0], 0x8000 | (0x33 >> 3) << 10 | (0x66 >> 3) << 5 | (0x99 >> 3));
  rec.texture->Unlock();
}

// Goes through the failures in turn on one fixture: no device, no graph, no texture. Each must
// leave the renderer idle enough for the start at the end to succeed.
TEST_F(MovieTextureTest, FailedStartsLeaveNothingRunning) {
  EXPECT_NE(StartMovieTexture("data\\movie\\x.mpg", 0, 0, 0), 0u) << "no device";
  ASSERT_EQ(SetMovieTextureDevice(nullptr, &handle, &device), 1);
  script.failLoad = true;
  EXPECT_NE(StartMovieTexture("data\\movie\\x.mpg", 0, 0, 0), 0u);
  EXPECT_EQ(IsMovieTextureRunning(), 0);
  script.failLoad = false;
  device.failCreateTexture = true;
  EXPECT_NE(StartMovieTexture("data\\movie\\x.mpg", 0, 0, 0), 0u);
  EXPECT_EQ(IsMovieTextureRunning(), 0);
  EXPECT_EQ(script.alive, 0);
  EXPECT_EQ(GetMovieTextureRecord().flags, 0);
  // Without the handle nothing is drawn.
  device.failCreateTexture = false;
  SetMovieTextureDevice(nullptr, nullptr, &device);
  ASSERT_EQ(StartMovieTexture("data\\movie\\x.mpg", 0, 0, 0), 0u);
  device.Clear();
  UpdateMovieTexture();
  EXPECT_TRUE(device.draws.empty());
}

TEST_F(MovieTextureTest, AKitClipThroughTheDecoderPlaysOnceAndEnds) {
  // Drops the scripted factory so that the start below goes through the real decoder.
  NQ_SetMovieGraphFactory(nullptr);
  kit::TempDir tmp(kit::TempDir::AsBase, "movie-texture");
  const std::string& dir = tmp.Path();
  kit::MpegClip clip;
  clip.frames = 25;
  clip.colour = 0xFF8040C0;
  ASSERT_TRUE(kit::WriteMpegFile(clip, dir + "/clip.mpg"));
  plat::VirtualClock clock(777);
  plat::SetClockSource(&clock);
  ASSERT_TRUE(plat::MainAudio().OpenOffline());
  ASSERT_EQ(SetMovieTextureDevice(nullptr, &handle, &device), 1);
  ASSERT_EQ(StartMovieTexture("clip.mpg", 10, 20, 0), 0u);
  int frames = 0;
  bool looked = false;
  // The limit of 600 keeps a clip that never reports its end from hanging the test; the frame
  // count check below then fails instead.
  while (IsMovieTextureRunning() && frames < 600) {
    clock.FrameTick();
    UpdateMovieTexture();
    ++frames;
    // Update 30 is about half way through the expected 60, when a picture has been decoded and the
    // texture still exists.
    if (!looked && frames == 30) {
      looked = true;
      const MovieTextureRecord& rec = GetMovieTextureRecord();
      void* bits = nullptr;
      uint32_t pitch = 0;
      ASSERT_EQ(rec.texture->Lock(&bits, &pitch), plat::kOk);
      uint32_t c = static_cast<uint32_t*>(bits)[size_t(120) * (pitch / 4) + 160];
      rec.texture->Unlock();
      // MPEG coding is lossy and goes through another colour space, so each channel may be off by
      // up to 8.
      EXPECT_NEAR(int((c >> 16) & 0xFF), 0x80, 8);
      EXPECT_NEAR(int((c >> 8) & 0xFF), 0x40, 8);
      EXPECT_NEAR(int(c & 0xFF), 0xC0, 8);
    }
  }
  EXPECT_TRUE(looked);
  EXPECT_NEAR(frames, 60, 4) << "one second of clip at 60 frames a second";
  EXPECT_EQ(device.LiveTextures(), 0);
  plat::MainAudio().Close();
  // The clock is a local of this test, so the global source must be reset before it goes out of
  // scope; TearDown runs after that.
  plat::SetClockSource(nullptr);
}

}  // namespace
