/*
 * Runs a stage's opening as two nested step machines, called once a frame until they report 0. The
 * outer one keeps its place in the map state: it requests the opening script, waits for it, runs
 * the fleet screen, then puts the units on the start hex and hands over to the map phase. The
 * inner one creates the organizer, fades, waits until it is no longer busy, fades again and
 * destroys it. The device calls are passed on to the organizer while it exists and remembered for
 * one made later.
 */
#include "campaign/fleet_organisation_run.h"

#include "scene/scene_base.h"
#include "script/screen_effects.h"
#include "ui/system_menu.h"

namespace {
constexpr uint32_t kFadeMs = 500;
// Map phases and opening sub-steps as stored in the map state.
constexpr uint8_t kPhaseNewStage = 0, kPhaseOpening = 1, kPhaseMapStart = 3;
constexpr uint8_t kOpeningStart = 0, kOpeningScript = 22, kOpeningFleet = 83;
}  // namespace

// Returns 1 for a frame in which the opening was handled, including its last one, and 0 when the
// map is in another phase.
uint32_t RunStageOpeningStandIn(SceneBase& scene, GameData& d, FleetOrganisationRun& fleet) {
  MapStateRecord& map = d.mapState;
  if (map.phase == kPhaseNewStage) {
    map.phase = kPhaseOpening;
    map.subStep = kOpeningStart;
  }
  if (map.phase != kPhaseOpening) return 0;
  switch (map.subStep) {
    case kOpeningStart:
      if (scene.m_pSystemMenu) scene.m_pSystemMenu->Allow(1);
      scene.RequestScript("STOpening.bin");
      map.subStep = kOpeningScript;
      break;
    case kOpeningScript:
      if (!scene.IsScriptRequested()) map.subStep = kOpeningFleet;
      break;
    case kOpeningFleet:
      // Anything but 0 means the screen is still running. The frame that returns 0 goes straight
      // on to place the units, so this block runs once per opening.
      if (fleet.Step(scene, d) != 0) break;
      for (UnitRecord& u : d.ownUnits) {
        if (u.absent) continue;
        // Target and position are set together, so that no unit starts with a move pending.
        u.hexX = u.targetX = map.startX;
        u.hexY = u.targetY = map.startY;
        u.lastLink = 0;
        u.withdrew = 0;
      }
      if (scene.m_pSystemMenu) scene.m_pSystemMenu->Allow(0);
      map.phase = kPhaseMapStart;
      map.subStep = 0;
      if (scene.m_pEffects) scene.m_pEffects->StartColourFade(0, 0, 0, 0, kFadeMs, 0);
      break;
    default:
      // An unknown sub-step starts the opening over on the next call.
      map.subStep = kOpeningStart;
      break;
  }
  return 1;
}

// Returns 1 while the screen runs and 0 once it is done; m_Step is then 0 again, so the next call
// would start a new run.
uint32_t FleetOrganisationRun::Step(SceneBase& scene, GameData& data) {
  ScreenEffects* fx = scene.m_pEffects;
  switch (m_Step) {
    case 0:
      m_pOrganizer = CreateFleetOrganizer(scene.m_pGraph, &scene, &data);
      // The organizer is made in the middle of a frame, after the device calls may have passed, so
      // it is brought up here to the state the device has already reached.
      if (m_pOrganizer && m_pDevice) {
        (void)m_pOrganizer->InitDeviceObjects(m_pDevice);
        if (m_bRestored) (void)m_pOrganizer->RestoreDeviceObjects();
      }
      m_Step = 1;
      return 1;
    case 1:
      if (fx) fx->StartColourFade(0, 0, 0, 0, kFadeMs, 0);
      m_Step = 2;
      return 1;
    case 2:
      if (!fx || !fx->IsColourFading()) m_Step = 22;
      return 1;
    case 22:
      // A failed creation counts as not busy, so the run still ends instead of waiting for ever.
      if (!m_pOrganizer || m_pOrganizer->m_bBusy == 0) {
        if (fx) fx->StartColourFade(0, 0, 0, 1, kFadeMs, 0);
        m_Step = 6;
      }
      return 1;
    case 6:
      // The organizer lives until the fade is over, because Render still draws it during the fade.
      if (fx && fx->IsColourFading()) return 1;
      DestroyFleetOrganizer(m_pOrganizer);
      m_pOrganizer = nullptr;
      m_Step = 0;
      return 0;
    default:
      m_Step = 0;
      return 0;
  }
}

// The device is stored even without an organizer, for Step to use when it creates one.
uint32_t FleetOrganisationRun::InitDeviceObjects(plat::Device* device) {
  m_pDevice = device;
  return m_pOrganizer ? m_pOrganizer->InitDeviceObjects(device) : 0;
}
uint32_t FleetOrganisationRun::RestoreDeviceObjects() {
  m_bRestored = true;
  return m_pOrganizer ? m_pOrganizer->RestoreDeviceObjects() : 0;
}
uint32_t FleetOrganisationRun::InvalidateDeviceObjects() {
  m_bRestored = false;
  return m_pOrganizer ? m_pOrganizer->InvalidateDeviceObjects() : 0;
}
uint32_t FleetOrganisationRun::DeleteDeviceObjects() {
  // The organizer lets go of its objects before the device pointer is forgotten.
  uint32_t hr = m_pOrganizer ? m_pOrganizer->DeleteDeviceObjects() : 0;
  m_pDevice = nullptr;
  return hr;
}
uint32_t FleetOrganisationRun::FrameMove() { return m_pOrganizer ? m_pOrganizer->FrameMove() : 0; }
uint32_t FleetOrganisationRun::Render() { return m_pOrganizer ? m_pOrganizer->Render() : 0; }
