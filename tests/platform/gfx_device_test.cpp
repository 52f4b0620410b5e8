// Both graphics backends: the state cache and loss cycle they share, and
// the pixels the OpenGL device draws, compared with what Direct3D 8 draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "platform/gfx_device.h"
#include "platform/recording_device.h"
#include "platform/window.h"

namespace {

using namespace plat;

// The static makes one window on the first call and keeps the result, so the tests share it and a
// failure is not tried again.
bool EnsureWindow() {
  static bool ok = MainWindow().Create("gfx test", 800, 600, false);
  return ok;
}

// Null means that no window or no context could be had, which the fixtures turn into a skipped
// test. The caller owns the device.
std::unique_ptr<Device> MakeGl() {
  if (!EnsureWindow()) return nullptr;
  Device* d = nullptr;
  if (Failed(CreateGlDevice(&d))) return nullptr;
  return std::unique_ptr<Device>(d);
}

// ---- shared by both backends ----

struct Backend {
  // Becomes the last part of the test's name, so it has to be a plain identifier.
  const char* name;
  std::function<std::unique_ptr<Device>()> make;
};
// Each test gets a new device, so states set by one do not reach the next. The skip in SetUp keeps
// the body from running with a null device.
class BothDevices : public ::testing::TestWithParam<Backend> {
protected:
  void SetUp() override {
    dev = GetParam().make();
    if (!dev) GTEST_SKIP() << "no OpenGL context";
  }
  std::unique_ptr<Device> dev;
};

TEST_P(BothDevices, StartsFromDirect3DDefaultsAndResetRestoresThem) {
  struct {
    RS state;
    uint32_t value;
  } const defaults[] = {
      {RS::ZEnable, 1},           {RS::ZWriteEnable, 1},       {RS::ZFunc, kCmpLessEqual},
      {RS::AlphaBlendEnable, 0},  {RS::SrcBlend, kBlendOne},   {RS::DestBlend, kBlendZero},
      {RS::AlphaTestEnable, 0},   {RS::AlphaFunc, kCmpAlways}, {RS::CullMode, kCullCCW},
      {RS::Lighting, 1},          {RS::Ambient, 0},            {RS::ShadeMode, kShadeGouraud},
      {RS::FillMode, kFillSolid}, {RS::ColorVertex, 1},        {RS::DiffuseMaterialSource, kMcsColor1},
      {RS::TextureFactor, 0xFFFFFFFF},
  };
  for (auto& d : defaults) EXPECT_EQ(dev->GetRenderState(d.state), d.value) << RenderStateName(d.state);
  EXPECT_EQ(dev->GetTextureStageState(0, TSS::ColorOp), kTopModulate);
  EXPECT_EQ(dev->GetTextureStageState(0, TSS::ColorArg1), kTaTexture);
  EXPECT_EQ(dev->GetTextureStageState(0, TSS::AlphaOp), kTopSelectArg1);
  EXPECT_EQ(dev->GetTextureStageState(1, TSS::ColorOp), kTopDisable);
  EXPECT_EQ(dev->GetTextureStageState(0, TSS::AddressU), kAddrWrap);

  // Adding one makes each state differ from its default, even where the result is no valid
  // setting; 0xFFFFFFFF wraps to 0. Nothing is drawn before the reset, so the values are only
  // stored.
  for (auto& d : defaults) dev->SetRenderState(d.state, d.value + 1);
  dev->SetTextureStageState(1, TSS::ColorOp, kTopModulate);
  Matrix m = Matrix::Identity();
  m.m[3][0] = 5;
  dev->SetTransform(Transform::World, m);
  ASSERT_EQ(dev->Reset(), kOk);
  for (auto& d : defaults) EXPECT_EQ(dev->GetRenderState(d.state), d.value) << RenderStateName(d.state);
  EXPECT_EQ(dev->GetTextureStageState(1, TSS::ColorOp), kTopDisable);
  Matrix w;
  dev->GetTransform(Transform::World, &w);
  EXPECT_EQ(w.m[3][0], 0.0f);
}

TEST_P(BothDevices, ForcedLossReportsLostThenNotResetUntilReset) {
  EXPECT_EQ(dev->TestCooperativeLevel(), kOk);
  dev->ForceLoss();
  EXPECT_EQ(dev->TestCooperativeLevel(), kErrDeviceLost);
  EXPECT_EQ(dev->TestCooperativeLevel(), kErrDeviceNotReset);
  EXPECT_EQ(dev->TestCooperativeLevel(), kErrDeviceNotReset);
  // Presenting fails until the reset, and that failed call does not itself bring the device back.
  EXPECT_EQ(dev->Present(), kErrDeviceLost);
  EXPECT_EQ(dev->Reset(), kOk);
  EXPECT_EQ(dev->TestCooperativeLevel(), kOk);
  EXPECT_EQ(dev->Present(), kOk);
}

TEST_P(BothDevices, TexturesKeepWhatWasWrittenAndBuffersCheckBounds) {
  Texture* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 4, TexFormat::A4R4G4B4, &t), kOk);
  std::unique_ptr<Texture> own(t);
  void* bits = nullptr;
  uint32_t pitch = 0;
  ASSERT_EQ(t->Lock(&bits, &pitch), kOk);
  // Eight texels of two bytes. Index 9 below is therefore the second texel of the second row, so
  // the value kept is not just the first one.
  EXPECT_EQ(pitch, 16u);
  static_cast<uint16_t*>(bits)[9] = 0xF0F0;
  t->Unlock();
  ASSERT_EQ(t->Lock(&bits, &pitch), kOk);
  EXPECT_EQ(static_cast<uint16_t*>(bits)[9], 0xF0F0);
  t->Unlock();

  VertexBuffer* vb = nullptr;
  // 224 bytes are eight vertices of 28 bytes.
  ASSERT_EQ(dev->CreateVertexBuffer(224, &vb), kOk);
  std::unique_ptr<VertexBuffer> ownVb(vb);
  void* p = nullptr;
  // The range ends at 228, four bytes past the buffer, so the lock must fail although its start
  // lies inside.
  EXPECT_TRUE(Failed(vb->Lock(200, 28, &p)));
  ASSERT_EQ(vb->Lock(0, 112, &p), kOk);
  vb->Unlock();
  dev->SetVertexFormat(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
  dev->SetStreamSource(vb, 28);
  EXPECT_EQ(dev->DrawPrimitive(Prim::TriangleStrip, 0, 2), kOk);
  // Two triangles of a strip need four vertices: from 5 that is up to vertex 8, while the last one
  // is 7.
  EXPECT_TRUE(Failed(dev->DrawPrimitive(Prim::TriangleStrip, 5, 2)));  // past the buffer's end
}

// The same tests run once for each backend. The OpenGL device is made inside the test and not
// here, so a machine without a context skips those runs.
INSTANTIATE_TEST_SUITE_P(Backends, BothDevices,
                         ::testing::Values(Backend{"Recording", [] { return std::unique_ptr<Device>(new RecordingDevice); }},
                                           Backend{"OpenGL", [] { return MakeGl(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- pixels of the OpenGL device ----

class GlPixels : public ::testing::Test {
protected:
  // Lighting and culling are on by default; turned off, a quad shows its vertex colour whichever
  // way round it is drawn. A test that needs them turns them on itself.
  void SetUp() override {
    dev = MakeGl();
    if (!dev) GTEST_SKIP() << "no OpenGL context";
    dev->SetRenderState(RS::Lighting, 0);
    dev->SetRenderState(RS::CullMode, kCullNone);
  }
  // The whole frame is read back once and then kept, since reading it for each pixel would be very
  // slow. Quad drops the kept copy, but a test that draws, clears or presents by other means must
  // clear it, or it compares old pixels.
  uint32_t Px(int x, int y) {
    if (frame.empty()) {
      EXPECT_TRUE(dev->ReadPixels(frame));
    }
    return frame[size_t(y) * 800 + x];
  }
  // The strip runs top left, bottom left, top right, bottom right, with the texture's corners on
  // the quad's unless u1 and v1 say otherwise. The positions are in pixels and pass through no
  // transform.
  void Quad(float x0, float y0, float x1, float y1, float z, uint32_t colour, float u1 = 1, float v1 = 1) {
    TLVertex v[4] = {{x0, y0, z, 1, colour, 0, 0},
                     {x0, y1, z, 1, colour, 0, v1},
                     {x1, y0, z, 1, colour, u1, 0},
                     {x1, y1, z, 1, colour, u1, v1}};
    dev->SetVertexFormat(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    ASSERT_EQ(dev->DrawPrimitiveUP(Prim::TriangleStrip, 2, v, sizeof(TLVertex)), kOk);
    frame.clear();
  }
  // For colours packed as ARGB: shift 16 gives red, 8 green and 0 blue.
  static int Chan(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
  std::unique_ptr<Device> dev;
  std::vector<uint32_t> frame;
};

TEST_F(GlPixels, ClearColourReadsBackEverywhere) {
  dev->Clear(0xFF336699, 1.0f, true, true);
  std::vector<uint32_t> px;
  ASSERT_TRUE(dev->ReadPixels(px));
  ASSERT_EQ(px.size(), 800u * 600u);
  // The step of 997 does not divide the row length, so the samples wander over the columns. The
  // alpha is forced on both sides because it is not part of the check.
  for (size_t i = 0; i < px.size(); i += 997) ASSERT_EQ(px[i] | 0xFF000000u, 0xFF336699u) << i;
}

TEST_F(GlPixels, ScreenSpaceQuadCoversExactlyItsPixels) {
  dev->Clear(0xFF000000, 1.0f, true, true);
  // Corners half a pixel out, as sprites place them: pixels 10..109 x 20..69.
  Quad(9.5f, 19.5f, 109.5f, 69.5f, 0.5f, 0xFFFFFFFF);
  int covered = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      bool in = x >= 10 && x < 110 && y >= 20 && y < 70;
      bool lit = (Px(x, y) & 0xFFFFFF) == 0xFFFFFF;
      covered += lit;
      if (in != lit) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(covered, 100 * 50);
  // Integer corners: the same count of pixels, one per centre inside.
  dev->Clear(0xFF000000, 1.0f, true, true);
  // These edges run through pixel centres. The left and top edges count and the right and bottom
  // ones do not; counting both would light 101 x 51 pixels.
  Quad(10, 20, 110, 70, 0.5f, 0xFFFFFFFF);
  covered = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) covered += (Px(x, y) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_EQ(covered, 100 * 50);
}

TEST_F(GlPixels, TexelsLandOnPixelsWithPointAndLinearFilters) {
  Texture* t = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, TexFormat::A8R8G8B8, &t), kOk);
  std::unique_ptr<Texture> own(t);
  void* bits;
  uint32_t pitch;
  ASSERT_EQ(t->Lock(&bits, &pitch), kOk);
  // Each texel has a colour of its own, red i * 16 and blue i, so a shift by one texel or a swap
  // of rows and columns shows.
  for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(bits)[i] = 0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(i);
  t->Unlock();
  dev->SetTexture(0, t);
  for (uint32_t filter : {kFilterPoint, kFilterLinear}) {
    dev->SetTextureStageState(0, TSS::MagFilter, filter);
    dev->SetTextureStageState(0, TSS::MinFilter, filter);
    dev->Clear(0xFF000000, 1.0f, true, true);
    // Four pixels for four texels, with the half-pixel offset putting pixel centres on texel
    // centres. The linear filter then gives its full weight to one texel, so both filters must
    // match exactly.
    Quad(199.5f, 99.5f, 203.5f, 103.5f, 0.5f, 0xFFFFFFFF);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(Px(200 + i % 4, 100 + i / 4), 0xFF000000u | uint32_t(i * 16) << 16 | uint32_t(i))
          << "filter " << filter << " texel " << i;
  }
}

TEST_F(GlPixels, EveryTextureFormatDecodesAsDirect3DDoes) {
  struct {
    TexFormat format;
    uint32_t texel;
    uint32_t expectRgb;  // drawn with source-alpha blending over black
  } const cases[] = {
      {TexFormat::A8R8G8B8, 0x80FF0000, 0x800000}, {TexFormat::X8R8G8B8, 0x00FF0000, 0xFF0000},
      {TexFormat::A4R4G4B4, 0xF0F0, 0x00FF00},     {TexFormat::A1R5G5B5, 0x801F, 0x0000FF},
      {TexFormat::A1R5G5B5, 0x001F, 0x000000},     {TexFormat::X1R5G5B5, 0x001F, 0x0000FF},
      {TexFormat::R5G6B5, 0xF800, 0xFF0000},
  };
  dev->SetRenderState(RS::AlphaBlendEnable, 1);
  dev->SetRenderState(RS::SrcBlend, kBlendSrcAlpha);
  dev->SetRenderState(RS::DestBlend, kBlendInvSrcAlpha);
  // The texture's alpha is multiplied by the vertex's, which is 0xFF here, so the texel's own
  // alpha decides the blend. 0x001F has a clear alpha bit and stays black in A1R5G5B5, but is full
  // blue in X1R5G5B5.
  dev->SetTextureStageState(0, TSS::AlphaOp, kTopModulate);
  dev->SetTextureStageState(0, TSS::AlphaArg2, kTaDiffuse);
  for (const auto& c : cases) {
    Texture* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 2, c.format, &t), kOk);
    std::unique_ptr<Texture> own(t);
    void* bits;
    uint32_t pitch;
    ASSERT_EQ(t->Lock(&bits, &pitch), kOk);
    // The four texels are alike, so the result does not depend on which of them the pixel takes.
    for (int i = 0; i < 4; ++i) {
      if (BytesPerPixel(c.format) == 4) {
        static_cast<uint32_t*>(bits)[i] = c.texel;
      } else {
        static_cast<uint16_t*>(bits)[i] = uint16_t(c.texel);
      }
    }
    t->Unlock();
    dev->SetTexture(0, t);
    dev->Clear(0xFF000000, 1.0f, true, true);
    Quad(9.5f, 9.5f, 11.5f, 11.5f, 0.5f, 0xFFFFFFFF);
    uint32_t got = Px(10, 10) & 0xFFFFFF;
    for (int s : {0, 8, 16})
      EXPECT_NEAR(Chan(got, s), Chan(c.expectRgb, s), 1) << TexFormatName(c.format) << " texel " << std::hex << c.texel;
    // The texture is deleted at the end of this pass, so the stage lets go of it first.
    dev->SetTexture(0, nullptr);
  }
}

TEST_F(GlPixels, NullTextureDrawsVertexColour) {
  dev->Clear(0xFF000000, 1.0f, true, true);
  dev->SetTexture(0, nullptr);
  Quad(49.5f, 49.5f, 59.5f, 59.5f, 0.5f, 0xFF20C040);
  EXPECT_EQ(Px(50, 50) & 0xFFFFFF, 0x20C040u);
  // The quad ends at pixel 59, so 60 still shows the clear.
  EXPECT_EQ(Px(60, 60) & 0xFFFFFF, 0u);
}

TEST_F(GlPixels, AlphaBlendingMatchesDirect3DArithmetic) {
  dev->Clear(0xFF0000FF, 1.0f, true, true);
  dev->SetRenderState(RS::AlphaBlendEnable, 1);
  dev->SetRenderState(RS::SrcBlend, kBlendSrcAlpha);
  dev->SetRenderState(RS::DestBlend, kBlendInvSrcAlpha);
  // No texture is bound, and the alpha stage takes its first argument by default, so that argument
  // is pointed at the vertex colour.
  dev->SetTextureStageState(0, TSS::AlphaArg1, kTaDiffuse);
  Quad(99.5f, 99.5f, 109.5f, 109.5f, 0.5f, 0x40FF8000);
  // result = src x a + dest x (1 - a), a = 0x40 / 255
  double a = 0x40 / 255.0;
  uint32_t p = Px(100, 100);
  // With a = 64 / 255 the red comes to 64, the green to about 32 and the blue left of the
  // background to 191.
  EXPECT_NEAR(Chan(p, 16), 255 * a, 1.0);
  EXPECT_NEAR(Chan(p, 8), 128 * a, 1.0);
  EXPECT_NEAR(Chan(p, 0), 255 * (1 - a), 1.0);
  // Blending off again: opaque.
  dev->SetRenderState(RS::AlphaBlendEnable, 0);
  Quad(99.5f, 99.5f, 109.5f, 109.5f, 0.5f, 0x40FF8000);
  // The same alpha of 0x40 must have no effect once blending is off, and no trace of the first
  // quad may remain.
  EXPECT_EQ(Px(100, 100) & 0xFFFFFF, 0xFF8000u);
}

TEST_F(GlPixels, DepthComparesLikeDirect3DAcrossScreenSpaceAndMeshes) {
  dev->Clear(0xFF000000, 1.0f, true, true);
  Quad(99.5f, 99.5f, 109.5f, 109.5f, 0.3f, 0xFFFF0000);
  Quad(99.5f, 99.5f, 109.5f, 109.5f, 0.7f, 0xFF00FF00);  // behind: hidden
  EXPECT_EQ(Px(100, 100) & 0xFFFFFF, 0xFF0000u);
  Quad(99.5f, 99.5f, 109.5f, 109.5f, 0.3f, 0xFF0000FF);  // equal: less-or-equal passes
  EXPECT_EQ(Px(100, 100) & 0xFFFFFF, 0x0000FFu);

  // A mesh at Direct3D depth 0.5 (orthographic LH, near 0, far 10, z = 5).
  dev->Clear(0xFF000000, 1.0f, true, true);
  // Maps x from -400..400 and y from -300..300 to the screen and divides z by 10, so the mesh at z
  // = 5 lands at depth 0.5. The other entries must be zero, hence the braces.
  Matrix proj{};
  proj.m[0][0] = 2.0f / 800;
  proj.m[1][1] = 2.0f / 600;
  proj.m[2][2] = 1.0f / 10;
  proj.m[3][3] = 1;
  dev->SetTransform(Transform::Projection, proj);
  struct V {
    float x, y, z;
    uint32_t c;
  } tri[3] = {{-400, -300, 5, 0xFFFFFFFF}, {-400, 900, 5, 0xFFFFFFFF}, {1200, -300, 5, 0xFFFFFFFF}};
  dev->SetVertexFormat(kFvfXyz | kFvfDiffuse);
  ASSERT_EQ(dev->DrawPrimitiveUP(Prim::TriangleList, 1, tri, sizeof(V)), kOk);
  // This draw did not go through Quad, so the kept read-back has to be dropped by hand.
  frame.clear();
  EXPECT_EQ(Px(400, 300) & 0xFFFFFF, 0xFFFFFFu);
  // A quad of one pixel just behind the mesh, followed by one just in front. Depths of 0.55 and
  // 0.45 around 0.5 would show a mesh depth that was mapped to another range than that of
  // screen-space vertices.
  Quad(399.5f, 299.5f, 400.5f, 300.5f, 0.55f, 0xFFFF0000);  // behind the mesh
  EXPECT_EQ(Px(400, 300) & 0xFFFFFF, 0xFFFFFFu);
  Quad(399.5f, 299.5f, 400.5f, 300.5f, 0.45f, 0xFFFF0000);  // in front
  EXPECT_EQ(Px(400, 300) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(GlPixels, LitTriangleFollowsTheFixedFunctionFormula) {
  dev->SetRenderState(RS::Lighting, 1);
  dev->SetRenderState(RS::Ambient, 0x00202020);
  Matrix proj{};
  proj.m[0][0] = 2.0f / 800;
  proj.m[1][1] = 2.0f / 600;
  proj.m[2][2] = 1.0f / 10;
  proj.m[3][3] = 1;
  dev->SetTransform(Transform::Projection, proj);
  Material mat;
  mat.diffuse = {1.0f, 0.5f, 0.25f, 1.0f};
  mat.ambient = {1, 1, 1, 1};
  dev->SetMaterial(mat);
  Light l;
  l.type = LightType::Directional;
  l.diffuse = {0.5f, 0.5f, 0.5f, 1};
  l.ambient = {0.1f, 0, 0, 1};
  // A unit vector pointing away from the light. Against a normal of (0, 0, -1) the dot product
  // with the reversed direction is 0.8.
  l.direction = {0, -0.6f, 0.8f};
  dev->SetLight(0, l);
  dev->LightEnable(0, true);
  struct V {
    float x, y, z, nx, ny, nz;
  };
  // colour = global ambient x mat ambient + light ambient x mat ambient
  //          + max(0, N.L) x light diffuse x mat diffuse, with N unnormalised.
  // The last pass renormalises: a half-length normal lights like a unit one.
  for (int pass = 0; pass < 3; ++pass) {
    // The first pass has unit normals; the other two halve them, with renormalising off in the
    // second and on in the third, so the third must come out like the first.
    float len = pass == 0 ? 1.0f : 0.5f;
    bool normalise = pass == 2;
    dev->SetRenderState(RS::NormalizeNormals, normalise ? 1 : 0);
    dev->Clear(0xFF000000, 1.0f, true, true);
    V tri[3] = {{-400, -300, 5, 0, 0, -len}, {-400, 900, 5, 0, 0, -len}, {1200, -300, 5, 0, 0, -len}};
    dev->SetVertexFormat(kFvfXyz | kFvfNormal);
    ASSERT_EQ(dev->DrawPrimitiveUP(Prim::TriangleList, 1, tri, sizeof(V)), kOk);
    frame.clear();
    // In the first pass the red is 32 + 25.5 + 102 = 159.5. In the second the dot product is 0.4,
    // the last term falls to 51 and the red to 108.5.
    double ndotl = 0.8 * (normalise ? 1.0 : len), g = 32 / 255.0;
    uint32_t p = Px(400, 300);
    EXPECT_NEAR(Chan(p, 16), 255 * (g + 0.1 + ndotl * 0.5 * 1.0), 1.5) << len;
    EXPECT_NEAR(Chan(p, 8), 255 * (g + ndotl * 0.5 * 0.5), 1.5) << len;
    EXPECT_NEAR(Chan(p, 0), 255 * (g + ndotl * 0.5 * 0.25), 1.5) << len;
  }
  // Vertex colours stand in for the material diffuse.
  struct VC {
    float x, y, z, nx, ny, nz;
    uint32_t c;
  } tri[3] = {{-400, -300, 5, 0, 0, -1, 0xFF00FF00}, {-400, 900, 5, 0, 0, -1, 0xFF00FF00},
              {1200, -300, 5, 0, 0, -1, 0xFF00FF00}};
  dev->Clear(0xFF000000, 1.0f, true, true);
  // Both ambient terms go, so the diffuse term alone is left and a wrong colour source cannot hide
  // behind them.
  dev->SetRenderState(RS::Ambient, 0);
  dev->SetRenderState(RS::NormalizeNormals, 0);
  l.ambient = {};
  dev->SetLight(0, l);
  dev->SetVertexFormat(kFvfXyz | kFvfNormal | kFvfDiffuse);
  ASSERT_EQ(dev->DrawPrimitiveUP(Prim::TriangleList, 1, tri, sizeof(VC)), kOk);
  frame.clear();
  uint32_t p = Px(400, 300);
  // Red at 0 shows that the material's diffuse, whose red is 1, is not used. The green is 0.8 x
  // 0.5 x 1 = 0.4 of full.
  EXPECT_NEAR(Chan(p, 16), 0, 1);
  EXPECT_NEAR(Chan(p, 8), 255 * 0.4, 1.5);
}

// Depth as Direct3D keeps it, against a model of the depth buffer at
// sample pixels: screen-space quads in the sorted order of the sprite
// system (where the device may leave the test out, it cannot reject), and
// the cases where it must reject: out of order, a nearer clear, "less" on
// equal depths, a kept buffer across Present, a clear of part of it, a
// mesh's depth; and writes that must not be made (write off, alpha test).
TEST_F(GlPixels, DepthTestRejectsExactlyWhereDirect3DWould) {
  // One list of operations is carried out on the device and on plain arrays, and the two must
  // agree at the sampled pixels. The defaults are a draw's usual ones: less-or-equal, depth
  // written, no alpha test.
  struct Op {
    enum Kind { Clear, Quad, Mesh, Present } kind;
    int x0 = 0, y0 = 0, x1 = 800, y1 = 600;  // rectangle (a clear's viewport)
    float z = 0;
    uint32_t colour = 0;  // a clear: 0 leaves the target alone
    uint32_t func = kCmpLessEqual;
    bool write = true, alphaTest = false;
  };
  // Without a colour this clears the depth alone, and with a smaller rectangle only that part of
  // the target.
  auto clear = [](float z, uint32_t colour = 0, int x0 = 0, int y0 = 0, int x1 = 800, int y1 = 600) {
    Op o{Op::Clear, x0, y0, x1, y1, z, colour};
    return o;
  };
  auto quad = [](int x0, int y0, int x1, int y1, float z, uint32_t colour) {
    Op o{Op::Quad, x0, y0, x1, y1, z, colour};
    return o;
  };
  auto with = [](Op o, uint32_t func, bool write, bool alphaTest = false) {
    o.func = func, o.write = write, o.alphaTest = alphaTest;
    return o;
  };
  Op present{Op::Present};
  struct Case {
    const char* name;
    std::vector<Op> ops;
    bool sorted;  // far to near: nothing ever needs the buffer itself
  };
  // In the second case the green quad at 0.3 comes first, so at (205, 205) the red one at 0.6
  // fails and green stays, while at (505, 305), outside the green one, red is drawn.
  const std::vector<Case> cases = {
      {"far to near, overlapping, some at one depth",
       {quad(0, 0, 500, 400, 0.9f, 0xFF102030), quad(100, 100, 600, 500, 0.5f, 0xFF405060),
        quad(200, 200, 700, 580, 0.5f, 0xFF708090), quad(300, 50, 400, 550, 0.0f, 0xFFA0B0C0)},
       true},
      {"near before far", {quad(100, 100, 400, 400, 0.3f, 0xFF00FF00), quad(200, 200, 600, 500, 0.6f, 0xFFFF0000)}, false},
      {"depth cleared nearer than the quad",
       {clear(0.5f), quad(100, 100, 400, 400, 0.7f, 0xFFFF0000), quad(200, 200, 600, 500, 0.4f, 0xFF00FF00)},
       false},
      {"less on an equal depth",
       {quad(100, 100, 400, 400, 0.5f, 0xFF00FF00), with(quad(200, 200, 600, 500, 0.5f, 0xFFFF0000), kCmpLess, true)},
       false},
      {"no depth write",
       {with(quad(100, 100, 400, 400, 0.3f, 0xFF00FF00), kCmpLessEqual, false),
        quad(200, 200, 600, 500, 0.6f, 0xFFFF0000)},
       false},
      {"alpha test rejects the nearer quad and its depth",
       {with(quad(100, 100, 400, 400, 0.3f, 0x2000FF00), kCmpLessEqual, true, true),
        quad(200, 200, 600, 500, 0.6f, 0xFFFF0000)},
       false},
      {"depth kept across Present",
       {quad(100, 100, 400, 400, 0.3f, 0xFF00FF00), present, quad(200, 200, 600, 500, 0.6f, 0xFFFF0000)}, false},
      {"part of the depth cleared",
       {quad(0, 0, 800, 600, 0.3f, 0xFF00FF00), clear(1.0f, 0, 0, 0, 400, 600),
        quad(100, 100, 700, 500, 0.6f, 0xFFFF0000)},
       false},
      {"a mesh's depth", {{Op::Mesh, 0, 0, 800, 600, 0.3f, 0xFF0000FF}, quad(100, 100, 700, 500, 0.6f, 0xFFFF0000),
                          quad(200, 200, 600, 400, 0.2f, 0xFF00FF00)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The model: colour and depth at the centre of every 10 x 10 cell.
    constexpr int kCells = 80 * 60;
    std::vector<uint32_t> colour(kCells, 0x000000);
    std::vector<float> depth(kCells, 1.0f);
    // Calls f with the index of each cell whose sample pixel lies in the rectangle. Samples are at
    // 5, 15, 25 and so on while the rectangles' edges are multiples of 10, so no sample falls on
    // an edge.
    auto each = [&](const Op& o, auto f) {
      for (int cy = 0; cy < 60; ++cy)
        for (int cx = 0; cx < 80; ++cx) {
          const int x = cx * 10 + 5, y = cy * 10 + 5;
          if (x >= o.x0 && x < o.x1 && y >= o.y0 && y < o.y1) f(cy * 80 + cx);
        }
    };
    dev->SetViewport(0, 0, 800, 600, 0, 1);
    dev->Clear(0xFF000000, 1.0f, true, true);
    // Taken after the opening clear, so only what the case's own operations add is compared at the
    // end.
    const uint64_t settles = dev->Stats().depthSettles;
    for (const Op& o : c.ops) {
      switch (o.kind) {
        case Op::Clear:
          dev->SetViewport(o.x0, o.y0, o.x1 - o.x0, o.y1 - o.y0, 0, 1);
          // The clear is limited by the viewport set just before it, which has to be widened again
          // at once or the following draws would be cut to the same rectangle.
          dev->Clear(o.colour, o.z, o.colour != 0, true);
          dev->SetViewport(0, 0, 800, 600, 0, 1);
          each(o, [&](int i) {
            depth[i] = o.z;
            if (o.colour) colour[i] = o.colour & 0xFFFFFF;
          });
          break;
        case Op::Present: ASSERT_EQ(dev->Present(), kOk); break;
        case Op::Mesh: {
          // A transformed triangle over the whole screen at one depth.
          struct V {
            float x, y, z;
            // The corners are given straight in clip space, which needs the identity transforms of
            // a new device; the triangle reaches far enough past two edges to cover the screen.
            uint32_t c;
          } tri[3] = {{-1, 1, o.z, o.colour}, {3, 1, o.z, o.colour}, {-1, -3, o.z, o.colour}};
          dev->SetVertexFormat(kFvfXyz | kFvfDiffuse);
          ASSERT_EQ(dev->DrawPrimitiveUP(Prim::TriangleList, 1, tri, sizeof(V)), kOk);
          // The model takes the mesh without a depth test, which holds because the mesh comes
          // first in its case, right after a clear to 1.
          each(o, [&](int i) {
            colour[i] = o.colour & 0xFFFFFF;
            depth[i] = o.z;
          });
          break;
        }
        case Op::Quad: {
          dev->SetRenderState(RS::ZFunc, o.func);
          dev->SetRenderState(RS::ZWriteEnable, o.write);
          dev->SetRenderState(RS::AlphaTestEnable, o.alphaTest);
          // Alpha has to be greater than 0x80 to pass, so the quad with 0x20 is dropped.
          dev->SetRenderState(RS::AlphaFunc, kCmpGreater);
          dev->SetRenderState(RS::AlphaRef, 0x80);
          Quad(float(o.x0) - 0.5f, float(o.y0) - 0.5f, float(o.x1) - 0.5f, float(o.y1) - 0.5f, o.z, o.colour);
          // Put back for the next operation, since a mesh or a quad later in the list counts on
          // the usual states.
          dev->SetRenderState(RS::ZFunc, kCmpLessEqual);
          dev->SetRenderState(RS::ZWriteEnable, 1);
          dev->SetRenderState(RS::AlphaTestEnable, 0);
          each(o, [&](int i) {
            const bool pass = o.func == kCmpLess ? o.z < depth[i] : o.z <= depth[i];
            // A rejected pixel leaves both colour and depth alone. If the depth were still
            // written, the farther quad behind an alpha-tested one would wrongly be hidden.
            if (!pass || (o.alphaTest && (o.colour >> 24) <= 0x80)) return;
            colour[i] = o.colour & 0xFFFFFF;
            if (o.write) depth[i] = o.z;
          });
          break;
        }
      }
    }
    ASSERT_EQ(dev->Present(), kOk);
    frame.clear();
    int wrong = 0;
    for (int i = 0; i < kCells; ++i) {
      const uint32_t got = Px(i % 80 * 10 + 5, i / 80 * 10 + 5) & 0xFFFFFF;
      // Counts the differing samples but prints three at most, so that a quad gone wrong does not
      // fill the log with thousands of lines.
      if (got != colour[i] && wrong++ < 3)
        ADD_FAILURE() << "at " << i % 80 * 10 + 5 << "," << i / 80 * 10 + 5 << " got " << std::hex << got << " want "
                      << colour[i];
    }
    EXPECT_EQ(wrong, 0);
    // Drawn from far to near each quad passes at its pixels, so the device should get by without
    // settling the depth buffer, and the counter must not move.
    if (c.sorted) {
      EXPECT_EQ(dev->Stats().depthSettles, settles) << "the sorted pass needed the depth buffer";
    }
  }
}

// A clear of the whole target followed by draws: where the first draw
// covers every pixel with its own colour the clear cannot show; anywhere
// else it must.
TEST_F(GlPixels, AClearShowsWhereverTheFirstDrawLeavesItsPixels) {
  struct Case {
    const char* name;
    float x1, y1;    // the quad's right and bottom edge (from the top-left corner)
    uint32_t colour;
    bool alphaTest, depthBehind, blend;
    uint32_t want[3];  // at (5, 5), (799, 300) and (400, 599)
  } const cases[] = {
      {"covering and opaque", 799.5f, 599.5f, 0xFF0000FF, false, false, true, {0x0000FF, 0x0000FF, 0x0000FF}},
      {"a column short", 798.5f, 599.5f, 0xFF0000FF, false, false, true, {0x0000FF, 0xFF0000, 0x0000FF}},
      {"a row short", 799.5f, 598.5f, 0xFF0000FF, false, false, true, {0x0000FF, 0x0000FF, 0xFF0000}},
      {"translucent", 799.5f, 599.5f, 0x000000FF, false, false, true, {0xFF0000, 0xFF0000, 0xFF0000}},
      {"translucent, unblended", 799.5f, 599.5f, 0x000000FF, false, false, false, {0x0000FF, 0x0000FF, 0x0000FF}},
      {"alpha-tested away", 799.5f, 599.5f, 0x400000FF, true, false, true, {0xFF0000, 0xFF0000, 0xFF0000}},
      {"behind the cleared depth", 799.5f, 599.5f, 0xFF0000FF, false, true, true, {0xFF0000, 0xFF0000, 0xFF0000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A green frame goes out first, so a clear that was dropped where it was needed shows as green
    // and not as some chance colour.
    dev->Clear(0xFF00FF00, 1.0f, true, true);  // the last frame's colour: must not show
    ASSERT_EQ(dev->Present(), kOk);
    // The quad lies at 0.5, so clearing to 0.25 makes it fail everywhere and the red of the clear
    // has to remain.
    dev->Clear(0xFFFF0000, c.depthBehind ? 0.25f : 1.0f, true, true);
    dev->SetRenderState(RS::AlphaBlendEnable, c.blend);
    dev->SetRenderState(RS::SrcBlend, kBlendSrcAlpha);
    dev->SetRenderState(RS::DestBlend, kBlendInvSrcAlpha);
    dev->SetRenderState(RS::AlphaTestEnable, c.alphaTest);
    dev->SetRenderState(RS::AlphaFunc, kCmpGreater);
    dev->SetRenderState(RS::AlphaRef, 0x80);
    // From -0.5 to 799.5 the quad covers columns 0 to 799. An edge at 798.5 leaves out column 799,
    // which the second sampled pixel checks; the third does the same for row 599.
    Quad(-0.5f, -0.5f, c.x1, c.y1, 0.5f, c.colour);
    // Blending and the alpha test are turned off again before the next pass makes its green frame.
    dev->SetRenderState(RS::AlphaBlendEnable, 0);
    dev->SetRenderState(RS::AlphaTestEnable, 0);
    ASSERT_EQ(dev->Present(), kOk);
    frame.clear();
    EXPECT_EQ(Px(5, 5) & 0xFFFFFF, c.want[0]);
    EXPECT_EQ(Px(799, 300) & 0xFFFFFF, c.want[1]);
    EXPECT_EQ(Px(400, 599) & 0xFFFFFF, c.want[2]);
  }
  // Presented with nothing drawn; a clear of part of the target after a
  // whole one.
  dev->Clear(0xFF123456, 1.0f, true, true);
  ASSERT_EQ(dev->Present(), kOk);
  frame.clear();
  EXPECT_EQ(Px(400, 300) & 0xFFFFFF, 0x123456u);
  dev->Clear(0xFF0000FF, 1.0f, true, false);
  dev->SetViewport(0, 0, 400, 600, 0, 1);
  // The second clear touches the left half only, so the blue clear of the whole target before it
  // must not be dropped in its favour.
  dev->Clear(0xFFFFFFFF, 1.0f, true, false);
  dev->SetViewport(0, 0, 800, 600, 0, 1);
  ASSERT_EQ(dev->Present(), kOk);
  frame.clear();
  EXPECT_EQ(Px(100, 300) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(Px(700, 300) & 0xFFFFFF, 0x0000FFu);
}

// The tests run on SDL's offscreen video driver, whose window shows
// nothing: frames stay in their targets, and read-back, the back buffer
// keeping the last frame and the overlay work as with a shown window.
// In a run of opaque rectangles a later one covers what it overlaps of
// the earlier ones, which the device then draws only where they still
// show: every pixel as when each rectangle is drawn alone, in order. Runs
// where a later rectangle need not cover (blending, an alpha test, a
// depth test it may fail, off the pixel grid, facing that culling keeps
// apart) are drawn whole.
TEST_F(GlPixels, CoveredPartsOfARunAreLeftOutWithTheSamePixels) {
  Texture* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(16, 16, TexFormat::A8R8G8B8, &tex), kOk);
  std::unique_ptr<Texture> hold(tex);
  {
    void* bits = nullptr;
    uint32_t pitch = 0;
    ASSERT_EQ(tex->Lock(&bits, &pitch), kOk);
    // Noise from a fixed seed, the same in each run: neighbouring texels differ, so a cut
    // rectangle whose texture coordinates are slightly off shows up in the comparison. The alpha
    // is full throughout.
    uint32_t seed = 99;
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 0; x < 16; ++x) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t texel = 0xFF000000u | (seed >> 8);
        // Rows are stepped by the pitch, which may be wider than 16 texels.
        std::memcpy(static_cast<uint8_t*>(bits) + y * pitch + x * 4, &texel, 4);
      }
    ASSERT_EQ(tex->Unlock(), kOk);
  }
  struct R {
    float x, y, w, h, z;
    uint32_t colour = 0xFFFFFFFF, lastCorner = 0;  // the last corner's colour, if not the same
    bool oneTexel = false, otherFacing = false;
  };
  struct Case {
    const char* name;
    std::vector<R> rects;
    bool textured = true, blend = false, alphaTest = false;
    uint32_t cull = kCullNone, zFunc = kCmpLessEqual;
    // Whether the device is expected to leave covered parts out. The pixels must be right in
    // either case.
    bool cut;
    bool shows = true;
  };
  // Three pictures of 16 x 16 that overlap in part, on half-pixel corners so that one texel falls
  // on one pixel. The variants after it change a single property each.
  const std::vector<R> three = {{9.5f, 9.5f, 16, 16, 0.5f}, {17.5f, 13.5f, 16, 16, 0.5f}, {13.5f, 19.5f, 16, 16, 0.5f}};
  const std::vector<R> nearer = {{9.5f, 9.5f, 16, 16, 0.9f}, {17.5f, 13.5f, 16, 16, 0.6f}, {13.5f, 19.5f, 16, 16, 0.3f}};
  // Each later rectangle is farther away and fails the depth test where it overlaps, so it covers
  // nothing and the earlier ones must be drawn whole.
  const std::vector<R> farther = {{9.5f, 9.5f, 16, 16, 0.3f}, {17.5f, 13.5f, 16, 16, 0.6f}, {13.5f, 19.5f, 16, 16, 0.9f}};
  std::vector<R> oneTexel = three, mixedFacing = three, offGrid = three, gradient = three, flipped = three;
  for (R& r : oneTexel) r.oneTexel = true;
  mixedFacing[1].otherFacing = true;
  for (R& r : flipped) r.otherFacing = true;
  for (R& r : offGrid) r.x += 0.25f;
  gradient[0].lastCorner = 0xFF00FF00;  // covered in part, drawn whole
  // The first rectangle hangs over the left and bottom edges of the screen, and the last three lie
  // inside one another, so a cut can leave a ring around a hole.
  const std::vector<R> spread = {{-8.5f, 590.5f, 40, 30, 0.5f}, {-0.5f, 579.5f, 30, 30, 0.5f}, {9.5f, 9.5f, 300, 200, 0.5f},
                                 {49.5f, 29.5f, 100, 100, 0.5f}, {59.5f, 39.5f, 10, 10, 0.5f}};
  const Case cases[] = {
      {"pictures at one depth", three, true, false, false, kCullNone, kCmpLessEqual, true},
      {"each nearer than the last", nearer, true, false, false, kCullNone, kCmpLessEqual, true},
      {"each nearer, strictly less", nearer, true, false, false, kCullNone, kCmpLess, true},
      {"one texel each", oneTexel, true, false, false, kCullNone, kCmpLessEqual, true},
      {"untextured, past the screen's edge, nested", spread, false, false, false, kCullNone, kCmpLessEqual, true},
      {"culled facing, all one way", three, true, false, false, kCullCCW, kCmpLessEqual, true},
      {"culled facing, all the other way round", flipped, true, false, false, kCullCW, kCmpLessEqual, true},
      {"culled facing, all the other way (none drawn)", three, true, false, false, kCullCW, kCmpLessEqual, true, false},
      {"a colour that changes over the first", gradient, true, false, false, kCullNone, kCmpLessEqual, true},
      {"each farther than the last", farther, true, false, false, kCullNone, kCmpLessEqual, false},
      {"one depth, strictly less", three, true, false, false, kCullNone, kCmpLess, false},
      {"blended", three, true, true, false, kCullNone, kCmpLessEqual, false},
      {"alpha-tested", three, true, false, true, kCullNone, kCmpLessEqual, false},
      {"off the pixel grid", offGrid, true, false, false, kCullNone, kCmpLessEqual, false},
      {"off the pixel grid, untextured", offGrid, false, false, false, kCullNone, kCmpLessEqual, false},
      {"facing both ways, culled", mixedFacing, true, false, false, kCullCCW, kCmpLessEqual, false},
  };
  // Draws the case once, as one run or each rectangle alone, fills px with the result and returns
  // how many cuts that drawing added to the counter.
  auto draw = [&](const Case& c, bool alone, std::vector<uint32_t>& px) -> uint64_t {
    dev->Clear(0xFF204060, 1.0f, true, true);
    dev->SetRenderState(RS::AlphaBlendEnable, c.blend);
    dev->SetRenderState(RS::SrcBlend, kBlendSrcAlpha);
    dev->SetRenderState(RS::DestBlend, kBlendInvSrcAlpha);
    dev->SetRenderState(RS::AlphaTestEnable, c.alphaTest);
    // Opaque texels pass this test, so the picture is the same with it on; the point is that the
    // device must not rely on that and has to draw the run whole.
    dev->SetRenderState(RS::AlphaFunc, kCmpGreaterEqual);
    dev->SetRenderState(RS::AlphaRef, 1);
    dev->SetRenderState(RS::CullMode, c.cull);
    dev->SetRenderState(RS::ZFunc, c.zFunc);
    dev->SetTexture(0, c.textured ? tex : nullptr);
    dev->SetTextureStageState(0, TSS::ColorOp, c.textured ? kTopModulate : kTopDisable);
    dev->SetTextureStageState(0, TSS::ColorArg2, kTaDiffuse);
    dev->SetTextureStageState(0, TSS::AlphaOp, kTopModulate);
    dev->SetTextureStageState(0, TSS::AlphaArg2, kTaDiffuse);
    dev->SetVertexFormat(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    const uint64_t before = dev->Stats().coveredCuts;
    dev->BeginScene();
    for (size_t i = 0; i < c.rects.size(); ++i) {
      const R& r = c.rects[i];
      // With lighting off the ambient value has no effect on the pixels, but a changed state ends
      // the run, so no rectangle can be cut by a later one.
      if (alone) dev->SetRenderState(RS::Ambient, uint32_t(i + 1));  // a state between: a run of one
      // One texel to a pixel by default, as the picture is 16 wide: a width of 16 gives u1 = 1.
      // For oneTexel both ends are the same point, so a single texel fills the rectangle.
      const float u1 = r.oneTexel ? 0.5f : r.w / 16, v1 = r.oneTexel ? 0.25f : r.h / 16;
      const float u0 = r.oneTexel ? 0.5f : 0, v0 = r.oneTexel ? 0.25f : 0;
      // Half transparent in the blended case, so the rectangles below show through and a cut would
      // change the picture.
      const uint32_t k = c.blend ? (r.colour & 0x00FFFFFF) | 0x80000000u : r.colour;
      TLVertex v[4] = {{r.x, r.y, r.z, 1, k, u0, v0},
                       {r.x, r.y + r.h, r.z, 1, k, u0, v1},
                       {r.x + r.w, r.y, r.z, 1, k, u1, v0},
                       {r.x + r.w, r.y + r.h, r.z, 1, r.lastCorner ? r.lastCorner : k, u1, v1}};
      // Swapping the two middle corners of the strip turns both triangles round without moving the
      // rectangle.
      if (r.otherFacing) std::swap(v[1], v[2]);
      EXPECT_EQ(dev->DrawPrimitiveUP(Prim::TriangleStrip, 2, v, sizeof(TLVertex)), kOk);
    }
    dev->EndScene();
    EXPECT_TRUE(dev->ReadPixels(px));
    return dev->Stats().coveredCuts - before;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> run, alone;
    const uint64_t cuts = draw(c, false, run);
    // Drawn alone there is nothing to cut, so this picture can serve as the reference; a count
    // above 0 would mean that the state change did not end the run.
    EXPECT_EQ(draw(c, true, alone), 0u);
    EXPECT_EQ(cuts > 0, c.cut) << cuts;
    EXPECT_TRUE(run == alone) << "pixels differ";
    // Index 799 * 600 is pixel (200, 599), which no case covers, so it has the clear's colour. A
    // frame equal to it throughout has nothing drawn on it, as expected where culling removes the
    // whole run.
    EXPECT_EQ(run != std::vector<uint32_t>(run.size(), run[799 * 600]), c.shows);
  }
  // The stage drops the texture before hold deletes it at the end of the test.
  dev->SetTexture(0, nullptr);
}

TEST_F(GlPixels, AWindowThatShowsNothingTakesNoCopyOfTheFrame) {
  // The count of window copies is only expected to stand still under the offscreen driver; with
  // another one the test does not apply.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "offscreen") != 0) GTEST_SKIP() << "a window that shows its frames";
  const uint64_t copies = dev->Stats().windowCopies;
  dev->Clear(0xFFFF0000, 1.0f, true, true);
  ASSERT_EQ(dev->Present(), kOk);
  EXPECT_EQ(Px(10, 10) & 0xFFFFFF, 0xFF0000u);
  // Nothing cleared: the next frame starts from the presented one.
  dev->SetRenderState(RS::ZEnable, 0);
  Quad(100, 100, 200, 200, 0.5f, 0xFF0000FF);
  ASSERT_EQ(dev->Present(), kOk);
  // The pixel outside the quad is still the red of the frame before, which was kept although
  // nothing was copied to the window.
  EXPECT_EQ(Px(10, 10) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Px(150, 150) & 0xFFFFFF, 0x0000FFu);
  uint32_t img[1] = {0xFF00FF00};
  // One texel stretched over 10 x 10 pixels. The overlay is read back from the shown frame, so the
  // kept copy is dropped before looking.
  ASSERT_EQ(dev->PresentOverlay(img, 1, 1, 300, 300, 10, 10), kOk);
  frame.clear();
  EXPECT_EQ(Px(305, 305) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(Px(150, 150) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(dev->Stats().windowCopies, copies);
}

TEST_F(GlPixels, OverlayShowsMovieOverLastFrameAndLeavesTheGameFrame) {
  dev->Clear(0xFFFF0000, 1.0f, true, true);
  ASSERT_EQ(dev->Present(), kOk);
  dev->Clear(0xFF00FF00, 1.0f, true, true);  // the game's next frame, not presented
  uint32_t img[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
  ASSERT_EQ(dev->PresentOverlay(img, 2, 2, 100, 100, 200, 100), kOk);
  // The overlay lies over the red frame presented last; the green of the unfinished frame must not
  // show around it yet.
  EXPECT_EQ(Px(50, 50) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Px(150, 150) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(Px(350, 150) & 0xFFFFFF, 0xFF0000u);
  ASSERT_EQ(dev->Present(), kOk);
  frame.clear();
  // The green frame comes out whole, also where the overlay had been, so the overlay was never
  // drawn into it.
  EXPECT_EQ(Px(150, 150) & 0xFFFFFF, 0x00FF00u);
}

// ---- frames shown again ----

// A frame whose calls repeat the last one's from a whole clear is shown
// again without drawing; one thing different and it is drawn, with the
// pixels it would have had. Pixels are read after each Present.
class GlReuse : public GlPixels {
protected:
  void SetUp() override {
    GlPixels::SetUp();
    // A skip in the base SetUp returns from that function only, so this one still runs and has to
    // stop without a device.
    if (!dev) return;
    ASSERT_EQ(dev->CreateTexture(4, 4, TexFormat::A8R8G8B8, &raw), kOk);
    tex.reset(raw);
    Fill(0xFFFF0000);
  }
  void Fill(uint32_t argb) {
    // Locking and writing counts as a change even when the texels stay the same, so a frame after
    // it is drawn again.
    void* bits;
    uint32_t pitch;
    ASSERT_EQ(tex->Lock(&bits, &pitch), kOk);
    for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(bits)[i] = argb;
    ASSERT_EQ(tex->Unlock(), kOk);
  }
  // Clear, a textured quad, a half-transparent untextured one over it.
  void Scene(uint32_t veil = 0x80FFFFFF) {
    // Pixel (120, 120) shows the texture alone, (170, 170) the veil over the texture and (220,
    // 220) the veil over the clear, so one sample of each tells which part went wrong. The blend
    // factors stay set afterwards, which matters for the frame that follows.
    dev->Clear(0xFF000040, 1.0f, true, true);
    dev->SetTexture(0, tex.get());
    Quad(99.5f, 99.5f, 199.5f, 199.5f, 0.5f, 0xFFFFFFFF);
    dev->SetTexture(0, nullptr);
    dev->SetRenderState(RS::AlphaBlendEnable, 1);
    dev->SetRenderState(RS::SrcBlend, kBlendSrcAlpha);
    dev->SetRenderState(RS::DestBlend, kBlendInvSrcAlpha);
    Quad(149.5f, 149.5f, 249.5f, 249.5f, 0.4f, veil);
    dev->SetRenderState(RS::AlphaBlendEnable, 0);
  }
  // Presents and tells whether the frame was shown again.
  bool Present() {
    // Told from the change in the device's own counter, because a frame shown again and one drawn
    // anew look alike. The kept read-back is dropped so that the next look sees what was
    // presented.
    const uint64_t before = dev->Stats().reusedFrames;
    EXPECT_EQ(dev->Present(), kOk);
    frame.clear();
    return dev->Stats().reusedFrames != before;
  }
  Texture* raw = nullptr;
  // Declared in the derived class, so it is destroyed before the device in the base class.
  std::unique_ptr<Texture> tex;
};

TEST_F(GlReuse, ARepeatedFrameIsShownAgainAndAnyDifferenceDrawsIt) {
  Scene();
  EXPECT_FALSE(Present());
  // The first frame set the blend states it started without: the second
  // starts from other states.
  Scene();
  EXPECT_FALSE(Present());
  const uint32_t red = Px(120, 120), mixed = Px(170, 170), veiled = Px(220, 220);
  EXPECT_EQ(red & 0xFFFFFF, 0xFF0000u);
  // The counter is read before the repeated calls, which may only be recorded and must not count
  // as draws.
  const uint64_t draws = dev->Stats().drawCalls;
  Scene();
  EXPECT_TRUE(Present());
  EXPECT_EQ(dev->Stats().drawCalls, draws) << "a frame shown again is not drawn";
  EXPECT_EQ(Px(120, 120), red);
  EXPECT_EQ(Px(170, 170), mixed);
  EXPECT_EQ(Px(220, 220), veiled);

  struct Case {
    const char* what;
    std::function<void()> frame;
    std::function<void()> check;
  } const cases[] = {
      {"a vertex colour", [&] { Scene(0x80FFFF00); }, [&] { EXPECT_NE(Px(220, 220), veiled); }},
      {"the texels",
       [&] {
         Fill(0xFF00FF00);
         Scene();
       },
       [&] { EXPECT_EQ(Px(120, 120) & 0xFFFFFF, 0x00FF00u); }},
      {"the states the frame starts from",
       [&] {
         Scene();
         dev->SetRenderState(RS::TextureFactor, 0xFF00FF00);
         dev->SetTextureStageState(0, TSS::ColorOp, kTopSelectArg1);
         dev->SetTextureStageState(0, TSS::ColorArg1, kTaTFactor);
       },
       [&] {
         // Drawn as the last frame left the states: the quad is red.
         EXPECT_EQ(Px(120, 120), red);
       }},
      {"nothing cleared: the veil lies over last frame's",
       [&] {
         dev->SetRenderState(RS::ZEnable, 0);
         dev->SetRenderState(RS::AlphaBlendEnable, 1);
         // With the depth test off the veil is blended again over what the last frame left, so
         // each present changes the picture and none can stand for another.
         Quad(149.5f, 149.5f, 249.5f, 249.5f, 0.4f, 0x80FFFFFF);
         dev->SetRenderState(RS::AlphaBlendEnable, 0);
         dev->SetRenderState(RS::ZEnable, 1);
       },
       [] {}},
      {"the colour cleared without the depth",
       [&] {
         dev->Clear(0xFF000040, 1.0f, true, false);
         Quad(99.5f, 99.5f, 199.5f, 199.5f, 0.5f, 0xFF0000FF);
       },
       [&] { EXPECT_EQ(Px(120, 120) & 0xFFFFFF, 0x0000FFu); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the case before left behind in the texture and the stage states. The two scenes
    // that follow then settle the starting states, so that the third is a true repeat.
    Fill(0xFFFF0000);
    dev->SetTextureStageState(0, TSS::ColorOp, kTopModulate);
    dev->SetTextureStageState(0, TSS::ColorArg1, kTaTexture);
    for (int i = 0; i < 2; ++i) {
      Scene();
      Present();
    }
    Scene();
    EXPECT_TRUE(Present()) << "the same frame again";
    c.frame();
    EXPECT_FALSE(Present());
    c.check();
    // The frame drawn is the one a second run shows; shown again only
    // where it starts from a whole clear.
    const uint32_t a = Px(120, 120), b = Px(220, 220);
    c.frame();
    const bool again = Present();
    // The expectation is picked by how the case's text begins, so a case that is renamed has to be
    // changed here too or it falls into the last branch.
    if (std::string(c.what).rfind("nothing", 0) == 0) {
      EXPECT_FALSE(again);
      EXPECT_NE(Px(220, 220), b) << "the veil lies twice";
    } else if (std::string(c.what).rfind("the colour", 0) == 0 || std::string(c.what).rfind("the texels", 0) == 0) {
      // Not whole, or the texture written again (with the same texels).
      EXPECT_FALSE(again);
      EXPECT_EQ(Px(120, 120), a);
    } else if (std::string(c.what).rfind("the states", 0) == 0) {
      // The first run left the factor states on: the second draws green.
      EXPECT_FALSE(again);
      EXPECT_EQ(Px(120, 120) & 0xFFFFFF, 0x00FF00u);
    } else {
      // Only the changed vertex colour is left here: its second run repeats the first call for
      // call from a whole clear.
      EXPECT_TRUE(again);
      EXPECT_EQ(Px(120, 120), a);
      EXPECT_EQ(Px(220, 220), b);
    }
  }
}

TEST_F(GlReuse, ACallThatNeedsTheFrameDrawsWhatWasHeldInItsOrder) {
  struct Case {
    const char* what;
    std::function<void()> between;
    uint32_t second;  // the second quad's pixel
    uint32_t corner;  // the first quad's top-left pixel
  } const cases[] = {
      {"texels changed between the quads", [&] { Fill(0xFF00FF00); }, 0x00FF00u, 0xFF0000u},
      {"a transformed draw between them, over the first quad's corner",
       [&] {
         // In pixels the triangle is about 28 wide and 21 high from the top-left corner, so it
         // covers (10, 10) but not (15, 15). At depth 0.3 it lies in front of the quad.
         struct V {
           float x, y, z;
           uint32_t c;
         } tri[3] = {{-1, 1, 0.3f, 0xFFFFFFFF}, {-0.93f, 1, 0.3f, 0xFFFFFFFF}, {-1, 0.93f, 0.3f, 0xFFFFFFFF}};
         dev->SetTexture(0, nullptr);
         dev->SetVertexFormat(kFvfXyz | kFvfDiffuse);
         ASSERT_EQ(dev->DrawPrimitiveUP(Prim::TriangleList, 1, tri, sizeof(V)), kOk);
       },
       0xFF0000u, 0xFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(0xFFFF0000);
    for (int run = 0; run < 2; ++run) {
      dev->Clear(0xFF000000, 1.0f, true, true);
      dev->SetTexture(0, tex.get());
      Quad(9.5f, 9.5f, 19.5f, 19.5f, 0.5f, 0xFFFFFFFF);
      c.between();
      // The transformed draw has unbound the texture, so it is bound again for the second quad.
      dev->SetTexture(0, tex.get());
      Quad(29.5f, 9.5f, 39.5f, 19.5f, 0.5f, 0xFFFFFFFF);
      Present();
      EXPECT_EQ(Px(15, 15) & 0xFFFFFF, 0xFF0000u) << "the first quad has the texels of its time";
      EXPECT_EQ(Px(35, 15) & 0xFFFFFF, c.second);
      EXPECT_EQ(Px(10, 10) & 0xFFFFFF, c.corner);
      // Back to red, so that the second run starts like the first and makes the same calls.
      Fill(0xFFFF0000);
    }
  }
}

TEST_F(GlReuse, AHalfTransparentQuadHeldWhileItsTextureIsMadeOpaqueStillBlends) {
  // Half-transparent red over blue should give about 128 red and 127 blue. Were the quad judged by
  // the opaque texels written later, the blue would be gone.
  Fill(0x80FF0000);
  dev->Clear(0xFF0000FF, 1.0f, true, true);
  dev->SetRenderState(RS::AlphaBlendEnable, 1);
  dev->SetRenderState(RS::SrcBlend, kBlendSrcAlpha);
  dev->SetRenderState(RS::DestBlend, kBlendInvSrcAlpha);
  dev->SetTexture(0, tex.get());
  Quad(9.5f, 9.5f, 19.5f, 19.5f, 0.5f, 0xFFFFFFFF);
  Fill(0xFFFF0000);  // written while the quad is held
  Present();
  const uint32_t px = Px(15, 15);
  EXPECT_GT(Chan(px, 16), 0x70);
  EXPECT_GT(Chan(px, 0), 0x70) << "the blue under it shows through";
}

TEST_F(GlReuse, ATextureDeletedBeforeTheFirstDrawIsNotUsedAfterwards) {
  for (int run = 0; run < 2; ++run) {
    Texture* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, TexFormat::A8R8G8B8, &t), kOk);
    dev->SetTexture(0, t);
    delete t;  // the stage lets go of it
    // Likely made where the deleted one was: a stale stage would show it.
    Texture* other = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, TexFormat::A8R8G8B8, &other), kOk);
    std::unique_ptr<Texture> own(other);
    dev->Clear(0xFF000000, 1.0f, true, true);
    // No texture should be bound by now, so the quad has its vertex colour.
    Quad(9.5f, 9.5f, 19.5f, 19.5f, 0.5f, 0xFF00FF00);
    Present();
    EXPECT_EQ(Px(15, 15) & 0xFFFFFF, 0x00FF00u);
  }
}

TEST_F(GlReuse, TheOverlayBetweenTwoEqualFramesLeavesTheGameFrameShown) {
  for (int i = 0; i < 2; ++i) {
    Scene();
    Present();
  }
  const uint32_t red = Px(120, 120);
  uint32_t img[1] = {0xFF00FF00};
  // Covers pixels 100 to 149 both ways, so the sample at (120, 120) turns green while it is shown.
  ASSERT_EQ(dev->PresentOverlay(img, 1, 1, 100, 100, 50, 50), kOk);
  frame.clear();
  EXPECT_EQ(Px(120, 120) & 0xFFFFFF, 0x00FF00u);
  Scene();
  // The overlay took the place of the frame on the screen but not of the one remembered, so the
  // equal scene is still a repeat and brings the red back.
  EXPECT_TRUE(Present());
  EXPECT_EQ(Px(120, 120), red);
}

TEST(GlReuseSetting, ZeroDrawsEveryFrame) {
  // Set around the creation of the device only, and removed before the skip can return, so later
  // tests keep reuse on.
  setenv("VARROW_FRAME_REUSE", "0", 1);
  std::unique_ptr<Device> dev = MakeGl();
  unsetenv("VARROW_FRAME_REUSE");
  if (!dev) GTEST_SKIP() << "no OpenGL context";
  // Three equal frames from a whole clear, enough for the last to be shown again if the setting
  // were not heeded.
  for (int i = 0; i < 3; ++i) {
    dev->Clear(0xFF336699, 1.0f, true, true);
    ASSERT_EQ(dev->Present(), kOk);
  }
  EXPECT_EQ(dev->Stats().reusedFrames, 0u);
}

}  // namespace
