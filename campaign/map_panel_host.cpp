/*
 * Runs the map's shared panels for a scene that lends its graph, game data and sound, with the
 * panel pointers and progress kept in a MapPanelHost. CreateMapUnitPanel comes first; PollUnitPick
 * then writes the selected unit that RunUnitOrganisation reads. The two Run functions are step
 * machines called from the frame loop, returning 1 while busy and 0 when done. The organisation
 * keeps its step in the host, while the port call keeps its step in the game data's map state.
 * FrameMoveMapPanels sets the clock that the unit panel reads through a pointer, so the host has
 * to stay at one address while that panel exists.
 */
#include "campaign/map_panel_host.h"

#include "engine/input.h"
#include "gamedata/game_data_access.h"
#include "panels/trade_panel.h"
#include "panels/unit_organize_panel.h"
#include "panels/unit_panel.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "scene/scene_base.h"

namespace {

// Shortest wait, in milliseconds, between the start of the port's hex blink and the opening of the
// trade panel.
constexpr uint32_t kPortBlinkMs = 1000;

// The top bit marks failure, as in an HRESULT: 0x80004005 fails, while 0 and 1 both pass.
bool Failed(uint32_t hr) { return (hr & 0x80000000u) != 0; }

// A null panel counts as success, so closed panels do not stop a device phase. In this numbering 2
// deletes and 3 invalidates; numbers above 3 also invalidate.
template <class Panel>
uint32_t Phase(Panel* p, uint32_t phase, plat::Device* device) {
  if (!p) return 0;
  switch (phase) {
    case 0: return p->InitDeviceObjects(device);
    case 1: return p->RestoreDeviceObjects();
    case 2: return p->DeleteDeviceObjects();
    default: return p->InvalidateDeviceObjects();
  }
}

}  // namespace

uint32_t CreateMapUnitPanel(SceneBase& scene, MapPanelHost& host) {
  // An existing panel is kept, so this can be called on each frame. A failed creation leaves the
  // pointer null and the next call tries again.
  if (host.pUnitPanel) return 0;
  host.pUnitPanel = CreateUnitPanel(scene.m_pGraph, scene.m_pGameData);
  if (!host.pUnitPanel) return plat::kFail;
  host.clock = plat::ClockMs();
  host.pUnitPanel->m_bSelectable = 0;
  host.pUnitPanel->m_BlinkPeriod = 500;
  // The panel gets the address of the clock, not its value. Moving or freeing the host before the
  // panel would leave it reading a dead address.
  host.pUnitPanel->m_pBlinkClock = &host.clock;
  return 0;
}

void PollUnitPick(SceneBase& scene, MapPanelHost& host) {
  if (!host.pUnitPanel || !scene.m_pGameData) return;
  const int32_t pick = host.pUnitPanel->PollSelection();
  // The range test has to come before the index into ownUnits. A rejected pick leaves the earlier
  // selection as it was.
  if (pick < 0 || pick > 5) return;
  const UnitRecord& unit = scene.m_pGameData->ownUnits[pick];
  if (!host.pUnitPanel->Slot(uint32_t(pick)).present || unit.absent || unit.withdrew) return;
  host.selectedUnit = uint32_t(pick);
  host.pUnitPanel->Select(pick);
}

uint32_t RunUnitOrganisation(SceneBase& scene, MapPanelHost& host) {
  // One step runs per call: 0, 1, 2, 22, then the clean-up in the default branch. Step 6 has no
  // case of its own and lands there too.
  switch (host.secondaryStep) {
    case 0:
      // The initial selectedUnit of 255 fails the range test, so the step becomes 6 and the next
      // call returns 0 without having made a panel.
      host.secondaryStep = host.selectedUnit < kOwnUnitCount && scene.m_pGameData ? 1 : 6;
      return 1;
    case 1:
      host.pOrganize = CreateUnitOrganizePanel(scene.m_pGraph, scene.m_pGameData);
      if (host.pOrganize) host.secondaryStep = 2;  // a failed creation is tried again
      return 1;
    case 2:
      // Step 1 moves on only with a panel in hand, so the pointer needs no test here. The panel is
      // given the address of the live unit record.
      host.pOrganize->ShowUnit(&scene.m_pGameData->ownUnits[host.selectedUnit], 1);
      host.pOrganize->SetActive(1);
      host.secondaryStep = 22;
      return 1;
    case 22:
      if (host.pOrganize && host.pOrganize->m_bRunning) return 1;
      host.secondaryStep = 6;
      [[fallthrough]];
    default:
      DestroyUnitOrganizePanel(host.pOrganize);
      host.pOrganize = nullptr;
      host.secondaryStep = 0;
      return 0;
  }
}

// The first unit that holds the player's ship decides the result. With that unit at hex (4, 7) and
// facility 3 an intact port of owner 1 at (4, 7), the result is 3.
uint32_t FindPortCallFacility(const GameData& data) {
  // The player's own unit is the unit holding the ship of character 0.
  for (uint32_t u = 0; u < kOwnUnitCount; ++u) {
    const UnitRecord& unit = data.ownUnits[u];
    bool own = false;
    for (uint8_t ship : unit.ships)
      if (ship < kOwnShipCount && data.ownShips[ship].captain == 0) own = true;
    if (!own) continue;
    // An absent, withdrawn or off-map unit ends the search at once; no later unit is tried.
    if (unit.absent || unit.withdrew || unit.hexX >= 12 || unit.hexY >= 12) return kFacilityCount;
    for (uint32_t f = 0; f < kFacilityCount; ++f) {
      const FacilityRecord& fac = data.facilities[f];
      if (!fac.absent && !fac.lost && fac.owner == 1 && fac.port && fac.hexX == unit.hexX && fac.hexY == unit.hexY)
        return f;
    }
    return kFacilityCount;
  }
  return kFacilityCount;
}

uint32_t RunPortCallPhase(SceneBase& scene, MapPanelHost& host) {
  GameData* d = scene.m_pGameData;
  if (!d) return 0;
  MapStateRecord& map = d->mapState;
  // A continue runs the next sub-step within the same call, while return 1 waits for the next
  // frame. A full port call goes 0, 1, 67, 39, 40, 68, 69, 41, 42, 6, 7. Without a port, 67 goes
  // straight to 7 and the phase ends in that same call.
  for (;;) {
    switch (map.subStep) {
      case 0:
        map.flags &= ~0x8u;
        map.cursorX = map.cursorY = 0;
        map.subStep = 1;
        continue;
      case 1:
        host.flags |= kMapFlagPhasePanel;
        map.subStep = 67;
        continue;
      case 67: {
        host.portFacility = FindPortCallFacility(*d);
        if (host.portFacility >= kFacilityCount) {
          map.subStep = 7;
          continue;
        }
        const FacilityRecord& f = d->facilities[host.portFacility];
        map.cursorX = f.hexX;
        map.cursorY = f.hexY;
        scene.SetHexBlink(f.hexX, f.hexY, 1);
        host.portDeadline = plat::ClockMs() + kPortBlinkMs;
        map.subStep = 39;
        return 1;
      }
      case 39:
        scene.Sound().PlayBGM(9, 1);
        map.subStep = 40;
        return 1;
      case 40:
        if (scene.Sound().IsBGMStarted()) map.subStep = 68;
        return 1;
      case 68:
        // The sub-step lives in the game data but this flag lives in the host. A campaign loaded
        // at sub-step 68 meets a fresh host with the flag clear, so the set-up runs again from 1.
        if (!(host.flags & kMapFlagPhasePanel)) {
          map.subStep = 1;
          continue;
        }
        // The signed difference keeps the test right when the clock wraps. With a deadline of
        // 0x100 and a clock of 0xFFFFFF00 the difference is -512, so the wait goes on.
        if (int32_t(plat::ClockMs() - host.portDeadline) < 0) return 1;
        if (host.portFacility >= kFacilityCount) host.portFacility = FindPortCallFacility(*d);
        if (host.portFacility >= kFacilityCount) {
          map.subStep = 7;
          continue;
        }
        host.flags |= kMapFlagTradeOpen;
        host.pTrade = CreateTradePanel(scene.m_pGraph, host.portFacility);
        // If the panel could not be made, the sub-step stays at 68 and the next frame tries again.
        if (host.pTrade) map.subStep = 69;
        return 1;
      case 69:
        if (host.pTrade && host.pTrade->m_bTradeOpen) return 1;
        DestroyTradePanel(host.pTrade);
        host.pTrade = nullptr;
        // The cursor still holds the port's hex from sub-step 67, so the blink is switched off on
        // the hex where it was started.
        scene.SetHexBlink(map.cursorX, map.cursorY, 0);
        host.flags &= ~kMapFlagTradeOpen;
        map.subStep = 41;
        return 1;
      case 41:
        scene.Sound().PlayBGM(2, 1);
        map.subStep = 42;
        return 1;
      case 42:
        if (!scene.Sound().IsBGMStarted()) return 1;
        map.subStep = 6;
        continue;
      case 6:
        host.flags &= ~kMapFlagPhasePanel;
        map.subStep = 7;
        continue;
      default:  // 7, and sub-steps no step names
        map.subStep = 0;
        return 0;
    }
  }
}

uint32_t FrameMoveMapPanels(MapPanelHost& host) {
  // The clock is set before the unit panel moves, so its blink works with this frame's time. A
  // failing trade panel then ends the frame before the other panels move.
  host.clock = plat::ClockMs();
  if (host.pTrade) {
    const uint32_t hr = host.pTrade->FrameMove();
    if (Failed(hr)) return hr;
  }
  if (host.pOrganize) host.pOrganize->FrameMove();
  if (host.pUnitPanel) {
    host.pUnitPanel->FrameMove();
    host.pUnitPanel->Refresh();
  }
  return 0;
}

uint32_t RenderMapPanels(MapPanelHost& host) {
  if (host.pTrade) host.pTrade->Render();
  if (host.pUnitPanel) host.pUnitPanel->Render();
  if (host.pOrganize) host.pOrganize->Render();
  return 0;
}

uint32_t MapPanelsDevicePhase(MapPanelHost& host, uint32_t phase, plat::Device* device) {
  // The braced list is built in full before the loop starts, so the three panels all run the phase
  // even when the first one fails. The loop then returns the first failure in list order.
  for (uint32_t hr : {Phase(host.pTrade, phase, device), Phase(host.pUnitPanel, phase, device),
                      Phase(host.pOrganize, phase, device)})
    if (Failed(hr)) return hr;
  return 0;
}

void DestroyMapPanels(MapPanelHost& host) {
  DestroyTradePanel(host.pTrade);
  DestroyUnitOrganizePanel(host.pOrganize);
  DestroyUnitPanel(host.pUnitPanel);
  // Cleared pointers let CreateMapUnitPanel build a new panel later and keep the frame and render
  // functions off freed ones.
  host.pTrade = nullptr;
  host.pOrganize = nullptr;
  host.pUnitPanel = nullptr;
}
