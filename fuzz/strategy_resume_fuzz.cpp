// A GameData from the fuzzer (as a save slot or a battle's return would
// give it) made into the strategic map scene on the recording device and
// stepped a few hundred frames with scripted keys and clicks: whatever
// phase, sub-step, cursor, alert level or records it holds, the scene
// resumes without a crash or a hang. Input: a mode byte, then the
// record's first bytes (mode bit 0 clear) or patches of (u24 offset, u8
// length, bytes) on a record of zeros; the last 16 bytes also script the
// input of the frames.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "campaign/strategy_scene.h"
#include "campaign/turn_rules.h"
#include "engine/input.h"
#include "engine/texture_table.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/scene_services.h"
#include "tests/kit/stage_table_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/ui_context.h"

namespace {

constexpr uint32_t kFrames = 300;

class FixedRandom : public TurnRandom {
public:
  void Reseed() override { state = 1; }
  uint32_t Next() override { return (state = state * 214013u + 2531011u) >> 16 & 0x7FFF; }
  uint32_t state = 1;
};

struct World {
  plat::ManualClock clock;
  kit::SceneServices services;
  std::unique_ptr<kit::TempDir> dir;
  FixedRandom random;
  UnitTablesBlock tables{};
  bool ok = false;
  World() {
    dir = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "varrow-fuzz-map");
    plat::SetClockSource(&clock);
    kit::SceneServices::Options o;
    o.textures = 64;
    o.quads = 1024;
    o.clock = &clock;
    o.clockMs = 10000;
    if (!services.Start(o)) return;
    plat::MakeDirectory("data");
    kit::VltWriter data;
    data.Add("sys\\strategy.png", kit::SolidPng(1024, 512, 0xFF406080));
    data.Add("bg\\bg000.png", kit::SolidPng(800, 600, 0xFF101020));
    kit::StageTableWriter table;
    table.Title("T").WeekLimit(3).AllTiles(1).PlayerStart("B02").Hex(3, 3, 1, 0, 5, 2, 1);
    kit::StageEnemy e;
    e.name = "E";
    e.modes[0] = "yg";
    e.modes[1] = "st";
    e.start = "C04";
    e.reinforcement[0] = 1;
    e.ships = {{100, "0", 0, "S"}};
    table.Enemy(0, e).Enemy(1, e);
    kit::VltWriter setting;
    for (const char* name : {"csv\\stg1a.csv", "csv\\stg1b.csv", "csv\\stg2a.csv"}) setting.Add(name, table.Member());
    ok = data.WriteTo(plat::HostPath("data\\data.vlt")) && setting.WriteTo(plat::HostPath("data\\setting.vlt"));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World;
  static std::unique_ptr<GameData> d(new GameData);
  if (!world->ok || size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  uint8_t script[16] = {};
  std::memcpy(script, data + (size > 16 ? size - 16 : 0), std::min<size_t>(size, 16));
  std::memset(d.get(), 0, sizeof(GameData));
  if (!(mode & 1)) {
    std::memcpy(d.get(), data, std::min(size, sizeof(GameData)));
  } else {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(d.get());
    while (size >= 4) {
      const size_t at = (size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16) % sizeof(GameData);
      const size_t n = std::min({size_t(data[3]), size - 4, sizeof(GameData) - at});
      std::memcpy(bytes + at, data + 4, n);
      data += 4 + n;
      size -= 4 + n;
    }
  }
  TerminateGameDataTexts(*d);
  BindGameData(d.get());

  plat::Input() = plat::InputState{};
  auto* scene = static_cast<StrategyScene*>(CreateStrategyScene(8));
  if (!scene) return 0;
  scene->SetGameData(d.get());
  scene->SetClassTable(&world->tables);
  scene->SetTurnRandom(&world->random);
  world->services.StartScene(*scene);
  SetUiScene(scene);
  static const uint8_t kKeys[] = {0x1C, 0x3D, 0x40, 0x41, 0x42, 0xC8, 0xD0, 0xCB, 0xCD, 0x9C, 0x01, 0x39};
  for (uint32_t f = 0; f < kFrames; ++f) {
    const uint8_t s = script[f % 16];
    plat::InputState& in = plat::Input();
    std::memset(in.keys, 0, sizeof in.keys);
    if (f & 1) in.keys[kKeys[s % sizeof kKeys]] = 0x80;
    in.cursorX = int32_t(s) * 3;
    in.cursorY = int32_t(script[(f + 5) % 16]) * 2;
    in.buttons[0] = (s & 0x40) && (f & 2) ? 0x80 : 0;
    NQ_UpdateInput(kInputUpdateDevices);
    scene->FrameMove();
    scene->Render();
    world->services.dev.Clear();  // the record of draws would grow without end
    world->clock.ms += (s & 0x80) ? 250 : 16;
  }
  kit::SceneServices::StopScene(*scene);
  DestroyStrategyScene(scene);
  SetUiScene(nullptr);
  BindGameData(nullptr);
  NQ_ReleaseAllTextures();
  return 0;
}
