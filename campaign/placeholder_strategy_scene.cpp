// A stand-in for the strategic map scene until the map is built: it owns
// the map's shared panels, runs the port call of a campaign loaded in that
// phase, lets the player pick a unit on the unit panel and opens the unit
// organisation on F3. A campaign that has not opened its stage runs the
// opening first, as far as it stands without the map.
#include <new>

#include "campaign/fleet_organisation_run.h"
#include "campaign/map_panel_host.h"
#include "campaign/strategy_scene.h"
#include "engine/input.h"
#include "panels/unit_panel.h"
#include "scene/scene_base.h"
#include "ui/system_menu.h"

namespace {

constexpr uint8_t kKeyF3 = 0x3D;

class PlaceholderStrategyScene : public SceneBase {
public:
  explicit PlaceholderStrategyScene(uint32_t id) : SceneBase(id) {}

  uint32_t FinalCleanup() override {
    DestroyMapPanels(m_Host);
    return SceneBase::FinalCleanup();
  }
  uint32_t InitDeviceObjects(plat::Device* device) override {
    if (uint32_t hr = m_Fleet.InitDeviceObjects(device)) return hr;
    if (uint32_t hr = MapPanelsDevicePhase(m_Host, 0, device)) return hr;
    return SceneBase::InitDeviceObjects(device);
  }
  uint32_t RestoreDeviceObjects() override {
    if (uint32_t hr = m_Fleet.RestoreDeviceObjects()) return hr;
    if (uint32_t hr = MapPanelsDevicePhase(m_Host, 1, nullptr)) return hr;
    return SceneBase::RestoreDeviceObjects();
  }
  uint32_t DeleteDeviceObjects() override {
    if (uint32_t hr = m_Fleet.DeleteDeviceObjects()) return hr;
    if (uint32_t hr = MapPanelsDevicePhase(m_Host, 2, nullptr)) return hr;
    return SceneBase::DeleteDeviceObjects();
  }
  uint32_t InvalidateDeviceObjects() override {
    if (uint32_t hr = m_Fleet.InvalidateDeviceObjects()) return hr;
    if (uint32_t hr = MapPanelsDevicePhase(m_Host, 3, nullptr)) return hr;
    return SceneBase::InvalidateDeviceObjects();
  }

  uint32_t FrameMove() override {
    const bool paused = m_pSystemMenu && m_pSystemMenu->IsOpen();
    if (!paused && m_pGameData && RunStageOpeningStandIn(*this, *m_pGameData, m_Fleet)) {
      if (uint32_t hr = m_Fleet.FrameMove()) return hr;
    } else if (!paused && m_pGameData) {
      CreateMapUnitPanel(*this, m_Host);
      Step();
      if (uint32_t hr = FrameMoveMapPanels(m_Host)) return hr;
    }
    return SceneBase::FrameMove();
  }

  uint32_t Render() override {
    m_Fleet.Render();
    RenderMapPanels(m_Host);
    return SceneBase::Render();
  }

private:
  // The phase step, as the weekly turn would run it for the phases this
  // stand-in knows: the port call, then the enemy phase takes over.
  void Step() {
    MapStateRecord& map = m_pGameData->mapState;
    if (map.phase == kPortCallPhase) {
      if (RunPortCallPhase(*this, m_Host) == 0) {
        map.phase = kEnemyPhase;
        map.subStep = 0;
      }
      return;
    }
    if (m_bOrganising) {
      if (RunUnitOrganisation(*this, m_Host) == 0) {
        m_bOrganising = 0;
        if (m_Host.pUnitPanel) m_Host.pUnitPanel->Refresh();
      }
      return;
    }
    PollUnitPick(*this, m_Host);
    if (NQ_GetKey(kKeyF3, kInputPressed) && m_Host.selectedUnit < kOwnUnitCount) m_bOrganising = 1;
  }

  MapPanelHost m_Host;
  FleetOrganisationRun m_Fleet;
  uint32_t m_bOrganising = 0;
};

}  // namespace

SceneBase* CreateStrategyScene(uint32_t id) { return new (std::nothrow) PlaceholderStrategyScene(id); }
void DestroyStrategyScene(SceneBase* scene) { delete scene; }
