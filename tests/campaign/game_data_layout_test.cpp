// GameData is a file format: its records keep their offsets and sizes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "gamedata/game_data.h"

namespace {

// Pins the byte layout of GameData from two sides. The first test compares sizes and field offsets
// with fixed numbers; the second writes values through the fields and looks for their bytes at
// absolute positions in the whole record. A field that is moved, widened or padded differently
// fails here, and data written with the old layout would then be read from the wrong places.
TEST(GameDataLayout, OffsetsAndSizes) {
  struct Case {
    const char* what;
    size_t actual, expected;
  };
  // The large arrays follow each other without gaps, so an offset can be checked from the one
  // before: characters start at 972, and 62 records of 56 bytes lead to own ships at 4444; 55
  // ships of 344 bytes lead to own units at 23364. A change in one record size therefore shifts
  // everything behind it.
  const Case cases[] = {
      {"GameData", sizeof(GameData), 345140},
      {"CharaWork", sizeof(CharaWork), 56},
      {"ShipData", sizeof(ShipData), 344},
      {"ClassStats", sizeof(ClassStats), 44},
      {"UnitRecord", sizeof(UnitRecord), 316},
      {"FacilityRecord", sizeof(FacilityRecord), 124},
      {"TradeRecord", sizeof(TradeRecord), 13060},
      {"PriceStep", sizeof(PriceStep), 8},
      {"MapStateRecord", sizeof(MapStateRecord), 40},
      {"BattleRequest", sizeof(BattleRequest), 92},
      {"funds", offsetof(GameData, funds), 4},
      {"trades", offsetof(GameData, trades), 12},
      {"weeks held", offsetof(GameData, weeksHeld), 272},
      {"clan", offsetof(GameData, clan), 412},
      {"large picture path", offsetof(GameData, largePicturePath), 684},
      {"clan name", offsetof(GameData, clanName), 944},
      {"partners so far", offsetof(GameData, partnersSoFar), 969},
      {"characters", offsetof(GameData, chara), 972},
      {"own ships", offsetof(GameData, ownShips), 4444},
      {"own units", offsetof(GameData, ownUnits), 23364},
      {"enemy ships", offsetof(GameData, enemyShips), 25260},
      {"enemy units", offsetof(GameData, enemyUnits), 74796},
      {"facilities", offsetof(GameData, facilities), 82380},
      {"merchants", offsetof(GameData, merchants), 83620},
      {"week-start merchants", offsetof(GameData, merchantsWeekStart), 214220},
      {"map state", offsetof(GameData, mapState), 344820},
      {"battle request", offsetof(GameData, battle), 344860},
      {"stage", offsetof(GameData, stage), 344952},
      {"setup map", offsetof(GameData, setupMap), 344954},
      {"event array 0", offsetof(GameData, events0), 344956},
      {"event array 4", offsetof(GameData, events4), 345077},
      {"gallery", offsetof(GameData, gallery), 345119},
      {"ship portrait path", offsetof(ShipData, picturePath), 37},
      {"ship class values", offsetof(ShipData, stats), 300},
      {"unit badge path", offsetof(UnitRecord, badgePath), 50},
      {"unit retreat link", offsetof(UnitRecord, retreatLink), 315},
      {"facility class values", offsetof(FacilityRecord, stats), 76},
      {"facility win mark", offsetof(FacilityRecord, winMark), 121},
      {"buy ladders", offsetof(TradeRecord, buy), 6404},
      {"current stock", offsetof(TradeRecord, stock), 12932},
      {"battle facility", offsetof(BattleRequest, facility), 80},
      {"battle enemy targets", offsetof(BattleRequest, enemyTargets), 84},
      {"stage title", offsetof(MapStateRecord, stageTitle), 12},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(GameDataLayout, GoldenBytes) {
  auto d = std::make_unique<GameData>();
  // The byte count at the end covers the whole record, so it has to start from zero everywhere.
  std::memset(d.get(), 0, sizeof *d);
  // Many writes below go to the last element of an array, where a wrong element size or count
  // gives the largest shift. Multi-byte values are either small or free of zero bytes, which keeps
  // the number of non-zero bytes easy to predict.
  d->funds = 0x11223344;
  d->chara[3].affection = 0xA5;
  d->chara[61].operation = 0x0BCD;
  d->ownShips[54].stats.cargo[2].max = 0xBEEF;
  d->ownShips[0].picturePath[0] = 'q';
  d->enemyShips[143].captain = 61;
  d->ownUnits[5].emblem = 0xFF;
  d->enemyUnits[23].aiModeByAlert[3] = 4;
  d->facilities[9].stats.production[1] = 0x0102;
  // A ladder table has 25 steps of 8 bytes per item, in rows of five. Step [31][4][0] is number 31
  // * 25 + 4 * 5 = 795, so it starts 6360 bytes into buy.
  d->merchants[9].buy[31][4][0].price = 0xCAFEF00D;
  d->merchantsWeekStart[0].sell[0][0][1].reaction = 3;
  d->mapState.alertLevel = 2;
  d->battle.playerUnits[5] = 6;
  d->battle.facility = 10;
  d->events3[29] = 0x77;
  d->gallery[14] = 1;
  d->clanName[24] = 'z';

  const uint8_t* b = reinterpret_cast<const uint8_t*>(d.get());
  struct Byte {
    size_t at;
    uint8_t value;
  };
  // Positions are built as array start + index * record size + field offset. Low bytes come first,
  // so 0xBEEF appears as EF at 23354 and BE at 23355.
  const Byte golden[] = {
      {4, 0x44}, {5, 0x33}, {6, 0x22}, {7, 0x11},                 // funds, little-endian
      {972 + 3 * 56 + 39, 0xA5},                                   // 1179
      {972 + 61 * 56 + 36, 0xCD}, {972 + 61 * 56 + 37, 0x0B},      // 4424, 4425
      {4444 + 54 * 344 + 300 + 34, 0xEF}, {23354 + 1, 0xBE},       // 23354
      {4444 + 37, 'q'},                                            // 4481
      {25260 + 143 * 344 + 25, 61},                                // 74477
      {23364 + 5 * 316 + 49, 0xFF},                                // 24993
      {74796 + 23 * 316 + 314, 4},                                 // 82378
      {82380 + 9 * 124 + 76 + 38, 0x02}, {82380 + 9 * 124 + 76 + 39, 0x01},  // 83610
      {83620 + 9 * 13060 + 6404 + (31 * 25 + 20) * 8, 0x0D},       // 213924
      {213925, 0xF0}, {213926, 0xFE}, {213927, 0xCA},
      {214220 + 4 + 1 * 8 + 4, 3},                                 // 214236
      {344820 + 9, 2},
      {344860 + 32 + 5 * 4, 6},                                    // 344912
      {344860 + 80, 10},                                           // 344940
      {345047 + 29, 0x77},                                         // 345076
      {345119 + 14, 1},                                            // 345133
      {944 + 24, 'z'},                                             // 968
  };
  size_t nonZero = 0;
  for (size_t i = 0; i < sizeof *d; ++i) nonZero += b[i] != 0;
  for (const Byte& g : golden) EXPECT_EQ(b[g.at], g.value) << "offset " << g.at;
  // The count matches only if the table has one row for every non-zero byte written, so a new
  // write above needs its rows here.
  EXPECT_EQ(nonZero, sizeof golden / sizeof golden[0]);  // nothing else was touched
  // Some rows use these sums as plain numbers, such as 23354 + 1 and 213925, so the sums are
  // checked by themselves.
  EXPECT_EQ(4444 + 54 * 344 + 300 + 34, 23354);
  EXPECT_EQ(83620 + 9 * 13060 + 6404 + (31 * 25 + 20) * 8, 213924);
}

}  // namespace
