#include "campaign/fleet_organisation_run.h"

#include "scene/scene_base.h"
#include "script/screen_effects.h"

namespace {
constexpr uint32_t kFadeMs = 500;
}

uint32_t FleetOrganisationRun::Step(SceneBase& scene, GameData& data) {
  ScreenEffects* fx = scene.m_pEffects;
  switch (m_Step) {
    case 0:
      m_pOrganizer = CreateFleetOrganizer(scene.m_pGraph, &scene, &data);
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
      if (!m_pOrganizer || m_pOrganizer->m_bBusy == 0) {
        if (fx) fx->StartColourFade(0, 0, 0, 1, kFadeMs, 0);
        m_Step = 6;
      }
      return 1;
    case 6:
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
  uint32_t hr = m_pOrganizer ? m_pOrganizer->DeleteDeviceObjects() : 0;
  m_pDevice = nullptr;
  return hr;
}
uint32_t FleetOrganisationRun::FrameMove() { return m_pOrganizer ? m_pOrganizer->FrameMove() : 0; }
uint32_t FleetOrganisationRun::Render() { return m_pOrganizer ? m_pOrganizer->Render() : 0; }
