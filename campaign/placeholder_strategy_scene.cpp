// A bare strategic map scene until the map is built. A campaign that has
// not yet opened its stage runs the opening as far as it stands without
// the map: the opening script, then the fleet organisation, then the
// units onto the start hex.
#include <new>

#include "campaign/fleet_organisation_run.h"
#include "campaign/strategy_scene.h"
#include "scene/scene_base.h"
#include "script/screen_effects.h"
#include "ui/system_menu.h"

namespace {

// Map phases and opening sub-steps as stored in the map state.
constexpr uint8_t kPhaseNewStage = 0, kPhaseOpening = 1, kPhaseMapStart = 3;
constexpr uint8_t kOpeningStart = 0, kOpeningScript = 22, kOpeningFleet = 83;

class StandInMapScene : public SceneBase {
public:
  explicit StandInMapScene(uint32_t id) : SceneBase(id) {}

  uint32_t InitDeviceObjects(plat::Device* device) override {
    uint32_t hr = SceneBase::InitDeviceObjects(device);
    (void)m_Fleet.InitDeviceObjects(device);
    return hr;
  }
  uint32_t RestoreDeviceObjects() override {
    uint32_t hr = SceneBase::RestoreDeviceObjects();
    (void)m_Fleet.RestoreDeviceObjects();
    return hr;
  }
  uint32_t InvalidateDeviceObjects() override {
    (void)m_Fleet.InvalidateDeviceObjects();
    return SceneBase::InvalidateDeviceObjects();
  }
  uint32_t DeleteDeviceObjects() override {
    (void)m_Fleet.DeleteDeviceObjects();
    return SceneBase::DeleteDeviceObjects();
  }

  uint32_t FrameMove() override {
    bool menuOpen = m_pSystemMenu && m_pSystemMenu->IsOpen();
    if (!menuOpen && m_pGameData) RunOpening(*m_pGameData);
    (void)m_Fleet.FrameMove();
    return SceneBase::FrameMove();
  }

  uint32_t Render() override {
    (void)m_Fleet.Render();
    return SceneBase::Render();
  }

private:
  void RunOpening(GameData& d) {
    MapStateRecord& map = d.mapState;
    if (map.phase == kPhaseNewStage) {
      map.phase = kPhaseOpening;
      map.subStep = kOpeningStart;
    }
    if (map.phase != kPhaseOpening) return;
    switch (map.subStep) {
      case kOpeningStart:
        if (m_pSystemMenu) m_pSystemMenu->Allow(1);
        RequestScript("STOpening.bin");
        map.subStep = kOpeningScript;
        break;
      case kOpeningScript:
        if (!IsScriptRequested()) map.subStep = kOpeningFleet;
        break;
      case kOpeningFleet:
        if (m_Fleet.Step(*this, d) != 0) break;
        for (UnitRecord& u : d.ownUnits) {
          if (u.absent) continue;
          u.hexX = u.targetX = map.startX;
          u.hexY = u.targetY = map.startY;
          u.lastLink = 0;
          u.withdrew = 0;
        }
        if (m_pSystemMenu) m_pSystemMenu->Allow(0);
        map.phase = kPhaseMapStart;
        map.subStep = 0;
        if (m_pEffects) m_pEffects->StartColourFade(0, 0, 0, 0, 500, 0);
        break;
      default:
        map.subStep = kOpeningStart;
        break;
    }
  }

  FleetOrganisationRun m_Fleet;
};

}  // namespace

SceneBase* CreateStrategyScene(uint32_t id) { return new (std::nothrow) StandInMapScene(id); }
void DestroyStrategyScene(SceneBase* scene) { delete scene; }
