// The field and the exchange window on the OpenGL device, read back: a
// close own fleet lit as Direct3D lights it (scaled normals, light scaled
// with them), and the window's picture at its layout rectangle.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "battle/battle_field_view.h"
#include "battle/exchange_view.h"
#include "engine/graphics_system.h"
#include "engine/model.h"
#include "engine/model_system.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/window.h"
#include "tests/battle/battle_rig.h"
#include "tests/kit/gl_model_fixture.h"
#include "tests/kit/xfile_writer.h"

using namespace battle;

namespace {

// Draws the battle field and the exchange window through an open graphics device and checks the
// pixels that Frame reads back. SetUp opens the device and sets depth test and alpha blending,
// which both tests rely on. The first test draws one close own unit twice, changing only how
// normals are treated, and compares the colours. The second queues the window sprite through
// ExchangeView, lets the graphics system draw it, and probes points just inside and outside the
// expected edges, first for the open window and then during its opening.
class BattleViewGl : public kit::GlModelFixture {
protected:
  void SetUp() override {
    OpenModelDevice("battle view test");
    // OpenModelDevice can mark the test as skipped; the render states are then left alone, as they
    // need an opened device.
    if (IsSkipped()) return;
    dev->SetRenderState(plat::RS::ZEnable, 1);
    dev->SetRenderState(plat::RS::SrcBlend, plat::kBlendSrcAlpha);
    dev->SetRenderState(plat::RS::DestBlend, plat::kBlendInvSrcAlpha);
  }
  void TearDown() override {
    // Only the exchange window test makes graph, so it may be null here. It goes before the base
    // TearDown, while the device it was set up on is still there.
    if (graph) NQ_DestroyGraphicsSystem(graph);
    GlModelFixture::TearDown();
  }

  GraphicsSystem* graph = nullptr;
};

}  // namespace

TEST_F(BattleViewGl, CloseOwnFleetIsLitBluishNotWhite) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, kNone, 125)}, 4);
  BattleCore& core = rig.Start();
  UnitWork& u = core.m_OwnUnits[0];
  u.m_bActive = 1;
  u.m_bClose = 1;
  u.m_fX = u.m_fY = 0;
  u.m_pUnit->sizeTotal = 125;  // scale 20
  // A pale ship, as the sample's: the side colour decides its hue.
  kit::XMesh mesh = kit::XShip(0.05f);
  kit::XMaterial pale;
  pale.diffuse = {0.8f, 0.8f, 0.85f, 1};
  mesh.materials = {pale};
  kit::XFrame f;
  f.meshes.push_back(mesh);
  const std::vector<uint8_t> x = kit::XTextBytes({f});
  // Only slot 8 is filled, the one this unit is drawn with; the others stay null.
  Model* models[kModelCount] = {};
  models[8] = NQ_ModelCreate();
  ASSERT_EQ(models[8]->LoadMeshMem(x.data(), uint32_t(x.size())), plat::kOk);
  models[8]->SetVisible(1);
  models[8]->EnableLight(1);
  models[8]->m_bUseRotMatrix = 1;
  BattlePieces p;
  p.models = models;
  const float eye[3] = {0, 2, -2}, at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  NQ_SetCameraFov(32.0f);
  ASSERT_EQ(NQ_SetCamera(eye, at, up), plat::kOk);

  FieldView view;
  // Picks the pixel with the largest sum of red, green and blue in the middle 200 x 200 square (x
  // 300 to 499, y 200 to 399). Starting bestSum at -1 means that an all-black square still yields
  // a pixel.
  auto brightest = [&](const std::vector<uint32_t>& px) {
    uint32_t best = 0;
    int bestSum = -1;
    for (int y = 200; y < 400; ++y)
      for (int xx = 300; xx < 500; ++xx) {
        const uint32_t c = px[size_t(y) * 800 + size_t(xx)];
        const int sum = Chan(c, 16) + Chan(c, 8) + Chan(c, 0);
        if (sum > bestSum) bestSum = sum, best = c;
      }
    return best;
  };
  const uint32_t lit = brightest(Frame([&] { view.RenderUnits(core, p, 1); }));
  // Near the side colour (0.3, 0.3, 0.9) times the material and N.L: blue
  // well above red and green, nothing saturated.
  EXPECT_GT(Chan(lit, 0), 90) << std::hex << lit;
  EXPECT_LT(Chan(lit, 0), 250) << std::hex << lit;
  // With N.L at 1 the product is 0.8 * 0.3 = 0.24 for red, about 61 of 255, and 0.85 * 0.9 = 0.765
  // for blue, about 195. The margin of 50 leaves room for a surface turned partly away from the
  // light.
  EXPECT_GT(Chan(lit, 0), Chan(lit, 16) + 50) << std::hex << lit;
  EXPECT_GT(Chan(lit, 0), Chan(lit, 8) + 50) << std::hex << lit;
  // Red and green have the same material value (0.8) and the same side colour (0.3), so they may
  // differ only slightly.
  EXPECT_NEAR(Chan(lit, 16), Chan(lit, 8), 8) << std::hex << lit;

  // With renormalised normals the same light is 20 times too strong: white.
  dev->SetRenderState(plat::RS::NormalizeNormals, 1);
  const uint32_t hot = brightest(Frame([&] { view.RenderUnits(core, p, 1); }));
  // Red is the telling channel: 61 times 20 is far past 255 and clamps, so the hue of the side is
  // lost.
  EXPECT_GE(Chan(hot, 16), 250) << std::hex << hot;
  EXPECT_GE(Chan(hot, 0), 250) << std::hex << hot;
  dev->SetRenderState(plat::RS::NormalizeNormals, 0);
  NQ_ModelDelete(models[8]);
}

TEST_F(BattleViewGl, ExchangeWindowStandsAtItsLayoutRectangle) {
  ASSERT_TRUE(NQ_CreateTextureTable(64));
  // Kept in the fixture's member, so that TearDown frees it even when one of the ASSERTs below
  // leaves the test early.
  graph = NQ_CreateGraphicsSystem(64);
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->InitDeviceObjects(dev.get()), 0u);
  ASSERT_EQ(graph->RestoreDeviceObjects(), 0u);
  plat::Texture* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(1024, 1024, plat::TexFormat::A8R8G8B8, &tex), plat::kOk);
  // Owns the texture on every way out of the test. It is declared before the sprite, so the sprite
  // is destroyed first.
  std::unique_ptr<plat::Texture> own(tex);
  void* bits = nullptr;
  uint32_t pitch = 0;
  ASSERT_EQ(tex->Lock(&bits, &pitch), plat::kOk);
  // The pitch is in bytes, hence the division by 4 for 32-bit pixels. One flat colour makes the
  // result independent of which part of the texture the frame shows.
  for (uint32_t y = 0; y < 1024; ++y)
    for (uint32_t xx = 0; xx < 1024; ++xx) static_cast<uint32_t*>(bits)[y * (pitch / 4) + xx] = 0xFF30C060;
  tex->Unlock();

  const HudSpriteLayout& l = GetHudSpriteLayout(kSpriteExchangeWindow);
  Sprite window(graph, l.width, l.height, l.centreX, l.centreY);
  ASSERT_NE(window.GetQuad(), nullptr);
  window.SetColour(0xFFFFFFFF);
  window.SetPosition(l.x, l.y, l.z + 0.2f);
  plat::Texture* textures[kHudTextureCount] = {};
  // The slot is looked up from frame 111, the same frame ShowFrame is given below, so both refer
  // to this texture.
  textures[GetBattleFrame(111).texture] = tex;
  Sprite* sprites[kHudSpriteCount] = {};
  sprites[kSpriteExchangeWindow] = &window;
  BattlePieces p;
  p.sprites = sprites;
  p.textures = textures;
  ShowFrame(p, &window, 111);

  BattleRig rig;
  BattleCore& core = rig.Start();
  core.m_nPhase = kPhaseEngage;
  ExchangeView view;
  auto at = [](const std::vector<uint32_t>& px, int xx, int y) { return px[size_t(y) * 800 + size_t(xx)] & 0xFFFFFF; };

  core.m_nEngageStep = 2;
  // The view only queues the sprite; graph->Render draws what is queued, so it has to come second
  // and inside the same frame.
  std::vector<uint32_t> px = Frame([&] {
    view.RenderExchangeView(core, p, nullptr);
    graph->Render();
  });
  // 800 x 480 from (0, 122): the top edge, the corners, nothing above.
  EXPECT_EQ(at(px, 400, 124), 0x30C060u);
  // The window ends at 122 + 480 = 602, so row 598 is just inside the lower edge, as row 124 is
  // just inside the upper one.
  EXPECT_EQ(at(px, 2, 598), 0x30C060u);
  EXPECT_EQ(at(px, 797, 124), 0x30C060u);
  EXPECT_EQ(at(px, 400, 119), 0u);

  // Opening frame 10: a band about 566 wide and 12 high around y = 302.
  core.m_nEngageStep = 1;
  core.m_nPhaseFrame = 10;
  px = Frame([&] {
    view.RenderExchangeView(core, p, nullptr);
    graph->Render();
  });
  // About 566 wide around x = 400 is roughly 117 to 683, so 130 and 670 are covered while 100 and
  // 700 are not. About 12 high around 302 is roughly 296 to 308, which leaves 292 and 314 empty.
  EXPECT_EQ(at(px, 400, 302), 0x30C060u);
  EXPECT_EQ(at(px, 130, 302), 0x30C060u);
  EXPECT_EQ(at(px, 670, 302), 0x30C060u);
  EXPECT_EQ(at(px, 100, 302), 0u);
  EXPECT_EQ(at(px, 700, 302), 0u);
  EXPECT_EQ(at(px, 400, 292), 0u);
  EXPECT_EQ(at(px, 400, 314), 0u);
  window.SetTexture(nullptr);
}
