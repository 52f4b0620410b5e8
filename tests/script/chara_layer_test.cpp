// The character layer's fade-in, cross-fade, fade-out and move halves on
// the manual clock, the quads it draws, and the scene base's wrappers with
// the three places.
#include "script/chara_layer.h"

#include "tests/script/story_layers_fixture.h"
#include "platform/result.h"

namespace {

using story_test::DrawnQuad;
using plat::kFail;

// A character layer is loaded from a small archive, shown, hidden and moved while the tests set
// the clock by hand. FrameMove turns the elapsed time into alpha and position, and the quads drawn
// afterwards are compared with worked values. Keys count as held until NoKey, so a test that ends
// one effect with a key releases it before it watches the next. The second fixture drives the same
// kind of layer through the scene, with layer and place numbers.
class CharaTest : public story_test::LayerFixture {
protected:
  void SetUp() override {
    LayerFixture::SetUp();
    AddPicture("chara\\a.png", 64, 128, 0xFFFF0000);
    AddPicture("chara\\b.png", 32, 100, 0xFF00FF00);
    // Only the first half of a valid PNG is stored, so this picture is found by name but cannot be
    // decoded. That is a different failure from a missing file.
    auto png = kit::SolidPng(32, 100, 0xFF00FF00);
    archive.Add("chara\\cut.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
    WriteArchive();
    layer = CharaLayer::Create(graph);
    ASSERT_NE(layer, nullptr);
  }
  void TearDown() override {
    // The layer was created on the fixture's graph object, so it is released before the base class
    // tears its own things down.
    CharaLayer::Release(layer);
    LayerFixture::TearDown();
  }
  // The check is an EXPECT because an ASSERT can only be used in a function returning void.
  std::vector<DrawnQuad> Frame() {
    EXPECT_EQ(layer->FrameMove(), 0u);
    return Draw(layer);
  }
  // A fade of length 0 needs one frame to finish, so the Frame call is what makes the picture
  // opaque and the layer idle. A failed ASSERT leaves only this helper; the calling test goes on.
  void ShowOpaque(const char* name) {
    ASSERT_EQ(layer->LoadChara(name), 0u);
    ASSERT_EQ(layer->ShowChara(0, 0), 0u);
    Frame();
    ASSERT_EQ(layer->IsBusy(), 0u);
  }
  CharaLayer* layer = nullptr;
};

TEST_F(CharaTest, FadeInTimelineAtDepthAndPlace) {
  ASSERT_EQ(layer->LoadChara("a"), 0u);
  layer->SetPos(400, 0);
  EXPECT_EQ(layer->IsShown(), 0u);
  ASSERT_EQ(layer->ShowChara(1, 400), 0u);
  struct Step {
    uint32_t atMs, alpha;
  };
  // Alpha is elapsed * 255 / 400, rounded down: 200 ms gives 127.5 and so 127, and 399 ms gives
  // 254. Times count from 10000, where the fade starts.
  for (Step s : {Step{0, 0}, Step{200, 127}, Step{399, 254}}) {
    SCOPED_TRACE(s.atMs);
    clock.ms = 10000 + s.atMs;
    auto q = Frame();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(Alpha(q[0].colour), s.alpha);
    EXPECT_NEAR(q[0].depth, 0.39f, 1e-6);
    EXPECT_NEAR(q[0].x, 400, 0.6f);
    EXPECT_NEAR(q[0].y, 0, 0.6f);
    EXPECT_FLOAT_EQ(q[0].w, 64);
    EXPECT_FLOAT_EQ(q[0].h, 128);
  }
  // At exactly the full length the fade is over; no further frame is needed.
  clock.ms = 10400;
  auto q = Frame();
  EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(layer->IsBusy(), 0u);
  EXPECT_EQ(layer->IsShown(), 1u);
}

TEST_F(CharaTest, CrossFadeLowersTheOldPictureAndFreesIt) {
  ShowOpaque("a");
  ASSERT_EQ(layer->LoadChara("b"), 0u);
  // Loading clears the shown flag: a hide now does nothing.
  EXPECT_EQ(layer->HideChara(0, 100), 0u);
  EXPECT_EQ(layer->IsBusy(), 0u);
  // At 250 of 1000 ms the new picture has alpha 63 and the old one 255 - 63 = 192, so the two add
  // up to 255. After 1000 ms a single quad is left, and its width of 32 identifies it as b.
  ASSERT_EQ(layer->ShowChara(0, 1000), 0u);
  EXPECT_EQ(layer->Effect(), uint32_t(CharaLayer::kEffectCrossFade));
  clock.ms += 250;
  auto q = Frame();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(q[0].depth, 0.38f, 1e-6);
  EXPECT_EQ(Alpha(q[0].colour), 255u - 63u);
  EXPECT_NEAR(q[1].depth, 0.39f, 1e-6);
  EXPECT_EQ(Alpha(q[1].colour), 63u);
  clock.ms += 750;
  q = Frame();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_FLOAT_EQ(q[0].w, 32);
}

TEST_F(CharaTest, DecisionKeyEndsFadesAtOnce) {
  ASSERT_EQ(layer->LoadChara("a"), 0u);
  ASSERT_EQ(layer->ShowChara(0, 10000), 0u);
  PressEnter();
  EXPECT_EQ(Frame()[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(layer->IsBusy(), 0u);
  // With the key still down, the fade-out would end on its first frame and the busy check below
  // would fail.
  NoKey();
  ASSERT_EQ(layer->HideChara(0, 10000), 0u);
  Frame();
  EXPECT_EQ(layer->IsBusy(), 1u);
  PressEnter();
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(layer->IsShown(), 0u);
}

// The length is halved as an integer, 1001 / 2 = 500, so 250 ms is the middle of a half and gives
// 127. The position stays at the old place for the whole first half and changes only at the
// switch, while the picture is transparent. The second half counts from the frame in which the key
// ended the first, not from the planned time.
TEST_F(CharaTest, MoveFadesOutJumpsAndFadesInAKeyEndingOneHalf) {
  ShowOpaque("a");
  layer->SetPos(0, 0);
  Frame();
  ASSERT_EQ(layer->MoveChara(400, 10, 1001), 0u);  // halves of 500 ms
  clock.ms += 250;
  auto q = Frame();
  EXPECT_EQ(layer->MoveHalf(), 0u);
  EXPECT_EQ(Alpha(q[0].colour), 255u - 127u);
  EXPECT_NEAR(q[0].x, 0, 0.6f);
  // The key ends the first half only: the picture jumps, transparent.
  PressEnter();
  q = Frame();
  EXPECT_EQ(layer->MoveHalf(), 1u);
  EXPECT_EQ(Alpha(q[0].colour), 0u);
  EXPECT_NEAR(q[0].x, 400, 0.6f);
  EXPECT_NEAR(q[0].y, 10, 0.6f);
  EXPECT_EQ(layer->IsBusy(), 1u);
  // The key has to be up before the next frame, or it would end the second half too.
  NoKey();
  clock.ms += 250;
  q = Frame();
  EXPECT_EQ(Alpha(q[0].colour), 127u);
  clock.ms += 250;
  q = Frame();
  EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(layer->IsBusy(), 0u);
}

TEST_F(CharaTest, MoveOfOneMillisecondJumpsNextFrameAndIsOpaqueTheFrameAfter) {
  ShowOpaque("a");
  // Half of 1 ms is 0, so each half is over as soon as a frame looks at it. Two frames are still
  // needed, one per half, though the clock never moves.
  ASSERT_EQ(layer->MoveChara(200, 0, 1), 0u);
  Frame();
  float x = 0;
  layer->GetPos(&x, nullptr);
  EXPECT_EQ(x, 200.0f);
  EXPECT_EQ(layer->IsBusy(), 1u);
  EXPECT_EQ(Frame()[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(layer->IsBusy(), 0u);
}

TEST_F(CharaTest, RefusalsAndCallsOnALayerNeverShown) {
  // Showing with nothing loaded is an error, while moving or hiding such a layer reports success
  // and starts nothing.
  EXPECT_EQ(layer->ShowChara(0, 0), kFail);  // nothing loaded
  EXPECT_EQ(layer->MoveChara(1, 1, 100), 0u);
  EXPECT_EQ(layer->HideChara(0, 100), 0u);
  EXPECT_EQ(layer->IsBusy(), 0u);
  EXPECT_EQ(layer->LoadChara("missing"), kFail);
  EXPECT_EQ(layer->LoadChara("cut"), kFail);
  EXPECT_EQ(layer->LoadChara(std::string(300, 'c').c_str()), kFail);
  EXPECT_TRUE(Frame().empty());
  // The refused loads leave the layer usable: a good picture still loads and shows.
  ASSERT_EQ(layer->LoadChara("a"), 0u);
  ASSERT_EQ(layer->ShowChara(0, 100), 0u);
  EXPECT_EQ(layer->LoadChara("b"), kFail);  // busy
}

TEST_F(CharaTest, ShowDuringAFadeOutRestartsAsAFadeIn) {
  ShowOpaque("a");
  ASSERT_EQ(layer->HideChara(0, 100), 0u);
  clock.ms += 50;
  Frame();
  // The new fade starts from alpha 0, not from the half-faded level the picture had reached.
  ASSERT_EQ(layer->ShowChara(0, 100), 0u);
  EXPECT_EQ(layer->Effect(), uint32_t(CharaLayer::kEffectFadeIn));
  EXPECT_EQ(Alpha(Frame()[0].colour), 0u);
}

TEST_F(CharaTest, FadeAndMoveTimelinesSurviveTheClockWrap) {
  // Adding 32 takes the clock from 0xFFFFFFF0 to 0x10, and the unsigned difference is still 32,
  // half of 64, hence 127. Comparing with an absolute end time would go wrong here. The move below
  // does the same from 0xFFFFFFFF, with halves of 100 ms.
  clock.ms = 0xFFFFFFF0u;
  ASSERT_EQ(layer->LoadChara("a"), 0u);
  ASSERT_EQ(layer->ShowChara(0, 64), 0u);
  clock.ms += 32;  // past 0
  EXPECT_EQ(Alpha(Frame()[0].colour), 127u);
  clock.ms += 32;
  Frame();
  EXPECT_EQ(layer->IsBusy(), 0u);
  clock.ms = 0xFFFFFFFFu;
  ASSERT_EQ(layer->MoveChara(100, 0, 200), 0u);
  clock.ms += 50;
  EXPECT_EQ(Alpha(Frame()[0].colour), 255u - 127u);
  EXPECT_EQ(layer->MoveHalf(), 0u);
}

// ---- The scene base's wrappers ----

class SceneCharaTest : public story_test::LayerFixture {
protected:
  void SetUp() override {
    LayerFixture::SetUp();
    AddPicture("chara\\a.png", 64, 128, 0xFFFF0000);
    WriteArchive();
    MakeScene();
  }
};

TEST_F(SceneCharaTest, WrappersUseThePlacesAndRefuseBadLayers) {
  const float places[3][2] = {{0, 0}, {400, 0}, {200, 0}};
  for (uint32_t layerIndex = 0; layerIndex < 3; ++layerIndex) {
    // Layers 0, 1 and 2 get places 1, 2 and 0. The two numbers never match, so mixing them up
    // would give a wrong position.
    uint32_t place = (layerIndex + 1) % 3;
    ASSERT_EQ(scene->LoadCharaAt(layerIndex, "a", place), 0u);
    float x = -1, y = -1;
    ASSERT_EQ(scene->GetCharaLayerPos(layerIndex, &x, &y), 0u);
    EXPECT_EQ(x, places[place][0]);
    EXPECT_EQ(y, places[place][1]);
  }
  EXPECT_EQ(scene->IsAnyCharaShown(), 0u);
  EXPECT_EQ(scene->ShowAllCharas(0, 100), 0u);
  EXPECT_EQ(scene->IsAnyCharaBusy(), 1u);
  EXPECT_EQ(scene->IsAnyCharaShown(), 1u);
  clock.ms += 100;
  scene->FrameMove();
  EXPECT_EQ(scene->IsAnyCharaBusy(), 0u);
  EXPECT_EQ(scene->MoveCharaTo(0, 1, 0), 0u);
  // Fractions are cut toward zero: 17.9 becomes 17 and -3.2 becomes -3, where rounding down would
  // give -4.
  EXPECT_EQ(scene->SetCharaLayerPos(2, 17.9f, -3.2f), 0u);
  float x = 0, y = 0;
  scene->GetCharaLayerPos(2, &x, &y);
  EXPECT_EQ(x, 17.0f);
  EXPECT_EQ(y, -3.0f);
  EXPECT_EQ(scene->HideAllCharas(0, 0), 0u);
  scene->FrameMove();
  scene->FrameMove();
  EXPECT_EQ(scene->IsAnyCharaShown(), 0u);

  // 3 is the first number past the end, and 0xFFFFFFFF would pass a check that read it as the
  // signed value -1.
  for (uint32_t bad : {3u, 100u, 0xFFFFFFFFu}) {
    EXPECT_EQ(scene->LoadCharaAt(bad, "a", 0), kFail);
    EXPECT_EQ(scene->LoadCharaAt(0, "a", bad), kFail);
    EXPECT_EQ(scene->ShowCharaLayer(bad, 0, 0), kFail);
    EXPECT_EQ(scene->HideCharaLayer(bad, 0, 0), kFail);
    EXPECT_EQ(scene->MoveCharaTo(bad, 0, 0), kFail);
    EXPECT_EQ(scene->MoveCharaTo(0, bad, 0), kFail);
    EXPECT_EQ(scene->SetCharaLayerPos(bad, 0, 0), kFail);
    EXPECT_EQ(scene->GetCharaLayerPos(bad, &x, &y), kFail);
  }
  // A failed load keeps the shown picture where it stands.
  ASSERT_EQ(scene->LoadCharaAt(0, "a", 1), 0u);
  ASSERT_EQ(scene->ShowCharaLayer(0, 0, 0), 0u);
  scene->FrameMove();
  // Place 0 has x = 0, so the 400 read afterwards shows that the place is applied only once the
  // load has succeeded.
  EXPECT_EQ(scene->LoadCharaAt(0, "missing", 0), kFail);
  scene->GetCharaLayerPos(0, &x, &y);
  EXPECT_EQ(x, 400.0f);
}

TEST_F(SceneCharaTest, LayersStandStillWhileTheSystemMenuIsOpen) {
  ASSERT_EQ(scene->LoadCharaAt(0, "a", 0), 0u);
  ASSERT_EQ(scene->ShowCharaLayer(0, 1, 100), 0u);
  scene->GetSystemMenu()->m_bOpen = 1;
  // 500 ms is well past the 100 ms fade, yet the layer stays busy because it is not stepped under
  // the menu. The clock is not held back, so the first frame after closing sees all that time and
  // finishes the fade.
  clock.ms += 500;
  scene->FrameMove();
  EXPECT_EQ(scene->IsAnyCharaBusy(), 1u);
  scene->GetSystemMenu()->m_bOpen = 0;
  scene->FrameMove();
  EXPECT_EQ(scene->IsAnyCharaBusy(), 0u);
}

}  // namespace
