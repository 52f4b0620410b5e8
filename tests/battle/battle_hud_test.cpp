// The battle's HUD: the frame table, the build steps, loading from the
// battle archive with the picture-set swap, and the numbers the display
// shows (radar, rulers, clock, unit information, gauges).
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_catalogue.h"
#include "battle/battle_hud.h"
#include "engine/billboard.h"
#include "engine/model.h"
#include "engine/sprite.h"
#include "tests/battle/hud_rig.h"

namespace {

using namespace battle;

// The arms value fills both the stock and its maximum, so a ship made here starts with full arms.
// Ship(100) has none, and its captain is kNone.
kit::FixtureShip Ship(uint16_t strength, uint16_t arms = 0, uint8_t captain = kNone) {
  kit::FixtureShip s;
  s.strength = strength;
  s.arms = arms;
  s.maxArms = arms;
  s.captain = captain;
  return s;
}

// The four corners' texture coordinates of a sprite: TL, BL, TR, BR.
struct Corners {
  float u[4], v[4];
};
Corners UV(Sprite* s) {
  Corners c{};
  for (int k = 0; k < 4; ++k) {
    c.u[k] = s->GetQuad()->vertices[k].u;
    c.v[k] = s->GetQuad()->vertices[k].v;
  }
  return c;
}
// Checks two opposite corners, top left (0) and bottom right (3), which also tells a mirrored or
// upside-down frame from an upright one. The match is exact, so the sprite must hold the table's
// own floats. The texture is not compared: a frame with the same rectangle on another picture
// would pass too.
bool ShowsFrame(Sprite* s, uint32_t frame) {
  const BattleFrame& f = GetBattleFrame(frame);
  const Corners c = UV(s);
  return c.u[0] == f.left && c.v[0] == f.top && c.u[3] == f.right && c.v[3] == f.bottom;
}
float PosX(Sprite* s) {
  float x, y, z;
  s->GetPosition(&x, &y, &z);
  return x;
}
float PosY(Sprite* s) {
  float x, y, z;
  s->GetPosition(&x, &y, &z);
  return y;
}
float ScaleX(Sprite* s) {
  float x, y;
  s->GetScale(&x, &y);
  return x;
}
float ScaleY(Sprite* s) {
  float x, y;
  s->GetScale(&x, &y);
  return y;
}

// Coordinates are stored as fractions of the picture, so multiplying by 1024 gives back the
// numbers in the rows. Width and height are kept apart from them and cannot be worked out from the
// rectangle: frame 13 covers 6 by 20 of those units but has a size of 6 by 10, while frame 0
// covers 800 by 800 and has 100 by 100.
TEST(BattleCatalogue, FrameCoordinatesInThousandTwentyFourths) {
  struct Row {
    uint32_t frame, texture;
    float left, top, right, bottom, width, height;
  } rows[] = {
      {0, 4, 0, 0, 800, 800, 100, 100},
      {4, 1, 258, 620, 382, 868, 64, 64},         // centre cursor, mode 2 of five
      {13, 0, 906, 480, 912, 500, 6, 10},         // small digit 2
      {38, 0, 969, 504, 978, 528, 9, 12},         // large digit 9
      {46, 15, 0, 0, 1024, 1024, 64, 64},         // facility badge "ge01.png"
      {54, 0, 550, 1002, 600, 900, 50, 51},       // gauge upside down
      {55, 0, 600, 900, 550, 1002, 50, 51},       // mirrored
      {56, 0, 600, 1002, 550, 900, 50, 51},       // mirrored and upside down
      {66, 1, 380, 0, 0, 308, 190, 77},           // command window, left half mirrored
      {86, 0, 738, 480, 888, 540, 150, 30},       // organisation button, pressed
      {104, 0, 924, 840, 1017, 900, 93, 30},      // close formation on, pressed
      {98, 1, 940, 400, 1020, 480, 40, 20},       // less, pressed
      {127, 2, 180, 240, 360, 360, 90, 60},       // class icon 11
      {153, 3, 782, 296, 980, 592, 98, 37},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.frame);
    const BattleFrame& f = GetBattleFrame(r.frame);
    EXPECT_EQ(f.texture, r.texture);
    EXPECT_FLOAT_EQ(f.left * 1024, r.left);
    EXPECT_FLOAT_EQ(f.top * 1024, r.top);
    EXPECT_FLOAT_EQ(f.right * 1024, r.right);
    EXPECT_FLOAT_EQ(f.bottom * 1024, r.bottom);
    EXPECT_EQ(f.width, r.width);
    EXPECT_EQ(f.height, r.height);
  }
  // Mirrored frames run backwards.
  for (uint32_t m : {55u, 56u, 66u}) EXPECT_GT(GetBattleFrame(m).left, GetBattleFrame(m).right) << m;
  for (uint32_t m : {54u, 56u}) EXPECT_GT(GetBattleFrame(m).top, GetBattleFrame(m).bottom) << m;
  // Past the table: frame 0, not a read beyond it.
  EXPECT_EQ(&GetBattleFrame(155), &GetBattleFrame(0));
}

// The rectangle comes back as left, top, right, bottom. For stance 4 that is 774 - 676 = 98 wide
// and 528 - 491 = 37 high, the size of frame 153 in the test above. The second half ties the top
// edge to the sprite's layout row, cut to an integer, so moving the row has to move the clickable
// area with it.
TEST(BattleCatalogue, StanceRectanglesComeFromTheSpriteRows) {
  int32_t r[4];
  GetStanceRect(4, r);
  EXPECT_EQ(r[0], 676);
  EXPECT_EQ(r[1], 491);
  EXPECT_EQ(r[2], 774);
  EXPECT_EQ(r[3], 528);
  GetStanceRect(1, r);
  EXPECT_EQ(r[1], int32_t(GetHudSpriteLayout(kSpriteStanceButtons + 1).y));
}

// Google Test builds a new fixture object for each test, so units, settings and HUD state changed
// through the rig do not carry over into the next one.
class BattleHudTest : public ::testing::Test {
protected:
  HudRig rig;
};

TEST_F(BattleHudTest, SpritesStandOnTheirRowsWithTheirFirstFrames) {
  rig.fx.AddOwnUnit(0, {Ship(100)});
  rig.Start();
  BattleHud& hud = *rig.hud;
  EXPECT_EQ(hud.GetSprite(0), nullptr);
  EXPECT_EQ(hud.GetSprite(1), nullptr);
  // Numbers 0 and 1 stay empty, which is why loops that dereference sprites start at 2. The ASSERT
  // ends the test here, before the lines below could follow a null pointer.
  for (uint32_t n = 2; n < kHudSpriteCount; ++n) ASSERT_NE(hud.GetSprite(n), nullptr) << n;
  Sprite* cursor = hud.GetSprite(kSpriteCursor);
  float x, y, z;
  cursor->GetPosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(z, 0.2f);
  EXPECT_TRUE(ShowsFrame(cursor, 2));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(49), 47));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(58), 56));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(162), 148));
  hud.GetSprite(72)->GetPosition(&x, &y, &z);
  // Written as a sum because the HUD's depth starts at 0.2, where the cursor stands; sprite 72
  // lies 0.049 behind or before that base, according to its row.
  EXPECT_FLOAT_EQ(z, 0.049f + 0.2f);
  EXPECT_EQ(hud.GetSprite(kSpriteHoldSign)->IsShown(), 0u);
  EXPECT_EQ(hud.GetExplosionSprite(63)->IsShown(), 0u);
  EXPECT_TRUE(ShowsFrame(hud.GetMissileSprite(255), 137));
  // Badges use the inner part of their pictures, also after a frame.
  BillboardQuad* q = hud.GetBillboard(33)->GetQuad();
  EXPECT_FLOAT_EQ(q->pVertices[0].u, 0.01f);
  EXPECT_FLOAT_EQ(q->pVertices[3].v, 0.99f);
  EXPECT_EQ(q->pTexture, hud.GetTexture(8));
  // Billboard 40 is the command line. It stays hidden until a move order is being given, as
  // CommandOverlayByState shows.
  EXPECT_EQ(hud.GetBillboard(40)->IsVisible(), 0u);
  EXPECT_EQ(hud.GetBillboard(2)->IsVisible(), 1u);
  for (uint32_t b = 0; b < kCommandButtonCount; ++b) ASSERT_NE(hud.Menu().GetButton(b), nullptr);
  EXPECT_EQ(hud.Menu().GetButton(5)->m_bHoldMode, 1u);
  // A check box has no label of its own: it points at a button of the menu. Check box 1 and button
  // 10 therefore share one object, and replacing the button alone would leave the box with a stale
  // pointer.
  EXPECT_EQ(hud.Menu().GetCheckBox(1)->pLabel, hud.Menu().GetButton(10));
}

// The build steps have to be repeatable: objects that exist are kept, while their settings are
// applied again. Comparing pointers proves the first half, and spoiling some settings before the
// second run proves the other.
TEST_F(BattleHudTest, ABuildStepRunTwiceMakesNothingNew) {
  rig.fx.AddOwnUnit(0, {Ship(100)});
  rig.Start();
  BattleHud& hud = *rig.hud;
  // The array also records the empty slots 0 and 1, so the comparison further down demands that a
  // second run leaves them empty.
  Sprite* before[kHudSpriteCount];
  for (uint32_t n = 0; n < kHudSpriteCount; ++n) before[n] = hud.GetSprite(n);
  Button* button5 = hud.Menu().GetButton(5);
  // What the second run does again: blip colours, hold modes, the hold sign.
  hud.GetSprite(26)->SetColour(0xFF000000);
  button5->SetHoldMode(0);
  hud.GetSprite(kSpriteHoldSign)->Show(1);
  // 0 means success, so a step that finds its work already done must report success and not an
  // error.
  EXPECT_EQ(hud.BuildRadarSprites(), 0u);
  EXPECT_EQ(hud.BuildBeforeUnits(), 0u);
  EXPECT_EQ(hud.BuildAfterUnits(nullptr), 0u);
  for (uint32_t n = 0; n < kHudSpriteCount; ++n) EXPECT_EQ(hud.GetSprite(n), before[n]) << n;
  EXPECT_EQ(hud.Menu().GetButton(5), button5);
  uint32_t c[4];
  hud.GetSprite(26)->GetColours(&c[0], &c[1], &c[2], &c[3]);
  // The blip was set to black above, so this colour can only come from the second run.
  EXPECT_EQ(c[0], 0xFF4C4CE6u);
  EXPECT_EQ(button5->m_bHoldMode, 1u);
  EXPECT_EQ(hud.Menu().GetButton(6)->m_bHoldMode, 1u);
  EXPECT_EQ(hud.GetSprite(kSpriteHoldSign)->IsShown(), 0u);
}

// Slots 1 to 7 hold the parts of the tile and their number depends on the tile type; slots 8 to 16
// are filled for each type tried here, and slot 0 stays empty. Type 1 uses the whole range with
// seven parts, type 0 just two.
TEST_F(BattleHudTest, TileTypesLoadTheirPartCounts) {
  rig.Start(false);
  ASSERT_TRUE(rig.WriteArchive());
  struct Case {
    uint8_t type;
    uint32_t parts;
  } cases[] = {{0, 2}, {1, 7}, {6, 7}, {7, 6}, {8, 6}, {9, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    rig.fx.SetTile(c.type);
    // A new HUD for each case starts with empty slots. With a shared one, the seven parts of type
    // 1 could still be counted when a type with six is loaded. The tile has to be set before
    // loading, since loading reads the type.
    BattleHud hud(*rig.core, rig.services.graph, rig.services.models);
    ASSERT_EQ(hud.LoadBattleResources(0), 0u);
    uint32_t n = 0;
    for (uint32_t slot = 1; slot <= 7; ++slot) n += hud.GetModel(slot) ? 1 : 0;
    EXPECT_EQ(n, c.parts);
    for (uint32_t slot = 8; slot <= 16; ++slot) EXPECT_NE(hud.GetModel(slot), nullptr);
    EXPECT_EQ(hud.GetModel(0), nullptr);
    EXPECT_EQ(hud.GetModel(8)->m_bUseRotMatrix, 1u);
    EXPECT_FLOAT_EQ(hud.GetModel(9)->m_Pos[1], -4.0f);
    EXPECT_NE(hud.GetModel(1)->m_pMesh, nullptr);
  }
}

// Changing setting 0 while the battle runs must replace three pictures and point the existing
// sprites at the new ones. A sprite left on an old texture would go on drawing the wrong picture,
// or one that has been released.
TEST_F(BattleHudTest, SettingZeroSwapsOnlyThePicturesWithAlternates) {
  rig.fx.AddOwnUnit(0, {Ship(100)});
  rig.Start();
  BattleHud& hud = *rig.hud;
  plat::Texture* old[kHudTextureCount];
  for (uint32_t s = 0; s < kHudTextureCount; ++s) old[s] = hud.GetTexture(s);
  Sprite* sprites[kHudSpriteCount];
  // Notes the texture each sprite had before the swap. Entries 0 and 1 stay null because those
  // sprites do not exist.
  plat::Texture* had[kHudSpriteCount] = {};
  for (uint32_t n = 2; n < kHudSpriteCount; ++n) {
    sprites[n] = hud.GetSprite(n);
    sprites[n]->GetTexture(&had[n]);
  }
  rig.host->m_Settings[0] = 1;
  rig.Frames(1);  // the scene notices the change in any phase after loading
  EXPECT_EQ(hud.LoadedSetting0(), 1u);
  for (uint32_t s = 0; s < kHudTextureCount; ++s) {
    // Only slots 0, 3 and 16 have an alternate picture. The other slots must keep the very same
    // texture object, not a reloaded copy.
    const bool alternate = s == 0 || s == 3 || s == 16;
    EXPECT_EQ(hud.GetTexture(s) != old[s], alternate) << s;
  }
  uint32_t repointed = 0;
  for (uint32_t n = 2; n < kHudSpriteCount; ++n) {
    EXPECT_EQ(hud.GetSprite(n), sprites[n]) << n;  // nothing rebuilt
    plat::Texture* now = nullptr;
    sprites[n]->GetTexture(&now);
    // The old pointers serve purely as addresses to compare and are never followed, so it does not
    // matter whether the textures behind them still exist.
    for (uint32_t s : {0u, 3u, 16u})
      if (had[n] == old[s]) {
        EXPECT_EQ(now, hud.GetTexture(s)) << n;
        ++repointed;
      }
    if (had[n] != old[0] && had[n] != old[3] && had[n] != old[16]) {
      EXPECT_EQ(now, had[n]) << n;
    }
  }
  // Keeps the loop above from passing emptily: if no sprite had used one of the three pictures,
  // none of its comparisons would have run.
  EXPECT_GT(repointed, 50u);
  // Every look of the buttons on the alternates.
  for (uint32_t b = 0; b < kCommandButtonCount; ++b) {
    plat::Texture* t = nullptr;
    // Look [1][2] belongs to entry 2 of the layout's looks. Its slot is read from the frame table,
    // so a button whose picture has no alternate is checked against its unchanged texture.
    hud.Menu().GetButton(b)->m_pLook[1][2]->GetTexture(&t);
    const uint32_t slot = GetBattleFrame(GetCommandButtonLayout(b).looks[2]).texture;
    EXPECT_EQ(t, hud.GetTexture(slot)) << b;
  }
}

// A failed load must leave the phase where it is, so that the next frame tries again. The names
// given to WriteArchive are the pictures left out.
TEST_F(BattleHudTest, AMissingPictureKeepsTheLoadPhaseRetrying) {
  rig.fx.AddOwnUnit(0, {Ship(100)});
  rig.Start(false);
  ASSERT_TRUE(rig.WriteArchive({"tcm999.png"}));
  rig.Frames(5);
  EXPECT_EQ(rig.core->m_nPhase, kPhaseLoad);
  // The music must not start before loading has succeeded, or a retry on each frame would start it
  // again and again.
  EXPECT_TRUE(rig.host->m_Music.empty());
  ASSERT_TRUE(rig.WriteArchive());
  // One frame is enough to recover, since the load is tried on each frame and nothing remembers
  // the earlier failures.
  rig.Frames(1);
  EXPECT_EQ(rig.core->m_nPhase, kPhaseBuild);
  EXPECT_NE(rig.hud->GetTexture(1), nullptr);
}

// With "ee01.png" and "ee02.png" left out, loading succeeds only if no entry asks for them. An
// empty entry that used its own position as the emblem number would fail here.
TEST_F(BattleHudTest, AnEmptyEnemyEntryTakesTheFirstEmblem) {
  rig.fx.AddOwnUnit(0, {Ship(100)});
  rig.fx.AddEnemyUnit({Ship(100)});
  rig.Start(false);
  ASSERT_TRUE(rig.WriteArchive({"ee01.png", "ee02.png"}));
  // Entries 1-5 are empty and read "ee00.png"; the first enemy is unit 0.
  EXPECT_EQ(rig.hud->LoadBattleResources(0), 0u);
}

// ---- The numbers of the display ----

TEST_F(BattleHudTest, RadarBlipsAtTheirPixels) {
  rig.fx.AddOwnUnit(0, {Ship(100)});
  rig.fx.AddOwnUnit(1, {Ship(100)});
  rig.fx.AddEnemyUnit({Ship(100)});
  rig.Start();
  BattleCore& c = *rig.core;
  // The radar's centre is pixel (84, 530) and one unit of the field is 7.5 pixels. Screen y runs
  // downwards, so field y is subtracted: x = 8 gives 84 + 60 = 144, and y = 6.928203 gives 530 -
  // 51.96 = 478.04. Slots 0 to 5 are own units; slot 6 is the first enemy.
  struct Case {
    uint32_t slot;
    float x, y, px, py;
  } cases[] = {{0, 8, 0, 144, 530}, {1, 0, 6.928203f, 84, 478.04f}, {6, -8, -6.928203f, 24, 581.96f}};
  for (const Case& k : cases) {
    UnitWork* u = c.GetSelectUnitWorkAddress(int32_t(k.slot));
    u->m_fX = k.x;
    u->m_fY = k.y;
  }
  rig.hud->UpdateRadar();
  for (const Case& k : cases) {
    Sprite* blip = rig.hud->GetSprite(kSpriteOwnBlips + k.slot);
    float x, y, z;
    blip->GetPosition(&x, &y, &z);
    EXPECT_NEAR(x, k.px, 0.01f) << k.slot;
    EXPECT_NEAR(y, k.py, 0.01f) << k.slot;
    EXPECT_FLOAT_EQ(z, 0.22f);
    EXPECT_EQ(blip->IsShown(), 1u);
  }
  // A slot without an active unit hides its blip, and without a facility on the tile the mark is
  // hidden too.
  EXPECT_EQ(rig.hud->GetSprite(kSpriteOwnBlips + 2)->IsShown(), 0u);
  EXPECT_EQ(rig.hud->GetSprite(kSpriteFacilityMark)->IsShown(), 0u);
}

// The position on the ruler is h = 16 + cameraX / 5000, so 0 gives 16, 2500 gives 16.5 and -85000
// gives -1. One tile of the ruler is 32 pixels and stands for one step of h, with the camera at
// pixel 402, the middle of 306 and 498.
TEST_F(BattleHudTest, RulersFollowTheCamera) {
  rig.fx.AddOwnUnit(0, {Ship(100)});
  rig.Start();
  BattleCore& c = *rig.core;
  BattleHud& hud = *rig.hud;
  Sprite* ruler = hud.GetSprite(kSpriteRulerH);
  // h = 16: the ruler spans 306-498; the middle label reads 080 at 388.
  c.m_nCameraX = 0;
  ASSERT_EQ(hud.UpdateRulers(), 0u);
  EXPECT_FLOAT_EQ(PosX(ruler), 306);
  EXPECT_FLOAT_EQ(ScaleX(ruler), 6);
  EXPECT_FLOAT_EQ(PosX(ruler) + 32 * ScaleX(ruler), 498);
  EXPECT_FLOAT_EQ(PosX(hud.GetSprite(10)), 388);
  // The label has three digits, 8 pixels apart from 388, and is padded with zeros. h = 16 reads
  // 080, five for each step.
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(10), kFrameSmallDigits + 0));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(11), kFrameSmallDigits + 8));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(12), kFrameSmallDigits + 0));
  EXPECT_FLOAT_EQ(PosX(hud.GetSprite(12)), 404);
  // The tile repeats: six tiles, shifted by the fraction.
  c.m_nCameraX = 2500;  // h = 16.5
  hud.UpdateRulers();
  // The tile scrolls through its texture coordinates while the sprite stays put: half a step moves
  // both ends by 0.5, and the distance of 6 keeps six repeats.
  EXPECT_FLOAT_EQ(UV(ruler).u[0], 0.5f);
  EXPECT_FLOAT_EQ(UV(ruler).u[2], 6.5f);
  EXPECT_FLOAT_EQ(UV(ruler).v[1], 13.0f / 16.0f);
  // h = -1: beyond the left edge the ruler starts at 434 with scale 2.
  c.m_nCameraX = -85000;
  hud.UpdateRulers();
  // At h = -1 the field's edge, h = 0, lies one tile right of the middle: 402 + 32 = 434. From
  // there to the fixed right end at 498 are 64 pixels, hence two tiles.
  EXPECT_FLOAT_EQ(PosX(ruler), 434);
  EXPECT_FLOAT_EQ(ScaleX(ruler), 2);
  EXPECT_EQ(hud.GetSprite(7)->IsShown(), 0u);  // no label below 000
  // The vertical ruler at the field's far edge (v > 29).
  c.m_nCameraZ = -80000;  // v = 32
  hud.UpdateRulers();
  Sprite* vruler = hud.GetSprite(kSpriteRulerV);
  EXPECT_FLOAT_EQ(PosY(vruler), 206);
  EXPECT_FLOAT_EQ(ScaleY(vruler), 3.1f);
  // Before the field is built, nothing.
  c.m_nPhase = kPhaseBuild;
  EXPECT_NE(hud.UpdateRulers(), 0u);
}

// One clock unit takes 60 calls, so the 59th must still read 0. The 2400 further calls would make
// 41 units, but the clock stops at 30 with the hundredths at 0.
TEST_F(BattleHudTest, ClockTicksAndStopsAtThirty) {
  rig.fx.AddOwnUnit(0, {Ship(100)});
  rig.Start();
  BattleCore& c = *rig.core;
  c.m_bHold = 0;
  for (int i = 0; i < 59; ++i) c.UpdateBattleClock();
  EXPECT_EQ(c.m_nClockUnits, 0);
  c.UpdateBattleClock();
  EXPECT_EQ(c.m_nClockUnits, 1);
  for (int i = 0; i < 60 * 40; ++i) c.UpdateBattleClock();
  EXPECT_EQ(c.m_nClockUnits, 30);
  EXPECT_EQ(c.m_nClockHundredths, 0);
  rig.hud->RenderClock();
  EXPECT_FLOAT_EQ(ScaleX(rig.hud->GetSprite(kSpriteClockTotal)), 0);
  EXPECT_FLOAT_EQ(ScaleX(rig.hud->GetSprite(kSpriteClockTens)), 0);
  // Three digits for the units and two for the hundredths, highest first: the clock reads 030.00.
  const uint32_t digits[5] = {0, 3, 0, 0, 0};
  for (uint32_t k = 0; k < 5; ++k)
    EXPECT_TRUE(ShowsFrame(rig.hud->GetSprite(kSpriteClockDigits + k), kFrameLargeDigits + digits[k])) << k;
  // Half way through unit 15.
  c.m_nClockUnits = 15;
  c.m_nClockHundredths = 50;
  rig.hud->RenderClock();
  // Both bars show the time left. At 15.50 units 1550 hundredths have gone: 3000 - 1550 = 1450
  // remain of the whole battle, and 2000 - 1550 = 450 remain of the current ten units.
  EXPECT_FLOAT_EQ(ScaleX(rig.hud->GetSprite(kSpriteClockTotal)), 1450.0f / 3000.0f);
  EXPECT_FLOAT_EQ(ScaleX(rig.hud->GetSprite(kSpriteClockTens)), 450.0f / 1000.0f);
}

TEST_F(BattleHudTest, SpaceDoesNothingWhileTheBattleIsHeld) {
  rig.fx.AddOwnUnit(0, {Ship(100)});
  rig.Start();
  BattleCore& c = *rig.core;
  c.m_bHold = 1;
  rig.host->m_Pressed.insert(0x39);
  c.UpdateBattleClock();
  EXPECT_EQ(c.m_bPaused, 0);
  c.m_bHold = 0;
  // The key was put in once and no frame has ended since, so this call still sees the press that
  // was ignored during the hold.
  c.UpdateBattleClock();
  EXPECT_EQ(c.m_bPaused, 1);
  // Paused: the label says so and the digits blink (hidden 14 frames).
  const uint32_t before = rig.services.graph->QueuedCount();
  rig.hud->RenderClock();
  // Compared with the count from before, because the queue can already hold entries from the
  // start-up. The five digits are not among the entries added.
  EXPECT_EQ(rig.services.graph->QueuedCount() - before, 5u);
  EXPECT_TRUE(ShowsFrame(rig.hud->GetSprite(kSpriteClockLabel), 25));
}

// Slot 6 is the first enemy. Selecting one changes the panel pictures and hides sprites 53 to 56;
// the gauges 57 and 58 stay for both sides. Going back to an own unit must undo this, so the
// method has to set shown and hidden on each call.
TEST_F(BattleHudTest, ASelectedEnemyShowsTheOtherUnitPanels) {
  rig.fx.AddOwnUnit(0, {Ship(100, 30)});
  rig.fx.AddEnemyUnit({Ship(100, 30)});
  rig.Start();
  BattleCore& c = *rig.core;
  BattleHud& hud = *rig.hud;
  c.m_nPhase = kPhaseRun;
  c.m_nSelected = 6;
  c.m_bFollow = 1;
  hud.RenderUnitInfo();
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(49), 57));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(50), 58));
  for (uint32_t n : {53u, 54u, 55u, 56u}) EXPECT_EQ(hud.GetSprite(n)->IsShown(), 0u) << n;
  for (uint32_t n : {49u, 50u, 51u, 52u, 57u, 58u}) EXPECT_EQ(hud.GetSprite(n)->IsShown(), 1u) << n;
  // The own unit with arms and a launch counting down.
  c.m_nSelected = 0;
  c.m_OwnUnits[0].m_nLaunchCount = 15;
  c.m_OwnUnits[0].m_bAutoIntercept = 1;
  hud.RenderUnitInfo();
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(49), 47));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(53), 63));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(54), 65));
  // The launch bar grows as the count falls: with 15 frames left of 60 it stands at (60 - 15) /
  // 60.
  EXPECT_FLOAT_EQ(ScaleY(hud.GetSprite(56)), 45.0f / 60.0f);
  EXPECT_EQ(hud.GetSprite(55)->IsShown(), 1u);
}

// A gauge is shortened by cutting its texture coordinates as well as its size, so the picture is
// cropped, not squeezed. One edge stays fixed and the other moves with value / maximum. A maximum
// of 0 counts as an empty gauge and as success, with no division.
TEST_F(BattleHudTest, InfoGauges) {
  rig.fx.AddOwnUnit(0, {Ship(100)});
  rig.Start();
  BattleHud& hud = *rig.hud;
  // A maximum of 0 draws nothing.
  ASSERT_EQ(hud.SetInfoGauge(57, 40, 0), 0u);
  EXPECT_FLOAT_EQ(ScaleY(hud.GetSprite(57)), 0);
  // An upper gauge keeps its bottom edge, a lower one its top edge.
  hud.SetInfoGauge(55, 1, 4);
  const BattleFrame& f = GetBattleFrame(53);
  Corners c = UV(hud.GetSprite(55));
  EXPECT_FLOAT_EQ(c.v[1], f.bottom);
  EXPECT_FLOAT_EQ(c.v[0], f.bottom + (f.top - f.bottom) * 0.25f);
  // Frame 56 is stored upside down, from 1002 to 900. Half of it ends at 1002 - 51 = 951, so the
  // same formula serves flipped frames without a special case.
  hud.SetInfoGauge(58, 1, 2);
  const BattleFrame& g = GetBattleFrame(56);
  c = UV(hud.GetSprite(58));
  EXPECT_FLOAT_EQ(c.v[0], g.top);
  EXPECT_FLOAT_EQ(c.v[1], g.top + (g.bottom - g.top) * 0.5f);
  EXPECT_FLOAT_EQ(c.u[0], g.left);
  // Sprite 54 is a panel picture, not a gauge, and must be refused with a nonzero result.
  EXPECT_NE(hud.SetInfoGauge(54, 1, 1), 0u);
}

// The old cursor shrinks for ten updates, the mode changes at the tenth, and the new one grows for
// ten more. After five updates the scale is 1 - 5 / 10 = 0.5 and the old mode still counts.
// Following a selected own unit asks for mode 3.
TEST_F(BattleHudTest, CentreCursorChangesOverInTwentyFrames) {
  rig.fx.AddOwnUnit(0, {Ship(100)});
  rig.Start();
  BattleCore& c = *rig.core;
  BattleHud& hud = *rig.hud;
  EXPECT_EQ(hud.CursorMode(), 2u);
  c.m_bFollow = 1;
  c.m_nSelected = 0;
  for (int i = 0; i < 5; ++i) hud.UpdateCursorMode();
  hud.RenderCentreCursor();
  EXPECT_FLOAT_EQ(ScaleX(hud.GetSprite(kSpriteCursor)), 0.5f);
  EXPECT_EQ(hud.CursorMode(), 2u);
  for (int i = 0; i < 5; ++i) hud.UpdateCursorMode();
  EXPECT_EQ(hud.CursorMode(), 3u);
  // Ten updates would be enough; the extra ones show that a finished change rests at full size and
  // does not start again.
  for (int i = 0; i < 20; ++i) hud.UpdateCursorMode();
  hud.RenderCentreCursor();
  EXPECT_FLOAT_EQ(ScaleX(hud.GetSprite(kSpriteCursor)), 1.0f);
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(kSpriteCursor), 3));
}

// One HUD goes through several command states in turn, so each call must also clear what the state
// before it had shown.
TEST_F(BattleHudTest, CommandOverlayByState) {
  rig.fx.AddOwnUnit(0, {Ship(100, 40)});
  rig.fx.AddEnemyUnit({Ship(100)});
  rig.Start();
  BattleCore& c = *rig.core;
  BattleHud& hud = *rig.hud;
  c.m_nCommand = 1;
  c.m_bCommandOwn = 0;
  hud.RenderCommandOverlay();
  EXPECT_EQ(hud.GetSprite(59)->IsShown(), 0u);
  EXPECT_EQ(hud.GetSprite(61)->IsShown(), 1u);
  c.m_bCommandOwn = 1;
  hud.RenderCommandOverlay();
  EXPECT_EQ(hud.GetSprite(59)->IsShown(), 1u);
  c.m_nCommand = 5;
  c.m_nCommandStep = 2;
  c.m_nArmsCount = 37;
  c.m_nArmsAvailable = 1204;
  c.m_nNameSlide = 4;
  hud.RenderCommandOverlay();
  // Both numbers have four digits, lowest first and padded with zeros: 37 fills sprites 64 to 67
  // as 7, 3, 0, 0, and 1204 fills 68 to 71 as 4, 0, 2, 1.
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(64), kFrameLargeDigits + 7));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(65), kFrameLargeDigits + 3));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(67), kFrameLargeDigits + 0));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(71), kFrameLargeDigits + 1));
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(68), kFrameLargeDigits + 4));
  EXPECT_EQ(hud.GetSprite(62)->IsShown(), 1u);
  EXPECT_FLOAT_EQ(PosX(hud.GetSprite(63)), -60);
  EXPECT_TRUE(ShowsFrame(hud.GetSprite(63), 71));
  // The move order draws the command line from the unit to the camera target.
  c.m_nCommand = 2;
  c.m_nCommandSlot = 0;
  c.m_nCameraX = 20000;
  hud.RenderCommandOverlay();
  Billboard* line = hud.GetBillboard(40);
  EXPECT_EQ(line->IsVisible(), 1u);
  // Vertex 2 is at the camera's end of the line. Camera coordinates are 10000 to one unit here, so
  // 20000 becomes 2.0.
  EXPECT_FLOAT_EQ(line->GetQuad()->pVertices[2].x, 2.0f);
  EXPECT_EQ(hud.GetSprite(62)->IsShown(), 0u);
}

}  // namespace
