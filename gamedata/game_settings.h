// The 20-byte settings record, stored as it lies in memory in the save
// folder's "system" file.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct GameSettings {
  // 0 alternate display, 1 skip read messages, 2 battle movie clips,
  // 3 battle-event camera; each 0 or 1.
  uint32_t setting[4];
  int32_t lastSlot;  // save slot the save/load panel preselects, -1 none
};
#pragma pack(pop)
static_assert(sizeof(GameSettings) == 20);
static_assert(offsetof(GameSettings, setting) == 0 && offsetof(GameSettings, lastSlot) == 16);

constexpr uint32_t kDefaultSettings[4] = {0, 0, 1, 1};
constexpr int32_t kNoSaveSlot = -1;
constexpr int32_t kSaveSlotCount = 64;

inline void SetDefaultSettings(GameSettings& s) {
  for (int i = 0; i < 4; ++i) s.setting[i] = kDefaultSettings[i];
  s.lastSlot = kNoSaveSlot;
}

// Values out of range (a setting other than 0 or 1, a slot outside
// -1..63) take their defaults; the others are kept.
inline void ClampSettings(GameSettings& s) {
  for (int i = 0; i < 4; ++i)
    if (s.setting[i] > 1) s.setting[i] = kDefaultSettings[i];
  if (s.lastSlot < kNoSaveSlot || s.lastSlot >= kSaveSlotCount) s.lastSlot = kNoSaveSlot;
}
