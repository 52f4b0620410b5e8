// The campaign's access functions: records by index and side, the
// relations between characters, ships and units, bounded adjusters,
// items, partners, story counters, names and fixed texts. They keep no
// state: each call works on the GameData of the current scene (or the
// record bound with BindGameData). Side 1 is the player, 0 the enemy.
// A bad index gives null, 255 (or the value named below), never a crash.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/save_files.h"  // IsSavedPicturePath
#include "gamedata/game_data.h"

namespace plat {
class Texture;
}

// The GameData the functions below work on: the bound record when one is
// bound (tools and tests), else the current scene's; null when neither.
GameData* CampaignData();
void BindGameData(GameData* data);
// Where the current scene's record comes from: the application installs
// it at start-up (this layer knows no scenes).
void SetCampaignDataSource(GameData* (*source)());

// ---- Records by index ----
CharaWork* GetCharaWork(uint32_t index, uint32_t side);
const char* GetCharaName(uint32_t index);  // the record's 25-byte field; null for 62 and above
ShipData* GetShipData(uint32_t index, uint32_t side);
UnitRecord* GetUnitRecord(uint32_t index, uint32_t side);
FacilityRecord* GetFacilityRecord(uint32_t index);
uint32_t CharaWorkToIndex(const CharaWork* record, uint32_t side);
uint32_t ShipDataToIndex(const ShipData* record, uint32_t side);
uint32_t UnitRecordToIndex(const UnitRecord* record, uint32_t side);
uint32_t FacilityRecordToIndex(const FacilityRecord* record);  // 10 for none

// ---- The battle request's references: index + 1 of the record, 0 none ----
// Slot 0..5 of the side's units in the battle hex; null for an empty slot
// or a stored value that names no record.
UnitRecord* GetBattleRequestUnit(uint32_t slot, uint32_t side);
FacilityRecord* GetBattleRequestFacility();
void SetBattleRequestUnit(uint32_t slot, uint32_t side, const UnitRecord* unit);
void SetBattleRequestFacility(const FacilityRecord* facility);

// ---- Characters, ships and units ----
uint32_t FindShipIndexOfChara(uint32_t chara, uint32_t side);
ShipData* GetShipOfChara(uint32_t chara, uint32_t side);
uintptr_t LookupShipOfChara(uint32_t chara, uint32_t side);
uint32_t GetCaptainIndex(uint32_t ship, uint32_t side);
CharaWork* GetCaptainOfShipIndex(uint32_t ship, uint32_t side);
CharaWork* GetCaptainOfShip(const ShipData* record, uint32_t side);
uint32_t GetCaptainIndexOfShip(const ShipData* record, uint32_t side);
uint32_t GetUnitIndexOfShip(uint32_t ship, uint32_t side);
uint32_t GetUnitIndexOfChara(uint32_t chara, uint32_t side);
UnitRecord* GetUnitOfChara(uint32_t chara, uint32_t side);
UnitRecord* GetUnitOfShip(uint32_t ship, uint32_t side);
uint32_t GetShipClassOfChara(uint32_t chara, uint32_t side);
const char* GetUnitNameOfChara(uint32_t chara, uint32_t side);
uint32_t AreCharasTogether(uint32_t a, uint32_t b);

// ---- Character codes ----
uint32_t CharaCodeToIndex(uint16_t code);  // 255 for an unknown code
uint16_t CharaIndexToCode(uint32_t index);  // 0xFFFF beyond 60

// ---- Characters and partners (partners are characters 2..9) ----
uint32_t IsCharaPresent(uint32_t chara);
CharaWork* JoinChara(uint32_t chara);
uint32_t IsCurrentPartner(uint32_t chara);
uint32_t IsFormerPartner(uint32_t chara);
uint32_t FindCurrentPartner();
uint32_t SetPartner(uint32_t chara, uint32_t on);
uint32_t ClearFormerPartner(uint32_t chara);
int32_t EndPartnershipIfLow();
uint32_t PickPartnerCandidate();
uint32_t GetLostCharaCount();
uint32_t GetCurrentChara();
void SetCurrentChara(uint32_t chara);

// ---- Fleet organisation queries; out must hold the largest result ----
constexpr uint32_t kMaxAvailableCharas = kPlayerCharaCount;
constexpr uint32_t kMaxAvailablePartners = 8;
constexpr uint32_t kMaxAvailableShips = kOwnShipCount;
uint32_t GetAvailableCharas(uint8_t* out);
uint32_t GetAvailablePartnerCharas(uint8_t* out);
uint32_t GetAvailableShips(uint32_t category, uint8_t* out);

// ---- Adjusters: 0 done, -1 not joined / absent, -2 lost, -3 no record ----
int32_t AdjustCharaStats(uint32_t chara, int32_t dSpace, int32_t dOperation, int32_t dMorale, int32_t dAffection);
int32_t AdjustShipValues(uint32_t ship, int32_t d0, int32_t d1, int32_t d2);

// ---- Inventory; trade -1 is the player, 0..9 a merchant ----
constexpr int32_t kPlayerTrade = -1;
uint32_t AddItem(uint32_t item, int32_t trade);
uint32_t RemoveItem(uint32_t item, int32_t trade, uint32_t copyOnly);
// Each item id repeated count times (kind 0 first), at most capacity entries.
uint32_t ExpandItemCounts(const uint32_t counts[kItemKinds], uint32_t* out, uint32_t capacity);

// ---- Story counters: arrays 0..4 of 28, 45, 18, 30, 42 entries ----
uint32_t IncEventCounter(uint32_t array, uint32_t entry);
uint32_t GetEventCounter(uint32_t array, uint32_t entry);
uint32_t TestEventCounter(uint32_t array, uint32_t entry);
uint32_t ClearEventCounter(uint32_t array, uint32_t entry);
uint32_t EventArraySize(uint32_t array);  // 0 for a bad array
uint8_t* EventArray(GameData& data, uint32_t array);

// ---- Names and texts (Shift-JIS) ----
uint32_t IsNameInUse(const char* name, const char* ownName);
const char* GetClanName(uint32_t clan);
const char* GetClanDescription(uint32_t clan, uint32_t line);  // a 32-byte field
const char* GetEpithetText();
constexpr uint32_t kClanCount = 29;  // 28 is the player-defined clan
constexpr uint32_t kReservedNameCount = 53;
const char* ReservedName(uint32_t i);
const char* EpithetText(uint32_t epithet);

// ---- Pictures ----
void MarkPictureSeen(const char* name);
void GetSeenPictures(uint32_t* out, uint32_t* count);  // out holds 15
struct PortraitSize {
  uint32_t width;
  uint32_t height;
  float texWidth;
  float texHeight;
};
plat::Texture* GetShipPortrait(uint32_t ship, PortraitSize* outSize);

// ---- Loaded records ----
// Puts a terminator at the end of every text field of a GameData that
// came from a file, so its texts can be read as C texts.
void TerminateGameDataTexts(GameData& data);

void ShuffleArray(uint32_t* values, uint32_t count);
