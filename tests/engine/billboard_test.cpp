/*
 * Checks a textured quad drawn through a model system by running it against a recording device,
 * which keeps the state calls, draws and vertices for comparison. The tests cover the order of
 * render states, the world matrix in free and camera-facing modes, the vertex data, and what fails
 * once device objects are gone. Each test builds its quad on the fixture's system, changes it
 * through setters, renders, then reads the last recorded draw. Quads start hidden, so a test must
 * make one visible before it can expect a draw.
 */
#include "engine/billboard.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/model_system.h"
#include "platform/recording_device.h"

namespace {

class BillboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    sys = NQ_CreateModelSystem(32);
    sys->InitDeviceObjects(&dev);
    sys->RestoreDeviceObjects();
    dev.CreateTexture(16, 16, plat::TexFormat::A8R8G8B8, &tex);
  }
  // Each test's Billboard is a local, so it is already destroyed when the system it was built on
  // goes away here.
  void TearDown() override {
    delete tex;
    NQ_DestroyModelSystem(sys);
  }
  plat::RecordingDevice dev;
  ModelSystem* sys = nullptr;
  plat::Texture* tex = nullptr;
};

TEST_F(BillboardTest, HiddenUntilShownThenTheExactStateSequence) {
  Billboard b(sys);
  b.SetTexture(tex);
  // Drops what the set-up and SetTexture recorded, so the lists compared below hold only what
  // Render does.
  dev.Clear();
  EXPECT_EQ(b.Render(), plat::kOk);
  EXPECT_TRUE(dev.events.empty());

  ASSERT_EQ(b.SetVisible(1), plat::kOk);
  EXPECT_EQ(b.Render(), plat::kOk);
  std::vector<std::string> want = {
      "SetRenderState CullMode 1",
      "SetRenderState AlphaBlendEnable 1",
      "SetRenderState AlphaTestEnable 1",
      "SetRenderState AlphaRef 1",
      "SetRenderState AlphaFunc 7",
      "SetRenderState Lighting 0",
      "SetTexture 0 tex#" + std::to_string(dev.TextureId(tex)),
      "SetTransform World",
      "SetVertexFormat 0x142",
      "DrawPrimitiveUP TriangleStrip 2",
      "SetRenderState AlphaTestEnable 0",
      "SetTextureStageState 0 ColorOp 4",
      "SetRenderState Lighting 1",
  };
  EXPECT_EQ(dev.events, want);
  // Blending stays on and culling off for whatever is drawn next.
  EXPECT_EQ(dev.GetRenderState(plat::RS::AlphaBlendEnable), 1u);
  EXPECT_EQ(dev.GetRenderState(plat::RS::CullMode), uint32_t(plat::kCullNone));
  // The draw ran with alpha testing and no lighting.
  const auto* d = dev.LastDraw();
  ASSERT_NE(d, nullptr);
  // The recorded draw keeps the states of its own moment: by now the closing events have set
  // AlphaTestEnable to 0 and Lighting to 1.
  EXPECT_EQ(d->State(plat::RS::AlphaTestEnable), 1u);
  EXPECT_EQ(d->State(plat::RS::Lighting), 0u);
  // Position 12 bytes, colour 4 and uv 8 make 24; a strip of two triangles shares an edge, hence
  // four vertices.
  EXPECT_EQ(d->stride, 24u);
  ASSERT_EQ(d->VertexCount(), 4u);
  // Default corners: a 2 x 2 square flat in x and z, white, uv 0..1.
  const BillboardVertex* v = reinterpret_cast<const BillboardVertex*>(d->vertices.data());
  EXPECT_EQ(v[0].x, -1);
  EXPECT_EQ(v[0].z, 1);
  EXPECT_EQ(v[3].x, 1);
  EXPECT_EQ(v[3].z, -1);
  EXPECT_EQ(v[1].v, 1);
  EXPECT_EQ(v[2].u, 1);
  EXPECT_EQ(v[2].colour, 0xFFFFFFFFu);
}

TEST_F(BillboardTest, OwnTransformIsScaleRotateTranslate) {
  Billboard b(sys);
  b.SetVisible(1);
  b.SetScale(2, 1, 1);
  b.SetRotation(0, 3.14159265f / 2, 0);
  b.SetPosition(5, 6, 7);
  b.Render();
  plat::Matrix w = dev.LastDraw()->world;
  // (1, 0, 0) -> (2, 0, 0) -> yaw 90: (0, 0, -2) -> + (5, 6, 7).
  EXPECT_NEAR(w.m[0][0] * 1 + w.m[3][0], 5, 1e-5f);
  // This pins the order: rotating first would give (0, 0, -1), which an x scale of 2 leaves alone,
  // and z would be 6 instead of 5.
  EXPECT_NEAR(w.m[0][2] * 1 + w.m[3][2], 5, 1e-5f);
  EXPECT_NEAR(w.m[3][1], 6, 1e-5f);
}

TEST_F(BillboardTest, FacingUsesTheSharedRotationWithThePosition) {
  float e[3] = {-50, 0, 0}, a[3] = {0, 0, 0}, u[3] = {0, 1, 0};
  NQ_SetCamera(e, a, u);
  Billboard b(sys);
  b.SetVisible(1);
  b.SetScale(9, 9, 9);  // ignored while facing
  b.SetPosition(1, 2, 3);
  EXPECT_EQ(b.SetFacing(1), plat::kOk);
  // A refused mode leaves the earlier one in force: the render below still turns by yaw only.
  EXPECT_EQ(b.SetFacing(4), plat::kFail);
  b.Render();
  plat::Matrix w = dev.LastDraw()->world;
  EXPECT_NEAR(w.m[0][0], 0, 1e-5f);
  // The scale of 9 would show here as 9.
  EXPECT_NEAR(w.m[1][1], 1, 1e-5f);  // only turned about the vertical
  EXPECT_FLOAT_EQ(w.m[3][0], 1);
  EXPECT_FLOAT_EQ(w.m[3][2], 3);
  // The shared matrix keeps the position.
  EXPECT_FLOAT_EQ(NQ_GetFacingMatrix(kFacingYaw)->m[3][1], 2);
  // Full facing also tilts: the camera above.
  float e2[3] = {-50, 50, 0};
  NQ_SetCamera(e2, a, u);
  b.SetFacing(3);
  b.Render();
  // The camera is 50 up and 50 across, a 45 degree tilt, so the up row leans by about 0.71; yaw
  // alone would leave both terms 0.
  EXPECT_GT(std::fabs(dev.LastDraw()->world.m[1][2]) + std::fabs(dev.LastDraw()->world.m[1][0]), 0.5f);
}

TEST_F(BillboardTest, SettersFailAfterDeleteDeviceObjects) {
  Billboard b(sys);
  b.SetPosition(1, 2, 3);
  b.SetColour(0x80FF0000);
  b.SetVisible(1);
  // Restoring while the quad still exists succeeds and keeps the stored colour.
  EXPECT_EQ(b.RestoreDeviceObjects(), plat::kOk);
  uint32_t c = 0;
  EXPECT_EQ(b.GetColour(&c), plat::kOk);
  EXPECT_EQ(c, 0x80FF0000u);
  ASSERT_EQ(b.DeleteDeviceObjects(), plat::kOk);
  EXPECT_EQ(b.GetQuad(), nullptr);
  EXPECT_EQ(b.SetPosition(1, 1, 1), plat::kFail);
  EXPECT_EQ(b.SetRotation(1, 1, 1), plat::kFail);
  EXPECT_EQ(b.SetScale(1, 1, 1), plat::kFail);
  EXPECT_EQ(b.SetColour(0), plat::kFail);
  EXPECT_EQ(b.SetVisible(1), plat::kFail);
  EXPECT_EQ(b.SetTexture(tex), plat::kFail);
  EXPECT_EQ(b.SetUV(0, 0, 0, 0, 0, 0, 0, 0), plat::kFail);
  EXPECT_EQ(b.SetCorners(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), plat::kFail);
  EXPECT_EQ(b.SetVertexColour(0), plat::kFail);
  float p[3];
  EXPECT_EQ(b.GetCorners(p, p, p, p), plat::kFail);
  EXPECT_EQ(b.DestroyQuad(nullptr), plat::kFail);
  // Still visible but empty: nothing is drawn.
  dev.Clear();
  // A hidden billboard returns kOk without drawing; a visible one with no quad reports failure.
  EXPECT_EQ(b.Render(), plat::kFail);
  EXPECT_TRUE(dev.draws.empty());
  // Getters of stored values still answer; null pointers fail.
  float x, y, z;
  EXPECT_EQ(b.GetPosition(&x, &y, &z), plat::kOk);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(b.GetPosition(nullptr, &y, &z), plat::kFail);
  EXPECT_EQ(b.RestoreDeviceObjects(), plat::kOk);
}

TEST_F(BillboardTest, CornersColoursAndUVReachTheVertices) {
  Billboard b(sys);
  b.SetVisible(1);
  // Corners go in strip order, left to right along the bottom and then the top, so the triangles
  // 0-1-2 and 1-2-3 fill a 4 x 4 square.
  b.SetCorners(-2, -2, 0, 2, -2, 0, -2, 2, 0, 2, 2, 0);
  // Four different colours, so a swapped vertex would show.
  b.SetVertexColours(1, 2, 3, 4);
  b.SetUV(0, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f);
  b.Render();
  const BillboardVertex* v = reinterpret_cast<const BillboardVertex*>(dev.LastDraw()->vertices.data());
  EXPECT_EQ(v[1].x, 2);
  EXPECT_EQ(v[2].y, 2);
  EXPECT_EQ(v[3].colour, 4u);
  EXPECT_EQ(v[1].u, 0.5f);
  EXPECT_EQ(v[2].v, 0.5f);
  float c0[3], c1[3], c2[3], c3[3];
  ASSERT_EQ(b.GetQuad(c0, c1, c2, c3), plat::kOk);
  EXPECT_EQ(c3[0], 2);
  EXPECT_EQ(c3[1], 2);
}

TEST_F(BillboardTest, NoDeviceNoDraw) {
  Billboard b(sys);
  // Needed for the failure below, since a hidden billboard returns kOk before it draws anything.
  b.SetVisible(1);
  sys->DeleteDeviceObjects();
  EXPECT_EQ(b.Render(), plat::kFail);
}

}  // namespace
