/*
 * Fills a CSV grid with the cells of a stage table, addressed as column first, then row. The
 * constructor writes the labels and widens the rows; the setters then put values into the same
 * m_csv and return the writer, so calls can be chained. They can run in any order, except that
 * AllTiles and Hex both write tile cells.
 */
#include "tests/kit/stage_table_writer.h"

namespace kit {

// Labels sit in column 2, beside the values they describe. The padding loop ends at EnemyRow(23) +
// 5 = 100 + 138 + 5 = 243, the last row of a 24th enemy unit.
StageTableWriter::StageTableWriter() {
  m_csv.Set(1, 1, "# ステージ設定");
  m_csv.Set(2, 3, "タイトル").Set(2, 4, "期限").Set(2, 5, "目標週").Set(2, 6, "撃沈率").Set(2, 9, "初期位置");
  m_csv.Set(2, 11, "損失率").Set(2, 12, "警戒度").Set(2, 14, "週").Set(2, 15, "警戒度").Set(2, 18, "勝利条件");
  m_csv.Set(2, 20, "ヘックス");
  // Every row as wide as a spreadsheet writes it: cells that hold nothing
  // are there and empty, not missing.
  for (uint32_t row = 1; row <= EnemyRow(23) + 5; ++row) m_csv.SetRaw(kWidth, row, "");
}

StageTableWriter& StageTableWriter::Title(const std::string& utf8) {
  m_csv.Set(4, 3, utf8);
  return *this;
}
StageTableWriter& StageTableWriter::WeekLimit(int64_t weeks) {
  m_csv.SetNumber(4, 4, weeks);
  return *this;
}
StageTableWriter& StageTableWriter::GoalWeek(int64_t week) {
  m_csv.SetNumber(4, 5, week);
  return *this;
}
StageTableWriter& StageTableWriter::LossGoal(int64_t percent) {
  m_csv.SetNumber(4, 6, percent);
  return *this;
}
StageTableWriter& StageTableWriter::PlayerStart(const std::string& hex) {
  m_csv.Set(4, 9, hex);
  return *this;
}
// i picks the column: trigger 0 is in column 3, with its percent in row 11 and its level right
// below.
StageTableWriter& StageTableWriter::LossTrigger(uint32_t i, int64_t percent, int64_t level) {
  m_csv.SetNumber(3 + i, 11, percent).SetNumber(3 + i, 12, level);
  return *this;
}
StageTableWriter& StageTableWriter::WeekTrigger(uint32_t i, int64_t week, int64_t level) {
  m_csv.SetNumber(3 + i, 14, week).SetNumber(3 + i, 15, level);
  return *this;
}
StageTableWriter& StageTableWriter::Win(uint32_t i, int64_t mark) {
  m_csv.SetNumber(3 + i, 18, mark);
  return *this;
}

// Covers 12 x 12 hexes: columns 5 to 16, and rows 21, 26 and so on up to 76.
StageTableWriter& StageTableWriter::AllTiles(int64_t tile) {
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 12; ++x) m_csv.SetNumber(HexColumn(x), HexRow(y, 0), tile);
  return *this;
}

// A negative facility or event skips the write, so a value put there earlier stays. Hex (2, 3) is
// column 7, with its tile in row 21 + 15 = 36 and its goal in row 40.
StageTableWriter& StageTableWriter::Hex(uint32_t x, uint32_t y, int64_t tile, int64_t facility, int64_t event,
                                        int64_t alert, int64_t goal) {
  const uint32_t c = HexColumn(x);
  m_csv.SetNumber(c, HexRow(y, 0), tile);
  if (facility >= 0) m_csv.SetNumber(c, HexRow(y, 1), facility);
  if (event >= 0) m_csv.SetNumber(c, HexRow(y, 2), event);
  m_csv.SetNumber(c, HexRow(y, 3), alert).SetNumber(c, HexRow(y, 4), goal);
  return *this;
}

// Index 14 takes row 99; a higher one would land in the enemy rows, which start at 100.
StageTableWriter& StageTableWriter::Facility(uint32_t i, const StageFacility& f) {
  const uint32_t r = FacilityRow(i);
  m_csv.Set(3, r, f.battleName).Set(4, r, f.mapName).SetNumber(5, r, f.classCode).SetNumber(6, r, f.garrison);
  m_csv.SetNumber(7, r, f.surrender).SetNumber(8, r, f.port).SetNumber(9, r, f.win).SetNumber(10, r, f.key);
  return *this;
}

StageTableWriter& StageTableWriter::Enemy(uint32_t i, const StageEnemy& e) {
  const uint32_t r = EnemyRow(i);
  m_csv.Set(3, r, e.name);
  for (uint32_t k = 0; k < 4; ++k) m_csv.Set(4 + k, r, e.modes[k]).Set(4 + k, r + 1, e.destinations[k]);
  m_csv.Set(8, r, e.start);
  // Starts at column 5, not 4, so the values for alert levels 2 to 4 stand below modes[1] to
  // modes[3].
  for (uint32_t k = 0; k < 3; ++k) m_csv.SetNumber(5 + k, r + 2, e.reinforcement[k]);
  // One ship per row. A seventh would fall into the next unit's first row, so the rest are
  // dropped.
  for (uint32_t k = 0; k < e.ships.size() && k < 6; ++k) {
    const StageShip& s = e.ships[k];
    m_csv.SetNumber(10, r + k, s.classCode).Set(11, r + k, s.index).SetNumber(12, r + k, s.portrait);
    m_csv.Set(13, r + k, s.name);
  }
  return *this;
}

}  // namespace kit
