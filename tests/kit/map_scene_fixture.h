// The strategic map scene on the kit's scene services (manual clock,
// scripted input, the recording device), in a fixture installation (the strategy atlas, the map
// background and a stage table of the test's own), with a builder of the
// campaign records the map shows. Header only: the kit library links no
// game code; the map tests and the tests of the turn reuse it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "campaign/strategy_scene.h"
#include "engine/input.h"
#include "engine/texture_table.h"
#include "gamedata/game_data.h"
#include "gamedata/unit_tables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "platform/recording_device.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/scene_services.h"
#include "tests/kit/stage_table_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/ui_context.h"

namespace kit {

// Campaign records for a map: everything absent and off the map until
// placed; each unit gets ships of the given sizes.
class MapGameData {
public:
  MapGameData() { Reset(); }
  void Reset() {
    std::memset(&data, 0, sizeof data);
    for (UnitRecord& u : data.ownUnits) Clear(u);
    for (UnitRecord& u : data.enemyUnits) Clear(u);
    for (ShipData& s : data.ownShips) s.absent = 1;
    for (ShipData& s : data.enemyShips) s.absent = 1;
    for (FacilityRecord& f : data.facilities) {
      f.absent = 1;
      f.hexX = f.hexY = kNone;
    }
    m_ownShips = m_enemyShips = 0;
  }
  UnitRecord& OwnUnit(uint32_t i, uint8_t x, uint8_t y, std::initializer_list<float> sizes = {100}) {
    return Unit(data.ownUnits[i], data.ownShips, kOwnShipCount, m_ownShips, x, y, sizes);
  }
  UnitRecord& EnemyUnit(uint32_t i, uint8_t x, uint8_t y, std::initializer_list<float> sizes = {100}) {
    return Unit(data.enemyUnits[i], data.enemyShips, kEnemyShipCount, m_enemyShips, x, y, sizes);
  }
  FacilityRecord& Facility(uint32_t f, uint8_t x, uint8_t y, uint32_t owner) {
    FacilityRecord& r = data.facilities[f];
    r = FacilityRecord{};
    r.hexX = x;
    r.hexY = y;
    r.owner = r.initialOwner = owner;
    std::snprintf(r.mapName, sizeof r.mapName, "F%u", f);
    std::snprintf(r.battleName, sizeof r.battleName, "F%u", f);
    return r;
  }
  MapGameData& Phase(uint8_t phase, uint8_t subStep = 0) {
    data.mapState.phase = phase;
    data.mapState.subStep = subStep;
    return *this;
  }

  GameData data;

private:
  static void Clear(UnitRecord& u) {
    u = UnitRecord{};
    u.absent = 1;
    std::memset(u.ships, kNone, sizeof u.ships);
    u.hexX = u.hexY = u.targetX = u.targetY = kNone;
  }
  static UnitRecord& Unit(UnitRecord& u, ShipData* ships, uint32_t shipCount, uint32_t& next, uint8_t x, uint8_t y,
                          std::initializer_list<float> sizes) {
    Clear(u);
    u.absent = 0;
    u.hexX = u.targetX = x;
    u.hexY = u.targetY = y;
    uint32_t k = 0;
    for (float size : sizes) {
      if (k >= kUnitShipSlots || next >= shipCount) break;
      ShipData& s = ships[next];
      s = ShipData{};
      s.stats.size = size;
      u.ships[k++] = uint8_t(next++);
    }
    return u;
  }
  uint32_t m_ownShips = 0, m_enemyShips = 0;
};

class MapSceneFixture : public ::testing::Test {
protected:
  void SetUp() override {
    plat::Input() = plat::InputState{};
    m_dir = std::make_unique<TempDir>(TempDir::AsBase, "varrow-map");
    SceneServices::Options o;
    o.textures = 64;
    o.quads = 1024;
    o.clock = &clock;
    o.clockMs = 10000;
    plat::SetClockSource(&clock);
    ASSERT_TRUE(services.Start(o));
    graph = services.graph;
    std::memset(&tables, 0, sizeof tables);
    table.Title("テスト作戦").WeekLimit(10).AllTiles(1);
  }
  void TearDown() override {
    StopScene();
    services.Stop();
    graph = nullptr;
    NQ_ReleaseAllTextures();
    plat::Input() = plat::InputState{};
    m_dir.reset();
    plat::SetClockSource(nullptr);
  }

  // The installation: atlas, background and the stage table as stage 0.
  void WriteInstallation() {
    plat::MakeDirectory("data");
    VltWriter data;
    data.Add("sys\\strategy.png", SolidPng(1024, 512, 0xFF406080));
    data.Add("bg\\bg000.png", SolidPng(800, 600, 0xFF101020));
    ASSERT_TRUE(data.WriteTo(plat::HostPath("data\\data.vlt")));
    VltWriter setting;
    setting.Add("csv\\stg1a.csv", table.Member());
    ASSERT_TRUE(setting.WriteTo(plat::HostPath("data\\setting.vlt")));
  }

  // Makes scene 8 on the records and runs it until the map start has
  // handed over (at most `frames` frames).
  void StartScene(uint32_t frames = 600) {
    WriteInstallation();
    scene = static_cast<StrategyScene*>(CreateStrategyScene(8));
    ASSERT_NE(scene, nullptr);
    scene->SetGameData(&game.data);
    scene->SetClassTable(&tables);
    ASSERT_EQ(services.StartScene(*scene), 0u);
    SetUiScene(scene);
    for (uint32_t i = 0; i < frames && game.data.mapState.phase <= uint8_t(MapPhase::kMapStart); ++i) {
      FinishFleetOrganisation();
      Frame();
    }
    if (game.data.mapState.phase == uint8_t(MapPhase::kMovement)) AdvanceMovementNotice(frames);
  }
  // The stage opening's fleet organiser, once up, as finished by the player.
  void FinishFleetOrganisation() {
    if (scene && scene->m_Fleet.Organizer()) scene->m_Fleet.Organizer()->m_bBusy = 0;
  }
  // The movement phase's notice read (Enter) until the player sets moves.
  void AdvanceMovementNotice(uint32_t frames = 400) {
    for (uint32_t i = 0; i < frames && game.data.mapState.phase == uint8_t(MapPhase::kMovement) &&
                         game.data.mapState.subStep != 22;
         ++i) {
      Key(0x1C, game.data.mapState.subStep == 1 && (i & 1) == 0);
      Frame();
    }
    Key(0x1C, false);
  }
  void StopScene() {
    if (!scene) return;
    SceneServices::StopScene(*scene);
    DestroyStrategyScene(scene);
    scene = nullptr;
    SetUiScene(nullptr);
  }

  // One frame: the input read, the scene's frame and its drawing; then
  // the clock moves on.
  void Frame(uint32_t ms = 16) {
    NQ_UpdateInput(kInputUpdateDevices);
    scene->FrameMove();
    scene->Render();
    clock.ms += ms;
  }
  void Frames(uint32_t n, uint32_t ms = 16) {
    for (uint32_t i = 0; i < n; ++i) Frame(ms);
  }
  void Mouse(int32_t x, int32_t y) {
    plat::Input().cursorX = x;
    plat::Input().cursorY = y;
  }
  void Key(uint8_t dik, bool down) { plat::Input().keys[dik] = down ? 0x80 : 0; }
  void MouseButton(bool down) { plat::Input().buttons[0] = down ? 0x80 : 0; }

  plat::ManualClock clock;
  SceneServices services;
  plat::RecordingDevice& dev = services.dev;
  GraphicsSystem* graph = nullptr;
  UnitTablesBlock tables;
  MapGameData game;
  StageTableWriter table;
  StrategyScene* scene = nullptr;

private:
  std::unique_ptr<TempDir> m_dir;
};

}  // namespace kit
