// The sprite system and sprites against the recording device, on a manual
// clock.
#include <gtest/gtest.h>

#include "platform/files.h"

#include <cmath>
#include <memory>

#include "engine/graphics_system.h"
#include "engine/sprite.h"
#include "tests/engine/picture_fixture.h"

namespace {

// Draws sprites and bare quads through a graphics system bound to a recording device, then reads
// corners, colours and states back from the recorded draws. A quad or sprite is queued first, and
// the system's Render sorts the list by depth, draws what is marked as drawn and empties the list.
// Timed changes move only when a test advances the clock and calls FrameMove. Sprites are locals
// of the test bodies, so they are gone before TearDown destroys the system they point to. Bare
// quads have no such owner and are released by each test.
class SpriteTest : public PictureFixture {
protected:
  // The base fixture comes first because the device must exist before the system is bound to it.
  // Clearing the device last drops what the set-up recorded, so a test counts only its own calls.
  void SetUp() override {
    PictureFixture::SetUp();
    g.reset(NQ_CreateGraphicsSystem(966));
    ASSERT_TRUE(g);
    ASSERT_EQ(g->InitDeviceObjects(&dev), 0u);
    ASSERT_EQ(g->RestoreDeviceObjects(), 0u);
    dev.Clear();
  }
  // Reverse order of SetUp: the system goes while the base fixture it was bound to still stands.
  void TearDown() override {
    g.reset();
    PictureFixture::TearDown();
  }
  // Makes a 10 x 10 pixel quad. The corners run top left, bottom left, top right, bottom right,
  // the order a triangle strip needs, each as x, y, z, rhw. The depth key is passed as the z
  // translation, which Render sorts by.
  SpriteQuad* Quad(float depthKey, uint32_t colour, uint32_t flags = kQuadDrawn) {
    SpriteQuad* q = g->CreateQuad(-0.5f, -0.5f, 0, 1, -0.5f, 9.5f, 0, 1, 9.5f, -0.5f, 0, 1, 9.5f, 9.5f, 0, 1);
    g->SetQuadTranslation(q, 0, 0, depthKey);
    g->SetQuadColour(q, colour);
    g->SetQuadFlags(q, flags);
    quads.push_back(q);
    return q;
  }
  // Colours of the quads drawn, in draw order.
  std::vector<uint32_t> DrawnColours() const {
    // A draw without vertices adds a 0, so the list keeps one entry for each draw.
    std::vector<uint32_t> out;
    for (const auto& d : dev.draws) {
      auto v = d.TL();
      out.push_back(v.empty() ? 0 : v[0].colour);
    }
    return out;
  }
  // Clearing first means a sprite that draws nothing yields an empty list, not the corners of an
  // earlier draw.
  std::vector<plat::TLVertex> RenderOne(Sprite& s) {
    dev.Clear();
    s.Render();
    g->Render();
    return dev.LastDrawTL();
  }
  struct Deleter {
    void operator()(GraphicsSystem* s) const { NQ_DestroyGraphicsSystem(s); }
  };
  std::unique_ptr<GraphicsSystem, Deleter> g;
  // Quads made by Quad(), for release in a loop at the end of a test. One released earlier has to
  // be taken out, or the loop would release it twice.
  std::vector<SpriteQuad*> quads;
};

TEST_F(SpriteTest, DrawsBackToFrontStablyAndSkipsQuadsNotMarkedDrawn) {
  SpriteQuad* front = Quad(0.2f, 0xFF000001);
  SpriteQuad* back = Quad(0.7f, 0xFF000002);
  SpriteQuad* hidden = Quad(0.5f, 0xFF000003, kQuadHidden);
  // Flags of 0 do not include kQuadDrawn, so this quad is skipped just like the hidden one.
  SpriteQuad* fresh = Quad(0.5f, 0xFF000004, 0);
  SpriteQuad* tieA = Quad(0.4f, 0xFF000005);
  SpriteQuad* tieB = Quad(0.4f, 0xFF000006);
  // The tied pair is queued B before A, against the order of creation, so the expected 6 before 5
  // shows that equal depths keep their queue order.
  for (SpriteQuad* q : {front, back, hidden, fresh, tieB, tieA}) ASSERT_EQ(g->Queue(q), 0u);
  ASSERT_EQ(g->Render(), 0u);
  EXPECT_EQ(DrawnColours(), (std::vector<uint32_t>{0xFF000002, 0xFF000006, 0xFF000005, 0xFF000001}));
  // Skipped quads leave the list too, not just the two-triangle draws.
  EXPECT_EQ(g->QueuedCount(), 0u);
  for (const auto& d : dev.draws) {
    EXPECT_EQ(d.kind, "DrawPrimitive");
    EXPECT_EQ(d.type, plat::Prim::TriangleStrip);
    EXPECT_EQ(d.primCount, 2u);
    EXPECT_EQ(d.fvf, kSpriteFvf);
    // State is read from the record of the draw, because by now the device itself has its old
    // values back.
    EXPECT_EQ(d.State(plat::RS::AlphaBlendEnable), 1u);
    EXPECT_EQ(d.State(plat::RS::SrcBlend), plat::kBlendSrcAlpha);
    EXPECT_EQ(d.State(plat::RS::DestBlend), plat::kBlendInvSrcAlpha);
    EXPECT_EQ(d.stage0[size_t(plat::TSS::AlphaOp)], plat::kTopModulate);
  }
  // The states it changed are put back.
  EXPECT_EQ(dev.GetRenderState(plat::RS::AlphaBlendEnable), 0u);
  // These values differ from the ones used while drawing, so a state left behind would show.
  EXPECT_EQ(dev.GetRenderState(plat::RS::SrcBlend), plat::kBlendOne);
  EXPECT_EQ(dev.GetTextureStageState(0, plat::TSS::AlphaOp), plat::kTopSelectArg1);
  for (SpriteQuad* q : quads) g->ReleaseQuad(q, 1);
}

TEST_F(SpriteTest, The967thQueueEntryIsRefusedUntilRender) {
  // One quad may be queued many times and takes an entry each time. Being hidden, it fills the
  // list without causing draws.
  SpriteQuad* q = Quad(0.5f, 0xFFFFFFFF, kQuadHidden);
  for (int i = 0; i < 966; ++i) ASSERT_EQ(g->Queue(q), 0u) << i;
  EXPECT_EQ(g->Queue(q), plat::kFail);
  EXPECT_EQ(g->Render(), 0u);
  EXPECT_EQ(g->Queue(q), 0u);
  g->Render();
  g->ReleaseQuad(q, 1);
}

TEST_F(SpriteTest, AQuadReleasedWhileQueuedIsNotDrawnAndGivesBackItsEntries) {
  // Made by hand and not through Quad(), so it is not in the list that the closing loop releases.
  SpriteQuad* gone = g->CreateQuad(-0.5f, -0.5f, 0, 1, -0.5f, 9.5f, 0, 1, 9.5f, -0.5f, 0, 1, 9.5f, 9.5f, 0, 1);
  g->SetQuadColour(gone, 0xFF0000EE);
  g->SetQuadFlags(gone, kQuadDrawn);
  SpriteQuad* a = Quad(0.5f, 0xFF000001);
  SpriteQuad* b = Quad(0.4f, 0xFF000002);
  for (SpriteQuad* q : {gone, a, gone, b}) ASSERT_EQ(g->Queue(q), 0u);
  // 4 entries and 962 more make 966, the capacity given in SetUp.
  for (int i = 0; i < 962; ++i) ASSERT_EQ(g->Queue(a), 0u);
  EXPECT_EQ(g->Queue(b), plat::kFail);  // full
  g->ReleaseQuad(gone, 1);
  // The released quad was queued twice: 966 - 2 = 964.
  EXPECT_EQ(g->QueuedCount(), 964u);
  // Its two entries are free again, and nothing of it is drawn.
  EXPECT_EQ(g->Queue(b), 0u);
  EXPECT_EQ(g->Queue(b), 0u);
  EXPECT_EQ(g->Queue(b), plat::kFail);
  ASSERT_EQ(g->Render(), 0u);
  // a has 1 + 962 entries and b has 1 + 2, together the full 966.
  EXPECT_EQ(dev.draws.size(), 966u);
  for (uint32_t c : DrawnColours()) EXPECT_NE(c, 0xFF0000EEu);
  // Released before Render, never queued again: a later frame is clean.
  SpriteQuad* late = Quad(0.3f, 0xFF000003);
  g->Queue(late);
  // Its release follows here, so it must not stay in the list for the closing loop.
  quads.pop_back();
  g->ReleaseQuad(late, 1);
  dev.Clear();
  ASSERT_EQ(g->Render(), 0u);
  EXPECT_TRUE(dev.draws.empty());
  for (SpriteQuad* q : quads) g->ReleaseQuad(q, 1);
}

TEST_F(SpriteTest, RenderWithoutDeviceKeepsTheList) {
  SpriteQuad* q = Quad(0.5f, 0xFFFFFFFF);
  g->Queue(q);
  g->DeleteDeviceObjects();
  // With no device Render fails before it touches the list, so the same entry can be drawn once a
  // device is back.
  EXPECT_EQ(g->Render(), plat::kFail);
  EXPECT_EQ(g->QueuedCount(), 1u);
  g->InitDeviceObjects(&dev);
  EXPECT_EQ(g->Render(), 0u);
  EXPECT_EQ(dev.draws.size(), 1u);
  g->ReleaseQuad(q, 1);
}

TEST_F(SpriteTest, FailedBufferLockSkipsTheQuad) {
  SpriteQuad* a = Quad(0.5f, 0xFF0000AA);
  // This draw succeeds and leaves corners in the vertex buffer, which the failed lock below must
  // not let through as b.
  g->Queue(a);
  g->Render();
  ASSERT_EQ(dev.draws.size(), 1u);
  dev.Clear();
  dev.failVertexBufferLock = true;
  SpriteQuad* b = Quad(0.5f, 0xFF0000BB);
  g->Queue(b);
  g->Render();
  EXPECT_TRUE(dev.draws.empty());  // not the stale corners of the last quad
  g->ReleaseQuad(a, 1);
  g->ReleaseQuad(b, 1);
}

TEST_F(SpriteTest, CornersAreRotatedThenScaledThenMoved) {
  SpriteQuad* q = g->CreateQuad(-0.5f, -0.5f, 0, 1, -0.5f, 31.5f, 0, 1, 31.5f, -0.5f, 0, 1, 31.5f, 31.5f, 0, 1);
  g->SetQuadFlags(q, kQuadDrawn);
  g->SetQuadScale(q, 2, 2, 1);
  g->SetQuadTranslation(q, 100, 100, 0.25f);
  g->Queue(q);
  g->Render();
  auto v = dev.LastDrawTL();
  ASSERT_EQ(v.size(), 4u);
  // -0.5 * 2 + 100 = 99 for the first corner, 31.5 * 2 + 100 = 163 for the last.
  EXPECT_FLOAT_EQ(v[0].x, 99);
  EXPECT_FLOAT_EQ(v[0].y, 99);
  EXPECT_FLOAT_EQ(v[3].x, 163);
  EXPECT_FLOAT_EQ(v[3].y, 163);
  EXPECT_FLOAT_EQ(v[3].z, 0.25f);
  EXPECT_FLOAT_EQ(v[3].rhw, 1);

  // 90 degrees, then scale (2, 3): (x, y) -> (2 (-y), 3 x) + t.
  g->SetQuadRotation(q, float(M_PI / 2));
  // Unequal factors make the order visible. Corner (31.5, -0.5) turns to (0.5, 31.5), scales to
  // (1, 94.5) and moves to (11, 114.5). Scaling before turning would give (11.5, 83).
  g->SetQuadScale(q, 2, 3, 1);
  g->SetQuadTranslation(q, 10, 20, 0);
  g->Queue(q);
  g->Render();
  v = dev.LastDrawTL();
  EXPECT_NEAR(v[2].x, 10 + 2 * 0.5f, 1e-4);   // corner (31.5, -0.5)
  EXPECT_NEAR(v[2].y, 20 + 3 * 31.5f, 1e-4);
  g->ReleaseQuad(q, 1);
}

TEST_F(SpriteTest, SpriteCoversItsPixelsAroundItsCentre) {
  // Size 64 x 32 with the centre at (32, 16), so the left edge is 400 - 32 - 0.5 = 367.5 and the
  // right edge 367.5 + 64 = 431.5.
  Sprite s(g.get(), 64, 32, 32, 16);
  s.SetPosition(400, 300, 0.5f);
  s.Show(1);
  auto v = RenderOne(s);
  ASSERT_EQ(v.size(), 4u);
  // Pixels 368..431 x 284..315: corners half a pixel outside.
  EXPECT_FLOAT_EQ(v[0].x, 367.5f);
  EXPECT_FLOAT_EQ(v[0].y, 283.5f);
  EXPECT_FLOAT_EQ(v[3].x, 431.5f);
  EXPECT_FLOAT_EQ(v[3].y, 315.5f);
  EXPECT_FLOAT_EQ(v[0].z, 0.5f);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(dev.LastDraw()->texture[0], nullptr);
}

TEST_F(SpriteTest, LargerDepthIsDrawnLaterOnTop) {
  Sprite a(g.get(), 10, 10, 0, 0), b(g.get(), 10, 10, 0, 0);
  a.SetPosition(0, 0, 0.6f);
  a.SetColour(0xFF0000AA);
  b.SetPosition(0, 0, 0.3f);
  b.SetColour(0xFF0000BB);
  a.Show(1);
  b.Show(1);
  // Queued in the opposite order to the expected draws, so the result comes from the depth sort.
  // Depth 0.6 becomes z 0.4 and 0.3 becomes 0.7, and the larger z is drawn first.
  a.Render();
  b.Render();
  g->Render();
  EXPECT_EQ(DrawnColours(), (std::vector<uint32_t>{0xFF0000BB, 0xFF0000AA}));
  EXPECT_FLOAT_EQ(dev.LastDrawTL()[0].z, 0.4f);  // 1 - depth
}

TEST_F(SpriteTest, FadeInRisesFromTransparentWhite) {
  Sprite s(g.get(), 10, 10, 0, 0);
  // Without this call the sprite would have neither texture nor file name, and Show would fail.
  s.SetTexture(nullptr);  // borrowed: nothing to load
  EXPECT_EQ(s.Show(1, kShowFade, 500, 0, 0, 0, 0), 0u);
  uint32_t c = 0;
  s.GetColours(&c, nullptr, nullptr, nullptr);
  EXPECT_EQ(c, 0x00FFFFFFu);
  clock.ms += 250;
  s.FrameMove();
  s.GetColours(&c, nullptr, nullptr, nullptr);
  // Half of 500 ms gives 255 / 2 = 127.5, cut to 127.
  EXPECT_EQ(c >> 24, 127u);
  EXPECT_EQ(RenderOne(s)[3].colour, c);
  clock.ms += 251;
  s.FrameMove();
  s.GetColours(&c, nullptr, nullptr, nullptr);
  EXPECT_EQ(c, 0xFFFFFFFFu);
  // The frame that reaches the final colour still counts as part of the transition; the next
  // FrameMove ends it.
  EXPECT_TRUE(s.IsInTransition());
  s.FrameMove();
  EXPECT_FALSE(s.IsInTransition());
}

TEST_F(SpriteTest, FadeColourMovesEachChannelLinearly) {
  Sprite s(g.get(), 10, 10, 0, 0);
  s.SetColour(0x80FF2000);
  s.FadeColour(0xFF004000, 1000);
  clock.ms += 500;
  s.FrameMove();
  uint32_t c = 0;
  s.GetColours(&c, nullptr, nullptr, nullptr);
  // The halved change loses its fraction before it is applied: alpha 128 + 63 = 0xBF, red 255 -
  // 127 = 0x80, green 32 + 16 = 0x30.
  EXPECT_EQ(c, 0xBF803000u);  // 80->FF, FF->00, 20->40, 00 unchanged
  // Across the clock's wrap.
  clock.ms = 0xFFFFFF00u;
  s.SetColour(0x00000000);
  // The elapsed time is an unsigned difference: 0 - 0xFFFFFF00 = 0x100, half of 0x200, so alpha is
  // 127 in spite of the wrap.
  s.FadeColour(0xFF000000, 0x200);
  clock.ms = 0x00000000u;  // 0x100 later
  s.FrameMove();
  s.GetColours(&c, nullptr, nullptr, nullptr);
  EXPECT_EQ(c >> 24, 0x7Fu);
  // A time of 0 sets the colour at once, with no FrameMove needed.
  EXPECT_EQ(s.FadeColour(0xFF123456, 0), 0u);
  s.GetColours(&c, nullptr, nullptr, nullptr);
  EXPECT_EQ(c, 0xFF123456u);
}

TEST_F(SpriteTest, TimedHideStopsDrawingAtOnceAndReleasesItsTextureTwoFramesLate) {
  archive.Add("bg\\a.png", kit::SolidPng(16, 16, 0xFF00FF00));
  // Pictures added so far reach the archive file here, so this must come before the Show that
  // loads one.
  WriteArchive();
  Sprite s(g.get(), 16, 16, 0, 0);
  s.SetTextureVLT("bg\\a.png", "data\\data.vlt", 0, 0, 0, 1, 1, 0, 1, 1, 0);
  ASSERT_EQ(s.Show(1), 0u);
  EXPECT_EQ(dev.LiveTextures(), 1);
  EXPECT_EQ(s.Show(0, kShowTimed, 300, 0, 0, 0, 0), 1u);
  EXPECT_TRUE(RenderOne(s).empty());
  clock.ms += 301;
  // 301 ms is past the 300 asked for, yet this frame only notices the end. The texture goes in the
  // next one.
  s.FrameMove();
  EXPECT_TRUE(s.IsInTransition());
  EXPECT_EQ(dev.LiveTextures(), 1);
  s.FrameMove();
  EXPECT_FALSE(s.IsInTransition());
  EXPECT_EQ(dev.LiveTextures(), 0);
  EXPECT_EQ(s.GetQuad()->drawFlags, uint32_t(kQuadHidden));
}

TEST_F(SpriteTest, OwnTexturesLoadOnShowAndGoOnHideBorrowedOnesStay) {
  archive.Add("bg\\a.png", kit::SolidPng(100, 50, 0xFF00FF00));
  WriteArchive();
  Sprite own(g.get(), 100, 50, 0, 0);
  own.SetTextureVLT("bg\\a.png", "data\\data.vlt", 0, 0, 0, 1, 1, 0, 1, 1, 0);
  // Naming a picture loads nothing; the file is read by Show.
  EXPECT_EQ(dev.LiveTextures(), 0);
  ASSERT_EQ(own.Show(1), 0u);
  EXPECT_EQ(dev.LiveTextures(), 1);
  EXPECT_TRUE(dev.Has("CreateTexture 128x64 A8R8G8B8"));
  ASSERT_EQ(own.Show(1), 0u);  // a second show reloads, the old one goes first
  EXPECT_EQ(dev.LiveTextures(), 1);
  own.Show(0);
  EXPECT_EQ(dev.LiveTextures(), 0);

  plat::Texture* shared = CreateTexture(4, 4, plat::TexFormat::A8R8G8B8);
  Sprite borrower(g.get(), 4, 4, 0, 0);
  borrower.SetTexture(shared);
  borrower.Show(1);
  borrower.Show(0);
  // Drops earlier records, so the count below covers this Show alone.
  dev.Clear();
  borrower.Show(1);
  EXPECT_EQ(dev.CountPrefix("CreateTexture"), 0u);
  EXPECT_EQ(RenderOne(borrower).size(), 4u);
  EXPECT_EQ(dev.LastDraw()->texture[0], shared);
  // An answer of 1 means the texture was still registered, so hiding the borrower did not release
  // it.
  EXPECT_EQ(NQ_ReleaseTexture(shared), 1u);
  // The shared texture is gone, so the sprite must drop its pointer before it is destroyed.
  borrower.SetTexture(nullptr);
}

TEST_F(SpriteTest, MissingPictureOrNameShowsUntexturedAndFails) {
  WriteArchive();
  Sprite s(g.get(), 8, 8, 0, 0);
  s.SetTextureVLT("bg\\none.png", "data\\data.vlt", 0, 0, 0, 1, 1, 0, 1, 1, 0);
  EXPECT_EQ(s.Show(1), plat::kFail);
  auto v = RenderOne(s);
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(dev.LastDraw()->texture[0], nullptr);

  Sprite unnamed(g.get(), 8, 8, 0, 0);
  EXPECT_EQ(unnamed.Show(1), plat::kFail);
  EXPECT_STREQ(unnamed.FileName(), "No FileName!!");
  // Recording starts after both sprites have failed once, so whatever it holds comes from the
  // repeated attempts.
  plat::StartMissingRecord();
  EXPECT_EQ(unnamed.Show(1), plat::kFail);
  // The stand-in name is tried again, but it is no picture the
  // installation lacks; a real missing picture is.
  EXPECT_TRUE(plat::MissingRecord().empty());
  EXPECT_EQ(s.Show(1), plat::kFail);
  // One entry, the archive and the picture name joined by a space.
  EXPECT_EQ(plat::MissingRecord(), std::vector<std::string>{"data\\data.vlt bg\\none.png"});
}

TEST_F(SpriteTest, SpriteFromPngTakesThePictureSizeAndCoordinates) {
  archive.Add("sys\\p.png", kit::SolidPng(100, 50, 0xFFFFFFFF));
  WriteArchive();
  std::unique_ptr<Sprite> s(CreateSpriteFromPng(g.get(), nullptr, "data\\data.vlt", "sys\\p.png", 1));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->CentreX(), 50.0f);
  EXPECT_EQ(s->CentreY(), 25.0f);
  EXPECT_FALSE(s->IsShown());
  uint32_t w, h;
  float tw, th;
  GetLastPngSize(&w, &h, &tw, &th);
  EXPECT_EQ(w, 100u);
  EXPECT_EQ(th, 64.0f);
  s->SetPosition(400, 300, 0.5f);
  ASSERT_EQ(s->Show(1), 0u);
  auto v = RenderOne(*s);
  ASSERT_EQ(v.size(), 4u);
  // The picture fills only part of its 128 x 64 texture, so the far corner stops at 100 / 128 and
  // 50 / 64, not at 1.
  EXPECT_FLOAT_EQ(v[3].u, 100.0f / 128);
  EXPECT_FLOAT_EQ(v[3].v, 50.0f / 64);
  EXPECT_FLOAT_EQ(v[0].x, 349.5f);
  EXPECT_EQ(CreateSpriteFromPng(g.get(), nullptr, "data\\data.vlt", "sys\\none.png", 0), nullptr);

  // Picture width and height, then those of the texture. Without a texture no sprite is made from
  // it.
  PictureSize r{30, 20, 32, 32};
  EXPECT_EQ(CreateSpriteFromRect(g.get(), nullptr, &r, 0), nullptr);
  plat::Texture* t = CreateTexture(32, 32, plat::TexFormat::A8R8G8B8);
  std::unique_ptr<Sprite> fromRect(CreateSpriteFromRect(g.get(), t, &r, 0));
  ASSERT_TRUE(fromRect);
  fromRect->Show(1);
  v = RenderOne(*fromRect);
  EXPECT_FLOAT_EQ(v[3].u, 30.0f / 32);
  EXPECT_FLOAT_EQ(v[3].v, 20.0f / 32);
  EXPECT_EQ(dev.LastDraw()->texture[0], t);
  // The sprite goes before the texture it borrows; the release then answers 1 because the sprite
  // left it alone.
  fromRect.reset();
  EXPECT_EQ(NQ_ReleaseTexture(t), 1u);
}

TEST_F(SpriteTest, RestoreReappliesStateAndLostQuadFailsSetters) {
  Sprite s(g.get(), 8, 8, 0, 0);
  s.SetPosition(5, 6, 0.1f);
  s.SetScale(2, 2);
  s.Show(1, kShowFade, 1000, 0, 0, 0, 0);
  // Four different corner colours, so the check for 3 on the third corner shows that each is put
  // back in its place.
  s.SetColours(1, 2, 3, 4);
  s.RestoreDeviceObjects();
  EXPECT_FALSE(s.IsInTransition());  // its Show has no time
  auto v = RenderOne(s);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[2].colour, 3u);
  s.DeleteDeviceObjects();
  EXPECT_EQ(s.GetQuad(), nullptr);
  EXPECT_EQ(s.SetPosition(1, 1, 1), plat::kFail);
  EXPECT_EQ(s.SetColour(0), plat::kFail);
  EXPECT_EQ(s.Show(1), plat::kFail);
  EXPECT_EQ(s.Render(), 0u);
  float x, y, z;
  EXPECT_EQ(s.GetPosition(&x, &y, &z), 0u);
  // Still 5: the failed SetPosition(1, 1, 1) did not overwrite the stored position, which stays
  // readable without a quad.
  EXPECT_EQ(x, 5.0f);
}

}  // namespace
