// One frame of the fleet organisation screen on the device that records
// nothing: six ship status panels of a full unit and the ship list open
// over them, FrameMove and Render, then the sprite queue drawn.
// Target: under 250 us a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "bench/frame_fixture.h"
#include "campaign/fleet_organizer.h"
#include "tests/kit/png_writer.h"
#include "ui/list_window.h"

static void BM_FleetOrganizerFrame(benchmark::State& state) {
  bench::PanelSceneRig rig("fleet-bench");
  rig.data.Add("organize\\organize.png", kit::SolidPng(1024, 512, 0xFF406080));
  rig.data.Add("organize\\fst00.png", kit::SolidPng(800, 600, 0xFF102030));
  for (int i = 0; i < 8; ++i) {
    char m[32];
    std::snprintf(m, sizeof m, "sys\\fs%03d.png", i);
    rig.data.Add(m, kit::SolidPng(64, 64, 0xFF305848));
  }
  rig.quorvel.Add("ssb999.png", kit::SolidPng(512, 512, 0xFF305070));
  rig.WriteArchives();
  if (!rig.engine.ok) {
    state.SkipWithError("no engine services");
    return;
  }
  rig.AddMenus();
  GraphicsSystem* g = rig.g;
  plat::ManualClock& clock = rig.clock;
  SceneBase* scene = rig.scene.get();
  GameData* d = rig.d.get();
  bench::NullDevice& dev = rig.engine.dev;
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

  FleetOrganizer* fleet = CreateFleetOrganizer(g, scene, d);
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
}
BENCHMARK(BM_FleetOrganizerFrame)->Unit(benchmark::kMicrosecond);
