// Sprites on the real OpenGL device: pictures land on exact pixels and
// blend over each other as Direct3D blends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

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

// With linear filtering, a picture that sits texel for pixel shows its
// texels exactly (the device may sample it nearest for that); placed off
// the texel grid (half a pixel, scaled, rotated, half a texel into its
// coordinates) it is filtered, which nearest sampling would not give.
TEST_F(SpriteGl, LinearFilteringShowsTexelsOnTheGridAndFiltersOffIt) {
  std::vector<uint32_t> px(64 * 64);
  uint32_t seed = 12345;
  for (uint32_t& p : px) {  // noise: every texel differs from its neighbours
    seed = seed * 1103515245u + 12345u;
    p = 0xFF000000u | (seed >> 8);
  }
  auto png = kit::WritePng(64, 64, px);
  plat::Texture* tex = EntryTexture(png.data(), uint32_t(png.size()));
  ASSERT_NE(tex, nullptr);
  PictureSize size{48, 48, 64, 64};  // 48 x 48 pixels of the 64 x 64 texels
  struct Case {
    const char* name;
    float x, y, scale, angle, uvShift;
    bool onGrid;
  } const cases[] = {
      {"at whole pixels", 100, 40, 1, 0, 0, true},
      {"at the screen corner", 0, 0, 1, 0, 0, true},
      {"at the last pixels", 736, 536, 1, 0, 0, true},
      {"half a pixel right", 100.5f, 40, 1, 0, 0, false},
      {"half a pixel down", 100, 40.5f, 1, 0, 0, false},
      {"scaled 1.5", 100, 40, 1.5f, 0, 0, false},
      {"rotated", 300, 300, 1, 0.3f, 0, false},
      {"half a texel into its coordinates", 100, 40, 1, 0, 0.5f / 64, false},
  };
  auto draw = [&](const Case& c, uint32_t filter, std::vector<uint32_t>& frame) {
    std::unique_ptr<Sprite> pic(CreateSpriteFromRect(g, tex, &size, 0));
    ASSERT_TRUE(pic);
    const float u0 = c.uvShift, u1 = 0.75f + c.uvShift;
    pic->SetUV(u0, 0, u0, 0.75f, u1, 0, u1, 0.75f);
    pic->SetPosition(c.x, c.y, 0.5f);
    pic->SetScale(c.scale, c.scale);
    pic->SetRotation(c.angle);
    pic->Show(1);
    dev->SetTextureStageState(0, plat::TSS::MinFilter, filter);
    dev->SetTextureStageState(0, plat::TSS::MagFilter, filter);
    dev->Clear(0xFF000000, 1.0f, true, true);
    dev->BeginScene();
    pic->Render();
    g->Render();
    dev->EndScene();
    ASSERT_TRUE(dev->ReadPixels(frame));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> linear, point;
    draw(c, plat::kFilterLinear, linear);
    draw(c, plat::kFilterPoint, point);
    if (!c.onGrid) {
      EXPECT_FALSE(linear == point) << "filtered like nearest sampling";
      continue;
    }
    EXPECT_TRUE(linear == point);
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        const uint32_t got = linear[size_t(y + int(c.y)) * 800 + size_t(x + int(c.x))] & 0xFFFFFF;
        if (got != (px[size_t(y) * 64 + x] & 0xFFFFFF)) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
  dev->SetTextureStageState(0, plat::TSS::MinFilter, plat::kFilterLinear);
  dev->SetTextureStageState(0, plat::TSS::MagFilter, plat::kFilterLinear);
  EXPECT_EQ(NQ_ReleaseTexture(tex), 1u);
}

}  // namespace

// The device sends a run of sprites that share their texture and states
// as one draw, splits it where a texture, a state or the depth order comes
// between, and draws the pixels it would draw with one call a quad.
class SpriteBatchGl : public SpriteGl {
protected:
  plat::Texture* Picture(uint32_t argb) {
    std::vector<uint32_t> px(16 * 16, argb);
    px[5 * 16 + 7] = (argb & 0xFF000000u) | 0x00123456u;  // a texel that shows where it lands
    auto png = kit::WritePng(16, 16, px);
    return EntryTexture(png.data(), uint32_t(png.size()));
  }
  Sprite* Add(plat::Texture* tex, float x, float y, float depth, uint32_t colour) {
    auto* s = new Sprite(g, 16, 16, 0, 0);
    s->SetTexture(tex);
    s->SetColour(colour);
    s->SetPosition(x, y, depth);
    s->Show(1);
    sprites.emplace_back(s);
    return s;
  }
  // Draws the sprites in the order given (queued in that order; the
  // system sorts them by depth), optionally with a state change that
  // draws nothing between every two quads; returns the draws it took.
  uint64_t Frame(std::vector<uint32_t>& frame, bool onePerQuad) {
    dev->Clear(0xFF204060, 1.0f, true, true);
    dev->BeginScene();
    const uint64_t before = dev->Stats().drawCalls;
    if (onePerQuad) {
      // Back to front by hand, each quad alone; ambient light touches no
      // screen-space pixel, but it is a state change.
      std::vector<Sprite*> order;
      for (auto& s : sprites) order.push_back(s.get());
      std::stable_sort(order.begin(), order.end(), [](Sprite* l, Sprite* r) {
        return l->GetQuad()->translation.m[3][2] > r->GetQuad()->translation.m[3][2];
      });
      for (size_t i = 0; i < order.size(); ++i) {
        order[i]->Render();
        g->Render();
        dev->SetRenderState(plat::RS::Ambient, uint32_t(i + 1));
      }
    } else {
      for (auto& s : sprites) s->Render();
      g->Render();
    }
    dev->EndScene();
    // A frame's draws may wait in its record until something needs them:
    // the read-back does.
    EXPECT_TRUE(dev->ReadPixels(frame));
    return dev->Stats().drawCalls - before;
  }
  std::vector<std::unique_ptr<Sprite>> sprites;
};

TEST_F(SpriteBatchGl, OneDrawForARunAndTheSamePixelsAsOneDrawAQuad) {
  plat::Texture* a = Picture(0xFFC08040);  // opaque
  plat::Texture* glass = Picture(0x80FFFFFF);
  ASSERT_TRUE(a && glass);
  // Overlapping quads at one depth: opaque and half-transparent vertex
  // colours, so both the blended and the unblended paths are drawn.
  for (int i = 0; i < 12; ++i) Add(a, 10.0f + 9 * i, 20.0f + 3 * i, 0.5f, i % 3 ? 0xFFFFFFFF : 0x80FF8040);
  std::vector<uint32_t> batched, single;
  const uint64_t runDraws = Frame(batched, false);
  sprites.clear();
  for (int i = 0; i < 12; ++i) Add(a, 10.0f + 9 * i, 20.0f + 3 * i, 0.5f, i % 3 ? 0xFFFFFFFF : 0x80FF8040);
  EXPECT_EQ(Frame(single, true), 12u);
  EXPECT_TRUE(batched == single) << "batched pixels differ";
  // Full-alpha quads of an opaque picture go without blending, the others
  // with it: the run is cut where that changes, and nowhere else.
  EXPECT_EQ(runDraws, 8u);  // i = 0 | 1 2 | 3 | 4 5 | 6 | 7 8 | 9 | 10 11

  // Translucent picture: every quad blends, one run, one draw.
  sprites.clear();
  for (int i = 0; i < 12; ++i) Add(glass, 10.0f + 9 * i, 200.0f + 3 * i, 0.5f, i % 3 ? 0xFFFFFFFF : 0x80FF8040);
  EXPECT_EQ(Frame(batched, false), 1u);
  sprites.clear();
  for (int i = 0; i < 12; ++i) Add(glass, 10.0f + 9 * i, 200.0f + 3 * i, 0.5f, i % 3 ? 0xFFFFFFFF : 0x80FF8040);
  EXPECT_EQ(Frame(single, true), 12u);
  EXPECT_TRUE(batched == single) << "batched pixels differ";
}

TEST_F(SpriteBatchGl, TextureStateAndDepthOrderSplitTheRun) {
  plat::Texture* a = Picture(0x80FF0000);
  plat::Texture* b = Picture(0x8000FF00);
  ASSERT_TRUE(a && b);
  std::vector<uint32_t> frame, single;
  // Half a pixel off the grid each picture is filtered from itself, and a
  // change of picture splits the run; on the grid both pictures are drawn
  // texel for pixel from the device's sheet, in one draw.
  struct Grid {
    const char* name;
    float dx;
    uint64_t between, behind, abA;  // draws of the three runs below
  } const grids[] = {{"off the grid", 0.5f, 3, 2, 3}, {"on the grid", 0, 1, 1, 1}};
  for (const Grid& gr : grids) {
    SCOPED_TRACE(gr.name);
    // Depth order: b sorting between the two a's makes three draws; when it
    // sorts behind both, two.
    sprites.clear();
    Add(a, 10 + gr.dx, 10, 0.1f, 0xFFFFFFFF);
    Add(a, 14 + gr.dx, 14, 0.9f, 0xFFFFFFFF);
    Add(b, 18 + gr.dx, 18, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(Frame(frame, false), gr.between);
    EXPECT_EQ(Frame(single, true), 3u);
    EXPECT_TRUE(frame == single);
    sprites.clear();
    Add(a, 10 + gr.dx, 10, 0.9f, 0xFFFFFFFF);
    Add(a, 14 + gr.dx, 14, 0.8f, 0xFFFFFFFF);
    Add(b, 18 + gr.dx, 18, 0.1f, 0xFFFFFFFF);
    EXPECT_EQ(Frame(frame, false), gr.behind);
    EXPECT_EQ(Frame(single, true), 3u);
    EXPECT_TRUE(frame == single);
    // Texture: a, b, a at one depth stay three draws in their order.
    sprites.clear();
    Add(a, 10 + gr.dx, 10, 0.5f, 0xFFFFFFFF);
    Add(b, 14 + gr.dx, 14, 0.5f, 0xFFFFFFFF);
    Add(a, 18 + gr.dx, 18, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(Frame(frame, false), gr.abA);
    EXPECT_EQ(Frame(single, true), 3u);
    EXPECT_TRUE(frame == single);
  }

  // A state between two quads of one picture: two draws.
  sprites.clear();
  dev->Clear(0xFF000000, 1.0f, true, true);
  const uint64_t before = dev->Stats().drawCalls;
  Add(a, 10, 10, 0.5f, 0xFFFFFFFF)->Render();
  g->Render();
  dev->SetRenderState(plat::RS::AlphaTestEnable, 1);
  Add(a, 14, 14, 0.5f, 0xFFFFFFFF)->Render();
  g->Render();
  dev->SetRenderState(plat::RS::AlphaTestEnable, 0);
  dev->EndScene();
  EXPECT_TRUE(dev->ReadPixels(frame));
  EXPECT_EQ(dev->Stats().drawCalls - before, 2u);
}

// Small pictures drawn texel for pixel (or all at one texel inside them)
// go out as one draw from a sheet the device keeps of them: every pixel
// still shows its own picture's texel, also after the picture is written
// again or its place in the sheet goes to another picture. Drawn any
// other way, a picture samples itself.
TEST_F(SpriteBatchGl, SmallPicturesShareOneDrawAndEachPixelKeepsItsTexel) {
  struct Pic {
    uint32_t w, h;
    std::vector<uint32_t> px;
    plat::Texture* tex = nullptr;
    float x = 0, y = 0;
  };
  uint32_t seed = 777;
  auto noise = [&](uint32_t w, uint32_t h) {  // every texel differs from its neighbours
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t& p : px) {
      seed = seed * 1103515245u + 12345u;
      p = 0xFF000000u | (seed >> 8);
    }
    return px;
  };
  auto load = [&](Pic& p) {
    p.px = noise(p.w, p.h);
    auto png = kit::WritePng(p.w, p.h, p.px);
    p.tex = EntryTexture(png.data(), uint32_t(png.size()));
    ASSERT_NE(p.tex, nullptr);
  };
  // The last is too large for a sheet and starts a draw of its own.
  std::vector<Pic> pics;
  for (auto [w, h] : {std::pair{16u, 16u}, {32u, 32u}, {20u, 12u}, {8u, 8u}, {100u, 60u}, {128u, 128u}, {3u, 5u}, {129u, 10u}})
    pics.push_back(Pic{w, h, {}, nullptr, 0, 0});
  float x = 2;
  for (Pic& p : pics) {
    load(p);
    p.x = x, p.y = 30;
    x += float(p.w) + 4;
  }
  // A picture may sit in the corner of a larger texture: its own texels only.
  auto rebuild = [&](float dx) {
    sprites.clear();
    for (const Pic& p : pics) {
      auto* s = new Sprite(g, float(p.w), float(p.h), 0, 0);
      s->SetTexture(p.tex);
      s->SetColour(0xFFFFFFFF);
      s->SetPosition(p.x + dx, p.y, 0.5f);
      const float u1 = float(p.w) / float(p.tex->Width()), v1 = float(p.h) / float(p.tex->Height());
      s->SetUV(0, 0, 0, v1, u1, 0, u1, v1);
      s->Show(1);
      sprites.emplace_back(s);
    }
  };
  auto wrongTexels = [&](const std::vector<uint32_t>& frame) {
    int wrong = 0;
    for (const Pic& p : pics)
      for (uint32_t y = 0; y < p.h; ++y)
        for (uint32_t x = 0; x < p.w; ++x)
          if ((frame[size_t(p.y + y) * 800 + size_t(p.x + x)] & 0xFFFFFF) != (p.px[y * p.w + x] & 0xFFFFFF)) ++wrong;
    return wrong;
  };
  std::vector<uint32_t> frame;
  rebuild(0);
  EXPECT_EQ(Frame(frame, false), 2u);
  EXPECT_EQ(wrongTexels(frame), 0);

  {  // written again whole, then in part
    Pic& p = pics[1];
    void* bits = nullptr;
    uint32_t pitch = 0;
    p.px = noise(p.w, p.h);
    ASSERT_EQ(p.tex->Lock(&bits, &pitch), plat::kOk);
    for (uint32_t y = 0; y < p.h; ++y) std::memcpy(static_cast<uint8_t*>(bits) + y * pitch, &p.px[y * p.w], p.w * 4);
    ASSERT_EQ(p.tex->Unlock(), plat::kOk);
    EXPECT_EQ(Frame(frame, false), 2u);
    EXPECT_EQ(wrongTexels(frame), 0) << "whole upload";
    ASSERT_EQ(p.tex->Lock(&bits, &pitch), plat::kOk);
    for (uint32_t y = 3; y < 9; ++y)
      for (uint32_t x = 5; x < 12; ++x) {
        p.px[y * p.w + x] ^= 0x00FFFFFFu;
        std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &p.px[y * p.w + x], 4);
      }
    ASSERT_EQ(p.tex->UnlockRect(5, 3, 7, 6), plat::kOk);
    EXPECT_EQ(Frame(frame, false), 2u);
    EXPECT_EQ(wrongTexels(frame), 0) << "upload of a rectangle";
  }
  // A picture let go, and another of its size made: it takes the cell.
  sprites.clear();
  EXPECT_EQ(NQ_ReleaseTexture(pics[0].tex), 1u);
  load(pics[0]);
  rebuild(0);
  EXPECT_EQ(Frame(frame, false), 2u);
  EXPECT_EQ(wrongTexels(frame), 0) << "a new picture in a cell given back";

  // Half a pixel off the grid, filtered: one draw a picture.
  rebuild(0.5f);
  EXPECT_EQ(Frame(frame, false), pics.size());

  // All corners at one texel, point-sampled: inside the picture at a
  // coordinate exact in the sheet's float grid, from the sheet; on its edge
  // (wrapping to texel 0) or off that grid, from the picture itself.
  dev->SetTextureStageState(0, plat::TSS::MinFilter, plat::kFilterPoint);
  dev->SetTextureStageState(0, plat::TSS::MagFilter, plat::kFilterPoint);
  struct OneTexel {
    const Pic& pic;
    float u, v;
    uint32_t tx, ty;  // the texel every pixel shows
  } const one[] = {
      {pics[1], 1.0f, 0.0f, 0, 0},
      {pics[1], 3.5f / 32, 7.5f / 32, 3, 7},
      {pics[0], 0.25f, 0.75f, 4, 12},
      {pics[2], 0.1f, 0.3f, 3, 4},  // 20 x 12 in a 32 x 16 texture
  };
  sprites.clear();
  for (size_t i = 0; i < std::size(one); ++i) {
    const OneTexel& o = one[i];
    Sprite* s = Add(o.pic.tex, 20.0f * float(i), 300, 0.5f, 0xFFFFFFFF);
    s->SetUV(o.u, o.v, o.u, o.v, o.u, o.v, o.u, o.v);
  }
  ASSERT_EQ(pics[2].tex->Width(), 32u);
  EXPECT_EQ(Frame(frame, false), 3u);  // picture | sheet, sheet | picture
  for (size_t i = 0; i < std::size(one); ++i) {
    SCOPED_TRACE(i);
    const OneTexel& o = one[i];
    const uint32_t want = o.pic.px[o.ty * o.pic.w + o.tx] & 0xFFFFFF;
    int wrong = 0;
    for (size_t y = 0; y < 16; ++y)
      for (size_t x = 0; x < 16; ++x)
        if ((frame[(300 + y) * 800 + 20 * i + x] & 0xFFFFFF) != want) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
  dev->SetTextureStageState(0, plat::TSS::MinFilter, plat::kFilterLinear);
  dev->SetTextureStageState(0, plat::TSS::MagFilter, plat::kFilterLinear);
  sprites.clear();
  for (Pic& p : pics) EXPECT_EQ(NQ_ReleaseTexture(p.tex), 1u);
}
