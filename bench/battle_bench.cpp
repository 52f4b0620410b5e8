// A run-phase frame of a full field: six own and six enemy fleets of six
// ships with 999 arms each, twelve salvos in flight. The AI frame is the
// first one, in which every enemy fleet and the facility weigh their
// launches and interceptions; the plain frame is one with nothing to
// decide (every launch prepared already, no salvo in reach).
#include <benchmark/benchmark.h>

#include <memory>

#include "battle/battle_core.h"
#include "gamedata/game_data_access.h"
#include "tests/kit/battle_fixture.h"
#include "tests/kit/null_battle_host.h"

namespace {

struct Field {
  kit::BattleFixture fx;
  kit::NullBattleHost host;
  UnitTablesBlock tables{};
  std::unique_ptr<battle::BattleCore> core;

  Field() {
    kit::FixtureShip s;
    s.arms = 999;
    s.antiArmsFire = 3;
    for (uint32_t u = 0; u < 6; ++u) {
      std::vector<kit::FixtureShip> own(6, s);
      for (uint32_t k = 0; k < 6; ++k) own[k].captain = uint8_t(u * 6 + k);
      fx.AddOwnUnit(u, own, uint8_t(u + 1));
      fx.AddEnemyUnit(std::vector<kit::FixtureShip>(6, s), 2, uint8_t(u + 1));
    }
    kit::FixtureFacility f;
    f.owner = 1;
    f.arms = 999;
    fx.SetFacility(f);
    GameData& d = fx.Finish();
    BindGameData(&d);
    tables.classes.rows[battle::kArmsClassRow].stats.size = 2;
    core = std::make_unique<battle::BattleCore>(d, &tables, host);
    core->SetupUnitWorks();
    // Own fleets in a ring near the centre, enemies 3 away, salvos far out.
    for (int i = 0; i < 6; ++i) {
      core->m_OwnUnits[i].m_fX = -3.0f + 1.2f * float(i);
      core->m_OwnUnits[i].m_fY = -1.0f;
      core->m_OwnUnits[i].m_bAutoIntercept = 1;
      core->m_EnemyUnits[i].m_fX = -3.0f + 1.2f * float(i);
      core->m_EnemyUnits[i].m_fY = 2.0f;
    }
    for (int i = 0; i < 12; ++i) {
      battle::ArmsWork& a = core->m_ArmsWorks[i];
      a.m_bActive = 1;
      a.m_nSide = i < 6 ? battle::kSideOwn : battle::kSideEnemy;
      a.m_nArms = 50;
      a.m_nLife = 100000;
      a.m_nMoveMode = 1;
      a.m_fX = i < 6 ? 6.5f : -6.5f;
      a.m_fY = -5.0f + float(i % 6);
      a.m_fDestX = 0.0f;
      a.m_fDestY = i < 6 ? 0.001f : -0.001f;
    }
    core->m_nPhase = battle::kPhaseRun;
    core->m_bHold = 0;
  }
  ~Field() { BindGameData(nullptr); }
};

}  // namespace

static void BM_BattleAiFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto field = std::make_unique<Field>();
    state.ResumeTiming();
    field->core->FrameMove();
    benchmark::DoNotOptimize(field->core->m_nPhase);
    state.PauseTiming();
    field.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BattleAiFrame)->Unit(benchmark::kMicrosecond);

static void BM_BattlePlainFrame(benchmark::State& state) {
  // A fresh field every 60 frames, before the fleets can meet; its first
  // frame (the decisions) is not timed.
  std::unique_ptr<Field> field;
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % 60 == 0) {
      state.PauseTiming();
      field.reset();
      field = std::make_unique<Field>();
      field->core->FrameMove();
      state.ResumeTiming();
    }
    field->core->FrameMove();
    benchmark::DoNotOptimize(field->core->m_nPhase);
  }
  if (field->core->m_nPhase != battle::kPhaseRun) state.SkipWithError("the field left the run phase");
}
BENCHMARK(BM_BattlePlainFrame)->Unit(benchmark::kMicrosecond);
