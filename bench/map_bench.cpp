// One frame of the strategic map (the scene's frame step and its drawing)
// with 144 hex cells, 36 unit symbols and target markers, six route lines,
// ten facility status panels (the one under the pointer shown), the unit
// panel and the week counter, in a fixture installation on the device
// that records nothing. Target: under 250 microseconds.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/frame_fixture.h"

#include "campaign/strategy_scene.h"
#include "engine/font_block.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/texture_table.h"
#include "panels/ship_status_panel.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/qvf_writer.h"
#include "tests/kit/stage_table_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/ui_context.h"

// Builds a small game installation on disk and a filled game state in memory, starts a strategy
// scene on them, then times one input, move and draw step per iteration. Files are written before
// the engine and scene start, and the scene receives its graphics, fonts, game data and tables
// before its init calls. A manual clock drives time, so how far the scene advances depends on the
// number of frames and not on the speed of the machine. Teardown takes the scene down before
// freeing the game data it was given.
static void BM_MapFrame(benchmark::State& state) {
  kit::TempDir dir(kit::TempDir::AsBase, "varrow-map-bench");
  plat::ManualClock clock;
  clock.ms = 5000;
  plat::SetClockSource(&clock);
  plat::MakeDirectory("data");
  kit::VltWriter data;
  data.Add("sys\\strategy.png", kit::SolidPng(1024, 512, 0xFF406080));
  data.Add("bg\\bg000.png", kit::SolidPng(800, 600, 0xFF101020));
  data.WriteTo(plat::HostPath("data\\data.vlt"));
  kit::StageTableWriter table;
  table.Title("ベンチマーク作戦").WeekLimit(12).AllTiles(2);
  for (uint32_t f = 0; f < 10; ++f) {
    table.Facility(f, {"基地", "基地", 200, f % 2, 30, 1, 0, 0});
    table.Hex(f, f % 3 + 4, 9, f);
  }
  kit::VltWriter setting;
  setting.Add("csv\\stg1a.csv", table.Member());
  setting.WriteTo(plat::HostPath("data\\setting.vlt"));

  // True puts the textures on the null device as well. The rig's destructor runs at the end of the
  // function, after the scene is gone.
  bench::EngineRig engine(true);
  if (!engine.ok) {
    state.SkipWithError("no engine services");
    // The clock is a local, so the global source must be cleared on this early exit too, or it
    // would point at a dead object.
    plat::SetClockSource(nullptr);
    return;
  }
  bench::NullDevice& dev = engine.dev;
  GraphicsSystem* g = engine.g;
  std::vector<uint8_t> fonts[3] = {kit::MakeIpaQvf(12), kit::MakeIpaQvf(18), kit::MakeIpaQvf(24)};
  FontBlock blocks[3];
  // Each block holds a pointer into its font vector, so the vectors must stay alive and unresized
  // while the scene uses the blocks.
  for (int i = 0; i < 3; ++i) blocks[i] = {fonts[i].data(), uint32_t(fonts[i].size())};

  auto* game = new GameData;
  std::memset(game, 0, sizeof *game);
  game->mapState.phase = uint8_t(MapPhase::kMovement);
  auto unit = [](UnitRecord& u, uint8_t ship, uint8_t x, uint8_t y) {
    // Zero is a valid ship number here, so the empty slots need kNone and not the zeros left by
    // the earlier memset.
    std::memset(u.ships, kNone, sizeof u.ships);
    u.ships[0] = ship;
    u.hexX = u.targetX = x;
    u.hexY = u.targetY = y;
  };
  for (uint8_t i = 0; i < kOwnUnitCount; ++i) {
    unit(game->ownUnits[i], i, uint8_t(2 + i), 9);
    game->ownUnits[i].targetY = 8;  // six route lines
    game->ownShips[i].stats.size = 100.0f * float(i + 1);
  }
  for (uint8_t i = 0; i < kEnemyUnitCount; ++i) {
    // Twelve units to a row: unit 13 lands on column 1, row 1, with a ship size of 700.
    unit(game->enemyUnits[i], i, uint8_t(i % 12), uint8_t(i / 12));
    game->enemyShips[i].stats.size = 50.0f * float(i + 1);
  }
  for (uint32_t f = 0; f < kFacilityCount; ++f) game->facilities[f].owner = f % 2;
  UnitTablesBlock tables{};

  auto* scene = static_cast<StrategyScene*>(CreateStrategyScene(8));
  scene->SetGraphicsSystem(g);
  scene->SetFontBlocks(blocks);
  scene->SetGameData(game);
  scene->SetClassTable(&tables);
  scene->OneTimeSceneInit();
  SetUiScene(scene);
  scene->InitDeviceObjects(&dev);
  scene->RestoreDeviceObjects();
  // Runs at most 200 frames, 3200 ms of manual time, and stops as soon as the phase is no longer
  // kMapStart.
  for (int i = 0; i < 200 && game->mapState.phase == uint8_t(MapPhase::kMapStart); ++i) {
    NQ_UpdateInput(kInputUpdateDevices);
    scene->FrameMove();
    scene->Render();
    clock.ms += 16;
  }
  if (game->mapState.phase != uint8_t(MapPhase::kMovement)) state.SkipWithError("the map did not start");
  for (ShipStatusPanel* p : scene->m_pStatus)
    if (!p) state.SkipWithError("a facility has no status panel");
  // A skip does not return: the timed loop then runs no iterations and the teardown below still
  // happens.
  if (!scene->m_pUnitPanel) state.SkipWithError("no unit panel");
  // The pointer over a facility hex, one hex blinking.
  plat::Input().cursorX = 150;
  plat::Input().cursorY = 240;
  scene->SetHexBlink(5, 5, 1);
  for (auto _ : state) {
    NQ_UpdateInput(kInputUpdateDevices);
    scene->FrameMove();
    scene->Render();
    clock.ms += 16;
  }
  scene->InvalidateDeviceObjects();
  scene->DeleteDeviceObjects();
  scene->FinalCleanup();
  DestroyStrategyScene(scene);
  SetUiScene(nullptr);
  delete game;
  plat::SetClockSource(nullptr);
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMicrosecond);
