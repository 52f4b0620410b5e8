// The field's sectors, unit queries, set-up of the unit works from the
// request (with its bad entries) and the sizes.
#include <gtest/gtest.h>

#include "tests/battle/battle_rig.h"

using namespace battle;

TEST(BattleField, HexSectorTable) {
  BattleRig rig;
  BattleCore& core = rig.Start(false);
  struct Case {
    float x, y;
    int8_t sector;
  };
  // Sector 0 is the central hexagon, whose edge at y = 4 x sqrt(3) = 6.928203 still belongs to it.
  // Around it the sectors run counter-clockwise from 1 at positive y. Above the edge, x from -4 to
  // 4 is sector 1, and -4.01 is already 2. Points further out than 8, such as x 8.1 or y -8.01,
  // give -1.
  const Case cases[] = {
      {0, 6.928203f, 0}, {0, 6.93f, 1}, {-4.01f, 7, 2}, {-4, 7, 1}, {4, 7, 1}, {-7.9f, 6.9f, 2}, {8.1f, 0, -1},
      {0, 0, 0},         {5, 7.5f, 6},  {-6, -7, 3}, {0, -7.5f, 4}, {6, -7, 5},   {-7.9f, -6.9f, 3},
      {7.9f, -6.9f, 5},  {7.9f, 6.9f, 6}, {0, -8.01f, -1}, {-8, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(core.GetHexSector(c.x, c.y, 0), c.sector);
    // A sector of -1 must not be used as an index into linkExists below.
    if (c.sector < 0) continue;
    // With the check, the sector's link decides.
    rig.Data().battle.linkExists[c.sector] = 1;
    EXPECT_EQ(core.GetHexSector(c.x, c.y, 1), c.sector);
    // Without its link the same point gives -1, and that holds for the central sector 0 too.
    rig.Data().battle.linkExists[c.sector] = 0;
    EXPECT_EQ(core.GetHexSector(c.x, c.y, 1), -1);
    rig.Data().battle.linkExists[c.sector] = 1;
  }
}

TEST(BattleField, BestCharaWeighsAffectionOverMoraleAndStrength) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(999, 2), Ship(10, 3), Ship(500, 4)});
  rig.fx.Captain(2).morale = 99;
  rig.fx.Captain(3).affection = 1;
  rig.fx.Captain(4).morale = 99;
  BattleCore& core = rig.Start();
  // One point of affection beats morale 99 with strength 999. The result is the captain's number,
  // 3, and not the ship slot, 1.
  EXPECT_EQ(core.GetBestCharaOfUnit(&core.m_OwnUnits[0]), 3u);
  // Equal scores: the earlier ship slot.
  rig.Data().chara[3].affection = 0;
  rig.Data().chara[3].morale = 99;
  // OwnShip turns unit and slot into the ship's record. With strength 999 the second ship now
  // equals the first in all three values, and the change counts without a new Start.
  rig.Data().ownShips[rig.fx.OwnShip(0, 1)].stats.strength.cur = 999;
  EXPECT_EQ(core.GetBestCharaOfUnit(&core.m_OwnUnits[0]), 2u);
  // Enemy fleets have no player character.
  rig.fx.AddEnemyUnit({Ship(100)});
  // 255 stands for no character.
  EXPECT_EQ(core.GetBestCharaOfUnit(&core.m_EnemyUnits[0]), 255u);
}

TEST(BattleField, UnitValuesAndLivingShips) {
  BattleRig rig;
  kit::FixtureShip a = Ship(50), b = Ship(70);
  a.attackMaterial = 1;
  b.attackMaterial = 2;
  rig.fx.AddEnemyUnit({a, b});
  BattleCore& core = rig.Start();
  UnitWork& u = core.m_EnemyUnits[0];
  // Value 8 is an average, (1 + 2) / 2, while value 0 is a sum, 50 + 70.
  EXPECT_FLOAT_EQ(core.GetUnitValue(&u, 8), 1.5f);
  EXPECT_FLOAT_EQ(core.GetUnitValue(&u, 0), 120.0f);
  EXPECT_FLOAT_EQ(core.GetUnitValue(&u, 9), 0.0f);
  EXPECT_EQ(core.CountLivingShips(&u), 2u);
  u.m_pShip[0]->lost = 1;
  u.m_pShip[1]->lost = 1;
  // With no ship left the average is 0 and not a division by zero.
  EXPECT_FLOAT_EQ(core.GetUnitValue(&u, 8), 0.0f);
  EXPECT_EQ(core.HasLivingShips(&u), 0u);
  // The test itself never writes absent; the queries are not free of side effects on the unit's
  // record.
  EXPECT_EQ(u.m_pUnit->absent, 1u);
  // The facility's work counts as living although this test sets up no facility and no ships for
  // it.
  EXPECT_EQ(core.HasLivingShips(&core.m_FacilityUnit), 1u);
}

TEST(BattleSetup, SlotsFollowTheUnitsAndBadEntriesAreSkipped) {
  BattleRig rig;
  rig.fx.AddOwnUnit(4, {Ship(100, 2)}, 4);
  rig.fx.AddOwnUnit(1, {Ship(100, 3)}, 9);  // a link beyond six counts as none
  rig.fx.AddEnemyUnit({Ship(100), Ship(0)}, 2, 1);
  GameData& d = rig.Data();
  d.battle.playerUnits[2] = 200;  // names no record
  d.battle.enemyUnits[3] = 99;
  d.ownUnits[1].ships[3] = 120;   // no such own ship
  BattleCore& core = rig.Start();
  // A work's slot is the unit's place in the request, so slots 1 and 4 are filled and the rest
  // stay inactive.
  for (int s = 0; s < 6; ++s) EXPECT_EQ(core.m_OwnUnits[s].m_bActive, s == 1 || s == 4) << s;
  EXPECT_EQ(rig.host->m_SlotStates.count(0), 1u);
  EXPECT_EQ(rig.host->m_SlotStates.count(1), 0u);
  EXPECT_EQ(core.m_OwnUnits[1].m_pShip[3], nullptr);
  EXPECT_EQ(core.m_EnemyUnits[0].m_bActive, 1);
  EXPECT_EQ(core.m_EnemyUnits[3].m_bActive, 0);
  // Link 4: just inside the top edge; link 0 (and the bad 9): near the centre.
  const UnitWork& top = core.m_OwnUnits[4];
  // Link 4 places the unit at positive y, where GetHexSector has sector 1, in a strip about 2 deep
  // below the edge at 6.928. The test checks bounds and not one exact place.
  EXPECT_GE(top.m_fX, -4.0f);
  EXPECT_LT(top.m_fX, 4.0f);
  EXPECT_GT(top.m_fY, 4.938f);
  EXPECT_LE(top.m_fY, 6.9283f);
  EXPECT_LE(std::fabs(core.m_OwnUnits[1].m_fX), 1.5f);
  EXPECT_LE(std::fabs(core.m_OwnUnits[1].m_fY), 1.5f);
  // Link 1 mirrors link 4.
  EXPECT_LT(core.m_EnemyUnits[0].m_fY, -4.93f);
  EXPECT_EQ(core.m_EnemyUnits[0].m_nStartShips, 2);  // strength 0 is not lost
  // Start strengths are stored by ship record, not by unit and slot.
  EXPECT_EQ(core.m_nShipStartStrength[rig.fx.OwnShip(4, 0)], 100);
  EXPECT_EQ(core.m_nEventKind, kEventOpening);
  EXPECT_EQ(core.m_nEventChara, 1);  // no partner among the captains
}

TEST(BattleSetup, OpeningCandidatesStopAtEightAndNoOwnShipMeansNoOpening) {
  BattleRig rig;
  std::vector<kit::FixtureShip> ships;
  for (uint8_t c = 2; c < 8; ++c) ships.push_back(Ship(100, c));
  rig.fx.AddOwnUnit(0, ships);
  rig.fx.AddOwnUnit(1, {Ship(100, 8), Ship(100, 9), Ship(100, 2), Ship(100, 3)});
  // Ten ships carry captains 2 to 9, with 2 and 3 twice, and all have a partner; the list still
  // ends at 8 entries.
  for (uint32_t c = 2; c < 10; ++c) rig.fx.Captain(c).partner = 1;
  BattleCore& core = rig.Start();
  EXPECT_EQ(core.m_nCandidates, 8u);
  EXPECT_EQ(core.m_nEventKind, kEventOpening);

  BattleRig empty;
  kit::FixtureShip dead = Ship(0);
  empty.fx.AddOwnUnit(0, {dead});
  // Zero strength alone does not make a ship lost, so the flag is set as well.
  empty.Data().ownShips[0].lost = 1;
  BattleCore& c2 = empty.Start();
  EXPECT_EQ(c2.m_nEventKind, kEventNone);
  // The unit stays active without a living ship, so code that takes an active work must cope with
  // a size and a ship count of 0.
  EXPECT_EQ(c2.m_OwnUnits[0].m_bActive, 1);
  EXPECT_EQ(c2.m_OwnUnits[0].m_nStartShips, 0);
  EXPECT_FLOAT_EQ(c2.m_OwnUnits[0].m_fSize, 0.0f);
}

TEST(BattleSetup, SelectAddressAndSizes) {
  BattleRig rig;
  rig.fx.AddOwnUnit(0, {Ship(100, 2, 125.7f), Ship(100, 3, 64)});
  BattleCore& core = rig.Start();
  // An index out of range gives own unit 0 and a trace, not null. The trace is read right away
  // because back() sees just the latest one.
  EXPECT_EQ(core.GetSelectUnitWorkAddress(14), &core.m_OwnUnits[0]);
  EXPECT_EQ(rig.host->m_Traces.back(), "GetSelectUnitWorkAddress Error!!");
  EXPECT_EQ(core.GetSelectUnitWorkAddress(12), &core.m_FacilityUnit);
  // The work keeps 125, the 125.7 of the first ship without its fraction, while the unit's record
  // holds the full sum 125.7 + 64.
  EXPECT_FLOAT_EQ(core.m_OwnUnits[0].m_fSize, 125.0f);
  EXPECT_FLOAT_EQ(rig.Data().ownUnits[0].sizeTotal, 189.7f);
}

TEST(BattleView, HitTestRectBoundsItsMask) {
  BattleRig rig;
  BattleCore& core = rig.Start(false);
  // The highest bit is the leftmost pixel: 0x80 sets column 0, and 0x01 in the second byte sets
  // column 15.
  const uint8_t bits[2] = {0x80, 0x01};  // 16 x 1: the first and the last pixel
  HitMask mask{16, 1, bits, sizeof(bits)};
  const int32_t rect[4] = {100, 100, 140, 110};  // larger than the mask
  struct Case {
    int32_t x, y;
    uint32_t hit;
  };
  // Points 116,100 and 100,105 lie inside the rectangle but outside the mask; they must miss
  // without reading beyond its two bytes.
  const Case cases[] = {{100, 100, 1}, {101, 100, 0}, {115, 100, 1}, {116, 100, 0}, {130, 100, 0},
                        {100, 105, 0}, {99, 100, 0},  {140, 110, 0}};
  for (const Case& c : cases) {
    rig.host->SetMousePos(c.x, c.y);
    // HitTestRect returns 0 for a hit.
    EXPECT_EQ(core.HitTestRect(rect, &mask) == 0, c.hit == 1) << c.x << "," << c.y;
  }
  rig.host->SetMousePos(140, 110);
  // Without a mask the whole rectangle counts, its right and bottom edges included.
  EXPECT_EQ(core.HitTestRect(rect, nullptr), 0u);
}

TEST(BattleView, EffectPools) {
  BattleRig rig;
  BattleCore& core = rig.Start(false);
  // The pool holds six numbers, and a value is cut to 999, the most that three digits can show.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(core.SpawnDamageNumber(0, 0, 0, i == 0 ? 1234 : 7), 0u);
  EXPECT_EQ(core.m_DamageNumbers[0].value, 999u);
  EXPECT_EQ(core.SpawnDamageNumber(0, 0, 0, 5), kFail);
  EXPECT_EQ(core.SpawnDamageNumber(0, 0, 0, -1), kFail);
  // After 19 steps a number is still active; the twentieth frees it.
  for (int i = 0; i < 19; ++i) core.AgeDamageNumbers();
  EXPECT_EQ(core.IsDamageNumberActive(), 1u);
  core.AgeDamageNumbers();
  EXPECT_EQ(core.IsDamageNumberActive(), 0u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(core.SpawnExplosion(0, 0, 0, 0), 0u);
  EXPECT_EQ(core.SpawnExplosion(0, 0, 0, 0), kFail);
  // An explosion lasts longer, 30 steps, and its pool holds 64.
  for (int i = 0; i < 29; ++i) core.AgeExplosions();
  EXPECT_EQ(core.IsExplosionActive(), 1u);
  core.AgeExplosions();
  EXPECT_EQ(core.IsExplosionActive(), 0u);
}
