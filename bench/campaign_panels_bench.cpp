// One frame of the map's panels on the device that records nothing: ten
// kind-3 facility status panels, the unit selection panel and an open
// unit organisation panel, FrameMove and Render, then the sprite queue
// drawn. Target: under 200 us a frame.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/frame_fixture.h"
#include "panels/ship_status_panel.h"
#include "panels/unit_organize_panel.h"
#include "panels/unit_panel.h"
#include "tests/kit/png_writer.h"

static void BM_MapPanelsFrame(benchmark::State& state) {
  bench::PanelSceneRig rig("panels-bench");
  for (const char* m : {"sys\\ge00.png", "sys\\ge01.png"}) rig.data.Add(m, kit::SolidPng(64, 64, 0xFF406080));
  rig.quorvel.Add("sci99.png", kit::SolidPng(256, 256, 0xFF406080));
  rig.quorvel.Add("sys001.png", kit::SolidPng(800, 480, 0xFF203040));
  rig.quorvel.Add("ssb999.png", kit::SolidPng(512, 512, 0xFF305070));
  rig.quorvel.Add("sig200.png", kit::SolidPng(256, 128, 0xFF507030));
  rig.WriteArchives();
  if (!rig.engine.ok) {
    state.SkipWithError("no engine services");
    return;
  }
  GraphicsSystem* g = rig.g;
  plat::ManualClock& clock = rig.clock;
  SceneBase* scene = rig.scene.get();
  GameData* d = rig.d.get();
  for (uint32_t f = 0; f < kFacilityCount; ++f) {
    d->facilities[f].owner = 1;
    d->facilities[f].stats.classIndex = 14;
    // Each facility gets a different strength: 0 of 1000 for the first, 300 of 1000 for f = 3. The
    // cast is needed because braces refuse a narrowing conversion.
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
  UnitPanel* units = CreateUnitPanel(g, d);
  UnitOrganizePanel* organize = CreateUnitOrganizePanel(g, d);
  organize->ShowUnit(&d->ownUnits[0], 1);
  organize->SetActive(1);
  // The clock is manual, so each pass must advance it for time to move at all. Thirty passes of 16
  // ms give the panels 480 ms to open before the check below.
  for (int i = 0; i < 30; ++i) {  // ready, opened, choosing
    clock.ms += 16;
    organize->FrameMove();
    units->FrameMove();
  }
  // Guards the result: with a panel still closed or opening, the timed frames would not be those
  // of an open one.
  if (organize->m_Step != kOrganizeChoosing) state.SkipWithError("the organisation panel did not open");

  for (auto _ : state) {
    clock.ms += 16;
    // Reset by hand on each pass, so that texts counted in one frame do not add up over the run.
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
  // The panels were built on the rig's graphics system and game data, so they are destroyed here,
  // before the rig goes at the end of the function.
  for (ShipStatusPanel* p : status) DestroyShipStatusPanel(p);
  DestroyUnitPanel(units);
  DestroyUnitOrganizePanel(organize);
}
BENCHMARK(BM_MapPanelsFrame)->Unit(benchmark::kMicrosecond);
