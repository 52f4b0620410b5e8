// The enemy side's supply and refill in one frame (supply sub-step 7):
// 24 enemy units of six ships, each ship short by 1,000 of every value
// and carrying a full hold, two units a hex, ten enemy facilities with
// stocks beside them. Target: under 5 milliseconds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "campaign/supply_rules.h"

namespace {

class SameRandom : public TurnRandom {
public:
  void Reseed() override {}
  uint32_t Next() override { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; }
  uint32_t state = 1;
};

void FillEnemySide(GameData& d) {
  std::memset(&d, 0, sizeof d);
  for (UnitRecord& u : d.ownUnits) u.absent = 1;
  for (ShipData& s : d.ownShips) s.absent = 1;
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i) {
    UnitRecord& u = d.enemyUnits[i];
    u.hexX = uint8_t(i / 2 % kMapSize);
    u.hexY = uint8_t(i / 2 / kMapSize * 3 + 2);
    for (uint32_t k = 0; k < kUnitShipSlots; ++k) {
      const uint32_t index = i * kUnitShipSlots + k;
      u.ships[k] = uint8_t(index);
      ClassStats& s = d.enemyShips[index].stats;
      s.strength = s.attackMaterial = s.arms = {1000, 2000};
      for (U16Pair& c : s.cargo) c = {5000, 20000};
    }
  }
  for (uint32_t f = 0; f < kFacilityCount; ++f) {
    FacilityRecord& r = d.facilities[f];
    r.hexX = uint8_t(f);
    r.hexY = 2;
    r.owner = r.initialOwner = 0;
    r.stats.strength = r.stats.attackMaterial = r.stats.arms = {1000, 2000};
    for (U16Pair& c : r.stats.cargo) c = {30000, 60000};
  }
}

}  // namespace

static void BM_EnemySupplyFrame(benchmark::State& state) {
  auto model = std::make_unique<GameData>();
  auto data = std::make_unique<GameData>();
  auto table = std::make_unique<SupplyTable>();
  FillEnemySide(*model);
  HexGrid grid;
  SameRandom random;
  uint32_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(data.get(), model.get(), sizeof *data);
    grid.RebuildOccupancy(*data);
    state.ResumeTiming();
    RunEnemySupply(*data, grid, *table, random, &frames);
    benchmark::DoNotOptimize(data->enemyShips[0].stats.strength.cur);
  }
  state.counters["transfer_frames"] = double(frames);
  state.counters["ship0_strength"] = double(data->enemyShips[0].stats.strength.cur);
}
BENCHMARK(BM_EnemySupplyFrame)->Unit(benchmark::kMillisecond);
