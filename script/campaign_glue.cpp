// Campaign glue: what the game commands may read and change of the
// campaign record, with the story's exemptions (character 1 keeps stats
// 0-2 and its ship, the player keeps stat 3) and caps.
#include "script/campaign_glue.h"

#include <cstdint>

#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "gamedata/new_game.h"
#include "script/scene_glue.h"
#include "script/script_vm.h"

namespace {

constexpr uint32_t kPlayer = 1;  // the player's side
constexpr uint32_t kStageCount = 7;
// Held in 64 bits so that sums are compared with it before they are narrowed to 32.
constexpr int64_t kScriptCap = 0x7FFFFFFF;
// Limits for AddMoney and AddVar10. The script commands ORB_AddMoney and ORB_AddVar10 clamp to the
// much larger kScriptCap instead.
constexpr uint32_t kScreenFundsCap = 99999;
constexpr uint32_t kScreenPointsCap = 99;

bool CharaOk(uint32_t c) { return c < kScriptCharaCount; }

// Ship class byte 0..7 -> group 0..5; 255 for a class outside them.
uint32_t ClassGroup(uint32_t cls) {
  // Classes 0 and 1 share group 0, and classes 3 and 4 share group 2; the other four have a group
  // each.
  constexpr uint8_t kGroup[8] = {0, 0, 1, 2, 2, 3, 4, 5};
  return cls < 8 ? kGroup[cls] : 255;
}

// Stats 0 and 1 are stored in 16 bits and stats 2 and 3 in 8, so both maxima fit their fields.
uint32_t StatMax(uint32_t stat) { return stat < 2 ? 999 : 99; }

uint32_t StatOf(const CharaWork& c, uint32_t stat) {
  switch (stat) {
    case 0: return c.space;
    case 1: return c.operation;
    case 2: return c.morale;
    // Any index above 2 lands here, so callers must check stat against kCharaStatCount first.
    default: return c.affection;
  }
}

void SetStat(CharaWork& c, uint32_t stat, uint32_t v) {
  switch (stat) {
    // The casts here drop high bits silently, so the value must already be capped by StatMax.
    case 0: c.space = uint16_t(v); break;
    case 1: c.operation = uint16_t(v); break;
    case 2: c.morale = uint8_t(v); break;
    default: c.affection = uint8_t(v); break;
  }
}

bool Exempt(uint32_t chara, uint32_t stat) { return (chara == 1 && stat <= 2) || (chara == 0 && stat == 3); }

// The character's record when present.
CharaWork* Present(uint32_t chara) {
  if (!CharaOk(chara) || !IsCharaPresent(chara)) return nullptr;
  return GetCharaWork(chara, kPlayer);
}

ShipData* ShipOf(uint32_t chara) { return CharaOk(chara) ? GetShipOfChara(chara, kPlayer) : nullptr; }

U16Pair* ValueOf(ShipData& s, uint32_t k) {
  // This order gives k its meaning: 0 is strength, 1 attackMaterial, 2 arms. There is no range
  // check here, so callers test k against kShipValueCount beforehand.
  U16Pair* pairs[kShipValueCount] = {&s.stats.strength, &s.stats.attackMaterial, &s.stats.arms};
  return pairs[k];
}

// Percent of a value against its maximum; a maximum of 0 gives 0.
uint32_t Percent(uint32_t value, uint32_t max) { return max ? uint32_t(uint64_t(value) * 100 / max) : 0; }

GameData* Data() { return CampaignData(); }

}  // namespace

// ---- Event counters ----

bool IsSeenCounterIndex(uint32_t array, uint32_t index) { return index < EventArraySize(array); }
uint32_t ORB_IncSeenCounter(uint32_t array, uint32_t index) { return IncEventCounter(array, index); }
uint32_t ORB_GetSeenCounter(uint32_t array, uint32_t index) { return GetEventCounter(array, index); }
uint32_t ORB_ClearSeenCounter(uint32_t array, uint32_t index) { return ClearEventCounter(array, index); }
uint32_t ORB_IsSeenCounterSet(uint32_t array, uint32_t index) { return TestEventCounter(array, index); }

// ---- Stage, week, clan ----

uint32_t ORB_SetNextStage(uint32_t stage) {
  GameData* d = Data();
  if (!d || stage >= kStageCount) return 0;
  d->nextStage = uint8_t(stage);
  return 1;
}
uint32_t ORB_IsStage(uint32_t stage) {
  GameData* d = Data();
  return d && d->stage == stage ? 1 : 0;
}
uint32_t ORB_SetMapNumber(uint32_t number) {
  GameData* d = Data();
  // Tested before the narrowing, since 256 would otherwise be stored as 0.
  if (!d || number > 255) return 0;
  d->setupMap = uint8_t(number);
  return 1;
}
uint32_t ORB_IsWeekAtLeast(uint32_t n) {
  GameData* d = Data();
  // The stored week counts from zero and n from one: a stored 2 passes for n up to 3.
  return d && uint32_t(d->mapState.week) + 1 >= n ? 1 : 0;
}
uint32_t ORB_IsPlayerClan(uint32_t n) {
  GameData* d = Data();
  return d && d->clan == n ? 1 : 0;
}
uint32_t ORB_SelectStageSetup() {
  if (!Data()) return 0;
  SelectStageSetup();
  return 1;
}

// ---- Characters ----

uint32_t ORB_IsPartner(uint32_t chara) { return CharaOk(chara) ? IsCurrentPartner(chara) : 0; }
uint32_t ORB_IsCharaPresent(uint32_t chara) { return CharaOk(chara) ? IsCharaPresent(chara) : 0; }
uint32_t ORB_HasShip(uint32_t chara) { return Present(chara) && ShipOf(chara) ? 1 : 0; }

uint32_t ORB_IsShipClassGroup(uint32_t chara, uint32_t group) {
  // Checked first, so that the 255 ClassGroup gives for an unknown class cannot match a requested
  // group.
  if (group >= kShipGroupCount) return 0;
  ShipData* s = ShipOf(chara);
  return s && ClassGroup(s->stats.classIndex) == group ? 1 : 0;
}

uint32_t ORB_IsCharaStatAtLeast(uint32_t chara, uint32_t stat, uint32_t value) {
  // Reads the record without asking whether the character is present, whereas ORB_GetCharaStat
  // answers 0 for an absent one.
  CharaWork* c = CharaOk(chara) && stat < kCharaStatCount ? GetCharaWork(chara, kPlayer) : nullptr;
  return c && StatOf(*c, stat) >= value ? 1 : 0;
}

uint32_t ORB_IsCharaStatPercentAtLeast(uint32_t chara, uint32_t stat, uint32_t percent) {
  CharaWork* c = CharaOk(chara) && stat < kCharaStatCount ? GetCharaWork(chara, kPlayer) : nullptr;
  // Percent rounds down, so a stat of 50 against a maximum of 99 counts as 50 percent and fails a
  // test for 51.
  return c && Percent(StatOf(*c, stat), StatMax(stat)) >= percent ? 1 : 0;
}

uint32_t ORB_IsShipValueAtLeast(uint32_t chara, uint32_t k, uint32_t value) {
  ShipData* s = k < kShipValueCount ? ShipOf(chara) : nullptr;
  return s && ValueOf(*s, k)->cur >= value ? 1 : 0;
}

uint32_t ORB_IsShipValuePercentAtLeast(uint32_t chara, uint32_t k, uint32_t percent) {
  ShipData* s = k < kShipValueCount ? ShipOf(chara) : nullptr;
  return s && Percent(ValueOf(*s, k)->cur, ValueOf(*s, k)->max) >= percent ? 1 : 0;
}

uint32_t ORB_GetCharaStat(uint32_t chara, uint32_t stat) {
  CharaWork* c = stat < kCharaStatCount ? Present(chara) : nullptr;
  // An absent character and a stat of zero both give 0; a script that must tell them apart has to
  // call ORB_IsCharaPresent.
  return c ? StatOf(*c, stat) : 0;
}

uint32_t ORB_GetCharaStatPercent(uint32_t chara, uint32_t stat) {
  CharaWork* c = stat < kCharaStatCount ? Present(chara) : nullptr;
  return c ? Percent(StatOf(*c, stat), StatMax(stat)) : 0;
}

uint32_t ORB_GetShipValue(uint32_t chara, uint32_t k) {
  ShipData* s = k < kShipValueCount && Present(chara) ? ShipOf(chara) : nullptr;
  return s ? ValueOf(*s, k)->cur : 0;
}

uint32_t ORB_GetShipValuePercent(uint32_t chara, uint32_t k) {
  ShipData* s = k < kShipValueCount && Present(chara) ? ShipOf(chara) : nullptr;
  return s ? Percent(ValueOf(*s, k)->cur, ValueOf(*s, k)->max) : 0;
}

uint32_t ORB_AdjustCharaStat(uint32_t chara, uint32_t stat, int32_t delta) {
  if (!CharaOk(chara) || stat >= kCharaStatCount || delta >= 9999) return 0;
  // An exempt stat is not an error: the change becomes 0, the call goes ahead and the script still
  // gets 1.
  if (Exempt(chara, stat)) delta = 0;
  int32_t d[kCharaStatCount] = {};
  // Only the chosen stat's entry is nonzero, so the others stay as they are: stat 2 with delta -5
  // passes 0, 0, -5, 0.
  d[stat] = delta;
  // A missing, unjoined or lost character changes nothing.
  (void)AdjustCharaStats(chara, d[0], d[1], d[2], d[3]);
  return 1;
}

uint32_t ORB_ScaleCharaStat(uint32_t chara, uint32_t stat, uint32_t percent) {
  CharaWork* c = stat < kCharaStatCount ? Present(chara) : nullptr;
  if (!c) return 0;
  if (Exempt(chara, stat)) return 1;
  // Multiplied in 64 bits so a large percent cannot overflow. A stat 2 of 80 at 150 percent gives
  // 120, which is then capped at 99.
  const uint64_t v = uint64_t(StatOf(*c, stat)) * percent / 100;
  SetStat(*c, stat, v > StatMax(stat) ? StatMax(stat) : uint32_t(v));
  return 1;
}

uint32_t ORB_AdjustShipValue(uint32_t chara, uint32_t k, int32_t delta) {
  // Character 1's ship is refused with 0, unlike an exempt stat in ORB_AdjustCharaStat, which
  // reports 1.
  if (!CharaOk(chara) || chara == 1 || k >= kShipValueCount) return 0;
  const uint32_t ship = FindShipIndexOfChara(chara, kPlayer);
  // An index outside the player's own ships means the character has none to adjust.
  if (ship >= kOwnShipCount) return 0;
  int32_t d[kShipValueCount] = {};
  d[k] = delta;
  // AdjustShipValues returns zero on success, which is turned into the script's 1.
  return AdjustShipValues(ship, d[0], d[1], d[2]) == 0 ? 1 : 0;
}

uint32_t ORB_ScaleShipValue(uint32_t chara, uint32_t k, uint32_t percent) {
  if (chara == 1 || k >= kShipValueCount || !Present(chara)) return 0;
  ShipData* s = ShipOf(chara);
  if (!s) return 0;
  U16Pair* p = ValueOf(*s, k);
  const uint64_t v = uint64_t(p->cur) * percent / 100;
  // The cap is the ship's own maximum, applied before narrowing: 300 of 500 at 200 percent gives
  // 600, stored as 500.
  p->cur = uint16_t(v > p->max ? p->max : v);
  return 1;
}

uint32_t ORB_SetPartner(uint32_t chara, uint32_t on) { return CharaOk(chara) ? SetPartner(chara, on) : 0; }
uint32_t ORB_FindPartner() { return FindCurrentPartner(); }
uint32_t ORB_GetCurrentChara() {
  const uint32_t c = GetCurrentChara();
  // An index outside the scripts' range becomes 255, so a script sees a single value for no usable
  // character.
  return c < kScriptCharaCount ? c : 255;
}
uint32_t ORB_AreCharasTogether(uint32_t a, uint32_t b) {
  return CharaOk(a) && CharaOk(b) ? AreCharasTogether(a, b) : 0;
}
uint32_t ORB_JoinChara(uint32_t chara) { return CharaOk(chara) && JoinChara(chara) ? 1 : 0; }

uint32_t FaceIndexOfChara(uint32_t chara) {
  // The steps are uneven, hence a table: character 1 starts at 1 and character 2 at 4. From
  // character 10 on, the index rises by one each time, so 10 gives 27 and 12 gives 29.
  constexpr uint8_t kFirst[10] = {0, 1, 4, 7, 11, 15, 19, 21, 22, 24};
  if (chara < 10) return kFirst[chara];
  return 27 + (chara - 10);
}

// ---- Items, funds and points from scripts ----

uint32_t ORB_AddItem(uint32_t item, int32_t n) {
  if (item >= kItemKinds || !Data()) return 0;
  // The sign of n picks the direction and its size is not used: 3 makes the same single AddItem
  // call as 1, and 0 or less removes.
  const uint32_t r = n < 1 ? RemoveItem(item, kPlayerTrade, 0) : AddItem(item, kPlayerTrade);
  return r == 0 ? 1 : 0;
}

uint32_t ORB_AddMoney(int32_t amount) {
  GameData* d = Data();
  if (!d) return 0;
  const int64_t funds = d->funds;
  if (amount >= 0) {
    const int64_t v = funds + amount;
    d->funds = int32_t(v > kScriptCap ? kScriptCap : v);
  } else {
    // Widened before the negation, because the lowest 32-bit amount has no positive counterpart.
    // Funds of 300 with -500 end at 0, not below.
    d->funds = funds > -int64_t(amount) ? int32_t(funds + amount) : 0;
  }
  return 1;
}

uint32_t ORB_AddVar10(int32_t amount) {
  int64_t v = int64_t(GetScriptVar(kPointsVar)) + amount;
  // Clamped before the cast to unsigned: 5 points with -8 give -3, which would otherwise be stored
  // as a huge number.
  if (v < 0) v = 0;
  if (v > kScriptCap) v = kScriptCap;
  SetScriptVar(kPointsVar, uint32_t(v));
  return 1;
}

// ---- Points and funds of the other screens ----

void SetVar10(uint32_t value) { SetScriptVar(kPointsVar, value); }
uint32_t GetVar10() { return GetScriptVar(kPointsVar); }

void AddVar10(uint32_t amount) {
  // An amount of 99 or more gives the cap at once; otherwise the sum is capped, so 90 plus 20 is
  // stored as 99.
  const uint64_t v = amount >= kScreenPointsCap ? kScreenPointsCap : uint64_t(GetVar10()) + amount;
  SetVar10(uint32_t(v > kScreenPointsCap ? kScreenPointsCap : v));
}

void SubVar10(uint32_t amount) {
  const uint32_t points = GetVar10();
  // The comparison with points comes before the unsigned subtraction, which would wrap: 10 points
  // less 15 gives 0.
  SetVar10(amount >= kScreenPointsCap || amount > points ? 0 : points - amount);
}

void AddMoney(uint32_t amount) {
  GameData* d = Data();
  if (!d) return;
  const int64_t v = int64_t(d->funds) + amount;
  // Funds that scripts have raised past the screen cap are brought down to it too: 150000 plus 10
  // becomes 99999.
  d->funds = int32_t(v > kScreenFundsCap || v < 0 ? kScreenFundsCap : v);
  // Started after the new amount is stored. ORB_AddMoney leaves this step out, so a script has to
  // start the roll itself.
  CurrentStoryTarget().StartFundsRoll();
}

void SubMoney(uint32_t amount) {
  GameData* d = Data();
  if (!d) return;
  const int64_t v = int64_t(d->funds) - amount;
  // A cost above the balance empties it: 300 less 500 stores 0. The caller is not told, so it must
  // check beforehand that the sum can be paid.
  d->funds = int32_t(v < 0 ? 0 : v);
  CurrentStoryTarget().StartFundsRoll();
}
