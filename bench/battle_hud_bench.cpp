// A frame of the battle's HUD for a full field (six own and six enemy
// fleets, the facility, an own fleet selected with the arms count open):
// the radar, rulers, centre cursor and button steps, the seven 2D render
// steps queueing their sprites, and the sprite system's draw, on the
// device that records nothing.
#include <benchmark/benchmark.h>

#include <memory>

#include "battle/battle_core.h"
#include "battle/battle_hud.h"
#include "bench/null_device.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "tests/kit/battle_fixture.h"
#include "tests/kit/null_battle_host.h"

static void BM_BattleHudFrame(benchmark::State& state) {
  bench::NullDevice dev;
  if (!NQ_CreateTextureTable(512) || !NQ_CreateInput(nullptr)) {
    state.SkipWithError("no engine services");
    return;
  }
  GraphicsSystem* g = NQ_CreateGraphicsSystem(966);
  g->InitDeviceObjects(&dev);
  g->RestoreDeviceObjects();
  {
    kit::BattleFixture fx;
    kit::FixtureShip s;
    s.arms = 99;
    for (uint32_t u = 0; u < 6; ++u) {
      fx.AddOwnUnit(u, std::vector<kit::FixtureShip>(6, s), uint8_t(u + 1));
      fx.AddEnemyUnit(std::vector<kit::FixtureShip>(6, s), 2, uint8_t(u + 1));
    }
    kit::FixtureFacility f;
    f.owner = 1;
    fx.SetFacility(f);
    GameData& d = fx.Finish();
    BindGameData(&d);
    UnitTablesBlock tables{};
    kit::NullBattleHost host;
    battle::BattleCore core(d, &tables, host);
    core.SetupUnitWorks();
    battle::BattleHud hud(core, g, nullptr);
    if (plat::Failed(hud.BuildRadarSprites()) || plat::Failed(hud.BuildBeforeUnits()) ||
        plat::Failed(hud.BuildAfterUnits(nullptr))) {
      state.SkipWithError("the HUD could not be built");
    }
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
  BindGameData(nullptr);
  NQ_DestroyGraphicsSystem(g);
  NQ_DestroyInput();
  NQ_ReleaseAllTextures();
}
BENCHMARK(BM_BattleHudFrame)->Unit(benchmark::kMicrosecond);
