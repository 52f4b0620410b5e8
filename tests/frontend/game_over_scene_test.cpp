// Scene 10 on the manual clock, the recording device and the offline
// mixer, in a fixture installation with the picture and music 8.
#include "frontend/game_over_scene.h"

#include <gtest/gtest.h>

#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/sound_system.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "frontend/scene_creators.h"
#include "platform/input_state.h"
#include "platform/recording_device.h"
#include "tests/engine/sound_fixture.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/scene_services.h"
#include "tests/kit/vlt_writer.h"
#include "tests/kit/wav_writer.h"

namespace {

constexpr uint8_t kEnter = 0x1C;

class GameOverSceneTest : public SoundFixture {
protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // The clock is set before the sound system and the services start, so both begin at the same
    // time.
    clock.ms = 5000;
    // One second of mono at a constant level is all the music the scene needs here.
    Write("bgm\\08.wav", kit::Pcm16Wav(1, 22050, std::vector<int16_t>(22050, 4000)));
    ASSERT_NE(Start(), nullptr);
    kit::SceneServices::Options o;
    o.textures = 64;
    o.quads = 64;
    // Sharing the sound fixture's clock lets scene and sound advance together; each Frame() moves
    // both.
    o.clock = &clock;
    o.clockMs = clock.ms;
    ASSERT_TRUE(services.Start(o));
  }
  void TearDown() override {
    // Taken down in the reverse of the set-up order: the scene, then the services, then the sound
    // it was playing through.
    if (scene) {
      kit::SceneServices::StopScene(*scene);
      DestroyGameOverScene(scene);
    }
    services.Stop();
    SoundFixture::TearDown();
  }
  // Kept out of SetUp so that the test without a picture can run with no archive at all.
  void WritePicture() {
    plat::MakeDirectory("data");
    kit::VltWriter vlt;
    vlt.Add("bg\\bg216.png", kit::SolidPng(800, 600, 0xFF804020));
    ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\data.vlt")));
  }
  void MakeScene() {
    scene = static_cast<GameOverScene*>(CreateGameOverScene(10));
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(services.StartScene(*scene), 0u);
  }
  // One frame, then the clock moves on by ms.
  void Frame(uint32_t ms = 0, bool key = false) {
    // There is no release before the press here, so a key counts as new only if the frame before
    // ran without it.
    plat::Input().keys[kEnter] = key ? 0x80 : 0;
    NQ_UpdateInput(kInputUpdateDevices);
    ASSERT_EQ(scene->FrameMove(), 0u);
    NQ_UpdateSound();
    // The time is added after the scene has run, so tests that need an exact moment add to
    // clock.ms first and then call Frame().
    clock.ms += ms;
  }
  // Frames until the scene reaches state, at most `limit` of them.
  void RunTo(uint32_t state, uint32_t ms, uint32_t limit = 100) {
    for (uint32_t i = 0; i < limit && scene->m_State != state; ++i) Frame(ms);
    ASSERT_EQ(scene->m_State, state);
  }
  uint32_t Colour() {
    uint32_t c[4] = {};
    if (!scene->m_pPicture) {
      // Reports the missing picture as a test failure instead of crashing on the null pointer.
      ADD_FAILURE() << "no picture";
      return 0;
    }
    scene->m_pPicture->GetColours(&c[0], &c[1], &c[2], &c[3]);
    return c[0];
  }
  uint32_t Requested() {
    uint32_t req = 0, id = 0;
    scene->GetRequest(&req);
    scene->GetRequestedScene(&id);
    return req ? id : 0xFFFFFFFF;
  }

  kit::SceneServices services;
  // References into services, which is declared first because members are initialised in that
  // order.
  plat::RecordingDevice& dev = services.dev;
  GraphicsSystem*& graph = services.graph;
  GameOverScene* scene = nullptr;
};

TEST_F(GameOverSceneTest, PictureFadesInHoldsFadesOutAndTheTitleFollows) {
  WritePicture();
  MakeScene();
  Frame();  // set-up
  ASSERT_NE(scene->m_pPicture, nullptr);
  EXPECT_EQ(scene->m_pPicture->Width(), 800);
  EXPECT_EQ(scene->m_pPicture->Height(), 600);
  float x = -1, y = -1, z = -1;
  scene->m_pPicture->GetPosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(x, 0);
  EXPECT_FLOAT_EQ(y, 0);
  EXPECT_FLOAT_EQ(z, 0.4f);
  EXPECT_EQ(scene->m_pPicture->IsShown(), 1u);
  EXPECT_EQ(Colour(), 0x00FFFFFFu);

  Frame();  // music
  EXPECT_STREQ(scene->Sound().m_szBgmPath, "bgm\\08.wav");
  EXPECT_TRUE(NQ_IsSoundPlaying(4));
  // State 3 is the last stop before the fade, so the 100 ms steps used to get there do not count
  // towards it.
  RunTo(3, 100);
  EXPECT_EQ(Colour(), 0x00FFFFFFu);

  Frame();  // the fade-in starts now
  ASSERT_EQ(scene->m_State, 4u);
  clock.ms += 500;
  Frame();
  EXPECT_EQ(Colour(), 0x7FFFFFFFu);  // 255 * 500 / 1000
  // What is drawn carries the colour.
  dev.Clear();
  // The device was cleared just before, so the last recorded draw can only come from this pass.
  scene->Render();
  graph->Render();
  ASSERT_FALSE(dev.LastDrawTL().empty());
  EXPECT_EQ(dev.LastDrawTL()[0].colour, 0x7FFFFFFFu);

  clock.ms += 500;
  Frame();
  EXPECT_EQ(scene->m_State, 5u);
  EXPECT_EQ(Colour(), 0xFFFFFFFFu);

  // The hold is timed from this frame: at 14999 ms the scene is still in state 6, and at 15000 it
  // moves on.
  Frame();  // hold
  clock.ms += 14999;
  Frame();
  EXPECT_EQ(scene->m_State, 6u);
  clock.ms += 1;
  Frame();
  EXPECT_EQ(scene->m_State, 7u);
  EXPECT_TRUE(NQ_IsSoundPlaying(4));

  Frame();  // fade-out
  clock.ms += 250;
  Frame();
  // The part taken away is what gets rounded down: 63.75 becomes 63, and 255 - 63 = 192 is 0xC0.
  EXPECT_EQ(Colour(), 0xC0FFFFFFu);  // 255 - 255 * 250 / 1000, rounded down
  clock.ms += 750;
  Frame();
  EXPECT_EQ(scene->m_State, 9u);
  EXPECT_EQ(Colour(), 0x00FFFFFFu);
  EXPECT_EQ(Requested(), 0xFFFFFFFFu);

  Frame();  // music stops
  // The clock stands still here, so the last states have to pass by frames alone.
  RunTo(0, 0, 3);
  EXPECT_EQ(Requested(), 1u);
  EXPECT_EQ(scene->m_pPicture->IsShown(), 0u);
}

TEST_F(GameOverSceneTest, DecisionKeyEndsEachPhaseAtItsNextStep) {
  WritePicture();
  MakeScene();
  // Stopping in state 3 makes the first frame of the loop the one that enters state 4.
  RunTo(3, 100);
  struct Phase {
    uint32_t state, nextState, colour;
  } phases[] = {{4, 5, 0xFFFFFFFF}, {6, 7, 0xFFFFFFFF}, {8, 9, 0x00FFFFFF}};
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.state);
    Frame(10);  // the phase starts
    ASSERT_EQ(scene->m_State, p.state);
    // The key takes effect in two steps: this frame keeps the state, and the next one, without the
    // key, moves on with the phase's final colour. The frames without it also make the press in
    // the following phase a new one.
    Frame(10, true);
    EXPECT_EQ(scene->m_State, p.state);
    Frame(10);
    EXPECT_EQ(scene->m_State, p.nextState);
    EXPECT_EQ(Colour(), p.colour);
  }
  RunTo(0, 0, 3);
  EXPECT_EQ(Requested(), 1u);
}

TEST_F(GameOverSceneTest, FromOneColourTheNextFadeStartsWhereTheLastEnded) {
  WritePicture();
  MakeScene();
  RunTo(4, 100);
  clock.ms += 300;
  // Had the colour stayed where 300 ms put it, alpha would be 255 * 300 / 1000 = 76, or 0x4C, and
  // the hold would start from there with a visible jump.
  Frame(0, true);  // cut at 300 ms: the fade jumps to its target
  Frame();
  EXPECT_EQ(scene->m_Fade.from, 0xFFFFFFFFu);
  EXPECT_EQ(Colour(), 0xFFFFFFFFu);
}

TEST_F(GameOverSceneTest, MissingPictureStillEndsAtTheTitle) {
  MakeScene();  // no data.vlt at all
  Frame();
  EXPECT_EQ(scene->m_pPicture, nullptr);
  EXPECT_EQ(scene->m_pTexture, nullptr);
  // 100 frames of 500 ms are 50 seconds, more than both one-second fades and the 15-second hold
  // together.
  for (int i = 0; i < 100 && Requested() != 1; ++i) Frame(500);
  EXPECT_EQ(Requested(), 1u);
  // Drawing with no picture must be harmless too.
  scene->Render();
}

// The distance covered is rounded down in either direction. At 999 of 1000, alpha rising from 0
// reaches 254 (0xFE). At the halfway point, alpha falling from 255 loses 127 and is 0x80, red
// rising to 255 is 0x7F, and blue falls from 0x80 to 0x40. A duration of 0 gives the target at
// once, with no division.
TEST(ColourTweenTest, ChannelsMoveSeparatelyUpAndDown) {
  struct Case {
    uint32_t from, to, elapsed, duration, expect;
  } cases[] = {
      {0x00FFFFFF, 0xFFFFFFFF, 0, 1000, 0x00FFFFFF},
      {0x00FFFFFF, 0xFFFFFFFF, 999, 1000, 0xFEFFFFFF},
      {0xFF000080, 0x00FF0000, 500, 1000, 0x807F0040},
      {0x12345678, 0x87654321, 1000, 1000, 0x87654321},
      {0x12345678, 0x87654321, 5, 0, 0x87654321},
      {0x00FFFFFF, 0xFFFFFFFF, 15000, 15000, 0xFFFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(TweenColour(c.from, c.to, c.elapsed, c.duration), c.expect) << c.elapsed;
}

}  // namespace
