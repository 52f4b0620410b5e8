// Writes the game's CSV tables: cells joined by ',', every row ended by
// CR LF, no quoting. Texts are given in UTF-8 and stored in Shift-JIS
// (CP932); archive members are stored scrambled with the game's byte
// scrambling.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

class CsvWriter {
public:
  // Cell (column, row), both from 1. Set converts UTF-8 to CP932; SetRaw
  // stores the bytes as given.
  CsvWriter& Set(uint32_t column, uint32_t row, const std::string& utf8);
  CsvWriter& SetNumber(uint32_t column, uint32_t row, int64_t value);
  CsvWriter& SetRaw(uint32_t column, uint32_t row, const std::string& bytes);
  // Keeps the first `columns` cells of a row: the others are missing.
  CsvWriter& CutRow(uint32_t row, uint32_t columns);
  // Rows 1..n exist even when empty (rows past the last cell are kept).
  CsvWriter& Rows(uint32_t n);
  // Leaves the final CR LF off, so the last row cannot be read.
  CsvWriter& NoFinalCrLf();

  std::string Text() const;                  // the plain table
  std::vector<uint8_t> Member() const;      // the scrambled archive member

private:
  std::vector<std::vector<std::string>> m_rows;
  bool m_finalCrLf = true;
};

// A plain UTF-8 source (lines ended by LF or CR LF) as the stored table:
// CP932 text, CR LF after every line.
std::string CsvFromSource(const std::string& utf8);
// The scrambled member bytes of a plain table.
std::vector<uint8_t> ScrambleCsv(const std::string& table);

}  // namespace kit
