// One frame of the map's panels on the device that records nothing: ten
// kind-3 facility status panels, the unit selection panel and an open
// unit organisation panel, FrameMove and Render, then the sprite queue
// drawn. Target: under 200 us a frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/null_device.h"
#include "engine/font_block.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "panels/ship_status_panel.h"
#include "panels/unit_organize_panel.h"
#include "panels/unit_panel.h"
#include "platform/clock.h"
#include "scene/scene_base.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/ui_context.h"

static void BM_MapPanelsFrame(benchmark::State& state) {
  kit::TempDir dir(kit::TempDir::AsBase, "panels-bench");
  std::system(("mkdir -p '" + dir.Path() + "/data'").c_str());
  kit::VltWriter data, quorvel;
  for (const char* m : {"sys\\ge00.png", "sys\\ge01.png"}) data.Add(m, kit::SolidPng(64, 64, 0xFF406080));
  quorvel.Add("sci99.png", kit::SolidPng(256, 256, 0xFF406080));
  quorvel.Add("sys001.png", kit::SolidPng(800, 480, 0xFF203040));
  quorvel.Add("ssb999.png", kit::SolidPng(512, 512, 0xFF305070));
  quorvel.Add("sig200.png", kit::SolidPng(256, 128, 0xFF507030));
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
  SetUiScene(scene.get());

  auto d = std::make_unique<GameData>();
  std::memset(d.get(), 0, sizeof *d);
  BindGameData(d.get());
  scene->m_pGameData = d.get();
  for (uint32_t f = 0; f < kFacilityCount; ++f) {
    d->facilities[f].owner = 1;
    d->facilities[f].stats.classIndex = 14;
    d->facilities[f].stats.strength = {uint16_t(100 * f), 1000};
    std::snprintf(d->facilities[f].mapName, kNameSize, "PORT %u", f);
  }
  for (uint32_t s = 0; s < 6; ++s) {
    d->ownUnits[0].ships[s] = uint8_t(s);
    d->ownShips[s].captain = 255;
    d->ownShips[s].stats.strength = {50, 100};
  }

  ShipStatusPanel* status[kFacilityCount];
  for (uint32_t f = 0; f < kFacilityCount; ++f) {
    status[f] = CreateShipStatusPanel(g);
    status[f]->Setup(3, 1, uint8_t(f), 10, 40.0f * float(f), 0.4f, 1, 0);
  }
  UnitPanel* units = CreateUnitPanel(g, d.get());
  UnitOrganizePanel* organize = CreateUnitOrganizePanel(g, d.get());
  organize->ShowUnit(&d->ownUnits[0], 1);
  organize->SetActive(1);
  for (int i = 0; i < 30; ++i) {  // ready, opened, choosing
    clock.ms += 16;
    organize->FrameMove();
    units->FrameMove();
  }
  if (organize->m_Step != kOrganizeChoosing) state.SkipWithError("the organisation panel did not open");

  for (auto _ : state) {
    clock.ms += 16;
    scene->m_QueuedTexts = 0;
    for (ShipStatusPanel* p : status) p->FrameMove();
    organize->FrameMove();
    units->FrameMove();
    units->Refresh();
    for (ShipStatusPanel* p : status) p->Render();
    units->Render();
    organize->Render();
    g->Render();
  }
  for (ShipStatusPanel* p : status) DestroyShipStatusPanel(p);
  DestroyUnitPanel(units);
  DestroyUnitOrganizePanel(organize);
  BindGameData(nullptr);
  SetUiScene(nullptr);
  for (TextTexture*& t : scene->m_pText) NQ_DestroyTextTexture(t);
  NQ_DestroyGraphicsSystem(g);
  NQ_ReleaseAllTextures();
  NQ_DestroyInput();
  plat::SetClockSource(nullptr);
}
BENCHMARK(BM_MapPanelsFrame)->Unit(benchmark::kMicrosecond);
