// The driver's save slot options: --load applies a slot before the run,
// --save writes the live state into one when it ends, --dump writes the
// live GameData to a file.
#pragma once
#include <cstdint>
#include <string>

struct GameData;

// A slot number 0..63 names "save\\userNN" of the installation; anything
// else is the host path of a slot file. The record goes into the live
// campaign and interpreter as a load in the game puts it there; false
// (nothing changed) for a missing, unsound or empty record.
bool LoadSaveSlot(const std::string& slot, const std::string& hostPath, GameData& live);
// A slot 0..63 from text; -1 for anything else.
int ParseSlotNumber(const std::string& text);
// The live interpreter state and campaign into the slot.
bool SaveLiveState(uint32_t slot, const GameData& live);
// The live GameData, whole, to a host path.
bool DumpGameData(const std::string& hostPath, const GameData& live);
