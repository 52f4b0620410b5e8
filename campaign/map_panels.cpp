// The map's shared panels and the steps that run them: the unit selection
// panel made once per scene, a status panel for each intact facility, the
// unit organisation on the selected unit (side command F3) and the port
// call with its trade panel.
#include "campaign/item_use_window.h"
#include "campaign/strategy_scene.h"
#include "engine/input.h"
#include "gamedata/game_data_access.h"
#include "panels/ship_status_panel.h"
#include "panels/trade_panel.h"
#include "panels/unit_organize_panel.h"
#include "panels/unit_panel.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"

namespace {

constexpr uint32_t kPortBlinkMs = 1000;
constexpr uint8_t kKeyF3 = 0x3D;
// Facility panels take 0.13, 0.1301, 0.1302 and so on. The raised panel's 0.1309 lies past the
// first nine of those steps, which end at 0.1308.
constexpr float kPanelDepth = 0.13f, kPanelDepthStep = 0.0001f, kFrontPanelDepth = 0.1309f;

}  // namespace

uint32_t StrategyScene::CreateMapUnitPanel() {
  // Calling again with a panel in place changes nothing and reports success.
  if (m_pUnitPanel) return 0;
  m_pUnitPanel = CreateUnitPanel(m_pGraph, m_pGameData);
  if (!m_pUnitPanel) return plat::kFail;
  // The panel does not select by itself; PollUnitPick first checks the unit's record and then
  // calls Select.
  m_pUnitPanel->m_bSelectable = 0;
  m_pUnitPanel->m_BlinkPeriod = kBlinkMs;
  // The panel holds the address of m_Now, so it follows the scene's time without being told, and
  // it must not outlive the scene.
  m_pUnitPanel->m_pBlinkClock = &m_Now;
  // Flashing slots follow the map's blink phase.
  m_pUnitPanel->m_bExternalBlink = 1;
  return 0;
}

// Makes a hidden status panel for each intact facility found on the grid. Facilities that already
// have a panel are skipped, so a repeat call fills gaps, such as panels whose creation failed
// before.
void StrategyScene::BuildFacilityPanels() {
  if (!m_pGameData) return;
  uint32_t n = 0;
  for (uint32_t y = 0; y < kMapSize; ++y)
    for (uint32_t x = 0; x < kMapSize; ++x) {
      const HexCell& c = *GetHexCell(x, y);
      if (c.facility >= kFacilityCount) continue;
      const FacilityRecord& f = m_pGameData->facilities[c.facility];
      if (f.absent == 1 || f.lost == 1 || m_pStatus[c.facility]) continue;
      ShipStatusPanel* p = CreateShipStatusPanel(m_pGraph);
      if (!p) continue;
      // The panel is placed towards the middle of the map from its hex. For cell (8, 2) with left
      // 500 and top 100, x is 500 - 240 = 260 and y is 100 + 45 = 145.
      const float px = c.left + (x < 6 ? 0 : -240), py = c.top + (y < 6 ? 45 : -64);
      // The depth comes from n, which grows only after a successful Setup, so a failed panel
      // leaves no gap in the depths.
      if (p->Setup(kStatusFacility, 1, c.facility, px, py, kPanelDepth + kPanelDepthStep * float(n), 0, 0) != 0) {
        DestroyShipStatusPanel(p);
        continue;
      }
      p->Show(0);
      m_pStatus[c.facility] = p;
      ++n;
    }
}

void StrategyScene::ShowFacilityPanel(uint32_t facility, uint32_t show) {
  if (facility >= kFacilityCount) return;
  // The wish is recorded even when the facility has no panel; only the Show call depends on one.
  m_bFacilityPanelShown[facility] = show;
  if (m_pStatus[facility]) m_pStatus[facility]->Show(show);
}

// Brings one facility's panel to the front by giving depths anew to the whole set, keeping each
// panel's x and y.
void StrategyScene::RaiseFacilityPanel(uint32_t facility) {
  if (facility >= kFacilityCount) return;
  m_FrontPanel = uint8_t(facility);
  uint32_t k = 0;
  for (uint32_t i = 0; i < kFacilityCount; ++i) {
    ShipStatusPanel* p = m_pStatus[i];
    if (!p) continue;
    float x, y, z;
    p->GetPosition(&x, &y, &z);
    // k counts the panels that are not raised, so their depths stay close together. With panels 0,
    // 1 and 2 and facility 1 raised, the depths are 0.13, 0.1309 and 0.1301.
    p->SetPosition(x, y, i == facility ? kFrontPanelDepth : kPanelDepth + kPanelDepthStep * float(k++), 0);
  }
}

void StrategyScene::PollUnitPick() {
  if (!m_pUnitPanel || !m_pGameData) return;
  const int32_t pick = m_pUnitPanel->PollSelection();
  // Out-of-range results are dropped before they can index ownUnits, and the current selection
  // stays.
  if (pick < 0 || pick > 5) return;
  const UnitRecord& unit = m_pGameData->ownUnits[pick];
  if (!m_pUnitPanel->Slot(uint32_t(pick)).present || unit.absent || unit.withdrew) return;
  m_SelectedUnit = uint8_t(pick);
  m_pUnitPanel->Select(pick);
}

// While the organisation panel is open, this call does nothing but step it, so no pick can change
// m_SelectedUnit under the panel. Otherwise picks and F3 count only when the player may act and no
// command is busy.
void StrategyScene::StepSideCommands() {
  uint32_t& flags = m_Settings.sceneFlags;
  if (flags & kMapOrganisePanel) {
    if (RunUnitOrganisation() == 0) {
      // Both flags are set together at F3 and cleared together here. The refresh then lets the
      // unit panel show what the organisation changed.
      flags &= ~(kMapCommandBusy | kMapOrganisePanel);
      if (m_pUnitPanel) m_pUnitPanel->Refresh();
    }
    return;
  }
  if (!(flags & kMapPlayerActs) || (flags & kMapCommandBusy)) return;
  PollUnitPick();
  if (NQ_GetKey(kKeyF3, kInputPressed) && m_SelectedUnit < kOwnUnitCount) {
    flags |= kMapCommandBusy | kMapOrganisePanel;
    // The step is shared with other machines, so it is reset for RunUnitOrganisation to begin at
    // its first case.
    m_SecondaryStep = 0;
  }
}

uint32_t StrategyScene::RunUnitOrganisation() {
  switch (m_SecondaryStep) {
    case 0:
      // A missing selection or missing game data leads to step 6, which the default branch handles
      // on the next call by returning 0.
      m_SecondaryStep = m_SelectedUnit < kOwnUnitCount && m_pGameData ? 1 : 6;
      return 1;
    case 1:
      m_pOrganize = CreateUnitOrganizePanel(m_pGraph, m_pGameData);
      if (m_pOrganize) m_SecondaryStep = 2;  // a failed creation is tried again
      return 1;
    case 2:
      m_pOrganize->ShowUnit(&m_pGameData->ownUnits[m_SelectedUnit], 1);
      m_pOrganize->SetActive(1);
      m_SecondaryStep = 22;
      return 1;
    case 22:
      // The panel is polled until m_bRunning drops. The fall-through then frees it in the same
      // call, so the caller sees 0 without a further frame.
      if (m_pOrganize && m_pOrganize->m_bRunning) return 1;
      m_SecondaryStep = 6;
      [[fallthrough]];
    default:
      DestroyUnitOrganizePanel(m_pOrganize);
      m_pOrganize = nullptr;
      m_SecondaryStep = 0;
      return 0;
  }
}

uint32_t FindPortCallFacility(const GameData& data) {
  // The player's own unit is the unit holding the ship of character 0.
  for (uint32_t u = 0; u < kOwnUnitCount; ++u) {
    const UnitRecord& unit = data.ownUnits[u];
    bool own = false;
    for (uint8_t ship : unit.ships)
      if (ship < kOwnShipCount && data.ownShips[ship].captain == 0) own = true;
    if (!own) continue;
    // Once the player's unit is found, its state settles the matter: off the map, absent or
    // withdrawn means no port call, whatever the other units do.
    if (unit.absent || unit.withdrew || unit.hexX >= kMapSize || unit.hexY >= kMapSize) return kFacilityCount;
    for (uint32_t f = 0; f < kFacilityCount; ++f) {
      const FacilityRecord& fac = data.facilities[f];
      if (!fac.absent && !fac.lost && fac.owner == 1 && fac.port && fac.hexX == unit.hexX && fac.hexY == unit.hexY)
        return f;
    }
    return kFacilityCount;
  }
  return kFacilityCount;
}

uint32_t StrategyScene::RunPortCallPhase() {
  GameData* d = m_pGameData;
  if (!d) return 0;
  MapStateRecord& map = d->mapState;
  uint32_t& flags = m_Settings.sceneFlags;
  // Sub-steps that continue are chained in one call; those that return 1 give the frame back. The
  // stored sub-step is the only guide to where the next call resumes, and 0 is returned once it
  // has been reset.
  for (;;) {
    switch (map.subStep) {
      case 0:
        map.flags &= ~kStateInput;
        // With this flag clear, StepSideCommands takes neither a unit pick nor F3 while the port
        // call runs.
        flags &= ~kMapPlayerActs;
        map.cursorX = map.cursorY = 0;
        map.subStep = 1;
        continue;
      case 1:
        flags |= kMapPhaseSetUp;
        map.subStep = 67;
        continue;
      case 67: {
        m_PortFacility = FindPortCallFacility(*d);
        if (m_PortFacility >= kFacilityCount) {
          map.subStep = 7;
          continue;
        }
        const FacilityRecord& f = d->facilities[m_PortFacility];
        map.cursorX = f.hexX;
        map.cursorY = f.hexY;
        SetHexBlink(f.hexX, f.hexY, 1);
        // The wait is counted from here, so the time taken to start the music in 39 and 40 is part
        // of it.
        m_Deadline = plat::ClockMs() + kPortBlinkMs;
        map.subStep = 39;
        return 1;
      }
      case 39:
        Sound().PlayBGM(9, 1);
        map.subStep = 40;
        return 1;
      case 40:
        if (Sound().IsBGMStarted()) map.subStep = 68;
        return 1;
      case 68:
        // The scene flag can be clear while the stored sub-step is already 68. Going back to 1
        // sets the flag, finds the port again and restarts its blink and deadline.
        if (!(flags & kMapPhaseSetUp)) {
          map.subStep = 1;
          continue;
        }
        // The subtraction is done unsigned and read as signed, so a deadline that lies past the
        // clock's wrap still compares correctly.
        if (int32_t(plat::ClockMs() - m_Deadline) < 0) return 1;
        if (m_PortFacility >= kFacilityCount) m_PortFacility = FindPortCallFacility(*d);
        if (m_PortFacility >= kFacilityCount) {
          map.subStep = 7;
          continue;
        }
        flags |= kMapTradeOpen;
        m_pTrade = CreateTradePanel(m_pGraph, m_PortFacility);
        if (m_pTrade) map.subStep = 69;
        return 1;
      case 69:
        // A null panel counts as closed, so a campaign resumed at this sub-step moves on instead
        // of waiting for a panel that does not exist.
        if (m_pTrade && m_pTrade->m_bTradeOpen) return 1;
        DestroyTradePanel(m_pTrade);
        m_pTrade = nullptr;
        SetHexBlink(map.cursorX, map.cursorY, 0);
        flags &= ~kMapTradeOpen;
        map.subStep = 41;
        return 1;
      case 41:
        Sound().PlayBGM(2, 1);
        map.subStep = 42;
        return 1;
      case 42:
        if (!Sound().IsBGMStarted()) return 1;
        map.subStep = 6;
        continue;
      case 6:
        flags &= ~kMapPhaseSetUp;
        map.subStep = 7;
        continue;
      default:  // 7, and sub-steps no step names
        map.subStep = 0;
        return 0;
    }
  }
}

uint32_t StrategyScene::FrameMoveMapPanels() {
  // The trade panel goes first, and its failure is returned before the organisation and facility
  // panels move.
  if (m_pTrade) {
    const uint32_t hr = m_pTrade->FrameMove();
    if (plat::Failed(hr)) return hr;
  }
  if (m_pOrganize) m_pOrganize->FrameMove();
  for (ShipStatusPanel* p : m_pStatus)
    if (p) p->FrameMove();
  return 0;
}

uint32_t StrategyScene::FrameMoveUnitPanel() {
  if (!m_pUnitPanel) return 0;
  // The panel's blink is driven from the map state, not from its own timer. The tick is passed on
  // only in a frame where the phase changed, so flashing slots switch together with the hexes.
  if (m_pMapState && (m_pMapState->flags & kStateBlinkChanged)) {
    m_pUnitPanel->m_bBlinkOn = (m_pMapState->flags & kStateBlinkOn) ? 1 : 0;
    m_pUnitPanel->m_bBlinkTick = 1;
  }
  const uint32_t hr = m_pUnitPanel->FrameMove();
  // Refresh runs even when FrameMove failed; the failure is still what the caller gets.
  m_pUnitPanel->Refresh();
  return hr;
}

void StrategyScene::RenderMapPanels() {
  if (m_pTrade) m_pTrade->Render();
  if (m_pUnitPanel) m_pUnitPanel->Render();
  if (m_pOrganize) m_pOrganize->Render();
  for (ShipStatusPanel* p : m_pStatus)
    if (p) p->Render();
}

uint32_t StrategyScene::MapPanelsDevicePhase(uint32_t phase, plat::Device* device) {
  // A null panel passes as success. Here 2 invalidates and 3 deletes, so callers must use this
  // order of phases.
  auto run = [&](auto* p) -> uint32_t {
    if (!p) return 0;
    switch (phase) {
      case 0: return p->InitDeviceObjects(device);
      case 1: return p->RestoreDeviceObjects();
      case 2: return p->InvalidateDeviceObjects();
      default: return p->DeleteDeviceObjects();
    }
  };
  // These four calls are made before the loop looks at a result, so one failure does not keep the
  // others from running the phase. The facility panels below stop at the first failure instead.
  for (uint32_t hr : {run(m_pTrade), run(m_pItemWindow), run(m_pUnitPanel), run(m_pOrganize)})
    if (plat::Failed(hr)) return hr;
  for (ShipStatusPanel* p : m_pStatus)
    if (uint32_t hr = run(p); plat::Failed(hr)) return hr;
  return 0;
}

void StrategyScene::DestroyMapPanels() {
  DestroyTradePanel(m_pTrade);
  DestroyUnitOrganizePanel(m_pOrganize);
  DestroyUnitPanel(m_pUnitPanel);
  m_pTrade = nullptr;
  m_pOrganize = nullptr;
  m_pUnitPanel = nullptr;
  // The loop takes references to the array's pointers, so the null is stored in m_pStatus and
  // BuildFacilityPanels can fill the slot again.
  for (ShipStatusPanel*& p : m_pStatus) {
    DestroyShipStatusPanel(p);
    p = nullptr;
  }
}
