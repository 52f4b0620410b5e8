// The scene base owns the layers: made in its one-time set-up, their
// device phases forwarded, released in its final clean-up.
#include "engine/sprite.h"
#include "script/background_layer.h"
#include "script/chara_layer.h"
#include "script/clip_layer.h"
#include "script/face_window.h"
#include "script/screen_effects.h"
#include "tests/script/story_layers_fixture.h"

namespace {

// Takes a scene through its whole life and checks that its layers follow along. SetUp packs a
// background, a character and a clip picture before the scene is made, and the test then goes
// through device set-up, loading, drawing, device release and final clean-up. The order matters:
// the quads are checked after the delete phase but before the clean-up, which sets the layer
// pointers to null.
class SceneLayers : public story_test::LayerFixture {
protected:
  void SetUp() override {
    LayerFixture::SetUp();
    AddPicture("bg\\room.png", 80, 60, 0xFF808080);
    AddPicture("chara\\a.png", 20, 40, 0xFFFF0000);
    AddPicture("clip\\c.png", 20, 20, 0xFF00FF00);
    WriteArchive();
    MakeScene();
  }
};

TEST_F(SceneLayers, MadeForwardedAndReleased) {
  ASSERT_NE(scene->m_pBG, nullptr);
  ASSERT_NE(scene->m_pFace, nullptr);
  ASSERT_NE(scene->m_pEffects, nullptr);
  for (auto* c : scene->m_pClip) ASSERT_NE(c, nullptr);
  for (auto* c : scene->m_pChara) ASSERT_NE(c, nullptr);
  ASSERT_EQ(scene->InitDeviceObjects(&dev), 0u);
  ASSERT_EQ(scene->RestoreDeviceObjects(), 0u);

  ASSERT_EQ(scene->m_pBG->LoadBG("room"), 0u);
  scene->m_pBG->FadeIn(0, 0);
  ASSERT_EQ(scene->LoadCharaAt(2, "a", 2), 0u);
  ASSERT_EQ(scene->ShowCharaLayer(2, 0, 0), 0u);
  ASSERT_EQ(scene->m_pClip[0]->ShowClip("c"), 0u);
  // Duration 0 makes the cover complete without a long wait. Depth 0 is not used literally but
  // picks the default, seen below as 0.45.
  ASSERT_EQ(scene->m_pEffects->StartColourFade(0, 0, 0, 1, 0, 0), 1u);
  clock.ms += 500;
  ASSERT_EQ(scene->FrameMove(), 0u);
  ASSERT_EQ(scene->FrameMove(), 0u);
  dev.Clear();
  ASSERT_EQ(scene->Render(), 0u);
  // Background 0.29, clip 0.35, character 0.39, cover 0.45, back to front.
  auto q = Drawn();
  // Four pictures were shown, so four quads are expected. The face window exists too but was given
  // no picture, so it adds none.
  ASSERT_EQ(q.size(), 4u);
  const float depths[] = {0.29f, 0.35f, 0.39f, 0.45f};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(q[i].depth, depths[i], 1e-6) << i;

  // The delete phase reaches every layer's sprites: their quads are given back.
  ASSERT_EQ(scene->InvalidateDeviceObjects(), 0u);
  ASSERT_EQ(scene->DeleteDeviceObjects(), 0u);
  // The sprites themselves must outlive the delete phase, because the quad is read through them
  // here.
  EXPECT_EQ(scene->m_pBG->SlotSprite(scene->m_pBG->FrontSlot())->GetQuad(), nullptr);
  EXPECT_EQ(scene->m_pChara[2]->SlotSprite(scene->m_pChara[2]->FrontSlot())->GetQuad(), nullptr);
  EXPECT_EQ(scene->m_pClip[0]->GetSprite()->GetQuad(), nullptr);
  EXPECT_EQ(scene->m_pEffects->FadeSprite()->GetQuad(), nullptr);

  ASSERT_EQ(scene->FinalCleanup(), 0u);
  EXPECT_EQ(scene->m_pBG, nullptr);
  EXPECT_EQ(scene->m_pFace, nullptr);
  EXPECT_EQ(scene->m_pEffects, nullptr);
  for (auto* c : scene->m_pClip) EXPECT_EQ(c, nullptr);
  for (auto* c : scene->m_pChara) EXPECT_EQ(c, nullptr);
  scene.reset();
  SetUiScene(nullptr);
}

}  // namespace
