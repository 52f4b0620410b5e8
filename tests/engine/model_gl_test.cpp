// Meshes and billboards drawn by the OpenGL device: the pixels a player
// sees, against Direct3D's fixed-function formula.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/billboard.h"
#include "engine/model.h"
#include "engine/model_system.h"
#include "platform/window.h"
#include "tests/kit/gl_model_fixture.h"
#include "tests/kit/xfile_writer.h"

namespace {

class ModelGl : public kit::GlModelFixture {
protected:
  void SetUp() override { OpenModelDevice("model test"); }
  Model* Cube() {
    kit::XFrame f;
    f.meshes.push_back(kit::XBox(0.5f, 0.5f, 0.5f));
    std::vector<uint8_t> x = kit::XTextBytes({f});
    Model* m = NQ_ModelCreate();
    EXPECT_EQ(m->LoadMeshMem(x.data(), uint32_t(x.size())), plat::kOk);
    m->SetVisible(1);
    return m;
  }
};

TEST_F(ModelGl, UnitCubeUnderTheDefaultLightAndCamera) {
  Model* cube = Cube();
  std::vector<uint32_t> px = Frame([&] { cube->Render(); });
  ASSERT_EQ(px.size(), 800u * 600u);
  // The front face (normal -z) seen from (0, 0, -100): light 0 shines
  // towards (-1, -1, 2) / sqrt 6, so N.L = 2 / sqrt 6; material white with
  // ambient = diffuse; global ambient 15.
  double want = 255 * (15 / 255.0 + 2 / std::sqrt(6.0));
  uint32_t c = px[300 * 800 + 400];
  EXPECT_NEAR(Chan(c, 16), want, 2);
  EXPECT_NEAR(Chan(c, 8), want, 2);
  EXPECT_NEAR(Chan(c, 0), want, 2);
  // One unit at 99.5 spans about 7 pixels with a 45-degree view.
  EXPECT_NE(px[298 * 800 + 402] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[300 * 800 + 406] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[306 * 800 + 400] & 0xFFFFFF, 0u);

  // Left-handed, y up: +x lands right of the centre, +y above it.
  float right[3] = {20, 0, 0}, up[3] = {0, 20, 0};
  cube->SetPosition(right);
  px = Frame([&] { cube->Render(); });
  EXPECT_NE(px[300 * 800 + 545] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[300 * 800 + 255] & 0xFFFFFF, 0u);
  cube->SetPosition(up);
  px = Frame([&] { cube->Render(); });
  EXPECT_NE(px[155 * 800 + 400] & 0xFFFFFF, 0u);
  EXPECT_EQ(px[445 * 800 + 400] & 0xFFFFFF, 0u);
}

TEST_F(ModelGl, ModelsOwnLightPerChannel) {
  Model* cube = Cube();
  // The model's light points along (0, -1, 1) / sqrt 2: N.L = 1 / sqrt 2.
  cube->SetLightDiffuse(1, 0.5f, 0.25f, 1);
  cube->EnableLight(1);
  std::vector<uint32_t> px = Frame([&] { cube->Render(); });
  double ndotl = 1 / std::sqrt(2.0), g = 15 / 255.0;
  uint32_t c = px[300 * 800 + 400];
  EXPECT_NEAR(Chan(c, 16), 255 * (g + ndotl), 2);
  EXPECT_NEAR(Chan(c, 8), 255 * (g + ndotl * 0.5), 2);
  EXPECT_NEAR(Chan(c, 0), 255 * (g + ndotl * 0.25), 2);
}

TEST_F(ModelGl, BillboardDiscardsTransparentTexelsAndBlendsTheRest) {
  // Two texels side by side: alpha 0 (discarded) and alpha 1 of 255.
  plat::Texture* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, 1, plat::TexFormat::A8R8G8B8, &tex), plat::kOk);
  void* bits = nullptr;
  uint32_t pitch = 0;
  ASSERT_EQ(tex->Lock(&bits, &pitch), plat::kOk);
  static_cast<uint32_t*>(bits)[0] = 0x00FFFFFF;
  static_cast<uint32_t*>(bits)[1] = 0x01FFFFFF;
  tex->Unlock();
  dev->SetTextureStageState(0, plat::TSS::MagFilter, plat::kFilterPoint);
  dev->SetTextureStageState(0, plat::TSS::MinFilter, plat::kFilterPoint);
  dev->SetRenderState(plat::RS::SrcBlend, plat::kBlendSrcAlpha);
  dev->SetRenderState(plat::RS::DestBlend, plat::kBlendInvSrcAlpha);
  Billboard b(sys);
  b.SetTexture(tex);
  b.SetVisible(1);
  // A square facing the camera, 20 units wide at the origin.
  b.SetCorners(-10, 10, 0, -10, -10, 0, 10, 10, 0, 10, -10, 0);
  // Behind it, a red untextured square: where a texel was drawn its depth
  // hides the red; where it was discarded the red shows.
  Billboard back(sys);
  back.SetVisible(1);
  back.SetCorners(-20, 20, 5, -20, -20, 5, 20, 20, 5, 20, -20, 5);
  back.SetVertexColour(0xFFFF0000);
  std::vector<uint32_t> px;
  dev->Clear(0xFF808080, 1.0f, true, true);
  dev->BeginScene();
  b.Render();
  back.Render();
  dev->EndScene();
  dev->Present();
  ASSERT_TRUE(dev->ReadPixels(px));
  uint32_t left = px[300 * 800 + 370], right = px[300 * 800 + 430];
  EXPECT_EQ(left & 0xFFFFFF, 0xFF0000u);
  // The alpha-1 texel blends white over the grey by 1/255.
  EXPECT_NEAR(Chan(right, 16), 0x80 + (255 - 0x80) / 255.0, 1);
  EXPECT_NEAR(Chan(right, 8), 0x80, 1);
  // Blending stays on, lighting back on, alpha test off.
  EXPECT_EQ(dev->GetRenderState(plat::RS::AlphaBlendEnable), 1u);
  EXPECT_EQ(dev->GetRenderState(plat::RS::Lighting), 1u);
  EXPECT_EQ(dev->GetRenderState(plat::RS::AlphaTestEnable), 0u);
  delete tex;
}

}  // namespace
