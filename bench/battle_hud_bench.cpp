// A frame of the battle's HUD for a full field (six own and six enemy
// fleets, the facility, an own fleet selected with the arms count open):
// the radar, rulers, centre cursor and button steps, the seven 2D render
// steps queueing their sprites, and the sprite system's draw, on the
// device that records nothing.
#include <benchmark/benchmark.h>

#include "bench/frame_fixture.h"

static void BM_BattleHudFrame(benchmark::State& state) {
  bench::EngineRig engine;
  if (!engine.ok) {
    state.SkipWithError("no engine services");
    return;
  }
  GraphicsSystem* g = engine.g;
  {
    bench::BattleFieldRig field(g);
    if (!field.built) state.SkipWithError("the HUD could not be built");
    battle::BattleCore& core = field.core;
    battle::BattleHud& hud = field.hud;
    core.m_nPhase = battle::kPhaseRun;
    core.m_nSelected = 0;
    core.m_bFollow = 1;
    core.m_nCommand = 5;
    core.m_nCommandStep = 2;
    core.m_nArmsAvailable = 3564;
    core.m_OwnUnits[0].m_nLaunchCount = 20;
    int32_t frame = 0;
    for (auto _ : state) {
      core.m_nCameraX = (frame * 37) % 170000 - 85000;
      core.m_nCameraZ = (frame * 53) % 170000 - 85000;
      core.m_nArmsCount = frame % 1000;
      ++frame;
      hud.Menu().FrameMove();
      hud.UpdateRulers();
      hud.UpdateCursorMode();
      hud.UpdateRadar();
      hud.Render();
      g->Render();
    }
  }
}
BENCHMARK(BM_BattleHudFrame)->Unit(benchmark::kMicrosecond);
