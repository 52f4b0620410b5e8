// One comma-separated table held in memory, answering single cells by
// (column, row), both counted from 1. Rows end with CR LF; there is no
// quoting and no trimming, and text after the last CR LF is never read.
// Archive members are stored scrambled and unscrambled on load; plain
// files are read as they are.
#pragma once
#include <cstdint>
#include <vector>

class CsvTable {
public:
  // Opens the table; a failure leaves the error flag set and every read
  // then fails. An empty archive name reads folder + file as a plain file.
  CsvTable(const char* folder, const char* fileName, const char* archiveName, const char* memberFolder);
  ~CsvTable() = default;
  CsvTable(const CsvTable&) = delete;
  CsvTable& operator=(const CsvTable&) = delete;

  // 0; -1 when the member or file cannot be loaded, -3 when reading fails.
  int32_t Open(const char* folder, const char* fileName, const char* archiveName, const char* memberFolder);
  void IndexLines();
  // Field length + 1, or -1 (error, no such cell, or a field of size bytes
  // or more with a buffer). Without a buffer it only measures.
  int32_t GetText(uint32_t column, uint32_t row, char* buffer, uint32_t size) const;
  // The field's digits as a wrapping u32 (every other byte skipped), or
  // 0xFFFFFFFF when the cell cannot be read.
  uint32_t GetNumber(uint32_t column, uint32_t row) const;

  bool HasError() const { return m_bError != 0; }
  uint32_t LineCount() const { return m_LineCount; }

private:
  // Offset and length of a cell; false when it cannot be read.
  bool FindField(uint32_t column, uint32_t row, uint32_t* start, uint32_t* length) const;

  std::vector<uint8_t> m_Text;
  uint32_t m_bError = 0;
  uint32_t m_Size = 0;
  std::vector<uint32_t> m_LineStarts;
  uint32_t m_LineCount = 0;
};

constexpr uint32_t kCsvMissing = 0xFFFFFFFF;
