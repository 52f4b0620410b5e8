/*
 * Works out the weekly turn on the campaign records: it raises the alert level, places enemy
 * reinforcements, picks enemy moves, restocks ships and facilities, finds battle hexes, chooses
 * the week's event and tests for the stage's end. The rules look up neighbours and occupants
 * through the HexGrid cells but write their results to the records, so a cell shows a moved or
 * placed unit only after the grid is rebuilt. RenewEnemyAct sets the modes that ChooseEnemyMoves
 * then reads, both by the clamped alert level. Reinforcement placement is spread over several
 * calls, while the other rules finish in one.
 */
#include "campaign/turn_rules.h"

#include <cstring>

#include "engine/csv_table.h"
#include "engine/nq_diag.h"
#include "gamedata/game_data_access.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/sjis.h"

namespace {

constexpr uint8_t kPhaseStageClear = 11, kPhaseGameOver = 12;
// Draws for a range before every cell of it is tried in order.
constexpr uint32_t kRangeDraws = 64;
// Redraws of a shuffle position before the first free member is taken.
constexpr uint32_t kShuffleDraws = 256;

// Reseeding takes the clock's milliseconds, so draws differ from run to run. The rules see only
// the TurnRandom interface, and a caller can pass another source to get repeatable results.
class ProjectRandomSource : public TurnRandom {
public:
  void Reseed() override { plat::Srand(plat::ClockMs()); }
  uint32_t Next() override { return uint32_t(plat::Rand()); }
};

bool Live(const ShipData& s) { return s.absent != 1 && s.lost != 1; }
bool Present(const UnitRecord& u) { return u.absent != 1; }
bool Intact(const FacilityRecord& f) { return f.absent != 1 && f.lost != 1; }
bool IntactEnemyFacilityExists(const GameData& d) {
  for (const FacilityRecord& f : d.facilities)
    if (Intact(f) && f.owner != kFacilityOwnerPlayer) return true;
  return false;
}
uint32_t EnemiesIn(const HexCell& c) {
  uint32_t n = 0;
  for (UnitRecord* u : c.pEnemy) n += u != nullptr;
  return n;
}

}  // namespace

TurnRandom& ProjectRandom() {
  static ProjectRandomSource source;
  return source;
}

// Clamps the stored level to 1..kAlertLevels, so a stored 0 counts as 1 and callers can index
// per-level arrays with level - 1.
uint32_t CurrentAlertLevel(const GameData& d) {
  const uint32_t level = d.mapState.alertLevel;
  return level < 1 ? 1 : level > kAlertLevels ? kAlertLevels : level;
}

// ---- Alert ----

uint32_t UpdateAlertLevel(GameData& d, const StageSettings& s, const HexGrid& grid, uint32_t mask) {
  const uint32_t current = CurrentAlertLevel(d);
  uint32_t level = current;
  // Keeps the highest level asked for, so the order of the triggers does not matter and the alert
  // never falls here. At level 2, triggers for 4 and 3 both being met give 4.
  auto raise = [&](uint32_t to) {
    if (to > level) level = to > kAlertLevels ? kAlertLevels : to;
  };
  if (mask & (kAlertLossTriggers | kAlertAllTriggers))
    for (const StageTrigger& t : s.lossTriggers)
      if (t.value != 0 && t.value <= s.enemyLostPercent) raise(t.level);
  if (mask & (kAlertWeekTriggers | kAlertAllTriggers))
    for (const StageTrigger& t : s.weekTriggers)
      if (t.value != 0 && t.value <= d.mapState.week) raise(t.level);
  if (mask & (kAlertHexTriggers | kAlertAllTriggers))
    for (uint32_t y = 0; y < kMapSize; ++y)
      for (uint32_t x = 0; x < kMapSize; ++x) {
        const HexCell* c = grid.Get(x, y);
        if (c->alert != 0 && c->pPlayer[0]) raise(c->alert);
      }
  if (level <= current) return 0;
  // With kAlertTestOnly the caller learns whether the level would rise, and the record stays as it
  // was.
  if (!(mask & kAlertTestOnly)) d.mapState.alertLevel = uint8_t(level);
  return 1;
}

// ---- Reinforcements ----

bool IsFreeForReinforcement(const HexCell* c) {
  // A null cell counts as not free, so callers can pass a missing link or an off-map lookup
  // directly. Testing slot 0 alone relies on the player slots being filled from the front.
  if (!c || c->pPlayer[0]) return false;
  if (c->pFacility && Intact(*c->pFacility) && c->pFacility->owner == kFacilityOwnerPlayer) return false;
  return EnemiesIn(*c) < kMaxUnitsInHex;
}

namespace {
// Target and position are set to the same hex, so a newly placed unit is not already heading
// elsewhere. Only the record changes; the cell's enemy slots stay as they were.
void PlaceAt(UnitRecord& u, const HexCell& c) {
  u.hexX = u.targetX = c.x;
  u.hexY = u.targetY = c.y;
  u.absent = 0;
}

// Puts the reinforcement on the cell found for it; with none found the
// player is told instead.
bool PlaceReinforcement(UnitRecord& u, const HexCell* found, uint32_t index) {
  if (!found) {
    NQ_ErrorMessage(plat::SJ("敵増援部隊(%d)は予期せぬエラーで設置できませんでした。\nこのエラーは報告してください"),
                    int(index));
    return false;
  }
  PlaceAt(u, *found);
  return true;
}
}  // namespace

// Runs as a state machine, 0 to 22 to 24 to 6 and back to 0, returning 1 while the caller should
// call again. A call places at most one unit and reports its index through placed, or kNone. The
// counter is kept between calls, so the search resumes after the unit last placed.
uint32_t ReinforcementPlacer::Step(GameData& d, const HexGrid& grid, const StageSettings& s, const CsvTable* table,
                                   TurnRandom& random, uint8_t* placed) {
  if (placed) *placed = kNone;
  const uint32_t level = CurrentAlertLevel(d);
  switch (step) {
    case 0: {
      // Level 1 brings no reinforcements, so entry 0 of the settings belongs to level 2.
      if (level < 2 || !s.reinforcement[level - 2]) return 0;
      if (!table || table->HasError()) {
        NQ_ErrorMessage(plat::SJ("%s がロードできません。\n修正してください"), "stg.csv");
        return 0;
      }
      // Clears the marks of an earlier run, which would otherwise place those units again.
      for (EnemyStart& e : starts) e = EnemyStart{};
      for (uint32_t i = 0; i < kEnemyUnitCount; ++i) {
        const uint32_t row = kEnemyFirstRow + kEnemyRows * i;
        // The column follows the alert level: level 2 reads column 5, level 3 column 6. Units
        // without a 1 there are left out of this wave.
        if (table->GetNumber(level + 3, row + 2) != 1) continue;
        UnitRecord& u = d.enemyUnits[i];
        u.aiMode = u.aiModeByAlert[level - 1];
        EnemyStart& e = starts[i];
        if (!ReadEnemyStart(*table, row, e)) {
          NQ_ErrorMessage(plat::SJ("%s 敵初期位置に間違いがあります。\n修正してください"), u.name);
          continue;
        }
        // Set only after the start was read successfully, since the placing steps skip units
        // without this mark.
        e.toPlace = 1;
      }
      counter = 0;
      step = 22;
      return 1;
    }
    case 22:
      for (; counter < kEnemyUnitCount; ++counter) {
        const EnemyStart& e = starts[counter];
        if (!e.toPlace || !e.single) continue;
        const HexCell* origin = grid.Get(e.x, e.y);
        if (!origin) {
          NQ_ErrorMessage(plat::SJ("敵増援部隊(%d)の出現先予定のヘックスは存在しません。\n修正してください"),
                          int(counter));
          continue;
        }
        const HexCell* found = nullptr;
        // A fixed start tries the origin's links in order, then the cells of column 0 from the
        // top, and takes the first free one.
        for (uint32_t k = 0; k < kHexLinks && !found; ++k)
          if (IsFreeForReinforcement(origin->pLink[k])) found = origin->pLink[k];
        for (uint32_t y = 0; y < kMapSize && !found; ++y)
          if (IsFreeForReinforcement(grid.Get(0, y))) found = grid.Get(0, y);
        if (!PlaceReinforcement(d.enemyUnits[counter], found, counter)) continue;
        if (placed) *placed = counter;
        // Moves on before returning, or the next call would place the same unit again.
        ++counter;
        return 1;
      }
      counter = 0;
      random.Reseed();
      step = 24;
      return 1;
    case 24:
      for (; counter < kEnemyUnitCount; ++counter) {
        const EnemyStart& e = starts[counter];
        if (!e.toPlace || e.single) continue;
        // A range that is full (or off the map) would make the draw go on
        // for ever: a bounded number of draws, then every cell in order.
        const HexCell* found = nullptr;
        for (uint32_t draw = 0; draw < kRangeDraws && !found; ++draw) {
          // The upper end is left out: y 3 and y2 6 give rows 3 to 5. Equal ends would make the
          // modulus zero, so they use the start value without a draw.
          const uint32_t y = e.y2 != e.y ? e.y + random.Next() % uint32_t(e.y2 - e.y) : e.y;
          const uint32_t x = e.x2 != e.x ? e.x + random.Next() % uint32_t(e.x2 - e.x) : e.x;
          if (IsFreeForReinforcement(grid.Get(x, y))) found = grid.Get(x, y);
        }
        // Gives the sweep the same excluded end as the draws, with equal ends widened to one cell.
        const uint32_t xEnd = e.x2 > e.x ? e.x2 : e.x + 1u, yEnd = e.y2 > e.y ? e.y2 : e.y + 1u;
        for (uint32_t y = e.y; y < yEnd && y < kMapSize && !found; ++y)
          for (uint32_t x = e.x; x < xEnd && x < kMapSize && !found; ++x)
            if (IsFreeForReinforcement(grid.Get(x, y))) found = grid.Get(x, y);
        if (!PlaceReinforcement(d.enemyUnits[counter], found, counter)) continue;
        if (placed) *placed = counter;
        ++counter;
        return 1;
      }
      step = 6;
      return 1;
    default:
      step = 0;
      counter = 0;
      return 0;
  }
}

// ---- Modes and moves ----

void RenewEnemyAct(GameData& d) {
  const uint32_t level = CurrentAlertLevel(d);
  const bool enemyFacility = IntactEnemyFacilityExists(d);
  for (UnitRecord& u : d.enemyUnits) {
    if (!Present(u)) continue;
    // Modes below 4 simply follow the table for the current alert level. Units already in mode 4
    // or above must first show enough attack material to return to it.
    if (u.aiMode < 4) {
      u.aiMode = u.aiModeByAlert[level - 1];
      continue;
    }
    uint32_t count = 0, sum = 0;
    for (uint8_t k : u.ships)
      if (k < kEnemyShipCount && Live(d.enemyShips[k])) {
        ++count;
        sum += d.enemyShips[k].stats.attackMaterial.cur;
      }
    // Without a live ship there is nothing to average, and the division below would be by zero.
    if (count == 0) {
      NQ_ErrorMessage(plat::SJ("RenewEnemyAct()に想定外のバグが発生しました！\n 担当者に報告してください"));
      continue;
    }
    if (sum == 0) sum = 1;
    // The average is cut to a whole number: three ships holding 8 in total give 2 and the unit
    // stays in mode 4 or 5, while 9 gives 3 and returns it to the table's mode.
    if (sum / count < 3)
      u.aiMode = enemyFacility ? 4 : 5;
    else
      u.aiMode = u.aiModeByAlert[level - 1];
  }
}

// Gives each present enemy unit that has not withdrawn a neighbouring hex, by the proximity map of
// its mode. A normal pass writes the target and lastLink; a retreat pass writes only retreatLink
// and leaves the targets alone. Units are handled in index order, so later ones see the targets
// chosen earlier in the same normal pass.
uint32_t ChooseEnemyMoves(GameData& d, const StageSettings& s, const HexGrid& grid, const ProximityMap maps[3],
                          uint32_t retreat, TurnRandom& random) {
  const uint8_t forced = IntactEnemyFacilityExists(d) ? 4 : 5;
  ProximityMap p;
  // Mode 2 is drawn by whichever of maps 0 and 2 is stronger at each cell.
  for (uint32_t i = 0; i < kMapCells; ++i)
    p.value[i] = maps[0].value[i] > maps[2].value[i] ? maps[0].value[i] : maps[2].value[i];
  random.Reseed();
  const uint32_t level = CurrentAlertLevel(d);

  for (uint32_t i = 0; i < kEnemyUnitCount; ++i) {
    UnitRecord& u = d.enemyUnits[i];
    if (!Present(u) || u.withdrew) continue;
    const uint8_t mode = retreat ? forced : u.aiMode;
    ProximityMap destination;
    const ProximityMap* m = nullptr;
    switch (mode) {
      case 2: m = &p; break;
      case 3:
        destination.Mark(s.destinations[i][level - 1][0], s.destinations[i][level - 1][1]);
        m = &destination;
        break;
      case 4: m = &maps[1]; break;
      case 5: m = &maps[0]; break;
      // Other modes do not move; this continue goes to the next unit.
      default: continue;
    }
    const HexCell* here = grid.Get(u.hexX, u.hexY);
    if (!here) continue;

    struct Candidate {
      // Room for six neighbours: links are taken from 1 on, so kHexLinks must not exceed 7.
      uint8_t value, link;
    } c[6];
    uint32_t n = 0;
    for (uint32_t k = 1; k < kHexLinks; ++k) {
      const HexCell* next = here->pLink[k];
      if (!next) continue;
      uint32_t heading = 0;
      for (uint32_t j = 0; j < kEnemyUnitCount; ++j) {
        const UnitRecord& o = d.enemyUnits[j];
        // Counts where other units are heading, not where they stand, so a hex about to be left
        // does not count as full.
        if (j != i && Present(o) && o.targetX == next->x && o.targetY == next->y) ++heading;
      }
      if (heading >= kMaxUnitsInHex) continue;
      c[n++] = {m->At(next->x, next->y), uint8_t(k)};
    }
    if (n == 0) continue;
    // Insertion sort: stable, highest value first.
    for (uint32_t a = 1; a < n; ++a)
      for (uint32_t b = a; b > 0 && c[b - 1].value < c[b].value; --b) {
        const Candidate t = c[b];
        c[b] = c[b - 1];
        c[b - 1] = t;
      }
    // At the map's top value the unit has arrived and stays. Link 0 stands for its own hex.
    if (m->At(u.hexX, u.hexY) == 255) {
      if (retreat) {
        u.retreatLink = 0;
      } else {
        u.targetX = u.hexX;
        u.targetY = u.hexY;
        u.lastLink = 0;
      }
      continue;
    }
    // Each run of equal values in a random order.
    for (uint32_t a = 0; a < n;) {
      uint32_t e = a + 1;
      while (e < n && c[e].value == c[a].value) ++e;
      const uint32_t len = e - a;
      if (len > 1) {
        Candidate run[6];
        bool taken[6] = {};
        for (uint32_t pos = 0; pos < len; ++pos) {
          uint32_t pick = random.Next() % len;
          for (uint32_t tries = 0; taken[pick] && tries < kShuffleDraws; ++tries) pick = random.Next() % len;
          // A source that keeps missing gets the first member left.
          while (taken[pick]) pick = (pick + 1) % len;
          taken[pick] = true;
          run[pos] = c[a + pick];
        }
        for (uint32_t pos = 0; pos < len; ++pos) c[a + pos] = run[pos];
      }
      a = e;
    }
    uint32_t chosen = 0;
    // In modes 4 and 5 a hex clear of player units beats a higher value: with 200 occupied and 180
    // clear, 180 is chosen. If all are occupied, the first candidate stands.
    if (mode == 4 || mode == 5)
      for (uint32_t k = 0; k < n; ++k)
        if (!here->pLink[c[k].link]->pPlayer[0]) {
          chosen = k;
          break;
        }
    const HexCell* to = here->pLink[c[chosen].link];
    if (retreat) {
      u.retreatLink = c[chosen].link;
    } else {
      u.targetX = to->x;
      u.targetY = to->y;
      u.lastLink = c[chosen].link;
    }
  }
  return 0;
}

// ---- Upkeep ----

void RefitPlayerShips(GameData& d) {
  for (ShipData& s : d.ownShips) {
    if (!Live(s)) continue;
    ClassStats& c = s.stats;
    c.strength.cur = c.strength.max;
    c.attackMaterial.cur = c.attackMaterial.max;
    c.arms.cur = c.arms.max;
    for (U16Pair& k : c.cargo) k.cur = k.max;
  }
}

void RunFacilityProduction(GameData& d) {
  for (FacilityRecord& f : d.facilities) {
    if (!Intact(f)) continue;
    // Adds a week's production to each cargo kind up to its maximum. For example 65,000 + 1,000
    // would wrap to 464 in 16 bits and slip under the cap.
    for (uint32_t k = 0; k < 3; ++k) {
      // Summed wide: a 16-bit sum would wrap below the cap.
      const uint32_t sum = uint32_t(f.stats.cargo[k].cur) + f.stats.production[k];
      f.stats.cargo[k].cur = uint16_t(sum > f.stats.cargo[k].max ? f.stats.cargo[k].max : sum);
    }
  }
}

// ---- Battles ----

bool IsBattleHex(const HexCell& c) {
  bool player = false, enemy = false;
  for (uint32_t k = 0; k < kMaxUnitsInHex; ++k) {
    player |= c.pPlayer[k] && Present(*c.pPlayer[k]);
    enemy |= c.pEnemy[k] && Present(*c.pEnemy[k]);
  }
  // An intact facility stands for its owner's side, so a lone unit in a hex with the other side's
  // facility also makes a battle.
  if (c.pFacility && Intact(*c.pFacility)) (c.pFacility->owner == kFacilityOwnerPlayer ? player : enemy) = true;
  return player && enemy;
}

// Searches row by row, starting with the given hex itself, so a caller must step x on to get past
// a battle already found. When none is left, y becomes kMapSize and a further call also returns
// false.
bool FindBattleHex(const HexGrid& grid, uint8_t& x, uint8_t& y) {
  uint32_t cx = x, cy = y;
  for (; cy < kMapSize; ++cy, cx = 0)
    for (; cx < kMapSize; ++cx)
      if (IsBattleHex(*grid.Get(cx, cy))) {
        x = uint8_t(cx);
        y = uint8_t(cy);
        return true;
      }
  x = 0;
  y = uint8_t(kMapSize);
  return false;
}

void FillBattleRequest(GameData& d, const HexGrid& grid, uint32_t x, uint32_t y) {
  BattleRequest& r = d.battle;
  // Zero means no unit or facility in the request, so the indices below are stored plus one. A hex
  // off the map leaves the request all zero.
  std::memset(&r, 0, sizeof r);
  const HexCell* c = grid.Get(x, y);
  if (!c) return;
  r.tileType = c->tile;
  for (uint32_t k = 0; k < kMaxUnitsInHex; ++k) {
    if (c->pPlayer[k]) r.playerUnits[k] = uint32_t(c->pPlayer[k] - d.ownUnits) + 1;
    if (c->pEnemy[k]) r.enemyUnits[k] = uint32_t(c->pEnemy[k] - d.enemyUnits) + 1;
  }
  for (uint32_t k = 0; k < kHexLinks; ++k) {
    const HexCell* n = c->pLink[k];
    r.linkExists[k] = n != nullptr;
    if (!n) continue;
    uint32_t heading = 0;
    for (const UnitRecord& u : d.enemyUnits)
      if (Present(u) && u.targetX == n->x && u.targetY == n->y) ++heading;
    // Held to 255 because the field is a byte.
    r.enemyTargets[k] = uint8_t(heading > 255 ? 255 : heading);
  }
  if (c->pFacility) r.facility = uint32_t(c->pFacility - d.facilities) + 1;
}

// ---- Weekly events ----

namespace {
bool AtPlayerFacility(const HexCell& c) {
  return c.pFacility && Intact(*c.pFacility) && c.pFacility->owner == kFacilityOwnerPlayer;
}
bool InFacilityGroup(uint32_t e) {
  switch (e) {
    case 0: case 2: case 3: case 10: case 14: case 16: case 17: case 18: case 22: case 25: case 26: return true;
    default: return false;
  }
}
// The event id that fires for a hex, or 255.
uint32_t HexEventOf(const GameData& d, const HexCell& c) {
  const uint32_t e = c.event;
  // Ids beyond the counter array never fire.
  if (e >= kHexEventCount) return kNone;
  // Events 12 and 13 form a chain that needs the player's facility: once 12 has fired, a hex
  // marked 12 offers 13, and once 13 has fired it offers nothing.
  if (e == 12 || e == 13) {
    const uint32_t e2 = d.events0[e] != 0 ? 13 : e;
    return d.events0[e2] == 0 && AtPlayerFacility(c) ? e2 : kNone;
  }
  if (d.events0[e] != 0) return kNone;
  if (InFacilityGroup(e) && !AtPlayerFacility(c)) return kNone;
  return e;
}
}  // namespace

// Tries the sources in a fixed order and returns the first that applies: hex events, items, the
// partner, then another character, with the common event as the fallback. The event counters are
// only read here, while an item event also resets its weeks held.
WeeklyEventChoice ChooseWeeklyEvent(GameData& d, const HexGrid& grid, TurnRandom& random) {
  random.Reseed();
  WeeklyEventChoice out;

  // The player's own unit first, then the others in index order.
  uint32_t list[kOwnUnitCount], n = 0;
  const uint32_t own = GetUnitIndexOfChara(0, 1);
  if (own < kOwnUnitCount && Present(d.ownUnits[own])) list[n++] = own;
  for (uint32_t i = 0; i < kOwnUnitCount; ++i)
    if (i != own && Present(d.ownUnits[i])) list[n++] = i;
  for (uint32_t k = 0; k < n; ++k) {
    const UnitRecord& u = d.ownUnits[list[k]];
    const HexCell* c = grid.Get(u.hexX, u.hexY);
    if (!c) continue;
    const uint32_t e = HexEventOf(d, *c);
    if (e == kNone) continue;
    return {WeeklyEvent::kHex, "STHex.bin", 13, e + 1};
  }

  auto item = [&](uint32_t kind, uint32_t number, bool remove) {
    if (remove) RemoveItem(kind, kPlayerTrade, 0);
    d.weeksHeld[kind] = 0;
    return WeeklyEventChoice{WeeklyEvent::kItem, "STItem.bin", 14, number};
  };
  // From week 30 to 39 the event has an even chance at each call; from week 40 it is certain.
  if (d.items[0] && d.events1[0] == 0 && d.weeksHeld[0] >= 30 && (d.weeksHeld[0] >= 40 || random.Next() % 2 == 1))
    return item(0, 1, true);
  if (d.items[1] && d.events1[1] == 0 && d.weeksHeld[1] >= 5) return item(1, 2, false);
  if (d.items[15] && d.events1[2] == 0 && d.weeksHeld[15] >= 5 && AreCharasTogether(0, 10)) return item(15, 3, false);
  for (uint32_t kind : {27u, 28u})
    if (d.items[kind] && d.weeksHeld[kind] >= 10 && (d.weeksHeld[kind] >= 20 || random.Next() % 2 == 1))
      return item(kind, 4, true);

  const uint32_t partner = FindCurrentPartner();
  bool partnerTogether = false;
  // Eight places are enough for characters 2 to 9.
  uint32_t others[8], count = 0;
  for (uint32_t c = 2; c <= 9; ++c) {
    if (!AreCharasTogether(0, c)) continue;
    if (c == partner)
      partnerTogether = true;
    else
      others[count++] = c;
  }
  // The chance is in percent: 30 succeeds on draws 0 to 29. A failed draw falls through to the
  // others, and the partner is not among them.
  if (partnerTogether && random.Next() % 100 < d.chara[partner].loverChance)
    return {WeeklyEvent::kPartner, "STLover.bin", 15, partner};
  if (count == 0) return {WeeklyEvent::kCommon, "STCommon.bin", 0, 0};
  out = {WeeklyEvent::kChara, "STChara.bin", 16, others[random.Next() % count]};
  return out;
}

void AdvanceItemWeeks(GameData& d) {
  // The cap of 100 lies above the highest threshold used by the item events, 40, so stopping there
  // changes no outcome.
  for (uint32_t k = 0; k < kItemKinds; ++k)
    if (d.items[k] != 0 && d.weeksHeld[k] < 100) ++d.weeksHeld[k];
}

uint32_t SumEventCounters(GameData& d, uint32_t lower) {
  uint32_t sum = 0;
  for (uint32_t a = 0; a < kEventArrayCount; ++a) {
    uint8_t* e = EventArray(d, a);
    const uint32_t size = EventArraySize(a);
    for (uint32_t i = 0; e && i < size; ++i) {
      // Lowers the stored counter itself before it is added: 255 and 10 sum to 210 and leave 200
      // in the array.
      if (lower && e[i] == 255) e[i] = 200;
      sum += e[i];
    }
  }
  return sum;
}

// Collects the goals reached as bits in outcome (1 week, 2 enemy losses, 4 goal hex, 8
// facilities), then compares them with the stage's conditions. Bits are only added here, so a goal
// once reached still counts in later weeks. Returns 1 when the phase changes to clear or game
// over.
uint32_t CheckStageEnd(GameData& d, const StageSettings& s, const HexGrid& grid) {
  MapStateRecord& m = d.mapState;
  if (s.goalWeek <= m.week) m.outcome |= 1;
  bool defeat = false;
  uint32_t winMarked = 0, taken = 0;
  for (const FacilityRecord& f : d.facilities) {
    if (f.absent == 1) continue;
    const bool enemyOwned = f.owner != kFacilityOwnerPlayer;
    // Losing any key facility means defeat; with mark 1, so does its being in enemy hands.
    if ((f.keyMark != 0 && f.lost == 1) || (f.keyMark == 1 && enemyOwned)) defeat = true;
    if (f.winMark != 0) {
      ++winMarked;
      // A destroyed facility counts as taken as well as one the player owns.
      if (!(enemyOwned && f.lost != 1)) ++taken;
    }
  }
  if (winMarked > 0 && taken == winMarked) m.outcome |= 8;
  if (s.enemyLossGoal != 0 && s.enemyLossGoal <= s.enemyLostPercent) m.outcome |= 2;
  for (uint32_t y = 0; y < kMapSize; ++y)
    for (uint32_t x = 0; x < kMapSize; ++x) {
      const HexCell* c = grid.Get(x, y);
      // Goal 1 accepts the player unit in the cell's first slot, whichever it is; goal 2 only own
      // unit 0, by its recorded position.
      if (c->goal == 1 && c->pPlayer[0] && Present(*c->pPlayer[0])) m.outcome |= 4;
      if (c->goal == 2 && Present(d.ownUnits[0]) && d.ownUnits[0].hexX == x && d.ownUnits[0].hexY == y)
        m.outcome |= 4;
    }
  if (!defeat) {
    // One shared bit satisfies winAny, while winAll needs its whole set: with winAll 10, outcome 8
    // is not enough but 11 is. Zero switches a condition off.
    const bool won = (s.winAny != 0 && (s.winAny & m.outcome) != 0) ||
                     (s.winAll != 0 && (s.winAll & m.outcome) == s.winAll);
    if (won) {
      m.phase = kPhaseStageClear;
      m.subStep = 0;
      return 1;
    }
    // The limit is tested after the win, so a goal met in the last week still clears the stage. A
    // defeat skips both tests.
    if (s.weekLimit == 0 || m.week < s.weekLimit) return 0;
  }
  m.phase = kPhaseGameOver;
  m.subStep = 0;
  return 1;
}
