// The stage opening's fleet organisation as one secondary step of the map
// scene: the screen is made, faded in from black, runs until the player
// has committed an organisation, and is faded out and destroyed. The scene
// calls Step once a frame until it returns 0 and forwards the device
// phases, FrameMove and Render to it in between.
#pragma once
#include <cstdint>

#include "campaign/fleet_organizer.h"

class FleetOrganisationRun {
public:
  FleetOrganisationRun() = default;
  ~FleetOrganisationRun() { DestroyFleetOrganizer(m_pOrganizer); }
  FleetOrganisationRun(const FleetOrganisationRun&) = delete;
  FleetOrganisationRun& operator=(const FleetOrganisationRun&) = delete;

  // 1 while busy, 0 once the screen is gone (the step is then 0 again).
  uint32_t Step(SceneBase& scene, GameData& data);

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  FleetOrganizer* Organizer() const { return m_pOrganizer; }
  int32_t m_Step = 0;

private:
  FleetOrganizer* m_pOrganizer = nullptr;
  plat::Device* m_pDevice = nullptr;
  bool m_bRestored = false;
};

// The stage opening of a campaign at map phase 0 or 1, as far as it runs
// without the map: the opening script "STOpening.bin" (the system menu
// allowed), the fleet organisation, the present units onto the start hex,
// then the map start (phase 3) with a fade from black. 1 while the
// opening runs, 0 once the map phase is past it.
uint32_t RunStageOpeningStandIn(SceneBase& scene, GameData& data, FleetOrganisationRun& fleet);
