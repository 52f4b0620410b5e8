// One battle under test: a fixture's GameData bound for the access
// functions, the fake host, unit tables with the arms class, and the core.
#pragma once
#include <cmath>
#include <cstring>
#include <memory>

#include "battle/battle_core.h"
#include "gamedata/game_data_access.h"
#include "tests/battle/fake_battle_host.h"
#include "tests/kit/battle_fixture.h"

struct BattleRig {
  kit::BattleFixture fx;
  UnitTablesBlock tables{};
  std::unique_ptr<FakeBattleHost> host;
  std::unique_ptr<battle::BattleCore> core;

  BattleRig() {
    std::memset(&tables, 0, sizeof(tables));
    tables.classes.rows[battle::kArmsClassRow].stats.size = 27.0f;
    tables.classes.rows[battle::kArmsClassRow].stats.firepower = 8;
  }
  ~BattleRig() { BindGameData(nullptr); }

  GameData& Data() { return fx.Data(); }
  // Binds the data and makes the core; with setup, the unit works too.
  battle::BattleCore& Start(bool setup = true, uint32_t seed = 1) {
    GameData& d = fx.Finish();
    BindGameData(&d);
    host = std::make_unique<FakeBattleHost>(d);
    host->Seed(seed);
    core = std::make_unique<battle::BattleCore>(d, &tables, *host);
    if (setup) core->SetupUnitWorks();
    return *core;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      core->FrameMove();
      host->EndFrame();
    }
  }
  // An engagement of two units of the core, as the contact test leaves it.
  void Engage(battle::UnitWork* a, battle::UnitWork* b, int8_t type) {
    core->m_pEngageA = a;
    core->m_pEngageB = b;
    core->m_nEngageType = type;
    core->m_nPhase = battle::kPhaseEngage;
    core->m_nEngageStep = 2;
    core->m_nExchangeStage = 0;
    core->m_bHold = 1;
  }
};

inline kit::FixtureShip Ship(uint16_t strength, uint8_t captain = kNone, float size = 125) {
  kit::FixtureShip s;
  s.strength = strength;
  s.captain = captain;
  s.size = size;
  return s;
}
