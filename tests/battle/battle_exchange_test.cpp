// The ship exchange: the shot with scripted draws, target choice, tokens
// and stances, the frame timing with Ctrl and Space, break-off,
// withdrawal, facilities and surrender, experience.
#include <gtest/gtest.h>

#include "tests/battle/battle_rig.h"

using namespace battle;

namespace {

// An own fleet of `own` ships against an enemy fleet of `enemy` ships,
// engaged as fleets.
struct ExchangeRig : BattleRig {
  // Own ships get captains 2, 3 and so on, one for each ship, so a test can set up a captain
  // before the battle starts. Call it before Start(), and EngageFleets() after it, since that one
  // needs the units in the core.
  void Fleets(int own, int enemy, uint16_t strength = 100) {
    std::vector<kit::FixtureShip> a, b;
    for (int i = 0; i < own; ++i) a.push_back(Ship(strength, uint8_t(2 + i)));
    for (int i = 0; i < enemy; ++i) b.push_back(Ship(strength));
    fx.AddOwnUnit(0, a, 4);
    fx.AddEnemyUnit(b, 2, 1);
  }
  void EngageFleets() { Engage(&core->m_OwnUnits[0], &core->m_EnemyUnits[0], kEngageFleets); }
  // Gives the number of the frame in which RunShipBattle returned 0, or -1 if the limit was
  // reached first.
  int RunToEnd(int limit = 20000) {
    for (int i = 1; i <= limit; ++i) {
      uint32_t r = core->RunShipBattle();
      host->EndFrame();
      if (r == 0) return i;
    }
    return -1;
  }
};

}  // namespace

TEST(BattleExchange, ShotTable) {
  struct Case {
    const char* what;
    uint8_t shooterStance, targetStance;
    uint8_t morale;
    uint16_t operation, space;
    uint32_t partner;
    uint16_t firepower, targetStrength;
    int targetSlot;
    uint32_t cover;
    std::vector<int32_t> draws;
    int damage;
    bool sunk;
    // The number of draws the shot must consume. It catches a skipped or added draw even where the
    // damage happens to come out the same.
    size_t used;
  };
  // A full shot draws three times for aim, once for the contest and three times for evasion.
  // Evasion draws are summed and taken off in 300ths, rounded down: 3 + 3 + 3 = 9 leaves 9.7 of
  // 10, so 9; 98 * 3 = 294 leaves 0.2, so 0. With Operation and Space at 5 the aim and evasion
  // draws drop out and only the contest is left. A miss ends after the contest and still costs 1,
  // which is enough to sink a ship of strength 1.
  const Case cases[] = {
      {"plain hit", 0, 0, 50, 100, 100, 0, 10, 100, 0, 0, {0, 0, 0, 0, 0, 0, 0}, 10, false, 7},
      {"evasion 9 of 300", 0, 0, 50, 100, 100, 0, 10, 100, 0, 0, {0, 0, 0, 0, 3, 3, 3}, 9, false, 7},
      {"high morale", 0, 0, 70, 100, 100, 0, 10, 100, 0, 0, {0, 0, 0, 0, 0, 0, 0}, 13, false, 7},
      {"low morale", 0, 0, 39, 100, 100, 0, 10, 100, 0, 0, {0, 0, 0, 0, 0, 0, 0}, 8, false, 7},
      {"miss on strength 1", 0, 0, 50, 100, 100, 0, 10, 1, 0, 0, {0, 0, 0, 4}, 1, true, 4},
      {"a hit sinks", 0, 0, 50, 100, 100, 0, 10, 10, 0, 0, {0, 0, 0, 0, 0, 0, 0}, 10, true, 7},
      {"Space 999 and a partner", 0, 0, 50, 100, 999, 1, 10, 100, 0, 0, {0, 0, 0, 0, 98, 98, 98}, 0, false, 7},
      {"no Operation, no Space", 0, 0, 50, 5, 5, 0, 10, 100, 0, 0, {0}, 10, false, 1},
      {"a lower aim, a miss", 0, 0, 50, 100, 100, 0, 10, 100, 0, 0, {9, 9, 9, 4}, 1, false, 4},
      {"cover against stance 3", 0, 3, 50, 100, 100, 0, 10, 100, 3, 1, {0, 0, 0, 1, 0, 0, 0}, 10, false, 7},
      {"cover against stance 3 misses", 0, 3, 50, 100, 100, 0, 10, 100, 3, 1, {0, 0, 0, 2}, 1, false, 4},
      {"cover won by the shooter", 0, 1, 50, 100, 100, 0, 10, 100, 3, 1, {0, 0, 0, 0, 0, 0, 0, 0}, 10, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExchangeRig rig;
    rig.fx.AddOwnUnit(0, {Ship(100, 2)});
    std::vector<kit::FixtureShip> enemy(4, Ship(100));
    enemy[c.targetSlot % 6].strength = c.targetStrength;
    // The maximum stays at 100 while the current strength varies, so the weakened targets count as
    // damaged ships.
    enemy[c.targetSlot % 6].maxStrength = 100;
    rig.fx.AddEnemyUnit(enemy);
    rig.fx.Captain(2).morale = c.morale;
    rig.fx.Captain(2).operation = c.operation;
    rig.Data().ownShips[0].stats.firepower = c.firepower;
    BattleCore& core = rig.Start();
    rig.Data().chara[kEnemyCaptain].space = c.space;
    rig.Data().chara[kEnemyCaptain].currentPartner = c.partner;
    rig.EngageFleets();
    core.m_OwnUnits[0].m_nStance = c.shooterStance;
    core.m_EnemyUnits[0].m_nStance = c.targetStance;
    // Scripted last, so that set-up cannot use up draws meant for the shot.
    rig.host->Script(c.draws);
    // Slots of the exchange number the first unit's ships from 0 and the second unit's from 6.
    const int32_t target = 6 + c.targetSlot;
    uint32_t sunk = core.FireShipShot(0, target, c.cover);
    const ShipData* q = core.m_EnemyUnits[0].m_pShip[c.targetSlot];
    EXPECT_EQ(int(c.targetStrength) - int(q->stats.strength.cur), c.damage);
    EXPECT_LE(q->stats.strength.cur, q->stats.strength.max);
    EXPECT_EQ(sunk != 0, c.sunk);
    EXPECT_EQ(rig.host->DrawsUsed(), c.used);
    // The tally is kept by side, 0 for the first unit and 1 for the second, and must agree with
    // what the ship really lost.
    EXPECT_EQ(core.m_Tally.damageTaken[1], c.damage);
    EXPECT_EQ(core.m_Tally.damageDealtBySlot[0], c.damage);
    EXPECT_EQ(core.m_Tally.shipsLost[1], c.sunk ? 1 : 0);
  }
}

TEST(BattleExchange, LowestStrengthAboveTenThousandIsFound) {
  ExchangeRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  // All three strengths lie above 10000, so a search for the minimum that began at 10000 would
  // find no ship.
  rig.fx.AddEnemyUnit({Ship(20000), Ship(15000), Ship(12000)});
  BattleCore& core = rig.Start();
  rig.EngageFleets();
  core.m_nAttackerSlot = 0;
  core.m_OwnUnits[0].m_nStance = 0;
  // Each draw names a ship to consider. Stance 0 takes the weakest, here ship 2 with 12000, which
  // is slot 6 + 2 = 8.
  rig.host->Script({0, 1, 2});
  core.ExchangeAim();
  EXPECT_EQ(core.m_nTargetSlot, 8);
  EXPECT_EQ(rig.host->DrawsLeft(), 0u);
}

TEST(BattleExchange, TargetChoiceByStanceAndCover) {
  ExchangeRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  // The sizes make ships 1 and 4 the equal largest. Ship 2 is marked lost after the start, so it
  // must be passed over whenever it is drawn.
  rig.fx.AddEnemyUnit({Ship(100, kNone, 64), Ship(100, kNone, 343), Ship(0), Ship(100), Ship(100, kNone, 343)});
  BattleCore& core = rig.Start();
  rig.Data().enemyShips[2].lost = 1;
  rig.EngageFleets();
  core.m_nAttackerSlot = 0;
  // Largest: slots 1 and 4 (343); a draw of 0 and 2 is passed over.
  core.m_OwnUnits[0].m_nStance = 2;
  rig.host->Script({0, 2, 4});
  core.ExchangeAim();
  // Ship 4 of the second unit is slot 6 + 4 = 10. The ship covering it stands three places before
  // it in the same column: ship 1, slot 7.
  EXPECT_EQ(core.m_nTargetSlot, 10);
  EXPECT_EQ(core.m_bCover, 1);  // slot 4's column front (1) lives
  EXPECT_EQ(core.m_nCoverSlot, 7);
  // Front row first: slot 2 is sunk, 0 lives.
  core.m_OwnUnits[0].m_nStance = 3;
  rig.host->Script({2, 0});
  core.ExchangeAim();
  // The draw of 2 hits the sunk ship and is repeated; 0 gives slot 6. A front-row ship has nobody
  // before it, so there is no cover.
  EXPECT_EQ(core.m_nTargetSlot, 6);
  EXPECT_EQ(core.m_bCover, 0);
}

TEST(BattleExchange, TokensAndEnemyStance) {
  for (int swap = 0; swap < 2; ++swap) {
    ExchangeRig rig;
    rig.Fleets(swap ? 3 : 6, swap ? 6 : 3);
    BattleCore& core = rig.Start();
    rig.EngageFleets();
    core.RunShipBattle();
    // One token for each ship of both sides: 6 + 3 = 9. Tokens of value 0 belong to the first
    // unit, so their number equals its ships.
    EXPECT_EQ(core.m_nTokens, 9);
    // The enemy takes stance 2 when outnumbered three to six and stance 0 when it has the six.
    EXPECT_EQ(core.m_EnemyUnits[0].m_nStance, swap ? 0 : 2);
    int first = 0;
    for (int i = 0; i < 9; ++i) first += core.m_Tokens[i] == 0;
    EXPECT_EQ(first, swap ? 3 : 6);
  }
  // At 40% of its maximum strength the second unit takes stance 3.
  ExchangeRig rig;
  rig.Fleets(1, 1);
  BattleCore& core = rig.Start();
  rig.Data().enemyShips[0].stats.strength = {40, 100};
  rig.EngageFleets();
  // Called directly, so the stance depends only on the strengths just written: 40 of 100 already
  // counts as weak.
  core.ChooseEnemyStance();
  EXPECT_EQ(core.m_EnemyUnits[0].m_nStance, 3);
  // A second unit with no maximum at all: 3, no division.
  rig.Data().enemyShips[0].stats.strength = {0, 0};
  core.ChooseEnemyStance();
  EXPECT_EQ(core.m_EnemyUnits[0].m_nStance, 3);
}

TEST(BattleExchange, FirstTurnSixtyFramesInCtrlHurriesSpaceHolds) {
  ExchangeRig plain;
  plain.Fleets(2, 2);
  BattleCore& a = plain.Start();
  plain.EngageFleets();
  // The turn stays at -1 through 60 calls, and the next one begins turn 0.
  for (int i = 0; i < 60; ++i) a.RunShipBattle();
  EXPECT_EQ(a.m_nTurn, -1);
  a.RunShipBattle();
  EXPECT_EQ(a.m_nTurn, 0);
  EXPECT_EQ(a.m_nShotStep, 0);

  ExchangeRig hurried;
  hurried.Fleets(2, 2);
  BattleCore& b = hurried.Start();
  hurried.EngageFleets();
  // The first call runs without the key, so that the exchange is set up before the hurrying
  // starts.
  b.RunShipBattle();
  hurried.host->m_Held.insert(0x9D);
  b.RunShipBattle();
  EXPECT_EQ(b.m_nTurn, 0);
  // With Ctrl held a whole turn takes a handful of frames.
  int frames = 0;
  // The bound of 100 keeps a turn that does not end from hanging the test.
  while (b.m_nTurn == 0 && frames < 100) {
    b.RunShipBattle();
    ++frames;
  }
  EXPECT_LT(frames, 30);

  ExchangeRig held;
  held.Fleets(2, 2);
  BattleCore& c = held.Start();
  held.EngageFleets();
  c.RunShipBattle();
  // Space works as a toggle on a press, not while held down. EndFrame after the call ends the
  // press, so that it counts once.
  held.host->m_Pressed.insert(0x39);
  c.RunShipBattle();
  held.host->EndFrame();
  EXPECT_EQ(c.m_bExchangeHeld, 1);
  for (int i = 0; i < 300; ++i) c.RunShipBattle();
  EXPECT_EQ(c.m_nTurn, -1);
  EXPECT_EQ(held.host->m_HoldSign, 1u);
  held.host->m_Pressed.insert(0x39);
  c.RunShipBattle();
  held.host->EndFrame();
  // The second call after the release already begins the turn: the 60 frames ran out during the
  // hold, which only kept the turn from starting.
  c.RunShipBattle();
  EXPECT_EQ(c.m_nTurn, 0);
}

TEST(BattleExchange, BreakOffCases) {
  struct Case {
    uint8_t atStart, lost;
    int32_t strength, damage;
    int32_t surrendered;
    bool goesOn;
  };
  const Case cases[] = {
      {6, 2, 600, 100, 0, false},  // a third of the ships
      {4, 1, 400, 160, 0, true},   // 25% and 40%
      {4, 1, 400, 204, 0, false},  // over half the strength
      {6, 0, 600, 0, 1, false},    // a facility gave in
      {0, 0, 0, 0, 0, true},       // nothing at the start: ratios 0
  };
  for (const Case& c : cases) {
    ExchangeRig rig;
    rig.Fleets(2, 2);
    BattleCore& core = rig.Start();
    rig.EngageFleets();
    // The first call sets up the exchange and its tally; only then can the case's numbers be
    // written over it.
    core.RunShipBattle();
    core.m_Tally.shipsAtStart[1] = c.atStart;
    core.m_Tally.shipsLost[1] = c.lost;
    core.m_Tally.strengthAtStart[1] = c.strength;
    core.m_Tally.damageTaken[1] = c.damage;
    core.m_bSurrendered = c.surrendered;
    core.m_nShotFrame = 0;
    core.ExchangeBetweenTurns(false);
    // Step 12 leads on to another turn. The losses tested are the second side's: 2 of 6 ships ends
    // it, 1 of 4 with 160 / 400 = 40% does not, and 204 / 400 = 51% does.
    EXPECT_EQ(core.m_nShotStep == 12, c.goesOn) << int(c.lost) << "/" << int(c.atStart);
    if (!c.goesOn) {
      // The winner is given as a first slot, 0 for the first unit and 6 for the second, while the
      // hit side is counted from 1.
      EXPECT_EQ(core.m_nWinner, 0);
      EXPECT_EQ(core.m_nHitSide, 2);
    }
  }
}

TEST(BattleExchange, WithdrawalPushesTheFirstUnitAndTheSecondWins) {
  ExchangeRig rig;
  rig.Fleets(2, 2);
  BattleCore& core = rig.Start();
  UnitWork& own = core.m_OwnUnits[0];
  own.m_fX = 0;
  own.m_fY = 2;
  core.m_EnemyUnits[0].m_fX = 0;
  core.m_EnemyUnits[0].m_fY = 2.3f;
  rig.EngageFleets();
  core.RunShipBattle();
  // Choice 4 is the withdrawal. It is set after the first call, once the exchange is running.
  core.m_nStanceChoice = 4;
  const int frames = rig.RunToEnd();
  EXPECT_GT(frames, 31);
  EXPECT_EQ(core.m_nWinner, 6);
  EXPECT_EQ(core.m_nHitSide, 1);
  EXPECT_EQ(core.m_bHold, 0);
  // Measures the push from the starting point (0, 2), which must carry the fleet clear of an enemy
  // only 0.3 away.
  const float moved = std::hypot(own.m_fX - 0.0f, own.m_fY - 2.0f);
  EXPECT_GT(moved, 1.5f);
  EXPECT_LT(moved, 4.5f);
  EXPECT_EQ(own.m_nStance, 0);  // withdraw is never a stance
  // A withdrawal chosen at the start ends the exchange before any ship is lost.
  EXPECT_EQ(core.m_Tally.shipsLost[0] + core.m_Tally.shipsLost[1], 0);
}

TEST(BattleExchange, FacilityThresholds) {
  struct Case {
    uint32_t owner;
    uint8_t percent;
    uint32_t result;
  };
  // The hit leaves 490 of 500, or 98%. An enemy facility gives in at a threshold of 100 but not at
  // 0; for an own facility the results are the other way round.
  const Case cases[] = {{0, 0, 0}, {0, 100, 1}, {1, 0, 1}, {1, 100, 0}};
  for (const Case& c : cases) {
    ExchangeRig rig;
    rig.fx.AddOwnUnit(0, {Ship(100, 2)});
    kit::FixtureFacility f;
    f.owner = c.owner;
    f.surrenderPercent = c.percent;
    f.garrison = c.owner ? 0 : 500;
    rig.fx.SetFacility(f);
    if (c.owner) rig.fx.AddEnemyUnit({Ship(100)});
    BattleCore& core = rig.Start();
    UnitWork* fleet = c.owner ? &core.m_EnemyUnits[0] : &core.m_OwnUnits[0];
    // The own side goes in as the first unit, so the facility changes places with its owner. The
    // facility's slot as a target is therefore 1 or 7, and the fleet fires from slot 6 or 0.
    if (c.owner) rig.Engage(&core.m_FacilityUnit, fleet, kEngageFacility);
    else rig.Engage(fleet, &core.m_FacilityUnit, kEngageFacility);
    // The fleet's ship hits for 10: aim draws, the contest won.
    rig.host->Script({0, 0, 0, 0});
    const int32_t attacker = c.owner ? 6 : 0, target = c.owner ? 1 : 7;
    EXPECT_EQ(core.FireSpecialUnitShot(attacker, target, 0), c.result) << c.owner << " " << int(c.percent);
    EXPECT_EQ(rig.Data().facilities[0].stats.strength.cur, 490);
  }
}

TEST(BattleExchange, SurrenderChangesSidesAtTheClose) {
  ExchangeRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2), Ship(100, 3)});
  kit::FixtureFacility f;
  f.surrenderPercent = 100;
  f.firepower = 1;
  rig.fx.SetFacility(f);
  BattleCore& core = rig.Start(true, 7);
  rig.Engage(&core.m_OwnUnits[0], &core.m_FacilityUnit, kEngageFacility);
  // Ctrl is held to hurry the exchange to its end.
  rig.host->m_Held.insert(0x1D);
  ASSERT_GT(rig.RunToEnd(), 0);
  EXPECT_EQ(core.m_bSurrendered, 1);
  // The unit in the battle and the facility's record must both change owner, or the two would
  // disagree after the battle.
  EXPECT_EQ(core.m_FacilityUnit.m_nSide, kSideOwn);
  EXPECT_EQ(rig.Data().facilities[0].owner, 1u);
  ASSERT_FALSE(rig.host->m_Scripts.empty());
  EXPECT_EQ(rig.host->m_Scripts[0], "STsurr.bin");
  EXPECT_EQ(rig.host->m_Vars[19], 1u);  // class row 14
}

TEST(BattleExchange, ExperienceAfterAWinAndALoss) {
  // Both 6 and 12 stand for exchanges the own fleet did not win, and must give the same smaller
  // gain.
  for (uint8_t winner : {uint8_t(0), uint8_t(6), uint8_t(12)}) {
    ExchangeRig rig;
    rig.Fleets(1, 1);
    rig.fx.Captain(2).space = 990;
    rig.fx.Captain(2).operation = 100;
    rig.fx.Captain(2).morale = 2;
    BattleCore& core = rig.Start();
    rig.EngageFleets();
    core.m_nWinner = winner;
    core.m_Tally.damageTakenBySlot[0] = 26;
    core.m_Tally.damageDealtBySlot[0] = 52;
    core.GainBattleExperience();
    const CharaWork& c = rig.Data().chara[2];
    if (winner == 0) {
      // A win adds the full damage: 990 + 26 is held at 999, and 100 + 52 = 152. Morale rises by
      // 5, from 2 to 7.
      EXPECT_EQ(c.space, 999);
      EXPECT_EQ(c.operation, 152);
      EXPECT_EQ(c.morale, 7);
    } else {
      // Without a win only a fifth counts: 26 / 5 = 5 gives 995 and 52 / 5 = 10 gives 110. Morale
      // falls but stops at 0 instead of wrapping.
      EXPECT_EQ(c.space, 995);
      EXPECT_EQ(c.operation, 110);
      EXPECT_EQ(c.morale, 0);
    }
  }
}

TEST(BattleExchange, AFleetWithNoLivingShipEndsAtOnceAndLeaves) {
  ExchangeRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  rig.fx.AddEnemyUnit({Ship(100)});
  BattleCore& core = rig.Start();
  rig.Data().enemyShips[0].lost = 1;  // active from set-up, nothing alive
  rig.EngageFleets();
  EXPECT_LE(rig.RunToEnd(5), 3);
  EXPECT_EQ(core.m_EnemyUnits[0].m_bActive, 0);
  EXPECT_EQ(core.m_OwnUnits[0].m_bActive, 1);
}

TEST(BattleExchange, WholeExchangeKeepsItsTally) {
  for (uint32_t seed = 1; seed < 40; ++seed) {
    ExchangeRig rig;
    rig.Fleets(3, 3, 30);
    BattleCore& core = rig.Start(true, seed);
    rig.EngageFleets();
    // Odd seeds run with Ctrl held, so the tally is checked at both speeds.
    if (seed % 2) rig.host->m_Held.insert(0x1D);
    int frames = 0;
    // Checked after every call that goes on, so a hit must reach the ship and the tally within the
    // same call.
    while (core.RunShipBattle() != 0 && frames < 50000) {
      ++frames;
      int32_t lost[2] = {0, 0};
      for (int side = 0; side < 2; ++side) {
        const UnitWork& u = side ? core.m_EnemyUnits[0] : core.m_OwnUnits[0];
        // A unit has more places than ships; the empty ones are null.
        for (const ShipData* s : u.m_pShip)
          if (s) {
            ASSERT_LE(s->stats.strength.cur, s->stats.strength.max);
            // Every ship starts at 30, so the missing strength is exactly what the tally should
            // have booked for its side.
            lost[side] += 30 - s->stats.strength.cur;
          }
      }
      ASSERT_EQ(lost[0], core.m_Tally.damageTaken[0]) << seed;
      ASSERT_EQ(lost[1], core.m_Tally.damageTaken[1]) << seed;
    }
    ASSERT_LT(frames, 50000) << seed;
  }
}
