// One frame of the fleet organisation screen on the device that records
// nothing: six ship status panels of a full unit and the ship list open
// over them, FrameMove and Render, then the sprite queue drawn.
// Target: under 250 us a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/null_device.h"
#include "campaign/fleet_organizer.h"
#include "engine/font_block.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "gamedata/game_settings.h"
#include "platform/clock.h"
#include "scene/confirm_dialog.h"
#include "scene/scene_base.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/list_window.h"
#include "ui/system_menu.h"
#include "ui/ui_context.h"

static void BM_FleetOrganizerFrame(benchmark::State& state) {
  kit::TempDir dir(kit::TempDir::AsBase, "fleet-bench");
  std::system(("mkdir -p '" + dir.Path() + "/data'").c_str());
  kit::VltWriter data, quorvel;
  data.Add("organize\\organize.png", kit::SolidPng(1024, 512, 0xFF406080));
  data.Add("organize\\fst00.png", kit::SolidPng(800, 600, 0xFF102030));
  for (int i = 0; i < 8; ++i) {
    char m[32];
    std::snprintf(m, sizeof m, "sys\\fs%03d.png", i);
    data.Add(m, kit::SolidPng(64, 64, 0xFF305848));
  }
  quorvel.Add("ssb999.png", kit::SolidPng(512, 512, 0xFF305070));
  data.WriteTo(dir.Path() + "/data/data.vlt");
  quorvel.WriteTo(dir.Path() + "/data/quorvel.vlt");

  plat::ManualClock clock;
  clock.ms = 1000;
  plat::SetClockSource(&clock);
  NQ_CreateInput(nullptr);
  bench::NullDevice dev;
  NQ_CreateTextureTable(512);
  GraphicsSystem* g = NQ_CreateGraphicsSystem(966);
  g->InitDeviceObjects(&dev);
  g->RestoreDeviceObjects();
  FontBlock font{};
  auto scene = std::make_unique<SceneBase>(8);
  for (uint32_t i = 0; i < SceneBase::kSheetCount; ++i) scene->m_Sheet[i].size = {1024, 512, 1024.0f, 512.0f};
  for (uint32_t f = 0; f < 3; ++f) scene->m_pText[f] = NQ_CreateTextTexture(g, &font, 64, 16);
  GameSettings settings{{0, 0, 1, 1}, -1};
  scene->m_pSystemMenu = CreateSystemMenu(g);
  scene->m_pSystemMenu->SetSettings(&settings);
  scene->m_pConfirm = CreateConfirmDialog(g);
  SetUiScene(scene.get());

  auto d = std::make_unique<GameData>();
  std::memset(d.get(), 0, sizeof *d);
  BindGameData(d.get());
  scene->m_pGameData = d.get();
  for (auto& u : d->ownUnits) std::memset(u.ships, kNone, sizeof u.ships);
  for (uint32_t s = 0; s < kOwnShipCount; ++s) {
    d->ownShips[s].captain = kNone;
    d->ownShips[s].stats.classIndex = uint8_t(s % 2);  // all in category 0
    d->ownShips[s].stats.strength = {50, 100};
    std::snprintf(d->ownShips[s].name, kNameSize, "SHIP %u", s);
  }
  for (uint32_t s = 0; s < 6; ++s) {
    d->ownUnits[0].ships[s] = uint8_t(s);
    d->ownShips[s].captain = uint8_t(s == 1 ? 0 : s);
  }

  FleetOrganizer* fleet = CreateFleetOrganizer(g, scene.get(), d.get());
  fleet->InitDeviceObjects(&dev);
  fleet->RestoreDeviceObjects();
  fleet->m_Phase = FleetOrganizer::kPhaseMain;
  fleet->m_CursorRow = 0;
  fleet->m_CursorHalf = 0;
  fleet->m_Step = 3;  // the ship list of slot 0
  for (int i = 0; i < 60; ++i) {
    clock.ms += 16;
    NQ_UpdateInput(kInputUpdateDevices);
    fleet->FrameMove();
  }
  if (!fleet->GetList() || fleet->GetList()->m_State != kListInput) state.SkipWithError("the ship list did not open");

  for (auto _ : state) {
    clock.ms += 16;
    scene->m_QueuedTexts = 0;
    fleet->FrameMove();
    fleet->Render();
    g->Render();
  }
  DestroyFleetOrganizer(fleet);
  BindGameData(nullptr);
  SetUiScene(nullptr);
  DestroyConfirmDialog(scene->m_pConfirm);
  DestroySystemMenu(scene->m_pSystemMenu);
  for (TextTexture*& t : scene->m_pText) NQ_DestroyTextTexture(t);
  NQ_DestroyGraphicsSystem(g);
  NQ_ReleaseAllTextures();
  NQ_DestroyInput();
  plat::SetClockSource(nullptr);
}
BENCHMARK(BM_FleetOrganizerFrame)->Unit(benchmark::kMicrosecond);
