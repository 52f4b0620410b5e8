/*
 * Builds, checks, edits and stores the pairing of characters with ships in the player's six units.
 * A plan is read from the stored records or built afresh by Organizer, which places ships first
 * and then seats captains in the slots that received one. Editing works on the plan alone, moving
 * a picked value instead of copying it. Validation should come before the commit, since the commit
 * writes whatever the plan holds without checking it.
 */
#include "gamedata/fleet_plan.h"

#include <algorithm>
#include <utility>
#include <cstring>

namespace {

constexpr uint32_t kPlayerClassRows = 8;
constexpr uint32_t kMaxSeated = 36;  // six units of six slots
using Template = uint8_t[kUnitShipSlots];

// Classes in the order they are tried for the flagship. All eight appear, so any listed ship can
// become one when nothing better exists.
constexpr uint8_t kFlagshipOrder[kPlayerClassRows] = {4, 3, 6, 5, 0, 1, 2, 7};
// Slot order for filling a unit, one row per class. Each row must hold every slot 0..5 once, or
// FreeSlot would report a unit as full while a slot is still empty.
constexpr Template kTemplates[kPlayerClassRows] = {
    {2, 0, 1, 5, 3, 4}, {2, 0, 1, 5, 3, 4}, {3, 5, 0, 2, 1, 4}, {1, 2, 0, 4, 5, 3},
    {1, 2, 0, 4, 5, 3}, {4, 3, 5, 2, 0, 1}, {1, 2, 0, 5, 3, 4}, {3, 5, 4, 2, 0, 1},
};
// Categories, not classes, in the order captains receive ships: classes 0-1 first, then 6, 3-4, 2,
// 5 and last 7.
constexpr uint8_t kCaptainPriority[kShipCategoryCount] = {0, 4, 2, 1, 3, 5};
constexpr int kLone = -1;  // a support try: a unit holding exactly one main-class ship
struct SupportTries {
  uint8_t cls;
  int tries[4];
};
// Each try is kLone or a ship category the unit must already contain. Class 7, for example, looks
// for a lone main ship, then for units with category 3, 2 and 0.
constexpr SupportTries kSupport[] = {{7, {kLone, 3, 2, 0}}, {2, {0, 3, kLone, 2}}, {6, {2, 0, 3, kLone}}};

// A ship has to be both present and not lost to be used by the assistant. ReadFleetPlan tests only
// the lost flag, so it keeps absent ships.
bool LiveShip(const ShipData& s) { return s.absent == 0 && s.lost == 0; }

// A list of ship indices of one class with its unplaced count.
struct ShipList {
  uint8_t ships[kOwnShipCount + 1] = {};
  uint32_t count = 0;
  void RemoveFirst() {
    if (count == 0) return;
    std::memmove(ships, ships + 1, count - 1);
    --count;
  }
};

// Good for one Run per object: the class lists and the placed count start empty and are not reset.
class Organizer {
public:
  Organizer(const GameData& data, FleetPlan& plan) : m_data(data), m_plan(plan) {}

  // An empty slot's kNone is outside the ship range and yields 255, which OrganizeCategory maps to
  // no category. Callers can therefore pass slot bytes unchecked.
  uint32_t ClassOf(uint8_t ship) const { return ship < kOwnShipCount ? m_data.ownShips[ship].stats.classIndex : 255; }

  bool Done() const { return m_remaining == 0; }

  // The first slot of the unit in template order without a ship.
  int FreeSlot(const Template& t, uint32_t unit) const {
    for (uint8_t s : t)
      if (m_plan.slots[unit][s].ship == kNone) return s;
    return -1;
  }

  // Places the list's first ship into the unit; false when the unit is full
  // or no more ships may be placed.
  bool PlaceInUnit(const Template& t, uint32_t unit, ShipList& list) {
    if (Done() || list.count == 0) return false;
    int s = FreeSlot(t, unit);
    if (s < 0) return false;
    m_plan.slots[unit][s].ship = list.ships[0];
    list.RemoveFirst();
    --m_remaining;
    ++m_placed;
    return true;
  }

  // Returns the first unit with at least n free slots, or unit 0 when there is none. In that case
  // PlaceInUnit fills whatever unit 0 has left and refuses the rest, which stay in the list for
  // the final fill.
  uint32_t FindUnitWithFreeSlots(uint32_t n) const {
    for (uint32_t u = 0; u < kOwnUnitCount; ++u) {
      uint32_t free = 0;
      for (uint32_t s = 0; s < kUnitShipSlots; ++s) free += m_plan.slots[u][s].ship == kNone;
      if (free >= n) return u;
    }
    return 0;
  }

  // Splits a class into blocks of at most six so that each can stay together in one unit: 7 ships
  // become 4 and 3, 13 become 5, 4 and 4, and 16 become 6, 5 and 5. Ships beyond 16 stay in the
  // list.
  void PlaceClassGroup(ShipList& list, const Template& t) {
    uint32_t count = list.count;
    uint32_t blocks[3] = {};
    if (count == 0) return;
    if (count <= 6) {
      blocks[0] = count;
    } else if (count <= 12) {
      blocks[0] = count - count / 2;
      blocks[1] = count / 2;
    } else {
      uint32_t k = std::min<uint32_t>(count, 16);
      blocks[0] = k - 2 * (k / 3);
      blocks[1] = k / 3;
      blocks[2] = k / 3;
    }
    for (uint32_t b : blocks) {
      if (b == 0) continue;
      uint32_t unit = FindUnitWithFreeSlots(b);
      for (uint32_t i = 0; i < b; ++i) (void)PlaceInUnit(t, unit, list);  // a failed try still counts
    }
  }

  int FindSupportUnit(uint32_t cls, int tryKind) const {
    if (tryKind == kLone) {
      for (uint32_t u = 0; u < kOwnUnitCount; ++u) {
        uint32_t other = 0;
        for (uint32_t s = 0; s < kUnitShipSlots; ++s) {
          uint8_t ship = m_plan.slots[u][s].ship;
          uint32_t c = ClassOf(ship);
          if (ship == kNone || c == 2 || c == 6 || c == 7) ++other;
        }
        // Five slots that are empty or hold support classes leave exactly one main ship. The unit
        // may already be full of support ships; PlaceInUnit then refuses and the caller goes on to
        // its next try.
        if (other == 5) return int(u);
      }
      return -1;
    }
    int best = -1;
    uint32_t bestSame = 0;
    for (uint32_t u = 0; u < kOwnUnitCount; ++u) {
      bool has = false, free = false;
      uint32_t same = 0;
      for (uint32_t s = 0; s < kUnitShipSlots; ++s) {
        uint8_t ship = m_plan.slots[u][s].ship;
        if (ship == kNone) {
          free = true;
          continue;
        }
        uint32_t c = ClassOf(ship);
        if (OrganizeCategory(c) == uint32_t(tryKind)) has = true;
        if (c == cls) ++same;
      }
      // Among units with room and the wanted category, the one with most ships of this class wins.
      // The strict comparison leaves ties with the lower unit.
      if (free && has && (best < 0 || same > bestSame)) {
        best = int(u);
        bestSame = same;
      }
    }
    return best;
  }

  // Places at most one ship per call, so the caller's pass takes turns between the support
  // classes.
  void PlaceSupportShip(const SupportTries& sup) {
    ShipList& list = m_lists[sup.cls];
    for (int t : sup.tries) {
      int unit = FindSupportUnit(sup.cls, t);
      if (unit >= 0 && PlaceInUnit(kTemplates[sup.cls], uint32_t(unit), list)) return;
    }
  }

  void Run(int (*rng)()) {
    for (auto& unit : m_plan.slots)
      for (auto& slot : unit) slot = FleetSlot{};
    uint8_t avail[kPlayerCharaCount];
    uint32_t n = AvailableCharas(m_data, avail);
    uint32_t first = 0;
    // Availability is listed in index order, so character 0 can only be first. That character is
    // fixed to unit 0, slot 4, where PlaceShips puts the flagship, and takes no part in the draw
    // for seats.
    if (n > 0 && avail[0] == 0) {
      m_plan.slots[0][4].character = 0;
      first = 1;
    }
    // The number of ships follows the number of captains. With 39 characters available, 38 remain
    // after character 0 and are capped at 35, which with the flagship fills all 36 slots.
    m_remaining = std::min<uint32_t>(n - first, kMaxSeated - 1);

    for (uint32_t i = 0; i < kOwnShipCount; ++i) {
      const ShipData& s = m_data.ownShips[i];
      if (LiveShip(s) && s.stats.classIndex < kPlayerClassRows) {
        ShipList& l = m_lists[s.stats.classIndex];
        l.ships[l.count++] = uint8_t(i);
      }
    }
    // Ships must be in place first, because SeatCaptains collects only slots that hold a ship and
    // no character.
    PlaceShips();
    SeatCaptains(avail + first, n - first, rng);
  }

  void PlaceShips() {
    // The flagship does not count against the ships still to place.
    uint32_t flag = 7;
    bool haveFlag = false;
    for (uint8_t c : kFlagshipOrder) {
      if (m_lists[c].count > 0) {
        flag = c;
        haveFlag = true;
        break;
      }
    }
    if (haveFlag) {
      m_plan.slots[0][4].ship = m_lists[flag].ships[0];
      // Of five ships left in the class, the escort loop takes three: the index reaches 3 when the
      // count has dropped to 2. It also stops when unit 0 is full or no more ships may be placed.
      m_lists[flag].RemoveFirst();
    }
    // Escort: the index climbs while the count falls, so about half join.
    for (uint32_t i = 0; i < m_lists[flag].count; ++i)
      if (!PlaceInUnit(kTemplates[flag], 0, m_lists[flag])) break;
    if (Done()) return;

    // Class 3 joins the end of class 4, and below class 1 joins class 0, so from here on lists 4,
    // 5 and 0 hold all main ships. The merged classes share the same slot order.
    Append(m_lists[4], m_lists[3]);
    PlaceClassGroup(m_lists[4], kTemplates[4]);
    PlaceClassGroup(m_lists[5], kTemplates[5]);
    Append(m_lists[0], m_lists[1]);
    PlaceClassGroup(m_lists[0], kTemplates[0]);

    // Support ships: a pass that places none ends the step (it would
    // repeat unchanged for ever).
    auto supportLeft = [&] { return m_lists[7].count + m_lists[2].count + m_lists[6].count > 0; };
    while (!Done() && supportLeft()) {
      uint32_t before = m_placed;
      for (const SupportTries& sup : kSupport)
        if (m_lists[sup.cls].count > 0) PlaceSupportShip(sup);
      if (m_placed == before) break;
    }

    // Fill the free slots with the main classes.
    auto mainLeft = [&] { return m_lists[4].count + m_lists[5].count + m_lists[0].count > 0; };
    while (!Done() && mainLeft()) {
      uint32_t before = m_placed;
      // This fill ignores the templates and takes free slots in plain unit and slot order, using
      // up class 4 before 5 and 5 before 0.
      for (uint8_t c : {4, 5, 0}) {
        ShipList& list = m_lists[c];
        for (uint32_t u = 0; u < kOwnUnitCount; ++u)
          for (uint32_t s = 0; s < kUnitShipSlots; ++s) {
            if (Done() || list.count == 0) break;
            if (m_plan.slots[u][s].ship != kNone) continue;
            m_plan.slots[u][s].ship = list.ships[0];
            list.RemoveFirst();
            --m_remaining;
            ++m_placed;
          }
      }
      if (m_placed == before) break;
    }
  }

  static void Append(ShipList& to, ShipList& from) {
    for (uint32_t i = 0; i < from.count && to.count < kOwnShipCount; ++i) to.ships[to.count++] = from.ships[i];
    from.count = 0;
  }

  uint32_t Sum(uint8_t c) const { return uint32_t(m_data.chara[c].space) + m_data.chara[c].operation; }

  void SeatCaptains(const uint8_t* charas, uint32_t n, int (*rng)()) {
    // Strongest first; equal sums keep their order.
    uint8_t sorted[kPlayerCharaCount];
    uint32_t m = 0;
    for (uint32_t i = 0; i < n; ++i) {
      // Insertion into an already sorted list: passing every entry with an equal or greater sum
      // puts the newcomer behind its equals.
      uint32_t at = 0;
      while (at < m && Sum(sorted[at]) >= Sum(charas[i])) ++at;
      std::memmove(sorted + at + 1, sorted + at, m - at);
      sorted[at] = charas[i];
      ++m;
    }
    struct Pos {
      uint8_t unit, slot;
    };
    // Each category has room for all 36 slots, since every seated ship could belong to the same
    // one.
    Pos buckets[kShipCategoryCount][kMaxSeated];
    uint32_t sizes[kShipCategoryCount] = {};
    for (uint32_t u = 0; u < kOwnUnitCount; ++u)
      for (uint32_t s = 0; s < kUnitShipSlots; ++s) {
        const FleetSlot& slot = m_plan.slots[u][s];
        if (slot.ship == kNone || slot.character != kNone) continue;
        uint8_t g = OrganizeCategory(ClassOf(slot.ship));
        if (g < kShipCategoryCount) buckets[g][sizes[g]++] = Pos{uint8_t(u), uint8_t(s)};
      }
    for (uint32_t i = 0; i < m; ++i) {
      int g = -1;
      for (uint8_t p : kCaptainPriority)
        if (sizes[p] > 0) {
          g = p;
          break;
        }
      // Captains left over when the ships run out stay unseated, and ValidateFleetPlan will report
      // them if it expected them to have a place.
      if (g < 0) return;
      // The cast comes before the remainder so that a negative random value still gives an index
      // inside the bucket. Taking the drawn position out of the bucket below prevents a second
      // captain from getting it.
      uint32_t r = uint32_t(rng()) % sizes[g];
      Pos pos = buckets[g][r];
      m_plan.slots[pos.unit][pos.slot].character = sorted[i];
      std::memmove(&buckets[g][r], &buckets[g][r + 1], (sizes[g] - r - 1) * sizeof(Pos));
      --sizes[g];
    }
  }

private:
  const GameData& m_data;
  FleetPlan& m_plan;
  ShipList m_lists[kPlayerClassRows];
  uint32_t m_remaining = 0;
  // Counts placements only to detect a pass without progress; the flagship is not included.
  uint32_t m_placed = 0;
};

}  // namespace

uint8_t OrganizeCategory(uint32_t classRow) {
  constexpr uint8_t kCategory[kPlayerClassRows] = {0, 0, 1, 2, 2, 3, 4, 5};
  return classRow < kPlayerClassRows ? kCategory[classRow] : kNone;
}

uint32_t AvailableCharas(const GameData& data, uint8_t* out) {
  uint32_t n = 0;
  for (uint32_t c = 0; c < kPlayerCharaCount; ++c)
    if (c != 1 && data.chara[c].notJoined == 0 && data.chara[c].lost == 0) out[n++] = uint8_t(c);
  return n;
}

void ReadFleetPlan(const GameData& data, FleetPlan& plan) {
  bool shipSeated[256] = {}, charaSeated[256] = {};
  for (uint32_t u = 0; u < kOwnUnitCount; ++u)
    for (uint32_t s = 0; s < kUnitShipSlots; ++s) {
      FleetSlot& slot = plan.slots[u][s];
      slot = FleetSlot{};
      uint8_t ship = data.ownUnits[u].ships[s];
      // An empty slot's 255 fails the range test too, so empty, invalid and repeated ships all
      // leave the slot cleared.
      if (ship >= kOwnShipCount || shipSeated[ship]) continue;
      const ShipData& sd = data.ownShips[ship];
      if (sd.lost == 0) {
        slot.ship = ship;
        shipSeated[ship] = true;
      }
      // Read even when the ship is lost, so its living captain keeps a place in the plan. The
      // seated test stops two ships that name the same captain from seating that character twice.
      uint8_t captain = sd.captain;
      if (captain < kCharaCount && data.chara[captain].lost == 0 && !charaSeated[captain]) {
        slot.character = captain;
        charaSeated[captain] = true;
      }
    }
}

void AutoOrganize(const GameData& data, FleetPlan& plan, int (*rng)()) { Organizer(data, plan).Run(rng); }

uint32_t ValidateFleetPlan(const GameData& data, const FleetPlan& plan, FleetCheck* out) {
  FleetCheck check;
  uint8_t avail[kPlayerCharaCount];
  uint32_t count = AvailableCharas(data, avail);
  // Sized for any byte value, so empty slots can index it with 255; that entry is always written
  // as false.
  bool seated[256] = {};
  for (const auto& unit : plan.slots)
    for (const FleetSlot& slot : unit) seated[slot.character] = slot.character != kNone;
  uint32_t placed = 0;
  for (uint32_t i = 0; i < count; ++i) placed += seated[avail[i]];
  uint32_t result = 0;
  // Only as many characters as there are slots can be required: with 39 available, 36 seated ones
  // are enough. This test comes first, so a half-filled slot is reported only once enough
  // characters are seated.
  if (placed != std::min<uint32_t>(count, kMaxSeated)) {
    check.kind = FleetFailure::UnseatedChara;
    result = 0x80004005u;
  } else {
    for (uint32_t u = 0; u < kOwnUnitCount && result == 0; ++u)
      for (uint32_t s = 0; s < kUnitShipSlots; ++s) {
        const FleetSlot& slot = plan.slots[u][s];
        if ((slot.character == kNone) != (slot.ship == kNone)) {
          check.kind = FleetFailure::HalfSlot;
          check.unit = int32_t(u);
          result = 0x80004005u;
          break;
        }
      }
  }
  if (out) *out = check;
  return result;
}

void CommitFleetPlan(GameData& data, const FleetPlan& plan) {
  // Marks the ships written from the plan so that the last loop can clear the captain of every
  // other own ship. The absent flag of those other ships is left as it was.
  bool seated[kOwnShipCount] = {};
  for (uint32_t u = 0; u < kOwnUnitCount; ++u) {
    UnitRecord& unit = data.ownUnits[u];
    bool any = false;
    for (uint32_t s = 0; s < kUnitShipSlots; ++s) {
      const FleetSlot& slot = plan.slots[u][s];
      unit.ships[s] = slot.ship;
      if (slot.ship >= kOwnShipCount) continue;
      ShipData& ship = data.ownShips[slot.ship];
      ship.captain = slot.character;
      ship.absent = 0;
      seated[slot.ship] = true;
      any = true;
    }
    // An empty fleet on the start hex could still meet the enemy.
    unit.absent = any ? 0 : 1;
  }
  // A stale captain byte would make the character's ship (and so unit)
  // the old one.
  for (uint32_t i = 0; i < kOwnShipCount; ++i)
    if (!seated[i]) data.ownShips[i].captain = kNone;
}

namespace {

// The member pointer selects which half of the slot is edited, so characters and ships follow the
// same rules and the other half stays put.
int32_t Pick(FleetPlan& plan, uint32_t unit, uint32_t slot, uint8_t value, uint8_t FleetSlot::*half) {
  if (unit >= kOwnUnitCount || slot >= kUnitShipSlots) return -1;
  FleetSlot& target = plan.slots[unit][slot];
  if (target.*half == value) {
    target.*half = kNone;
    return -1;
  }
  // A value found in unit 2, slot 3 is cleared there and reported as 2 * 6 + 3 = 15. The search
  // can stop at the first match because a value stands in at most one slot. What the target held
  // before is overwritten and not moved to the old slot.
  int32_t from = -1;
  for (uint32_t u = 0; u < kOwnUnitCount && from < 0 && value != kNone; ++u)
    for (uint32_t s = 0; s < kUnitShipSlots; ++s)
      if (plan.slots[u][s].*half == value) {
        plan.slots[u][s].*half = kNone;
        from = int32_t(u * kUnitShipSlots + s);
        break;
      }
  target.*half = value;
  return from;
}

}  // namespace

int32_t PickCharacter(FleetPlan& plan, uint32_t unit, uint32_t slot, uint8_t chara) {
  return Pick(plan, unit, slot, chara, &FleetSlot::character);
}

int32_t PickShip(FleetPlan& plan, uint32_t unit, uint32_t slot, uint8_t ship) {
  return Pick(plan, unit, slot, ship, &FleetSlot::ship);
}

void SwapSlots(FleetPlan& plan, uint32_t unit, uint32_t a, uint32_t b) {
  if (unit >= kOwnUnitCount || a >= kUnitShipSlots || b >= kUnitShipSlots) return;
  std::swap(plan.slots[unit][a], plan.slots[unit][b]);
}

void MapRowsToUnits(const FleetPlan& plan, uint32_t count, const uint8_t* entries, uint8_t* out, bool byChara) {
  for (uint32_t i = 0; i < count; ++i) {
    out[i] = kNone;
    // The search ends with the first unit that matches, so out[i] also serves as the found flag.
    for (uint32_t u = 0; u < kOwnUnitCount && out[i] == kNone; ++u)
      for (const FleetSlot& s : plan.slots[u])
        if ((byChara ? s.character : s.ship) == entries[i]) {
          out[i] = uint8_t(u);
          break;
        }
  }
}
