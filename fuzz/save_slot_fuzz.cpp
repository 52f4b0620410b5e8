// A save slot file from the fuzzer: read as a record, its slot list row
// built in both modes and handed to a save-slot list (stored, emblem
// made, painted), and a loadable one restored into the interpreter and a
// campaign copy.
#include <cstring>
#include <memory>

#include "engine/graphics_system.h"
#include "panels/save_slot.h"
#include "script/script_vm.h"
#include "ui/list_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<SaveRecord> record(new SaveRecord);
  static std::unique_ptr<GameData> live(new GameData);
  static GraphicsSystem graph(4096);
  static ListWindow* list = [] {
    uint32_t ids[kSaveSlotCount];
    for (uint32_t& id : ids) id = 0xFFFFFFFFu;
    ListWindow* l = CreateListWindow(&graph, kListSaves, ids, kSaveSlotCount);
    for (uint32_t r = 0; r < kSaveSlotCount; ++r) l->PlaceRow(r, 526, 83 + 84.0f * float(r % 6));
    return l;
  }();
  if (!ParseSaveRecord(data, size, *record)) return 0;
  for (bool loadMode : {false, true}) {
    SlotInfo info;
    MakeSlotInfo(*record, loadMode, info);
    for (const char* text : {info.name, info.operation, info.date, info.progress})
      if (strnlen(text, kSlotTextSize) >= kSlotTextSize) __builtin_trap();
    if (info.resultIndex < -1 || info.resultIndex > 6) __builtin_trap();
    const uint32_t row = size % kSaveSlotCount;
    if (list->UpdateSaveRow(info, row) != 0) __builtin_trap();
    const SlotInfo* kept = list->SaveRecord(row);
    if (!kept || kept->used != info.used || kept->resultIndex != info.resultIndex) __builtin_trap();
    list->FrameMove();
  }
  if (record->used) {
    std::memcpy(live.get(), &record->game, sizeof(GameData));
    if (!RestoreScriptState(record->script)) __builtin_trap();  // parsing checked it
  }
  return 0;
}
