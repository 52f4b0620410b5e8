/*
 * Finds the hexes where ships or facilities of one side lack something that others in the same hex
 * carry, and moves it over. A search scans the grid into a SupplyTable whose cells point straight
 * at the game's records, a set-up fixes how much may be given or taken, and then the transfer
 * runs. It can go a unit a frame for show or to its end at once, and the two ways must give the
 * same result. Supply fills ships' own stocks from cargo; refill fills cargo holds from a
 * facility. Every transfer needs its own search and set-up first.
 */
#include "campaign/supply_rules.h"

#include <cstring>

namespace {

// Levels 0..3: everyone below full, below 60 %, below 30 %, nobody.
constexpr float kFactors[kSupplyLevels] = {1.0f, 0.6f, 0.3f, 0.0f};
// Credit a carrier must exceed before it gives one of the units left over by rounding in
// AllocateSupply.
constexpr float kCreditStep = 1.10000002f;
// The enemy supplies at level 1, which means records below 60 % of their maximum.
constexpr uint32_t kEnemyLevel = 1;

bool Present(const UnitRecord& u) { return u.absent != 1; }
bool Live(const ShipData& s) { return s.absent != 1 && s.lost != 1; }
bool Intact(const FacilityRecord& f) { return f.absent != 1 && f.lost != 1; }
// There are two sides only: any owner other than the player counts as the enemy's.
bool OwnedBy(const FacilityRecord& f, uint32_t side) {
  return side == kSupplySidePlayer ? f.owner == kFacilityOwnerPlayer : f.owner != kFacilityOwnerPlayer;
}

// Fills the first free place, so a list has no gaps and an empty place 0 means an empty list. With
// all places taken the record is left out.
void Append(ClassStats* (&list)[kSupplySlots], ClassStats* s) {
  for (ClassStats*& e : list)
    if (!e) {
      e = s;
      return;
    }
}

// An index outside the side's fleet gives null, so unused ship places of a unit are simply passed
// over.
ShipData* ShipOf(GameData& d, uint32_t side, uint8_t index) {
  if (side == kSupplySidePlayer) return index < kOwnShipCount ? &d.ownShips[index] : nullptr;
  return index < kEnemyShipCount ? &d.enemyShips[index] : nullptr;
}

uint32_t UnitIndex(GameData& d, uint32_t side, const UnitRecord* u) {
  const UnitRecord* base = side == kSupplySidePlayer ? d.ownUnits : d.enemyUnits;
  const uint32_t n = side == kSupplySidePlayer ? kOwnUnitCount : kEnemyUnitCount;
  // A pointer below the array wraps to a huge unsigned offset, so the single comparison rejects
  // addresses on both sides of it.
  const uintptr_t off = uintptr_t(u) - uintptr_t(base);
  return off < n * sizeof(UnitRecord) ? uint32_t(off / sizeof(UnitRecord)) : kNone;
}

// The facility of the hex that takes part for the side, or null.
FacilityRecord* SideFacility(const HexCell& c, uint32_t side) {
  FacilityRecord* f = c.pFacility;
  return f && Intact(*f) && OwnedBy(*f, side) ? f : nullptr;
}

// Receiver and carrier must meet in the same kind: a ship short of arms beside a hold with only
// strength cargo does not make a cell. Looking at place 0 is enough because the lists fill from
// the front.
bool Qualifies(const SupplyCell& c) {
  for (uint32_t k = 0; k < kSupplyKinds; ++k)
    if (c.receivers[k][0] && c.carriers[k][0]) return true;
  return false;
}

void ClearCell(SupplyCell& c) {
  std::memset(&c, 0, sizeof c);
  // Zero is a valid facility index, so after the memset the field needs its own mark for none.
  c.facility = kNone;
}

// Scans the grid row by row; collect fills a fresh cell for one hex.
template <class Collect>
uint32_t ScanHexes(GameData& d, const HexGrid& grid, uint32_t side, SupplyTable& table, Collect&& collect) {
  table.Clear();
  SupplyCell cell;
  for (uint32_t y = 0; y < kMapSize; ++y)
    for (uint32_t x = 0; x < kMapSize; ++x) {
      const HexCell* hex = grid.Get(x, y);
      ClearCell(cell);
      cell.x = uint8_t(x);
      cell.y = uint8_t(y);
      UnitRecord* const* units = side == kSupplySidePlayer ? hex->pPlayer : hex->pEnemy;
      for (uint32_t slot = 0; slot < kMaxUnitsInHex; ++slot) {
        UnitRecord* u = units[slot];
        if (!u || !Present(*u)) continue;
        bool unitShort = false;
        for (uint8_t index : u->ships) {
          ShipData* s = ShipOf(d, side, index);
          // Ship is called for the lists it fills as much as for its answer, so the loop must go
          // on after the first short ship.
          if (s && Live(*s) && collect.Ship(cell, s->stats)) unitShort = true;
        }
        const uint32_t ui = UnitIndex(d, side, u);
        // shortUnits has eight bits; a unit with a higher index still takes part but has no bit.
        if (unitShort && ui < 8) cell.shortUnits |= uint8_t(1u << ui);
      }
      // The facility comes after the ships and so stands behind them in the supply lists. Its
      // index is kept even if it has nothing to give.
      if (FacilityRecord* f = SideFacility(*hex, side)) {
        const uintptr_t fi = (uintptr_t(f) - uintptr_t(d.facilities)) / sizeof(FacilityRecord);
        cell.facility = uint8_t(fi < kFacilityCount ? fi : kNone);
        collect.Facility(cell, f->stats);
      }
      // Hexes past the last cell are left out (only the enemy can get
      // there, with units and facilities spread over 34 hexes).
      if (Qualifies(cell) && table.count < kSupplyCells) table.cells[table.count++] = cell;
    }
  return table.count;
}

// One record may be both receiver and carrier, even of the same kind, since its own stock and its
// cargo are separate values. A supply ship can thus fill itself from its hold.
struct SupplyCollect {
  float factor;
  // Short values and non-zero cargo of one record; true when short.
  bool Ship(SupplyCell& c, ClassStats& s) const {
    bool isShort = false;
    for (uint32_t k = 0; k < kSupplyKinds; ++k)
      if (IsShortOf(ConsumablePair(s, k), factor)) {
        Append(c.receivers[k], &s);
        isShort = true;
      }
    for (uint32_t k = 0; k < kSupplyKinds; ++k)
      if (s.cargo[k].cur != 0) Append(c.carriers[k], &s);
    return isShort;
  }
  // A facility receives and gives like a ship, but its shortage is not reported, because only
  // units have slots to flash.
  void Facility(SupplyCell& c, ClassStats& s) const { Ship(c, s); }
};

struct RefillCollect {
  // True when the ship has room in a hold: its unit is marked as the
  // supply marks the short ones.
  bool Ship(SupplyCell& c, ClassStats& s) const {
    bool room = false;
    // A hold above its maximum (a damaged record) is not filled further.
    for (uint32_t k = 0; k < kSupplyKinds; ++k)
      if (s.cargo[k].cur < s.cargo[k].max) {
        Append(c.receivers[k], &s);
        room = true;
      }
    return room;
  }
  // A hex has one facility, so it takes place 0 directly, the only carrier place the refill
  // transfer reads.
  void Facility(SupplyCell& c, ClassStats& s) const {
    for (uint32_t k = 0; k < kSupplyKinds; ++k)
      if (s.cargo[k].cur != 0) c.carriers[k][0] = &s;
  }
};

}  // namespace

void SupplyTable::Clear() {
  for (SupplyCell& c : cells) ClearCell(c);
  count = 0;
}

// A level past the last one gets factor 0 and so supplies nobody.
float SupplyFactor(uint32_t level) { return kFactors[level < kSupplyLevels ? level : kSupplyLevels - 1]; }

// The same kind number selects the cargo hold, so cargo[kind] is what fills this pair. A kind
// above 1 means arms.
U16Pair& ConsumablePair(ClassStats& s, uint32_t kind) {
  switch (kind) {
    case 0: return s.strength;
    case 1: return s.attackMaterial;
    default: return s.arms;
  }
}

// Strictly below: at level 0 a record with 99 of 100 is short and one with 100 is not. At level 1,
// 59 of 100 is short and 61 is not. With factor 0 nothing can be short.
bool IsShortOf(const U16Pair& p, float factor) { return float(p.cur) < float(p.max) * factor; }

uint32_t FindSupplyHexes(GameData& d, const HexGrid& grid, uint32_t level, uint32_t side, SupplyTable& table) {
  return ScanHexes(d, grid, side, table, SupplyCollect{SupplyFactor(level)});
}

uint32_t FindRefillHexes(GameData& d, const HexGrid& grid, uint32_t side, SupplyTable& table) {
  return ScanHexes(d, grid, side, table, RefillCollect{});
}

// Decides how much of its offer each carrier gives up for one kind. Offers and totals must have
// been set before. Returns 0 only for a kind out of range.
uint32_t AllocateSupply(SupplyCell& c, uint32_t kind) {
  if (kind >= kSupplyKinds) return 0;
  ClassStats* const* carriers = c.carriers[kind];
  const uint16_t* offers = c.offers[kind];
  uint16_t* allot = c.allotments[kind];
  // The need is summed wide: a hex can lack far more than 65,535.
  uint32_t need = 0;
  for (ClassStats* r : c.receivers[kind])
    if (r) {
      const U16Pair& p = ConsumablePair(*r, kind);
      // The need runs up to the maximum, not to the level's threshold: the level picks who is
      // supplied, and those picked are filled up if the offers allow it.
      if (p.max > p.cur) need += uint32_t(p.max - p.cur);
    }
  const uint32_t total = c.totals[kind];
  for (uint32_t i = 0; i < kSupplySlots; ++i) allot[i] = 0;
  // With offers of 10 and 5 against a need of 20, everything is given. This branch also takes a
  // total of 0, which keeps the division below from ever dividing by it.
  if (total <= need) {
    for (uint32_t i = 0; i < kSupplySlots; ++i) allot[i] = carriers[i] ? offers[i] : 0;
    return 1;
  }
  float share[kSupplySlots];
  uint32_t given = 0;
  for (uint32_t i = 0; i < kSupplySlots; ++i) {
    share[i] = float(offers[i]) / float(total);
    if (!carriers[i] || allot[i] >= offers[i]) continue;
    // Rounded down, so a few units can stay unassigned. Offers 30 and 10 with a need of 10 have
    // shares 0.75 and 0.25 and get 7 and 2; one unit is left for the loop below, where the first
    // carrier's credit reaches 1.5 first and makes it 8.
    uint32_t q = uint32_t(float(need) * share[i]);
    if (q == 0) continue;
    if (q > uint32_t(offers[i] - allot[i])) q = offers[i] - allot[i];
    allot[i] = uint16_t(allot[i] + q);
    given += q;
  }
  // The rest one unit at a time, in turn, to carriers whose credit has
  // grown past 1.1; credits grow by the shares when nobody qualifies.
  float credit[kSupplySlots] = {};
  uint32_t index = 0;
  while (given < need) {
    bool took = false;
    for (uint32_t step = 0; step < kSupplySlots; ++step) {
      const uint32_t i = (index + step) % kSupplySlots;
      if (carriers[i] && credit[i] > kCreditStep && allot[i] < offers[i]) {
        ++allot[i];
        ++given;
        credit[i] -= 1.0f;
        // The next scan starts behind the carrier that has just given, so equal credits take
        // turns.
        index = (i + 1) % kSupplySlots;
        took = true;
        break;
      }
    }
    if (took) continue;
    bool room = false;
    for (uint32_t i = 0; i < kSupplySlots; ++i)
      if (carriers[i] && allot[i] < offers[i]) {
        credit[i] += share[i];
        room = true;
      }
    if (!room) break;  // every carrier gives its whole offer
  }
  return 1;
}

// Puts the receivers of each kind in random order, packed to the front. The order matters when
// supplies run out, as earlier places are served first. With withQuotas the offers belong to the
// receivers and move along; without it they belong to the carriers and must stay where they are.
uint32_t ShuffleSupplyReceivers(SupplyCell& c, TurnRandom& random, bool withQuotas) {
  for (uint32_t k = 0; k < kSupplyKinds; ++k) {
    ClassStats* pool[kSupplySlots];
    uint16_t quota[kSupplySlots];
    uint32_t n = 0;
    for (uint32_t i = 0; i < kSupplySlots; ++i)
      if (c.receivers[k][i]) {
        pool[n] = c.receivers[k][i];
        quota[n] = c.offers[k][i];
        ++n;
      }
    for (uint32_t i = 0; i < kSupplySlots; ++i) {
      c.receivers[k][i] = nullptr;
      if (withQuotas) c.offers[k][i] = 0;
    }
    for (uint32_t out = 0, left = n; left > 0; ++out, --left) {
      // Draws without putting back: from A, B, C a draw of 1 takes B and leaves A, C. The last
      // receiver costs a draw too, so changing this would shift all later random numbers.
      const uint32_t r = random.Next() % left;
      c.receivers[k][out] = pool[r];
      if (withQuotas) c.offers[k][out] = quota[r];
      for (uint32_t j = r; j + 1 < left; ++j) {
        pool[j] = pool[j + 1];
        quota[j] = quota[j + 1];
      }
    }
  }
  return 1;
}

void SetUpSupplyTransfer(SupplyTable& t, TurnRandom& random) {
  for (uint32_t ci = 0; ci < t.count; ++ci) {
    SupplyCell& c = t.cells[ci];
    for (uint32_t k = 0; k < kSupplyKinds; ++k) {
      uint32_t total = 0;
      for (uint32_t i = 0; i < kSupplySlots; ++i) {
        const ClassStats* s = c.carriers[k][i];
        uint16_t offer = 0;
        if (s) {
          // A carrier offers a tenth of its hold's maximum per transfer, but no more than it has.
          // A hold of 200 offers 20 with 150 aboard and 15 with 15 aboard; a maximum below 10
          // offers nothing.
          offer = uint16_t(s->cargo[k].max / 10);
          if (s->cargo[k].cur < offer) offer = s->cargo[k].cur;
        }
        c.offers[k][i] = offer;
        total += offer;
      }
      // The total counts offers, not allotments, so it can be larger than what will be given. The
      // transfer then ends when the receivers are full or the allotments used up.
      c.totals[k] = total;
      c.nextCarrier[k] = 0;
    }
    for (uint32_t k = 0; k < kSupplyKinds; ++k) AllocateSupply(c, k);
    ShuffleSupplyReceivers(c, random);
  }
}

// In one call each receiver still short gets one unit of each kind, taken from the carriers in
// turn. Returns false once nothing moved, which tells the caller that the transfer is over.
bool StepSupplyFrame(SupplyTable& t) {
  bool moved = false;
  for (uint32_t ci = 0; ci < t.count; ++ci) {
    SupplyCell& c = t.cells[ci];
    for (uint32_t k = 0; k < kSupplyKinds; ++k)
      for (uint32_t j = 0; j < kSupplySlots; ++j) {
        ClassStats* r = c.receivers[k][j];
        if (!r || c.totals[k] == 0) continue;
        // The next carrier with something left to give; none within a
        // full turn ends this kind for the cell.
        uint32_t idx = c.nextCarrier[k] % kSupplySlots, steps = 0;
        while (steps < kSupplySlots && !(c.carriers[k][idx] && c.allotments[k][idx] != 0)) {
          idx = (idx + 1) % kSupplySlots;
          ++steps;
        }
        if (steps == kSupplySlots) {
          c.totals[k] = 0;
          break;
        }
        --c.totals[k];
        U16Pair& p = ConsumablePair(*r, k);
        ++p.cur;
        // A full receiver leaves the list and is skipped in later frames.
        if (p.cur >= p.max) c.receivers[k][j] = nullptr;
        ClassStats* giver = c.carriers[k][idx];
        if (giver->cargo[k].cur > 0) --giver->cargo[k].cur;
        --c.allotments[k][idx];
        c.nextCarrier[k] = uint8_t((idx + 1) % kSupplySlots);
        moved = true;
      }
  }
  return moved;
}

void SetUpRefillTransfer(SupplyTable& t, TurnRandom& random) {
  for (uint32_t ci = 0; ci < t.count; ++ci) {
    SupplyCell& c = t.cells[ci];
    for (uint32_t k = 0; k < kSupplyKinds; ++k)
      for (uint32_t j = 0; j < kSupplySlots; ++j) {
        const ClassStats* s = c.receivers[k][j];
        // The offers array here holds each receiver's quota, half of its hold's maximum. A hold of
        // 300 with 200 aboard has a quota of 150 but stops after 100, when it is full.
        c.offers[k][j] = s ? uint16_t(s->cargo[k].max / 2) : 0;
      }
    ShuffleSupplyReceivers(c, random, true);
  }
}

// One unit per ship and kind in each call, all from the hex's facility. Returns false when nothing
// moved any more.
bool StepRefillFrame(SupplyTable& t) {
  bool moved = false;
  for (uint32_t ci = 0; ci < t.count; ++ci) {
    SupplyCell& c = t.cells[ci];
    for (uint32_t k = 0; k < kSupplyKinds; ++k) {
      // A reference into the cell, so setting it to null ends this kind for the frames that
      // follow.
      ClassStats*& facility = c.carriers[k][0];
      if (!facility) continue;
      bool kindMoved = false;
      for (uint32_t j = 0; j < kSupplySlots; ++j) {
        ClassStats* r = c.receivers[k][j];
        if (!r || c.offers[k][j] == 0) continue;
        if (facility->cargo[k].cur == 0) break;
        --c.offers[k][j];
        ++r->cargo[k].cur;
        --facility->cargo[k].cur;
        kindMoved = moved = true;
        if (r->cargo[k].cur >= r->cargo[k].max) c.receivers[k][j] = nullptr;
        if (facility->cargo[k].cur == 0) break;
      }
      if (!kindMoved || facility->cargo[k].cur == 0) facility = nullptr;
    }
  }
  return moved;
}

// Cells, and kinds within a cell, never share a value: each runs to its
// end alone, in the order the frames would give, without the frames'
// scans over empty places.
uint32_t RunSupplyToEnd(SupplyTable& t) {
  uint32_t frames = 0;
  for (uint32_t ci = 0; ci < t.count; ++ci) {
    SupplyCell& c = t.cells[ci];
    for (uint32_t k = 0; k < kSupplyKinds; ++k) {
      // The places of receivers still short, in serving order. Shortening this list as they fill
      // replaces the frames' scan over empty places.
      uint8_t order[kSupplySlots];
      uint32_t n = 0;
      for (uint32_t j = 0; j < kSupplySlots; ++j)
        if (c.receivers[k][j]) order[n++] = uint8_t(j);
      uint32_t rounds = 0;
      while (n > 0 && c.totals[k] != 0) {
        // Whole rounds at once while no receiver fills, the total lasts
        // and no carrier runs dry: each round takes one unit from each
        // carrier in turn, from the next one on.
        uint32_t room = UINT32_MAX;
        for (uint32_t r = 0; r < n; ++r) {
          const U16Pair& p = ConsumablePair(*c.receivers[k][order[r]], k);
          const uint32_t left = p.max > p.cur ? uint32_t(p.max - p.cur) : 0;
          if (left < room) room = left;
        }
        uint8_t giver[kSupplySlots];
        uint32_t g = 0, allotted = 0, least = UINT32_MAX;
        for (uint32_t i = 0; i < kSupplySlots; ++i)
          if (c.carriers[k][i] && c.allotments[k][i] != 0) {
            giver[g++] = uint8_t(i);
            allotted += c.allotments[k][i];
            if (c.allotments[k][i] < least) least = c.allotments[k][i];
          }
        // One round less than the neediest gap allows, so nobody fills up inside a batch. The
        // round in which a receiver leaves is run singly below.
        uint32_t batch = room > 1 ? room - 1 : 0;
        if (batch > 0) {
          // The -1 keeps at least one unit in the total and in the allotments. Three receivers
          // lacking 10, 8 and 20 allow 7 rounds; a total of 20 cuts that to 6, and allotments of 3
          // and 12 to 14 / 3 = 4, so 12 units move.
          const uint32_t byTotal = (c.totals[k] - 1) / n, byAllot = allotted > 0 ? (allotted - 1) / n : 0;
          if (byTotal < batch) batch = byTotal;
          if (byAllot < batch) batch = byAllot;
        }
        if (batch > 0 && g > 0) {
          for (uint32_t r = 0; r < n; ++r) {
            U16Pair& p = ConsumablePair(*c.receivers[k][order[r]], k);
            p.cur = uint16_t(p.cur + batch);
          }
          c.totals[k] -= batch * n;
          rounds += batch;
          // The carriers' share of batch x n units, cycle by cycle.
          uint32_t units = batch * n;
          // Finds the first giver at or behind the cursor, wrapping to the front, as the search of
          // the single steps would.
          uint32_t at = 0;  // the giver the next unit comes from
          while (at < g && giver[at] < c.nextCarrier[k] % kSupplySlots) ++at;
          if (at == g) at = 0;
          while (units > 0 && g > 0) {
            least = UINT32_MAX;
            for (uint32_t i = 0; i < g; ++i)
              if (c.allotments[k][giver[i]] < least) least = c.allotments[k][giver[i]];
            // Full turns until the units or the smallest allotment run out. For 12 units from
            // allotments 3 and 12 that is 3 turns; the first carrier is then dry, and the other
            // gives the remaining 6 alone.
            const uint32_t cycles = units / g < least ? units / g : least;
            if (cycles > 0) {
              for (uint32_t i = 0; i < g; ++i) {
                const uint8_t slot = giver[i];
                c.allotments[k][slot] = uint16_t(c.allotments[k][slot] - cycles);
                ClassStats* from = c.carriers[k][slot];
                from->cargo[k].cur = uint16_t(from->cargo[k].cur > cycles ? from->cargo[k].cur - cycles : 0);
              }
              units -= cycles * g;
              // The cursor stays: a whole cycle ends where it began.
            } else {
              // Fewer units are left than givers, so they go out singly and the cursor moves on
              // with each.
              const uint8_t slot = giver[at];
              --c.allotments[k][slot];
              ClassStats* from = c.carriers[k][slot];
              if (from->cargo[k].cur > 0) --from->cargo[k].cur;
              --units;
              c.nextCarrier[k] = uint8_t((slot + 1) % kSupplySlots);
              at = (at + 1) % g;
            }
            // Dry carriers leave the turn; the cursor keeps its giver.
            uint32_t kept = 0, newAt = 0;
            for (uint32_t i = 0; i < g; ++i) {
              // If the giver at the cursor is itself dry, newAt names the next one kept, which is
              // whom the frames' search would find.
              if (i == at) newAt = kept;
              if (c.allotments[k][giver[i]] != 0) giver[kept++] = giver[i];
            }
            g = kept;
            at = g ? newAt % g : 0;
          }
          if (g > 0) {
            // The next search starts at the cursor's giver.
            const uint8_t slot = giver[at];
            c.nextCarrier[k] = slot;
          }
        }
        // One round exactly as StepSupplyFrame does it. It either moves a unit or sets the total
        // to 0, so the outer loop always ends.
        bool moved = false;
        uint32_t kept = 0;
        for (uint32_t r = 0; r < n; ++r) {
          const uint8_t j = order[r];
          if (c.totals[k] == 0) {
            order[kept++] = j;
            continue;
          }
          uint32_t idx = c.nextCarrier[k] % kSupplySlots, steps = 0;
          while (steps < kSupplySlots && !(c.carriers[k][idx] && c.allotments[k][idx] != 0)) {
            idx = (idx + 1) % kSupplySlots;
            ++steps;
          }
          if (steps == kSupplySlots) {
            c.totals[k] = 0;
            order[kept++] = j;
            continue;
          }
          --c.totals[k];
          U16Pair& p = ConsumablePair(*c.receivers[k][j], k);
          ++p.cur;
          if (p.cur >= p.max)
            c.receivers[k][j] = nullptr;
          else
            order[kept++] = j;
          ClassStats* giver = c.carriers[k][idx];
          if (giver->cargo[k].cur > 0) --giver->cargo[k].cur;
          --c.allotments[k][idx];
          c.nextCarrier[k] = uint8_t((idx + 1) % kSupplySlots);
          moved = true;
        }
        n = kept;
        // Rounds without movement are not counted.
        if (moved) ++rounds;
      }
      // On the map all cells and kinds run side by side, so the longest one gives the number of
      // frames: kinds of 12 and 5 rounds take 12.
      if (rounds > frames) frames = rounds;
    }
  }
  return frames;
}

// Ends with the same values as calling StepRefillFrame until it returns false, and returns the
// number of frames in which something would have moved.
uint32_t RunRefillToEnd(SupplyTable& t) {
  uint32_t frames = 0;
  for (uint32_t ci = 0; ci < t.count; ++ci) {
    SupplyCell& c = t.cells[ci];
    for (uint32_t k = 0; k < kSupplyKinds; ++k) {
      ClassStats*& facility = c.carriers[k][0];
      uint8_t order[kSupplySlots];
      uint32_t n = 0;
      for (uint32_t j = 0; j < kSupplySlots; ++j)
        if (c.receivers[k][j] && c.offers[k][j] != 0) order[n++] = uint8_t(j);
      uint32_t rounds = 0;
      while (facility) {
        // Whole rounds at once while every receiver left can take them
        // and the stock covers them all.
        uint32_t room = UINT32_MAX;
        for (uint32_t r = 0; r < n; ++r) {
          const uint8_t j = order[r];
          const U16Pair& h = c.receivers[k][j]->cargo[k];
          // What this ship can still take: the smaller of its quota and the room in its hold. Both
          // are above 0 for anyone in the list.
          const uint32_t left = c.offers[k][j] < uint32_t(h.max - h.cur) ? c.offers[k][j] : uint32_t(h.max - h.cur);
          if (left < room) room = left;
        }
        const uint32_t stock = facility->cargo[k].cur;
        // With a stock of 50, three ships and a smallest remainder of 12, the batch is 12, cut to
        // 11 below; 33 units go at once and 17 stay for the next passes.
        uint32_t batch = n ? stock / n : 0;
        if (room < batch) batch = room;
        if (batch > 1) {
          --batch;  // the last round runs singly, with its leaving
          for (uint32_t r = 0; r < n; ++r) {
            const uint8_t j = order[r];
            c.offers[k][j] = uint16_t(c.offers[k][j] - batch);
            c.receivers[k][j]->cargo[k].cur = uint16_t(c.receivers[k][j]->cargo[k].cur + batch);
          }
          facility->cargo[k].cur = uint16_t(stock - batch * n);
          rounds += batch;
        }
        bool moved = false;
        uint32_t kept = 0;
        bool out = false;
        for (uint32_t r = 0; r < n; ++r) {
          const uint8_t j = order[r];
          // Once the stock is out, the ships behind keep their places but get nothing.
          if (out || facility->cargo[k].cur == 0) {
            out = true;
            order[kept++] = j;
            continue;
          }
          ClassStats* ship = c.receivers[k][j];
          --c.offers[k][j];
          ++ship->cargo[k].cur;
          --facility->cargo[k].cur;
          moved = true;
          if (ship->cargo[k].cur >= ship->cargo[k].max)
            c.receivers[k][j] = nullptr;
          else if (c.offers[k][j] != 0)
            order[kept++] = j;
          if (facility->cargo[k].cur == 0) out = true;
        }
        n = kept;
        if (moved) ++rounds;
        // Ends the loop, also when no receiver is left, since then nothing moved.
        if (!moved || facility->cargo[k].cur == 0) facility = nullptr;
      }
      if (rounds > frames) frames = rounds;
    }
  }
  return frames;
}

// The refill search comes after the supply because it has to see the holds the supply has just
// emptied. Both use the same table, which each search clears. The grid's occupancy must be current
// on entry. The optional frames receives the sum of both runs, as one would follow the other.
void RunEnemySupply(GameData& d, const HexGrid& grid, SupplyTable& t, TurnRandom& random, uint32_t* frames) {
  uint32_t n = 0;
  if (FindSupplyHexes(d, grid, kEnemyLevel, kSupplySideEnemy, t)) {
    SetUpSupplyTransfer(t, random);
    n += RunSupplyToEnd(t);
  }
  if (FindRefillHexes(d, grid, kSupplySideEnemy, t)) {
    SetUpRefillTransfer(t, random);
    n += RunRefillToEnd(t);
  }
  if (frames) *frames = n;
}
