// The campaign access functions on a bound GameData.
// Fields of packed records are compared as values (+x): a reference to one
// may be misaligned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "gamedata/game_data_access.h"
#include "platform/clock.h"
#include "platform/sjis.h"

namespace {

// Checks the functions that look up and change campaign records in the bound GameData. SetUp puts
// the fixture's GameData in a neutral state, with nobody joined and no ship captained by or placed
// with anyone on the player's side, and binds it. A test then writes fields straight into d, calls
// functions that find their data through the binding, and compares results or fields. Two tests
// also install a manual clock and remove it at their end.
class AccessTest : public ::testing::Test {
protected:
  void SetUp() override {
    // CharactersTogether calls SetUp again for its cases, so old contents have to be wiped here
    // even though make_unique already zeroes a new GameData.
    std::memset(d.get(), 0, sizeof *d);
    for (CharaWork& c : d->chara) c.notJoined = 1;
    for (ShipData& s : d->ownShips) {
      // Index 0 is a real character, so zeroed captain fields would make character 0 the captain
      // of every own ship.
      s.captain = kNone;
      s.absent = 1;
    }
    for (ShipData& s : d->enemyShips) s.captain = kEnemyCaptain;
    for (UnitRecord& u : d->ownUnits) std::memset(u.ships, kNone, sizeof u.ships);
    for (UnitRecord& u : d->enemyUnits) std::memset(u.ships, kNone, sizeof u.ships);
    BindGameData(d.get());
  }
  // Runs before the fixture's members are destroyed, so the binding is dropped while d still
  // exists.
  void TearDown() override { BindGameData(nullptr); }
  void Join(uint32_t c, uint8_t affection = 0) {
    d->chara[c].notJoined = 0;
    d->chara[c].affection = affection;
  }
  // Ship s captained by c in player unit u at (x, y).
  void Command(uint32_t c, uint32_t s, uint32_t u, uint8_t x, uint8_t y) {
    Join(c);
    d->ownShips[s].captain = uint8_t(c);
    d->ownShips[s].absent = 0;
    d->ownUnits[u].ships[0] = uint8_t(s);
    d->ownUnits[u].absent = 0;
    d->ownUnits[u].hexX = x;
    d->ownUnits[u].hexY = y;
  }
  std::unique_ptr<GameData> d = std::make_unique<GameData>();
};

TEST_F(AccessTest, RecordsByIndex) {
  // With side 1, GetCharaWork stops at character 39, while names go up to 61. With side 0,
  // different indices lead to one shared record, 61.
  EXPECT_EQ(GetCharaWork(39, 1), &d->chara[39]);
  EXPECT_EQ(GetCharaWork(40, 1), nullptr);
  EXPECT_EQ(GetCharaWork(45, 1), nullptr);
  EXPECT_EQ(GetCharaName(45), +d->chara[45].name);
  EXPECT_EQ(GetCharaName(62), nullptr);
  EXPECT_EQ(GetCharaWork(3, 0), &d->chara[61]);
  EXPECT_EQ(GetCharaWork(200, 0), &d->chara[61]);
  EXPECT_EQ(GetShipData(54, 1), &d->ownShips[54]);
  EXPECT_EQ(GetShipData(55, 1), nullptr);
  EXPECT_EQ(GetShipData(143, 0), &d->enemyShips[143]);
  EXPECT_EQ(GetShipData(144, 0), nullptr);
  EXPECT_EQ(GetUnitRecord(5, 1), &d->ownUnits[5]);
  EXPECT_EQ(GetUnitRecord(6, 1), nullptr);
  EXPECT_EQ(GetUnitRecord(23, 0), &d->enemyUnits[23]);
  EXPECT_EQ(GetUnitRecord(24, 0), nullptr);
  EXPECT_EQ(GetFacilityRecord(9), &d->facilities[9]);
  EXPECT_EQ(GetFacilityRecord(10), nullptr);

  EXPECT_EQ(CharaWorkToIndex(&d->chara[45], 1), 45u);
  EXPECT_EQ(CharaWorkToIndex(&d->chara[2], 0), 61u);
  EXPECT_EQ(CharaWorkToIndex(nullptr, 1), 255u);
  EXPECT_EQ(ShipDataToIndex(&d->enemyShips[100], 0), 100u);
  EXPECT_EQ(ShipDataToIndex(&d->enemyShips[100], 1), 255u);
  EXPECT_EQ(UnitRecordToIndex(&d->ownUnits[4], 1), 4u);
  EXPECT_EQ(UnitRecordToIndex(nullptr, 0), 255u);
  EXPECT_EQ(FacilityRecordToIndex(&d->facilities[7]), 7u);
  // Facilities use 10, one past the last index, for none instead of 255.
  EXPECT_EQ(FacilityRecordToIndex(nullptr), 10u);
}

// The request stores index + 1 so that 0 can mean none: own unit 5 is kept as 6, enemy unit 23 as
// 24. The getters undo this and return null for 0 or a number past the last record.
TEST_F(AccessTest, BattleRequestHoldsIndices) {
  SetBattleRequestUnit(0, 1, &d->ownUnits[5]);
  SetBattleRequestUnit(2, 0, &d->enemyUnits[23]);
  SetBattleRequestUnit(3, 0, &d->ownUnits[1]);  // not an enemy unit: none
  SetBattleRequestFacility(&d->facilities[0]);
  EXPECT_EQ(+d->battle.playerUnits[0], 6u);
  EXPECT_EQ(+d->battle.enemyUnits[2], 24u);
  EXPECT_EQ(+d->battle.enemyUnits[3], 0u);
  EXPECT_EQ(+d->battle.facility, 1u);
  EXPECT_EQ(GetBattleRequestUnit(0, 1), &d->ownUnits[5]);
  EXPECT_EQ(GetBattleRequestUnit(2, 0), &d->enemyUnits[23]);
  EXPECT_EQ(GetBattleRequestUnit(1, 1), nullptr);
  EXPECT_EQ(GetBattleRequestFacility(), &d->facilities[0]);
  // Stored values from a file that name no record resolve to none.
  d->battle.playerUnits[4] = 7;
  d->battle.enemyUnits[5] = 0xFFFFFFFF;
  d->battle.facility = 11;
  EXPECT_EQ(GetBattleRequestUnit(4, 1), nullptr);
  EXPECT_EQ(GetBattleRequestUnit(5, 0), nullptr);
  EXPECT_EQ(GetBattleRequestUnit(6, 1), nullptr);
  EXPECT_EQ(GetBattleRequestFacility(), nullptr);
  SetBattleRequestFacility(nullptr);
  EXPECT_EQ(+d->battle.facility, 0u);
}

// Codes run in blocks with one offset per block: indices 2 to 9 add 98, giving 100 to 107, and 43
// to 59 add 460, giving 503 to 519. The pairs take the ends of the blocks.
TEST_F(AccessTest, CharacterCodes) {
  struct {
    uint32_t index;
    uint16_t code;
  } const pairs[] = {{0, 0},     {1, 1},     {2, 100},   {9, 107},   {10, 200}, {20, 210},
                     {21, 300},  {39, 318},  {40, 400},  {42, 402},  {43, 503}, {59, 519}, {60, 600}};
  for (auto p : pairs) {
    EXPECT_EQ(CharaIndexToCode(p.index), +p.code) << p.index;
    EXPECT_EQ(CharaCodeToIndex(p.code), +p.index) << p.code;
  }
  for (uint16_t bad : {2, 99, 108, 211, 319, 403, 502, 520, 601, 0xFFFF}) EXPECT_EQ(CharaCodeToIndex(bad), 255u) << bad;
  for (uint32_t bad : {61u, 62u, 255u}) EXPECT_EQ(CharaIndexToCode(bad), 0xFFFF) << bad;
  for (uint32_t i = 0; i <= 60; ++i) EXPECT_EQ(CharaCodeToIndex(CharaIndexToCode(i)), i);
}

TEST_F(AccessTest, RelationsOfCharactersShipsAndUnits) {
  Command(5, 12, 2, 3, 4);
  d->ownUnits[2].ships[3] = 20;
  EXPECT_EQ(FindShipIndexOfChara(5, 1), 12u);
  EXPECT_EQ(FindShipIndexOfChara(6, 1), 255u);
  EXPECT_EQ(FindShipIndexOfChara(255, 1), 255u);  // "none" has no ship, though uncaptained ships hold 255
  EXPECT_EQ(GetShipOfChara(5, 1), &d->ownShips[12]);
  EXPECT_EQ(LookupShipOfChara(5, 1), reinterpret_cast<uintptr_t>(&d->ownShips[12]));
  EXPECT_EQ(GetCaptainIndex(12, 1), 5u);
  EXPECT_EQ(GetCaptainIndex(55, 1), 255u);
  EXPECT_EQ(GetCaptainOfShipIndex(12, 1), &d->chara[5]);
  EXPECT_EQ(GetCaptainOfShipIndex(13, 1), nullptr);  // no captain
  EXPECT_EQ(GetCaptainOfShip(&d->enemyShips[7], 0), &d->chara[61]);
  EXPECT_EQ(GetCaptainOfShip(&d->enemyShips[7], 1), nullptr);
  EXPECT_EQ(GetCaptainIndexOfShip(&d->enemyShips[7], 0), 61u);
  EXPECT_EQ(GetCaptainIndexOfShip(&d->ownShips[12], 1), 5u);
  EXPECT_EQ(GetUnitIndexOfShip(12, 1), 2u);
  EXPECT_EQ(GetUnitIndexOfShip(20, 1), 2u);
  // Empty slots hold 255 as well, so without a check of the index this would match the first unit
  // with a free slot.
  EXPECT_EQ(GetUnitIndexOfShip(255, 1), 255u);
  EXPECT_EQ(GetUnitIndexOfShip(55, 1), 255u);
  EXPECT_EQ(GetUnitOfChara(5, 1), &d->ownUnits[2]);
  EXPECT_EQ(GetUnitOfShip(21, 1), nullptr);
  d->ownShips[12].stats.classIndex = 6;
  EXPECT_EQ(GetShipClassOfChara(5, 1), 6u);
  // No ship gives class 0, which is also a class index ships can hold. A caller that must tell the
  // two apart has to look for the ship first.
  EXPECT_EQ(GetShipClassOfChara(7, 1), 0u);
  std::strcpy(d->ownUnits[2].name, "Lance");
  EXPECT_STREQ(GetUnitNameOfChara(5, 1), "Lance");
  EXPECT_EQ(GetUnitNameOfChara(7, 1), nullptr);
}

// Both characters must be present and command present ships in present units on one hex. The units
// may differ: 3 is in unit 0 and 4 in unit 1, both at (5, 5), and the answer is 1.
TEST_F(AccessTest, CharactersTogether) {
  struct Case {
    const char* what;
    void (*spoil)(GameData&);
    uint32_t expect;
  };
  const Case cases[] = {
      {"same hex", [](GameData&) {}, 1},
      {"other hex", [](GameData& g) { g.ownUnits[1].hexX = 9; }, 0},
      {"b not joined", [](GameData& g) { g.chara[4].notJoined = 1; }, 0},
      {"a lost", [](GameData& g) { g.chara[3].lost = 1; }, 0},
      {"ship absent", [](GameData& g) { g.ownShips[11].absent = 1; }, 0},
      {"ship lost", [](GameData& g) { g.ownShips[10].lost = 1; }, 0},
      {"unit absent", [](GameData& g) { g.ownUnits[0].absent = 1; }, 0},
      {"no unit", [](GameData& g) { g.ownUnits[1].ships[0] = 255; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Command does not reset the lost flags, so without a fresh state character 3 would still be
    // lost in the cases after "a lost".
    SetUp();
    Command(3, 10, 0, 5, 5);
    Command(4, 11, 1, 5, 5);
    c.spoil(*d);
    EXPECT_EQ(AreCharasTogether(3, 4), +c.expect);
  }
  EXPECT_EQ(AreCharasTogether(3, 40), 0u);
}

TEST_F(AccessTest, AdjusterClamps) {
  struct Case {
    const char* what;
    int32_t d0, d1, d2, d3;
    uint16_t space, operation;
    uint8_t morale, affection;
  };
  // Start: space 500, operation 10, morale 50, affection 95.
  const Case cases[] = {
      {"plain", 10, 10, 10, 1, 510, 20, 60, 96},
      {"above the top", 800, 2000, 60, 10, 999, 999, 99, 99},
      {"below zero", -600, -11, -51, -96, 0, 0, 0, 0},
      {"zero deltas leave alone", 0, 0, 0, 0, 500, 10, 50, 95},
  };
  // The tops are 999 for space and operation, 99 for morale and affection. In the second case 500
  // + 800 = 1300 becomes 999 and 95 + 10 = 105 becomes 99; in the third 10 - 11 = -1 becomes 0.
  // The limits must be applied before the sum is cut to the field's width.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Join(8);
    CharaWork& w = d->chara[8];
    w.space = 500;
    w.operation = 10;
    w.morale = 50;
    w.affection = 95;
    EXPECT_EQ(AdjustCharaStats(8, c.d0, c.d1, c.d2, c.d3), 0);
    EXPECT_EQ(+w.space, +c.space);
    EXPECT_EQ(+w.operation, +c.operation);
    EXPECT_EQ(+w.morale, +c.morale);
    EXPECT_EQ(+w.affection, +c.affection);
  }
  d->chara[9].notJoined = 1;
  // The result is -1 for not joined, -2 for lost and -3 for an index outside the player's
  // characters. The refused call for a lost character leaves space at 3.
  EXPECT_EQ(AdjustCharaStats(9, 1, 1, 1, 1), -1);
  Join(7);
  d->chara[7].lost = 1;
  d->chara[7].space = 3;
  EXPECT_EQ(AdjustCharaStats(7, 1, 1, 1, 1), -2);
  EXPECT_EQ(+d->chara[7].space, 3);
  EXPECT_EQ(AdjustCharaStats(40, 1, 1, 1, 1), -3);

  ShipData& s = d->ownShips[4];
  s.absent = 0;
  s.stats.strength = {100, 300};
  s.stats.attackMaterial = {50, 60};
  s.stats.arms = {7, 9};
  // Values are clamped between 0 and their own maximum: 100 - 500 gives 0, 50 + 500 stops at 60,
  // and a delta of 0 leaves arms at 7.
  EXPECT_EQ(AdjustShipValues(4, -500, 500, 0), 0);
  EXPECT_EQ(+s.stats.strength.cur, 0);
  EXPECT_EQ(+s.stats.attackMaterial.cur, 60);
  EXPECT_EQ(+s.stats.arms.cur, 7);
  EXPECT_EQ(AdjustShipValues(4, 300, -10, 2), 0);
  EXPECT_EQ(+s.stats.strength.cur, 300);
  EXPECT_EQ(+s.stats.attackMaterial.cur, 50);
  EXPECT_EQ(+s.stats.arms.cur, 9);
  s.lost = 1;
  EXPECT_EQ(AdjustShipValues(4, 1, 1, 1), -2);
  EXPECT_EQ(AdjustShipValues(5, 1, 1, 1), -1);
  EXPECT_EQ(AdjustShipValues(55, 1, 1, 1), -3);
}

// SetPartner returns 1 only when it changes something. partnersSoFar counts new partners and does
// not drop when a partnership ends. The steps share one state, so their order matters: 5 replaces
// 3, and from then on 3 is refused until ClearFormerPartner forgives the past partnership.
TEST_F(AccessTest, PartnerRules) {
  for (uint32_t c = 2; c <= 9; ++c) Join(c);
  struct Step {
    const char* what;
    uint32_t chara, on, result, partner, partnersSoFar;
  };
  const Step steps[] = {
      {"first partner", 3, 1, 1, 3, 1},
      {"again", 3, 1, 0, 3, 1},
      {"second partner ends the first", 5, 1, 1, 5, 2},
      {"former partner refused", 3, 1, 0, 5, 2},
      {"off for a non-partner", 4, 0, 0, 5, 2},
      {"off", 5, 0, 1, 255, 2},
      {"character 1 is no partner", 1, 1, 0, 255, 2},
      {"character 10 is no partner", 10, 1, 0, 255, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(SetPartner(s.chara, s.on), +s.result);
    EXPECT_EQ(FindCurrentPartner(), +s.partner);
    EXPECT_EQ(+d->partnersSoFar, +s.partnersSoFar);
  }
  EXPECT_EQ(IsFormerPartner(3), 1u);
  EXPECT_EQ(IsFormerPartner(5), 1u);
  d->chara[6].lost = 1;
  EXPECT_EQ(SetPartner(6, 1), 0u);  // not present

  // Forgiving: the counter entry is cleared either way, the count drops once.
  d->events3[3] = 9;   // character 2, never a partner
  d->events3[6] = 9;   // character 3, a former partner
  EXPECT_EQ(ClearFormerPartner(2), 1u);
  EXPECT_EQ(+d->events3[3], 0);
  EXPECT_EQ(+d->partnersSoFar, 2);
  EXPECT_EQ(ClearFormerPartner(3), 1u);
  EXPECT_EQ(+d->events3[6], 0);
  EXPECT_EQ(+d->partnersSoFar, 1);
  EXPECT_EQ(IsFormerPartner(3), 0u);
  EXPECT_EQ(SetPartner(3, 1), 1u);
  EXPECT_EQ(ClearFormerPartner(3), 0u);  // the current partner

  // The partnership ends only below breakUpLevel: 10 against 10 keeps it and returns -1, while 9
  // against 10 ends it and returns the former partner's index.
  d->chara[3].affection = 10;
  d->chara[3].breakUpLevel = 10;
  EXPECT_EQ(EndPartnershipIfLow(), -1);
  d->chara[3].affection = 9;
  EXPECT_EQ(EndPartnershipIfLow(), 3);
  EXPECT_EQ(FindCurrentPartner(), 255u);
}

// The pick is the character with the highest affection, provided it is high enough: with everyone
// at 50 nobody qualifies, at 61 character 4 does. Ties are drawn with the help of the clock.
TEST_F(AccessTest, PartnerCandidates) {
  plat::ManualClock clock;
  plat::SetClockSource(&clock);
  for (uint32_t c = 1; c <= 9; ++c) Join(c, 50);
  EXPECT_EQ(PickPartnerCandidate(), 255u);
  d->chara[4].affection = 61;
  EXPECT_EQ(PickPartnerCandidate(), 4u);
  d->chara[7].affection = 70;
  d->chara[8].affection = 70;
  std::set<uint32_t> seen;
  for (uint32_t t = 0; t < 40; ++t) {
    // Moves the time between draws so that the pick can vary. Forty draws must yield both 7 and 8,
    // and not 4, whose 61 is now below their 70.
    clock.ms = t * 977;
    seen.insert(PickPartnerCandidate());
  }
  EXPECT_EQ(seen, (std::set<uint32_t>{7, 8}));
  d->chara[8].lost = 1;
  EXPECT_EQ(PickPartnerCandidate(), 7u);
  // clock is a local, so the source has to be reset before it goes out of scope.
  plat::SetClockSource(nullptr);
}

// The list comes in index order. Character 1 is left out though joined, 12 is lost, and 40 lies
// past the player's range, which leaves 0, 2 and 39.
TEST_F(AccessTest, AvailableLists) {
  Join(0);
  Join(1);
  Join(2);
  Join(12);
  Join(39);
  Join(40);
  d->chara[12].lost = 1;
  uint8_t out[kMaxAvailableShips];
  ASSERT_EQ(GetAvailableCharas(out), 3u);
  EXPECT_EQ(+out[0], 0);
  EXPECT_EQ(+out[1], 2);
  EXPECT_EQ(+out[2], 39);
  ASSERT_EQ(GetAvailablePartnerCharas(out), 1u);
  EXPECT_EQ(+out[0], 2);
  const uint8_t classes[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};
  // Ship i gets classes[i]. Ship 8 therefore has class 9, which is listed under all six
  // categories.
  for (uint32_t i = 0; i < 9; ++i) {
    d->ownShips[i].absent = 0;
    d->ownShips[i].stats.classIndex = classes[i];
  }
  d->ownShips[1].lost = 1;
  struct {
    uint32_t category;
    std::vector<uint8_t> ships;
  } const cases[] = {{0, {0, 8}}, {1, {2, 8}}, {2, {3, 4, 8}}, {3, {5, 8}}, {4, {6, 8}}, {5, {7, 8}}};
  for (const auto& c : cases) {
    uint32_t n = GetAvailableShips(c.category, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.ships) << c.category;
  }
}

// An item has a live count and a week-start copy. AddItem raises both, each capped at 255, so 255
// stays and 254 becomes 255. The owner is kPlayerTrade or a merchant index up to 9, and 0 means
// success.
TEST_F(AccessTest, ItemsAndCounters) {
  d->items[3] = 255;
  d->itemsWeekStart[3] = 254;
  EXPECT_EQ(AddItem(3, kPlayerTrade), 0u);
  EXPECT_EQ(+d->items[3], 255u);
  EXPECT_EQ(+d->itemsWeekStart[3], 255u);
  EXPECT_EQ(AddItem(4, 9), 0u);
  EXPECT_EQ(+d->merchants[9].stock[4], 1u);
  EXPECT_EQ(+d->merchantsWeekStart[9].stock[4], 1u);
  EXPECT_NE(AddItem(32, kPlayerTrade), 0u);
  EXPECT_NE(AddItem(0, 10), 0u);

  d->items[5] = 1;
  d->itemsWeekStart[5] = 1;
  d->weeksHeld[5] = 7;
  EXPECT_EQ(RemoveItem(5, kPlayerTrade, 1), 0u);  // copy only: the count and weeks stay
  EXPECT_EQ(+d->items[5], 1u);
  EXPECT_EQ(+d->itemsWeekStart[5], 0u);
  EXPECT_EQ(+d->weeksHeld[5], 7u);
  // The live count falls from 1 to 0, which also resets the weeks held. The copy is already 0 and
  // must stay there instead of wrapping to 255.
  EXPECT_EQ(RemoveItem(5, kPlayerTrade, 0), 0u);
  EXPECT_EQ(+d->items[5], 0u);
  EXPECT_EQ(+d->itemsWeekStart[5], 0u);
  EXPECT_EQ(+d->weeksHeld[5], 0u);

  uint32_t counts[kItemKinds] = {};
  counts[0] = 2;
  counts[5] = 1;
  counts[31] = 3;
  uint32_t out[8];
  EXPECT_EQ(ExpandItemCounts(counts, out, 8), 6u);
  EXPECT_EQ(std::vector<uint32_t>(out, out + 6), (std::vector<uint32_t>{0, 0, 5, 31, 31, 31}));
  std::fill(out, out + 8, 99u);
  EXPECT_EQ(ExpandItemCounts(counts, out, 4), 4u);  // stops at the capacity
  EXPECT_EQ(+out[4], 99u);

  struct Case {
    uint32_t array, entry, valid;
  };
  // The arrays hold 28, 45, 18, 30 and 42 entries, and the rows pair the last valid entry with the
  // first one past it. Array 5 does not exist.
  const Case cases[] = {{0, 27, 1}, {0, 28, 0}, {1, 44, 1}, {1, 45, 0}, {2, 17, 1},
                        {2, 18, 0}, {3, 29, 1}, {3, 30, 0}, {4, 41, 1}, {4, 42, 0}, {5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.array << "," << c.entry);
    EXPECT_EQ(IncEventCounter(c.array, c.entry), +c.valid);
    EXPECT_EQ(GetEventCounter(c.array, c.entry), +c.valid);
    EXPECT_EQ(TestEventCounter(c.array, c.entry), +c.valid);
    // One increment was made before, so a byte would reach 301 and wrap to 45 without the cap.
    for (int i = 0; i < 300; ++i) IncEventCounter(c.array, c.entry);
    EXPECT_EQ(GetEventCounter(c.array, c.entry), c.valid ? 255u : 0u);  // capped
    EXPECT_EQ(ClearEventCounter(c.array, c.entry), +c.valid);
    EXPECT_EQ(GetEventCounter(c.array, c.entry), 0u);
  }
  // Bad entries never write next to the array.
  EXPECT_EQ(+d->events1[0], 0);
  // gallery[0] lies directly behind events4[41], so entry 42 of array 4 would land here.
  EXPECT_EQ(+d->gallery[0], 0);
}

// Null, empty and blank names count as in use, so a caller needs no separate check for them. The
// second argument exempts one name: a unit called Lance may keep it, but Lance is refused when the
// exempt name is Orion.
TEST_F(AccessTest, NamesInUse) {
  std::strcpy(d->ownUnits[2].name, "Lance");
  std::strcpy(d->ownShips[40].name, "Orion");
  std::memset(d->ownShips[41].name, 'W', kNameSize);  // no terminator: read to its width
  const std::string spaces2 = "\x81\x40\x81\x40", wide(kNameSize, 'W');
  struct Case {
    const char* what;
    const char* name;
    const char* own;
    uint32_t inUse;
  };
  const Case cases[] = {
      {"null", nullptr, nullptr, 1},
      {"empty", "", nullptr, 1},
      {"two full-width spaces", spaces2.c_str(), nullptr, 1},
      {"free", "Vega", nullptr, 0},
      {"own unit name", "Lance", "Lance", 0},
      {"another unit's name", "Lance", "Orion", 1},
      {"a ship's name", "Orion", nullptr, 1},
      {"reserved", ReservedName(0), nullptr, 1},
      {"a ship name that fills its field", wide.c_str(), nullptr, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNameInUse(c.name, c.own), +c.inUse) << c.what;
}

TEST_F(AccessTest, TextsAndGallery) {
  for (uint32_t c = 0; c < 28; ++c) ASSERT_NE(GetClanName(c), nullptr);
  std::strcpy(d->clanName, "Mine");
  EXPECT_STREQ(GetClanName(28), "Mine");
  EXPECT_EQ(GetClanName(29), nullptr);
  for (uint32_t c = 0; c < kClanCount; ++c)
    for (uint32_t l = 0; l < 2; ++l) {
      const char* line = GetClanDescription(c, l);
      ASSERT_NE(line, nullptr);
      EXPECT_LE(plat::BoundedLen(line, 32), 31u);
      EXPECT_GT(std::strlen(line), 0u);
    }
  EXPECT_EQ(GetClanDescription(29, 0), nullptr);
  EXPECT_EQ(GetClanDescription(0, 2), nullptr);
  d->epithet = 9;
  EXPECT_STREQ(GetEpithetText(), EpithetText(9));
  d->epithet = 10;
  EXPECT_EQ(GetEpithetText(), nullptr);
  for (uint32_t i = 0; i < kReservedNameCount; ++i) EXPECT_LT(std::strlen(ReservedName(i)), kNameSize);

  // Names must match exactly: upper case, an extra digit and null are ignored. The two good ones
  // come back as gallery indices 6 and 14.
  MarkPictureSeen("bg212");
  MarkPictureSeen("bg307");
  MarkPictureSeen("BG201");
  MarkPictureSeen("bg2010");
  MarkPictureSeen(nullptr);
  uint32_t seen[kGalleryCount], n = 99;
  GetSeenPictures(seen, &n);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(+seen[0], 6u);
  EXPECT_EQ(+seen[1], 14u);
}

// A path passes when it is relative and names something inside the face or badge folder under
// save. Letter case and slash direction do not matter; dot components and colons are refused.
TEST_F(AccessTest, SavedPicturePaths) {
  struct Case {
    const char* path;
    bool ok;
  } const cases[] = {
      {"save\\face\\pl20260101.png", true}, {"save\\badge\\b1.bmp", true}, {"SAVE\\Face\\a.png", true},
      {"save/face/a.png", true},            {"save\\face\\", false},       {"save\\face", false},
      {"save\\faces\\a.png", false},        {"save\\face\\..\\..\\x", false}, {"save\\face\\.\\a", false},
      {"/etc/passwd", false},               {"\\save\\face\\a.png", false}, {"C:\\save\\face\\a", false},
      {"save\\face\\a:b", false},           {"data\\data.vlt", false},     {"", false},
      {"save\\face\\\x95\\\\a.png", true},  // a trail byte of 0x5C is not a separator
  };
  // The literals are shorter than kPathSize, so the check has to stop at their terminator. In the
  // last one 95 5C is a single Shift-JIS character; read byte by byte, its 5C and the separator
  // after it would enclose an empty folder name.
  for (const Case& c : cases) EXPECT_EQ(IsSavedPicturePath(c.path, kPathSize), +c.ok) << c.path;
  char unterminated[kPathSize];
  std::memset(unterminated, 'a', sizeof unterminated);
  // Copies the 10 prefix bytes without a terminator, so the path starts well and is refused
  // because no end is found within kPathSize.
  std::memcpy(unterminated, "save\\face\\", 10);
  EXPECT_FALSE(IsSavedPicturePath(unterminated, kPathSize));
}

TEST_F(AccessTest, PortraitsOfBadShipsAndUnsafePaths) {
  PortraitSize size{};
  EXPECT_EQ(GetShipPortrait(55, &size), nullptr);
  d->ownShips[0].portrait = kImportedPicture;
  std::strcpy(d->ownShips[0].picturePath, "..\\..\\etc\\passwd");
  EXPECT_EQ(GetShipPortrait(0, &size), nullptr);
  EXPECT_EQ(+size.width, 64u);
  EXPECT_EQ(+size.texHeight, 64.0f);
}

TEST_F(AccessTest, LoadedTextsGetTerminators) {
  std::memset(d->chara[5].name, 'x', kNameSize);
  std::memset(d->ownShips[3].picturePath, 'p', kPathSize);
  d->clanName[23] = '\x82';  // a lead byte cut off by the terminator goes too
  // clanName has 25 bytes. The terminator replaces byte 24, which leaves the lead byte 82 at 23
  // without its second half; dropping that too leaves the 23 letters.
  std::memset(d->clanName, 'c', 23);
  d->clanName[24] = '\xA0';
  TerminateGameDataTexts(*d);
  EXPECT_EQ(std::strlen(d->chara[5].name), kNameSize - 1);
  EXPECT_EQ(std::strlen(d->ownShips[3].picturePath), kPathSize - 1);
  EXPECT_EQ(std::strlen(d->clanName), 23u);
}

TEST_F(AccessTest, ShuffleKeepsEveryValue) {
  plat::ManualClock clock;
  plat::SetClockSource(&clock);
  uint32_t values[15];
  for (uint32_t i = 0; i < 15; ++i) values[i] = i * 10;
  ShuffleArray(values, 15);
  // The test does not fix the resulting order, so it compares sorted values. All 15 differ, so a
  // lost or doubled one would show.
  std::vector<uint32_t> sorted(values, values + 15);
  std::sort(sorted.begin(), sorted.end());
  for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(+sorted[i], i * 10);
  uint32_t one = 7;
  ShuffleArray(&one, 1);
  EXPECT_EQ(one, 7u);
  ShuffleArray(values, 0);
  plat::SetClockSource(nullptr);
}

}  // namespace
