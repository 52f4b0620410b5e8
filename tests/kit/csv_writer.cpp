/*
 * Builds a comma-separated table in memory as a grid of byte strings that grows on demand. The
 * cell setters all end in SetRaw and return the writer, so calls chain; Text joins the grid into
 * one string and Member scrambles that. CsvFromSource converts ready-made lines without the grid,
 * and ScrambleCsv takes its result as well.
 */
#include "tests/kit/csv_writer.h"

#include "engine/scramble.h"
#include "platform/sjis.h"

namespace kit {

CsvWriter& CsvWriter::SetRaw(uint32_t column, uint32_t row, const std::string& bytes) {
  // Numbering starts at 1, so a zero column or row is ignored.
  if (column == 0 || row == 0) return *this;
  // Column 3, row 2 on an empty table makes an empty row 1, then a row 2 of two empty cells and
  // the value.
  if (m_rows.size() < row) m_rows.resize(row);
  std::vector<std::string>& r = m_rows[row - 1];
  if (r.size() < column) r.resize(column);
  r[column - 1] = bytes;
  return *this;
}

CsvWriter& CsvWriter::Set(uint32_t column, uint32_t row, const std::string& utf8) {
  return SetRaw(column, row, plat::Utf8ToCp932(utf8));
}

CsvWriter& CsvWriter::SetNumber(uint32_t column, uint32_t row, int64_t value) {
  return SetRaw(column, row, std::to_string(value));
}

CsvWriter& CsvWriter::CutRow(uint32_t row, uint32_t columns) {
  if (row >= 1 && row <= m_rows.size() && m_rows[row - 1].size() > columns) m_rows[row - 1].resize(columns);
  return *this;
}

CsvWriter& CsvWriter::Rows(uint32_t n) {
  if (m_rows.size() < n) m_rows.resize(n);
  return *this;
}

CsvWriter& CsvWriter::NoFinalCrLf() {
  m_finalCrLf = false;
  return *this;
}

std::string CsvWriter::Text() const {
  std::string out;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    for (size_t c = 0; c < m_rows[i].size(); ++c) {
      if (c) out += ',';
      out += m_rows[i][c];
    }
    if (m_finalCrLf || i + 1 < m_rows.size()) out += "\r\n";
  }
  return out;
}

std::vector<uint8_t> CsvWriter::Member() const { return ScrambleCsv(Text()); }

std::string CsvFromSource(const std::string& utf8) {
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t end = utf8.find('\n', pos);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += plat::Utf8ToCp932(line);
    out += "\r\n";
    // Skips the LF, so a source ending in one gets no extra empty row.
    pos = end + 1;
  }
  return out;
}

std::vector<uint8_t> ScrambleCsv(const std::string& table) {
  std::vector<uint8_t> bytes(table.begin(), table.end());
  ScrambleBytes(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace kit
