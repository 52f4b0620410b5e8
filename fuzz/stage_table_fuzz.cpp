// A stage table from the fuzzer, stored as the member "csv\\stg1a.csv":
// both passes into a campaign record, then the map load on the recording
// device with the hex occupancy and the symbol layout of what it placed;
// every unit and facility must end on the grid or off the map. The
// pictures are tiny: their decoding is not what is tested here.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "campaign/strategy_scene.h"
#include "engine/graphics_system.h"
#include "engine/texture_table.h"
#include "gamedata/stage_table.h"
#include "platform/files.h"
#include "platform/recording_device.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/vlt_writer.h"

namespace {

void Put(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
  if (FILE* f = std::fopen(hostPath.c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

struct World {
  std::string dir;
  plat::RecordingDevice dev;
  GraphicsSystem* graph = nullptr;
  UnitTablesBlock tables{};
  World() {
    char tmpl[] = "/tmp/stage-fuzz-XXXXXX";
    dir = mkdtemp(tmpl);
    plat::SetBaseFolder(dir);
    plat::MakeDirectory("data");
    kit::VltWriter data;
    data.Add("sys\\strategy.png", kit::SolidPng(8, 8, 0xFF406080));
    data.Add("bg\\bg000.png", kit::SolidPng(8, 8, 0xFF101020));
    Put(dir + "/data/data.vlt", data.Build());
    NQ_CreateTextureTable(64);
    NQ_SetTextureDevice(&dev);
    graph = NQ_CreateGraphicsSystem(1024);
    graph->InitDeviceObjects(&dev);
    graph->RestoreDeviceObjects();
    for (uint32_t r = 0; r < kClassCount; ++r) {
      tables.classes.rows[r].stats.classIndex = uint8_t(r);
      tables.classes.rows[r].stats.size = float(r * r * 40);
      tables.classes.rows[r].stats.strength.max = uint16_t(100 * r);
    }
  }
};

bool OnGridOrOff(uint8_t x, uint8_t y) { return (x < kMapSize && y < kMapSize) || x == kNone || y == kNone; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static World* world = new World;
  static std::unique_ptr<GameData> data(new GameData);
  kit::VltWriter setting;
  setting.Add("csv\\stg1a.csv", std::vector<uint8_t>(bytes, bytes + size));
  Put(world->dir + "/data/setting.vlt", setting.Build());

  std::memset(data.get(), 0, sizeof(GameData));
  EnemyStart starts[kEnemyUnitCount];
  if (LoadStageCsvInto(*data, world->tables, 0, starts) != 0) return 0;
  for (const UnitRecord& u : data->enemyUnits) {
    if (!OnGridOrOff(u.hexX, u.hexY)) __builtin_trap();
    for (uint8_t s : u.ships)
      if (s != kNone && s >= kEnemyShipCount) __builtin_trap();
  }
  if (!OnGridOrOff(data->mapState.startX, data->mapState.startY)) __builtin_trap();

  // The player's units at the start hex, as the opening would put them.
  for (uint32_t i = 0; i < 3; ++i) {
    UnitRecord& u = data->ownUnits[i];
    std::memset(u.ships, kNone, sizeof u.ships);
    u.ships[0] = uint8_t(i);
    data->ownShips[i].stats.size = float(50 * (i + 1));
    u.hexX = u.targetX = data->mapState.startX;
    u.hexY = u.targetY = data->mapState.startY;
  }
  data->mapState.phase = uint8_t(MapPhase::kMovement);

  auto* scene = new StrategyScene(8);
  scene->SetGraphicsSystem(world->graph);
  scene->SetGameData(data.get());
  scene->SetClassTable(&world->tables);
  scene->m_pMapState = &data->mapState;
  scene->LoadStrategyMap();
  scene->RebuildHexOccupancy();
  for (uint32_t i = 0; i < kMapCells; ++i) {
    const HexCell& c = scene->m_Grid.At(i);
    if (c.tile >= kTileKinds || (c.facility != kNone && c.facility >= kFacilityCount)) __builtin_trap();
    for (const UnitRecord* u : c.pEnemy)
      if (u && (u->hexX != c.x || u->hexY != c.y)) __builtin_trap();
  }
  scene->UpdateUnitSymbolLooks();
  scene->UpdateMapCursor();
  scene->DrawWeekCounter();
  scene->Render();
  world->dev.Clear();
  delete scene;
  return 0;
}
