// The phase machine, and whole seeded battles with their invariants.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "tests/battle/battle_rig.h"

using namespace battle;

namespace {

// Runs frames until the scene is asked for; returns the frame count or -1.
int RunBattle(BattleRig& rig, int limit, const std::function<void()>& eachFrame = {}) {
  for (int i = 1; i <= limit; ++i) {
    // The callback runs after the frame has ended and before the request is checked, so it also
    // sees the last frame. Counting from 1 lets callers test the result with > 0, as -1 means the
    // limit was reached.
    rig.core->FrameMove();
    rig.host->EndFrame();
    if (eachFrame) eachFrame();
    if (!rig.host->m_Requests.empty()) return i;
  }
  return -1;
}

void ThreeOnThree(BattleRig& rig) {
  for (uint32_t u = 0; u < 3; ++u) {
    std::vector<kit::FixtureShip> ships;
    for (uint32_t k = 0; k < 3; ++k) {
      // Own captains are character 0 and then 3 to 10, with no number used twice: the second fleet
      // gets 5, 6 and 7. A captain serving on two ships would have changes to his values applied
      // twice.
      kit::FixtureShip s = Ship(uint16_t(60 + 10 * k), uint8_t(u == 0 && k == 0 ? 0 : 2 + u * 3 + k));
      s.arms = 20;
      s.antiArmsFire = 5;
      s.classRow = uint8_t(k);
      ships.push_back(s);
    }
    rig.fx.AddOwnUnit(u, ships, uint8_t(u + 1));
    std::vector<kit::FixtureShip> foes;
    for (uint32_t k = 0; k < 3; ++k) {
      kit::FixtureShip s = Ship(uint16_t(50 + 5 * k));
      s.arms = 15;
      s.antiArmsFire = 8;
      foes.push_back(s);
    }
    rig.fx.AddEnemyUnit(foes, uint8_t(2 + u % 2), uint8_t(4 + u % 3), uint8_t(4 + u % 3));
  }
  // Character 5 commands the first ship of the second fleet, so the partner is present in these
  // battles.
  rig.fx.Captain(5).partner = 1;
}

}  // namespace

TEST(BattlePhases, NoEnemyEndsThreeHundredOneRunningFramesIn) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)});
  BattleCore& core = rig.Start(false);
  int running = 0;
  for (int i = 0; i < 5000 && core.m_nPhase != kPhaseEnd; ++i) {
    // Counted before the frame is run, so the number is that of frames which began in the running
    // phase. The frame that ends the battle is included.
    if (core.m_nPhase == kPhaseRun) ++running;
    rig.Frames(1);
  }
  EXPECT_EQ(core.m_nPhase, kPhaseEnd);
  EXPECT_EQ(running, 301);
  EXPECT_EQ(rig.host->m_Scripts.front(), "Battle07.bin");  // the opening ran first
  ASSERT_EQ(rig.host->m_Music.size(), 1u);
  EXPECT_TRUE(rig.host->m_Music[0] == 1 || rig.host->m_Music[0] == 2 || rig.host->m_Music[0] == 5);
  rig.Frames(3);
  ASSERT_FALSE(rig.host->m_Requests.empty());
  EXPECT_EQ(rig.host->m_Requests.back(), 8u);
}

// Without enemy fleets the battle would end early, as in the test above. A facility on the enemy's
// side keeps it going until the clock stops: 30 units of 60 frames make 1800.
TEST(BattlePhases, AnEnemyFacilityHoldsUntilTheClock) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)}, 4);
  kit::FixtureFacility f;
  f.attackMaterial = 0;
  rig.fx.SetFacility(f);
  BattleCore& core = rig.Start(false);
  int running = 0;
  for (int i = 0; i < 10000 && core.m_nPhase != kPhaseEnd; ++i) {
    if (core.m_nPhase == kPhaseRun) ++running;
    rig.Frames(1);
  }
  EXPECT_EQ(core.m_nPhase, kPhaseEnd);
  EXPECT_EQ(core.m_nClockUnits, 30);
  EXPECT_EQ(running, 1800);
}

TEST(BattlePhases, AnOpenMenuFreezesTheBattle) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)}, 4);
  rig.fx.AddEnemyUnit({Ship(100)}, 1, 1);
  BattleCore& core = rig.Start(false);
  while (core.m_nPhase != kPhaseRun) rig.Frames(1);
  rig.Frames(10);
  const uint8_t clock = core.m_nClockUnits;
  // Compared exactly further down, with no tolerance: while the menu is open not even a fraction
  // of a frame may be added to the clock.
  const double acc = core.m_fClockAccumulator;
  const float x = core.m_EnemyUnits[0].m_fX, y = core.m_EnemyUnits[0].m_fY;
  rig.host->m_MenuOpen = 1;
  rig.Frames(200);
  EXPECT_EQ(core.m_nClockUnits, clock);
  EXPECT_EQ(core.m_fClockAccumulator, acc);
  EXPECT_EQ(core.m_EnemyUnits[0].m_fX, x);
  EXPECT_EQ(core.m_EnemyUnits[0].m_fY, y);
  rig.host->m_MenuOpen = 0;
  rig.Frames(1);
  EXPECT_NE(core.m_fClockAccumulator, acc);
}

TEST(BattlePhases, SpacePausesTheRunAndTheTourSkips) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2)}, 4);
  rig.fx.AddOwnUnit(1, {Ship(100, 3)}, 1);
  rig.fx.AddEnemyUnit({Ship(100)}, 1, 2);
  BattleCore& core = rig.Start(false);
  while (core.m_nPhase != kPhaseDeploy) rig.Frames(1);
  rig.host->m_Decision = 1;
  int tour = 0;
  // The limit of 500 keeps a tour that never ends from hanging the test.
  while (core.m_nPhase == kPhaseDeploy && tour < 500) {
    rig.Frames(1);
    ++tour;
  }
  // Three units at 61 frames would take 183, so fewer than 60 shows that the key cuts the stops
  // short.
  EXPECT_LT(tour, 60);  // without the key: 61 frames a unit, three units
  EXPECT_EQ(core.m_nSelected, 0);  // the last of the order
  while (core.m_nPhase != kPhaseRun) rig.Frames(1);
  rig.host->m_Pressed.insert(0x39);
  rig.Frames(1);
  EXPECT_EQ(core.m_bPaused, 1);
  const double acc = core.m_fClockAccumulator;
  // The press was used up in its own frame. If it lasted longer, the pause would switch back and
  // forth during these 50 frames.
  rig.Frames(50);
  EXPECT_EQ(core.m_fClockAccumulator, acc);
  rig.host->m_Pressed.insert(0x39);
  rig.Frames(2);
  EXPECT_EQ(core.m_bPaused, 0);
  EXPECT_NE(core.m_fClockAccumulator, acc);
}

TEST(BattlePhases, GameOverLeadsToSceneTenWithTheChangesOnce) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2), Ship(90, 3)}, 4);
  rig.fx.AddEnemyUnit({Ship(100)}, 1, 1);
  BattleCore& core = rig.Start(false);
  // During the fade the scene goes on asking for the change, so the end phase is run many times.
  // That is the case in which the results could be applied twice.
  rig.host->m_FadeFrames = 20;
  while (core.m_nPhase != kPhaseRun) rig.Frames(1);
  // Losing character 0 ends the game, whatever the state of the battle, and leads to scene 10
  // where a normal end leads to 8.
  rig.Data().chara[0].lost = 1;
  rig.Frames(1);
  EXPECT_EQ(core.m_nPhase, kPhaseEnd);
  EXPECT_EQ(core.m_bGameOver, 1);
  const uint8_t before = rig.Data().chara[2].affection;
  rig.Frames(60);
  ASSERT_GE(rig.host->m_Requests.size(), 2u);
  for (uint32_t id : rig.host->m_Requests) EXPECT_EQ(id, 10u);
  // Two ships took no damage: +5 and +2 once, never again.
  const int gained = rig.Data().chara[2].affection + rig.Data().chara[3].affection - before - 0;
  EXPECT_EQ(gained, 7);
}

// Runs whole battles and checks the state after each frame. The seeds are fixed, so a failure can
// be repeated from the number in the trace.
TEST(BattleWhole, SeededThreeOnThreeKeepsItsInvariants) {
  for (uint32_t seed : {1u, 2u, 3u, 17u, 99u, 12345u}) {
    SCOPED_TRACE(seed);
    BattleRig rig;
    ThreeOnThree(rig);
    BattleCore& core = rig.Start(false, seed);
    int32_t snapshot[2] = {0, 0};
    bool inExchange = false;
    auto strengthOf = [&](const UnitWork* u) {
      int32_t s = 0;
      // A facility or an empty side counts as strength 0, and empty ship places are skipped.
      if (u && u->m_nKind == kKindFleet)
        for (const ShipData* ship : u->m_pShip) s += ship ? ship->stats.strength.cur : 0;
      return s;
    };
    int exchanges = 0;
    const int frames = RunBattle(rig, 40000, [&] {
      for (int slot = 0; slot < 13; ++slot) {
        const UnitWork* u = core.GetSelectUnitWorkAddress(slot);
        if (!u->m_bActive) continue;
        ASSERT_TRUE(std::isfinite(u->m_fX) && std::isfinite(u->m_fY)) << slot;
        ASSERT_LE(std::fabs(u->m_fX), 8.0f) << slot;
        ASSERT_LE(std::fabs(u->m_fY), 8.0f) << slot;
      }
      for (const ArmsWork& a : core.m_ArmsWorks)
        if (a.m_bActive) {
          ASSERT_TRUE(std::isfinite(a.m_fX) && std::fabs(a.m_fX) <= 8.5f && std::fabs(a.m_fY) <= 8.5f);
        }
      for (const ShipData& s : rig.Data().ownShips) ASSERT_LE(s.stats.strength.cur, s.stats.strength.max);
      for (const ShipData& s : rig.Data().enemyShips) ASSERT_LE(s.stats.strength.cur, s.stats.strength.max);
      const bool now = core.m_nPhase == kPhaseEngage && core.m_nEngageStep == 2 && core.m_nEngageType == kEngageFleets &&
                       core.m_nExchangeStage >= 1;
      // The strengths are taken on the first frame of an exchange. From then on, what the ships
      // have lost must equal the tally on each frame, so damage can neither be shown without being
      // dealt nor be dealt without being counted.
      if (now && !inExchange) {
        ++exchanges;
        snapshot[0] = strengthOf(core.m_pEngageA);
        snapshot[1] = strengthOf(core.m_pEngageB);
      }
      if (now) {
        ASSERT_EQ(snapshot[0] - strengthOf(core.m_pEngageA), core.m_Tally.damageTaken[0]);
        ASSERT_EQ(snapshot[1] - strengthOf(core.m_pEngageB), core.m_Tally.damageTaken[1]);
      }
      inExchange = now;
    });
    ASSERT_GT(frames, 0);
    // Without a single exchange the damage checks above would never have run.
    EXPECT_GT(exchanges, 0);
    EXPECT_EQ(rig.host->m_Requests.back(), core.m_bGameOver ? 10u : 8u);
  }
}

// The whole game data is compared byte by byte, so any result that depended on something other
// than the seed would show. The third run with another seed proves that the random numbers do
// reach the data.
TEST(BattleWhole, OneSeedOneSetOfBytes) {
  std::vector<uint8_t> bytes[3];
  const uint32_t seeds[3] = {42, 42, 43};
  for (int run = 0; run < 3; ++run) {
    BattleRig rig;
    ThreeOnThree(rig);
    rig.Start(false, seeds[run]);
    ASSERT_GT(RunBattle(rig, 40000), 0);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&rig.Data());
    bytes[run].assign(p, p + sizeof(GameData));
  }
  EXPECT_TRUE(bytes[0] == bytes[1]);
  EXPECT_FALSE(bytes[0] == bytes[2]);
}

TEST(BattleWhole, AnOwnOnlyBattleChangesOnlyAffectionAndTheCurrentCharacter) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(600, 0), Ship(500, 2), Ship(500, 3)}, 4);
  rig.fx.Captain(2).partner = 1;
  // The data is completed before the copy is taken; otherwise the set-up itself would appear as a
  // change made by the battle.
  GameData& d = rig.fx.Finish();
  std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&d), reinterpret_cast<uint8_t*>(&d) + sizeof(GameData));
  rig.Start(false, 9);
  ASSERT_GT(RunBattle(rig, 5000), 0);
  const uint8_t* after = reinterpret_cast<const uint8_t*>(&d);
  for (size_t i = 0; i < sizeof(GameData); ++i) {
    if (before[i] == after[i]) continue;
    // For bytes before the character table this subtraction wraps to a huge number. The result
    // counts only together with the range checks in the next condition.
    const size_t chara = (i - offsetof(GameData, chara)) / sizeof(CharaWork);
    const bool affection = i >= offsetof(GameData, chara) && chara < kCharaCount &&
                           i == offsetof(GameData, chara) + chara * sizeof(CharaWork) + offsetof(CharaWork, affection);
    EXPECT_TRUE(affection || i == offsetof(GameData, currentChara)) << "byte " << i;
  }
  EXPECT_EQ(d.currentChara, 2);  // the opening event was about the partner
  int changed = 0;
  for (uint32_t c = 1; c < 4; ++c)
    changed += d.chara[c].affection != before[offsetof(GameData, chara) + c * sizeof(CharaWork) + offsetof(CharaWork, affection)];
  EXPECT_GE(changed, 2);  // +1 for staying, then +5, +2 and -3 (held at 0)
}

// The count works like that of ShowCursor: -1 is hidden, 0 is shown. Each hide needs exactly one
// show, or the cursor would stay lost or visible in later scenes.
TEST(BattleWhole, TheCursorCountStaysBalanced) {
  BattleRig rig;
  ThreeOnThree(rig);
  BattleCore& core = rig.Start(false, 5);
  core.SetBattleCursor(0);  // as the scene starts
  EXPECT_EQ(rig.host->m_CursorCount, -1);
  int shownFrames = 0;
  ASSERT_GT(RunBattle(rig, 40000, [&] {
              ASSERT_GE(rig.host->m_CursorCount, -1);
              ASSERT_LE(rig.host->m_CursorCount, 0);
              shownFrames += rig.host->m_CursorCount == 0;
            }),
            0);
  EXPECT_GT(shownFrames, 0);  // shown during the exchanges
  core.SetBattleCursor(1);    // as the scene ends
  // The second call must change nothing; if it raised the count to 1, the next hide would no
  // longer hide the cursor.
  core.SetBattleCursor(1);
  EXPECT_EQ(rig.host->m_CursorCount, 0);
}
