// The campaign glue of the game commands: range checks, the exemptions
// and caps of story changes, over the campaign's access functions. Each
// answers 1 for success (or the value asked for) and 0 for an index out
// of range. Also the points (script variable 10) and funds operations
// that other screens use.
#pragma once
#include <cstdint>

constexpr uint32_t kScriptCharaCount = 40;  // 40 in a command means "all"
constexpr uint32_t kAllCharas = 40;
constexpr uint32_t kCharaStatCount = 4;
constexpr uint32_t kShipValueCount = 3;
constexpr uint32_t kShipGroupCount = 6;
constexpr uint32_t kPointsVar = 10;

// ---- Event counters (arrays 0..4) ----
uint32_t ORB_IncSeenCounter(uint32_t array, uint32_t index);
uint32_t ORB_GetSeenCounter(uint32_t array, uint32_t index);
uint32_t ORB_ClearSeenCounter(uint32_t array, uint32_t index);
uint32_t ORB_IsSeenCounterSet(uint32_t array, uint32_t index);
bool IsSeenCounterIndex(uint32_t array, uint32_t index);

// ---- Stage, week, clan ----
uint32_t ORB_SetNextStage(uint32_t stage);
uint32_t ORB_IsStage(uint32_t stage);
uint32_t ORB_SetMapNumber(uint32_t number);
uint32_t ORB_IsWeekAtLeast(uint32_t n);
uint32_t ORB_IsPlayerClan(uint32_t n);
uint32_t ORB_SelectStageSetup();

// ---- Characters ----
uint32_t ORB_IsPartner(uint32_t chara);
uint32_t ORB_IsCharaPresent(uint32_t chara);
uint32_t ORB_HasShip(uint32_t chara);
uint32_t ORB_IsShipClassGroup(uint32_t chara, uint32_t group);
uint32_t ORB_IsCharaStatAtLeast(uint32_t chara, uint32_t stat, uint32_t value);
uint32_t ORB_IsCharaStatPercentAtLeast(uint32_t chara, uint32_t stat, uint32_t percent);
uint32_t ORB_IsShipValueAtLeast(uint32_t chara, uint32_t k, uint32_t value);
uint32_t ORB_IsShipValuePercentAtLeast(uint32_t chara, uint32_t k, uint32_t percent);
uint32_t ORB_GetCharaStat(uint32_t chara, uint32_t stat);
uint32_t ORB_GetCharaStatPercent(uint32_t chara, uint32_t stat);
uint32_t ORB_GetShipValue(uint32_t chara, uint32_t k);
uint32_t ORB_GetShipValuePercent(uint32_t chara, uint32_t k);
uint32_t ORB_AdjustCharaStat(uint32_t chara, uint32_t stat, int32_t delta);
uint32_t ORB_ScaleCharaStat(uint32_t chara, uint32_t stat, uint32_t percent);
uint32_t ORB_AdjustShipValue(uint32_t chara, uint32_t k, int32_t delta);
uint32_t ORB_ScaleShipValue(uint32_t chara, uint32_t k, uint32_t percent);
uint32_t ORB_SetPartner(uint32_t chara, uint32_t on);
uint32_t ORB_FindPartner();
uint32_t ORB_GetCurrentChara();
uint32_t ORB_AreCharasTogether(uint32_t a, uint32_t b);
uint32_t ORB_JoinChara(uint32_t chara);
// Face-table row of a character 0..39.
uint32_t FaceIndexOfChara(uint32_t chara);

// ---- Items, funds and points from scripts (signed, capped at 0x7FFFFFFF) ----
uint32_t ORB_AddItem(uint32_t item, int32_t n);
uint32_t ORB_AddMoney(int32_t amount);
uint32_t ORB_AddVar10(int32_t amount);

// ---- Points and funds of the other screens (99 points, 99999 funds) ----
void SetVar10(uint32_t value);
uint32_t GetVar10();
void AddVar10(uint32_t amount);
void SubVar10(uint32_t amount);
void AddMoney(uint32_t amount);
void SubMoney(uint32_t amount);
