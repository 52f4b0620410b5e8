// The stage tables "csv\\stg1a.csv".."stg4b.csv": the title and limits,
// the alert triggers and win conditions, the contents of the 144 hexes,
// the ten facilities and the 24 enemy units. Read in two passes: the
// first (at the stage opening) fills GameData; the second (at every map
// load) fills the map's hexes and the stage settings, which do not
// outlive the map scene. Everything in a table is untrusted: values out
// of range take the fallback named at each reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gamedata/game_data.h"
#include "gamedata/unit_tables.h"

class CsvTable;

constexpr uint32_t kMapSize = 12;
constexpr uint32_t kMapCells = kMapSize * kMapSize;
constexpr uint32_t kAlertLevels = 4;
constexpr uint32_t kStageTriggers = 4;
constexpr uint32_t kTileKinds = 10;
constexpr uint32_t kMaxUnitsInHex = 6;

// Table layout: hex (x, y) is column x + kHexFirstColumn, rows
// kHexFirstRow + 5y .. + 4 (tile, facility, event, alert, goal).
constexpr uint32_t kHexFirstColumn = 5;
constexpr uint32_t kHexFirstRow = 21;
constexpr uint32_t kFacilityFirstRow = 85;
constexpr uint32_t kEnemyFirstRow = 100;
constexpr uint32_t kEnemyRows = 6;

enum class EnemyMode : uint8_t { kNone = 0, kStay = 1, kAdvance = 2, kGoTo = 3 };

// Where an enemy unit starts: one hex, or a range (x, y)..(x2, y2) with
// the second corner's column and row excluded unless equal to the first.
struct EnemyStart {
  uint8_t x = kNone, y = kNone, x2 = kNone, y2 = kNone;
  uint32_t single = 0;
  uint32_t toPlace = 0;
};

// What a hex of the table holds.
struct StageHex {
  uint8_t tile = 0;
  uint8_t facility = kNone;
  uint8_t event = kNone;
  uint8_t alert = 0;
  uint8_t goal = 0;
};

struct StageTrigger {
  uint8_t value = 0;  // percent lost, or week; 0 disables the trigger
  uint8_t level = 0;
};

// The map scene's per-stage settings, cleared as a whole at a reset.
struct StageSettings {
  float titleX = 0, titleY = 0;
  uint8_t weekLimit = 0, goalWeek = 0;
  uint8_t enemyShipsAtLoad = 0, enemyLostPercent = 0;
  uint8_t cursorX = 0, cursorY = 0;
  StageTrigger lossTriggers[kStageTriggers] = {};
  StageTrigger weekTriggers[kStageTriggers] = {};
  uint32_t sceneFlags = 0;
  uint8_t enemyLossGoal = 0;
  uint8_t destinations[kEnemyUnitCount][kAlertLevels][2] = {};
  uint32_t reinforcement[3] = {};  // alert levels 2, 3, 4
  uint16_t blinkCount = 0;
  uint8_t repeatDirection = 0;
  uint8_t winAny = 0, winAll = 0;
};

// "A00".."L11" in any case: row letter, two column digits. False for any
// other text (the outputs stay as they were).
bool ParseStageHex(const char* text, size_t length, uint8_t* x, uint8_t* y);
// A hex, one separator and a hex; the corners come back ordered.
bool ParseStageRange(const char* text, size_t length, uint8_t* x1, uint8_t* y1, uint8_t* x2, uint8_t* y2);
// An enemy unit's start, its table's column 8 at row: one hex or a range.
// False (and the start cleared) when it is neither; the caller reports it.
bool ReadEnemyStart(const CsvTable& t, uint32_t row, EnemyStart& start);
// A class's values as a new record starts them: current = maximum for
// the consumables and cargo, with or without the production values.
void CopyClassStats(ClassStats& to, const ClassStats& from, bool production);
// Class code of a table (0..7, 100..105, 200..206, 300) to its class row;
// -1 for any other value.
int32_t ClassRowOfCode(uint32_t code);
// "stg" + stage name + ".csv" into out; false for a stage above 6.
bool StageTableName(uint32_t stage, char* out, size_t size);

// The first pass: facilities, enemy units and ships, the player's start
// hex, the map state's week, alert and cursor, the merchants' prices.
// Starts receives the enemy units' start specifications. 0x80004005 when
// the table cannot be read (nothing changed).
uint32_t LoadStageCsvInto(GameData& data, const UnitTablesBlock& tables, uint32_t stage,
                          EnemyStart starts[kEnemyUnitCount]);
// The same from a table already opened (tests and the fuzz target).
uint32_t ReadStageCsv(const CsvTable& table, GameData& data, const UnitTablesBlock& tables,
                      EnemyStart starts[kEnemyUnitCount]);

// The second pass: the hexes (row-major, y * 12 + x) and the settings;
// the facilities named in hexes get their positions. 0x80004005 when the
// table cannot be read (nothing changed).
uint32_t LoadStageSettingsInto(GameData& data, uint32_t stage, StageHex hexes[kMapCells], StageSettings& settings);
uint32_t ReadStageSettings(const CsvTable& table, GameData& data, StageHex hexes[kMapCells],
                           StageSettings& settings);

// Puts an enemy unit on its start: a single hex when fewer than six
// other units stand there; a range by a few random draws, then every
// cell in order. False (the unit absent) when no cell has room.
bool PlaceEnemyStart(GameData& data, uint32_t unit, const EnemyStart& start);

// Every present unit of both sides holding no live ship becomes absent.
void RemoveEmptyUnitsIn(GameData& data);

// The stage's table opened (null, reported, when it cannot be read).
std::unique_ptr<CsvTable> OpenStageCsv(uint32_t stage);
