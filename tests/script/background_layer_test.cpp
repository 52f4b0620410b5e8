// The background layer's cross-fade, fade-out and scroll on the manual
// clock, the quads it draws, and a picture that is missing.
#include "script/background_layer.h"

#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "engine/sprite.h"
#include "script/layer_picture.h"
#include "tests/script/story_layers_fixture.h"

namespace {

using story_test::DrawnQuad;

// Gives each test a fresh layer over an archive with two good pictures of different size and
// colour, so a quad's width tells which one is drawn, and three members that cannot be decoded.
class BackgroundTest : public story_test::LayerFixture {
protected:
  void SetUp() override {
    LayerFixture::SetUp();
    AddPicture("bg\\one.png", 80, 60, 0xFF102030);
    AddPicture("bg\\two.png", 40, 30, 0xFF405060);
    auto png = kit::SolidPng(40, 30, 0xFF405060);
    // The first half of a valid PNG: it begins like a picture and then breaks off.
    archive.Add("bg\\cut.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)));
    archive.Add("bg\\text.png", std::string("not a picture"));
    archive.Add("bg\\empty.png", std::vector<uint8_t>{});
    WriteArchive();
    bg = BackgroundLayer::Create(graph);
    ASSERT_NE(bg, nullptr);
  }
  void TearDown() override {
    // The layer was created on the fixture's graph, so it goes before the base class tears down.
    BackgroundLayer::Release(bg);
    LayerFixture::TearDown();
  }
  // Advances the layer to the current clock, then collects its quads. Tests set the clock or press
  // a key first and call this to see the effect.
  std::vector<DrawnQuad> Frame() {
    EXPECT_EQ(bg->FrameMove(), 0u);
    return Draw(bg);
  }
  BackgroundLayer* bg = nullptr;
};

TEST_F(BackgroundTest, CrossFadeRisesLinearlyAndKeepsTheNewPictureInFront) {
  ASSERT_EQ(bg->LoadBG("one"), 0u);
  bg->FadeIn(1, 0);
  auto q = Frame();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);

  ASSERT_EQ(bg->LoadBG("two"), 0u);
  EXPECT_EQ(bg->IsBusy(), 0u);  // prepared, not started
  bg->FadeIn(1, 1000);
  EXPECT_EQ(bg->IsBusy(), 1u);
  struct Step {
    uint32_t atMs, newAlpha;
  };
  // Alpha is 255 times the elapsed share, cut to a whole number: 500 of 1000 ms gives 127.5 and so
  // 127, and 999 gives 254.7 and so 254.
  for (Step s : {Step{0, 0}, Step{500, 127}, Step{999, 254}}) {
    SCOPED_TRACE(s.atMs);
    clock.ms = 10000 + s.atMs;
    q = Frame();
    ASSERT_EQ(q.size(), 2u);
    // Back to front: the old picture at 0.28 keeps full colour, the new at 0.29.
    EXPECT_NEAR(q[0].depth, 0.28f, 1e-6);
    EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);
    EXPECT_NEAR(q[1].depth, 0.29f, 1e-6);
    EXPECT_EQ(Alpha(q[1].colour), s.newAlpha);
    EXPECT_FLOAT_EQ(q[1].w, 40);
    EXPECT_FLOAT_EQ(q[1].h, 30);
  }
  // Exactly at the full duration the fade already counts as ended.
  clock.ms = 11000;
  q = Frame();
  ASSERT_EQ(q.size(), 1u);  // the old picture is freed at the end
  EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(q[0].w, 40);
  EXPECT_EQ(bg->IsBusy(), 0u);
}

TEST_F(BackgroundTest, DecisionKeyEndsTheCrossFadeAtOnce) {
  ASSERT_EQ(bg->LoadBG("one"), 0u);
  bg->FadeIn(1, 0);
  Frame();
  ASSERT_EQ(bg->LoadBG("two"), 0u);
  bg->FadeIn(1, 5000);
  // Only 10 of 5000 ms pass, so full colour below can come only from the key.
  clock.ms += 10;
  Frame();
  EXPECT_EQ(bg->IsBusy(), 1u);
  PressEnter();
  auto q = Frame();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(bg->IsBusy(), 0u);
}

TEST_F(BackgroundTest, TimelinesSurviveTheClockWrap) {
  clock.ms = 0xFFFFFF00u;
  ASSERT_EQ(bg->LoadBG("one"), 0u);
  bg->FadeIn(1, 512);
  // 0xFFFFFF00 + 256 is 0 in 32 bits. The unsigned difference is still 256, half of the 512 ms,
  // hence alpha 127.
  clock.ms += 256;  // wraps past 0
  auto q = Frame();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(Alpha(q[0].colour), 127u);
  EXPECT_EQ(bg->IsBusy(), 1u);
}

TEST_F(BackgroundTest, FadeOutFallsAndFreesThePicture) {
  ASSERT_EQ(bg->LoadBG("one"), 0u);
  bg->FadeIn(1, 0);
  Frame();
  bg->FadeOut(1, 200);
  clock.ms += 50;
  auto q = Frame();
  ASSERT_EQ(q.size(), 1u);
  // The faded part is cut before it is subtracted: 255 * 50 / 200 is 63.75, so 63 and alpha 192.
  // Scaling the remaining 150 ms instead would give 191.
  EXPECT_EQ(Alpha(q[0].colour), 255u - 63u);
  clock.ms += 150;
  EXPECT_TRUE(Frame().empty());
  EXPECT_EQ(bg->IsBusy(), 0u);
  // The slot must have let go of its sprite, not merely have stopped drawing it.
  EXPECT_EQ(bg->SlotSprite(bg->FrontSlot()), nullptr);
}

TEST_F(BackgroundTest, ScrollMovesLinearlyBothWaysAndEndsOnTheTarget) {
  struct Case {
    int32_t fromX, fromY, toX, toY;
  };
  for (Case c : {Case{0, 0, -100, 40}, Case{-100, 40, 20, -300}}) {
    SCOPED_TRACE(c.toX);
    // A new layer for each case, so that the start comes from SetPos and not from where the last
    // scroll ended.
    BackgroundLayer::Release(bg);
    bg = BackgroundLayer::Create(graph);
    ASSERT_EQ(bg->LoadBG("one"), 0u);
    bg->SetPos(c.fromX, c.fromY);
    bg->FadeIn(0, 0);
    Frame();
    ASSERT_EQ(bg->Scroll(c.toX, c.toY, 400), 1u);
    EXPECT_EQ(bg->Scroll(0, 0, 10), 0u);  // refused while busy
    // The failure code is E_FAIL: a running scroll blocks loading as well as a second scroll.
    EXPECT_EQ(bg->LoadBG("two"), 0x80004005u);
    clock.ms += 100;
    auto q = Frame();
    ASSERT_EQ(q.size(), 1u);
    // A quarter of the way after 100 of 400 ms: the first case stands at (-25, 10), the second at
    // (-70, -45).
    EXPECT_NEAR(q[0].x, c.fromX + (c.toX - c.fromX) / 4.0f, 0.6f);
    EXPECT_NEAR(q[0].y, c.fromY + (c.toY - c.fromY) / 4.0f, 0.6f);
    EXPECT_EQ(bg->IsScrolling(), 1u);
    // Now 500 ms have passed, 100 more than the scroll lasts, so the position must stop at the
    // target and not run past it. GetPos is compared exactly, the drawn quad within 0.6.
    clock.ms += 400;
    q = Frame();
    float x = 0, y = 0;
    bg->GetPos(&x, &y);
    EXPECT_EQ(x, float(c.toX));
    EXPECT_EQ(y, float(c.toY));
    EXPECT_NEAR(q[0].x, c.toX, 0.6f);
    EXPECT_EQ(bg->IsScrolling(), 0u);
  }
}

TEST_F(BackgroundTest, DecisionKeyPutsAScrollOnItsTarget) {
  ASSERT_EQ(bg->LoadBG("one"), 0u);
  bg->FadeIn(0, 0);
  Frame();
  ASSERT_EQ(bg->Scroll(-300, 0, 10000), 1u);
  // The clock does not move in this test, so the key alone brings the scroll to its end.
  PressEnter();
  Frame();
  float x = 0;
  bg->GetPos(&x, nullptr);
  EXPECT_EQ(x, -300.0f);
}

TEST_F(BackgroundTest, MissingPictureFailsAndLeavesTheScreenAsItWas) {
  ASSERT_EQ(bg->LoadBG("one"), 0u);
  bg->FadeIn(0, 0);
  Frame();
  // Each failure must leave the shown picture and the idle state untouched, which the frame below
  // confirms.
  for (const char* bad : {"nothing", "cut", "text", "empty"}) EXPECT_EQ(bg->LoadBG(bad), 0x80004005u) << bad;
  EXPECT_EQ(bg->LoadBG(std::string(300, 'x').c_str()), 0x80004005u);  // longer than any member name
  EXPECT_EQ(bg->IsBusy(), 0u);
  auto q = Frame();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);
  // A fade-in with nothing new loaded ends at the next frame.
  bg->FadeIn(1, 0);
  Frame();
  EXPECT_EQ(bg->IsBusy(), 0u);
}

// A failed load is traced with the member it looked for, folder and
// extension included, as the background and character layers build it.
TEST_F(BackgroundTest, FailedPictureLoadsNameTheWholeMember) {
  struct Case {
    const char* folder;
    const char* name;
    const char* member;
    bool loads;
  } cases[] = {
      {"bg", "nothing", "bg\\nothing.png", false},
      {"bg", "cut", "bg\\cut.png", false},
      {"chara", "missing", "chara\\missing.png", false},
      {"bg", "one", "bg\\one.png", true},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that a call that left the buffer alone would be noticed, on failure
    // too.
    char member[kLayerMemberSize] = "stale";
    Sprite* sprite = LoadLayerPicture(graph, c.folder, c.name, member);
    EXPECT_EQ(sprite != nullptr, c.loads) << c.member;
    EXPECT_STREQ(member, c.member);
    // The returned sprite belongs to the caller; after a failed load it is null and the delete
    // does nothing.
    delete sprite;
  }
}

TEST_F(BackgroundTest, SecondLoadBeforeTheFadeReplacesTheShownPicture) {
  ASSERT_EQ(bg->LoadBG("one"), 0u);
  bg->FadeIn(0, 0);
  Frame();
  ASSERT_EQ(bg->LoadBG("two"), 0u);
  ASSERT_EQ(bg->LoadBG("two"), 0u);  // into the slot that held "one"
  bg->FadeIn(0, 100);
  clock.ms += 50;
  auto q = Frame();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(Alpha(q[0].colour), 0u);  // the transparent one loaded before
  // Halfway through the 100 ms fade only the last loaded picture rises; "one" is gone because its
  // slot was reused.
  EXPECT_EQ(Alpha(q[1].colour), 127u);
}

TEST_F(BackgroundTest, GalleryPictureIsMarkedSeenEvenWhenItFailsToLoad) {
  auto data = std::make_unique<GameData>();
  BindGameData(data.get());
  EXPECT_EQ(bg->LoadBG("bg201"), 0x80004005u);  // not in this archive
  // An idle layer marks the picture before it tries to load it, so the mark stands although the
  // load failed.
  EXPECT_EQ(data->gallery[0], 1u);
  ASSERT_EQ(bg->LoadBG("one"), 0u);
  bg->FadeIn(0, 100);
  // The busy check comes before the marking, so a refused call leaves the gallery as it was.
  EXPECT_EQ(bg->LoadBG("bg202"), 0x80004005u);  // busy: not even marked
  EXPECT_EQ(data->gallery[1], 0u);
  // Unbinds before data is destroyed at the end of the test, so that no pointer to freed game data
  // stays bound.
  BindGameData(nullptr);
}

}  // namespace
