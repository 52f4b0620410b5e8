// The rules of the weekly turn over the campaign records: the enemy's
// alert, reinforcements, modes and moves; refit and production; the
// battle hexes; the weekly story events and the stage-end test. They
// draw scene-free data only (GameData, the map's cells as last rebuilt,
// the stage settings and the proximity maps), and every random draw
// goes through the source passed in, so tests and fuzz targets drive
// them without the clock. Functions that reach the campaign access
// layer (items, partners) need the same record bound as current.
#pragma once
#include <cstdint>

#include "campaign/hex_grid.h"
#include "gamedata/game_data.h"
#include "gamedata/stage_table.h"

class CsvTable;

// The random source of the rules. Reseed is called where the rules
// restart the generator from the clock; Next gives 0..32767.
class TurnRandom {
public:
  virtual ~TurnRandom() = default;
  virtual void Reseed() = 0;
  virtual uint32_t Next() = 0;
};
// The project's generator, reseeded from the millisecond clock.
TurnRandom& ProjectRandom();

constexpr uint32_t kFacilityOwnerPlayer = 1;

// The stored alert level read within 1..4 (a damaged save may hold any
// byte).
uint32_t CurrentAlertLevel(const GameData& data);

// ---- Enemy side ----
enum : uint32_t {
  kAlertWeekTriggers = 0x2,
  kAlertLossTriggers = 0x4,
  kAlertHexTriggers = 0x8,
  kAlertAllTriggers = 0x40,
  kAlertTestOnly = 0x80,
  kAlertEnemyPhase = 0xE,
};
// 1 when the triggers of mask raise the level (stored unless test-only).
uint32_t UpdateAlertLevel(GameData& data, const StageSettings& settings, const HexGrid& grid, uint32_t mask);

// Brings in the reinforcements of the current alert level, one unit a
// call: Step returns 0 when nothing (more) is to be placed, else busy;
// placed names the unit placed by this call (255 none).
struct ReinforcementPlacer {
  uint8_t step = 0;
  uint8_t counter = 0;
  EnemyStart starts[kEnemyUnitCount];
  // The stage table may be null (it could not be read).
  uint32_t Step(GameData& data, const HexGrid& grid, const StageSettings& settings, const CsvTable* table,
                TurnRandom& random, uint8_t* placed);
};
// Whether a cell may take a reinforcement: no player unit, no intact
// player facility, fewer than six enemy units.
bool IsFreeForReinforcement(const HexCell* cell);

// Renews the mode of every present enemy unit for the week.
void RenewEnemyAct(GameData& data);
// retreat 0: every enemy unit's target hex and last link; 1: every enemy
// unit's retreat link (targets unchanged). maps: A, B, C.
uint32_t ChooseEnemyMoves(GameData& data, const StageSettings& settings, const HexGrid& grid,
                          const ProximityMap maps[3], uint32_t retreat, TurnRandom& random);

// ---- Upkeep ----
// Consumables and cargo of every live player ship to their maxima.
void RefitPlayerShips(GameData& data);
// Each intact facility adds its production to its stocks, capped at the
// storage maximum.
void RunFacilityProduction(GameData& data);

// ---- Battles ----
// Whether the cell holds both sides (an intact facility counts for its
// owner).
bool IsBattleHex(const HexCell& cell);
// Scans from (x, y) row by row for a battle hex; true with (x, y) on it,
// false with (x, y) after the last hex.
bool FindBattleHex(const HexGrid& grid, uint8_t& x, uint8_t& y);
// The battle request of a hex: tile, both sides' units and the facility
// as index + 1, the existing neighbours and the enemy units heading for
// each.
void FillBattleRequest(GameData& data, const HexGrid& grid, uint32_t x, uint32_t y);

// ---- Weekly events and the stage end ----
enum class WeeklyEvent : uint8_t { kNone = 0, kHex = 1, kItem = 2, kPartner = 3, kChara = 4, kCommon = 5 };
struct WeeklyEventChoice {
  WeeklyEvent kind = WeeklyEvent::kNone;
  const char* program = nullptr;  // the event script
  uint32_t variable = 0;          // the script variable to set (0 none)
  uint32_t value = 0;
};
constexpr uint32_t kHexEventCount = 28;
// Chooses (and applies to GameData: items removed, weeks held reset) the
// event of the week; the caller sets the variable and requests the
// program.
WeeklyEventChoice ChooseWeeklyEvent(GameData& data, const HexGrid& grid, TurnRandom& random);
void AdvanceItemWeeks(GameData& data);
// The sum of every story counter; lower: counters at 255 first become 200.
uint32_t SumEventCounters(GameData& data, uint32_t lower);
// 1 when the stage has ended (phase 11 or 12 set, sub-step 0).
uint32_t CheckStageEnd(GameData& data, const StageSettings& settings, const HexGrid& grid);
