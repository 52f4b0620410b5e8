// The organisation of the player's six units being edited at a stage
// opening: six slots per unit, each pairing a character with a ship, read
// from GameData, rebuilt by the organisation assistant, checked and
// written back. Nothing here touches GameData except the commit.
#pragma once
#include <cstdint>

#include "gamedata/game_data.h"

struct FleetSlot {
  uint8_t character = kNone;
  uint8_t ship = kNone;
};

struct FleetPlan {
  FleetSlot slots[kOwnUnitCount][kUnitShipSlots];
};

// Ship category of a player class row 0..7; 255 for other rows.
// 0 classes 0-1, 1 class 2, 2 classes 3-4, 3 class 5, 4 class 6, 5 class 7.
uint8_t OrganizeCategory(uint32_t classRow);
constexpr uint32_t kShipCategoryCount = 6;

// Characters the player can seat: own characters 0..39 except 1, joined
// and not lost, in index order (the player character first). out holds 40.
uint32_t AvailableCharas(const GameData& data, uint8_t* out);

// The organisation as stored: a lost ship leaves its living captain in
// the slot without a ship, a lost captain leaves the ship without one. A
// ship or character already seated in an earlier slot is not seated twice.
void ReadFleetPlan(const GameData& data, FleetPlan& plan);

// The assistant: throws the plan away and builds one from the live ships
// and available characters; captains draw their slot with rng().
void AutoOrganize(const GameData& data, FleetPlan& plan, int (*rng)());

enum class FleetFailure : int32_t {
  None = -1,
  UnseatedChara = 0,  // an available character stands in no slot
  HalfSlot = 1,       // a slot holds only one of character and ship
};
struct FleetCheck {
  FleetFailure kind = FleetFailure::None;
  int32_t unit = -1;  // unit of the first half-filled slot
};
// 0 when the plan may be committed, else 0x80004005 with the reason.
uint32_t ValidateFleetPlan(const GameData& data, const FleetPlan& plan, FleetCheck* out);

// Writes the plan into the six player units and the ships' captain bytes.
// A seated ship is present with its slot's character as captain; an own
// ship left in no unit has no captain; a unit left with no ship is absent.
void CommitFleetPlan(GameData& data, const FleetPlan& plan);

// Editing, keeping each character and ship in at most one slot. A pick of
// what the slot already holds empties that half; a pick held elsewhere
// moves from there. The slot it left is returned as unit * 6 + slot, or
// -1 when it came from no other slot.
int32_t PickCharacter(FleetPlan& plan, uint32_t unit, uint32_t slot, uint8_t chara);
int32_t PickShip(FleetPlan& plan, uint32_t unit, uint32_t slot, uint8_t ship);
// Swaps two slots of a unit, character and ship together.
void SwapSlots(FleetPlan& plan, uint32_t unit, uint32_t a, uint32_t b);
// For each entry, the first unit whose slot holds it (as character or as
// ship), 255 for none.
void MapRowsToUnits(const FleetPlan& plan, uint32_t count, const uint8_t* entries, uint8_t* out, bool byChara);
