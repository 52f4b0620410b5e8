// Arms strikes: missile count, pooled and spread defence, damage sums,
// the lost-ship event, facilities; launches and their distribution.
#include <gtest/gtest.h>

#include "tests/battle/battle_rig.h"

using namespace battle;

namespace {

// An enemy salvo of `arms` missiles at own fleet 0.
struct StrikeRig : BattleRig {
  ArmsWork* salvo = nullptr;
  // Needs a started battle, because it writes through core. The fleet goes in as the first unit
  // and the salvo as the second; a salvo striking a facility is passed the other way round.
  void Strike(int32_t arms) {
    salvo = &core->m_ArmsWorks[0];
    salvo->m_bActive = 1;
    salvo->m_nSide = kSideEnemy;
    salvo->m_nArms = arms;
    Engage(&core->m_OwnUnits[0], salvo, kEngageArms);
  }
  // Plays whole frames until RunArmsBattle returns 0 and gives the number of that frame, counted
  // from 1. The -1 at the limit lets callers assert a result above 0 to catch a strike that does
  // not end.
  int Run(int limit = 5000) {
    for (int i = 1; i <= limit; ++i) {
      uint32_t r = core->RunArmsBattle();
      core->AgeExplosions();
      host->EndFrame();
      if (r == 0) return i;
    }
    return -1;
  }
};

}  // namespace

TEST(BattleArms, ThreeHundredArmsFlyTwoHundredFiftySix) {
  StrikeRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  BattleCore& core = rig.Start();
  rig.Strike(300);
  core.RunArmsBattle();
  core.StrikeDefence(rig.salvo, &core.m_OwnUnits[0]);
  // The salvo carries 300, but the missile table is filled only up to 256.
  EXPECT_EQ(core.m_nMissiles, 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(core.m_Missiles[i].target, 0);  // close, no defence
}

TEST(BattleArms, HitsAddUpFromMinusOne) {
  for (int hits = 1; hits <= 2; ++hits) {
    StrikeRig rig;
    rig.fx.AddOwnUnit(0, {Ship(100, 2)});
    rig.fx.Captain(2).space = 999;
    BattleCore& core = rig.Start();
    rig.Strike(hits);
    // The missiles are written by hand rather than by StrikeDefence, so the scripted draws go to
    // StrikeDamage alone.
    core.m_nMissiles = hits;
    for (int i = 0; i < hits; ++i) core.m_Missiles[i] = MissileWork{0, 1, 0, 0, 0, 0, 0, 0};
    // Each hit: the contest (won), then the captain's three evasion draws:
    // 30 of 300 takes 0.8 off the first (7.2), nothing off the second (8).
    std::vector<int32_t> draws = {0, 10, 10, 10};
    // The second hit wins its contest and draws no evasion, so its full 8 counts.
    if (hits == 2) draws.insert(draws.end(), {0, 0, 0, 0});
    rig.host->Script(draws);
    core.StrikeDamage(&core.m_OwnUnits[0], true);
    // The sum starts at -1 and loses its fraction at the end. One hit gives -1 + 7.2 = 6.2, so 6
    // is taken and 94 remain; two give -1 + 7.2 + 8 = 14.2, so 14 is taken and 86 remain.
    EXPECT_EQ(rig.Data().ownShips[0].stats.strength.cur, hits == 1 ? 94 : 86);
    EXPECT_EQ(rig.host->DrawsLeft(), 0u);
  }
}

TEST(BattleArms, LostShipEventRunsOnceForTheWeightiestCaptain) {
  StrikeRig rig;
  // The two ships of strength 1 are there to be lost; the third, with 60000, survives and keeps
  // the fleet active.
  rig.fx.AddOwnUnit(0, {Ship(1, 2), Ship(1, 3), Ship(60000, 4)});
  rig.fx.Captain(2).morale = 90;
  rig.fx.Captain(3).morale = 10;
  rig.fx.Captain(3).affection = 1;  // 110 beats 90
  BattleCore& core = rig.Start(true, 3);
  rig.Strike(200);
  ASSERT_GT(rig.Run(), 0);
  EXPECT_EQ(rig.Data().ownShips[0].lost, 1u);
  EXPECT_EQ(rig.Data().ownShips[1].lost, 1u);
  // Two ships go down in one strike, yet only one script is started. Variable 26 carries the
  // captain chosen for it: 3, although captain 2 has the higher morale.
  ASSERT_EQ(rig.host->m_Scripts.size(), 1u);
  EXPECT_EQ(rig.host->m_Scripts[0], "Battle06.bin");
  EXPECT_EQ(rig.host->m_Vars[26], 3u);
  EXPECT_EQ(rig.host->m_OwnSunk, 2u);
  EXPECT_EQ(rig.Data().chara[2].lost, 1u);
  EXPECT_EQ(rig.Data().charasLost, 2);
  EXPECT_EQ(core.m_ArmsWorks[0].m_bActive, 0);
  EXPECT_EQ(core.m_OwnUnits[0].m_bActive, 1);
  EXPECT_EQ(core.m_bHold, 0);
}

TEST(BattleArms, SpreadDefenceNeverDownsMoreThanWereAimedAtAShip) {
  for (uint32_t seed = 1; seed < 200; ++seed) {
    StrikeRig rig;
    kit::FixtureShip a = Ship(100, 2), b = Ship(100, 3);
    a.antiArmsFire = 30;
    b.antiArmsFire = 30000;
    rig.fx.AddOwnUnit(0, {a, b});
    BattleCore& core = rig.Start(true, seed);
    // With m_bClose at 0 the ships defend separately, so a missile can only be downed by the ship
    // it is aimed at.
    core.m_OwnUnits[0].m_bClose = 0;
    // Salvo sizes run from 1 to 40: seed 39 gives 40 and seed 40 starts again at 1.
    rig.Strike(int32_t(seed % 40) + 1);
    core.StrikeDefence(rig.salvo, &core.m_OwnUnits[0]);
    int aimed[2] = {}, down[2] = {};
    for (int i = 0; i < core.m_nMissiles; ++i) {
      const MissileWork& m = core.m_Missiles[i];
      ASSERT_TRUE(m.target == 0 || m.target == 1);
      aimed[m.target]++;
      if (!m.notShotDown) down[m.target]++;
    }
    EXPECT_LE(down[0], aimed[0]);
    // Three draws of at most 29 add up to at most 87, and a third of that is 29.
    EXPECT_LE(down[0], 29);  // three draws below 30, a third of them
    // Fire of 30000 far exceeds a salvo of 40 at most, so the result must be capped at the
    // missiles aimed at this ship.
    EXPECT_EQ(down[1], aimed[1]);  // a wall of fire takes every one
  }
}

TEST(BattleArms, AStrikeOnAFleetWithNoLivingShipMissesAndItLeaves) {
  StrikeRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  BattleCore& core = rig.Start();
  // The ship is marked lost only after set-up, which leaves an active fleet with nothing alive in
  // it.
  rig.Data().ownShips[0].lost = 1;
  rig.Strike(20);
  ASSERT_GT(rig.Run(), 0);
  EXPECT_EQ(core.m_OwnUnits[0].m_bActive, 0);
  // The ship was gone before the strike, so the strike must not add it to the sunk count.
  EXPECT_EQ(rig.host->m_OwnSunk, 0u);
}

TEST(BattleArms, OwnSalvoDestroysAnEnemyFacilityOfRowSixteen) {
  StrikeRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  kit::FixtureFacility f;
  f.classRow = 16;
  f.strength = 1;
  rig.fx.SetFacility(f);
  BattleCore& core = rig.Start(true, 5);
  // Strike() builds an enemy salvo aimed at an own fleet, so this own salvo is set up by hand.
  ArmsWork& salvo = core.m_ArmsWorks[0];
  salvo.m_bActive = 1;
  salvo.m_nSide = kSideOwn;
  salvo.m_nArms = 100;
  rig.Engage(&salvo, &core.m_FacilityUnit, kEngageFacilityArms);
  ASSERT_GT(rig.Run(), 0);
  EXPECT_EQ(rig.Data().facilities[0].lost, 1u);
  EXPECT_EQ(core.m_FacilityUnit.m_nSide, kSideNeutral);
  ASSERT_EQ(rig.host->m_Epithets.size(), 1u);
  EXPECT_EQ(rig.host->m_Epithets[0], 6u);
}

TEST(BattleArms, DistributeAndLaunch) {
  BattleRig rig;
  kit::FixtureShip a = Ship(100), b = Ship(100);
  a.arms = 6;
  b.arms = 4;
  rig.fx.AddEnemyUnit({a, b});
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  BattleCore& core = rig.Start();
  UnitWork& u = core.m_EnemyUnits[0];
  // Five of the ten arms are shared out by stock: 6 * 5 / 10 = 3 and 4 * 5 / 10 = 2. The delay of
  // 180 fits 60 frames for each of the first ship's three; the second ship's two would need only
  // 120.
  core.DistributeArms(&u, 5, 10);
  EXPECT_EQ(u.m_nAllot[0], 3);
  EXPECT_EQ(u.m_nAllot[1], 2);
  EXPECT_EQ(u.m_nLaunchDelay, 180);
  EXPECT_EQ(u.m_nLaunchCount, 0);
  u.m_pArmsTarget = &core.m_OwnUnits[0];
  // Each call counts one frame of the delay and returns kFail while waiting; the 180th call
  // launches.
  for (int i = 0; i < 179; ++i) EXPECT_EQ(core.LaunchArms(&u), kFail);
  EXPECT_EQ(core.LaunchArms(&u), 0u);
  EXPECT_EQ(core.m_ArmsWorks[0].m_bActive, 1);
  EXPECT_EQ(core.m_ArmsWorks[0].m_nArms, 5);
  EXPECT_EQ(core.m_ArmsWorks[0].m_nLife, 180);
  // The allotments have left the stocks: 6 - 3 = 3 and 4 - 2 = 2.
  EXPECT_EQ(rig.Data().enemyShips[0].stats.arms.cur, 3);
  EXPECT_EQ(rig.Data().enemyShips[1].stats.arms.cur, 2);
  EXPECT_EQ(u.m_bMayLaunch[0], 0);  // an enemy launcher waits until the target is far again
  // A launch whose target has left is cancelled.
  core.DistributeArms(&u, 2, 5);
  u.m_pArmsTarget = &core.m_OwnUnits[0];
  core.m_OwnUnits[0].m_bActive = 0;
  EXPECT_EQ(core.LaunchArms(&u), kFail);
  // A count of -1 means that no launch is prepared, whereas 0 is a launch still waiting.
  EXPECT_EQ(u.m_nLaunchCount, -1);
  // A launch at a salvo keeps every permission.
  core.m_OwnUnits[0].m_bActive = 1;
  ArmsWork& own = core.m_ArmsWorks[5];
  own.m_bActive = 1;
  own.m_nSide = kSideOwn;
  own.m_nIndex = 0;
  core.DistributeArms(&u, 1, 5);
  u.m_pArmsTarget = &own;
  for (int32_t& m : u.m_bMayLaunch) m = 1;
  // A single arm needs 60 frames, so these calls just reach the launch. The new salvo takes slot 1
  // because slot 0 still holds the first one.
  for (int i = 0; i < 60; ++i) core.LaunchArms(&u);
  EXPECT_EQ(core.m_ArmsWorks[1].m_bMarked, 1);
  for (int m : u.m_bMayLaunch) EXPECT_EQ(m, 1);
}

TEST(BattleArms, SalvosMeetingSalvos) {
  for (int32_t carried : {5, 20}) {
    BattleRig rig;
    rig.fx.AddOwnUnit(0, {Ship(100, 2)});
    BattleCore& core = rig.Start();
    core.m_bHold = 0;
    ArmsWork& a = core.m_ArmsWorks[0];
    ArmsWork& b = core.m_ArmsWorks[1];
    a.m_bActive = b.m_bActive = 1;
    a.m_nSide = kSideOwn;
    b.m_nSide = kSideEnemy;
    a.m_nArms = carried;
    b.m_nArms = 10;
    a.m_pFollow = &b;
    a.m_fX = b.m_fX = 5;
    // The own fleet is moved well away, so that only the two salvos can touch.
    core.m_OwnUnits[0].m_fX = -5;
    // Salvos that meet are settled inside FindEngagement itself; no engagement is opened, hence
    // kFail.
    EXPECT_EQ(core.FindEngagement(), kFail);
    EXPECT_EQ(a.m_bActive, 0);
    // The struck salvo loses half of what the other carried, in whole numbers: 10 - 5 / 2 = 8, and
    // 10 - 20 / 2 = 0, which also removes it.
    EXPECT_EQ(b.m_nArms, 10 - carried / 2);
    EXPECT_EQ(b.m_bActive, carried == 5 ? 1 : 0);
  }
}

TEST(BattleArms, NoDistributionIsFasterThanItsFirstAllotment) {
  // The launch search passes over counts whose first allotment is already
  // too slow; that is only sound while this holds.
  uint32_t state = 5;
  // A small generator with a fixed start, so that a failing round can be repeated. It gives values
  // from 0 to m - 1 and relies on unsigned wrap-around.
  auto next = [&](uint32_t m) {
    state = state * 214013u + 2531011u;
    return (state >> 16) % m;
  };
  for (int round = 0; round < 300; ++round) {
    BattleRig rig;
    std::vector<kit::FixtureShip> ships;
    const uint32_t n = 1 + next(6);
    for (uint32_t k = 0; k < n; ++k) {
      kit::FixtureShip s = Ship(100);
      s.arms = uint16_t(next(1000));
      ships.push_back(s);
    }
    rig.fx.AddEnemyUnit(ships);
    BattleCore& core = rig.Start();
    UnitWork& u = core.m_EnemyUnits[0];
    const int32_t total = int32_t(core.GetUnitValue(&u, 2));
    if (total == 0) continue;
    // Strides of 1 to 40 sample the counts up to the total, which keeps 300 rounds affordable.
    for (int32_t count = 1; count <= total; count += 1 + int32_t(next(40))) {
      const int32_t first = core.FirstAllotment(&u, count, total);
      core.DistributeArms(&u, count, total);
      // The delay may be longer when another ship is slower, but not shorter than 60 frames for
      // each arm of the first allotment.
      ASSERT_GE(u.m_nLaunchDelay, 60 * first) << round << " " << count;
    }
  }
}
