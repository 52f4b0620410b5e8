// The supply phase of the weekly turn (phase 7): the player's supply level
// chosen on the side panel's four buttons, the transfer shown a unit a
// frame, the refill of the supply ships from the facilities after a
// second question, then the enemy side at once. Only the sub-step and the
// level are stored; a scene made anew in the middle goes back to the
// set-up and searches again.
#include "campaign/strategy_scene.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "panels/unit_panel.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "scene/confirm_dialog.h"
#include "ui/button.h"
#include "ui/slide_panel.h"

namespace {

// Milliseconds the marks stay up after a level is clicked, and again after a transfer has ended,
// unless the decision key cuts the wait short.
constexpr uint32_t kSupplyWaitMs = 1000;
constexpr uint32_t kMarkerSlideMs = kSlideMs;
constexpr float kMarkerDepth = 0.113f;
constexpr uint32_t kAskFadeMs = 250;
constexpr uint32_t kClickSound = 5, kClickChannel = 2;
constexpr uint32_t kTopLevel = kSupplyLevels - 1;

bool Present(const UnitRecord& u) { return u.absent != 1; }

}  // namespace

// ---- Marks and the marker ----

void StrategyScene::ClearSupplyMarks() {
  if (m_pUnitPanel)
    for (uint32_t i = 0; i < kOwnUnitCount; ++i) m_pUnitPanel->SetSlotState(int32_t(i), kUnitSlotNormal);
  BlinkAllHexes(0);
  for (uint32_t f = 0; f < kFacilityCount; ++f) ShowFacilityPanel(f, 0);
}

// Returns 1 or 0, not the count of hexes. For the player the old marks go before the search, so a
// level that finds nothing leaves the map unmarked. The enemy's search touches no marks, since
// nothing of it is shown.
uint32_t StrategyScene::FindSupplyHexes(uint32_t level, uint32_t side) {
  if (!m_pGameData) return 0;
  const bool player = side == kSupplySidePlayer;
  if (player) {
    if (m_pUnitPanel)
      for (uint32_t i = 0; i < kOwnUnitCount; ++i) m_pUnitPanel->SetSlotState(int32_t(i), kUnitSlotNormal);
    for (uint32_t f = 0; f < kFacilityCount; ++f) ShowFacilityPanel(f, 0);
    BlinkAllHexes(0);
  }
  // The leading :: reaches the free function of the supply rules; without it the name would
  // resolve to this member, which hides it.
  const uint32_t n = ::FindSupplyHexes(*m_pGameData, m_Grid, level, side, m_SupplyCells);
  if (!player || n == 0) return n ? 1 : 0;
  MarkSupplyCells();
  return 1;
}

// Unlike FindSupplyHexes, this does not take old marks away first. It relies on the supply
// transfer, or a supply search that found nothing, having cleared them.
uint32_t StrategyScene::FindRefillHexes(uint32_t side) {
  if (!m_pGameData) return 0;
  const uint32_t n = ::FindRefillHexes(*m_pGameData, m_Grid, side, m_SupplyCells);
  if (side != kSupplySidePlayer || n == 0) return n ? 1 : 0;
  // Marked as the supply marks, the units with a hold to fill flashing.
  MarkSupplyCells();
  return 1;
}

void StrategyScene::MarkSupplyCells() {
  for (uint32_t i = 0; i < m_SupplyCells.count && i < kSupplyCells; ++i) {
    const SupplyCell& c = m_SupplyCells.cells[i];
    SetHexBlink(c.x, c.y, 1);
    if (m_pUnitPanel)
      for (uint32_t u = 0; u < kOwnUnitCount; ++u)
        if (c.shortUnits & (1u << u)) m_pUnitPanel->SetSlotState(int32_t(u), kUnitSlotFlashing);
    // A cell without a facility of the side holds kNone here, which the range test leaves out.
    if (c.facility < kFacilityCount) ShowFacilityPanel(c.facility, 1);
  }
  // Hexes and unit slots flash in step.
  const uint32_t now = plat::ClockMs();
  // Both clocks start from the same reading. Two separate calls of ClockMs could differ by a few
  // milliseconds and let hexes and slots drift apart.
  RestartBlinkClock(now);
  if (m_pUnitPanel) m_pUnitPanel->m_NextBlink = now + m_pUnitPanel->m_BlinkPeriod;
}

// Reads the button's present position, so the result follows the side panel while it slides. The
// menu's layout constants stand in when the button has not been built. Either out pointer may be
// null.
void StrategyScene::GetSupplyButtonPosition(uint32_t level, float* x, float* y) {
  if (level > kTopLevel) level = kTopLevel;
  float bx = kSlideMenuButtonInX, by = kSlideMenuButtonY0 + kSlideMenuButtonStep * float(level), bz = 0;
  if (Button* b = m_Buttons[kFirstSupplyButton + level].pButton) b->GetPosition(&bx, &by, &bz);
  if (x) *x = bx;
  if (y) *y = by;
}

void StrategyScene::SetSupplyLevel(uint32_t level, uint32_t immediate) {
  if (!m_pMapState) return;
  if (level > kTopLevel) level = kTopLevel;
  const uint32_t old = m_pMapState->supplyLevel;
  m_pMapState->supplyLevel = uint8_t(level);
  if (immediate) {
    // Nothing moves here: UpdateSupplyMarker places the sprite on its next pass. While the marker
    // is hidden the request stays pending until it is shown.
    m_MarkerMotion = kMarkerSnap;
    return;
  }
  // Choosing the level already set neither slides nor sounds; the marker is in place.
  if (old == level) return;
  float x = 0, y = 0, z = 0;
  if (m_SupplyMarker.pSprite) m_SupplyMarker.pSprite->GetPosition(&x, &y, &z);
  float tx = 0, ty = 0;
  GetSupplyButtonPosition(level, &tx, &ty);
  m_MarkerStartY = y;
  // Pixels a millisecond, signed. If the slide took 300 ms, going from y 200 to y 260 would give
  // 0.2, and going back up would give -0.2.
  m_MarkerStep = (ty - y) / float(kMarkerSlideMs);
  m_MarkerEnd = plat::ClockMs() + kMarkerSlideMs;
  m_MarkerMotion = kMarkerSlide;
  Sound().PlaySE(kClickSound, kClickChannel);
}

void StrategyScene::ShowSupplyMarker(uint32_t show) {
  if (show)
    m_SupplyMarker.flags = uint16_t((m_SupplyMarker.flags & ~kLookHidden) | kLookVisible | kLookDirty);
  else
    m_SupplyMarker.flags |= kLookHidden | kLookDirty;
}

// Runs once a frame and carries out the motion that SetSupplyLevel asked for. A hidden marker
// returns early with its motion kept.
void StrategyScene::UpdateSupplyMarker() {
  UpdateSymbolLook(m_SupplyMarker, 255, 255, 255, 255);
  Sprite* s = m_SupplyMarker.pSprite;
  if (!s || !s->IsShown() || !m_pMapState) return;
  float x = 0, y = 0;
  switch (m_MarkerMotion) {
    case kMarkerSnap:
      GetSupplyButtonPosition(m_pMapState->supplyLevel, &x, &y);
      s->SetPosition(x, y, kMarkerDepth);
      m_MarkerMotion = kMarkerStill;
      break;
    case kMarkerSlide: {
      // Only x is taken from the button. The height comes from the stored start and step, so the
      // slide stays even from frame to frame.
      GetSupplyButtonPosition(m_pMapState->supplyLevel, &x, nullptr);
      // The unsigned difference read as signed stays right when the millisecond clock wraps round.
      const int32_t left = int32_t(m_MarkerEnd - m_Now);
      if (left > 0) {
        y = m_MarkerStartY + m_MarkerStep * float(int32_t(kMarkerSlideMs) - left);
      } else {
        // A late frame would overshoot if the real elapsed time were used, so the end is computed
        // from exactly the full slide length.
        y = m_MarkerStartY + float(kMarkerSlideMs) * m_MarkerStep;
        m_MarkerMotion = kMarkerStill;
      }
      s->SetPosition(x, y, kMarkerDepth);
      break;
    }
    default:
      break;
  }
}

// Switches the four level buttons on or off, leaving out the one with index except; -1 matches no
// button and so spares none.
void StrategyScene::SetSupplyButtons(uint32_t ready, int32_t except) {
  for (uint32_t i = 0; i < kSupplyLevels; ++i) {
    Button* b = m_Buttons[kFirstSupplyButton + i].pButton;
    if (!b || int32_t(i) == except) continue;
    if (ready)
      ActivateButtons(&b, 1);
    else
      DeactivateButtons(&b, 1, -1);
  }
}

// ---- Transfers on the secondary step ----

uint32_t StrategyScene::StepSupplyTransfer(uint32_t side) {
  // Called once a frame until it returns 0. Step 0 shares out the supplies, 22 moves them a unit
  // at a time, 7 holds the result on screen for the player, and 6 cleans up. The cells must have
  // been filled by FindSupplyHexes beforehand.
  const bool player = side == kSupplySidePlayer;
  switch (m_SecondaryStep) {
    case 0:
      SetUpSupplyTransfer(m_SupplyCells, *m_pRandom);
      m_SecondaryStep = 22;
      return 1;
    case 22: {
      const bool moved = StepSupplyFrame(m_SupplyCells);
      if (player) RefreshUnitSymbols(0);
      if (moved) return 1;
      if (!player) {
        m_SecondaryStep = 6;
        return 1;
      }
      // The hold starts when a frame moved nothing. The enemy side skips it and goes straight to
      // the clean-up.
      m_Deadline = plat::ClockMs() + kSupplyWaitMs;
      m_SecondaryStep = 7;
      return 1;
    }
    case 7:
      if (!IsDecisionKey() && int32_t(plat::ClockMs() - m_Deadline) < 0) return 1;
      m_SecondaryStep = 6;
      [[fallthrough]];
    case 6:
    default:
      if (player)
        ClearSupplyMarks();
      else
        RefreshUnitSymbols(1);
      // The step is shared with StepRefillTransfer and must be back at 0, or the next transfer
      // would start without its set-up.
      m_SecondaryStep = 0;
      return 0;
  }
}

// Works as StepSupplyTransfer does, but the first units already move in the frame of the set-up,
// and step 6 does both the waiting and the cleaning up.
uint32_t StrategyScene::StepRefillTransfer(uint32_t side) {
  const bool player = side == kSupplySidePlayer;
  switch (m_SecondaryStep) {
    case 0:
      SetUpRefillTransfer(m_SupplyCells, *m_pRandom);
      m_SecondaryStep = 22;
      [[fallthrough]];
    case 22: {
      const bool moved = StepRefillFrame(m_SupplyCells);
      if (player) RefreshUnitSymbols(0);
      if (moved) return 1;
      if (player) m_Deadline = plat::ClockMs() + kSupplyWaitMs;
      m_SecondaryStep = 6;
      [[fallthrough]];
    }
    case 6:
    default:
      if (!player) {
        RefreshUnitSymbols(1);
      } else {
        // While waiting the step stays at 6 and the deadline is not set again, so the second runs
        // out as it should.
        if (!IsDecisionKey() && int32_t(plat::ClockMs() - m_Deadline) < 0) return 1;
        ClearSupplyMarks();
      }
      m_SecondaryStep = 0;
      return 0;
  }
}

// ---- The phase ----

uint32_t StrategyScene::RunSupplyPhase() {
  // Called once a frame; 1 means busy, 0 done. In the switch, continue enters the next sub-step
  // within the same frame, while return 1 lets a frame pass. The numbers do not follow the running
  // order, and since they are stored in saves they must keep their meaning. The full way is 57,
  // 36, 37, 58 to 63, 12, 13, 16, 17, 64, 38, then the refill at 65, 14, 15, 66, and the end at 6
  // and 7.
  MapStateRecord& m = *m_pMapState;
  uint32_t& flags = m_Settings.sceneFlags;
  if (!m_pGameData) {
    m.subStep = 0;
    return 0;
  }
  GameData& d = *m_pGameData;
  // A damaged save may hold any level: it counts as the top one.
  if (m.supplyLevel > kTopLevel) m.supplyLevel = uint8_t(kTopLevel);
  for (;;) {
    switch (m.subStep) {
      case 0:
        flags |= kMapPhaseSetUp;
        m.subStep = 1;
        [[fallthrough]];
      case 1:
        // A stored 1 (saved in the frame it was set) continues as the set-up.
        m.subStep = 57;
        continue;
      case 57: {
        m.flags &= ~kStateInput;
        flags &= ~kMapPlayerActs;
        flags |= kMapPanelsKept | kMapPhaseSetUp;
        // The searches reach units through the hexes, so the occupancy has to be brought up to
        // date before them.
        RebuildHexOccupancy();
        // Level 0 only tells whether anything could be supplied at all.
        if (!FindSupplyHexes(0, kSupplySidePlayer)) {
          // No hex has both a shortage and matching cargo, so the level question is dropped and
          // the refill comes next.
          m.subStep = 65;
          continue;
        }
        SetSupplyButtons(0, -1);
        // The search above has just set the short units' slots flashing, so the first flashing one
        // is selected. Failing that, the first present unit is taken.
        uint32_t pick = kNone;
        for (uint32_t i = 0; i < kOwnUnitCount && pick == kNone; ++i)
          if (Present(d.ownUnits[i]) && m_pUnitPanel && m_pUnitPanel->Slot(i).state == kUnitSlotFlashing) pick = i;
        for (uint32_t i = 0; i < kOwnUnitCount && pick == kNone; ++i)
          if (Present(d.ownUnits[i])) pick = i;
        m_SelectedUnit = uint8_t(pick);
        if (m_pUnitPanel && pick < kOwnUnitCount) m_pUnitPanel->Select(int32_t(pick));
        m.subStep = 36;
        continue;
      }
      case 36:
        ShowSidePanel(2);
        m.subStep = 37;
        return 1;
      case 37:
        ShowSupplyMarker(1);
        // Repeated in each frame of the slide, because the buttons move with the panel and the
        // marker has to be snapped onto its button again.
        SetSupplyLevel(m.supplyLevel, 1);
        if (IsSidePanelBusy()) return 1;
        m.subStep = 58;
        continue;
      case 58:
        SetPhaseMessage(plat::SJ("補給の設定を行って下さい。"), "", "");
        m.subStep = 59;
        continue;
      case 59:
        if (RunPhaseMessage()) return 1;
        m.subStep = 60;
        continue;
      case 60:
        SetSideCommandButtons(0);
        SetSupplyButtons(1, -1);
        m.flags |= kStateInput;
        flags |= kMapPlayerActs;
        m.subStep = 61;
        continue;
      case 61: {
        // The set-up flag belongs to the scene and not to the map state. A scene made anew at this
        // sub-step lacks it, along with the found cells and the panel, and so starts over at 57.
        // The same test guards the later sub-steps that wait for the player.
        if (!(flags & kMapPhaseSetUp)) {
          m.subStep = 57;
          continue;
        }
        PollUnitPick();
        Button* buttons[kSupplyLevels] = {};
        for (uint32_t i = 0; i < kSupplyLevels; ++i) buttons[i] = m_Buttons[kFirstSupplyButton + i].pButton;
        const bool up = NQ_GetKey(dik::kUp, kInputPressed), down = NQ_GetKey(dik::kDown, kInputPressed);
        if (up || down) {
          const int32_t hovered = FindHoveredButton(buttons, kSupplyLevels);
          uint32_t target = m.supplyLevel;
          // The keys move the mouse to the neighbouring button and wrap round: up from button 0
          // goes to 3, down from 3 to 0. With no button hovered the mouse goes to the current
          // level's button. The level itself changes only with a click.
          if (hovered >= 0)
            target = up ? (hovered == 0 ? kTopLevel : uint32_t(hovered) - 1)
                        : (uint32_t(hovered) == kTopLevel ? 0 : uint32_t(hovered) + 1);
          float x = 0, y = 0;
          GetSupplyButtonPosition(target, &x, &y);
          NQ_SetMousePos(int32_t(x), int32_t(y), 1);
        }
        const int32_t clicked = FindClickedButton(buttons, kSupplyLevels);
        if (clicked < 0) return 1;
        m.flags &= ~kStateInput;
        flags &= ~kMapPlayerActs;
        SetSideCommandButtons(1);
        // The clicked button is left out here because sub-step 62 still waits for its m_bBusy to
        // end; it is switched off there with the others.
        SetSupplyButtons(0, clicked);
        m_ClickedSupply = uint8_t(clicked);
        SetSupplyLevel(uint32_t(clicked), 0);
        // This replaces the marks of the broad level 0 search by those of the chosen level.
        m_SupplyFound = FindSupplyHexes(uint32_t(clicked), kSupplySidePlayer);
        // The second counts from the click, so the marker's slide in 62 uses up part of the wait
        // in 63.
        m_Deadline = plat::ClockMs() + kSupplyWaitMs;
        m.subStep = 62;
        return 1;
      }
      case 62: {
        Button* b = m_Buttons[kFirstSupplyButton + (m_ClickedSupply & 3)].pButton;
        if (b && b->m_bBusy) return 1;
        if (!IsDecisionKey() && m_MarkerMotion == kMarkerSlide) return 1;
        // The decision key may have cut the slide short; snapping puts the marker where it would
        // have ended.
        SetSupplyLevel(m.supplyLevel, 1);
        SetSupplyButtons(0, -1);
        m.subStep = 63;
        return 1;
      }
      case 63:
        if (!IsDecisionKey() && int32_t(plat::ClockMs() - m_Deadline) < 0) return 1;
        m.subStep = 12;
        continue;
      case 12:
        if (!(flags & kMapPhaseSetUp)) {
          m.subStep = 57;
          continue;
        }
        SetSideCommandButtons(0);
        if (!m_pConfirm || !m_pConfirm->Open3(kDialogYesNoAlt, 0, plat::SJ("この設定で補給を行います。"),
                                              plat::SJ("よろしいですか？"), "", kAskFadeMs))
          return 1;  // asked again next frame
        m.subStep = 13;
        return 1;
      case 13: {
        if (!(flags & kMapPhaseSetUp)) {
          m.subStep = 57;
          continue;
        }
        int32_t answer = -1;
        if (m_pConfirm && m_pConfirm->GetResult(&answer)) return 1;
        // Answer 0 is yes. Anything else, a missing dialog included, goes back to the choice with
        // the level kept.
        if (answer != 0) {
          m.subStep = 60;
          continue;
        }
        // The top level has factor 0 and supplies nobody. With nothing to move, the message is
        // skipped; 64 still runs, and its clean-up clears the marks.
        if (m.supplyLevel >= kTopLevel || !m_SupplyFound) {
          m.subStep = 64;
          continue;
        }
        SetSideCommandButtons(1);
        m.subStep = 16;
        continue;
      }
      case 16:
        SetPhaseMessage(plat::SJ("補給を実行します。"), "", "");
        m.subStep = 17;
        continue;
      case 17:
        if (!(flags & kMapPhaseSetUp)) {
          m.subStep = 57;
          continue;
        }
        if (RunPhaseMessage()) return 1;
        m.subStep = 64;
        continue;
      case 64:
        if (StepSupplyTransfer(kSupplySidePlayer)) return 1;
        m_PreviousUnit = m_SelectedUnit;
        m_SelectedUnit = kNone;
        if (m_pUnitPanel) m_pUnitPanel->Select(-1);
        ShowSidePanel(0);
        m.subStep = 38;
        return 1;
      case 38:
        // As the panel slides out the marker is kept on its button, and it is hidden only when the
        // panel has stopped.
        SetSupplyLevel(m.supplyLevel, 1);
        if (IsSidePanelBusy()) return 1;
        ShowSupplyMarker(0);
        m.subStep = 65;
        continue;
      case 65:
        // Set again because a scene made anew can enter here directly; without the flag, 15 would
        // send it back to 65 for ever.
        flags |= kMapPhaseSetUp | kMapPanelsKept;
        RebuildHexOccupancy();
        if (!FindRefillHexes(kSupplySidePlayer)) {
          m.subStep = 6;
          continue;
        }
        m.flags |= kStateInput;
        flags |= kMapPlayerActs;
        m.subStep = 14;
        continue;
      case 14:
        SetSideCommandButtons(0);
        if (!m_pConfirm || !m_pConfirm->Open3(kDialogYesNoAlt, 0, plat::SJ("施設から補給艦に、資材を補充します。"),
                                              plat::SJ("よろしいですか？"), "", kAskFadeMs))
          return 1;
        m.subStep = 15;
        return 1;
      case 15: {
        if (!(flags & kMapPhaseSetUp)) {
          m.subStep = 65;
          continue;
        }
        int32_t answer = -1;
        if (m_pConfirm && m_pConfirm->GetResult(&answer)) return 1;
        if (answer == 0) {
          m.subStep = 66;
          continue;
        }
        if (m_pUnitPanel)
          for (uint32_t i = 0; i < kOwnUnitCount; ++i) m_pUnitPanel->SetSlotState(int32_t(i), kUnitSlotNormal);
        BlinkAllHexes(0);
        m.subStep = 6;
        continue;
      }
      case 66:
        if (StepRefillTransfer(kSupplySidePlayer)) return 1;
        m.subStep = 6;
        continue;
      case 6:
        // All ways through the player's part meet here, so input, flags, buttons and marker are
        // put back whatever was skipped before.
        m.flags &= ~kStateInput;
        flags &= ~(kMapPlayerActs | kMapPanelsKept | kMapPhaseSetUp);
        SetSupplyButtons(0, -1);
        for (uint32_t i = 0; i < kSupplyLevels; ++i)
          if (Button* b = m_Buttons[kFirstSupplyButton + i].pButton) b->Show(0);
        ShowSupplyMarker(0);
        m.subStep = 7;
        continue;
      case 7:
        RebuildHexOccupancy();
        // The enemy's supply and refill run to their end within this frame. They reuse the
        // player's table, which is no longer needed by now.
        RunEnemySupply(d, m_Grid, m_SupplyCells, *m_pRandom);
        RefreshUnitSymbols(1);
        m.subStep = 0;
        return 0;
      default:
        // A sub-step no step names (a damaged save): the set-up again.
        m.subStep = 57;
        continue;
    }
  }
}
