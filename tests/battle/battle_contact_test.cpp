// Contact tests and the engagement's own steps: the order of the tests,
// withdrawing fleets, two own fleets joining in the organisation panel.
#include <gtest/gtest.h>

#include "tests/battle/battle_rig.h"

using namespace battle;

namespace {
// Starts a battle in the run phase with the hold released, as FindEngagement finds nothing while
// the world is held.
BattleCore& Running(BattleRig& rig) {
  BattleCore& core = rig.Start();
  core.m_bHold = 0;
  core.m_nPhase = kPhaseRun;
  // Own units are lined up on the diagonal from -5 upwards and enemy units from 5 down to 2, so
  // that units a test does not place itself start well apart from the opposing end.
  for (UnitWork& u : core.m_OwnUnits) u.m_fX = u.m_fY = -5 + float(u.m_nIndex);
  for (UnitWork& u : core.m_EnemyUnits) u.m_fX = u.m_fY = 5 - float(u.m_nIndex % 6) * 0.6f;
  return core;
}
}  // namespace

TEST(BattleContact, FleetsBeforeSalvosAndWithdrawingFleetsOnlyMeetSalvos) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  rig.fx.AddEnemyUnit({Ship(100)});
  BattleCore& core = Running(rig);
  UnitWork& own = core.m_OwnUnits[0];
  UnitWork& enemy = core.m_EnemyUnits[0];
  ArmsWork& salvo = core.m_ArmsWorks[3];
  salvo.m_bActive = 1;
  salvo.m_nSide = kSideEnemy;
  own.m_fX = own.m_fY = 0;
  enemy.m_fX = 0.3f;
  enemy.m_fY = 0;
  salvo.m_fX = -0.3f;
  salvo.m_fY = 0;
  // The enemy fleet and the salvo are both 0.3 away from the own fleet, so only the order of the
  // tests can decide that the fleets meet first.
  ASSERT_EQ(core.FindEngagement(), 0u);
  EXPECT_EQ(core.m_nEngageType, kEngageFleets);
  EXPECT_EQ(core.m_pEngageA, &own);
  EXPECT_EQ(core.m_nFlyTarget, 0);
  own.m_bWithdrawing = 1;
  // Nothing has moved since the first call; the withdrawing flag alone rules out the fleet and
  // lets the salvo be found.
  ASSERT_EQ(core.FindEngagement(), 0u);
  EXPECT_EQ(core.m_nEngageType, kEngageArms);
  EXPECT_EQ(core.m_pEngageA, &own);
  EXPECT_EQ(core.m_pEngageB, &salvo);
  // Nothing meets while the world is held or paused.
  core.m_bPaused = 1;
  EXPECT_EQ(core.FindEngagement(), kFail);
}

TEST(BattleContact, TwoOwnFleetsJoinAndTheirWorksFollowTheRecords) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2), Ship(80, 3)});
  rig.fx.AddOwnUnit(1, {Ship(60, 4)});
  BattleCore& core = Running(rig);
  UnitWork& a = core.m_OwnUnits[0];
  UnitWork& b = core.m_OwnUnits[1];
  a.m_fX = 1;
  a.m_fY = 1;
  b.m_fX = 1.2f;
  b.m_fY = 1;
  b.m_nMoveMode = 2;
  b.m_pFollow = &a;
  ASSERT_EQ(core.FindEngagement(), 0u);
  EXPECT_EQ(core.m_nEngageType, kEngageJoin);
  EXPECT_EQ(core.m_pEngageA, &a);
  // The phase and step are set by hand because the test calls ResolveEngagement directly instead
  // of running whole frames.
  core.m_nPhase = kPhaseEngage;
  core.m_nEngageStep = 0;
  core.m_nFlyTarget = -1;
  rig.host->m_OrganizeLeft = 3;
  rig.host->m_OrganizeChanged = 1;
  core.ResolveEngagement();
  EXPECT_EQ(core.m_nEngageStep, 5);
  EXPECT_EQ(rig.host->m_OrganizeShown, 1u);
  // The panel moves the second ship of unit 0 to unit 1.
  GameData& d = rig.Data();
  // Only the fleet records change here, as the panel would do it. The works keep their old ship
  // pointers until the panel has closed and the step rebuilds them.
  d.ownUnits[1].ships[1] = d.ownUnits[0].ships[1];
  d.ownUnits[0].ships[1] = kNone;
  for (int i = 0; i < 4; ++i) core.ResolveEngagement();
  EXPECT_EQ(core.m_nEngageStep, 3);
  EXPECT_EQ(a.m_pShip[1], nullptr);
  EXPECT_EQ(b.m_pShip[1], &d.ownShips[1]);
  EXPECT_EQ(a.m_nStartShips, 1);
  EXPECT_EQ(b.m_nStartShips, 2);
  // The starting values are taken afresh after the exchange of ships: 60 + 80 = 140.
  EXPECT_EQ(b.m_nStartStrength, 140);
  // Both orders are cleared, so the second fleet no longer follows the first.
  EXPECT_EQ(a.m_nMoveMode, 0);
  EXPECT_EQ(b.m_nMoveMode, 0);
  EXPECT_GT(BattleCore::GetPointDistance(a.m_fX, a.m_fY, b.m_fX, b.m_fY, 0), 0.04f);
  EXPECT_FLOAT_EQ(d.ownUnits[1].sizeTotal, 250.0f);
}

TEST(BattleContact, PushedUnitsStayOnTheField) {
  for (uint32_t seed = 1; seed < 100; ++seed) {
    BattleRig rig;
    rig.fx.AddOwnUnit(0, {Ship(100, 2)});
    // All six links exist for odd seeds and none for even ones, so pushes are tried both with and
    // without neighbouring sectors.
    for (uint32_t l = 1; l < 7; ++l) rig.fx.SetLink(l, seed % 2);
    BattleCore& core = rig.Start(true, seed);
    UnitWork& u = core.m_OwnUnits[0];
    // Starting points cover -6 to 6 on both axes, including places at or near the edge.
    u.m_fX = float(int(seed % 13) - 6);
    u.m_fY = float(int(seed % 11) - 5) * 1.2f;
    u.m_nMoveMode = seed % 3 ? 1 : 0;
    u.m_fHeading = float(seed);
    const float x = u.m_fX, y = u.m_fY;
    core.ForceUnitMove(&u, 300);
    if (u.m_fX == x && u.m_fY == y) continue;  // no legal point: it stays
    // GetHexSector gives -1 for a point off the field, so a unit that was pushed must still have a
    // sector.
    EXPECT_NE(core.GetHexSector(u.m_fX, u.m_fY, 1), -1) << seed;
  }
}
