// Sprites on the real OpenGL device: pictures land on exact pixels and
// blend over each other as Direct3D blends them.
#include <gtest/gtest.h>

#include <memory>

#include "engine/graphics_system.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/gfx_device.h"
#include "platform/window.h"
#include "tests/kit/png_writer.h"

namespace {

class SpriteGl : public ::testing::Test {
protected:
  void SetUp() override {
    static bool window = plat::MainWindow().Create("sprite test", 800, 600, false);
    plat::Device* d = nullptr;
    if (!window || plat::Failed(plat::CreateGlDevice(&d))) GTEST_SKIP() << "no OpenGL context";
    dev.reset(d);
    // The application's render state at every restore.
    plat::Material white;
    white.diffuse = white.ambient = {1, 1, 1, 1};
    dev->SetMaterial(white);
    dev->SetTextureStageState(0, plat::TSS::ColorOp, plat::kTopModulate);
    dev->SetTextureStageState(0, plat::TSS::ColorArg1, plat::kTaTexture);
    dev->SetTextureStageState(0, plat::TSS::ColorArg2, plat::kTaDiffuse);
    dev->SetTextureStageState(0, plat::TSS::AlphaOp, plat::kTopModulate);
    dev->SetTextureStageState(0, plat::TSS::AlphaArg1, plat::kTaTexture);
    dev->SetTextureStageState(0, plat::TSS::AlphaArg2, plat::kTaDiffuse);
    dev->SetTextureStageState(0, plat::TSS::MinFilter, plat::kFilterLinear);
    dev->SetTextureStageState(0, plat::TSS::MagFilter, plat::kFilterLinear);
    dev->SetRenderState(plat::RS::CullMode, plat::kCullNone);
    dev->SetRenderState(plat::RS::SrcBlend, plat::kBlendSrcAlpha);
    dev->SetRenderState(plat::RS::DestBlend, plat::kBlendInvSrcAlpha);
    ASSERT_TRUE(NQ_CreateTextureTable(512));
    g = NQ_CreateGraphicsSystem(966);
    ASSERT_EQ(g->InitDeviceObjects(dev.get()), 0u);
    ASSERT_EQ(g->RestoreDeviceObjects(), 0u);
  }
  void TearDown() override {
    if (g) NQ_DestroyGraphicsSystem(g);
    NQ_ReleaseAllTextures();
    dev.reset();
  }
  std::unique_ptr<plat::Device> dev;
  GraphicsSystem* g = nullptr;
};

TEST_F(SpriteGl, PictureLandsOnExactPixelsAndHalfTransparentSpriteBlends) {
  std::vector<uint32_t> px(100 * 50);
  for (uint32_t y = 0; y < 50; ++y)
    for (uint32_t x = 0; x < 100; ++x) px[y * 100 + x] = 0xFF000000u | (x * 2) << 16 | (y * 5) << 8 | ((x + y) & 0xFF);
  auto png = kit::WritePng(100, 50, px);
  plat::Texture* tex = EntryTexture(png.data(), uint32_t(png.size()));
  ASSERT_NE(tex, nullptr);
  PictureSize size{100, 50, 128, 64};
  std::unique_ptr<Sprite> pic(CreateSpriteFromRect(g, tex, &size, 0));
  ASSERT_TRUE(pic);
  pic->SetPosition(10, 20, 0.3f);
  pic->Show(1);
  // An untextured half-transparent white square over part of it, in front.
  Sprite veil(g, 20, 10, 0, 0);
  veil.SetTexture(nullptr);
  veil.SetColour(0x80FFFFFF);
  veil.SetPosition(50, 30, 0.6f);
  veil.Show(1);

  dev->Clear(0xFF000000, 1.0f, true, true);
  ASSERT_EQ(dev->BeginScene(), 0u);
  veil.Render();  // queued first, drawn last: depth decides
  pic->Render();
  ASSERT_EQ(g->Render(), 0u);
  dev->EndScene();
  std::vector<uint32_t> frame;
  ASSERT_TRUE(dev->ReadPixels(frame));

  const double a = 0x80 / 255.0;
  int wrong = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      uint32_t got = frame[size_t(y) * 800 + x] & 0xFFFFFF;
      uint32_t want = 0;
      bool inPic = x >= 10 && x < 110 && y >= 20 && y < 70;
      if (inPic) want = px[size_t(y - 20) * 100 + (x - 10)] & 0xFFFFFF;
      bool inVeil = x >= 50 && x < 70 && y >= 30 && y < 40;
      if (inVeil) {
        for (int s : {0, 8, 16}) {
          double dst = double((want >> s) & 0xFF);
          double expect = 255 * a + dst * (1 - a);
          if (std::abs(double((got >> s) & 0xFF) - expect) > 1.0) ++wrong;
        }
        continue;
      }
      if (got != want && wrong++ < 5) ADD_FAILURE() << x << "," << y << " got " << std::hex << got << " want " << want;
    }
  EXPECT_EQ(wrong, 0);
  pic.reset();
  EXPECT_EQ(NQ_ReleaseTexture(tex), 1u);
}

}  // namespace
