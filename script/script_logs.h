// The script engine's files in the save folder: the read history ("logh"
// and "log"), the system flags ("syslog"), script-state files
// ("Savedata" n), and the play-time accounting kept in ScriptState.
#pragma once
#include <cstddef>
#include <cstdint>

struct ScriptState;

constexpr uint32_t kHistoryRows = 300;
constexpr uint32_t kHistoryNameSize = 20;
constexpr uint32_t kHistorySlotEntries = 1500;
constexpr uint32_t kHistoryNamesBytes = kHistoryRows * kHistoryNameSize;                // "logh": 6,000
constexpr uint32_t kHistoryEntriesBytes = kHistoryRows * kHistorySlotEntries * 2;      // "log": 900,000
constexpr uint32_t kSystemFlagsBytes = 2;                                              // "syslog"

#pragma pack(push, 1)
struct ReadHistory {
  char names[kHistoryRows][kHistoryNameSize];  // scenario member names; first byte 0 = free
  uint16_t entries[kHistoryRows * kHistorySlotEntries];  // page ids, 0 = free
};
struct SystemFlags {
  uint8_t cleared;   // 1 once the ending was reached
  uint8_t pictures;  // picture flags, 0x80 = picture 0
};
#pragma pack(pop)
static_assert(sizeof(ReadHistory) == kHistoryNamesBytes + kHistoryEntriesBytes);
static_assert(sizeof(SystemFlags) == kSystemFlagsBytes);

// Start-up and shut-down.
void LoadScriptLogs();
void SaveScriptLogs();
void SaveReadHistory();
void WriteSystemFlags();

ReadHistory& GetReadHistory();
SystemFlags& GetSystemFlags();
uint32_t ReadHistoryCursor();

// Read history.
void SelectReadHistorySlot(const char* scenarioName);
uint32_t RecordMessageRead(uint32_t pageId);
uint32_t IsMessageRead();

// System flags.
void SetClearedFlag();
uint32_t TestClearedFlag();
void SetPictureFlag(uint32_t index);
uint32_t TestPictureFlag(uint32_t index);

// Script-state files "save\\Savedata%d".
uint32_t ORB_WriteScriptSave(const ScriptState* state, int n);
uint32_t ORB_ReadScriptSave(void* buffer, int n);
uint32_t SaveScriptState(int n);
void SetScriptStateSlot(int n);
uint32_t LoadScriptState();
// "%s　%s　%s" of chapter title, save label and play time, or "ＮＯＤＡＴＡ".
void GetScriptSaveLine(int n, char* out, size_t cap);

// Play time. The time of day is taken from the game clock
// (plat::ClockMs), so the headless driver's virtual clock drives it.
void ORB_UpdatePlayTime(ScriptState* state);
void ORB_ResetPlayTime(ScriptState* state);
void ORB_RestartPlayTime(ScriptState* state);
// ASCII digits become full-width digits; cap is the buffer's size.
void ORB_ToFullWidthDigits(char* text, size_t cap);
