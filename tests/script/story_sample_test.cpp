// The sample installation holds the pictures the story layers load by the
// names its scripts use.
#include <cstdlib>

#include "platform/files.h"
#include "script/background_layer.h"
#include "script/chara_layer.h"
#include "script/clip_layer.h"
#include "script/face_window.h"
#include "tests/script/story_layers_fixture.h"

namespace {

// Loads pictures from a real sample installation through the background, character, clip and face
// layers, on the recording device of the base fixture. The base folder points at the sample only
// between SetUp and TearDown.
class StorySample : public story_test::LayerFixture {
protected:
  void SetUp() override {
    LayerFixture::SetUp();
    const char* sample = std::getenv("VARROW_SAMPLE_DIR");
    // Without the variable, SetUp ends here before the null pointer is used, and the test body is
    // skipped.
    ASSERT_TRUE(sample);
    plat::SetBaseFolder(sample);
  }
  void TearDown() override {
    // Drops the sample path so that it does not stay set for later tests.
    plat::SetBaseFolder("");
    LayerFixture::TearDown();
  }
};

TEST_F(StorySample, EveryListedPictureLoads) {
  BackgroundLayer* bg = BackgroundLayer::Create(graph);
  // These loaders answer 0 on success. EXPECT lets the loop go on, so one run names each picture
  // that fails.
  for (const char* name : {"bg001", "bg002", "bg003", "bg201"}) EXPECT_EQ(bg->LoadBG(name), 0u) << name;
  BackgroundLayer::Release(bg);
  CharaLayer* chara = CharaLayer::Create(graph);
  for (const char* name : {"ch001_00", "ch001_01", "ch100_00", "ch100_01"})
    EXPECT_EQ(chara->LoadChara(name), 0u) << name;
  CharaLayer::Release(chara);
  ClipLayer* clip = ClipLayer::Create(graph);
  for (const char* name : {"clip01", "clip02"}) EXPECT_EQ(clip->ShowClip(name), 0u) << name;
  ClipLayer::Release(clip);

  FaceWindow* face = FaceWindow::Create(graph);
  face->FrameMove();
  EXPECT_NE(face->NoiseSprite(11), nullptr);
  // Rows 1..7 (characters 1 and 100, three expressions each) and 27 (200).
  for (int32_t row : {0, 1, 2, 3, 4, 5, 6, 27}) {
    // With a null name, the row number alone selects the picture.
    EXPECT_EQ(face->LoadFace(nullptr, row), 0u) << row;
    face->FrameMove();
  }
  FaceWindow::Release(face);
}

}  // namespace
