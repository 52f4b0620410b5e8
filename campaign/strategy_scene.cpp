// The strategic map scene: its lifecycle, the frame and the phase step.
#include "campaign/strategy_scene.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "engine/nq_diag.h"
#include "engine/sound_system.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "script/screen_effects.h"
#include "ui/button.h"
#include "ui/system_menu.h"

namespace {
constexpr uint32_t kFail = 0x80004005;
constexpr const char* kDataArchive = "data\\data.vlt";
constexpr const char* kAtlasMember = "sys\\strategy.png";
constexpr const char* kBackgroundMember = "bg\\bg000.png";
constexpr uint32_t kMapMusic = 2;
constexpr uint32_t kMapStartFadeMs = 1000;
constexpr float kBackgroundDepth = 0.1f;
// Panels of the side commands that stop the blink clock while open.
constexpr uint32_t kBlinkStoppers = kMapSavePanel | kMapOrganisePanel | kMapItemPanel | kMapBlinkFrozen;

uint8_t Phase(MapPhase p) { return uint8_t(p); }
}  // namespace

// Returns null when memory runs out, as nothrow new does.
SceneBase* CreateStrategyScene(uint32_t id) { return new (std::nothrow) StrategyScene(id); }
void DestroyStrategyScene(SceneBase* scene) { delete scene; }

StrategyScene::StrategyScene(uint32_t id) : SceneBase(id) { ResetMapState(); }

// FinalCleanup() sets m_bReleased, so the destructor releases the map only when that call never
// came.
StrategyScene::~StrategyScene() {
  if (!m_bReleased) ReleaseMapObjects();
}

// ---- Scene state ----

void StrategyScene::ResetMapState() {
  // Nulls the pointers without freeing anything, so a loaded map must go through
  // ReleaseMapObjects() first. The game data, the map record pointer, m_ResumePhase and the step
  // counters are left alone, which lets the opening reset the map halfway through its own steps.
  m_pAtlas = nullptr;
  m_pTrade = nullptr;
  m_pUnitPanel = nullptr;
  m_pOrganize = nullptr;
  for (ShipStatusPanel*& p : m_pStatus) p = nullptr;
  // One past the last facility index, so it matches no facility.
  m_PortFacility = kFacilityCount;
  for (MapButton& b : m_Buttons) b = MapButton{};
  m_Grid.Clear();
  m_Settings = StageSettings{};
  m_pCursor = nullptr;
  m_CursorX = m_CursorY = kNone;
  for (FacilityMark& m : m_Marks) m = FacilityMark{};
  for (UnitSymbol& s : m_OwnSymbols) s = UnitSymbol{};
  for (UnitSymbol& s : m_Targets) s = UnitSymbol{};
  for (UnitSymbol& s : m_EnemySymbols) s = UnitSymbol{};
  for (RouteLine& r : m_Routes) r = RouteLine{};
  m_pBackground = nullptr;
  m_pBackgroundTexture = nullptr;
  m_SupplyMarker = MapSprite{};
  m_pTopBar = nullptr;
  for (uint32_t& s : m_bFacilityPanelShown) s = 0;
  m_Now = m_Deadline = m_PauseLength = m_PauseStart = m_PrevShifted = 0;
  m_Blink = BlinkClock{};
  m_SelectedUnit = m_PreviousUnit = kNone;
  m_LastFacility = kNoFacility;
}

// Pointers freed here are also nulled, because the scene lives on after the opening's release and
// fills them again in LoadStrategyMap().
void StrategyScene::ReleaseMapObjects() {
  if (m_pAtlas) NQ_ReleaseTexture(m_pAtlas);
  m_pAtlas = nullptr;
  if (m_pBackgroundTexture) NQ_ReleaseTexture(m_pBackgroundTexture);
  m_pBackgroundTexture = nullptr;
  for (MapButton& b : m_Buttons) {
    DestroyButton(b.pButton);
    b.pButton = nullptr;
  }
  auto drop = [](Sprite*& s) {
    delete s;
    s = nullptr;
  };
  for (uint32_t i = 0; i < kMapCells; ++i) drop(m_Grid.At(i).pSprite);
  drop(m_pCursor);
  for (FacilityMark& m : m_Marks) drop(m.pSprite);
  for (UnitSymbol& s : m_OwnSymbols) drop(s.pSprite);
  for (UnitSymbol& s : m_Targets) drop(s.pSprite);
  for (UnitSymbol& s : m_EnemySymbols) drop(s.pSprite);
  for (RouteLine& r : m_Routes) drop(r.pSprite);
  drop(m_pBackground);
  drop(m_SupplyMarker.pSprite);
  drop(m_pTopBar);
  DestroyMapPanels();
  ReleaseTurnObjects();
  // Clearing kMapLoaded is what allows the next LoadStrategyMap() to build. Until then FrameMove()
  // skips the map's updates.
  m_Settings.sceneFlags &= ~(kMapLoaded | kMapPaused);
}

void StrategyScene::RebuildHexOccupancy() {
  if (m_pGameData) m_Grid.RebuildOccupancy(*m_pGameData);
}

void StrategyScene::BuildProximityMaps() {
  if (m_pGameData) BuildProximityMapsFor(*m_pGameData, m_Proximity[0], m_Proximity[1], m_Proximity[2]);
}

// With save nonzero, each button's state is recorded and the button disabled. With save 0, only
// those recorded as kButtonReady are enabled again, so a button that was already disabled before
// the save stays so. The record at index except is skipped in both directions; -1 skips none.
void StrategyScene::SaveAndDisableButtons(MapButton* records, uint32_t save, uint32_t count, int32_t except) {
  if (!records) return;
  for (uint32_t i = 0; i < count; ++i) {
    Button* b = records[i].pButton;
    if (!b || int32_t(i) == except) continue;
    if (save) {
      records[i].savedState = b->m_State;
      DeactivateButtons(&b, 1, -1);
    } else if (records[i].savedState == kButtonReady) {
      ActivateButtons(&b, 1);
    }
  }
}

// ---- Lifecycle ----

uint32_t StrategyScene::OneTimeSceneInit() {
  if (m_pGameData) {
    // The record lives in the game data, so phase and sub-step outlast this scene object. Without
    // game data the pointer is not set here, and FrameMove() checks for that.
    m_pMapState = &m_pGameData->mapState;
    // WaitInPhase() sets this flag again once a phase really waits for the player.
    m_pMapState->flags &= ~kStateInput;
    const uint8_t phase = m_pMapState->phase;
    if (phase == Phase(MapPhase::kNewStage)) {
      // Zeroing the whole record also puts subStep at 0, where the opening begins.
      std::memset(m_pMapState, 0, sizeof *m_pMapState);
      m_pMapState->phase = Phase(MapPhase::kOpening);
    } else if (phase > Phase(MapPhase::kEnding)) {
      // Every scene made anew reloads the map first, then goes back; a
      // damaged phase byte resumes as a new week.
      m_ResumePhase = phase > Phase(MapPhase::kGameOver) ? Phase(MapPhase::kWeekStart) : phase;
      // subStep is not touched, so the resumed phase still finds the step it had reached;
      // LoadStrategyMap() reads it too. Phases up to kEnding, apart from kNewStage, are not
      // diverted and run on as stored.
      m_pMapState->phase = Phase(MapPhase::kMapStart);
    }
  }
  const uint32_t hr = SceneBase::OneTimeSceneInit();
  // The menu stays locked until StartMapPhase() allows it in its last step, or the opening or
  // ending does so earlier.
  if (hr == 0 && m_pSystemMenu) m_pSystemMenu->Allow(0);
  return hr;
}

uint32_t StrategyScene::FinalCleanup() {
  ReleaseMapObjects();
  m_bReleased = 1;
  return SceneBase::FinalCleanup();
}

// Calls f on each existing button, then on each existing sprite, and stops at the first nonzero
// result, which it returns. f must accept both Button* and Sprite*. Render() draws the sprites
// through this, so the order of the loops is also their drawing order.
template <class F>
uint32_t StrategyScene::ForEachObject(F&& f) {
  for (MapButton& b : m_Buttons)
    if (b.pButton)
      if (uint32_t hr = f(b.pButton)) return hr;
  auto sprite = [&](Sprite* s) -> uint32_t { return s ? f(s) : 0; };
  for (uint32_t i = 0; i < kMapCells; ++i)
    if (uint32_t hr = sprite(m_Grid.At(i).pSprite)) return hr;
  if (uint32_t hr = sprite(m_pCursor)) return hr;
  for (FacilityMark& m : m_Marks)
    if (uint32_t hr = sprite(m.pSprite)) return hr;
  for (UnitSymbol& s : m_OwnSymbols)
    if (uint32_t hr = sprite(s.pSprite)) return hr;
  for (UnitSymbol& s : m_Targets)
    if (uint32_t hr = sprite(s.pSprite)) return hr;
  for (RouteLine& r : m_Routes)
    if (uint32_t hr = sprite(r.pSprite)) return hr;
  for (UnitSymbol& s : m_EnemySymbols)
    if (uint32_t hr = sprite(s.pSprite)) return hr;
  if (uint32_t hr = sprite(m_pBackground)) return hr;
  if (uint32_t hr = sprite(m_SupplyMarker.pSprite)) return hr;
  if (uint32_t hr = sprite(m_pTopBar)) return hr;
  return 0;
}

namespace {
// Carries one device step to both kinds of object that ForEachObject() visits. Only step 0 uses
// the device, so the other steps pass null.
struct DevicePhase {
  plat::Device* device;
  uint32_t which;  // 0 init, 1 restore, 2 invalidate, 3 delete
  uint32_t operator()(Button* b) const {
    switch (which) {
      case 0: return b->InitDeviceObjects(device);
      case 1: return b->RestoreDeviceObjects();
      case 2: return b->InvalidateDeviceObjects();
      default: return b->DeleteDeviceObjects();
    }
  }
  uint32_t operator()(Sprite* s) const {
    switch (which) {
      case 0: return s->InitDeviceObjects();
      case 1: return s->RestoreDeviceObjects();
      case 2: return s->InvalidateDeviceObjects();
      default: return 0;  // a sprite's quad lives until the sprite ends
    }
  }
};
}  // namespace

// Fleet organiser, map objects, panels, then the base class. The first nonzero result ends the
// chain, leaving the later ones uncalled. The other three device methods follow the same order,
// and MapPanelsDevicePhase() is given the same step numbers as DevicePhase.
uint32_t StrategyScene::InitDeviceObjects(plat::Device* device) {
  if (uint32_t hr = m_Fleet.InitDeviceObjects(device)) return hr;
  if (uint32_t hr = ForEachObject(DevicePhase{device, 0})) return hr;
  if (uint32_t hr = MapPanelsDevicePhase(0, device)) return hr;
  return SceneBase::InitDeviceObjects(device);
}
uint32_t StrategyScene::RestoreDeviceObjects() {
  if (uint32_t hr = m_Fleet.RestoreDeviceObjects()) return hr;
  if (uint32_t hr = ForEachObject(DevicePhase{nullptr, 1})) return hr;
  if (uint32_t hr = MapPanelsDevicePhase(1, nullptr)) return hr;
  return SceneBase::RestoreDeviceObjects();
}
uint32_t StrategyScene::InvalidateDeviceObjects() {
  if (uint32_t hr = m_Fleet.InvalidateDeviceObjects()) return hr;
  if (uint32_t hr = ForEachObject(DevicePhase{nullptr, 2})) return hr;
  if (uint32_t hr = MapPanelsDevicePhase(2, nullptr)) return hr;
  return SceneBase::InvalidateDeviceObjects();
}
uint32_t StrategyScene::DeleteDeviceObjects() {
  if (uint32_t hr = m_Fleet.DeleteDeviceObjects()) return hr;
  if (uint32_t hr = ForEachObject(DevicePhase{nullptr, 3})) return hr;
  if (uint32_t hr = MapPanelsDevicePhase(3, nullptr)) return hr;
  return SceneBase::DeleteDeviceObjects();
}

// ---- Frame ----

uint32_t StrategyScene::FrameMove() {
  // The map record is set only when there is game data; without it just the base class runs.
  if (!m_pMapState) return SceneBase::FrameMove();
  uint32_t& flags = m_Settings.sceneFlags;

  m_PrevShifted = m_Now + m_PauseLength;
  m_Now = plat::ClockMs();

  const bool menuOpen = m_pSystemMenu && m_pSystemMenu->IsOpen();
  // Only the change of the menu's state is acted on, not every frame it stays open. If it opens at
  // 10000 and closes at 13500, m_PauseLength is 3500 for the rest of the closing frame, then goes
  // back to 0 below.
  if (menuOpen && !(flags & kMapPaused)) {
    flags |= kMapPaused | kMapPauseChanged;
    m_PauseStart = m_Now;
  } else if (!menuOpen && (flags & kMapPaused)) {
    flags &= ~kMapPaused;
    flags |= kMapPauseChanged;
    m_PauseLength = m_Now - m_PauseStart;
  }

  // kMapPaused is not among the stoppers, so an open system menu does not by itself keep this from
  // being called.
  if (!(flags & kBlinkStoppers)) StepBlinkClock(m_Blink, m_Now, m_pMapState->flags);

  // An open system menu holds the scene's own machine and its panels.
  uint32_t hr = 0;
  if (!(flags & kMapPaused)) {
    hr = StepPhase();
    // Results of 0 and 1 both count as success: StepPhase() returns 1 for a phase still at work.
    // Only a failure code skips the organiser and the map updates.
    if (!plat::Failed(hr)) hr = m_Fleet.FrameMove();
  }
  // Tested after StepPhase() because that call can load or release the map within this frame.
  // flags refers to the live settings, so it shows the change even after ResetMapState() has
  // replaced them.
  if (!plat::Failed(hr) && (flags & kMapLoaded) && !(flags & kMapPaused)) {
    RunSideCommandMenu();
    FrameMoveTurnObjects();
    UpdateMapCursor();
    DrawWeekCounter();
    UpdateUnitSymbolLooks();
    UpdateFacilityHover();
    hr = FrameMoveMapPanels();
    if (!plat::Failed(hr)) {
      for (MapButton& b : m_Buttons)
        if (b.pButton) b.pButton->FrameMove();
      hr = FrameMoveUnitPanel();
      UpdateSupplyMarker();
    }
  }

  // These marks last one frame. Code that reacts to a pause or a blink has to read them before
  // this point.
  flags &= ~kMapPauseChanged;
  m_PauseLength = 0;
  m_pMapState->flags &= ~kStateBlinkChanged;

  // Sprites are stepped even while the menu holds the map. Buttons are left out because they were
  // stepped above, and only when the map was running.
  ForEachObject([](auto* o) -> uint32_t {
    if constexpr (std::is_same_v<decltype(o), Sprite*>) o->FrameMove();
    return 0;
  });
  const uint32_t base = SceneBase::FrameMove();
  // A failure from the scene's own steps takes precedence over the base class's result.
  return plat::Failed(hr) ? hr : base;
}

uint32_t StrategyScene::Render() {
  // Buttons are drawn by this loop alone; the pass below visits them too but acts only on sprites.
  // Turn objects, panels and the fleet organiser follow, and the base class comes last.
  for (MapButton& b : m_Buttons)
    if (b.pButton) b.pButton->Render();
  ForEachObject([](auto* o) -> uint32_t {
    if constexpr (std::is_same_v<decltype(o), Sprite*>) o->Render();
    return 0;
  });
  RenderTurnObjects();
  RenderMapPanels();
  m_Fleet.Render();
  return SceneBase::Render();
}

// ---- Phases ----

uint32_t StrategyScene::StepPhase() {
  // Phases other than the opening and ending go to StepTurn(), including any value that matches no
  // enumerator.
  switch (MapPhase(m_pMapState->phase)) {
    case MapPhase::kOpening:
    case MapPhase::kEnding: return RunOpeningEnding();
    default: return StepTurn();
  }
}

// For a phase that waits on the player: it marks both the map record and the scene, and returns 1
// so that the phase counts as unfinished.
uint32_t StrategyScene::WaitInPhase() {
  m_pMapState->flags |= kStateInput;
  m_Settings.sceneFlags |= kMapPlayerActs;
  return 1;
}

// Returns 1 while the map is being brought up and 0 once the phase to resume has been set. A scene
// made anew goes through steps 0, 2, 3, 4, 5 and 7; after a stage opening it goes from 0 straight
// to 4.
uint32_t StrategyScene::StartMapPhase() {
  switch (m_SecondaryStep) {
    case 0:
      // A fade of zero length covers the screen at once, so the load is not seen. After an opening
      // the map is already loaded and LoadStrategyMap() returns immediately.
      if (m_pEffects) m_pEffects->StartColourFade(0, 0, 0, 1, 0, 0);
      LoadStrategyMap();
      m_SecondaryStep = m_ResumePhase == Phase(MapPhase::kMapStart) ? 4 : 2;
      return 1;
    case 2:
      // The opening's music already plays after a stage opening.
      std::snprintf(m_szMusic, sizeof m_szMusic, "%s%02d.wav", "bgm\\", int(kMapMusic));
      // kMapMusic 2 is padded to two digits, giving 02.wav in the bgm folder. If loading fails,
      // nothing is played and the start goes on.
      if (NQ_LoadSound(SceneSound::kBgmChannel, m_szMusic)) NQ_PlaySound(SceneSound::kBgmChannel, 1, 0);
      m_SecondaryStep = 3;
      return 1;
    case 3:
      m_SecondaryStep = 4;
      return 1;
    case 4:
      // Refused while the cover still runs: tried again next frame.
      if (m_pEffects && !m_pEffects->StartColourFade(0, 0, 0, 0, kMapStartFadeMs, 0)) return 1;
      m_SecondaryStep = 5;
      return 1;
    case 5:
      if (m_pEffects && m_pEffects->IsColourFading()) return 1;
      m_SecondaryStep = 7;
      [[fallthrough]];
    case 7:
      // A refusal is tried again next frame. The step is already 7 by then, so the fade is not
      // waited for twice.
      if (m_pSystemMenu && !m_pSystemMenu->Allow(1)) return 1;
      // After an opening there is no earlier phase to return to, and keeping kMapStart would run
      // this start again, so the week start is used.
      if (m_ResumePhase == Phase(MapPhase::kMapStart)) m_ResumePhase = Phase(MapPhase::kWeekStart);
      RebuildHexOccupancy();
      m_pMapState->phase = m_ResumePhase;
      m_SecondaryStep = 0;
      return 0;
    default:
      m_SecondaryStep = 0;
      return 1;
  }
}

// ---- Stage tables and the map load ----

uint32_t StrategyScene::LoadStageCsv(uint32_t stage) {
  // The loader takes the class table by reference, so an empty one stands in when there is none.
  static const UnitTablesBlock kNoTables{};
  if (!m_pGameData) return kFail;
  return LoadStageCsvInto(*m_pGameData, m_pClassTable ? *m_pClassTable : kNoTables, stage, m_EnemyStarts);
}

uint32_t StrategyScene::LoadStageSettings(uint32_t stage) {
  if (!m_pGameData) return kFail;
  // The loader fills local copies, and the grid and settings are replaced only on success; a
  // failed read leaves both as they were. The settings copy starts from the current ones, so scene
  // flags such as kMapLoaded are carried through the write-back.
  StageHex hexes[kMapCells];
  StageSettings settings = m_Settings;
  const uint32_t hr = LoadStageSettingsInto(*m_pGameData, stage, hexes, settings);
  if (hr != 0) return hr;
  m_Grid.Fill(hexes);
  m_Settings = settings;
  return 0;
}

void StrategyScene::RemoveEmptyUnits() {
  if (m_pGameData) RemoveEmptyUnitsIn(*m_pGameData);
}

void StrategyScene::LoadStrategyMap() {
  // Does nothing if the map is already loaded, so the opening and StartMapPhase() can both call
  // it. To rebuild, ReleaseMapObjects() must come first.
  if ((m_Settings.sceneFlags & kMapLoaded) || !m_pGameData) return;
  m_Settings.sceneFlags |= kMapLoaded;
  RemoveEmptyUnits();

  m_pAtlas = EntryTexture(kAtlasMember, kDataArchive);
  // A missing atlas is reported, but the load carries on.
  if (!m_pAtlas) NQ_ErrorMessage(plat::SJ("テクスチャー読み込みに失敗しました！\n%s"), kAtlasMember);

  LoadStageSettings(m_pGameData->stage);

  m_pBackgroundTexture = EntryTexture(kBackgroundMember, kDataArchive);
  m_pBackground = new (std::nothrow) Sprite(m_pGraph, 800, 600, 0, 0);
  if (m_pBackground) {
    if (m_pBackgroundTexture) {
      const float tw = float(m_pBackgroundTexture->Width()), th = float(m_pBackgroundTexture->Height());
      // Picks the top left 800 by 600 pixels of the texture. For 1024 by 1024, u is 0.78125 and v
      // is 0.5859375, which keeps the picture unscaled. A zero dimension gives 1 and avoids a
      // division by zero.
      const float u = tw > 0 ? 800 / tw : 1, v = th > 0 ? 600 / th : 1;
      m_pBackground->SetTexture(m_pBackgroundTexture);
      m_pBackground->SetUV(0, 0, 0, v, u, 0, u, v);
    }
    m_pBackground->SetPosition(0, 0, kBackgroundDepth);
    m_pBackground->SetScale(1, 1);
    m_pBackground->SetColour(0xFFFFFFFF);
    m_pBackground->Show(1);
  }

  BuildMapButtons();
  BuildHexGrid();
  BuildMapCursor();
  BuildFacilityMarks();
  PaintFacilityMarks(0);
  ShowFacilityMarks(1);
  BuildUnitSymbols();
  CreateMapUnitPanel();
  BuildSupplyMarker();
  BuildTopBar();

  BuildProximityMaps();
  RefreshUnitSymbols(0);
  RefreshUnitSymbols(1);
  PlaceAllSymbols();
  // A unit back from a battle as withdrawn shows at half colour at once.
  HighlightUnitSymbols(1);

  // Checks m_ResumePhase, not the record's phase, which holds kMapStart during a reload. Coming
  // back to the supply phase brings up the supply buttons in place of the move button.
  if (m_ResumePhase == Phase(MapPhase::kSupply)) {
    for (uint32_t i = kFirstSupplyButton; i < kMapButtons; ++i)
      if (Button* b = m_Buttons[i].pButton) {
        b->Show(1);
        ActivateButtons(&b, 1);
      }
  } else if (Button* b = m_Buttons[kMoveButton].pButton) {
    b->Show(1);
    // In sub-steps 12 and 13 the move button is shown but not activated.
    if (m_pMapState->subStep != 12 && m_pMapState->subStep != 13) ActivateButtons(&b, 1);
  }
  BuildFacilityPanels();
}
