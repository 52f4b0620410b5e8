// The weekly turn of the strategic map: the phase dispatch, movement,
// encounters, the enemy phase, the week end, stage clear and game over.
// Every step is re-entered from the stored phase and sub-step alone: the
// scene is made anew after each battle and after a load.
#include <cstdio>
#include <cstring>

#include "campaign/strategy_scene.h"
#include "campaign/turn_rules.h"
#include "engine/csv_table.h"
#include "engine/input.h"
#include "panels/unit_panel.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "gamedata/game_data_access.h"
#include "scene/confirm_dialog.h"
#include "script/script_vm.h"
#include "script/screen_effects.h"
#include "ui/button.h"
#include "ui/system_menu.h"

namespace {

constexpr uint8_t kDikUp = dik::kUp, kDikDown = dik::kDown, kDikLeft = dik::kLeft, kDikRight = dik::kRight;
constexpr uint8_t kDikEnter = dik::kReturn;
constexpr uint32_t kBattleScene = 9, kGameOverScene = 10;
constexpr uint32_t kBattleBlinkMs = 1000, kReinforcementMs = 250;
constexpr uint32_t kNoticeFadeMs = 250;
constexpr uint32_t kWeekFadeMs = 500, kBattleFadeMs = 1000, kStageFadeMs = 1000;
// Phases that can complete in one frame, plus the map start before them.
constexpr uint32_t kPhasePasses = 12;

uint8_t Phase(MapPhase p) { return uint8_t(p); }
// A withdrawn unit takes no orders: RefreshUnitSymbols gives it its retreat target, and
// ExecuteMoves clears the mark once it has moved.
bool Usable(const UnitRecord& u) { return u.absent != 1 && !u.withdrew; }

// The map takes the player's clicks and keys only with both flags set.
void SetPlayerInput(MapStateRecord& m, uint32_t& sceneFlags, bool on) {
  if (on) {
    m.flags |= kStateInput;
    sceneFlags |= kMapPlayerActs;
  } else {
    m.flags &= ~kStateInput;
    sceneFlags &= ~kMapPlayerActs;
  }
}

// A black fade over the map (out to black, or back in); without the
// effects layer a step never waits on it.
void StartMapFade(ScreenEffects* effects, uint32_t toBlack, uint32_t ms) {
  if (effects) effects->StartColourFade(0, 0, 0, toBlack, ms, 0);
}
bool MapFading(const ScreenEffects* effects) { return effects && effects->IsColourFading(); }

}  // namespace

// Null picks the project generator, so m_pRandom can be dereferenced after this call. The pointer
// is kept, so the caller's source must outlive its use here.
void StrategyScene::SetTurnRandom(TurnRandom* random) { m_pRandom = random ? random : &ProjectRandom(); }

// ---- Dispatch ----

uint32_t StrategyScene::StepTurn() {
  // Each pass runs the stored phase. A busy result ends the frame; 0 lets the next phase start in
  // the same frame, so a phase with nothing to do costs no frame. While the map is paused or a
  // command is busy nothing advances, not even the cursor copy at the end.
  if (m_Settings.sceneFlags & (kMapPaused | kMapCommandBusy)) return 0;
  MapStateRecord& m = *m_pMapState;
  for (uint32_t pass = 0; pass < kPhasePasses; ++pass) {
    const uint8_t phase = m.phase;
    uint32_t busy = 0;
    switch (MapPhase(phase)) {
      case MapPhase::kMapStart:
        busy = StartMapPhase();
        // A map start that is done but left the phase unchanged would be run again in the same
        // frame; marking it busy puts that off to the next one.
        if (!busy && m.phase == Phase(MapPhase::kMapStart)) busy = 1;
        break;
      case MapPhase::kWeekStart:
        m.phase = Phase(MapPhase::kMovement);
        m.subStep = 0;
        continue;
      case MapPhase::kMovement:
      case MapPhase::kEncounter:
      case MapPhase::kSupply:
      case MapPhase::kPortCall:
      case MapPhase::kEnemy: {
        switch (MapPhase(phase)) {
          case MapPhase::kMovement: busy = RunMovementPhase(); break;
          case MapPhase::kEncounter: busy = RunEncounterPhase(); break;
          case MapPhase::kSupply: busy = RunSupplyPhase(); break;
          case MapPhase::kPortCall: busy = RunPortCallPhase(); break;
          default: busy = RunEnemyPhase(); break;
        }
        // A phase that finishes without naming a successor moves on by one, so the MapPhase values
        // of these five must follow the turn order. The comparison leaves alone a phase that has
        // already set the next one, as RunMovementPhase does.
        if (!busy && m.phase == phase) {
          m.phase = uint8_t(phase + 1);
          m.subStep = 0;
        }
        break;
      }
      case MapPhase::kWeekEnd: busy = RunWeekEnd(); break;
      case MapPhase::kStageClear:
        RunStageClearPhase();
        busy = 1;
        break;
      case MapPhase::kGameOver:
        if (RunGameOverPhase() == 0) RequestScene(kGameOverScene);
        busy = 1;
        break;
      default:
        // The opening and ending run outside the turn; any other byte is
        // a damaged save: a new week.
        if (phase > Phase(MapPhase::kGameOver)) {
          m.phase = Phase(MapPhase::kWeekStart);
          m.subStep = 0;
          continue;
        }
        busy = 1;
        break;
    }
    if (busy) break;
  }
  m_Settings.cursorX = m.cursorX;
  m_Settings.cursorY = m.cursorY;
  return 0;
}

// ---- Movement ----

void StrategyScene::SetMoveButton(uint32_t ready) {
  Button* b = m_Buttons[kMoveButton].pButton;
  if (!b) return;
  if (ready)
    ActivateButtons(&b, 1);
  else
    DeactivateButtons(&b, 1, -1);
}

uint32_t StrategyScene::FirstUsableUnit() const {
  for (uint32_t i = 0; i < kOwnUnitCount; ++i)
    if (Usable(m_pGameData->ownUnits[i])) return i;
  return kNone;
}

// A new key press steps at once and is remembered as 1..4, with 0 for none. While the key is held,
// the input layer's trigger state decides when it steps again; letting go clears it. Of several
// new presses the first in kKeys wins.
void StrategyScene::StepCursorKeys() {
  static const uint8_t kKeys[4] = {kDikUp, kDikDown, kDikRight, kDikLeft};
  int32_t fired = -1;
  for (uint32_t k = 0; k < 4; ++k)
    if (NQ_GetKey(kKeys[k], kInputPressed)) {
      m_Settings.repeatDirection = uint8_t(k + 1);
      fired = int32_t(k);
      break;
    }
  if (fired < 0 && m_Settings.repeatDirection) {
    const uint8_t key = kKeys[(m_Settings.repeatDirection - 1) & 3];
    if (!NQ_GetKey(key, kInputDown))
      m_Settings.repeatDirection = 0;
    else if (NQ_GetKey(key, kInputTriggered))
      fired = m_Settings.repeatDirection - 1;
  }
  if (fired < 0) return;
  uint32_t x = 0, y = 0;
  // With no cursor on the map a key does not step: it goes to the selected unit's hex, or to (0,
  // 0) when none is selected.
  if (!m_pCursor || !m_pCursor->IsShown() || m_CursorX >= kMapSize || m_CursorY >= kMapSize) {
    if (m_SelectedUnit < kOwnUnitCount) {
      const UnitRecord& u = m_pGameData->ownUnits[m_SelectedUnit];
      x = u.hexX < kMapSize ? u.hexX : 0;
      y = u.hexY < kMapSize ? u.hexY : 0;
    }
  } else {
    x = m_CursorX;
    y = m_CursorY;
    switch (fired) {
      case 0: y = y == 0 ? kMapSize - 1 : y - 1; break;
      case 1: y = y == kMapSize - 1 ? 0 : y + 1; break;
      case 2: x = x == kMapSize - 1 ? 0 : x + 1; break;
      default: x = x == 0 ? kMapSize - 1 : x - 1; break;
    }
  }
  NQ_SetMousePos(int32_t(HexCellLeft(x) + 30), int32_t(HexCellTop(x, y) + 20), 1);
}

// In this chain of sub-steps, continue goes on within the frame and return 1 waits for the next.
// The player sets targets in 22, 24 to 13 ask for confirmation (a no leads back to 5), and 49 and
// 50 choose the enemy's targets and move both sides. A clear kMapPhaseSetUp means the set-up must
// be redone, so 22, 12 and 13 test it and bring back the panel or the question first.
uint32_t StrategyScene::RunMovementPhase() {
  MapStateRecord& m = *m_pMapState;
  uint32_t& flags = m_Settings.sceneFlags;
  for (;;) {
    switch (m.subStep) {
      case 0:
        SetPlayerInput(m, flags, false);
        BuildProximityMaps();
        flags |= kMapPhaseSetUp;
        SetMoveButton(0);
        SetSideCommandButtons(1);
        m.subStep = 36;
        continue;
      case 36:
        if (ShowSidePanel(1) == 0) {
          m.subStep = 37;
          return 1;
        }
        // A fresh phase has the flag set and shows the message first; on a return from sub-step 22
        // it is clear and the message is skipped.
        m.subStep = (flags & kMapPhaseSetUp) ? 51 : 2;
        continue;
      case 37:
        if (IsSidePanelBusy()) return 1;
        m.subStep = (flags & kMapPhaseSetUp) ? 51 : 2;
        continue;
      case 51:
        SetPhaseMessage(plat::SJ("部隊の移動設定を行って下さい。"), "", "");
        m.subStep = 1;
        continue;
      case 1:
        if (RunPhaseMessage()) return 1;
        m.subStep = 2;
        continue;
      case 2:
        m_SelectedUnit = uint8_t(FirstUsableUnit());
        m.subStep = 5;
        continue;
      case 5:
        SetSideCommandButtons(0);
        // Set before 22 is reached; with the flag clear, 22 would send the phase back to 36 and
        // round again.
        flags |= kMapPhaseSetUp;
        m.subStep = 3;
        continue;
      case 3:
        if (m_SelectedUnit < kOwnUnitCount) {
          const UnitRecord& u = m_pGameData->ownUnits[m_SelectedUnit];
          m.cursorX = u.hexX;
          m.cursorY = u.hexY;
          SelectUnitOnMap(m_SelectedUnit, kNone);
          SelectUnitIfValid(m_SelectedUnit);
        }
        SetUnitPanelStates(1, 0);
        m.subStep = 4;
        continue;
      case 4:
        SetPlayerInput(m, flags, true);
        SetMoveButton(1);
        m.subStep = 22;
        continue;
      case 22: {
        if (!(flags & kMapPhaseSetUp)) {
          SetMoveButton(0);
          m.subStep = 36;
          return 1;
        }
        SetPlayerInput(m, flags, true);
        const int32_t pick = m_pUnitPanel ? m_pUnitPanel->PollSelection() : -1;
        if (pick >= 0 && pick < int32_t(kOwnUnitCount) && uint32_t(pick) != m_SelectedUnit &&
            Usable(m_pGameData->ownUnits[pick])) {
          SelectUnitOnMap(uint32_t(pick), m_SelectedUnit);
          m_SelectedUnit = uint8_t(pick);
          SelectUnitIfValid(uint32_t(pick));
        } else {
          ChooseUnitDestination();
          if (NQ_GetKey(kDikEnter, kInputPressed)) PressButton(kMoveButton);
          StepCursorKeys();
        }
        Button* b = m_Buttons[kMoveButton].pButton;
        const bool taken = b ? b->m_State == kButtonClick || FindClickedButton(&b, 1) == 0 : NQ_GetKey(kDikEnter, kInputPressed) != 0;
        if (!taken) return 1;
        m.subStep = 24;
        continue;
      }
      case 24:
        SelectUnitOnMap(kNone, m_SelectedUnit);
        // Kept so that a refusal in sub-step 13 can select the same unit again.
        m_PreviousUnit = m_SelectedUnit;
        m_SelectedUnit = kNone;
        if (m_pUnitPanel) m_pUnitPanel->Select(-1);
        SetSideCommandButtons(1);
        SetUnitPanelStates(0, 0);
        SetPlayerInput(m, flags, false);
        m.subStep = 25;
        continue;
      case 25:
        if (Button* b = m_Buttons[kMoveButton].pButton; b && b->m_bBusy) return 1;
        SetMoveButton(0);
        SetSideCommandButtons(0);
        m.subStep = 12;
        continue;
      case 12:
        if (!(flags & kMapPhaseSetUp)) {
          // Made anew here: the side panel comes back first.
          switch (m_SecondaryStep) {
            // m_SecondaryStep counts the wait for the panel here and is put back to 0 afterwards,
            // because ExecuteMoves uses the same field and starts its glide from 0.
            case 0:
              m_SecondaryStep = ShowSidePanel(1) == 0 ? 1 : 2;
              return 1;
            case 1:
              if (IsSidePanelBusy()) return 1;
              m_SecondaryStep = 2;
              return 1;
            default:
              flags |= kMapPhaseSetUp;
              m_SecondaryStep = 0;
              break;
          }
        }
        if (!m_pConfirm || !m_pConfirm->Open3(kDialogYesNoAlt, 0, plat::SJ("移動実行しますか？"), "", "", kNoticeFadeMs))
          return 1;  // asked again next frame
        m.subStep = 13;
        continue;
      case 13: {
        if (!(flags & kMapPhaseSetUp)) {
          m.subStep = 12;
          return 1;
        }
        // Starts at -1 and only 0 means yes, so a missing dialog or another answer counts as no
        // and leads back to the unit choice.
        int32_t answer = -1;
        if (m_pConfirm && m_pConfirm->GetResult(&answer)) return 1;
        if (answer == 0) {
          SetSideCommandButtons(1);
          m_SelectedUnit = kNone;
          m.subStep = 49;
          continue;
        }
        m_SelectedUnit = m_PreviousUnit;
        m.subStep = 5;
        continue;
      }
      case 49:
        // The enemy chooses after the player has confirmed, from maps built just now, and before
        // ExecuteMoves, which commits the targets of both sides together.
        BuildProximityMaps();
        ChooseEnemyMoves(*m_pGameData, m_Settings, m_Grid, m_Proximity, 0, *m_pRandom);
        UpdateRouteLines();
        m.subStep = 50;
        continue;
      case 50:
        if (ExecuteMoves()) return 1;
        m.subStep = 31;
        continue;
      case 31:
        m.subStep = ShowSidePanel(0) == 0 && m_pSideMenu ? 38 : 6;
        continue;
      case 38:
        if (IsSidePanelBusy()) return 1;
        m.subStep = 6;
        continue;
      case 6:
        flags &= ~kMapPhaseSetUp;
        m.phase = Phase(MapPhase::kEncounter);
        m.subStep = 0;
        return 0;
      default:
        m.subStep = 0;  // an unknown sub-step restarts the phase
        continue;
    }
  }
}

// ---- Encounters ----

uint32_t StrategyScene::RunEncounterPhase() {
  // The record's cursor is the scan position and is kept over the battle, so after each fight the
  // search for battle hexes goes on from there. Sub-steps 52 to 55 announce one battle and request
  // it, 56 resumes the scan, 6 and 7 finish.
  MapStateRecord& m = *m_pMapState;
  uint32_t& flags = m_Settings.sceneFlags;
  for (;;) {
    switch (m.subStep) {
      case 0:
        SetPlayerInput(m, flags, false);
        m.cursorX = m.cursorY = 0;
        // The moves changed the unit records, so the grid that FindBattleHex scans has to be
        // brought up to date first.
        RebuildHexOccupancy();
        m.subStep = 1;
        continue;
      case 1:
        flags |= kMapPhaseSetUp;
        m.subStep = 52;
        continue;
      case 52: {
        uint8_t x = m.cursorX, y = m.cursorY;
        if (!FindBattleHex(m_Grid, x, y)) {
          m.cursorX = x;
          m.cursorY = y;
          m.subStep = 6;
          continue;
        }
        m.cursorX = x;
        m.cursorY = y;
        SetHexBlink(x, y, 1);
        m_Deadline = plat::ClockMs() + kBattleBlinkMs;
        m.subStep = 53;
        return 1;
      }
      case 53:
        // A clear flag starts the announcement over: going back to 1 finds the same hex again,
        // because the cursor has not moved.
        if (!(flags & kMapPhaseSetUp)) {
          m.subStep = 1;
          return 1;
        }
        if (int32_t(plat::ClockMs() - m_Deadline) < 0) return 1;
        SetSideCommandButtons(0);
        m.subStep = 12;
        continue;
      case 12:
        if (!m_pConfirm ||
            !m_pConfirm->Open3(kDialogOk, 0, plat::SJ("敵勢力と遭遇、"), plat::SJ("戦闘が発生しました！"), "", kNoticeFadeMs))
          return 1;
        m.subStep = 13;
        continue;
      case 13:
        if (!(flags & kMapPhaseSetUp)) {
          m.subStep = 1;
          return 1;
        }
        if (m_pConfirm && m_pConfirm->GetResult(nullptr)) return 1;
        SetSideCommandButtons(1);
        m.subStep = 54;
        continue;
      case 54:
        StartMapFade(m_pEffects, 1, kBattleFadeMs);
        m.subStep = 55;
        continue;
      case 55:
        if (MapFading(m_pEffects)) return 1;
        // Mode 1 sets the retreat links and leaves the targets alone. It runs before
        // FillBattleRequest, which lists the enemy units heading for each neighbour.
        BuildProximityMaps();
        ChooseEnemyMoves(*m_pGameData, m_Settings, m_Grid, m_Proximity, 1, *m_pRandom);
        FillBattleRequest(*m_pGameData, m_Grid, m.cursorX, m.cursorY);
        RequestScene(kBattleScene);
        // Stored before the scene is left, so the return goes on at 56 and does not start the same
        // battle again.
        m.subStep = 56;
        return 1;
      case 56:
        // Back from the battle in a scene made anew: the scan goes on.
        m.cursorX = uint8_t(m.cursorX + 1);
        RebuildHexOccupancy();
        m.subStep = 52;
        continue;
      case 6:
        flags &= ~kMapPhaseSetUp;
        m.subStep = 7;
        continue;
      case 7:
        m.subStep = 0;
        return 0;
      default:
        m.subStep = 0;
        continue;
    }
  }
}

// ---- The enemy phase ----

uint32_t StrategyScene::RunEnemyPhase() {
  // Raises the alert and brings in reinforcements one at a time (1, 34, 35), then renews the enemy
  // modes and plays at most one story event (22, 24). With no alert raise and no event it is over
  // within one frame.
  MapStateRecord& m = *m_pMapState;
  uint32_t& flags = m_Settings.sceneFlags;
  GameData& d = *m_pGameData;
  for (;;) {
    switch (m.subStep) {
      case 0:
        m.flags &= ~kStateInput;
        flags &= ~kMapPhaseSetUp;
        // The player's input stays off all the same, since it needs kStateInput as well, and that
        // was just cleared.
        flags |= kMapPlayerActs;
        SetSideCommandButtons(1);
        m.subStep = 1;
        continue;
      case 1:
        RebuildHexOccupancy();
        m_Placer = ReinforcementPlacer{};
        m.subStep = UpdateAlertLevel(d, m_Settings, m_Grid, kAlertEnemyPhase) ? 34 : 22;
        continue;
      case 34: {
        // The table is opened while the placer is at its start and held over the following frames
        // until Step returns 0. Step accepts a null table.
        if (m_Placer.step == 0) m_pStageTable = OpenStageCsv(d.stage);
        uint8_t placed = kNone;
        const uint32_t busy = m_Placer.Step(d, m_Grid, m_Settings, m_pStageTable.get(), *m_pRandom, &placed);
        if (!busy) {
          m_pStageTable.reset();
          m.subStep = 22;
          continue;
        }
        if (placed == kNone) return 1;
        // Sizes first: PlaceSymbolsInHex sorts the hex by the totals that RefreshUnitSymbols
        // writes.
        RefreshUnitSymbols(1);
        PlaceSymbolsInHex(1, d.enemyUnits[placed].hexX, d.enemyUnits[placed].hexY);
        m_Deadline = plat::ClockMs() + kReinforcementMs;
        m.subStep = 35;
        return 1;
      }
      case 35:
        if (!IsDecisionKey() && int32_t(plat::ClockMs() - m_Deadline) < 0) return 1;
        m.subStep = 34;
        continue;
      case 22: {
        // The grid must hold the new reinforcements before an event is chosen from it. The item
        // weeks advance before the choice, as the choice may reset the weeks held.
        RebuildHexOccupancy();
        RenewEnemyAct(d);
        AdvanceItemWeeks(d);
        const WeeklyEventChoice e = ChooseWeeklyEvent(d, m_Grid, *m_pRandom);
        if (e.kind == WeeklyEvent::kNone) {
          m.subStep = 6;
          continue;
        }
        // The variable is set before the script is requested, so it is in place when the script
        // runs; 0 means there is none to set.
        if (e.variable) SetScriptVar(e.variable, e.value);
        RequestScript(e.program);
        // Counters at 255 are lowered to 200 before this sum is stored. The second sum, in 24,
        // lowers nothing, so the lowering itself does not pass for a change, while one counter
        // going from 200 to 201 does.
        m_EventSum = SumEventCounters(d, 1);
        m.subStep = 24;
        return 1;
      }
      case 24:
        if (IsScriptRequested()) return 1;
        // RunWeekEnd reads this flag and starts the music under the black screen when it is set.
        if (SumEventCounters(d, 0) != m_EventSum) flags |= kMapCountersChanged;
        m.subStep = 6;
        continue;
      case 6:
        m.subStep = 7;
        continue;
      case 7:
        flags &= ~kMapPhaseSetUp;
        m.subStep = 0;
        return 0;
      default:
        m.subStep = 0;
        continue;
    }
  }
}

// ---- Week end, stage clear, game over ----

uint32_t StrategyScene::RunWeekEnd() {
  // The week's bookkeeping is done in sub-step 0, within one frame; the rest is a fade to black
  // and back, with a music start in between if the story counters changed. Each way out returns 1,
  // so StepTurn ends the frame here.
  MapStateRecord& m = *m_pMapState;
  GameData& d = *m_pGameData;
  for (;;) {
    switch (m.subStep) {
      case 0:
        // The count stays at 255 instead of wrapping to 0.
        if (m.week < 255) ++m.week;
        EndPartnershipIfLow();
        std::memcpy(d.itemsWeekStart, d.items, sizeof d.items);
        std::memcpy(d.merchantsWeekStart, d.merchants, sizeof d.merchants);
        RebuildHexOccupancy();
        RunFacilityProduction(d);
        // CheckStageEnd has already set the new phase and sub-step 0; going on to store 71 would
        // start that phase at the wrong sub-step.
        if (CheckStageEnd(d, m_Settings, m_Grid)) return 1;  // takes effect next frame
        m.subStep = 71;
        return 1;
      case 71:
        StartMapFade(m_pEffects, 1, kWeekFadeMs);
        m.subStep = 72;
        return 1;
      case 72:
        if (MapFading(m_pEffects)) return 1;
        if (m_Settings.sceneFlags & kMapCountersChanged) {
          m_Settings.sceneFlags &= ~kMapCountersChanged;
          m.subStep = 73;
        } else {
          m.subStep = 75;
        }
        continue;
      case 73:
        Sound().PlayBGM(2, 1);
        m.subStep = 74;
        return 1;
      case 74:
        // The screen stays black until the music has started; only then does the fade back begin.
        if (!Sound().IsBGMStarted()) return 1;
        m.subStep = 75;
        continue;
      case 75:
        StartMapFade(m_pEffects, 0, kWeekFadeMs);
        m.subStep = 76;
        return 1;
      case 76:
        if (MapFading(m_pEffects)) return 1;
        m.subStep = 6;
        continue;
      case 6:
        m.subStep = 0;
        m.phase = Phase(MapPhase::kWeekStart);
        return 1;  // the new week begins next frame
      default:
        m.subStep = 0;
        continue;
    }
  }
}

// StepTurn ignores the result and ends the frame in any case; the move to kEnding is made in here.
// An unknown sub-step starts again at 0 in the next frame.
uint32_t StrategyScene::RunStageClearPhase() {
  MapStateRecord& m = *m_pMapState;
  switch (m.subStep) {
    case 0:
      if (m_pSystemMenu) m_pSystemMenu->Allow(0);
      [[fallthrough]];
    case 6:
      StartMapFade(m_pEffects, 1, kStageFadeMs);
      m.subStep = 7;
      return 1;
    case 7:
      if (MapFading(m_pEffects)) return 1;
      // The map objects are released only once the screen is black. Phase and sub-step are written
      // after ResetMapState, so the reset cannot undo them.
      ReleaseMapObjects();
      ResetMapState();
      m_Settings.sceneFlags &= ~kMapLoaded;
      m.phase = Phase(MapPhase::kEnding);
      m.subStep = 0;
      return 0;
    default:
      m.subStep = 0;
      return 1;
  }
}

// Requests the script once, then holds in 24 over the frames until the request is no longer
// pending. The final 0 is the sign for StepTurn to request the game-over scene.
uint32_t StrategyScene::RunGameOverPhase() {
  MapStateRecord& m = *m_pMapState;
  for (;;) {
    switch (m.subStep) {
      case 0:
        SetPlayerInput(m, m_Settings.sceneFlags, false);
        SaveAndDisableButtons(m_Buttons, 1, kMapButtons, -1);
        SetSideCommandButtons(1);
        m.subStep = 1;
        continue;
      case 1:
        m.subStep = 22;
        continue;
      case 22:
        RequestScript("GameOver.bin");
        m.subStep = 24;
        return 1;
      case 24:
        if (IsScriptRequested()) return 1;
        m.subStep = 0;
        return 0;
      default:
        m.subStep = 0;
        continue;
    }
  }
}
