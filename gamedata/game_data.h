// The whole campaign state, saved and loaded byte for byte: every record
// below is a file format (packed, little-endian, fixed-width fields).
// References between records are indices; 255 in an index byte is "none".
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kCharaCount = 62;
// Own characters come first in the character array, so an index below 40 is enough to recognise
// one.
constexpr uint32_t kPlayerCharaCount = 40;   // characters the player can command
constexpr uint32_t kEnemyCaptain = 61;       // the one record behind every enemy captain
constexpr uint32_t kOwnShipCount = 55;
constexpr uint32_t kEnemyShipCount = 144;
constexpr uint32_t kOwnUnitCount = 6;
constexpr uint32_t kEnemyUnitCount = 24;
constexpr uint32_t kUnitShipSlots = 6;
constexpr uint32_t kFacilityCount = 10;
constexpr uint32_t kMerchantCount = 10;
constexpr uint32_t kItemKinds = 32;
constexpr uint32_t kLadderSize = 5;
constexpr uint32_t kClassCount = 22;
// Room for twelve double-byte Shift-JIS characters and the terminating zero.
constexpr uint32_t kNameSize = 25;
constexpr uint32_t kPathSize = 260;
constexpr uint32_t kGalleryCount = 15;
constexpr uint32_t kEventArrayCount = 5;
// Index bytes can address records 0..254 only. The largest array they could refer to here, the 144
// enemy ships, stays well below that.
constexpr uint8_t kNone = 255;
constexpr uint8_t kImportedPicture = 255;  // portrait or emblem byte: the path field is used

#pragma pack(push, 1)

struct U16Pair {
  uint16_t cur;
  uint16_t max;
};

// Packing inserts no padding, so the reserved bytes keep the fields aligned: without reserved2 the
// float size would start at 14 and not at 16. Removing any of them shifts everything behind it in
// old saves.
struct ClassStats {
  uint8_t classIndex;
  uint8_t reserved1;
  U16Pair strength;
  U16Pair attackMaterial;
  U16Pair arms;
  uint8_t reserved2[2];
  float size;
  uint16_t firepower;
  uint16_t antiArmsFire;
  U16Pair cargo[3];  // kind k refills consumable k
  uint16_t production[3];
  uint8_t reserved3[2];
};

struct CharaWork {
  // Zero means joined, and AvailableCharas accepts a character only when both this and lost are
  // zero.
  uint32_t notJoined;
  uint32_t lost;
  char name[kNameSize];
  uint8_t reserved1;
  // The assistant ranks captains by the sum of space and operation, so changing the scale of one
  // alters who gets the preferred ships.
  uint16_t space;
  uint16_t operation;
  uint8_t morale;
  uint8_t affection;
  uint8_t breakUpLevel;
  uint8_t reserved2[3];
  uint32_t currentPartner;
  uint32_t formerPartner;
  uint8_t loverChance;
  uint8_t reserved3[3];
};

struct ShipData {
  char name[kNameSize];
  // Index into the character array, or kNone. The link is stored on the ship and not in the unit,
  // so moving a ship between units takes its captain along unless this byte is rewritten.
  uint8_t captain;
  uint8_t reserved1[2];
  // Separate from lost: committing a plan clears this flag for each seated ship but does not touch
  // lost.
  uint32_t absent;
  uint32_t lost;
  uint8_t portrait;
  char picturePath[kPathSize];
  uint8_t reserved2[3];
  ClassStats stats;
};

struct UnitRecord {
  // For a player unit these are indices into ownShips, with kNone for an empty slot. Empty slots
  // may lie between filled ones, so loops must visit all six.
  uint8_t ships[kUnitShipSlots];
  uint8_t lastLink;
  uint8_t hexX;
  uint8_t hexY;
  uint8_t targetX;
  uint8_t targetY;
  uint8_t reserved1;
  float sizeTotal;
  uint32_t withdrew;
  // The commit sets this to 1 for a player unit without ships and to 0 for one with at least one.
  uint32_t absent;
  char name[kNameSize];
  uint8_t emblem;
  char badgePath[kPathSize];
  uint8_t aiMode;
  uint8_t aiModeByAlert[4];
  uint8_t retreatLink;
};

// The single reserved byte after the two names moves the nested stats from offset 75 to 76, a
// multiple of four.
struct FacilityRecord {
  uint32_t absent;
  uint32_t owner;
  uint32_t initialOwner;
  uint32_t lost;
  uint32_t port;
  uint16_t garrison;
  uint8_t surrenderPercent;
  uint8_t hexX;
  uint8_t hexY;
  char mapName[kNameSize];
  char battleName[kNameSize];
  uint8_t reserved1;
  ClassStats stats;
  uint8_t keyMark;
  uint8_t winMark;
  uint8_t reserved2[2];
};

struct PriceStep {
  uint32_t price;
  uint8_t reaction;  // 0 plain, 1 near, 2 next to, 3 the best price, 4 end of the ladder
  uint8_t reserved[3];
};
using PriceLadder = PriceStep[kLadderSize][kLadderSize];

// Each ladder is 5 by 5 steps of 8 bytes, or 200 bytes, so 32 item kinds take 6400. With the
// leading flag word, buy therefore starts at 6404, and the whole record is 13060 bytes.
struct TradeRecord {
  uint32_t noPrices;
  PriceLadder sell[kItemKinds];
  PriceLadder buy[kItemKinds];
  uint32_t listedStock[kItemKinds];
  uint32_t stock[kItemKinds];
};

struct MapStateRecord {
  uint32_t flags;
  uint8_t phase;
  uint8_t subStep;
  uint8_t cursorX;
  uint8_t cursorY;
  uint8_t week;
  uint8_t alertLevel;
  uint8_t outcome;
  uint8_t supplyLevel;
  char stageTitle[kNameSize];
  uint8_t startX;
  uint8_t startY;
  uint8_t reserved;
};

// The unit and facility slots hold index + 1 of the record (0 = none),
// never addresses, so a stored request means the same after a load.
struct BattleRequest {
  uint8_t tileType;
  uint8_t reserved1[3];
  uint32_t linkExists[7];
  // Holds index + 1, so player unit 0 is stored as 1. Subtract one before indexing, and test for 0
  // first, since it would wrap to a huge index.
  uint32_t playerUnits[6];
  uint32_t enemyUnits[6];
  uint32_t facility;
  uint8_t enemyTargets[7];
  uint8_t reserved2;
};

// All records are embedded and none holds a pointer, which is what lets the block be saved and
// loaded as plain bytes. Any change in a count or a field size moves everything behind it and
// makes existing saves unreadable.
struct GameData {
  uint8_t epithet;
  uint8_t reserved1[3];
  int32_t funds;
  uint16_t enemyShipsSunk;
  uint8_t charasLost;
  uint8_t reserved2;
  uint32_t trades;
  uint32_t items[kItemKinds];
  // Indexed by item kind like items, so the two arrays must keep the same length and order.
  uint32_t itemsWeekStart[kItemKinds];
  uint32_t weeksHeld[kItemKinds];
  float buyPriceFactor;
  float affectionFactor;
  float moraleFactor;
  uint32_t clan;
  uint32_t smallPictureImported;
  uint32_t largePictureImported;
  char smallPicturePath[kPathSize];
  char largePicturePath[kPathSize];
  // GetClanName hands out a pointer to this field for clan 28, so the text must stay terminated.
  char clanName[kNameSize];
  uint8_t partnersSoFar;
  uint8_t reserved3[2];
  // 62 records of 56 bytes take 3472 bytes, which puts ownShips at 972 + 3472 = 4444, as asserted
  // below.
  CharaWork chara[kCharaCount];
  ShipData ownShips[kOwnShipCount];
  UnitRecord ownUnits[kOwnUnitCount];
  ShipData enemyShips[kEnemyShipCount];
  UnitRecord enemyUnits[kEnemyUnitCount];
  FacilityRecord facilities[kFacilityCount];
  TradeRecord merchants[kMerchantCount];
  // Same layout as merchants, so a whole array can be copied across. The two together take 261200
  // bytes, about three quarters of the block.
  TradeRecord merchantsWeekStart[kMerchantCount];
  MapStateRecord mapState;
  BattleRequest battle;
  uint8_t stage;
  uint8_t nextStage;
  uint8_t setupMap;
  uint8_t currentChara;
  // The five event arrays lie back to back, 163 bytes in all, ending where gallery starts at
  // 345119. Each is a separate member with its own length, so an index must not run from one into
  // the next.
  uint8_t events0[28];
  uint8_t events1[45];
  uint8_t events2[18];
  uint8_t events3[30];
  uint8_t events4[42];
  uint8_t gallery[kGalleryCount];
  uint8_t reserved4[6];
};

#pragma pack(pop)

// These checks stop the build when a layout changes. Not every field has its own offset check:
// swapping two neighbours of equal size, such as notJoined and lost, would still compile but
// misread existing saves.
static_assert(sizeof(U16Pair) == 4);
static_assert(sizeof(ClassStats) == 44);
static_assert(offsetof(ClassStats, strength) == 2 && offsetof(ClassStats, attackMaterial) == 6);
static_assert(offsetof(ClassStats, arms) == 10 && offsetof(ClassStats, size) == 16);
static_assert(offsetof(ClassStats, firepower) == 20 && offsetof(ClassStats, antiArmsFire) == 22);
static_assert(offsetof(ClassStats, cargo) == 24 && offsetof(ClassStats, production) == 36);
static_assert(sizeof(CharaWork) == 56);
static_assert(offsetof(CharaWork, name) == 8 && offsetof(CharaWork, space) == 34);
static_assert(offsetof(CharaWork, operation) == 36 && offsetof(CharaWork, morale) == 38);
static_assert(offsetof(CharaWork, affection) == 39 && offsetof(CharaWork, breakUpLevel) == 40);
static_assert(offsetof(CharaWork, currentPartner) == 44 && offsetof(CharaWork, formerPartner) == 48);
static_assert(offsetof(CharaWork, loverChance) == 52);
static_assert(sizeof(ShipData) == 344);
static_assert(offsetof(ShipData, captain) == 25 && offsetof(ShipData, absent) == 28);
static_assert(offsetof(ShipData, lost) == 32 && offsetof(ShipData, portrait) == 36);
static_assert(offsetof(ShipData, picturePath) == 37 && offsetof(ShipData, stats) == 300);
static_assert(sizeof(UnitRecord) == 316);
static_assert(offsetof(UnitRecord, lastLink) == 6 && offsetof(UnitRecord, hexX) == 7);
static_assert(offsetof(UnitRecord, targetX) == 9 && offsetof(UnitRecord, sizeTotal) == 12);
static_assert(offsetof(UnitRecord, withdrew) == 16 && offsetof(UnitRecord, absent) == 20);
static_assert(offsetof(UnitRecord, name) == 24 && offsetof(UnitRecord, emblem) == 49);
static_assert(offsetof(UnitRecord, badgePath) == 50 && offsetof(UnitRecord, aiMode) == 310);
static_assert(offsetof(UnitRecord, aiModeByAlert) == 311 && offsetof(UnitRecord, retreatLink) == 315);
static_assert(sizeof(FacilityRecord) == 124);
static_assert(offsetof(FacilityRecord, port) == 16 && offsetof(FacilityRecord, garrison) == 20);
static_assert(offsetof(FacilityRecord, surrenderPercent) == 22 && offsetof(FacilityRecord, hexX) == 23);
static_assert(offsetof(FacilityRecord, mapName) == 25 && offsetof(FacilityRecord, battleName) == 50);
static_assert(offsetof(FacilityRecord, stats) == 76 && offsetof(FacilityRecord, keyMark) == 120);
static_assert(offsetof(FacilityRecord, winMark) == 121);
static_assert(sizeof(PriceStep) == 8);
static_assert(sizeof(TradeRecord) == 13060);
static_assert(offsetof(TradeRecord, sell) == 4 && offsetof(TradeRecord, buy) == 6404);
static_assert(offsetof(TradeRecord, listedStock) == 12804 && offsetof(TradeRecord, stock) == 12932);
static_assert(sizeof(MapStateRecord) == 40);
static_assert(offsetof(MapStateRecord, phase) == 4 && offsetof(MapStateRecord, week) == 8);
static_assert(offsetof(MapStateRecord, supplyLevel) == 11 && offsetof(MapStateRecord, stageTitle) == 12);
static_assert(offsetof(MapStateRecord, startX) == 37);
static_assert(sizeof(BattleRequest) == 92);
static_assert(offsetof(BattleRequest, linkExists) == 4 && offsetof(BattleRequest, playerUnits) == 32);
static_assert(offsetof(BattleRequest, enemyUnits) == 56 && offsetof(BattleRequest, facility) == 80);
static_assert(offsetof(BattleRequest, enemyTargets) == 84);
// The total also covers the trailing reserved bytes, so a field added at the end must be taken out
// of reserved4 to keep the file size.
static_assert(sizeof(GameData) == 345140);
static_assert(offsetof(GameData, funds) == 4 && offsetof(GameData, enemyShipsSunk) == 8);
static_assert(offsetof(GameData, charasLost) == 10 && offsetof(GameData, trades) == 12);
static_assert(offsetof(GameData, items) == 16 && offsetof(GameData, itemsWeekStart) == 144);
static_assert(offsetof(GameData, weeksHeld) == 272 && offsetof(GameData, buyPriceFactor) == 400);
static_assert(offsetof(GameData, clan) == 412 && offsetof(GameData, smallPictureImported) == 416);
static_assert(offsetof(GameData, smallPicturePath) == 424 && offsetof(GameData, largePicturePath) == 684);
static_assert(offsetof(GameData, clanName) == 944 && offsetof(GameData, partnersSoFar) == 969);
static_assert(offsetof(GameData, chara) == 972 && offsetof(GameData, ownShips) == 4444);
static_assert(offsetof(GameData, ownUnits) == 23364 && offsetof(GameData, enemyShips) == 25260);
static_assert(offsetof(GameData, enemyUnits) == 74796 && offsetof(GameData, facilities) == 82380);
static_assert(offsetof(GameData, merchants) == 83620 && offsetof(GameData, merchantsWeekStart) == 214220);
static_assert(offsetof(GameData, mapState) == 344820 && offsetof(GameData, battle) == 344860);
static_assert(offsetof(GameData, stage) == 344952 && offsetof(GameData, currentChara) == 344955);
static_assert(offsetof(GameData, events0) == 344956 && offsetof(GameData, events1) == 344984);
static_assert(offsetof(GameData, events2) == 345029 && offsetof(GameData, events3) == 345047);
static_assert(offsetof(GameData, events4) == 345077 && offsetof(GameData, gallery) == 345119);
