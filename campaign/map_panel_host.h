// The map's shared panels and the steps that run them: the unit selection
// panel made once per scene, the unit organisation on the selected unit
// (side command F3) and the port call with its trade panel. Each step is
// a small function over the scene and this record, so any map scene can
// drive them from its own frame.
#pragma once
#include <cstdint>

#include "gamedata/game_data.h"

class SceneBase;
class TradePanel;
class UnitOrganizePanel;
class UnitPanel;
namespace plat { class Device; }

constexpr uint32_t kMapFlagPhasePanel = 0x400;
constexpr uint32_t kMapFlagTradeOpen = 0x10000;
constexpr uint8_t kPortCallPhase = 8;
constexpr uint8_t kEnemyPhase = 9;

struct MapPanelHost {
  UnitPanel* pUnitPanel = nullptr;
  UnitOrganizePanel* pOrganize = nullptr;
  TradePanel* pTrade = nullptr;
  uint32_t selectedUnit = 255;
  uint8_t secondaryStep = 0;  // the unit organisation's steps
  uint32_t flags = 0;         // scene flags 0x400 and 0x10000
  uint32_t clock = 0;         // the unit panel's time source, set each frame
  uint32_t portDeadline = 0;
  uint32_t portFacility = kFacilityCount;
};

// Once per scene: the unit panel with selection on pick off (the map
// selects), a 500 ms blink on the host's clock. 0 or E_FAIL.
uint32_t CreateMapUnitPanel(SceneBase& scene, MapPanelHost& host);
// The organisation panel on the selected unit: 1 busy, 0 done.
uint32_t RunUnitOrganisation(SceneBase& scene, MapPanelHost& host);
// The facility of a port call: the intact player port at the hex of the
// player's own unit, or kFacilityCount.
uint32_t FindPortCallFacility(const GameData& data);
// The port call phase by the stored sub-step: 1 busy, 0 done.
uint32_t RunPortCallPhase(SceneBase& scene, MapPanelHost& host);
// A pick of the unit panel selects a present unit that has not withdrawn.
void PollUnitPick(SceneBase& scene, MapPanelHost& host);

// The open panels in the map's frame order, their drawing and device
// phases; DestroyMapPanels frees every one.
uint32_t FrameMoveMapPanels(MapPanelHost& host);
uint32_t RenderMapPanels(MapPanelHost& host);
uint32_t MapPanelsDevicePhase(MapPanelHost& host, uint32_t phase, plat::Device* device);  // 0 init .. 3 invalidate
void DestroyMapPanels(MapPanelHost& host);
