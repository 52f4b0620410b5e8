// A whole battle render frame on the device that records nothing: the HUD's
// seven 2D steps, the 3D view of twelve spread fleets (72 ship models),
// seven scenery parts, salvos, the facility, exit markers and the 41
// billboards, the exchange window with a fleet against a salvo of 256
// missiles, 64 explosions, and the sprite system's draw.
#include <benchmark/benchmark.h>

#include <vector>

#include "battle/battle_field_view.h"
#include "battle/exchange_view.h"
#include "bench/frame_fixture.h"
#include "engine/model.h"
#include "tests/kit/xfile_writer.h"

static void BM_BattleRenderFrame(benchmark::State& state) {
  bench::EngineRig engine;
  if (!engine.ok) {
    state.SkipWithError("no engine services");
    return;
  }
  bench::NullDevice& dev = engine.dev;
  GraphicsSystem* g = engine.g;
  // Must outlive the rig and the models below, which is why the rig lives in an inner scope and
  // this is destroyed only after that scope ends.
  ModelSystem* ms = NQ_CreateModelSystem(32);
  ms->InitDeviceObjects(&dev);
  ms->RestoreDeviceObjects();
  {
    bench::BattleFieldRig fieldRig(g, ms);
    if (!fieldRig.built) state.SkipWithError("the HUD could not be built");
    battle::BattleCore& core = fieldRig.core;
    battle::BattleHud& hud = fieldRig.hud;
    // The field's models as the archive would give them.
    Model* models[battle::kModelCount] = {};
    kit::XFrame ship, block;
    ship.meshes.push_back(kit::XShip(0.02f));
    block.meshes.push_back(kit::XBox(2, 0.02f, 2));
    const std::vector<uint8_t> shipX = kit::XTextBytes({ship}), blockX = kit::XTextBytes({block});
    // Index 0 stays null, so the clean-up tests each pointer. Model 8 gets the ship mesh and the
    // rest share the block's bytes.
    for (uint32_t n = 1; n < battle::kModelCount; ++n) {
      models[n] = NQ_ModelCreate();
      const std::vector<uint8_t>& x = n == 8 ? shipX : blockX;
      (void)models[n]->LoadMeshMem(x.data(), uint32_t(x.size()));
      models[n]->SetVisible(1);
      models[n]->EnableLight(1);
    }
    models[8]->m_bUseRotMatrix = 1;
    // A copy of the HUD's pieces with its models pointer turned to the local array, so it is
    // usable only while that array and its models live.
    battle::BattlePieces pieces = hud.Pieces();
    pieces.models = models;

    // Phase engage with step 2 is the one state in which RenderExchangeView draws the full
    // contents; other steps draw the bare window or nothing.
    core.m_nPhase = battle::kPhaseEngage;
    core.m_nEngageStep = 2;
    core.m_nCommand = 2;
    core.m_nSelected = 0;
    core.m_bFollow = 1;
    core.m_nFollowFrames = 5;
    for (int k = 0; k < 6; ++k) {
      core.m_OwnUnits[k].m_bClose = 0;
      core.m_EnemyUnits[k].m_bClose = 0;
      core.m_OwnUnits[k].m_nMoveMode = k % 2;
    }
    battle::ArmsWork& salvo = core.m_ArmsWorks[0];
    // The arms kind on side B makes the view draw missiles in place of a formation, and the
    // kEngageArms type leaves the stance buttons out.
    salvo.m_nKind = battle::kKindArms;
    salvo.m_bActive = 1;
    core.m_pEngageA = &core.m_OwnUnits[0];
    core.m_pEngageB = &salvo;
    core.m_nEngageType = battle::kEngageArms;
    core.m_nMissiles = int32_t(battle::kMaxMissiles);
    for (uint32_t i = 0; i < battle::kMaxMissiles; ++i) {
      core.m_Missiles[i].active = 1;
      core.m_Missiles[i].x = float(i % 800);
      core.m_Missiles[i].y = float(100 + i);
    }
    for (uint32_t i = 0; i < battle::kExplosionSlots; ++i) core.SpawnExplosion(float(i * 12), 300, 0.4f, i % 2);
    for (uint32_t i = 0; i < battle::kDamageNumberSlots; ++i) core.SpawnDamageNumber(float(100 * i), 250, 0.5f, 123);
    core.m_nAttackerSlot = 1;

    battle::FieldView field;
    battle::ExchangeView exchange;
    uint32_t frame = 0;
    for (auto _ : state) {
      // The core is not stepped in this loop, so the ages are set by hand. Wrapping at 30 keeps
      // them in range and runs each explosion through its 16 cells.
      for (battle::ExplosionSlot& e : core.m_Explosions) e.age = frame % 30;
      ++frame;
      hud.Render();
      field.Render(core, pieces, 0);
      exchange.RenderExchangeView(core, pieces, nullptr);
      exchange.RenderExplosions(core, pieces);
      g->Render();
    }
    // When the run is skipped the loop body does not execute, frame stays 0 and the divisor
    // becomes 1 instead.
    state.counters["draws"] = benchmark::Counter(double(dev.draws) / double(frame ? frame : 1));
    for (Model* m : models)
      if (m) NQ_ModelDelete(m);
  }
  NQ_DestroyModelSystem(ms);
}
BENCHMARK(BM_BattleRenderFrame)->Unit(benchmark::kMicrosecond);
