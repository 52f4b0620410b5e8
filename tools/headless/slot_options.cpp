/*
 * Moves game state between the live GameData and save slots or host files. Loading tries its text
 * as a slot number first and falls back to the host path, reading a record before applying it;
 * saving and dumping write straight from the live data.
 */
#include "tools/headless/slot_options.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "panels/save_slot.h"
#include "platform/files.h"

int ParseSlotNumber(const std::string& text) {
  // Empty text has to be turned away first: strtoul would return 0 with end at the terminator, and
  // that would pass as slot 0.
  if (text.empty() || text.size() > 2) return -1;
  char* end = nullptr;
  const unsigned long n = std::strtoul(text.c_str(), &end, 10);
  return *end == 0 && n < kSaveSlotCount ? int(n) : -1;
}

bool LoadSaveSlot(const std::string& slot, const std::string& hostPath, GameData& live) {
  const int n = ParseSlotNumber(slot);
  if (n >= 0) {
    SaveSlotFiles files(true);
    return files.ReadSaveSlot(uint32_t(n)) == 0 && files.ApplyLoadedRecord(uint32_t(n), live) == 0;
  }
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto record = std::make_unique<SaveRecord>();
  return ParseSaveRecord(bytes.data(), bytes.size(), *record) && ApplySaveRecord(*record, live) == 0;
}

bool SaveLiveState(uint32_t slot, const GameData& live) {
  SaveSlotFiles files(false);
  return files.WriteSaveSlot(slot, -1, 0, 0, live) == 0;
}

bool DumpGameData(const std::string& hostPath, const GameData& live) {
  return plat::WriteFileAtomic(hostPath, &live, sizeof(GameData));
}
