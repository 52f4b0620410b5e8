/*
 * Loads a whole table into one byte buffer, notes where each row starts, and finds cells by
 * scanning from the row's start. Open must succeed before a read can; a later Open discards the
 * old table first. Text and number reads share one cell search, so they agree on which cells
 * exist.
 */
#include "engine/csv_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/vlt.h"
#include "engine/scramble.h"
#include "platform/files.h"

namespace {
constexpr size_t kPathCap = 260;
const char* Or(const char* s) { return s ? s : ""; }

// Joins two texts into a path of the game's 260-byte limit; false when longer.
bool Join(const char* a, const char* b, std::string& out) {
  out = std::string(Or(a)) + Or(b);
  // At most 259 characters pass, which leaves room for a terminating zero within 260.
  return out.size() < kPathCap;
}
}  // namespace

CsvTable::CsvTable(const char* folder, const char* fileName, const char* archiveName, const char* memberFolder) {
  Open(folder, fileName, archiveName, memberFolder);
}

int32_t CsvTable::Open(const char* folder, const char* fileName, const char* archiveName, const char* memberFolder) {
  m_Text.clear();
  m_LineStarts.clear();
  m_LineCount = 0;
  m_Size = 0;
  // Set before anything can fail, so every early return leaves the table refusing reads.
  m_bError = 1;
  if (archiveName && archiveName[0]) {
    std::string archive, member;
    if (!Join(folder, archiveName, archive) || !Join(memberFolder, fileName, member)) return -1;
    uint32_t size = 0;
    uint8_t* bytes = nullptr;
    VltHandle* handle = VLT_Load(archive.c_str(), member.c_str(), &size, &bytes, nullptr);
    if (!handle) return -1;
    // The bytes are copied before the handle they came with is freed.
    m_Text.assign(bytes, bytes + (bytes ? size : 0));
    VLT_Free(handle);
    UnscrambleBytes(m_Text.data(), m_Text.size());
  } else {
    std::string path;
    if (!Join(folder, fileName, path)) return -1;
    if (!plat::FileExists(path)) {
      plat::NoteMissing(path);
      return -1;
    }
    if (!plat::ReadFileBytes(path, m_Text)) return -3;
  }
  // Offsets and sizes are kept in 32 bits, so larger texts are refused.
  if (m_Text.size() >= 0xFFFFFFFFu) {
    m_Text.clear();
    return -3;
  }
  m_Size = uint32_t(m_Text.size());
  m_bError = 0;
  IndexLines();
  return 0;
}

// For "a,b" CR LF "c" CR LF the starts are 0, 5 and 8, giving a line count of 3. The last start is
// the text after the final CR LF, so FindField accepts just rows 1 and 2.
void CsvTable::IndexLines() {
  m_LineStarts.assign(1, 0);
  for (uint32_t i = 0; i + 1 < m_Size; ++i) {
    if (m_Text[i] == '\r' && m_Text[i + 1] == '\n') {
      m_LineStarts.push_back(i + 2);
      ++i;
    }
  }
  m_LineCount = uint32_t(m_LineStarts.size());
}

bool CsvTable::FindField(uint32_t column, uint32_t row, uint32_t* start, uint32_t* length) const {
  if (m_bError || column == 0 || row == 0 || row >= m_LineCount) return false;
  uint32_t i = m_LineStarts[row - 1];
  auto rowEnd = [&](uint32_t at) { return at + 1 < m_Size && m_Text[at] == '\r' && m_Text[at + 1] == '\n'; };
  // Each comma passed moves one column on. Meeting the row's end first means the row has too few
  // columns.
  for (uint32_t col = 1; col < column; ++i) {
    if (i >= m_Size || rowEnd(i)) return false;
    if (m_Text[i] == ',') ++col;
  }
  uint32_t from = i;
  for (; i < m_Size; ++i) {
    if (m_Text[i] == ',' || rowEnd(i)) {
      *start = from;
      *length = i - from;
      return true;
    }
  }
  return false;  // the text ended inside the field
}

int32_t CsvTable::GetText(uint32_t column, uint32_t row, char* buffer, uint32_t size) const {
  uint32_t start = 0, length = 0;
  if (!FindField(column, row, &start, &length) || length >= 0x7FFFFFFFu) return -1;
  if (buffer) {
    // The terminator needs a byte too: "abcd" needs size 5 and returns 5. With size 4 the four
    // bytes are copied without a terminator and the result is -1.
    if (length >= size) {
      if (size) std::memcpy(buffer, m_Text.data() + start, size);
      return -1;
    }
    std::memcpy(buffer, m_Text.data() + start, length);
    buffer[length] = '\0';
  }
  return int32_t(length + 1);
}

uint32_t CsvTable::GetNumber(uint32_t column, uint32_t row) const {
  uint32_t start = 0, length = 0;
  if (!FindField(column, row, &start, &length)) return kCsvMissing;
  uint32_t value = 0;
  for (uint32_t i = start; i < start + length; ++i) {
    uint8_t c = m_Text[i];
    // "1.5" reads as 15 and "-12" as 12; an empty field gives 0.
    if (c >= '0' && c <= '9') value = value * 10 + uint32_t(c - '0');
  }
  return value;
}
