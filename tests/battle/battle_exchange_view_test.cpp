// The exchange window as its players see it: the window's growth, the
// slot places of the four layouts, facilities and salvos, the stance
// buttons, the damage hop, the icons and bars, and the explosion cells.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_catalogue.h"
#include "tests/battle/battle_view_rig.h"

using namespace battle;

namespace {

// Fleets sets up a duel in step 2, the fully open window. The tests then change fields of the core
// and call RenderExchange to see what reaches the log.
struct ExchangeViewRig : ViewRig {
  // Own fleet of `own` ships against an enemy fleet of `enemy`, engaged in step 2.
  void Fleets(int own, int enemy) {
    std::vector<kit::FixtureShip> a, b;
    for (int i = 0; i < own; ++i) a.push_back(Ship(100, uint8_t(2 + i)));
    for (int i = 0; i < enemy; ++i) b.push_back(Ship(100));
    // The units go into the fixture before Start, because the core builds its unit works from it;
    // Engage then points at those works.
    fx.AddOwnUnit(0, a, 4);
    fx.AddEnemyUnit(b, 2, 1);
    Start();
    Engage(&core->m_OwnUnits[0], &core->m_EnemyUnits[0], kEngageFleets);
  }
  // Both ends are included, and a sprite queued twice counts twice, so an exact total also catches
  // doubled drawing. The log holds one render at a time.
  size_t Queued(uint32_t first, uint32_t last) {
    size_t n = 0;
    for (uint32_t k = first; k <= last; ++k) n += log.Count(sprite[k]);
    return n;
  }
};

}  // namespace

TEST(BattleExchangeView, WindowScaleOpeningAndClosing) {
  struct Case {
    int32_t step, frame;
    float sx, sy;
  };
  // At the middle frame of 20 the width is already sin 45 = 0.707, while the height is (1 - 0.707)
  // cubed, about 0.025: the window first shows as a flat strip.
  const float s45 = std::sqrt(0.5f), thin = std::pow(1 - s45, 3.0f);  // about 0.025
  const Case cases[] = {
      {1, 0, 0, 0}, {1, 10, s45, thin}, {1, 20, 1, 1}, {2, 7, 1, 1},
      {3, 0, 1, 1}, {3, 10, s45, thin}, {3, 20, 0, 0},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a call that returns true without writing its results fails here.
    float sx = -1, sy = -1;
    ASSERT_TRUE(ExchangeWindowScale(c.step, c.frame, &sx, &sy));
    EXPECT_NEAR(sx, c.sx, 1e-5) << c.step << " " << c.frame;
    EXPECT_NEAR(sy, c.sy, 1e-5) << c.step << " " << c.frame;
  }
  EXPECT_NEAR(thin, 0.025f, 0.001f);
  float sx, sy;
  // The steps just outside 1 to 3 have no window, and the caller learns it from the return value
  // alone.
  EXPECT_FALSE(ExchangeWindowScale(0, 0, &sx, &sy));
  EXPECT_FALSE(ExchangeWindowScale(4, 0, &sx, &sy));

  // Through the view: the opening shows only the window, scaled.
  ExchangeViewRig r;
  r.Fleets(3, 3);
  // Fleets leaves step 2, so the step is set back by hand to the opening's middle frame, the
  // second row of the table.
  r.core->m_nEngageStep = 1;
  r.core->m_nPhaseFrame = 10;
  r.RenderExchange();
  ASSERT_EQ(r.log.queued.size(), 1u);
  EXPECT_EQ(r.log.queued[0], r.sprite[kSpriteExchangeWindow]);
  EXPECT_NEAR(r.S(kSpriteExchangeWindow)->SX(), s45, 1e-5);
  EXPECT_NEAR(r.S(kSpriteExchangeWindow)->SY(), thin, 1e-5);
  // Outside the engagement nothing.
  r.core->m_nPhase = kPhaseRun;
  // Step and frame still describe a half-open window; the phase alone keeps it from being drawn.
  r.RenderExchange();
  EXPECT_TRUE(r.log.queued.empty());
}

TEST(BattleExchangeView, SlotPlacesOfTheFourLayouts) {
  struct Case {
    uint32_t side, layout, slot;
    float x, y, z;
  };
  // On side 0 in layout 0, slots 0 to 2 climb 64 and shift 30 left per row: 580, 550, 520 at y
  // 339, 275, 211. Slot 3 starts the second column, 128 further out at 708. A squeezed column has
  // rows 48 apart, 323 to 227: slots 0 to 2 in layout 1, slots 3 to 5 in layout 2, both in layout
  // 3.
  const Case cases[] = {
      {0, 0, 0, 580, 339, 0.002f}, {0, 0, 1, 550, 275, 0.001f}, {0, 0, 2, 520, 211, 0},
      {0, 0, 3, 708, 339, 0.002f}, {1, 0, 0, 280, 339, 0.002f}, {1, 0, 5, 92, 211, 0},
      {0, 1, 0, 574, 323, 0.002f}, {0, 1, 3, 708, 339, 0.002f}, {1, 1, 2, 226, 227, 0},
      {0, 2, 3, 702, 323, 0.002f}, {1, 2, 4, 122, 275, 0.001f}, {1, 2, 5, 98, 227, 0},
      {0, 3, 3, 658, 323, 0.002f}, {0, 3, 5, 610, 227, 0},      {1, 3, 4, 166, 275, 0.001f},
  };
  for (const Case& c : cases) {
    const Vec3 p = ExchangeSlotPlace(c.side, c.layout, c.slot);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.side << c.layout << c.slot;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.side << c.layout << c.slot;
    EXPECT_FLOAT_EQ(p.z, c.z) << c.side << c.layout << c.slot;
  }
  // Through the view: each stance's frames stand at its layout, for all
  // six slots, empty or not; only living ships get icons and bars.
  for (uint8_t stance = 0; stance < 4; ++stance) {
    SCOPED_TRACE(int(stance));
    ExchangeViewRig r;
    // Unequal fleets keep the totals of the two sides apart: 2 and 4 icons, and with four bars a
    // ship 8 and 16 bars.
    r.Fleets(2, 4);
    r.core->m_OwnUnits[0].m_nStance = stance;
    // The sum is 3, so the two sides never have the same layout and a mix-up between them shows.
    r.core->m_EnemyUnits[0].m_nStance = uint8_t(3 - stance);
    r.RenderExchange();
    EXPECT_EQ(r.Queued(73, 90), 12u);
    EXPECT_EQ(r.Queued(91, 96), 2u);
    EXPECT_EQ(r.Queued(103, 108), 4u);
    EXPECT_EQ(r.Queued(109, 132), 8u);
    EXPECT_EQ(r.Queued(133, 156), 16u);
    for (uint32_t s = 0; s < 6; ++s) {
      const Vec3 a = ExchangeSlotPlace(0, stance, s), b = ExchangeSlotPlace(1, 3u - stance, s);
      EXPECT_FLOAT_EQ(r.S(73 + s)->X(), a.x);
      EXPECT_FLOAT_EQ(r.S(73 + s)->Y(), a.y);
      EXPECT_NEAR(r.S(73 + s)->Z(), a.z + 0.251f, 1e-6);
      EXPECT_FLOAT_EQ(r.S(85 + s)->X(), b.x);
      EXPECT_FLOAT_EQ(r.S(85 + s)->Y(), b.y);
    }
    const Vec3 a1 = ExchangeSlotPlace(0, stance, 1);
    EXPECT_FLOAT_EQ(r.S(92)->X(), a1.x);
    EXPECT_FLOAT_EQ(r.S(92)->Y(), a1.y - 20);
    // Bars: strength, attack material, two backs.
    EXPECT_FLOAT_EQ(r.S(113)->X(), a1.x - 42);
    // A slot has four bar sprites in a row, so own slot 1 starts at 109 + 4 x 1 = 113. Its second
    // bar lies 22 below the icon's height.
    EXPECT_FLOAT_EQ(r.S(114)->Y(), a1.y - 20 + 22);
    EXPECT_NEAR(r.S(115)->Z(), a1.z + 0.255f + 0.01f - 0.002f, 1e-6);
  }
}

TEST(BattleExchangeView, LitFramesIconOffsetsAndStanceButtons) {
  ExchangeViewRig r;
  r.Fleets(3, 3);
  // Slots count through both sides: target 7 is 6 + 1, the enemy's slot 1, hence frame sprite 85 +
  // 1 = 86 and icon 103 + 1 = 104.
  r.core->m_nAttackerSlot = 1;
  r.core->m_nTargetSlot = 7;
  r.core->m_nCoverSlot = -1;
  // The two offsets differ in size and sign, so giving the attacker's to the target would be
  // noticed.
  r.core->m_vShootIcon = {5, -3, 0.01f};
  r.core->m_vTargetIcon = {-2, 4, 0};
  r.core->m_nStanceChoice = 2;
  r.core->m_nStanceHover = 4;
  // The address serves as a distinct non-null value; there is no real texture behind it.
  plat::Texture* tag = reinterpret_cast<plat::Texture*>(&r.textures[0]);
  r.textures[GetBattleFrame(113).texture] = tag;
  r.RenderExchange();
  // A lit frame shows 113 (texture and coordinates of that frame).
  EXPECT_FLOAT_EQ(r.S(74)->UV()[0], GetBattleFrame(113).left);
  // Slot 0 is not attacking and keeps the plain own frame 112; the lit target on the enemy side
  // uses 115.
  EXPECT_FLOAT_EQ(r.S(73)->UV()[0], GetBattleFrame(112).left);
  EXPECT_FLOAT_EQ(r.S(86)->UV()[0], GetBattleFrame(115).left);
  const Vec3 a1 = ExchangeSlotPlace(0, 0, 1), b1 = ExchangeSlotPlace(1, 0, 1);
  EXPECT_FLOAT_EQ(r.S(92)->X(), a1.x + 5);
  EXPECT_FLOAT_EQ(r.S(92)->Y(), a1.y - 20 - 3);
  EXPECT_FLOAT_EQ(r.S(104)->X(), b1.x - 2);
  EXPECT_FLOAT_EQ(r.S(104)->Y(), b1.y - 20 + 4);
  // The side that slides away moves all its icons.
  r.core->m_nHitSide = 2;
  // The target's own offset of -2 is still set, yet its icon is expected at -30 and not -32: the
  // slide takes the offset's place.
  r.core->m_vSlide = {-30, 0, 0};
  r.RenderExchange();
  EXPECT_FLOAT_EQ(r.S(103)->X(), ExchangeSlotPlace(1, 0, 0).x - 30);
  EXPECT_FLOAT_EQ(r.S(104)->X(), b1.x - 30);
  // Buttons 2 and 4 lit, the cursor on button 2.
  EXPECT_EQ(r.Queued(157, 162), 6u);
  // Lit buttons take frames from 149 and the others from 143, so button 2 shows 151 and button 3
  // shows 146. The choice and the hover light a button alike.
  for (uint32_t j = 0; j < 5; ++j) {
    const bool lit = j == 2 || j == 4;
    EXPECT_FLOAT_EQ(r.S(157 + j)->UV()[1], GetBattleFrame((lit ? 149 : 143) + j).top) << j;
  }
  // Layout 159 is 157 + 2, the place of the chosen button; the hovered button 4 does not draw the
  // cursor to itself.
  EXPECT_FLOAT_EQ(r.S(162)->X(), GetHudSpriteLayout(159).x);
  EXPECT_FLOAT_EQ(r.S(162)->Y(), GetHudSpriteLayout(159).y);
  EXPECT_NEAR(r.S(162)->Z(), 0.251f, 1e-6);
  // The hold sign is queued with the window (hidden until held).
  r.S(kSpriteHoldSign)->Show(1);
  r.RenderExchange();
  EXPECT_EQ(r.log.Count(r.sprite[kSpriteHoldSign]), 1u);
  EXPECT_EQ(r.log.Count(r.sprite[kSpriteExchangeWindow]), 1u);
}

TEST(BattleExchangeView, FacilityShowsOneSetInSlotOnesPlace) {
  ExchangeViewRig r;
  std::vector<kit::FixtureShip> a(3, Ship(100, 2));
  r.fx.AddOwnUnit(0, a, 4);
  kit::FixtureFacility f;
  f.classRow = 14;
  r.fx.SetFacility(f);
  r.Start();
  r.Engage(&r.core->m_OwnUnits[0], &r.core->m_FacilityUnit, kEngageFacility);
  // The class is written to the live record after Start, and the icon follows it: frame 116 + 14 =
  // 130.
  r.core->m_FacilityUnit.m_pFacility->stats.classIndex = 14;
  // Current and maximum are both zero, so the bar's share would be 0 / 0; the width must come out
  // as 0.
  r.core->m_FacilityUnit.m_pFacility->stats.attackMaterial = {0, 0};
  r.RenderExchange();
  EXPECT_EQ(r.Queued(85, 90), 1u);
  EXPECT_EQ(r.log.Count(r.sprite[86]), 1u);
  EXPECT_EQ(r.Queued(103, 108), 1u);
  EXPECT_EQ(r.log.Count(r.sprite[104]), 1u);
  EXPECT_EQ(r.Queued(133, 156), 4u);
  // Slot 1 of side 1 has the bars from 133 + 4 x 1 = 137 on.
  for (uint32_t k = 137; k <= 140; ++k) EXPECT_EQ(r.log.Count(r.sprite[k]), 1u) << k;
  EXPECT_FLOAT_EQ(r.S(104)->UV()[0], GetBattleFrame(116 + 14).left);
  EXPECT_FLOAT_EQ(r.S(138)->SX(), 0.0f);  // no attack material at all
  EXPECT_EQ(r.Queued(157, 162), 6u);      // a fleet as A: stance buttons
}

TEST(BattleExchangeView, ArmsStrikeLaysOutByCloseAndShowsOnlyMissiles) {
  ExchangeViewRig r;
  r.Fleets(3, 1);
  UnitWork& salvo = r.core->m_ArmsWorks[0];
  salvo.m_nKind = kKindArms;
  salvo.m_bActive = 1;
  UnitWork& fleet = r.core->m_OwnUnits[0];
  fleet.m_nStance = 1;
  // Sides follow the order of the engagement, not the owner: the own fleet comes second here and
  // is drawn with side 1's sprites, 85 to 90.
  r.Engage(&salvo, &fleet, kEngageArms);
  r.core->m_nMissiles = 3;
  for (int i = 0; i < 3; ++i) {
    // The gap is in the middle, so a loop that ended at the first inactive missile would lose
    // missile 2.
    r.core->m_Missiles[i].active = i != 1;
    r.core->m_Missiles[i].x = 100.0f + i;
    r.core->m_Missiles[i].y = 200;
  }
  for (uint8_t close : {0, 1}) {
    SCOPED_TRACE(int(close));
    fleet.m_bClose = close;
    r.RenderExchange();
    EXPECT_EQ(r.Queued(73, 78), 0u);  // the salvo (A) has no frames
    EXPECT_EQ(r.Queued(85, 90), 6u);
    EXPECT_EQ(r.Queued(157, 162), 0u);
    // The fleet's stance is 1, but against a salvo the layout comes from m_bClose: 3 when close, 0
    // when spread.
    const Vec3 p = ExchangeSlotPlace(1, close ? 3 : 0, 3);
    EXPECT_FLOAT_EQ(r.S(88)->X(), p.x);
    EXPECT_FLOAT_EQ(r.S(88)->Y(), p.y);
    EXPECT_EQ(r.log.Count(r.missile[0]), 1u);
    EXPECT_EQ(r.log.Count(r.missile[1]), 0u);
    EXPECT_EQ(r.log.Count(r.missile[2]), 1u);
    auto* m = static_cast<ProbeSprite*>(r.missile[2]);
    EXPECT_FLOAT_EQ(m->X(), 102);
    EXPECT_FLOAT_EQ(m->Z(), 0.6f);
  }
}

TEST(BattleExchangeView, DamageDigitsHopByAge) {
  ExchangeViewRig r;
  r.Fleets(1, 1);
  // The result 0 means success and not an index, since both calls return it. A number takes three
  // sprites, ones first: 163 to 165 for 407, 166 to 168 for 7.
  ASSERT_EQ(r.core->SpawnDamageNumber(300, 200, 0.5f, 407), 0u);
  ASSERT_EQ(r.core->SpawnDamageNumber(100, 100, 0.5f, 7), 0u);
  // The columns are ones, tens and hundreds. They run through the same bounce, 5 8 9 8 5 0 3 5 3 0
  // 1, each starting two frames after the one before; at age 4 the ones are down to 5 while the
  // tens peak at 9.
  const int hop[15][3] = {{5, 0, 0}, {8, 0, 0}, {9, 5, 0}, {8, 8, 0}, {5, 9, 5}, {0, 8, 8}, {3, 5, 9}, {5, 0, 8},
                          {3, 3, 5}, {0, 5, 0}, {1, 3, 3}, {0, 0, 5}, {0, 1, 3}, {0, 0, 0}, {0, 0, 1}};
  for (uint32_t age = 0; age < 20; ++age) {
    SCOPED_TRACE(age);
    r.RenderExchange();
    for (uint32_t k = 0; k < 3; ++k) {
      const int want = age < 15 ? hop[age][k] : 0;
      EXPECT_EQ(DamageHop(age, k), want);
      EXPECT_FLOAT_EQ(r.S(163 + k)->Y(), 200.0f - float(want));
    }
    // The given x is the place of the hundreds; the digits stand 9 apart, so the ones are at 300 +
    // 18.
    EXPECT_FLOAT_EQ(r.S(163)->X(), 318);
    EXPECT_FLOAT_EQ(r.S(164)->X(), 309);
    EXPECT_FLOAT_EQ(r.S(165)->X(), 300);
    // Ageing comes after the checks, so the body sees ages 0 to 19 and the loop ends at 20.
    r.core->AgeDamageNumbers();
  }
  // 407: ones 7, tens 0, hundreds 4, all shown; 7: only its ones digit.
  EXPECT_FLOAT_EQ(r.S(163)->UV()[0], GetBattleFrame(kFrameSmallDigits + 7).left);
  EXPECT_FLOAT_EQ(r.S(164)->UV()[0], GetBattleFrame(kFrameSmallDigits + 0).left);
  EXPECT_FLOAT_EQ(r.S(165)->UV()[0], GetBattleFrame(kFrameSmallDigits + 4).left);
  EXPECT_TRUE(r.S(165)->IsShown());
  EXPECT_TRUE(r.S(166)->IsShown());
  // Leading zeros are hidden, unlike the zero inside 407.
  EXPECT_FALSE(r.S(167)->IsShown());
  EXPECT_FALSE(r.S(168)->IsShown());
  // Age 20: gone, nothing queued.
  r.RenderExchange();
  EXPECT_EQ(r.Queued(163, 180), 0u);
}

TEST(BattleExchangeView, IconsAndBarsOfDamagedData) {
  ExchangeViewRig r;
  r.Fleets(3, 1);
  UnitWork& u = r.core->m_OwnUnits[0];
  u.m_pShip[0]->stats.classIndex = 21;   // past the class pictures
  u.m_pShip[1]->stats.classIndex = 20;   // the last picture
  // Zero strength does not make the ship lost, so it keeps its bars.
  u.m_pShip[2]->stats.strength = {0, 0};  // no maximum
  u.m_pShip[2]->stats.attackMaterial = {5, 10};
  r.RenderExchange();
  EXPECT_EQ(r.log.Count(r.sprite[91]), 0u);
  EXPECT_EQ(r.log.Count(r.sprite[92]), 1u);
  EXPECT_FLOAT_EQ(r.S(92)->UV()[0], GetBattleFrame(136).left);
  // Frame 0 stands for no picture.
  EXPECT_EQ(ClassIconFrame(255), 0u);
  // The ship without an icon keeps its bars.
  EXPECT_EQ(r.log.Count(r.sprite[109]), 1u);
  // Slot 2 starts at bar 109 + 4 x 2 = 117; without a maximum the strength bar has no width, and
  // the material beside it shows 5 / 10.
  EXPECT_FLOAT_EQ(r.S(117)->SX(), 0.0f);
  EXPECT_TRUE(std::isfinite(r.S(117)->SX()));
  EXPECT_FLOAT_EQ(r.S(118)->SX(), 0.5f);
  EXPECT_FLOAT_EQ(r.S(109)->SX(), 1.0f);
}

TEST(BattleExchangeView, ExplosionCellsWalkTheSheet) {
  ExchangeViewRig r;
  r.Start();
  ASSERT_EQ(r.core->SpawnExplosion(320, 240, 0.4f, 1), 0u);
  const BattleFrame& f139 = GetBattleFrame(139);
  r.textures[f139.texture] = reinterpret_cast<plat::Texture*>(&r.textures[0]);
  struct Case {
    uint32_t age, cell;
  };
  uint32_t age = 0;
  // Sixteen cells share 30 ages, and the cases fit age x 16 / 30 rounded down: 15 gives 8, 29
  // gives 15. They must stay in rising order, as the explosion can only grow older.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{15, 8}, Case{29, 15}}) {
    while (age < c.age) {
      r.core->AgeExplosions();
      ++age;
    }
    EXPECT_EQ(ExplosionCell(c.age), c.cell);
    // RenderExplosions is called directly here, so the log is emptied by hand.
    r.log.queued.clear();
    r.exchange.RenderExplosions(*r.core, r.Pieces());
    ASSERT_EQ(r.log.queued.size(), 1u) << c.age;
    const float* uv = r.Blast(0)->UV();
    // The sheet is 4 by 4, read row by row: cell 8 is column 0 of row 2, so u is 0 and v is 0.5.
    const float u = float(c.cell % 4) / 4, v = float(c.cell / 4) / 4;
    EXPECT_FLOAT_EQ(uv[0], u) << c.age;
    EXPECT_FLOAT_EQ(uv[1], v) << c.age;
    EXPECT_FLOAT_EQ(uv[3], v + 0.25f) << c.age;
    EXPECT_FLOAT_EQ(uv[6], u + 0.25f) << c.age;
    EXPECT_FLOAT_EQ(r.Blast(0)->X(), 320);
    plat::Texture* t = nullptr;
    r.Blast(0)->GetTexture(&t);
    EXPECT_EQ(t, r.textures[f139.texture]);
  }
  r.core->AgeExplosions();  // age 30
  r.log.queued.clear();
  r.exchange.RenderExplosions(*r.core, r.Pieces());
  EXPECT_TRUE(r.log.queued.empty());
  EXPECT_FALSE(r.Blast(0)->IsShown());
}
