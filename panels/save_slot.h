// The 64 save slot files "save\\user00" .. "save\\user63": one SaveRecord
// each (header, the interpreter state and the campaign data, whole), the
// row each slot shows in the slot list, the remembered last slot
// (scene/frontend_flags.h) and the save-ended mark.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "gamedata/game_data.h"
#include "gamedata/game_settings.h"  // kSaveSlotCount
#include "platform/result.h"
#include "script/script_vm.h"
#include "ui/list_rows.h"

constexpr uint32_t kSaveRecordSize = 346624;
constexpr uint32_t kSaveSlotFail = plat::kFail;
constexpr uint8_t kNoEndedMark = 255;

#pragma pack(push, 1)
struct SaveRecord {
  uint8_t used;      // 0 empty or deleted
  uint8_t complete;  // 1 completed campaign
  uint8_t year;      // years since 1900 below 100, else since 2000
  uint8_t month;     // 1..12
  uint8_t day;       // 1..31
  uint8_t hour;
  uint8_t minute;
  uint8_t endedMark;  // 255 none, else saved between operations
  int32_t result;     // final rank 0..6 of a completed record, else -1
  uint32_t exeTimeHigh;
  uint32_t exeTimeLow;
  uint32_t scriptTimeHigh;
  uint32_t scriptTimeLow;
  ScriptState script;
  GameData game;
  uint8_t reserved[4];
};
#pragma pack(pop)
static_assert(sizeof(ScriptState) == 1452);
static_assert(sizeof(SaveRecord) == kSaveRecordSize);
static_assert(offsetof(SaveRecord, endedMark) == 7 && offsetof(SaveRecord, result) == 8);
static_assert(offsetof(SaveRecord, exeTimeHigh) == 12 && offsetof(SaveRecord, scriptTimeLow) == 24);
static_assert(offsetof(SaveRecord, script) == 28 && offsetof(SaveRecord, game) == 1480);
static_assert(offsetof(SaveRecord, reserved) == 346620);

// "user" + two digits: the slot's file name in the save folder.
std::string SaveSlotFileName(uint32_t slot);

// Installation folder file's last-write time as a Windows file time
// (100 ns since 1601). Both words 0xFFFFFFFF and 0x80004005 when it
// cannot be read.
uint32_t GetLastWriteTime(const char* name, uint32_t* high, uint32_t* low);

// The local date and time stamped into a record. Tests replace the source
// (null restores local time); one that fails gives 1 January 1900.
struct SaveDate {
  int year;  // full year
  int month, day, hour, minute;
};
using SaveDateSource = bool (*)(SaveDate& out);
void SetSaveDateSource(SaveDateSource source);

// The save scene marks a save between operations: while the text is not
// empty a normal save writes the byte as the record's ended mark.
void SetSaveEndedMark(const char* text, uint8_t byte);
void ClearSaveEndedMark();

// Bytes from a file into a record: false (record untouched) unless the
// size is exact and the header is sound; a used record must also hold a
// sound interpreter state. The record's texts are terminated.
[[nodiscard]] bool ParseSaveRecord(const uint8_t* data, size_t size, SaveRecord& out);
// A used record with a sound interpreter state into the live interpreter
// and `live`, as a load does; refused (nothing changed) otherwise.
[[nodiscard]] uint32_t ApplySaveRecord(const SaveRecord& record, GameData& live);
// The slot list's row for a record.
void MakeSlotInfo(const SaveRecord& record, bool loadMode, SlotInfo& out);

// The record buffer, the 64 rows and the file stamps of one save/load
// panel. Every slot operation refuses slot 64 and above with 0x80004005.
class SaveSlotFiles {
public:
  explicit SaveSlotFiles(bool loadMode);
  ~SaveSlotFiles();
  SaveSlotFiles(const SaveSlotFiles&) = delete;
  SaveSlotFiles& operator=(const SaveSlotFiles&) = delete;

  // The slot's file into the buffer; a missing, unreadable or unsound
  // file leaves the buffer as an empty record and fails.
  [[nodiscard]] uint32_t ReadSaveSlot(uint32_t slot);
  // Header by the flags, the live interpreter state and `live`, then the
  // whole file; a failed write keeps the slot's old file.
  [[nodiscard]] uint32_t WriteSaveSlot(uint32_t slot, int32_t result, uint32_t completed, uint32_t erase, const GameData& live);
  // The slot's row from the buffer.
  uint32_t BuildSlotInfo(uint32_t slot);
  // The buffer's record into the live interpreter and `live`; refused
  // (nothing changed) unless the buffer holds this slot's used record.
  [[nodiscard]] uint32_t ApplyLoadedRecord(uint32_t slot, GameData& live);

  const SlotInfo& Info(uint32_t slot) const { return m_info[slot < kSaveSlotCount ? slot : 0]; }
  const SlotInfo* Infos() const { return m_info; }
  const SaveRecord& Record() const { return *m_record; }
  bool LoadMode() const { return m_loadMode; }

private:
  void ClearRecord();

  std::unique_ptr<SaveRecord> m_record;
  SlotInfo m_info[kSaveSlotCount] = {};
  uint32_t m_stamps[4] = {};
  bool m_loadMode;
  int32_t m_recordSlot = -1;  // slot whose sound record the buffer holds
};
