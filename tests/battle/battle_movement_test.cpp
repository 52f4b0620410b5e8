// Movement, withdrawal and the enemy AI.
#include <gtest/gtest.h>

#include "tests/battle/battle_rig.h"

using namespace battle;

namespace {
// Jumps straight into the running phase without the opening, so that a test can call a single
// movement or AI method on units it has placed itself.
BattleCore& Running(BattleRig& rig, uint32_t seed = 1) {
  BattleCore& core = rig.Start(true, seed);
  core.m_bHold = 0;
  core.m_nPhase = kPhaseRun;
  return core;
}
}  // namespace

TEST(BattleMovement, Speeds) {
  struct Case {
    uint8_t close;
    int ships;
    float step;
  };
  // The last factors are the step for one frame. In close formation the divisor is the cube root
  // of 125 times the ships: 5 for one ship, about 7.21 for three, so the fleet slows from 0.0187
  // to 0.0129. In open formation the number of ships does not count, and the first and third rows
  // agree.
  const Case cases[] = {{0, 1, 0.7f * 800 / 5 / 6000}, {1, 3, 0.7f * 800 / std::cbrt(375.0f) / 6000}, {0, 3, 0.7f * 800 / 5 / 6000}};
  for (const Case& c : cases) {
    BattleRig rig;
    rig.fx.AddOwnUnit(0, std::vector<kit::FixtureShip>(size_t(c.ships), Ship(100, 2)));
    BattleCore& core = Running(rig);
    UnitWork& u = core.m_OwnUnits[0];
    u.m_bClose = c.close;
    u.m_fX = u.m_fY = 0;
    u.m_nMoveMode = 1;
    // Far enough away that one step cannot reach it; an arrival would cut the step short.
    u.m_fDestX = 3;
    u.m_fDestY = 0;
    core.MoveBattleUnits();
    EXPECT_NEAR(u.m_fX, c.step, 1e-6) << int(c.close) << " " << c.ships;
  }
  // A salvo flies 0.0311 a frame.
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  BattleCore& core = Running(rig);
  core.m_OwnUnits[0].m_fX = 5;
  core.m_OwnUnits[0].m_fY = 0;
  ArmsWork& a = core.m_ArmsWorks[0];
  a.m_bActive = 1;
  a.m_nSide = kSideEnemy;
  a.m_nLife = 180;
  a.m_nMoveMode = 2;
  a.m_pFollow = &core.m_OwnUnits[0];
  a.m_fX = a.m_fY = 0;
  core.MoveArms();
  EXPECT_NEAR(a.m_fX, 0.7f * 800 / 3 / 6000, 1e-6);
  EXPECT_EQ(a.m_nLife, 179);
}

// With the destination equal to the position, the direction would be 0 divided by 0, and one NaN
// in a position would spread to later distance checks. The move has to end at once and still
// report the arrival.
TEST(BattleMovement, AMoveOfNoLengthArrives) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2, 0)});  // size 0: no speed at all
  BattleCore& core = Running(rig);
  UnitWork& u = core.m_OwnUnits[0];
  u.m_fDestX = u.m_fX;
  u.m_fDestY = u.m_fY;
  u.m_nMoveMode = 1;
  core.MoveBattleUnits();
  EXPECT_EQ(u.m_nMoveMode, 0);
  EXPECT_TRUE(std::isfinite(u.m_fX) && std::isfinite(u.m_fY));
  EXPECT_EQ(core.m_nEventKind, kEventArrival);
}

// Withdrawal takes two calls. The first one stops at the edge and raises the event while the unit
// is still active; the second takes the unit off the field and writes the results into the game
// data.
TEST(BattleMovement, OwnWithdrawal) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2), Ship(100, 3)});
  rig.fx.Captain(2).morale = 50;
  // Withdrawing costs each captain 5 morale. A value of 3 tests the floor: it must end at 0 and
  // not wrap round or go negative.
  rig.fx.Captain(3).morale = 3;
  BattleCore& core = Running(rig);
  UnitWork& u = core.m_OwnUnits[0];
  u.m_fX = 0;
  u.m_fY = 6.92f;
  u.m_nMoveMode = 1;
  u.m_fDestX = 0;
  u.m_fDestY = 7.8f;
  u.m_nRetreatSector = 1;
  core.MoveBattleUnits();
  EXPECT_EQ(core.m_nPhase, kPhaseEvent);
  EXPECT_EQ(core.m_nEventKind, kEventWithdraw);
  EXPECT_EQ(u.m_bActive, 1);
  EXPECT_EQ(u.m_bWithdrawing, 1);
  // The arrival event is marked as done, so reaching the edge is not also reported as an ordinary
  // arrival.
  EXPECT_EQ(core.m_bEventDone[0][kEventArrival], 1);
  core.MoveBattleUnits();
  EXPECT_EQ(u.m_bActive, 0);
  EXPECT_EQ(rig.Data().chara[2].morale, 45);
  EXPECT_EQ(rig.Data().chara[3].morale, 0);
  EXPECT_EQ(rig.Data().ownUnits[0].withdrew, 1u);
  EXPECT_EQ(rig.Data().ownUnits[0].lastLink, 1);
  EXPECT_EQ(rig.host->m_SlotStates[0], 2u);
}

// The last argument of AddEnemyUnit is the link the fleet wants to leave by. An edge takes at most
// six fleets, and the count is checked both when the way is chosen and again while the fleet is
// moving.
TEST(BattleMovement, EnemyLeavesAndClosedLinks) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)}, 1);
  rig.fx.AddEnemyUnit({Ship(100)}, 4, 0, 2);
  rig.fx.AddEnemyUnit({Ship(100)}, 4, 0, 3);
  rig.fx.SetEnemyTargets(3, 6);  // edge 3 already takes six
  BattleCore& core = Running(rig);
  UnitWork& e = core.m_EnemyUnits[0];
  core.ThinkEnemyUnit(&e);
  EXPECT_EQ(e.m_nRetreatSector, 2);
  EXPECT_EQ(e.m_nMoveMode, 1);
  EXPECT_EQ(core.GetHexSector(e.m_fDestX, e.m_fDestY, 1), 2);
  // Edge 3 is full: the search starts from the edge before it.
  UnitWork& f = core.m_EnemyUnits[1];
  core.ThinkEnemyUnit(&f);
  EXPECT_EQ(f.m_nRetreatSector, 2);
  // Leaving through edge 2 counts for it.
  e.m_fX = e.m_fDestX;
  e.m_fY = e.m_fDestY;
  core.MoveBattleUnits();
  EXPECT_EQ(e.m_bActive, 0);
  EXPECT_EQ(rig.Data().battle.enemyTargets[2], 1);
  EXPECT_EQ(rig.Data().enemyUnits[rig.fx.EnemyUnitIndex(0)].lastLink, 2);
  // A way that fills up on the way is given up.
  f.m_nRetreatSector = 3;
  f.m_nMoveMode = 1;
  core.MoveBattleUnits();
  // Which edge comes instead is left open; what matters is that the full one is dropped.
  EXPECT_NE(f.m_nRetreatSector, 3);
}

TEST(BattleMovement, EveryEdgeFullTheFleetStands) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)}, 1);
  rig.fx.AddEnemyUnit({Ship(100)}, 4, 0, 1);
  for (uint32_t l = 1; l <= 6; ++l) rig.fx.SetEnemyTargets(l, 6);
  BattleCore& core = Running(rig);
  // With no way out, the fleet must give up before drawing a random number, otherwise it would use
  // up draws on each frame it stands there.
  rig.host->Script({});  // no draw may be made
  UnitWork& e = core.m_EnemyUnits[0];
  for (int i = 0; i < 50; ++i) core.ThinkEnemyUnit(&e);
  EXPECT_EQ(e.m_nMoveMode, 0);
  EXPECT_EQ(e.m_nRetreatSector, 0);
  // A stored link beyond six is none: the nearest edge is taken.
  rig.Data().battle.enemyTargets[4] = 0;
  rig.Data().enemyUnits[rig.fx.EnemyUnitIndex(0)].retreatLink = 200;
  e.m_fX = 0;
  e.m_fY = -5;
  // Draws are allowed again from here, since an edge has become free. Edge 4 is the free one and
  // also the nearest to (0, -5).
  rig.host->Seed(3);
  core.ThinkEnemyUnit(&e);
  EXPECT_EQ(e.m_nRetreatSector, 4);
}

TEST(BattleMovement, AtMostFourAttackersChooseOneFleet) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  rig.fx.AddOwnUnit(1, {Ship(100, 3)});
  for (int i = 0; i < 5; ++i) rig.fx.AddEnemyUnit({Ship(100), Ship(100), Ship(100)}, 2);
  BattleCore& core = Running(rig);
  core.m_OwnUnits[0].m_fX = 0;
  core.m_OwnUnits[0].m_fY = 0;
  core.m_OwnUnits[1].m_fX = 0;
  core.m_OwnUnits[1].m_fY = -5;
  // The five enemies stand close to the first fleet, with the second much farther off, so distance
  // alone would send them all to the first. The limit of four pushes the last one to the second
  // fleet.
  for (int i = 0; i < 5; ++i) {
    core.m_EnemyUnits[i].m_fX = 1.0f + 0.1f * i;
    core.m_EnemyUnits[i].m_fY = 1.0f;
  }
  core.MoveBattleUnits();
  int onFirst = 0, onSecond = 0;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(core.m_EnemyUnits[i].m_nMoveMode, 2);
    onFirst += core.m_EnemyUnits[i].m_pFollow == &core.m_OwnUnits[0];
    onSecond += core.m_EnemyUnits[i].m_pFollow == &core.m_OwnUnits[1];
  }
  EXPECT_EQ(onFirst, 4);
  EXPECT_EQ(onSecond, 1);
  EXPECT_EQ(core.m_nAttackers[0], 4);
}

TEST(BattleMovement, WeakFleetsRetreatSmallOnesJoin) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  rig.fx.AddEnemyUnit(std::vector<kit::FixtureShip>(6, Ship(100)), 2, 0, 1);
  rig.fx.AddEnemyUnit(std::vector<kit::FixtureShip>(2, Ship(100)), 2);
  BattleCore& core = Running(rig);
  UnitWork& big = core.m_EnemyUnits[0];
  UnitWork& small = core.m_EnemyUnits[1];
  for (int k = 0; k < 3; ++k) big.m_pShip[k]->lost = 1;  // 3 of 6 left: 9 <= 12
  core.ThinkEnemyUnit(&big);
  EXPECT_EQ(big.m_nRetreatSector, 1);
  big.m_pShip[0]->lost = 0;  // 4 living: small enough to be joined
  // Two of two alive, fewer than three: it joins the nearest small fleet.
  core.ThinkEnemyUnit(&small);
  EXPECT_EQ(small.m_pFollow, &big);
  // Touching, 4 + 2 ships merge into the one with more ships.
  core.m_OwnUnits[0].m_fX = -7;
  core.m_OwnUnits[0].m_fY = 0;
  big.m_fX = small.m_fX = 5;
  big.m_fY = small.m_fY = 0;
  // kFail means that no fight was found. The merge happens during the same search, and the
  // absorbed fleet is marked absent in the game data so that it does not come back.
  EXPECT_EQ(core.FindEngagement(), kFail);
  EXPECT_EQ(small.m_bActive, 0);
  EXPECT_EQ(core.CountLivingShips(&big), 6u);
  EXPECT_EQ(big.m_nStartShips, 6);
  EXPECT_EQ(rig.Data().enemyUnits[rig.fx.EnemyUnitIndex(1)].absent, 1u);
  // 4 and 3 would not fit.
  BattleRig r2;
  r2.fx.AddEnemyUnit(std::vector<kit::FixtureShip>(4, Ship(100)), 2);
  r2.fx.AddEnemyUnit(std::vector<kit::FixtureShip>(3, Ship(100)), 2);
  BattleCore& c2 = Running(r2);
  // 4 + 3 = 7 ships exceed the six a fleet can hold, so the call must leave both fleets as they
  // are.
  c2.MergeEnemyUnits(&c2.m_EnemyUnits[1], &c2.m_EnemyUnits[0]);
  EXPECT_EQ(c2.m_EnemyUnits[1].m_bActive, 1);
}
