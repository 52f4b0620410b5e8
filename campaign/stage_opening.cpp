// The stage's opening (refit, stage table, opening script, briefing,
// fleet organisation, start hex) and ending (ending script, then the
// save scene or the campaign ending), and the mission briefing.
#include <cstring>

#include "campaign/strategy_scene.h"
#include "campaign/turn_rules.h"
#include "panels/unit_panel.h"
#include "panels/ship_status_panel.h"
#include "platform/clock.h"
#include "script/screen_effects.h"
#include "ui/system_menu.h"

namespace {

constexpr uint32_t kSaveScene = 6, kCampaignEndingScene = 11;
constexpr uint32_t kFadeMs = 500, kEndingFadeMs = 1000;
constexpr uint8_t kLastStages[2] = {5, 6};  // "4a", "4b": the campaign ends after them

uint8_t Phase(MapPhase p) { return uint8_t(p); }

}  // namespace

// With no effects object this returns 1 and IsFading() stays false, so the steps that start a fade
// and then wait for it simply go on. The fourth argument picks the direction: 1 covers the screen,
// 0 uncovers it.
uint32_t StrategyScene::FadeToBlack(uint32_t ms) {
  return m_pEffects ? m_pEffects->StartColourFade(0, 0, 0, 1, ms, 0) : 1;
}
uint32_t StrategyScene::FadeFromBlack(uint32_t ms) {
  return m_pEffects ? m_pEffects->StartColourFade(0, 0, 0, 0, ms, 0) : 1;
}
bool StrategyScene::IsFading() const { return m_pEffects && m_pEffects->IsColourFading(); }

// A step machine over the map record's subStep. "continue" runs the next step in the same frame
// and "return 0" waits for the next frame. The opening goes 0, 22, 77 to 83, then 6; a phase other
// than kOpening takes the ending's switch below.
uint32_t StrategyScene::RunOpeningEnding() {
  MapStateRecord& m = *m_pMapState;
  GameData& d = *m_pGameData;
  if (m.phase == Phase(MapPhase::kOpening)) {
    for (;;) {
      switch (m.subStep) {
        case 0:
          RefitPlayerShips(d);
          // A table that cannot be read leaves the previous stage's data.
          LoadStageCsv(d.stage);
          if (m_pSystemMenu) m_pSystemMenu->Allow(1);
          RequestScript("STOpening.bin");
          m.subStep = 22;
          return 0;
        case 22:
          if (IsScriptRequested()) return 0;
          // RunMissionBriefing() keeps its place in m_SecondaryStep, so it has to be at 0 before
          // step 81 first calls it.
          m_SecondaryStep = 0;
          m.subStep = 77;
          continue;
        case 77:
          FadeToBlack(kFadeMs);
          m.subStep = 78;
          return 0;
        case 78:
          if (IsFading()) return 0;
          // Loaded only once the fade has finished, so the map is built behind black. The buttons
          // are then disabled for the briefing; -1 exempts none of them.
          LoadStrategyMap();
          SaveAndDisableButtons(m_Buttons, 1, kMapButtons, -1);
          m.subStep = 79;
          return 0;
        case 79:
          Sound().PlayBGM(2, 1);
          m.subStep = 80;
          return 0;
        case 80:
          if (!Sound().IsBGMStarted()) return 0;
          m.subStep = 81;
          continue;
        case 81:
          if (RunMissionBriefing()) return 0;
          m.subStep = 82;
          continue;
        case 82:
          // Release must come before the reset, which only nulls the pointers and would leak the
          // objects. The release also clears kMapLoaded; without that, LoadStrategyMap() in step
          // 83 would return at once.
          ReleaseMapObjects();
          ResetMapState();
          m.subStep = 83;
          continue;
        case 83:
          if (RunFleetOrganisation()) return 0;
          for (UnitRecord& u : d.ownUnits) {
            // Units marked absent keep their old position. The others get the start hex as both
            // position and target, so none begins the stage with a move pending. This precedes the
            // reload, so the map is built on the new positions.
            if (u.absent == 1) continue;
            u.hexX = u.targetX = m.startX;
            u.hexY = u.targetY = m.startY;
            u.lastLink = 0;
            u.withdrew = 0;
          }
          LoadStrategyMap();
          m.subStep = 6;
          continue;
        case 6:
          if (m_pSystemMenu) m_pSystemMenu->Allow(0);
          m.phase = Phase(MapPhase::kMapStart);
          // StartMapPhase() takes kMapStart here as the sign of a stage opening: it skips its
          // music steps, since the BGM already plays, and goes on to the week start.
          m_ResumePhase = Phase(MapPhase::kMapStart);
          m.subStep = 0;
          return 0;
        default:
          m.subStep = 0;
          continue;
      }
    }
  }
  // The ending.
  switch (m.subStep) {
    case 0:
      if (m_pSystemMenu) m_pSystemMenu->Allow(1);
      FadeFromBlack(0);
      m.subStep = 1;
      return 0;
    case 1:
      RequestScript("STEnding.bin");
      m.subStep = 22;
      return 0;
    case 22:
      if (IsScriptRequested()) return 0;
      [[fallthrough]];
    case 6:
      if (m_pSystemMenu) m_pSystemMenu->Allow(0);
      FadeToBlack(kEndingFadeMs);
      m.subStep = 7;
      return 0;
    case 7:
      if (IsFading()) return 0;
      // The next map scene's OneTimeSceneInit() finds kNewStage, clears the record and starts the
      // opening.
      m.phase = Phase(MapPhase::kNewStage);
      m.subStep = 0;
      if (d.stage != kLastStages[0] && d.stage != kLastStages[1]) {
        // Stage 3 with nextStage 4 becomes 4 before the save scene is requested, so that scene
        // finds the new stage. Stages 5 and 6 keep their number and go to scene 11.
        d.stage = d.nextStage;
        RequestScene(kSaveScene);
      } else {
        RequestScene(kCampaignEndingScene);
      }
      m.subStep = 100;  // nothing more until the scene changes
      return 0;
    case 100:
      return 0;
    default:
      m.subStep = 0;
      return 0;
  }
}

// Returns 1 while the briefing runs and 0 once it is over, so the caller repeats the call each
// frame. From the opening the screen is already black on entry and stays black on exit, because
// the map is then released; otherwise the briefing does its own fades.
uint32_t StrategyScene::RunMissionBriefing() {
  const bool opening = m_pMapState->phase == Phase(MapPhase::kOpening);
  uint32_t& flags = m_Settings.sceneFlags;
  switch (m_SecondaryStep) {
    case 0:
      if (!opening) FadeToBlack(kFadeMs);
      m_SecondaryStep = 1;
      return 1;
    case 1:
      if (IsFading()) return 1;
      flags |= kMapBriefingView;
      // The calls with 1 from here on put the map's looks away; step 7 repeats them with 0 to
      // bring them back.
      SaveAllHexLooks(1, 1);
      PaintFacilityMarks(1);
      HideUnitSymbols(1);
      if (m_pUnitPanel) m_pUnitPanel->Select(-1);
      m_SupplyMarker.flags |= kLookHidden | kLookDirty;
      SaveUnitPanelStates(1);
      HideRouteLines(1);
      FadeFromBlack(kFadeMs);
      for (uint32_t f = 0; f < kFacilityCount; ++f) {
        // Written for every facility, shown or not, so marks from an earlier briefing cannot
        // reopen a panel that was closed this time.
        m_bBriefingHidPanel[f] = m_bFacilityPanelShown[f];
        if (m_bFacilityPanelShown[f]) ShowFacilityPanel(f, 0);
      }
      m_SecondaryStep = 2;
      return 1;
    case 2:
      if (IsFading()) return 1;
      m_SecondaryStep = 36;
      [[fallthrough]];
    case 36:
      // A result of 0 leads to step 37, which waits until the side panel is no longer busy;
      // otherwise the script is requested next frame.
      m_SecondaryStep = ShowSidePanel(3) == 0 ? 37 : 3;
      return 1;
    case 37:
      if (IsSidePanelBusy()) return 1;
      m_SecondaryStep = 3;
      [[fallthrough]];
    case 3:
      RequestScript("STMission.bin");
      m_SecondaryStep = 22;
      return 1;
    case 22:
      if (IsScriptRequested()) return 1;
      m_SecondaryStep = ShowSidePanel(0) == 0 && m_pSideMenu ? 38 : 6;
      return 1;
    case 38:
      if (IsSidePanelBusy()) return 1;
      m_SecondaryStep = 6;
      [[fallthrough]];
    case 6:
      FadeToBlack(kFadeMs);
      m_SecondaryStep = 7;
      return 1;
    case 7:
      if (IsFading()) return 1;
      SaveAllHexLooks(0, 0);
      PaintFacilityMarks(0);
      HideUnitSymbols(0);
      // The range check keeps kNone, meaning no selection, from being passed on as a unit index.
      if (m_pUnitPanel && m_SelectedUnit < kOwnUnitCount) m_pUnitPanel->Select(m_SelectedUnit);
      m_SupplyMarker.flags &= uint16_t(~kLookHidden);
      m_SupplyMarker.flags |= kLookDirty;
      SaveUnitPanelStates(0);
      HideRouteLines(0);
      flags &= ~kMapBriefingView;
      if (!opening) {
        RestartBlinkClock(0);
        // The next blink is put a full period ahead: at clock 10000 with a period of 500 it falls
        // at 10500, not at a time that passed during the briefing.
        if (m_pUnitPanel) m_pUnitPanel->m_NextBlink = plat::ClockMs() + m_pUnitPanel->m_BlinkPeriod;
        FadeFromBlack(kFadeMs);
        for (uint32_t f = 0; f < kFacilityCount; ++f)
          if (m_bBriefingHidPanel[f]) ShowFacilityPanel(f, 1);
      }
      m_SecondaryStep = 8;
      return 1;
    case 8:
      if (IsFading()) return 1;
      [[fallthrough]];
    default:
      // Back to 0 for the next briefing, and for StartMapPhase(), which counts in the same member.
      m_SecondaryStep = 0;
      return 0;
  }
}

// The fleet organiser's screen, faded in and out around the player's
// organisation.
uint32_t StrategyScene::RunFleetOrganisation() { return m_pGameData ? m_Fleet.Step(*this, *m_pGameData) : 0; }
