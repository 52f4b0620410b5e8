// Scene 8: the strategic map of one stage. A 12 x 12 hex grid over a
// background, the units of both sides as symbols stacked in their hexes,
// the facilities, the side buttons, the top bar with the stage title and
// the week counter. Everything that must outlive the scene lives in the
// map state of GameData: a scene made anew (after a battle, a load)
// passes through the map start and carries on at the stored phase and
// sub-step.
#pragma once
#include <cstdint>

#include "campaign/fleet_organisation_run.h"
#include "campaign/hex_grid.h"
#include "campaign/map_looks.h"

#include "campaign/supply_rules.h"
#include "campaign/turn_rules.h"
#include "engine/csv_table.h"
#include "gamedata/stage_table.h"
#include "scene/scene_base.h"
#include "ui/ui_atlas.h"

class Button;
class ItemUseWindow;
class ShipStatusPanel;
class Sprite;
class TradePanel;
class UnitOrganizePanel;
class UnitPanel;
class SaveLoadPanel;
struct SlideMenu;
namespace plat { class Texture; }

SceneBase* CreateStrategyScene(uint32_t id);
void DestroyStrategyScene(SceneBase* scene);

// Phases of the map state; stored in save files.
enum class MapPhase : uint8_t {
  kNewStage = 0,
  kOpening = 1,
  kEnding = 2,
  kMapStart = 3,
  kWeekStart = 4,
  kMovement = 5,
  kEncounter = 6,
  kSupply = 7,
  kPortCall = 8,
  kEnemy = 9,
  kWeekEnd = 10,
  kStageClear = 11,
  kGameOver = 12,
};

// Scene flags.
enum : uint32_t {
  kMapPaused = 0x2,
  kMapPauseChanged = 0x4,
  kMapCommandBusy = 0x8,
  kMapSavePanel = 0x10,
  kMapOrganisePanel = 0x20,
  kMapItemPanel = 0x40,
  kMapBriefingPanel = 0x80,
  kMapBriefingView = 0x100,
  kMapPhaseSetUp = 0x400,
  kMapLoaded = 0x800,
  kMapPlayerActs = 0x1000,
  kMapPanelsKept = 0x2000,
  kMapPanelWasOut = 0x8000,
  kMapCountersChanged = 0x4000,
  kMapTradeOpen = 0x10000,
  kMapBlinkFrozen = 0x20000,
};

// Unit symbols and target markers.
struct UnitSymbol : MapSprite {
  float depth = 0;
  float startX = 0, startY = 0, endX = 0, endY = 0;
  float vx = 0, vy = 0;  // pixels a millisecond
};
struct RouteLine : MapSprite {
  float depth = 0;
};
struct FacilityMark {
  Sprite* pSprite = nullptr;
  uint32_t value = 0;
};
struct MapButton {
  Button* pButton = nullptr;
  uint32_t savedState = 0;
};

// Atlas rectangles of the strategy picture {w, h, x, y}.
enum : uint32_t {
  kAtlasCursor = 20,
  kAtlasOwnSymbol,
  kAtlasEnemySymbol,
  kAtlasOwnFacility,
  kAtlasEnemyFacility,
  kAtlasMoveButton,
  kAtlasSupplyMarker,
  kAtlasTopBar,
  kAtlasRectCount,
};
constexpr uint32_t kTileLit = 0, kTileBase = 10;
extern const UiRect kStrategyRects[kAtlasRectCount];
constexpr uint32_t kMapButtons = 9;
constexpr uint32_t kMoveButton = 0, kFirstSideButton = 1, kFirstSupplyButton = 5;
constexpr uint32_t kNoFacility = 10;

// The facility a port call trades at: the intact player port at the hex
// of the player's own unit (the unit of character 0), or kFacilityCount.
uint32_t FindPortCallFacility(const GameData& data);

// n as two full-width Shift-JIS digits (its tens and units) and a 0.
void FormatWideNumber(uint32_t n, char* out);

class StrategyScene : public SceneBase {
public:
  explicit StrategyScene(uint32_t id);
  ~StrategyScene() override;

  uint32_t OneTimeSceneInit() override;
  uint32_t FinalCleanup() override;
  uint32_t InitDeviceObjects(plat::Device* device) override;
  uint32_t DeleteDeviceObjects() override;
  uint32_t RestoreDeviceObjects() override;
  uint32_t InvalidateDeviceObjects() override;
  uint32_t FrameMove() override;
  uint32_t Render() override;
  uint32_t SetAllHexBlink(uint32_t flag) override { return BlinkAllHexes(flag); }
  uint32_t SetHexBlink(uint32_t x, uint32_t y, uint32_t flag) override;

  // ---- Scene and grid ----
  void ResetMapState();
  void ReleaseMapObjects();
  HexCell* GetHexCell(uint32_t x, uint32_t y) { return m_Grid.Get(x, y); }
  void RebuildHexOccupancy();
  int32_t MarkHexDistance(uint32_t x, uint32_t y, ProximityMap& map) { return map.Mark(x, y); }
  void BuildProximityMaps();
  void SaveAndDisableButtons(MapButton* records, uint32_t save, uint32_t count, int32_t except);

  // ---- Stage tables and the map load ----
  uint32_t LoadStageCsv(uint32_t stage);
  uint32_t LoadStageSettings(uint32_t stage);
  void LoadStrategyMap();
  void RemoveEmptyUnits();

  // ---- Phases ----
  uint32_t StepPhase();
  uint32_t StepTurn();
  uint32_t StartMapPhase();
  uint32_t WaitInPhase();
  // The port call by the stored sub-step: the trade panel at the player's
  // port. 1 busy, 0 done.
  uint32_t RunPortCallPhase();
  // The unit organisation panel on the selected unit (side command F3),
  // on the secondary step. 1 busy, 0 done.
  uint32_t RunUnitOrganisation();
  // The side commands the map offers so far: F3, the unit organisation.
  void StepSideCommands();

  // ---- The weekly turn ----
  uint32_t RunMovementPhase();
  uint32_t RunEncounterPhase();
  uint32_t RunSupplyPhase();
  uint32_t RunEnemyPhase();
  uint32_t RunWeekEnd();
  uint32_t RunStageClearPhase();
  uint32_t RunGameOverPhase();
  // The stage opening (phase 1) and ending (phase 2), one frame; 0.
  uint32_t RunOpeningEnding();
  // The briefing over the map's briefing view (secondary step).
  uint32_t RunMissionBriefing();
  // The fleet organisation of the opening (secondary step).
  uint32_t RunFleetOrganisation();
  // The random source of the turn's rules (null: the project's).
  void SetTurnRandom(TurnRandom* random);

  // ---- Side commands, side panel, phase messages ----
  void RunSideCommandMenu();
  // Kind 1 movement, 2 supply, 3 briefing header; 0 slides it out.
  int32_t ShowSidePanel(uint32_t kind);
  uint32_t IsSidePanelBusy();
  void SetSideCommandButtons(uint32_t off);
  uint32_t PressButton(uint32_t record);
  uint32_t SetPhaseMessage(const char* line1, const char* line2, const char* line3);
  uint32_t RunPhaseMessage();
  void PlayMapMusic(uint32_t number);
  void ReleaseTurnObjects();
  void FrameMoveTurnObjects();
  void RenderTurnObjects();

  // ---- The supply phase ----
  // The scene's side of the supply rules: the map's marks (blinking
  // hexes, flashing unit slots, the facilities' panels) around the search
  // and the transfers on the secondary step. 1 found / busy, 0 not.
  uint32_t FindSupplyHexes(uint32_t level, uint32_t side);
  uint32_t FindRefillHexes(uint32_t side);
  uint32_t StepSupplyTransfer(uint32_t side);
  uint32_t StepRefillTransfer(uint32_t side);
  // Stores the level; not immediate: the marker slides to its button
  // (with the click sound) when the level changed; immediate: it snaps.
  void SetSupplyLevel(uint32_t level, uint32_t immediate);
  void GetSupplyButtonPosition(uint32_t level, float* x, float* y);
  void ShowSupplyMarker(uint32_t show);
  void SetSupplyButtons(uint32_t ready, int32_t except);
  // The marker's look and motion, once a frame.
  void UpdateSupplyMarker();
  void ClearSupplyMarks();
  // Blinks the found hexes, flashes their marked units' slots, shows their
  // facilities' panels and restarts both blink clocks together.
  void MarkSupplyCells();

  // ---- Movement-phase selection ----
  void SelectUnitOnMap(uint32_t unit, uint32_t old);
  uint32_t ChooseUnitDestination();
  void SetUnitPanelStates(uint32_t mode, uint32_t phaseFlag);
  void SaveUnitPanelStates(uint32_t save);
  void SelectUnitIfValid(uint32_t unit);
  bool IsUsableUnit(uint32_t unit) const;
  void SetMoveButton(uint32_t ready);
  uint32_t FirstUsableUnit() const;
  void StepCursorKeys();

  uint32_t FadeToBlack(uint32_t ms);
  uint32_t FadeFromBlack(uint32_t ms);
  bool IsFading() const;
  // A pick of the unit panel selects a present unit that has not withdrawn.
  void PollUnitPick();

  // ---- Looks and blinking ----
  int32_t UpdateSymbolLook(MapSprite& record, uint32_t a, uint32_t r, uint32_t g, uint32_t b);
  int32_t UpdateHexLook(uint32_t x, uint32_t y);
  uint32_t BlinkAllHexes(uint32_t on);
  void RestartBlinkClock(uint32_t time);
  void SaveHexLook(uint32_t x, uint32_t y, uint32_t save, uint32_t plain);
  void SaveAllHexLooks(uint32_t save, uint32_t plain);
  void MarkHexAndNeighbours(uint32_t x, uint32_t y, uint32_t on);
  // Starts or stops an element's blinking on the map-wide phase.
  void SetLookBlink(uint16_t& flags, uint16_t bit, uint32_t on);

  // ---- Builders ----
  void BuildMapButtons();
  void BuildHexGrid();
  void BuildMapCursor();
  void BuildFacilityMarks();
  void PaintFacilityMarks(uint32_t initial);
  void ShowFacilityMarks(uint32_t show);
  uint32_t CreateMapUnitPanel();
  void BuildSupplyMarker();
  int32_t BuildTopBar();

  // ---- Unit symbols ----
  void BuildUnitSymbols();
  void RefreshUnitSymbols(uint32_t group);
  int32_t PlaceSymbolsInHex(uint32_t group, uint32_t x, uint32_t y);
  void PlaceAllSymbols();
  void UpdateRouteLines();
  void HighlightUnitSymbols(uint32_t on);
  void HideUnitSymbols(uint32_t hide);
  void HideRouteLines(uint32_t hide);
  void UpdateUnitSymbolLooks();
  uint32_t ExecuteMoves();

  // ---- Cursor, week counter, facility panels ----
  uint32_t HexUnderMouse(uint32_t* x, uint32_t* y);
  uint32_t IsPointInHex(uint32_t x, uint32_t y);
  void UpdateMapCursor();
  void UpdateFacilityHover();
  void DrawWeekCounter();
  // The facility status panel of a facility index shown or hidden, or
  // brought in front of the others.
  void ShowFacilityPanel(uint32_t facility, uint32_t show);
  void RaiseFacilityPanel(uint32_t facility);
  // A status panel for each intact facility, hidden, beside its hex.
  void BuildFacilityPanels();
  // The open panels in the map's frame order, their drawing, device
  // phases (0 init, 1 restore, 2 invalidate, 3 delete) and end.
  uint32_t FrameMoveMapPanels();
  uint32_t FrameMoveUnitPanel();
  void RenderMapPanels();
  uint32_t MapPanelsDevicePhase(uint32_t phase, plat::Device* device);
  void DestroyMapPanels();

  UnitRecord* UnitOf(uint32_t group, uint32_t i);
  MapStateRecord* State() const { return m_pMapState; }
  uint32_t Flags() const { return m_Settings.sceneFlags; }

  // Owned panels, null while not open; the status panel of each intact
  // facility and the unit panel are made by the map load.
  TradePanel* m_pTrade = nullptr;
  UnitPanel* m_pUnitPanel = nullptr;
  UnitOrganizePanel* m_pOrganize = nullptr;
  ShipStatusPanel* m_pStatus[kFacilityCount] = {};
  uint32_t m_bFacilityPanelShown[kFacilityCount] = {};
  uint32_t m_PortFacility = kFacilityCount;
  // The stage opening's fleet organisation while it runs.
  FleetOrganisationRun m_Fleet;
  uint8_t m_FrontPanel = kNoFacility;

  char m_szNotice[3][256] = {};
  plat::Texture* m_pAtlas = nullptr;
  MapStateRecord* m_pMapState = nullptr;
  uint32_t m_bReleased = 0;
  uint32_t m_SupplyFound = 0;
  ProximityMap m_Proximity[3];
  uint8_t m_ResumePhase = 0;
  uint8_t m_SecondaryStep = 0;
  uint8_t m_SideState = 0, m_SideCommand = 0, m_ReinforcementCount = 0;
  uint8_t m_LastFacility = kNoFacility;
  uint32_t m_Now = 0, m_Deadline = 0, m_PauseLength = 0, m_PauseStart = 0, m_PrevShifted = 0;
  BlinkClock m_Blink;
  uint32_t m_EventSum = 0;
  MapButton m_Buttons[kMapButtons];
  HexGrid m_Grid;
  StageSettings m_Settings;

  // Presentation.
  Sprite* m_pCursor = nullptr;
  uint8_t m_CursorX = kNone, m_CursorY = kNone;
  FacilityMark m_Marks[kFacilityCount];
  UnitSymbol m_OwnSymbols[kOwnUnitCount];
  UnitSymbol m_Targets[kOwnUnitCount];
  UnitSymbol m_EnemySymbols[kEnemyUnitCount];
  RouteLine m_Routes[kOwnUnitCount];
  Sprite* m_pBackground = nullptr;
  plat::Texture* m_pBackgroundTexture = nullptr;
  MapSprite m_SupplyMarker;
  Sprite* m_pTopBar = nullptr;

  uint8_t m_SelectedUnit = kNone, m_PreviousUnit = kNone;
  EnemyStart m_EnemyStarts[kEnemyUnitCount];
  char m_szMusic[260] = {};

  // The weekly turn's working state (not stored).
  TurnRandom* m_pRandom = &ProjectRandom();
  ReinforcementPlacer m_Placer;
  std::unique_ptr<CsvTable> m_pStageTable;
  SlideMenu* m_pSideMenu = nullptr;
  Sprite* m_pSideHeaders[2] = {};
  uint32_t m_bSidePanelOut = 0;
  SaveLoadPanel* m_pSaveLoad = nullptr;
  uint8_t m_MessageState = 0;
  uint8_t m_SavedSecondary = 0, m_SavedMessageState = 0;
  uint32_t m_UnitSlotStates[kOwnUnitCount] = {};
  uint32_t m_bBriefingHidPanel[kFacilityCount] = {};

  // The supply phase's working state (not stored).
  SupplyTable m_SupplyCells;
  enum : uint8_t { kMarkerStill = 0, kMarkerSnap = 10, kMarkerSlide = 20 };
  uint8_t m_MarkerMotion = kMarkerStill;
  uint8_t m_ClickedSupply = 0;
  uint32_t m_MarkerEnd = 0;
  float m_MarkerStep = 0, m_MarkerStartY = 0;
  ItemUseWindow* m_pItemWindow = nullptr;

private:
  SpriteSheet AtlasSheet() const;
  Sprite* MakeAtlasSprite(uint32_t rect, float centreX, float centreY);
  void SetTileLook(HexCell& cell, uint32_t entry, uint32_t colour);
  template <class F>
  uint32_t ForEachObject(F&& f);
};
