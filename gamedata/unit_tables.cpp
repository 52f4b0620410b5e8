// Start-up reading of the unit class table "unit.csv" and the ship list
// "s_list.csv" from the CSV archive.
#include "gamedata/unit_tables.h"

#include <cstring>

#include "engine/csv_table.h"
#include "engine/nq_diag.h"
#include "platform/sjis.h"

namespace {
constexpr uint32_t kCellBuffer = 128;
constexpr uint32_t kNameCut = 24;

// A text cell cut to 24 bytes on a character boundary; "取得失敗" when the
// cell cannot be read.
void ReadName(const CsvTable& table, uint32_t column, uint32_t row, char (&out)[kNameSize]) {
  // Larger than the cut, so a name of 25 bytes or more is read whole and then shortened instead of
  // failing.
  char cell[kCellBuffer];
  const char* text = table.GetText(column, row, cell, sizeof cell) < 0 ? plat::SJ("取得失敗") : cell;
  plat::SjisCopy(out, kNameCut + 1, text);
}

uint16_t ReadU16(const CsvTable& table, uint32_t column, uint32_t row) {
  uint32_t v = table.GetNumber(column, row);
  return v == kCsvMissing ? 0 : uint16_t(v);
}

// A skipped row uses up no ship number: row 19 is ship 15 and row 21 is ship 16.
bool IsSkippedShipRow(uint32_t row) { return row == 20 || row == 27 || row == 41 || row == 53 || row == 58; }
}  // namespace

// The two tables are independent: when the class table fails, ships and unit names are still read,
// and when the ship list fails, the classes stay. Whatever was not read is zero.
void LoadUnitTablesInto(UnitTablesBlock& block) {
  std::memset(&block, 0, sizeof block);
  {
    CsvTable table("data\\", "unit.csv", "setting.vlt", "csv\\");
    if (table.HasError()) {
      NQ_ErrorMessage("%s", plat::SJ("unit.csv がロードできません。修正してください"));
    } else {
      for (uint32_t i = 0; i < kClassCount; ++i) {
        UnitClass& c = block.classes.rows[i];
        uint32_t row = 4 + i;
        ReadName(table, 2, row, c.name);
        ClassStats& s = c.stats;
        s.classIndex = uint8_t(i);
        // Only the maxima are filled; CopyClassStats makes the current values from them when a
        // record is created.
        s.strength.max = ReadU16(table, 3, row);
        s.attackMaterial.max = ReadU16(table, 4, row);
        s.arms.max = ReadU16(table, 5, row);
        uint32_t size = table.GetNumber(6, row);
        s.size = size == kCsvMissing ? 0.0f : float(size);
        s.firepower = ReadU16(table, 7, row);
        s.antiArmsFire = ReadU16(table, 8, row);
        for (uint32_t k = 0; k < 3; ++k) s.cargo[k].max = ReadU16(table, 9 + k, row);
        for (uint32_t k = 0; k < 3; ++k) s.production[k] = ReadU16(table, 12 + k, row);
      }
    }
  }
  CsvTable table("data\\", "s_list.csv", "setting.vlt", "csv\\");
  if (table.HasError()) {
    NQ_ErrorMessage("%s", plat::SJ("s_list.csv がロードできません。修正してください"));
    return;
  }
  uint32_t ship = 0;
  // Rows 4 to 63 without the five skipped ones give at most 55 ships, and the second bound keeps
  // the writes inside the list.
  for (uint32_t row = 4; row <= 63 && ship < kOwnShipCount; ++row) {
    if (IsSkippedShipRow(row)) continue;
    ShipListEntry& e = block.ships.rows[ship++];
    uint32_t cls = table.GetNumber(2, row);
    // The row is not checked here; BuildNewGame compares it with kClassCount before using it.
    e.classRow = cls == kCsvMissing ? 0 : uint8_t(cls);
    ReadName(table, 5, row, e.name);
  }
  // The unit names stand in the same table below the ships, starting at row 66.
  for (uint32_t u = 0; u < kOwnUnitCount; ++u) ReadName(table, 3, 66 + u, block.unitNames[u]);
}
