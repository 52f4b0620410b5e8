/*
 * Looks up and edits the campaign record in place. Nearly every function fetches the record
 * through CampaignData, bounds-checks an index for the given side and then works on the record
 * itself, so returned pointers point into it and live only as long as it does. Relations are
 * stored as indices: a ship holds its captain's character index and a unit holds its ships'
 * indices, so going from a character to its unit takes two searches. Failed lookups pass kNone or
 * null down such chains. A record must be bound or a source installed first, or the functions
 * return their empty results.
 */
#include "gamedata/game_data_access.h"
#include "platform/result.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/save_files.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/sjis.h"

namespace {
// Takes precedence over g_source; while it is set, the source is not called. The record is not
// owned here.
GameData* g_bound = nullptr;

constexpr uint32_t kSidePlayer = 1, kSideEnemy = 0;
constexpr uint32_t kFirstPartner = 2, kLastPartner = 9;
// Entry in events3 for partners 2 to 9, indexed by chara - kFirstPartner: character 5 uses
// position 3, entry 13.
constexpr uint32_t kPartnerCounter[8] = {3, 6, 9, 13, 17, 21, 25, 29};
// Must stay in the same order as the pointers in EventArray, since Counter bounds an entry with
// these sizes before indexing those arrays.
constexpr uint32_t kEventSizes[kEventArrayCount] = {28, 45, 18, 30, 42};
// Counters are single bytes, so stopping at 255 keeps an increment from wrapping to 0.
constexpr uint8_t kCounterCap = 255;

// The position in this list is the index into the record's gallery flags, so reordering names
// would change what stored flags mean.
const char* const kGalleryNames[kGalleryCount] = {"bg201", "bg202", "bg203", "bg204", "bg205",
                                                   "bg206", "bg212", "bg300", "bg301", "bg302",
                                                   "bg303", "bg304", "bg305", "bg306", "bg307"};

// Character index ranges and the first code of each.
struct CodeRange {
  // Both ends are inclusive, and codes run consecutively from firstCode.
  uint32_t firstIndex, lastIndex;
  uint16_t firstCode;
};
// Indices 0 to 60 are covered without gaps, while codes have gaps: the sixth range starts at 503,
// so 500 to 502 match nothing.
constexpr CodeRange kCodeRanges[] = {{0, 1, 0},       {2, 9, 100},     {10, 20, 200}, {21, 39, 300},
                                     {40, 42, 400},   {43, 59, 503},   {60, 60, 600}};

bool Live(const CharaWork& c) { return c.notJoined == 0 && c.lost == 0; }
bool Live(const ShipData& s) { return s.absent == 0 && s.lost == 0; }

// An unknown side counts as having no ships, so index checks against it fail and search loops do
// not run.
uint32_t ShipCount(uint32_t side) { return side == kSidePlayer ? kOwnShipCount : side == kSideEnemy ? kEnemyShipCount : 0; }
uint32_t UnitCount(uint32_t side) { return side == kSidePlayer ? kOwnUnitCount : side == kSideEnemy ? kEnemyUnitCount : 0; }
// Anything but the player side yields the enemy array, so callers must check the index against
// ShipCount first; that is what rejects an unknown side.
ShipData* Ships(GameData& d, uint32_t side) { return side == kSidePlayer ? d.ownShips : d.enemyShips; }
UnitRecord* Units(GameData& d, uint32_t side) { return side == kSidePlayer ? d.ownUnits : d.enemyUnits; }

// Sums of a stored value and a caller's delta are taken in 64 bits: a
// script's delta may be anything a signed 32-bit value holds.
int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : int32_t(v); }

// The partner record of chara 2..9 when it is present, else null.
CharaWork* PresentPartnerCandidate(uint32_t chara) {
  // A non-null result also guarantees that chara - kFirstPartner is a valid position in
  // kPartnerCounter.
  if (chara < kFirstPartner || chara > kLastPartner || !IsCharaPresent(chara)) return nullptr;
  return GetCharaWork(chara, kSidePlayer);
}

// Lengths are compared first, so a name that is merely the beginning of another is not equal to
// it.
bool SameText(const char* a, const char* b, size_t cap) {
  size_t la = plat::BoundedLen(a, cap), lb = plat::BoundedLen(b, cap);
  return la == lb && std::memcmp(a, b, la) == 0;
}

// Player trade -1 gives null here, so callers have to handle the player separately.
TradeRecord* Merchant(GameData& d, int32_t trade, bool weekStart) {
  if (trade < 0 || trade >= int32_t(kMerchantCount)) return nullptr;
  return weekStart ? &d.merchantsWeekStart[trade] : &d.merchants[trade];
}
}  // namespace

// The application's current campaign record, installed at start-up.
static GameData* (*g_source)() = nullptr;

GameData* CampaignData() {
  if (g_bound) return g_bound;
  return g_source ? g_source() : nullptr;
}
void SetCampaignDataSource(GameData* (*source)()) { g_source = source; }
// Binding null removes the bound record, and CampaignData returns to the installed source.
void BindGameData(GameData* data) { g_bound = data; }

// ---- Records by index ----

CharaWork* GetCharaWork(uint32_t index, uint32_t side) {
  GameData* d = CampaignData();
  if (!d) return nullptr;
  // The index is ignored: all enemy ships share one captain record.
  if (side == kSideEnemy) return &d->chara[kEnemyCaptain];
  if (side != kSidePlayer || index >= kPlayerCharaCount) return nullptr;
  return &d->chara[index];
}

const char* GetCharaName(uint32_t index) {
  GameData* d = CampaignData();
  return d && index < kCharaCount ? d->chara[index].name : nullptr;
}

ShipData* GetShipData(uint32_t index, uint32_t side) {
  GameData* d = CampaignData();
  return d && index < ShipCount(side) ? &Ships(*d, side)[index] : nullptr;
}

UnitRecord* GetUnitRecord(uint32_t index, uint32_t side) {
  GameData* d = CampaignData();
  return d && index < UnitCount(side) ? &Units(*d, side)[index] : nullptr;
}

FacilityRecord* GetFacilityRecord(uint32_t index) {
  GameData* d = CampaignData();
  return d && index < kFacilityCount ? &d->facilities[index] : nullptr;
}

uint32_t CharaWorkToIndex(const CharaWork* record, uint32_t side) {
  GameData* d = CampaignData();
  if (!record || !d) return kNone;
  // Mirrors GetCharaWork: any non-null record on the enemy side maps to the shared captain,
  // without comparing addresses.
  if (side == kSideEnemy) return kEnemyCaptain;
  for (uint32_t i = 0; i < kCharaCount; ++i)
    if (record == &d->chara[i]) return i;
  return kNone;
}

uint32_t ShipDataToIndex(const ShipData* record, uint32_t side) {
  GameData* d = CampaignData();
  if (!record || !d) return kNone;
  // Compares addresses instead of subtracting pointers, so a copy of a ship held outside the
  // record gives kNone rather than a meaningless index.
  for (uint32_t i = 0; i < ShipCount(side); ++i)
    if (record == &Ships(*d, side)[i]) return i;
  return kNone;
}

uint32_t UnitRecordToIndex(const UnitRecord* record, uint32_t side) {
  GameData* d = CampaignData();
  if (!record || !d) return kNone;
  for (uint32_t i = 0; i < UnitCount(side); ++i)
    if (record == &Units(*d, side)[i]) return i;
  return kNone;
}

uint32_t FacilityRecordToIndex(const FacilityRecord* record) {
  GameData* d = CampaignData();
  // "None" is kFacilityCount here, not kNone; SetBattleRequestFacility tests for it with >=.
  if (!record || !d) return kFacilityCount;
  for (uint32_t i = 0; i < kFacilityCount; ++i)
    if (record == &d->facilities[i]) return i;
  return kFacilityCount;
}

// ---- Battle request references ----

UnitRecord* GetBattleRequestUnit(uint32_t slot, uint32_t side) {
  GameData* d = CampaignData();
  if (!d || slot >= 6) return nullptr;
  uint32_t ref = side == kSidePlayer ? d->battle.playerUnits[slot] : d->battle.enemyUnits[slot];
  // A stored 3 means record 2. An unknown side reads an enemy slot above but still ends in null,
  // because its unit count is 0.
  return ref == 0 ? nullptr : GetUnitRecord(ref - 1, side);
}

FacilityRecord* GetBattleRequestFacility() {
  GameData* d = CampaignData();
  if (!d || d->battle.facility == 0) return nullptr;
  return GetFacilityRecord(d->battle.facility - 1);
}

void SetBattleRequestUnit(uint32_t slot, uint32_t side, const UnitRecord* unit) {
  GameData* d = CampaignData();
  // The side has to be checked here because the write below would treat any unknown side as the
  // enemy.
  if (!d || slot >= 6 || (side != kSidePlayer && side != kSideEnemy)) return;
  uint32_t index = UnitRecordToIndex(unit, side);
  // A null unit, or one that is not in this side's array, empties the slot.
  uint32_t ref = index == kNone ? 0 : index + 1;
  (side == kSidePlayer ? d->battle.playerUnits : d->battle.enemyUnits)[slot] = ref;
}

void SetBattleRequestFacility(const FacilityRecord* facility) {
  GameData* d = CampaignData();
  if (!d) return;
  uint32_t index = FacilityRecordToIndex(facility);
  d->battle.facility = index >= kFacilityCount ? 0 : index + 1;
}

// ---- Characters, ships and units ----

uint32_t FindShipIndexOfChara(uint32_t chara, uint32_t side) {
  GameData* d = CampaignData();
  // 255 is the captain byte of a ship without one: "none" has no ship.
  if (!d || chara >= kNone) return kNone;
  // If several ships name the same captain, the lowest ship index wins.
  for (uint32_t i = 0; i < ShipCount(side); ++i)
    if (Ships(*d, side)[i].captain == chara) return i;
  return kNone;
}

// Passes a failed search straight on, relying on kNone lying beyond the ship count so that
// GetShipData returns null.
ShipData* GetShipOfChara(uint32_t chara, uint32_t side) { return GetShipData(FindShipIndexOfChara(chara, side), side); }
uintptr_t LookupShipOfChara(uint32_t chara, uint32_t side) { return reinterpret_cast<uintptr_t>(GetShipOfChara(chara, side)); }

// Returns the stored captain byte for either side. For the enemy's shared captain index use
// GetCaptainIndexOfShip, which replaces that byte with kEnemyCaptain.
uint32_t GetCaptainIndex(uint32_t ship, uint32_t side) {
  ShipData* s = GetShipData(ship, side);
  return s ? s->captain : kNone;
}

CharaWork* GetCaptainOfShipIndex(uint32_t ship, uint32_t side) {
  // The enemy's shared captain stands behind real enemy ships only.
  if (!GetShipData(ship, side)) return nullptr;
  // A player ship without a captain passes kNone, which GetCharaWork must reject by range; on the
  // enemy side the value does not matter.
  return GetCharaWork(GetCaptainIndex(ship, side), side);
}

CharaWork* GetCaptainOfShip(const ShipData* record, uint32_t side) {
  uint32_t ship = ShipDataToIndex(record, side);
  return ship == kNone ? nullptr : GetCaptainOfShipIndex(ship, side);
}

uint32_t GetCaptainIndexOfShip(const ShipData* record, uint32_t side) {
  uint32_t ship = ShipDataToIndex(record, side);
  if (ship == kNone) return kNone;
  return side == kSideEnemy ? kEnemyCaptain : GetCaptainIndex(ship, side);
}

uint32_t GetUnitIndexOfShip(uint32_t ship, uint32_t side) {
  GameData* d = CampaignData();
  // Rejecting kNone lets GetUnitIndexOfChara hand over the result of a failed ship search
  // unchecked.
  if (!d || ship == kNone || ship >= ShipCount(side)) return kNone;
  for (uint32_t u = 0; u < UnitCount(side); ++u)
    for (uint32_t k = 0; k < kUnitShipSlots; ++k)
      if (Units(*d, side)[u].ships[k] == ship) return u;
  return kNone;
}

uint32_t GetUnitIndexOfChara(uint32_t chara, uint32_t side) { return GetUnitIndexOfShip(FindShipIndexOfChara(chara, side), side); }
UnitRecord* GetUnitOfChara(uint32_t chara, uint32_t side) { return GetUnitRecord(GetUnitIndexOfChara(chara, side), side); }
UnitRecord* GetUnitOfShip(uint32_t ship, uint32_t side) { return GetUnitRecord(GetUnitIndexOfShip(ship, side), side); }

// A result of 0 means either class 0 or no ship; use GetShipOfChara when the difference matters.
uint32_t GetShipClassOfChara(uint32_t chara, uint32_t side) {
  ShipData* s = GetShipOfChara(chara, side);
  return s ? s->stats.classIndex : 0;
}

const char* GetUnitNameOfChara(uint32_t chara, uint32_t side) {
  UnitRecord* u = GetUnitOfChara(chara, side);
  return u ? u->name : nullptr;
}

// Both characters must be present, each commanding a live ship in a unit that is not absent.
// Positions are compared rather than units, so two different units on the same hex count as
// together.
uint32_t AreCharasTogether(uint32_t a, uint32_t b) {
  UnitRecord* units[2] = {};
  uint32_t charas[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    CharaWork* c = GetCharaWork(charas[i], kSidePlayer);
    if (!c || !Live(*c)) return 0;
    ShipData* s = GetShipOfChara(charas[i], kSidePlayer);
    if (!s || !Live(*s)) return 0;
    units[i] = GetUnitOfChara(charas[i], kSidePlayer);
    if (!units[i] || units[i]->absent != 0) return 0;
  }
  return units[0]->hexX == units[1]->hexX && units[0]->hexY == units[1]->hexY ? 1 : 0;
}

// ---- Character codes ----

uint32_t CharaCodeToIndex(uint16_t code) {
  for (const CodeRange& r : kCodeRanges) {
    uint32_t n = r.lastIndex - r.firstIndex;
    // Code 505 falls in the range starting at 503 with n = 16, giving 43 + (505 - 503) = 45.
    if (code >= r.firstCode && code <= r.firstCode + n) return r.firstIndex + (code - r.firstCode);
  }
  return kNone;
}

uint16_t CharaIndexToCode(uint32_t index) {
  // The inverse of CharaCodeToIndex: index 12 lies in the range starting at 10, giving 200 + 2 =
  // 202.
  for (const CodeRange& r : kCodeRanges)
    if (index >= r.firstIndex && index <= r.lastIndex) return uint16_t(r.firstCode + (index - r.firstIndex));
  return 0xFFFF;
}

// ---- Characters and partners ----

uint32_t IsCharaPresent(uint32_t chara) {
  CharaWork* c = GetCharaWork(chara, kSidePlayer);
  return c && Live(*c) ? 1 : 0;
}

CharaWork* JoinChara(uint32_t chara) {
  CharaWork* c = GetCharaWork(chara, kSidePlayer);
  // Only the joining flag is cleared; a character marked lost still fails IsCharaPresent
  // afterwards.
  if (c) c->notJoined = 0;
  return c;
}

uint32_t IsCurrentPartner(uint32_t chara) {
  CharaWork* c = PresentPartnerCandidate(chara);
  return c && c->currentPartner ? 1 : 0;
}

uint32_t IsFormerPartner(uint32_t chara) {
  CharaWork* c = PresentPartnerCandidate(chara);
  return c && c->formerPartner ? 1 : 0;
}

// SetPartner ends other present partnerships before starting one, so the first match is enough. A
// partner who is marked lost is not found, because IsCurrentPartner requires presence.
uint32_t FindCurrentPartner() {
  for (uint32_t c = kFirstPartner; c <= kLastPartner; ++c)
    if (IsCurrentPartner(c)) return c;
  return kNone;
}

// Returns 1 only when the partnership actually changed. A character moves from neither flag to
// current and then to former, and the former flag blocks a restart until ClearFormerPartner
// removes it.
uint32_t SetPartner(uint32_t chara, uint32_t on) {
  CharaWork* c = PresentPartnerCandidate(chara);
  GameData* d = CampaignData();
  if (!c || !d) return 0;
  if (on) {
    if (c->formerPartner || c->currentPartner) return 0;
    // The previous partner is ended through the "off" path, which sets the former flag. That path
    // does not loop, so the recursion goes one level deep.
    for (uint32_t other = kFirstPartner; other <= kLastPartner; ++other)
      if (other != chara && IsCurrentPartner(other)) SetPartner(other, 0);
    c->currentPartner = 1;
    // Counts partnerships begun, up to 255; ending one leaves the count unchanged.
    if (d->partnersSoFar < 255) ++d->partnersSoFar;
    return 1;
  }
  if (!c->currentPartner) return 0;
  c->currentPartner = 0;
  c->formerPartner = 1;
  return 1;
}

// Makes a former partner eligible again and takes that partnership back out of partnersSoFar. A
// current partner is refused, so the partnership has to be ended first.
uint32_t ClearFormerPartner(uint32_t chara) {
  CharaWork* c = PresentPartnerCandidate(chara);
  GameData* d = CampaignData();
  if (!c || !d || c->currentPartner) return 0;
  if (c->formerPartner) {
    c->formerPartner = 0;
    if (d->partnersSoFar > 0) --d->partnersSoFar;
  }
  // Reset even if the former flag was not set. Entries go up to 29, the last one in the 30-entry
  // events3.
  d->events3[kPartnerCounter[chara - kFirstPartner]] = 0;
  return 1;
}

int32_t EndPartnershipIfLow() {
  uint32_t p = FindCurrentPartner();
  if (p == kNone) return -1;
  CharaWork* c = GetCharaWork(p, kSidePlayer);
  // Equal values keep the partnership: with a breakUpLevel of 40, affection 40 stays and 39 ends
  // it. The record is non-null because FindCurrentPartner returns only present characters.
  if (c->affection >= c->breakUpLevel) return -1;
  SetPartner(p, 0);
  return int32_t(p);
}

// The first pass finds the highest affection and the second collects everyone who reaches it, with
// a minimum of 60. Affections of 70, 70 and 65 leave two candidates tied at 70; a best of 55
// leaves none and returns kNone.
uint32_t PickPartnerCandidate() {
  GameData* d = CampaignData();
  if (!d) return kNone;
  uint32_t highest = 0;
  // Character 1 competes here although SetPartner accepts only 2 to 9, so callers can receive 1.
  for (uint32_t c = 1; c <= kLastPartner; ++c)
    if (IsCharaPresent(c) && d->chara[c].affection > highest) highest = d->chara[c].affection;
  uint32_t threshold = highest > 60 ? highest : 60;
  // Nine places are enough for characters 1 to 9.
  uint32_t candidates[kLastPartner], count = 0;
  for (uint32_t c = 1; c <= kLastPartner; ++c)
    if (IsCharaPresent(c) && d->chara[c].affection >= threshold) candidates[count++] = c;
  if (count == 0) return kNone;
  if (count == 1) return candidates[0];
  plat::Srand(plat::ClockMs());
  // The cast makes the remainder non-negative, so the index stays below count.
  return candidates[uint32_t(plat::Rand()) % count];
}

uint32_t GetLostCharaCount() {
  GameData* d = CampaignData();
  return d ? d->charasLost : 0;
}

uint32_t GetCurrentChara() {
  GameData* d = CampaignData();
  return d ? d->currentChara : kNone;
}

void SetCurrentChara(uint32_t chara) {
  // Stored as one byte, so only the low eight bits of the argument survive.
  if (GameData* d = CampaignData()) d->currentChara = uint8_t(chara);
}

// ---- Fleet organisation queries ----

uint32_t GetAvailableCharas(uint8_t* out) {
  uint32_t n = 0;
  // Character 1 is left out even when present. The output is in ascending index order.
  for (uint32_t c = 0; c < kPlayerCharaCount; ++c)
    if (c != 1 && IsCharaPresent(c)) out[n++] = uint8_t(c);
  return n;
}

uint32_t GetAvailablePartnerCharas(uint8_t* out) {
  uint32_t n = 0;
  for (uint32_t c = kFirstPartner; c <= kLastPartner; ++c)
    if (IsCharaPresent(c)) out[n++] = uint8_t(c);
  return n;
}

uint32_t GetAvailableShips(uint32_t category, uint8_t* out) {
  // Category of each player ship class 0..7.
  constexpr uint32_t kCategoryOfClass[8] = {0, 0, 1, 2, 2, 3, 4, 5};
  GameData* d = CampaignData();
  if (!d) return 0;
  uint32_t n = 0;
  for (uint32_t i = 0; i < kOwnShipCount; ++i) {
    const ShipData& s = d->ownShips[i];
    if (!Live(s)) continue;
    uint32_t cls = s.stats.classIndex;
    // Classes of 8 and above are listed under every category; testing for them first also keeps
    // the table index in range.
    if (cls >= 8 || kCategoryOfClass[cls] == category) out[n++] = uint8_t(i);
  }
  return n;
}

// ---- Adjusters ----

int32_t AdjustCharaStats(uint32_t chara, int32_t dSpace, int32_t dOperation, int32_t dMorale, int32_t dAffection) {
  CharaWork* c = GetCharaWork(chara, kSidePlayer);
  if (!c) return -3;
  // Not joined is reported ahead of lost when both flags are set.
  if (c->notJoined) return -1;
  if (c->lost) return -2;
  // A zero delta leaves the field untouched, so it does not pull an out-of-range stored value into
  // range. Otherwise 990 + 20 becomes 999 and 5 - 10 becomes 0.
  if (dSpace) c->space = uint16_t(Clamp(int64_t(c->space) + dSpace, 0, 999));
  if (dOperation) c->operation = uint16_t(Clamp(int64_t(c->operation) + dOperation, 0, 999));
  if (dMorale) c->morale = uint8_t(Clamp(int64_t(c->morale) + dMorale, 0, 99));
  if (dAffection) c->affection = uint8_t(Clamp(int64_t(c->affection) + dAffection, 0, 99));
  return 0;
}

int32_t AdjustShipValues(uint32_t ship, int32_t d0, int32_t d1, int32_t d2) {
  ShipData* s = GetShipData(ship, kSidePlayer);
  if (!s) return -3;
  if (s->absent) return -1;
  if (s->lost) return -2;
  // Only the current half of each pair changes, limited by its own maximum: 80 of 100 plus 30
  // gives 100. The order must match the deltas below.
  U16Pair* pairs[3] = {&s->stats.strength, &s->stats.attackMaterial, &s->stats.arms};
  int32_t deltas[3] = {d0, d1, d2};
  for (int k = 0; k < 3; ++k)
    if (deltas[k]) pairs[k]->cur = uint16_t(Clamp(int64_t(pairs[k]->cur) + deltas[k], 0, pairs[k]->max));
  return 0;
}

// ---- Inventory ----

namespace {
// The live count of an item and its week-start copy, the player's or a
// merchant's; false when the trade names neither.
bool ItemCounts(GameData& d, uint32_t item, int32_t trade, uint32_t** live, uint32_t** copy) {
  // The player is tested first because Merchant rejects negative trades. Callers must already have
  // checked item against kItemKinds, and the output pointers are left unset on failure.
  if (trade == kPlayerTrade) {
    *live = &d.items[item];
    *copy = &d.itemsWeekStart[item];
  } else if (TradeRecord* m = Merchant(d, trade, false)) {
    *live = &m->stock[item];
    *copy = &Merchant(d, trade, true)->stock[item];
  } else {
    return false;
  }
  return true;
}
}  // namespace

uint32_t AddItem(uint32_t item, int32_t trade) {
  GameData* d = CampaignData();
  if (!d || item >= kItemKinds) return plat::kFail;
  uint32_t* live = nullptr;
  uint32_t* copy = nullptr;
  if (!ItemCounts(*d, item, trade, &live, &copy)) return plat::kFail;
  // Both counts rise together, so the difference between now and the week start is kept: 5 and 3
  // become 6 and 4. Each stops at 255 on its own.
  if (*live < 255) ++*live;
  if (*copy < 255) ++*copy;
  return 0;
}

uint32_t RemoveItem(uint32_t item, int32_t trade, uint32_t copyOnly) {
  GameData* d = CampaignData();
  if (!d || item >= kItemKinds) return plat::kFail;
  uint32_t* live = nullptr;
  uint32_t* copy = nullptr;
  if (!ItemCounts(*d, item, trade, &live, &copy)) return plat::kFail;
  // With copyOnly set, the live count and weeksHeld stay as they are and only the week-start copy
  // drops.
  if (!copyOnly) {
    if (*live > 0) --*live;
    // Once the player holds none of an item, its holding time starts again from 0. Merchants have
    // no such value here.
    if (trade == kPlayerTrade && *live == 0) d->weeksHeld[item] = 0;
  }
  if (*copy > 0) --*copy;
  return 0;
}

// Counts of 2, 0 and 1 for the first three kinds produce 0, 0, 2. The return value is the number
// of entries written.
uint32_t ExpandItemCounts(const uint32_t counts[kItemKinds], uint32_t* out, uint32_t capacity) {
  if (!counts || !out) return 0;
  uint32_t n = 0;
  for (uint32_t k = 0; k < kItemKinds; ++k)
    for (uint32_t i = 0; i < counts[k]; ++i) {
      // Checked before each write, so a full buffer cuts the list short; a result equal to
      // capacity may therefore be incomplete.
      if (n >= capacity) return n;
      out[n++] = k;
    }
  return n;
}

// ---- Story counters ----

uint32_t EventArraySize(uint32_t array) { return array < kEventArrayCount ? kEventSizes[array] : 0; }

uint8_t* EventArray(GameData& data, uint32_t array) {
  uint8_t* arrays[kEventArrayCount] = {data.events0, data.events1, data.events2, data.events3, data.events4};
  return array < kEventArrayCount ? arrays[array] : nullptr;
}

namespace {
uint8_t* Counter(uint32_t array, uint32_t entry) {
  GameData* d = CampaignData();
  // A bad array has size 0, so every entry fails here and the null from EventArray never has an
  // offset added to it.
  if (!d || entry >= EventArraySize(array)) return nullptr;
  return EventArray(*d, array) + entry;
}
}  // namespace

// Returns 1 whenever the counter exists, even if it was already at the cap and did not change.
uint32_t IncEventCounter(uint32_t array, uint32_t entry) {
  uint8_t* c = Counter(array, entry);
  if (!c) return 0;
  if (*c < kCounterCap) ++*c;
  return 1;
}

uint32_t GetEventCounter(uint32_t array, uint32_t entry) {
  uint8_t* c = Counter(array, entry);
  // A bad array or entry reads as 0, the same as a counter that was never raised.
  return c ? *c : 0;
}

uint32_t TestEventCounter(uint32_t array, uint32_t entry) { return GetEventCounter(array, entry) ? 1 : 0; }

uint32_t ClearEventCounter(uint32_t array, uint32_t entry) {
  uint8_t* c = Counter(array, entry);
  if (!c) return 0;
  *c = 0;
  return 1;
}

// ---- Names and texts ----

uint32_t IsNameInUse(const char* name, const char* ownName) {
  // Null and empty names are reported as in use, so the caller refuses them the same way as
  // duplicates.
  if (!name || !name[0]) return 1;
  size_t len = plat::BoundedLen(name, kNameSize);
  bool allSpaces = true;
  // The bytes 0x81 0x40 are the Shift-JIS full-width space. Only whole pairs are examined, so a
  // one-byte name has none to disprove allSpaces and is refused as well.
  for (size_t pair = 0; pair < len / 2; ++pair)
    if (uint8_t(name[2 * pair]) != 0x81 || uint8_t(name[2 * pair + 1]) != 0x40) allSpaces = false;
  if (allSpaces) return 1;
  const char* own = ownName ? ownName : "";
  // Must come before the searches below, because the record being renamed still holds its old name
  // and would match itself. This also lets an existing reserved name be kept.
  if (SameText(name, own, kNameSize)) return 0;
  for (uint32_t i = 0; i < kReservedNameCount; ++i)
    if (SameText(name, ReservedName(i), kNameSize)) return 1;
  GameData* d = CampaignData();
  // Without a campaign record only the reserved names can clash.
  if (!d) return 0;
  // Player units and ships share one set of names; enemy names are not compared.
  for (const UnitRecord& u : d->ownUnits)
    if (SameText(name, u.name, kNameSize)) return 1;
  for (const ShipData& s : d->ownShips)
    if (SameText(name, s.name, kNameSize)) return 1;
  return 0;
}

const char* GetEpithetText() {
  GameData* d = CampaignData();
  return d ? EpithetText(d->epithet) : nullptr;
}

// ---- Pictures ----

void MarkPictureSeen(const char* name) {
  GameData* d = CampaignData();
  if (!d || !name) return;
  // The match is exact, without folder or extension: "bg203" sets flag 2, and unlisted names are
  // ignored.
  for (uint32_t n = 0; n < kGalleryCount; ++n)
    if (std::strcmp(name, kGalleryNames[n]) == 0) {
      d->gallery[n] = 1;
      return;
    }
}

// Writes the indices of seen pictures, not their flags: if only 0 and 6 are seen, out receives 0,
// 6 and count 2. A null out gives a count of 0.
void GetSeenPictures(uint32_t* out, uint32_t* count) {
  GameData* d = CampaignData();
  uint32_t n = 0;
  if (d && out)
    for (uint32_t i = 0; i < kGalleryCount; ++i)
      if (d->gallery[i]) out[n++] = i;
  if (count) *count = n;
}

plat::Texture* GetShipPortrait(uint32_t ship, PortraitSize* outSize) {
  ShipData* s = GetShipData(ship, kSidePlayer);
  if (!s) return nullptr;
  plat::Texture* texture = nullptr;
  if (s->portrait == kImportedPicture) {
    // The path comes from the record, so it must pass the saved-picture check before it is loaded;
    // otherwise the texture stays null.
    if (IsSavedPicturePath(s->picturePath, kPathSize)) texture = EntryTexture(s->picturePath);
  } else {
    char member[32];
    // Portrait 7 becomes sys\fs007.png inside the archive.
    std::snprintf(member, sizeof member, "sys\\fs%03d.png", unsigned(s->portrait));
    texture = EntryTexture(member, "data\\data.vlt");
  }
  // Filled in even when no texture was found, but not when the ship index is bad, so callers
  // should test the returned pointer.
  if (outSize) *outSize = PortraitSize{64, 64, 64.0f, 64.0f};
  return texture;
}

// Has to run before code that expects terminated strings reads a loaded record. Fields are handled
// one by one, so a new text field needs its own cut call here.
void TerminateGameDataTexts(GameData& d) {
  auto cut = [](char* field, size_t cap) {
    // Passing cap - 1 as the limit reserves the last byte of the field for the terminator.
    size_t keep = plat::SjisCutLength(std::string_view(field, plat::BoundedLen(field, cap)), cap - 1);
    // Clears the whole rest of the field, not just one byte, so nothing from the file remains
    // behind the text.
    std::memset(field + keep, 0, cap - keep);
  };
  cut(d.smallPicturePath, kPathSize);
  cut(d.largePicturePath, kPathSize);
  cut(d.clanName, kNameSize);
  for (CharaWork& c : d.chara) cut(c.name, kNameSize);
  for (ShipData& s : d.ownShips) {
    cut(s.name, kNameSize);
    cut(s.picturePath, kPathSize);
  }
  for (ShipData& s : d.enemyShips) {
    cut(s.name, kNameSize);
    cut(s.picturePath, kPathSize);
  }
  for (UnitRecord& u : d.ownUnits) {
    cut(u.name, kNameSize);
    cut(u.badgePath, kPathSize);
  }
  for (UnitRecord& u : d.enemyUnits) {
    cut(u.name, kNameSize);
    cut(u.badgePath, kPathSize);
  }
  for (FacilityRecord& f : d.facilities) {
    cut(f.mapName, kNameSize);
    cut(f.battleName, kNameSize);
  }
  cut(d.mapState.stageTitle, kNameSize);
}

// ---- Shuffling ----

void ShuffleArray(uint32_t* values, uint32_t count) {
  if (!values || count == 0) return;
  plat::Srand(plat::ClockMs());
  std::vector<uint32_t> out(count);
  std::vector<bool> taken(count, false);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t slot = uint32_t(plat::Rand()) % count;
    uint32_t at = slot;
    while (at < count && taken[at]) ++at;
    // The search from 0 needs no bound: fewer than count slots are taken while a value is still
    // being placed, so a free one exists.
    if (at == count)
      for (at = 0; taken[at]; ++at) {
      }
    taken[at] = true;
    out[at] = values[i];
  }
  // Copied back only at the end, because values is still being read while out is filled.
  std::memcpy(values, out.data(), count * sizeof(uint32_t));
}
