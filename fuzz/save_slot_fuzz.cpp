// A save slot file from the fuzzer: read as a record, its slot list row
// built in both modes, and a loadable one restored into the interpreter
// and a campaign copy.
#include <cstring>
#include <memory>

#include "panels/save_slot.h"
#include "script/script_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<SaveRecord> record(new SaveRecord);
  static std::unique_ptr<GameData> live(new GameData);
  if (!ParseSaveRecord(data, size, *record)) return 0;
  for (bool loadMode : {false, true}) {
    SlotInfo info;
    MakeSlotInfo(*record, loadMode, info);
    for (const char* text : {info.name, info.operation, info.date, info.progress})
      if (strnlen(text, kSlotTextSize) >= kSlotTextSize) __builtin_trap();
    if (info.resultIndex < -1 || info.resultIndex > 6) __builtin_trap();
  }
  if (record->used) {
    std::memcpy(live.get(), &record->game, sizeof(GameData));
    if (!RestoreScriptState(record->script)) __builtin_trap();  // parsing checked it
  }
  return 0;
}
