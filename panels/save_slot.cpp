/*
 * Moves one save record between a slot file, a single in-memory buffer and the live campaign, and
 * turns the buffer into the texts of a slot row. Reading checks the bytes before they reach the
 * buffer, and writing fills the same buffer from the live state, so each call replaces what the
 * other left there. m_recordSlot names the slot whose record the buffer holds, and applying a
 * record is refused for a different slot. Rows are built without that check, so a row must be
 * built straight after its own slot is read or written.
 */
#include "panels/save_slot.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/save_files.h"
#include "gamedata/game_data_access.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

// WriteSaveSlot tests just the first byte of this text: while it is empty no mark is written,
// whatever g_endedByte holds.
char g_endedText[32] = {};
uint8_t g_endedByte = 0;
SaveDateSource g_dateSource = nullptr;

bool LocalDate(SaveDate& out) {
  std::time_t now = std::time(nullptr);
  std::tm t;
  if (!localtime_r(&now, &t)) return false;
  out = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min};
  return true;
}

// Windows file times count 100 ns steps from 1601; Unix times from 1970.
constexpr int64_t kFileTimeAt1970 = 116444736000000000LL;

// The header's values stay inside what the writer stores; the result
// picks a rank emblem.
bool IsHeaderSound(uint8_t used, uint8_t complete, const uint8_t* date, int32_t result) {
  if (used > 1 || complete > 1) return false;
  // The bytes at date follow the record's order from year to minute, so date[1] is the month and
  // date[4] the minute; date[0], the year, is not tested.
  if (date[1] < 1 || date[1] > 12 || date[2] < 1 || date[2] > 31) return false;
  if (date[3] > 23 || date[4] > 59) return false;
  return result >= -1 && result <= 6;
}

bool IsHeaderSound(const SaveRecord& r) { return IsHeaderSound(r.used, r.complete, &r.year, r.result); }

}  // namespace

std::string SaveSlotFileName(uint32_t slot) {
  char name[16];
  std::snprintf(name, sizeof(name), "user%02u", slot);
  return name;
}

uint32_t GetLastWriteTime(const char* name, uint32_t* high, uint32_t* low) {
  // Both words get the failure value first, so the early returns below need not set them; if one
  // pointer is null, the other word is still set.
  if (high) *high = 0xFFFFFFFFu;
  if (low) *low = 0xFFFFFFFFu;
  if (!name || !high || !low) return kSaveSlotFail;
  const std::string host = plat::HostPath(name);
  if (plat::IsDirectory(name)) return kSaveSlotFail;
  const plat::FileStamp stamp = plat::StatFile(host);
  if (stamp.size < 0) return kSaveSlotFail;
  // Nanoseconds become 100 ns steps before the epoch is shifted: one second into 1970 gives
  // 10,000,000 + 116444736000000000.
  const uint64_t ft = uint64_t(stamp.mtimeNs / 100 + kFileTimeAt1970);
  *high = uint32_t(ft >> 32);
  *low = uint32_t(ft);
  return 0;
}

void SetSaveDateSource(SaveDateSource source) { g_dateSource = source; }

void SetSaveEndedMark(const char* text, uint8_t byte) {
  plat::SjisCopy(g_endedText, sizeof(g_endedText), text ? text : "");
  g_endedByte = byte;
}

void ClearSaveEndedMark() {
  g_endedText[0] = '\0';
  g_endedByte = 0;
}

bool ParseSaveRecord(const uint8_t* data, size_t size, SaveRecord& out) {
  if (!data || size != kSaveRecordSize) return false;
  int32_t result;
  // Copied out of the raw bytes because data need not be aligned for an int32_t, and out must stay
  // untouched until the checks have passed.
  std::memcpy(&result, data + offsetof(SaveRecord, result), sizeof(result));
  if (!IsHeaderSound(data[0], data[1], data + offsetof(SaveRecord, year), result)) return false;
  // An empty record skips the interpreter check, so a deleted slot parses whatever its script area
  // holds.
  if (data[0]) {
    ScriptState script;
    std::memcpy(&script, data + offsetof(SaveRecord, script), sizeof(script));
    if (!IsScriptStateValid(script)) return false;
  }
  std::memcpy(&out, data, kSaveRecordSize);
  TerminateGameDataTexts(out.game);
  return true;
}

void MakeSlotInfo(const SaveRecord& r, bool loadMode, SlotInfo& out) {
  // Zeroing leaves the texts as empty strings, so an unused record can return early with just the
  // mode and a resultIndex of -1.
  std::memset(&out, 0, sizeof(out));
  out.loadMode = loadMode ? 1 : 0;
  out.resultIndex = -1;
  if (!r.used) return;
  out.used = 1;
  std::snprintf(out.date, sizeof(out.date), plat::SJ("%02d年%02d月%02d日%02d：%02d"), r.year, r.month, r.day, r.hour,
                r.minute);
  // Fields of a record from a file may run to their end: copy bounded.
  plat::SjisCopy(out.name, sizeof(out.name), r.game.chara[0].name, sizeof(r.game.chara[0].name));
  if (r.complete) {
    out.resultIndex = (r.result >= 0 && r.result <= 6) ? r.result : -1;
    plat::SjisCopy(out.operation, sizeof(out.operation), plat::SJ("作戦完了"));
    plat::SjisCopy(out.progress, sizeof(out.progress), plat::SJ("　第00週"));
    return;
  }
  plat::SjisCopy(out.operation, sizeof(out.operation), r.game.mapState.stageTitle, sizeof(r.game.mapState.stageTitle));
  if (r.endedMark != kNoEndedMark) {
    plat::SjisCopy(out.progress, sizeof(out.progress), plat::SJ("作戦終了"));
  } else {
    // The stored week counts from 0, so week 0 is shown as 01.
    std::snprintf(out.progress, sizeof(out.progress), plat::SJ("　第%02d週"), r.game.mapState.week + 1);
  }
}

SaveSlotFiles::SaveSlotFiles(bool loadMode) : m_record(new SaveRecord), m_loadMode(loadMode) {
  ClearRecord();
  // The stamps are taken once per object; each later write copies these same values into its
  // record.
  GetLastWriteTime("varrow.exe", &m_stamps[0], &m_stamps[1]);
  GetLastWriteTime("data\\script.vlt", &m_stamps[2], &m_stamps[3]);
}

SaveSlotFiles::~SaveSlotFiles() = default;

void SaveSlotFiles::ClearRecord() {
  std::memset(m_record.get(), 0, sizeof(SaveRecord));
  m_record->exeTimeHigh = m_record->exeTimeLow = 0xFFFFFFFFu;
  m_record->scriptTimeHigh = m_record->scriptTimeLow = 0xFFFFFFFFu;
  m_recordSlot = -1;
}

uint32_t SaveSlotFiles::ReadSaveSlot(uint32_t slot) {
  if (slot >= kSaveSlotCount) return kSaveSlotFail;
  uint8_t* bytes = ReadWholeFile(SaveFolderPath(SaveSlotFileName(slot).c_str()).c_str(), kSaveRecordSize);
  // A null read result is passed as size 0, which the parser refuses, so a missing file and an
  // unsound one share the failure path below.
  const bool ok = ParseSaveRecord(bytes, bytes ? kSaveRecordSize : 0, *m_record);
  delete[] bytes;
  if (!ok) {
    ClearRecord();
    return kSaveSlotFail;
  }
  m_recordSlot = int32_t(slot);
  return 0;
}

uint32_t SaveSlotFiles::WriteSaveSlot(uint32_t slot, int32_t result, uint32_t completed, uint32_t erase,
                                      const GameData& live) {
  if (slot >= kSaveSlotCount) return kSaveSlotFail;
  SaveRecord& r = *m_record;
  // The buffer is about to change, so its slot is forgotten first; after a failed write
  // ApplyLoadedRecord then refuses the new contents.
  m_recordSlot = -1;
  if (completed || erase) {
    // Erase wins over completed. It still writes a file of full size, with the live state filled
    // in as for a normal save.
    if (erase) {
      r.used = 0;
      r.complete = 0;
      r.result = -1;
    } else {
      r.used = 1;
      r.complete = 1;
      r.result = (result >= 0 && result < 7) ? result : -1;
    }
    r.endedMark = kNoEndedMark;
  } else {
    r.used = 1;
    r.complete = 0;
    r.result = -1;
    r.endedMark = g_endedText[0] ? g_endedByte : kNoEndedMark;
  }
  SaveDate date = {};
  // Without a clock the record still gets a date its reader accepts.
  if (!(g_dateSource ? g_dateSource(date) : LocalDate(date))) date = {1900, 1, 1, 0, 0};
  // One byte holds the year: 1999 gives 99, 2000 gives 0 and 2024 gives 24.
  r.year = uint8_t(date.year - 1900 < 100 ? date.year - 1900 : date.year - 2000);
  r.month = uint8_t(date.month);
  r.day = uint8_t(date.day);
  r.hour = uint8_t(date.hour);
  r.minute = uint8_t(date.minute);
  r.exeTimeHigh = m_stamps[0];
  r.exeTimeLow = m_stamps[1];
  r.scriptTimeHigh = m_stamps[2];
  r.scriptTimeLow = m_stamps[3];
  std::memcpy(&r.script, &GetScriptState(), sizeof(ScriptState));
  std::memcpy(&r.game, &live, sizeof(GameData));
  std::memset(r.reserved, 0, sizeof(r.reserved));
  if (WriteWholeFile(&r, SaveFolderPath(SaveSlotFileName(slot).c_str()).c_str(), kSaveRecordSize) != 0)
    return kSaveSlotFail;
  // A replaced date source can deliver values out of range; the file is then written, but the
  // buffer is not accepted for loading.
  if (IsHeaderSound(r)) m_recordSlot = int32_t(slot);
  return 0;
}

uint32_t SaveSlotFiles::BuildSlotInfo(uint32_t slot) {
  if (slot >= kSaveSlotCount) return kSaveSlotFail;
  MakeSlotInfo(*m_record, m_loadMode, m_info[slot]);
  return 0;
}

uint32_t SaveSlotFiles::ApplyLoadedRecord(uint32_t slot, GameData& live) {
  if (slot >= kSaveSlotCount) return kSaveSlotFail;
  if (m_recordSlot != int32_t(slot)) return kSaveSlotFail;
  return ApplySaveRecord(*m_record, live);
}

uint32_t ApplySaveRecord(const SaveRecord& r, GameData& live) {
  // Both checks come before the first copy, so a refusal leaves the campaign and the interpreter
  // as they were.
  if (!r.used || !IsScriptStateValid(r.script)) return kSaveSlotFail;
  std::memcpy(&live, &r.game, sizeof(GameData));
  TerminateGameDataTexts(live);
  RestoreScriptState(r.script);
  return 0;
}
