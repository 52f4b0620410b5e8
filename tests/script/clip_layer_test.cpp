// The clip layers' television flip on the manual clock: the scale at each
// phase boundary, the places of the first and second clip, keys, closing.
#include "script/clip_layer.h"

#include <cmath>

#include "tests/script/story_layers_fixture.h"

namespace {

// Two clip layers open and close like a television picture while the tests set the clock, and the
// sprite's scale and position are compared with values worked out from sines and cosines. Opening
// widens a thin line and then raises it to full height; closing runs the other way and ends by
// freeing the sprite. The layers share one flag telling that a second clip is shown, which decides
// where a first clip is placed.
constexpr double kRad = 3.14159265358979323846 / 180.0;
// The line's height is the sine of 2 degrees, about 0.035 of the picture, so it never reaches zero
// while the width changes.
const float kLine = float(std::sin(2 * kRad));

class ClipTest : public story_test::LayerFixture {
protected:
  void SetUp() override {
    LayerFixture::SetUp();
    AddPicture("clip\\c1.png", 200, 100, 0xFF0000FF);
    auto png = kit::SolidPng(200, 100, 0xFF0000FF);
    archive.Add("clip\\cut.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
    WriteArchive();
    clip[0] = ClipLayer::Create(graph);
    clip[1] = ClipLayer::Create(graph);
    ASSERT_TRUE(clip[0] && clip[1]);
  }
  void TearDown() override {
    ClipLayer::Release(clip[0]);
    ClipLayer::Release(clip[1]);
    LayerFixture::TearDown();
  }
  // Times are absolute offsets from start, not steps from the last call. A test that begins a new
  // phase moves start and the clock together.
  void At(ClipLayer* c, uint32_t ms) {
    clock.ms = start + ms;
    ASSERT_EQ(c->FrameMove(), 0u);
  }
  // Without a sprite this returns early and leaves the outputs alone, so callers preset them to
  // -1, which matches no expected scale.
  void Scale(ClipLayer* c, float* sx, float* sy) {
    ASSERT_NE(c->GetSprite(), nullptr);
    c->GetSprite()->GetScale(sx, sy);
  }
  ClipLayer* clip[2] = {};
  uint32_t start = 10000;
};

TEST_F(ClipTest, OpeningAndClosingScalesAtTheirBoundaries) {
  ASSERT_EQ(clip[0]->ShowClip("c1"), 0u);
  struct Step {
    uint32_t ms;
    float sx, sy;
  };
  // Up to 200 ms the width is the sine of 90 * t / 200 degrees; after that the height is the sine
  // of 2 + 88 * (t - 200) / 200. At 300 ms this is 46 degrees, at 400 ms 90, the full size.
  const Step opening[] = {
      {0, 0, kLine},
      {100, float(std::sin(45 * kRad)), kLine},
      {200, 1, kLine},  // a full-width line, still the first half
      {201, 1, float(std::sin((2 + 88.0 / 200 * 1) * kRad))},
      {300, 1, float(std::sin(46 * kRad))},
      {400, 1, 1},
  };
  for (const Step& s : opening) {
    SCOPED_TRACE(s.ms);
    At(clip[0], s.ms);
    float sx = -1, sy = -1;
    Scale(clip[0], &sx, &sy);
    EXPECT_NEAR(sx, s.sx, 1e-5);
    EXPECT_NEAR(sy, s.sy, 1e-5);
  }
  EXPECT_EQ(clip[0]->IsBusy(), 0u);

  start = clock.ms = 20000;
  ASSERT_EQ(clip[0]->CloseClip(), 0u);
  // The height falls as the cosine of 88 * t / 200 degrees. At 200 ms cos 88 equals sin 2, so it
  // meets the line height without a jump before the width shrinks.
  const Step closing[] = {
      {100, 1, float(std::cos(44 * kRad))},
      {200, 1, float(std::cos(88 * kRad))},
      {300, float(std::cos(45 * kRad)), kLine},
  };
  for (const Step& s : closing) {
    SCOPED_TRACE(s.ms);
    At(clip[0], s.ms);
    float sx = -1, sy = -1;
    Scale(clip[0], &sx, &sy);
    EXPECT_NEAR(sx, s.sx, 1e-5);
    EXPECT_NEAR(sy, s.sy, 1e-5);
  }
  // A second close does not restart it.
  ASSERT_EQ(clip[0]->CloseClip(), 0u);
  At(clip[0], 400);
  EXPECT_EQ(clip[0]->GetSprite(), nullptr);
  EXPECT_EQ(clip[0]->IsBusy(), 0u);
}

TEST_F(ClipTest, DrawnCentredOnItsPlaceAtItsDepth) {
  ASSERT_EQ(clip[0]->ShowClip("c1"), 0u);
  At(clip[0], 400);
  auto q = Draw(clip[0]);
  ASSERT_EQ(q.size(), 1u);
  // The place (600, 215) is the centre, so half of 200 by 100 is taken off to get the corner.
  EXPECT_NEAR(q[0].x, 600 - 100, 0.6f);
  EXPECT_NEAR(q[0].y, 215 - 50, 0.6f);
  EXPECT_NEAR(q[0].w, 200, 0.01f);
  EXPECT_NEAR(q[0].depth, 0.35f, 1e-6);
}

TEST_F(ClipTest, DecisionKeyOpensFullyAndClosesAtOnce) {
  ASSERT_EQ(clip[0]->ShowClip("c1"), 0u);
  PressEnter();
  At(clip[0], 10);
  float sx = 0, sy = 0;
  Scale(clip[0], &sx, &sy);
  EXPECT_EQ(sx, 1.0f);
  EXPECT_EQ(sy, 1.0f);
  EXPECT_EQ(clip[0]->IsBusy(), 0u);
  clip[0]->CloseClip();
  At(clip[0], 20);
  EXPECT_EQ(clip[0]->GetSprite(), nullptr);
}

TEST_F(ClipTest, SecondClipMovesOnlyAFirstClipShownAfterIt) {
  ASSERT_EQ(clip[1]->ShowSecondClip("c1"), 0u);
  EXPECT_EQ(ClipLayer::IsSecondClipShown(), 1u);
  float x = 0, y = 0, z = 0;
  clip[1]->GetSprite()->GetPosition(&x, &y, &z);
  EXPECT_EQ(x, 400.0f);
  EXPECT_EQ(y, 250.0f);
  EXPECT_NEAR(z, 0.349f, 1e-6);

  // With the second clip up, the first goes to (633, 203) instead of its usual (600, 215).
  ASSERT_EQ(clip[0]->ShowClip("c1"), 0u);
  clip[0]->GetSprite()->GetPosition(&x, &y, &z);
  EXPECT_EQ(x, 633.0f);
  EXPECT_EQ(y, 203.0f);

  At(clip[1], 400);
  clip[1]->CloseClip();
  At(clip[1], 800);
  EXPECT_EQ(ClipLayer::IsSecondClipShown(), 0u);
  ASSERT_EQ(clip[0]->ShowClip("c1"), 0u);
  clip[0]->GetSprite()->GetPosition(&x, &y, &z);
  EXPECT_EQ(x, 600.0f);
  EXPECT_EQ(y, 215.0f);

  // Ending any layer clears the shared flag.
  ASSERT_EQ(clip[1]->ShowSecondClip("c1"), 0u);
  ClipLayer::Release(clip[0]);
  // A new layer is made so that TearDown has a live one to release.
  clip[0] = ClipLayer::Create(graph);
  EXPECT_EQ(ClipLayer::IsSecondClipShown(), 0u);
}

TEST_F(ClipTest, MissingPictureLeavesTheLayerEmpty) {
  // A good picture comes first, so the null sprite below proves that a failed show also removes
  // what was there.
  ASSERT_EQ(clip[0]->ShowClip("c1"), 0u);
  EXPECT_EQ(clip[0]->ShowClip("none"), 0x80004005u);
  EXPECT_EQ(clip[0]->ShowClip("cut"), 0x80004005u);
  EXPECT_EQ(clip[0]->ShowClip(std::string(300, 'n').c_str()), 0x80004005u);
  EXPECT_EQ(clip[1]->ShowSecondClip("none"), 0x80004005u);
  EXPECT_EQ(ClipLayer::IsSecondClipShown(), 0u);
  EXPECT_EQ(clip[0]->GetSprite(), nullptr);
  clip[0]->CloseClip();
  At(clip[0], 1);
  EXPECT_EQ(clip[0]->IsBusy(), 0u);
  EXPECT_TRUE(Draw(clip[0], clip[1]).empty());
}

}  // namespace
