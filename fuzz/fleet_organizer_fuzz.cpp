// The fleet organisation over a GameData from the fuzzer (as a save slot
// would give it): the stored organisation read, the assistant run,
// validation and the commit, with the invariants checked after each.
// Input: a mode byte, then either the record's first bytes (mode bit 0
// clear) or patches of (u24 offset, u8 length, bytes) laid on a record of
// zeros (mode bit 1 clear) or of 0xFF bytes; bits 2-7 seed the generator.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "gamedata/fleet_plan.h"
#include "fuzz/game_data_input.h"
#include "gamedata/game_data.h"
#include "platform/random.h"

namespace {

void CheckOnce(const FleetPlan& plan) {
  bool ship[256] = {}, chara[256] = {};
  for (const auto& unit : plan.slots)
    for (const FleetSlot& s : unit) {
      if (s.ship != kNone) {
        if (s.ship >= kOwnShipCount || ship[s.ship]) __builtin_trap();
        ship[s.ship] = true;
      }
      if (s.character != kNone) {
        if (chara[s.character]) __builtin_trap();
        chara[s.character] = true;
      }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<GameData> d(new GameData);
  if (size == 0) return 0;
  const uint8_t mode = fuzz::GameDataFromInput(data, size, *d);
  FleetPlan plan;
  ReadFleetPlan(*d, plan);
  CheckOnce(plan);
  FleetCheck check;
  (void)ValidateFleetPlan(*d, plan, &check);
  plat::Srand(mode >> 2);
  AutoOrganize(*d, plan, plat::Rand);
  CheckOnce(plan);
  for (const auto& unit : plan.slots)
    for (const FleetSlot& s : unit)
      if (s.ship != kNone && (d->ownShips[s.ship].absent || d->ownShips[s.ship].lost)) __builtin_trap();
  (void)ValidateFleetPlan(*d, plan, &check);
  CommitFleetPlan(*d, plan);
  // What was committed reads back as the same seating of live ships.
  FleetPlan again;
  ReadFleetPlan(*d, again);
  CheckOnce(again);
  for (uint32_t u = 0; u < kOwnUnitCount; ++u)
    for (uint32_t s = 0; s < kUnitShipSlots; ++s)
      if (plan.slots[u][s].ship != again.slots[u][s].ship) __builtin_trap();
  return 0;
}
