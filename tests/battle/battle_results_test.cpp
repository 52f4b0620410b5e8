// End-of-battle character changes, the sink hooks, event scripts.
#include <gtest/gtest.h>

#include "script/campaign_glue.h"
#include "tests/battle/battle_rig.h"

using namespace battle;

TEST(BattleResults, LeastAndMostDamage) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2), Ship(100, 3), Ship(100, 4)});
  for (uint32_t c = 2; c <= 4; ++c) rig.fx.Captain(c).affection = 10;
  BattleCore& core = rig.Start();
  rig.Data().ownShips[1].stats.strength.cur = 95;
  rig.Data().ownShips[2].stats.strength.cur = 95;
  // One draw for each pick: +5 (one candidate), +2 (two: the second), -3.
  rig.host->Script({0, 1, 0});
  core.AdjustCharactersAfterBattle();
  EXPECT_EQ(rig.Data().chara[2].affection, 15);
  EXPECT_EQ(rig.Data().chara[4].affection, 12);
  EXPECT_EQ(rig.Data().chara[3].affection, 7);
  EXPECT_EQ(rig.host->DrawsLeft(), 0u);
}

TEST(BattleResults, AffectionWhenThePlayerStayedAndSkippedSlots) {
  for (int stayed = 0; stayed < 2; ++stayed) {
    BattleRig rig;
    rig.fx.AddOwnUnit(0, {Ship(100, 0), Ship(100, 2), Ship(100, 12)});
    rig.fx.AddOwnUnit(1, {Ship(100, 3)});
    BattleCore& core = rig.Start();
    for (uint32_t c : {1u, 2u, 3u}) rig.Data().chara[c].affection = 20;
    if (!stayed) core.m_OwnUnits[0].m_bActive = 0;
    // An inactive own unit with empty slots: nothing is written for them.
    core.m_OwnUnits[2].m_bActive = 0;
    rig.host->Script({0, 0, 0, 0});
    core.AdjustCharactersAfterBattle();
    // The player's ship counts for character 1; character 12 is not a main one.
    // Nobody took damage: the first draws pick among all three, in ship order.
    if (stayed) {
      EXPECT_EQ(rig.Data().chara[1].affection, 21 + 5);
      EXPECT_EQ(rig.Data().chara[2].affection, 21 + 2);
      EXPECT_EQ(rig.Data().chara[3].affection, 21 - 3);
    } else {
      EXPECT_EQ(rig.Data().chara[1].affection, 20);
      EXPECT_EQ(rig.Data().chara[3].affection, 25);
    }
  }
}

TEST(BattleResults, KillsGiveMorale) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  rig.fx.AddOwnUnit(1, {Ship(100, 3)});
  rig.fx.AddOwnUnit(2, {Ship(100, 4)});
  BattleCore& core = rig.Start();
  core.m_nKills[0] = 2;
  core.m_nKills[1] = 2;
  core.m_nKills[2] = 1;
  rig.host->Seed(1);
  core.AdjustCharactersAfterBattle();
  EXPECT_EQ(rig.Data().chara[2].morale, 55);
  EXPECT_EQ(rig.Data().chara[3].morale, 55);
  EXPECT_EQ(rig.Data().chara[4].morale, 50);
}

TEST(BattleResults, SinkHooksAndEpithets) {
  BattleRig rig;
  rig.Start(false);
  GameData& d = rig.Data();
  SceneBase& base = rig.host->m_Base;
  SetVar10(98);
  d.enemyShipsSunk = 98;
  base.OnEnemyShipSunk();
  EXPECT_EQ(d.epithet, 9);
  EXPECT_EQ(GetVar10(), 99u);
  base.OnEnemyShipSunk();
  EXPECT_EQ(d.enemyShipsSunk, 100);
  EXPECT_EQ(d.epithet, 5);
  EXPECT_EQ(GetVar10(), 99u);  // held at 99
  d.epithet = 9;
  base.OnEnemyShipSunk();
  EXPECT_EQ(d.epithet, 9);  // only the 100th
  d.charasLost = 8;
  d.chara[3].currentPartner = 1;
  base.OnOwnShipSunk(&d.chara[4]);
  EXPECT_EQ(d.epithet, 9);
  base.OnOwnShipSunk(&d.chara[3]);
  EXPECT_EQ(d.chara[3].lost, 1u);
  EXPECT_EQ(d.charasLost, 10);
  EXPECT_EQ(d.epithet, 3);  // 7 and then 3
}

TEST(BattleResults, EventScriptsOncePerUnit) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  BattleCore& core = rig.Start();
  core.RunBattleScript(4, 2);
  EXPECT_EQ(rig.host->m_Scripts.back(), "Battle04.bin");
  EXPECT_EQ(rig.host->m_Vars[24], 2u);
  EXPECT_EQ(rig.Data().currentChara, 2);
  EXPECT_EQ(rig.host->m_AutoAdvance, 1u);
  // Arrival at two destinations raises event 4 once.
  core.m_bHold = 0;
  UnitWork& u = core.m_OwnUnits[0];
  for (int i = 0; i < 2; ++i) {
    core.m_nPhase = kPhaseRun;
    u.m_nMoveMode = 1;
    u.m_fDestX = u.m_fX;
    u.m_fDestY = u.m_fY;
    core.MoveBattleUnits();
    EXPECT_EQ(core.m_nPhase, i == 0 ? kPhaseEvent : kPhaseRun);
  }
  // Below half the starting strength after an exchange: event 0, once.
  rig.Engage(&u, &core.m_EnemyUnits[0], kEngageFleets);
  u.m_pShip[0]->stats.strength.cur = 49;
  core.m_nEngageStep = 4;
  core.ResolveEngagement();
  EXPECT_EQ(core.m_nPhase, kPhaseEvent);
  EXPECT_EQ(core.m_nEventKind, kEventHalfStrength);
  EXPECT_EQ(core.m_nEventChara, 2);
  core.m_nPhase = kPhaseEngage;
  core.m_nEngageStep = 4;
  core.ResolveEngagement();
  EXPECT_EQ(core.m_nPhase, kPhaseRun);
}
