// The battle's 3D view on the recording device: ship models of close and
// spread fleets with their light, badges, lines and stalks, exit markers,
// the facility, the rings and the scenery pulse.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_catalogue.h"
#include "engine/model_system.h"
#include "tests/battle/battle_view_rig.h"

using namespace battle;

namespace {

constexpr float kPi = 3.14159265358979323846f;

float RowLength(const plat::Matrix& m, int row) {
  return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

struct FieldRig : ViewRig {
  // An own fleet of ships of the given sizes in unit slot 0.
  UnitWork& Fleet(std::vector<float> sizes) {
    std::vector<kit::FixtureShip> ships;
    for (float s : sizes) ships.push_back(Ship(100, kNone, s));
    fx.AddOwnUnit(0, ships, 4);
    Start();
    UnitWork& u = core->m_OwnUnits[0];
    u.m_bActive = 1;
    u.m_fX = 1.5f;
    u.m_fY = -2.0f;
    return u;
  }
};

}  // namespace

TEST(BattleFieldView, CloseFleetIsOneModelScaledByItsSizeTotal) {
  FieldRig r;
  UnitWork& u = r.Fleet({125, 64, 27});
  u.m_bClose = 1;
  u.m_pUnit->sizeTotal = 216;
  r.RenderField();
  auto draws = r.DrawsOf(8);
  ASSERT_EQ(draws.size(), 1u);
  const float s = 4.0f * float(CubeRoot(216));  // 24
  const plat::Matrix& w = draws[0]->world;
  EXPECT_NEAR(RowLength(w, 0), s, 1e-3);
  EXPECT_NEAR(RowLength(w, 1), s, 1e-3);
  EXPECT_NEAR(w.m[3][0], 1.5f, 1e-5);
  EXPECT_NEAR(w.m[3][1], 0, 1e-5);
  EXPECT_NEAR(w.m[3][2], -2.0f, 1e-5);
  // The resting fleet only spins about its vertical axis.
  EXPECT_NEAR(w.m[1][1], s, 1e-3);
  EXPECT_TRUE(draws[0]->light0On);
  EXPECT_NEAR(draws[0]->light0.diffuse.r, 0.3f * s, 1e-4);
  EXPECT_NEAR(draws[0]->light0.diffuse.g, 0.3f * s, 1e-4);
  EXPECT_NEAR(draws[0]->light0.diffuse.b, 0.9f * s, 1e-4);
  EXPECT_FLOAT_EQ(draws[0]->light0.diffuse.a, 1.0f);
  // The badge floats at s / 100, the stalk reaches it.
  EXPECT_NEAR(r.board[27]->m_Pos[1], s / 100, 1e-5);
  float v[4][3];
  r.board[14]->GetCorners(v[0], v[1], v[2], v[3]);
  EXPECT_NEAR(v[2][1], s / 100, 1e-5);
  EXPECT_NEAR(v[3][1], s / 100, 1e-5);
  EXPECT_FLOAT_EQ(v[0][1], -4);
  EXPECT_TRUE(r.board[14]->IsVisible());
  // Selected: 2.91.
  r.core->m_nSelected = 0;
  r.RenderField();
  EXPECT_FLOAT_EQ(r.board[27]->m_Pos[1], 2.91f);
}

TEST(BattleFieldView, SpreadFleetPlacesEachLivingShipTurnedByTheHeading) {
  FieldRig r;
  UnitWork& u = r.Fleet({125, 64, 27, 8});
  u.m_bClose = 0;
  u.m_fHeading = kPi / 2;
  u.m_pShip[3]->lost = 1;
  r.RenderField();
  auto draws = r.DrawsOf(8);
  ASSERT_EQ(draws.size(), 3u);
  // Heading 90 degrees: x' = -z, z' = x.
  const float want[3][3] = {{-0.32f, 0.16f, 20}, {0, 0.16f, 16}, {0.32f, 0.16f, 12}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const plat::Matrix& w = draws[k]->world;
    EXPECT_NEAR(w.m[3][0], 1.5f + want[k][0], 1e-5);
    EXPECT_NEAR(w.m[3][2], -2.0f + want[k][1], 1e-5);
    EXPECT_NEAR(RowLength(w, 0), want[k][2], 1e-3);
    EXPECT_NEAR(draws[k]->light0.diffuse.b, 0.9f * want[k][2], 1e-3);
  }
  // The tallest ship sets the badge.
  EXPECT_NEAR(r.board[27]->m_Pos[1], 0.2f, 1e-5);
  // The enemy side mirrors the rows.
  EXPECT_FLOAT_EQ(FormationOffset(kSideEnemy, 0).z, -0.32f);
  EXPECT_FLOAT_EQ(FormationOffset(kSideOwn, 5).z, -0.32f);
}

TEST(BattleFieldView, ActiveFleetWithEveryShipLostDrawsNoModel) {
  for (uint8_t close : {0, 1}) {
    SCOPED_TRACE(int(close));
    FieldRig r;
    UnitWork& u = r.Fleet({125, 64});
    u.m_bClose = close;
    u.m_pShip[0]->lost = 1;
    u.m_pShip[1]->lost = 1;
    r.RenderField();
    EXPECT_TRUE(r.DrawsOf(8).empty());
    EXPECT_FLOAT_EQ(r.board[27]->m_Pos[1], 0.0f);
  }
}

TEST(BattleFieldView, MovingFleetIsTippedAndItsLineTapersToTheGoal) {
  FieldRig r;
  UnitWork& u = r.Fleet({125});
  u.m_bClose = 1;
  u.m_pUnit->sizeTotal = 125;
  u.m_nMoveMode = 1;
  u.m_fDestX = 5;
  u.m_fDestY = 6;
  r.RenderField();
  float v[4][3];
  r.board[2]->GetCorners(v[0], v[1], v[2], v[3]);
  EXPECT_TRUE(r.board[2]->IsVisible());
  EXPECT_NEAR(v[0][1] - v[1][1], 0.06f, 1e-6);
  EXPECT_NEAR(v[2][1] - v[3][1], 0.02f, 1e-6);
  EXPECT_FLOAT_EQ(v[0][0], 1.5f);
  EXPECT_FLOAT_EQ(v[2][0], 5);
  EXPECT_FLOAT_EQ(v[3][2], 6);
  // Tipped by 90 degrees: the model's own vertical axis lies flat.
  auto draws = r.DrawsOf(8);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_NEAR(draws[0]->world.m[1][1], 0, 1e-3);
  // At rest the line goes.
  u.m_nMoveMode = 0;
  r.RenderField();
  EXPECT_FALSE(r.board[2]->IsVisible());
  // Inactive: line and stalk go.
  u.m_bActive = 0;
  r.RenderField();
  EXPECT_FALSE(r.board[14]->IsVisible());
}

TEST(BattleFieldView, ExitMarkerOfTheCameraSectorLightsWhenItHasANeighbour) {
  FieldRig r;
  r.fx.SetLink(1, 1);
  r.fx.SetLink(4, 0);
  r.Start();
  r.core->m_nCommand = 2;
  struct Case {
    int32_t camZ;
    uint32_t marker;
    float green;
  };
  // Beyond the top edge is sector 1 (linked), beyond the bottom sector 4 (not).
  for (const Case& c : {Case{75000, 1, 0.6f}, Case{-75000, 4, 0.3f}}) {
    SCOPED_TRACE(c.marker);
    r.core->m_nCameraX = 0;
    r.core->m_nCameraZ = c.camZ;
    r.RenderField();
    auto draws = r.DrawsOf(10 + c.marker);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0]->light0.diffuse.g, c.green);
    EXPECT_FLOAT_EQ(draws[0]->light0.diffuse.r, 0.3f);
    EXPECT_FLOAT_EQ(r.model[10 + c.marker]->m_Material.diffuse.g, c.green);
  }
  // Another linked sector is the dim green.
  auto other = r.DrawsOf(11);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_FLOAT_EQ(other[0]->light0.diffuse.r, 0.1f);
  // No move order, no markers.
  r.core->m_nCommand = 0;
  r.RenderField();
  EXPECT_TRUE(r.DrawsOf(11).empty());
}

TEST(BattleFieldView, FacilityBadgeFrameAndLostFacilityGrey) {
  FieldRig r;
  kit::FixtureFacility f;
  f.owner = 1;
  r.fx.SetFacility(f);
  r.Start();
  UnitWork& u = r.core->m_FacilityUnit;
  ASSERT_TRUE(u.m_bActive);
  const BattleFrame& f45 = GetBattleFrame(45);
  const BattleFrame& f46 = GetBattleFrame(46);
  ASSERT_NE(f45.texture, f46.texture);
  r.textures[f45.texture] = reinterpret_cast<plat::Texture*>(&r.textures[0]);  // a tag, never drawn through
  r.RenderField();
  plat::Texture* t = nullptr;
  r.board[39]->GetTexture(&t);
  EXPECT_EQ(t, r.textures[f45.texture]);
  EXPECT_FLOAT_EQ(r.board[39]->m_Pos[1], 1.0f);
  u.m_pFacility->owner = 0;
  u.m_nSide = kSideNeutral;
  r.textures[f45.texture] = nullptr;
  r.textures[f46.texture] = reinterpret_cast<plat::Texture*>(&r.textures[1]);
  r.RenderField();
  r.board[39]->GetTexture(&t);
  EXPECT_EQ(t, r.textures[f46.texture]);
  auto draws = r.DrawsOf(9);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_FLOAT_EQ(draws[0]->light0.diffuse.r, 0.3f);
  EXPECT_FLOAT_EQ(draws[0]->light0.diffuse.b, 0.3f);
  EXPECT_EQ(r.board[26]->m_pQuad->pVertices[0].colour, 0xFF808080u);
  EXPECT_EQ(r.board[26]->m_pQuad->pVertices[3].colour, 0xFF202020u);
  // Selected: the badge rises.
  r.core->m_nSelected = 12;
  r.RenderField();
  EXPECT_FLOAT_EQ(r.board[39]->m_Pos[1], 2.91f);
}

TEST(BattleFieldView, RingsReachFullSizeInTenFrames) {
  FieldRig r;
  r.Fleet({125});
  r.core->m_nSelected = 0;
  r.core->m_bFollow = 1;
  const float want[][3] = {{0, 0, 0}, {5, 0.25f, 2}, {10, 0.5f, 4}, {30, 0.5f, 4}};
  for (const auto& w : want) {
    r.core->m_nFollowFrames = int32_t(w[0]);
    r.RenderField();
    EXPECT_FLOAT_EQ(r.board[0]->m_Scale[0], w[1]) << w[0];
    EXPECT_FLOAT_EQ(r.board[1]->m_Scale[2], w[2]) << w[0];
    EXPECT_FLOAT_EQ(r.board[1]->m_Pos[0], 1.5f);
    EXPECT_FLOAT_EQ(r.board[0]->m_Pos[1], 0.002f);
  }
  r.core->m_bFollow = 0;
  r.RenderField();
  EXPECT_FALSE(r.board[0]->IsVisible());
  EXPECT_FALSE(r.board[1]->IsVisible());
}

TEST(BattleFieldView, SevenTilePartsPulseThirtyDegreesApart) {
  FieldRig r;
  r.Start();
  r.field.m_nTilePulse = 4 * 50 - 1;  // the next frame's angle base is 50 degrees
  r.RenderField();
  for (uint32_t k = 1; k <= 7; ++k) {
    auto draws = r.DrawsOf(k);
    ASSERT_EQ(draws.size(), 1u) << k;
    const float want = std::fabs(std::cos((50.0f + 30.0f * float(k)) * kPi / 180.0f));
    EXPECT_NEAR(draws[0]->light0.ambient.r, want, 1e-5) << k;
    EXPECT_NEAR(draws[0]->light0.ambient.a, want, 1e-5) << k;
  }
  // Drawn from part 7 down to 1, after the fleets and before the rings.
  EXPECT_LT(r.DrawsOf(7)[0], r.DrawsOf(1)[0]);
  // The period is 720 frames.
  EXPECT_NEAR(TilePulse(100, 3), TilePulse(100 + 720, 3), 1e-6);
}

TEST(BattleFieldView, SpinsStopWhileTheMenuIsOpen) {
  FieldRig r;
  r.Start();
  r.RenderField(0);
  r.RenderField(1);
  EXPECT_FLOAT_EQ(r.field.m_fUnitSpin, 0.02f);
  EXPECT_FLOAT_EQ(r.field.m_fSalvoSpin, 0.04f);
  EXPECT_EQ(r.field.m_nTilePulse, 2u);
}
