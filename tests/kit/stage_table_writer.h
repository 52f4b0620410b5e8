// Writes a stage table "csv\\stgNN.csv" from its layout: title and limits
// in column 4, the player's start hex, loss and week triggers, the win
// marks, five rows per hex row (tile, facility, event, alert, goal) with
// hex (x, y) in column x + 5, the facility rows from row 85 and six rows
// for each enemy unit from row 100. Every row is 20 cells wide (empty
// cells, as a spreadsheet writes them); every setter writes only its own
// cells; Csv() reaches any cell for damaged tables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/kit/csv_writer.h"

namespace kit {

struct StageFacility {
  std::string battleName, mapName;
  int64_t classCode = 200;
  int64_t garrison = 0;  // 0 the player's; non-zero the enemy's
  int64_t surrender = 50;
  int64_t port = 0, win = 0, key = 0;
};

struct StageShip {
  int64_t classCode = 100;
  std::string index;  // enemy ship index as written; "" leaves the cell empty
  int64_t portrait = 0;
  std::string name;
};

struct StageEnemy {
  std::string name;
  std::string modes[4];         // "st", "yg", "lv" or anything else
  std::string start;            // "B02" or "A00?C03"
  std::string destinations[4];  // per alert level
  int64_t reinforcement[3] = {0, 0, 0};  // alert levels 2, 3, 4
  std::vector<StageShip> ships;          // at most six
};

class StageTableWriter {
public:
  StageTableWriter();

  StageTableWriter& Title(const std::string& utf8);
  StageTableWriter& WeekLimit(int64_t weeks);
  StageTableWriter& GoalWeek(int64_t week);
  StageTableWriter& LossGoal(int64_t percent);
  StageTableWriter& PlayerStart(const std::string& hex);
  StageTableWriter& LossTrigger(uint32_t i, int64_t percent, int64_t level);
  StageTableWriter& WeekTrigger(uint32_t i, int64_t week, int64_t level);
  // Outcome bit 1, 2, 4 or 8 (index 0..3): 1 any-of, 2 all-of.
  StageTableWriter& Win(uint32_t i, int64_t mark);
  // Every hex's tile (0..9 as a number).
  StageTableWriter& AllTiles(int64_t tile);
  // One hex; a negative facility or event leaves the cell empty.
  StageTableWriter& Hex(uint32_t x, uint32_t y, int64_t tile, int64_t facility = -1, int64_t event = -1,
                        int64_t alert = 0, int64_t goal = 0);
  StageTableWriter& Facility(uint32_t i, const StageFacility& f);
  StageTableWriter& Enemy(uint32_t i, const StageEnemy& e);

  static constexpr uint32_t kWidth = 20;  // columns of every row
  static uint32_t HexColumn(uint32_t x) { return x + 5; }
  static uint32_t HexRow(uint32_t y, uint32_t field) { return 21 + 5 * y + field; }
  static uint32_t FacilityRow(uint32_t i) { return 85 + i; }
  static uint32_t EnemyRow(uint32_t i) { return 100 + 6 * i; }

  CsvWriter& Csv() { return m_csv; }
  std::string Text() const { return m_csv.Text(); }
  std::vector<uint8_t> Member() const { return m_csv.Member(); }

private:
  CsvWriter m_csv;
};

}  // namespace kit
