// The rules of a quiet week's frame, from the movement confirmation to the
// week end's fade: 24 enemy units choose their moves, the encounter scan
// finds nothing, the enemy phase raises no alert and renews the modes, the
// weekly event is chosen, and the week end snapshots the week, produces
// and tests the stage end. Target: under 1 millisecond.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "campaign/hex_grid.h"
#include "campaign/turn_rules.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"

namespace {
class BenchRandom : public TurnRandom {
public:
  void Reseed() override { state = 7; }
  uint32_t Next() override { return (state = state * 214013u + 2531011u) >> 16 & 0x7FFF; }
  uint32_t state = 7;
};
}  // namespace

static void BM_QuietWeekRules(benchmark::State& state) {
  auto d = std::make_unique<GameData>();
  std::memset(d.get(), 0, sizeof(GameData));
  for (UnitRecord& u : d->ownUnits) {
    u.absent = 1;
    std::memset(u.ships, kNone, sizeof u.ships);
  }
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i) {
    UnitRecord& u = d->enemyUnits[i];
    std::memset(u.ships, kNone, sizeof u.ships);
    u.ships[0] = uint8_t(i);
    d->enemyShips[i].stats.attackMaterial = {10, 10};
    u.hexX = u.targetX = uint8_t(i % 6 + 6);
    u.hexY = u.targetY = uint8_t(i / 6 + 1);
    u.aiMode = uint8_t(2 + i % 4);
    for (uint8_t& m : u.aiModeByAlert) m = uint8_t(2 + i % 2);
  }
  for (ShipData& s : d->ownShips) s.absent = 1;
  d->ownUnits[0].absent = 0;
  d->ownUnits[0].ships[0] = 0;
  d->ownShips[0].absent = 0;
  d->ownUnits[0].hexX = d->ownUnits[0].targetX = 1;
  d->ownUnits[0].hexY = d->ownUnits[0].targetY = 10;
  for (uint32_t f = 0; f < kFacilityCount; ++f) {
    FacilityRecord& r = d->facilities[f];
    r.hexX = uint8_t(f);
    r.hexY = uint8_t(f % 2 ? 0 : 11);
    r.owner = f % 2;
    r.stats.cargo[0] = {10, 100};
    r.stats.production[0] = 1;
  }
  d->mapState.alertLevel = 1;
  BindGameData(d.get());
  StageSettings settings;
  settings.weekLimit = 250;
  settings.goalWeek = 250;
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i)
    for (uint32_t l = 0; l < kAlertLevels; ++l) settings.destinations[i][l][0] = settings.destinations[i][l][1] = 1;
  auto grid = std::make_unique<HexGrid>();
  ProximityMap maps[3];
  BenchRandom random;
  for (auto _ : state) {
    d->mapState.week = 1;
    grid->RebuildOccupancy(*d);
    BuildProximityMapsFor(*d, maps[0], maps[1], maps[2]);
    ChooseEnemyMoves(*d, settings, *grid, maps, 0, random);
    uint8_t x = 0, y = 0;
    grid->RebuildOccupancy(*d);
    benchmark::DoNotOptimize(FindBattleHex(*grid, x, y));
    grid->RebuildOccupancy(*d);
    benchmark::DoNotOptimize(UpdateAlertLevel(*d, settings, *grid, kAlertEnemyPhase));
    RenewEnemyAct(*d);
    AdvanceItemWeeks(*d);
    benchmark::DoNotOptimize(ChooseWeeklyEvent(*d, *grid, random));
    benchmark::DoNotOptimize(SumEventCounters(*d, 1));
    std::memcpy(d->itemsWeekStart, d->items, sizeof d->items);
    std::memcpy(d->merchantsWeekStart, d->merchants, sizeof d->merchants);
    grid->RebuildOccupancy(*d);
    RunFacilityProduction(*d);
    benchmark::DoNotOptimize(CheckStageEnd(*d, settings, *grid));
  }
  BindGameData(nullptr);
}
BENCHMARK(BM_QuietWeekRules);
