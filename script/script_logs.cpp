// Read history, system flags, script-state files and play time.
#include "script/script_logs.h"

#include "engine/save_files.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "script/script_vm.h"

static_assert(std::endian::native == std::endian::little, "history entries are stored little-endian");

namespace {

constexpr const char* kSaveFolder = "save";
constexpr const char* kNamesPath = "save\\logh";
constexpr const char* kEntriesPath = "save\\log";
constexpr const char* kFlagsPath = "save\\syslog";
constexpr uint32_t kNoSlot = 0xFFFFFFFF;

ReadHistory g_History;
SystemFlags g_Flags;
// Index into the whole entries table, not within a slot: row 2 starts at 2 * 1500 = 3000.
uint32_t g_Cursor = 0;
// Row whose slot the running scenario records into; none until a slot is
// selected, so pages of an unnamed scenario never land in another's slot.
uint32_t g_SlotRow = kNoSlot;
// LoadScriptState takes no number and reads this slot, so SetScriptStateSlot has to come before it
// when another file is wanted.
int g_StateSlot = 1;

bool WriteFile(const char* path, const void* data, size_t size) {
  plat::MakeDirectory(kSaveFolder);
  if (plat::WriteFileAtomic(path, data, size)) return true;
  ReportSaveWriteFailure(path);
  return false;
}

// Reads what fits of a file into a table; when nothing could be read the
// table is zeroed and the file written with that content.
void LoadTable(const char* path, void* table, size_t size) {
  std::vector<uint8_t> bytes;
  if (plat::ReadFileBytes(path, bytes) && !bytes.empty()) {
    // Zeroing first makes the part that a short file does not cover read as free rows and entries.
    // A longer file is cut to the table's size.
    std::memset(table, 0, size);
    std::memcpy(table, bytes.data(), std::min(size, bytes.size()));
    return;
  }
  std::memset(table, 0, size);
  WriteFile(path, table, size);
}

std::string StatePath(int n) {
  char path[64];
  std::snprintf(path, sizeof(path), "save\\Savedata%d", n);
  return path;
}

struct TimeOfDay {
  uint32_t hour, minute, second;
};

TimeOfDay Now() {
  // The clock counts milliseconds and the result wraps each 24 hours: 90,061,000 ms is 90,061 s,
  // which leaves 3,661 s, or 1:01:01.
  const uint32_t s = (plat::ClockMs() / 1000) % 86400;
  return {s / 3600, (s / 60) % 60, s % 60};
}

}  // namespace

ReadHistory& GetReadHistory() { return g_History; }
SystemFlags& GetSystemFlags() { return g_Flags; }
uint32_t ReadHistoryCursor() { return g_Cursor; }

void LoadScriptLogs() {
  LoadTable(kNamesPath, g_History.names, sizeof(g_History.names));
  LoadTable(kEntriesPath, g_History.entries, sizeof(g_History.entries));
  LoadTable(kFlagsPath, &g_Flags, sizeof(g_Flags));
  g_Cursor = 0;
  g_SlotRow = kNoSlot;
}

void WriteSystemFlags() { WriteFile(kFlagsPath, &g_Flags, sizeof(g_Flags)); }

// The two files are tied by row number alone: name row r owns entries r * 1500 up to r * 1500 +
// 1499. They have to be kept in step.
void SaveReadHistory() {
  WriteFile(kNamesPath, g_History.names, sizeof(g_History.names));
  WriteFile(kEntriesPath, g_History.entries, sizeof(g_History.entries));
}

void SaveScriptLogs() {
  WriteSystemFlags();
  SaveReadHistory();
}

void SelectReadHistorySlot(const char* name) {
  // Null is given the length of a name that is too long, so it also ends with no slot selected.
  const size_t len = name ? strnlen(name, kHistoryNameSize) : kHistoryNameSize;
  // A name that does not fit a row (with its terminator) is not recorded.
  if (len == 0 || len >= kHistoryNameSize) {
    g_SlotRow = kNoSlot;
    return;
  }
  uint32_t freeRow = kNoSlot;
  // The search cannot stop at the first free row, because the name may still stand in a later one.
  for (uint32_t r = 0; r < kHistoryRows; ++r) {
    const char* row = g_History.names[r];
    if (row[0] == '\0') {
      if (freeRow == kNoSlot) freeRow = r;
      continue;
    }
    // The terminator test keeps a name from matching a longer one that begins with it. len is at
    // most 19 here, so row[len] stays inside the row.
    if (std::memcmp(row, name, len) == 0 && row[len] == '\0') {
      g_SlotRow = r;
      g_Cursor = r * kHistorySlotEntries;
      return;
    }
  }
  if (freeRow == kNoSlot) {
    // Every row holds another name: the cursor stays, nothing is recorded.
    g_SlotRow = kNoSlot;
    return;
  }
  std::memset(g_History.names[freeRow], 0, kHistoryNameSize);
  std::memcpy(g_History.names[freeRow], name, len);
  g_SlotRow = freeRow;
  g_Cursor = freeRow * kHistorySlotEntries;
}

// Returns 1 when the page was already in the slot, 0 when it is new or cannot be recorded. Entries
// fill from the front, so the first 0 ends the list; that is why id 0 is refused. In an empty row
// 2, id 7 goes to entry 3000 and gives 0; the same id again is found by the scan and gives 1.
uint32_t RecordMessageRead(uint32_t id) {
  if (g_SlotRow == kNoSlot || id == 0 || id > 0xFFFF) return 0;
  const uint32_t first = g_SlotRow * kHistorySlotEntries;
  const uint32_t end = first + kHistorySlotEntries;
  // Rereading in the recorded order hits here without a scan. The cursor may stand one past the
  // slot after its last entry, so the bounds are tested before the table is read.
  if (g_Cursor >= first && g_Cursor < end && g_History.entries[g_Cursor] == id) {
    ++g_Cursor;
    return 1;
  }
  for (uint32_t i = first; i < end; ++i) {
    if (g_History.entries[i] == id) {
      g_Cursor = i + 1;
      return 1;
    }
    if (g_History.entries[i] == 0) {
      g_History.entries[i] = uint16_t(id);
      g_Cursor = i + 1;
      return 0;
    }
  }
  return 0;  // a full slot records nothing more
}

uint32_t IsMessageRead() { return GetScriptState().pageReadBefore; }

void SetClearedFlag() {
  g_Flags.cleared = 1;
  WriteSystemFlags();
}
uint32_t TestClearedFlag() { return g_Flags.cleared ? 1 : 0; }

// Changes memory only, unlike SetClearedFlag; the bit reaches the file with the next
// WriteSystemFlags. Index 2 sets 0x20.
void SetPictureFlag(uint32_t index) {
  if (index < 8) g_Flags.pictures |= uint8_t(0x80 >> index);
}
uint32_t TestPictureFlag(uint32_t index) {
  // Only one byte of picture flags exists in the file.
  if (index >= 8) return 0;
  return (g_Flags.pictures & (0x80 >> index)) ? 1 : 0;
}

// The struct is written byte for byte, so a change to the layout of ScriptState changes the file
// format.
uint32_t ORB_WriteScriptSave(const ScriptState* state, int n) {
  if (!state) return 0;
  return WriteFile(StatePath(n).c_str(), state, sizeof(ScriptState)) ? 1 : 0;
}

// buffer must have room for a whole ScriptState. The result is the number of bytes copied, 0 for a
// missing or empty file, and bytes past that count are left as they were.
uint32_t ORB_ReadScriptSave(void* buffer, int n) {
  const std::string path = StatePath(n);
  std::vector<uint8_t> bytes;
  if (!plat::ReadFileBytes(path, bytes)) {
    // Only a missing file is created, empty; one that exists but cannot be read is not
    // overwritten.
    if (!plat::FileExists(path)) WriteFile(path.c_str(), "", 0);
    return 0;
  }
  const size_t count = std::min(bytes.size(), sizeof(ScriptState));
  if (count) std::memcpy(buffer, bytes.data(), count);  // an empty file has no data pointer
  return uint32_t(count);
}

uint32_t SaveScriptState(int n) {
  if (HostScenarioRunning()) return 0;
  ScriptState& s = GetScriptState();
  const uint32_t pos = s.scenarioPos;
  // The file gets scenario position 0, while the live state gets its own position back on both the
  // failing and the successful path.
  s.scenarioPos = 0;
  ORB_UpdatePlayTime(&s);
  if (!ORB_WriteScriptSave(&s, n)) {
    s.scenarioPos = pos;
    return 0;
  }
  WriteSystemFlags();
  s.scenarioPos = pos;
  SaveReadHistory();
  return 1;
}

void SetScriptStateSlot(int n) { g_StateSlot = n; }

uint32_t LoadScriptState() {
  ScriptState loaded;
  std::memset(&loaded, 0, sizeof(loaded));
  // A short file would leave a state made half of zeros: only a whole one counts.
  if (ORB_ReadScriptSave(&loaded, g_StateSlot) != sizeof(ScriptState)) return 0;
  // The history is written before the reset. From ResetScriptVM on there is no way back: if the
  // restore fails, the previous state is already gone.
  SaveReadHistory();
  ResetScriptVM();
  if (!RestoreScriptState(loaded)) return 0;
  // The name comes from the state just restored, so pages read from here on are recorded in that
  // scenario's slot.
  SelectReadHistorySlot(GetScriptState().scenarioName);
  ReloadScriptBuffers();
  return 1;
}

void GetScriptSaveLine(int n, char* out, size_t cap) {
  if (!out || cap == 0) return;
  ScriptState s;
  std::memset(&s, 0, sizeof(s));
  // Any non-empty file yields a line, even a short one, since the zeroed rest reads as empty text;
  // LoadScriptState is stricter.
  if (ORB_ReadScriptSave(&s, n) == 0) {
    std::snprintf(out, cap, "%s", plat::SJ("ＮＯＤＡＴＡ"));
    return;
  }
  char title[33], label[33], time[33];
  plat::SjisCopy(title, sizeof(title), s.chapterTitle, sizeof(s.chapterTitle));
  plat::SjisCopy(label, sizeof(label), s.saveLabel, sizeof(s.saveLabel));
  plat::SjisCopy(time, sizeof(time), s.playTimeText, sizeof(s.playTimeText));
  std::snprintf(out, cap, plat::SJ("%s　%s　%s"), title, label, time);
}

void ORB_ToFullWidthDigits(char* text, size_t cap) {
  if (!text || cap == 0) return;
  const char* digits = plat::SJ("０１２３４５６７８９");
  const size_t n = plat::BoundedLen(text, cap);
  std::string out;
  for (size_t i = 0; i < n;) {
    const size_t len = plat::SjisCharLen(text, i, n);
    if (len == 1 && text[i] >= '0' && text[i] <= '9') {
      // Each full-width digit takes two bytes, so '3' is found at offset 6. The text grows, which
      // is why it is built apart and copied back within cap.
      out.append(digits + 2 * (text[i] - '0'), 2);
    } else {
      out.append(text + i, len);
    }
    i += len;
  }
  plat::SjisCopy(text, cap, out.c_str(), out.size());
}

void ORB_ResetPlayTime(ScriptState* state) {
  if (!state) return;
  ORB_RestartPlayTime(state);
  state->playedHours = 0;
  state->playedMinutes = 0;
}

void ORB_RestartPlayTime(ScriptState* state) {
  if (!state) return;
  const TimeOfDay t = Now();
  state->countStartHour = t.hour;
  state->countStartMinute = t.minute;
  state->countStartSecond = t.second;
}

// Adds the time since the count start to the total, rewrites the text and moves the start to now,
// so a second call does not count the same minutes twice. Seconds are stored but play no part in
// the sum.
void ORB_UpdatePlayTime(ScriptState* state) {
  if (!state) return;
  const TimeOfDay t = Now();
  const uint64_t now = uint64_t(t.hour) * 60 + t.minute;
  const uint64_t start = uint64_t(state->countStartHour) * 60 + state->countStartMinute;
  uint64_t elapsed = 0;
  // A start later than now means midnight has passed: from 23:50 (1430) to 0:10 (10) is 10 + 1440
  // - 1430 = 20 minutes. A start outside the day adds nothing.
  if (start < 1440) elapsed = now >= start ? now - start : now + 1440 - start;
  uint64_t total = elapsed + uint64_t(state->playedHours) * 60 + state->playedMinutes;
  // Hours beyond this no longer fit the text; a count from a damaged file stops there.
  total = std::min<uint64_t>(total, uint64_t(999999) * 60 + 59);
  const uint32_t hours = uint32_t(total / 60), minutes = uint32_t(total % 60);
  char text[sizeof(state->playTimeText)];
  std::snprintf(text, sizeof(text), plat::SJ("%02u：%02u"), hours, minutes);
  ORB_ToFullWidthDigits(text, sizeof(text));
  std::memcpy(state->playTimeText, text, sizeof(text));
  state->countStartHour = t.hour;
  state->countStartMinute = t.minute;
  state->countStartSecond = t.second;
  state->playedHours = hours;
  state->playedMinutes = minutes;
}
