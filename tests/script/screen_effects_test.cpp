// The screen effects on the manual clock: the colour fade both ways, the
// pulse's triangle wave, and the quake moving the scene's background and
// characters and putting them back.
#include "script/screen_effects.h"

#include <cmath>

#include "platform/random.h"
#include "script/background_layer.h"
#include "script/chara_layer.h"
#include "tests/script/story_layers_fixture.h"

namespace {

// Drives the screen effects by setting the clock by hand, calling FrameMove and reading back what
// was drawn or where the layers stand. EffectsTest works on an instance of its own and looks at
// the covering sprites of fades and pulses. QuakeTest needs a full scene, because a quake moves
// the scene's background and characters, and it uses the scene's own effects object. Fades and
// quakes shut each other out, while a pulse runs beside a fade.
class EffectsTest : public story_test::LayerFixture {
protected:
  void SetUp() override {
    LayerFixture::SetUp();
    fx = ScreenEffects::Create(graph);
    ASSERT_NE(fx, nullptr);
  }
  void TearDown() override {
    // Released before the base fixture is torn down, since the effects were created on that
    // fixture's graph.
    ScreenEffects::Release(fx);
    LayerFixture::TearDown();
  }
  ScreenEffects* fx = nullptr;
};

TEST_F(EffectsTest, FadeToBlackThenBackReusesTheCoveringSprite) {
  ASSERT_EQ(fx->StartColourFade(0, 0, 0, 1, 1000, 0), 1u);
  EXPECT_EQ(fx->IsColourFading(), 1u);
  EXPECT_EQ(fx->StartColourFade(255, 255, 255, 1, 10, 0), 0u);  // one at a time
  // A running fade also refuses a quake, and the refused call must leave the fade as it was for
  // the steps below.
  EXPECT_EQ(fx->StartQuake(30, 1, 100), 0u);
  struct Step {
    uint32_t ms, alpha;
  };
  // Alpha is elapsed time times 255 over the duration, cut to a whole number: 500 ms of 1000 gives
  // 127.5, so 127, and 999 ms gives 254.
  for (Step s : {Step{0, 0}, Step{500, 127}, Step{999, 254}, Step{1000, 255}}) {
    SCOPED_TRACE(s.ms);
    clock.ms = 10000 + s.ms;
    ASSERT_EQ(fx->FrameMove(), 0u);
    auto q = Draw(fx);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].colour, s.alpha << 24);
    EXPECT_NEAR(q[0].depth, 0.45f, 1e-6);
    EXPECT_NEAR(q[0].w, 800, 0.01f);
    EXPECT_NEAR(q[0].h, 600, 0.01f);
  }
  EXPECT_EQ(fx->IsColourFading(), 0u);
  // A finished fade to a colour keeps its sprite, so the screen stays covered until a fade back
  // takes the same sprite over.
  Sprite* cover = fx->FadeSprite();
  ASSERT_NE(cover, nullptr);

  // Back from black: starts opaque at once, ends with the sprite gone.
  ASSERT_EQ(fx->StartColourFade(0, 0, 0, 0, 400, 0.2f), 1u);
  EXPECT_EQ(fx->FadeSprite(), cover);
  auto q = Draw(fx);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].colour, 0xFF000000u);
  EXPECT_NEAR(q[0].depth, 0.2f, 1e-6);
  clock.ms += 100;
  fx->FrameMove();
  // After 100 of 400 ms the share is 63.75, cut to 63 before it is taken from 255, which leaves
  // 192. Cutting after the subtraction would give 191.
  EXPECT_EQ(Draw(fx)[0].colour, (255u - 63u) << 24);
  PressEnter();  // the key jumps to the end: clear, sprite freed
  fx->FrameMove();
  EXPECT_EQ(fx->FadeSprite(), nullptr);
  EXPECT_TRUE(Draw(fx).empty());
}

// Alpha climbs to 128, not 255, over one half period and falls back over the next. At 99 ms it is
// 99 * 128 / 100, cut to 126; at 150 ms it is halfway down at 64, and at 250 ms it is rising
// again.
TEST_F(EffectsTest, PulseIsATriangleWaveUntilStopped) {
  ASSERT_EQ(fx->StartPulse(0, 0, 255, 100), 1u);
  EXPECT_EQ(fx->StartPulse(255, 0, 0, 100), 0u);
  struct Step {
    uint32_t ms, alpha;
  };
  // Each frame's clock; the phase flips on the frame that reaches 100 ms.
  for (Step s : {Step{0, 0}, Step{50, 64}, Step{99, 126}, Step{100, 128}, Step{150, 64}, Step{200, 0},
                 Step{250, 64}}) {
    SCOPED_TRACE(s.ms);
    clock.ms = 10000 + s.ms;
    ASSERT_EQ(fx->FrameMove(), 0u);
    auto q = Draw(fx);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].colour, s.alpha << 24 | 0x0000FFu);
    EXPECT_NEAR(q[0].depth, 0.45f, 1e-6);
  }
  // Keys do not touch it, and fades run beside it.
  PressEnter();
  ASSERT_EQ(fx->StartColourFade(255, 255, 255, 1, 100, 0), 1u);
  fx->FrameMove();
  EXPECT_EQ(fx->IsPulsing(), 1u);
  fx->StopPulse();
  // A second stop finds no pulse and must change nothing.
  fx->StopPulse();
  EXPECT_EQ(fx->PulseSprite(), nullptr);
  // The fade to white leaves its cover in place even when the key has ended it, so one quad
  // remains.
  EXPECT_EQ(Draw(fx).size(), 1u);  // the fade's sprite alone
}

// A half period of 0 could divide by zero or flip the phase without end. The pulse is still
// accepted, and must draw one fully clear quad per frame for about two seconds of uneven frame
// times.
TEST_F(EffectsTest, PulseOfZeroHalfPeriodStaysClear) {
  ASSERT_EQ(fx->StartPulse(0, 0, 255, 0), 1u);
  for (int f = 0; f < 120; ++f) {
    clock.ms += f % 3 ? 16 : 17;
    ASSERT_EQ(fx->FrameMove(), 0u);
    const auto drawn = Draw(fx);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(Alpha(drawn[0].colour), 0u) << "frame " << f;
  }
}

class QuakeTest : public story_test::LayerFixture {
protected:
  void SetUp() override {
    LayerFixture::SetUp();
    AddPicture("bg\\room.png", 80, 60, 0xFF808080);
    AddPicture("chara\\a.png", 20, 40, 0xFFFF0000);
    WriteArchive();
    MakeScene();
    ASSERT_EQ(scene->m_pBG->LoadBG("room"), 0u);
    // A position away from the origin, so that putting the background back at 0, 0 would show up
    // as an error.
    scene->m_pBG->SetPos(5, 7);
    scene->m_pBG->FadeIn(0, 0);
    for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(scene->LoadCharaAt(i, "a", i), 0u);
    scene->ShowAllCharas(0, 0);
    scene->FrameMove();
    // A fixed seed makes the shake the same on every run, so the count of moved frames below does
    // not hang on luck.
    plat::Srand(1);
  }
  // Fills x and y pairs: the background first, then character layers 0 to 2.
  void Positions(float out[8]) {
    scene->m_pBG->GetPos(&out[0], &out[1]);
    for (uint32_t i = 0; i < 3; ++i) scene->GetCharaLayerPos(i, &out[2 + 2 * i], &out[3 + 2 * i]);
  }
};

TEST_F(QuakeTest, ShakesEveryLayerByOneOffsetWithinTheFallingRangeThenPutsThemBack) {
  ScreenEffects* fx = scene->m_pEffects;
  // A duration of zero or less is refused, and the effects stay free for the real quake that
  // follows.
  EXPECT_EQ(fx->StartQuake(30, ScreenEffects::kQuakeX, 0), 0u);
  EXPECT_EQ(fx->StartQuake(30, ScreenEffects::kQuakeX, -5), 0u);
  ASSERT_EQ(fx->StartQuake(30, ScreenEffects::kQuakeX, 1000), 1u);
  EXPECT_EQ(fx->StartColourFade(0, 0, 0, 1, 10, 0), 0u);
  // The characters were loaded at places 0, 1 and 2, which stand at x 0, 400 and 200, so the
  // values do not rise with the layer number.
  const float saved[8] = {5, 7, 0, 0, 400, 0, 200, 0};
  int moved = 0;
  for (uint32_t t = 0; t < 1000; t += 20) {
    clock.ms = 10000 + t;
    ASSERT_EQ(fx->FrameMove(), 0u);
    float p[8];
    Positions(p);
    const float dx = p[0] - saved[0];
    const int32_t m = int32_t(30.0f / 1000 * float(1000 - t));
    // The range shrinks with the time left, and the offset stays below it: at 500 ms m is 15 and
    // the limit 14. At 980 ms m is 0.6 cut to 0, and the layers must stand still.
    EXPECT_LE(std::fabs(dx), float(m > 0 ? m - 1 : 0)) << t;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(p[2 * i] - saved[2 * i], dx) << t;  // the same offset for every layer
      EXPECT_EQ(p[2 * i + 1], saved[2 * i + 1]) << t;  // horizontal only
    }
    moved += dx != 0;
  }
  EXPECT_GT(moved, 10);
  clock.ms = 11000;
  fx->FrameMove();
  EXPECT_EQ(fx->IsQuaking(), 0u);
  float p[8];
  Positions(p);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i], saved[i]) << i;
}

TEST_F(QuakeTest, DecisionKeyPutsTheLayersBackAtOnce) {
  ScreenEffects* fx = scene->m_pEffects;
  ASSERT_EQ(fx->StartQuake(30, ScreenEffects::kQuakeX | ScreenEffects::kQuakeY, 5000), 1u);
  clock.ms += 10;
  fx->FrameMove();
  PressEnter();
  fx->FrameMove();
  EXPECT_EQ(fx->IsQuaking(), 0u);
  float p[8];
  Positions(p);
  EXPECT_EQ(p[0], 5.0f);
  EXPECT_EQ(p[1], 7.0f);
  EXPECT_EQ(p[4], 400.0f);
}

// Huge, negative and not-a-number amplitudes must still give offsets of at most 799, one less than
// the screen width of 800.
TEST_F(QuakeTest, AmplitudesBeyondTheScreenStayWithinIt) {
  ScreenEffects* fx = scene->m_pEffects;
  for (float amplitude : {1e30f, -1e30f, std::nanf("")}) {
    SCOPED_TRACE(amplitude);
    ASSERT_EQ(fx->StartQuake(amplitude, ScreenEffects::kQuakeX | ScreenEffects::kQuakeY, 100), 1u);
    for (int f = 0; f < 5; ++f) {
      clock.ms += 10;
      ASSERT_EQ(fx->FrameMove(), 0u);
      float p[8];
      Positions(p);
      EXPECT_LE(std::fabs(p[0] - 5), 799.0f);
      EXPECT_LE(std::fabs(p[1] - 7), 799.0f);
    }
    // The five frames used 50 of the 100 ms. This step ends the quake, without which the next
    // amplitude's StartQuake would be refused.
    clock.ms += 100;
    fx->FrameMove();
    float p[8];
    Positions(p);
    EXPECT_EQ(p[0], 5.0f);
  }
}

}  // namespace
