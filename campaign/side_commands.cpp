// The side commands of the strategic map (save F6, unit organisation F3,
// items F7, briefing F8), the sliding side panel, the phase message box
// and the movement phase's unit selection and destination.
#include <cstdio>
#include <cstring>
#include <new>

#include "campaign/item_use_window.h"
#include "campaign/strategy_scene.h"
#include "engine/input.h"
#include "engine/sound_system.h"
#include "engine/sprite.h"
#include "panels/save_load_panel.h"
#include "panels/unit_panel.h"
#include "platform/clock.h"
#include "scene/confirm_dialog.h"
#include "script/face_window.h"
#include "script/screen_effects.h"
#include "script/message_window.h"
#include "ui/button.h"
#include "ui/slide_panel.h"
#include "ui/system_menu.h"

namespace {

constexpr uint8_t kKeyF3 = 0x3D, kKeyF6 = 0x40, kKeyF7 = 0x41, kKeyF8 = 0x42;
// Record numbers in m_Buttons, matching the order of the button table in the map view.
constexpr uint32_t kSaveButton = 1, kOrganiseButton = 2, kItemButton = 3, kBriefingButton = 4;
constexpr uint32_t kSaveMusic = 3, kItemMusic = 9, kMapMusic = 2;
constexpr float kSidePanelDepth = 0.109f;
// A selected symbol is moved by the front step, and its route line stays a hair behind it at
// either depth.
constexpr float kFrontStep = 0.01f, kLineBehind = 0.00001f;

// Side panel headers {w, h, x, y}: movement, supply, briefing; the
// alternate header sits 127 px to the right of each.
constexpr UiRect kHeaderRects[6] = {
    {127, 94, 240, 208}, {127, 94, 367, 208}, {127, 208, 240, 0},
    {127, 208, 367, 0},  {127, 34, 240, 302}, {127, 34, 367, 302},
};

bool Usable(const UnitRecord& u) { return u.absent != 1 && !u.withdrew; }

}  // namespace

// ---- Buttons ----

void StrategyScene::SetSideCommandButtons(uint32_t off) {
  for (uint32_t i = kFirstSideButton; i < kFirstSideButton + 4; ++i) {
    Button* b = m_Buttons[i].pButton;
    if (!b) continue;
    // The organisation needs a unit, so its button stays off without a valid selection even when
    // the others are switched on.
    if (off || (i == kOrganiseButton && m_SelectedUnit >= kOwnUnitCount))
      DeactivateButtons(&b, 1, -1);
    else
      ActivateButtons(&b, 1);
  }
}

// Makes a key act like a click: the mouse is moved to the button, the press is forced and the
// button is stepped at once. A button that is missing, disabled or not ready gives the failure
// code and the mouse stays put.
uint32_t StrategyScene::PressButton(uint32_t record) {
  Button* b = record < kMapButtons ? m_Buttons[record].pButton : nullptr;
  if (!b || b->m_State != kButtonReady || !b->m_bEnabled) return 0x80004005;
  float x = 0, y = 0, z = 0;
  b->GetPosition(&x, &y, &z);
  NQ_SetMousePos(int32_t(x), int32_t(y), 1);
  b->m_bForcedPress = 1;
  b->FrameMove();
  return 0;
}

// ---- Side panel ----

int32_t StrategyScene::ShowSidePanel(uint32_t kind) {
  // Kinds 1 to 3 build a new panel for movement, supply or briefing and slide it; kind 0 toggles
  // the present one. The result is 0 on success, -1 or -2 for a failed header sprite, -3 for the
  // menu and -4 for the slide. A kind above 3 does nothing and returns 0.
  if (kind > 3) return 0;
  if (kind == 0) {
    if (!m_pSideMenu) return 0;
    m_bSidePanelOut = !m_bSidePanelOut;
    return ToggleSlideMenu(m_pSideMenu, 0) ? 0 : -4;
  }
  for (Sprite*& s : m_pSideHeaders) {
    delete s;
    s = nullptr;
  }
  for (uint32_t i = 0; i < 2; ++i) {
    // Headers come in pairs, so kind 2 uses rectangles 2 and 3.
    const uint32_t rect = (kind - 1) * 2 + i;
    const UiRect& r = kHeaderRects[rect];
    Sprite* s = new (std::nothrow) Sprite(m_pGraph, r.width, r.height, 0, 0);
    if (!s) return -1 - int32_t(i);
    float uv[8];
    GetRectUV(AtlasSheet(), kHeaderRects, 6, rect, uv, nullptr, nullptr, nullptr);
    if (m_pAtlas) s->SetTexture(m_pAtlas);
    s->SetUV(uv[0], uv[1], uv[2], uv[3], uv[4], uv[5], uv[6], uv[7]);
    s->SetScale(1, 1);
    s->SetColour(0xFFFFFFFF);
    s->Show(0);
    m_pSideHeaders[i] = s;
  }
  SlideMenuDesc desc;
  desc.pHeader = m_pSideHeaders[0];
  desc.pAltHeader = m_pSideHeaders[1];
  // Kind 3 adds no buttons; the briefing panel is made of its headers.
  if (kind == 1) {
    desc.pButtons[0] = m_Buttons[kMoveButton].pButton;
    desc.count = 1;
  } else if (kind == 2) {
    for (uint32_t i = 0; i < 4; ++i) desc.pButtons[i] = m_Buttons[kFirstSupplyButton + i].pButton;
    desc.count = 4;
  }
  DestroySlideMenu(m_pSideMenu);
  m_bSidePanelOut = 1;
  m_pSideMenu = CreateSlideMenu(&desc, kSidePanelDepth);
  if (!m_pSideMenu) return -3;
  return ToggleSlideMenu(m_pSideMenu, 0) ? 0 : -4;
}

uint32_t StrategyScene::IsSidePanelBusy() {
  // Asking also moves the slide on, so a state that waits on this function drives the animation by
  // calling it. A busy map button counts as busy too, even with no menu.
  uint32_t busy = m_pSideMenu ? AnimateSlideMenu(m_pSideMenu, 0) : 0;
  for (MapButton& b : m_Buttons)
    if (b.pButton && b.pButton->m_bBusy) busy = 1;
  return busy;
}

// Frees what a turn may have left open. The pointers are cleared as well, so a repeated call or a
// later frame finds nothing to use.
void StrategyScene::ReleaseTurnObjects() {
  DestroySlideMenu(m_pSideMenu);
  m_pSideMenu = nullptr;
  for (Sprite*& s : m_pSideHeaders) {
    delete s;
    s = nullptr;
  }
  m_bSidePanelOut = 0;
  if (m_pSaveLoad) {
    DestroySaveLoadPanel(m_pSaveLoad);
    m_pSaveLoad = nullptr;
  }
  DestroyItemUseWindow(m_pItemWindow);
  m_pItemWindow = nullptr;
}

void StrategyScene::FrameMoveTurnObjects() {
  // The slide is stepped only while it is under way; the sprites and open windows move on each
  // call.
  if (m_pSideMenu && m_pSideMenu->animating) AnimateSlideMenu(m_pSideMenu, 0);
  for (Sprite* s : m_pSideHeaders)
    if (s) s->FrameMove();
  if (m_pSaveLoad) m_pSaveLoad->FrameMove();
  if (m_pItemWindow) m_pItemWindow->FrameMove();
}

void StrategyScene::RenderTurnObjects() {
  for (Sprite* s : m_pSideHeaders)
    if (s) s->Render();
  if (m_pSaveLoad) m_pSaveLoad->Render();
  if (m_pItemWindow) m_pItemWindow->Render();
}

// ---- Phase messages ----

uint32_t StrategyScene::SetPhaseMessage(const char* a, const char* b, const char* c) {
  const char* lines[3] = {a, b, c};
  for (uint32_t i = 0; i < 3; ++i) std::snprintf(m_szNotice[i], sizeof m_szNotice[i], "%s", lines[i] ? lines[i] : "");
  if (m_pMessage)
    for (uint32_t i = 0; i < 3; ++i) {
      m_pMessage->SetLine(2 * i, 2, 208, 476 + 36.0f * float(i), 2);
      m_pMessage->SetLine(2 * i + 1, 0, 208, 464 + 36.0f * float(i), 1);
    }
  return 1;
}

uint32_t StrategyScene::RunPhaseMessage() {
  // Without a message window there is nobody to read it.
  if (!m_pMessage) {
    m_MessageState = 0;
    return 0;
  }
  // The states go 0 open, 1 fill once the window has opened, 22 wait for the reader, 6 wait for it
  // to close. The result is 1 until the last wait ends, then 0 with the state reset for the next
  // message.
  switch (m_MessageState) {
    case 0:
      m_pMessage->SetFrameType(0);
      m_pMessage->OpenWindow(0);
      m_MessageState = 1;
      return 1;
    case 1:
      // The text waits until the opening animation is over.
      if (m_pMessage->IsAnimating()) return 1;
      if (m_pFace) {
        m_pFace->SetFaceNoise(0);
        m_pFace->LoadFace(nullptr, 0);  // the player's own portrait
        m_pFace->ShowFace(1);
      }
      m_pMessage->ClearText();
      for (uint32_t i = 0; i < 3; ++i) ShowMessage(m_szNotice[i], 2 * i);
      m_MessageState = 22;
      return 1;
    case 22:
      if (!m_pMessage->WaitAdvance(0)) return 1;
      m_pMessage->ClearText();
      if (m_pFace) m_pFace->ShowFace(0);
      m_pMessage->CloseWindow();
      m_MessageState = 6;
      return 1;
    case 6:
      if (m_pMessage->IsAnimating()) return 1;
      [[fallthrough]];
    default:
      m_MessageState = 0;
      return 0;
  }
}

// ---- The side command menu ----

void StrategyScene::PlayMapMusic(uint32_t number) {
  // The number is padded to two digits, so 3 gives 03.wav in the music folder. Playback starts
  // only if the load succeeded.
  std::snprintf(m_szMusic, sizeof m_szMusic, "%s%02d.wav", "bgm\\", int(number));
  if (NQ_LoadSound(SceneSound::kBgmChannel, m_szMusic)) NQ_PlaySound(SceneSound::kBgmChannel, 1, 0);
}

void StrategyScene::RunSideCommandMenu() {
  uint32_t& flags = m_Settings.sceneFlags;
  MapStateRecord& m = *m_pMapState;
  // A save or item command goes through 0 to 6, 10, 20, 21, 25, 26 and 30: slide the side panel
  // away, change the music, run the window, then undo both. The briefing skips 21, and the
  // organisation goes from 2 to 5 and from 10 to 30, leaving panel and music alone. States 3 and
  // 25 leave out the slide when there is no panel to move.
  switch (m_SideState) {
    case 0: {
      if (flags & kMapCommandBusy) return;
      static const uint8_t kKeys[4] = {kKeyF3, kKeyF6, kKeyF7, kKeyF8};
      static const uint32_t kRecords[4] = {kOrganiseButton, kSaveButton, kItemButton, kBriefingButton};
      // A key goes through its button, so it obeys the same ready and enabled tests as a click.
      // The first pressed key in table order wins, and the rest are ignored for this call.
      for (uint32_t k = 0; k < 4; ++k)
        if (NQ_GetKey(kKeys[k], kInputPressed)) {
          Button* b = m_Buttons[kRecords[k]].pButton;
          if (b && b->m_State == kButtonReady && b->m_bEnabled) PressButton(kRecords[k]);
          break;
        }
      Button* side[4] = {};
      for (uint32_t i = 0; i < 4; ++i) side[i] = m_Buttons[kFirstSideButton + i].pButton;
      const int32_t clicked = FindClickedButton(side, 4);
      if (clicked < 0) return;
      flags |= kMapCommandBusy;
      // In sub-steps 13 to 21 the odd ones step back by one after an open confirmation is
      // cancelled, so 15 becomes 14 while 14 stays. The phase then resumes from the even step
      // after the command.
      if (m.subStep >= 13 && m.subStep <= 21 && (m.subStep & 1)) {
        if (m_pConfirm && m_pConfirm->IsOpen()) m_pConfirm->Cancel(0);
        --m.subStep;
      }
      m_SideCommand = uint8_t(kFirstSideButton + uint32_t(clicked));
      // Indexed by the clicked position, so the order has to match the side buttons: save,
      // organise, items, briefing.
      static const uint32_t kOpenFlags[4] = {kMapSavePanel, kMapOrganisePanel, kMapItemPanel, kMapBriefingPanel};
      flags |= kOpenFlags[clicked];
      if (m_SideCommand != kBriefingButton) flags |= kMapBlinkFrozen;
      SaveAndDisableButtons(m_Buttons, 1, kMapButtons, int32_t(m_SideCommand));
      // The phase's secondary machine (a notice, a panel bring-back) is
      // kept aside while the command uses the step, and given back.
      m_SavedSecondary = m_SecondaryStep;
      m_SavedMessageState = m_MessageState;
      m_SecondaryStep = 0;
      m_SideState = 1;
      return;
    }
    case 1:
      // The command waits for its own button to finish before anything else moves.
      if (Button* b = m_Buttons[m_SideCommand].pButton; b && b->m_bBusy) return;
      m_SideState = 2;
      [[fallthrough]];
    case 2:
      m_SideState = m_SideCommand == kOrganiseButton ? 5 : 3;
      return;
    case 3:
      if (!m_pSideMenu || !m_bSidePanelOut) {
        m_SideState = 5;
        return;
      }
      // Remembered because the slide clears m_bSidePanelOut; state 25 needs it to decide whether
      // the supply panel comes back.
      flags |= kMapPanelWasOut;
      if (m.phase == uint8_t(MapPhase::kSupply)) m_SupplyMarker.flags |= kLookHidden | kLookDirty;
      ShowSidePanel(0);
      m_SideState = 4;
      return;
    case 4:
      if (IsSidePanelBusy()) return;
      m_SideState = 5;
      return;
    case 5:
      if (m_SideCommand == kSaveButton) PlayMapMusic(kSaveMusic);
      if (m_SideCommand == kItemButton) PlayMapMusic(kItemMusic);
      m_SideState = 6;
      return;
    case 6:
      if (NQ_IsCdPending()) return;
      if (m_SideCommand == kSaveButton) {
        m_pSaveLoad = CreateSaveLoadPanel(m_pGraph, 0);
        // A panel that fails to open is freed here, and state 10 then treats the null pointer as
        // closed.
        if (m_pSaveLoad && !m_pSaveLoad->Open()) {
          DestroySaveLoadPanel(m_pSaveLoad);
          m_pSaveLoad = nullptr;
        }
      }
      if (m_SideCommand == kItemButton) {
        DestroyItemUseWindow(m_pItemWindow);
        m_pItemWindow = CreateItemUseWindow(m_pGraph);
        if (m_pItemWindow && m_pDevice) {
          // The window is made while the device is already running, so it has to be taken through
          // both device phases here before it is drawn.
          m_pItemWindow->InitDeviceObjects(m_pDevice);
          m_pItemWindow->RestoreDeviceObjects();
        }
      }
      m_SideState = 10;
      return;
    // The window for the command is polled until it closes. Its own open flag is cleared there,
    // while the busy flag stays set until state 30 so that no other command can start during the
    // way back.
    case 10: {
      bool closed = true;
      switch (m_SideCommand) {
        case kSaveButton:
          // A panel that could not be made counts as closed at once.
          closed = !m_pSaveLoad || !m_pSaveLoad->IsOpen();
          if (closed) {
            DestroySaveLoadPanel(m_pSaveLoad);
            m_pSaveLoad = nullptr;
            flags &= ~kMapSavePanel;
          }
          break;
        case kOrganiseButton:
          closed = RunUnitOrganisation() == 0;
          if (closed) {
            flags &= ~kMapOrganisePanel;
            if (m_pUnitPanel) m_pUnitPanel->Refresh();
          }
          break;
        case kItemButton:
          // A window that could not be made counts as closed at once.
          closed = !m_pItemWindow || !m_pItemWindow->m_bOpen;
          if (closed) {
            DestroyItemUseWindow(m_pItemWindow);
            m_pItemWindow = nullptr;
            flags &= ~kMapItemPanel;
          }
          break;
        default:
          closed = RunMissionBriefing() == 0;
          if (closed) flags &= ~kMapBriefingPanel;
          break;
      }
      if (!closed) return;
      m_SideState = m_SideCommand == kOrganiseButton ? 30 : 20;
      return;
    }
    case 20:
      // The briefing did not change the music, so there is none to bring back.
      if (m_SideCommand == kBriefingButton) {
        m_SideState = 25;
        return;
      }
      PlayMapMusic(kMapMusic);
      m_SideState = 21;
      return;
    case 21:
      if (m_pEffects && m_pEffects->IsColourFading()) return;
      m_SideState = 25;
      return;
    case 25: {
      uint32_t kind = 0;
      // In the movement phase the panel is rebuilt whether or not it was out; in the supply phase
      // only if state 3 had put it away. The flag has to be read before it is cleared below.
      if (m.phase == uint8_t(MapPhase::kMovement)) kind = 1;
      if (m.phase == uint8_t(MapPhase::kSupply) && (flags & kMapPanelWasOut)) kind = 2;
      flags &= ~kMapPanelWasOut;
      if (kind && ShowSidePanel(kind) == 0) {
        m_SideState = 26;
        return;
      }
      // If there is nothing to show or the panel could not be built, the command still ends and
      // gives the buttons back.
      m_SideState = 30;
      return;
    }
    case 26:
      if (IsSidePanelBusy()) return;
      if (m.phase == uint8_t(MapPhase::kSupply)) {
        // The marker was hidden before the panel slid away, and it returns only after the panel
        // has come to rest. The dirty flag makes the change take effect.
        m_SupplyMarker.flags &= uint16_t(~kLookHidden);
        m_SupplyMarker.flags |= kLookDirty;
      }
      m_SideState = 30;
      return;
    case 30:
    default:
      // The saved states are overwritten before they are restored, so the command buttons come
      // back ready for another use. The organisation button does so only with a unit selected.
      for (uint32_t r : {kSaveButton, kItemButton, kBriefingButton}) m_Buttons[r].savedState = kButtonReady;
      if (m_SelectedUnit < kOwnUnitCount) m_Buttons[kOrganiseButton].savedState = kButtonReady;
      SaveAndDisableButtons(m_Buttons, 0, kMapButtons, -1);
      flags &= ~(kMapCommandBusy | kMapBlinkFrozen);
      // The phase's own machines resume at the steps they had reached when the command began.
      m_SecondaryStep = m_SavedSecondary;
      m_MessageState = m_SavedMessageState;
      m_SideState = 0;
      return;
  }
}

// ---- Unit selection and destination ----

void StrategyScene::SelectUnitOnMap(uint32_t unit, uint32_t old) {
  auto depthOf = [](UnitSymbol& s) { return s.depth; };
  auto place = [](Sprite* s, float z) {
    if (!s) return;
    float x, y, oz;
    s->GetPosition(&x, &y, &oz);
    s->SetPosition(x, y, z);
  };
  if (old < kOwnUnitCount) {
    const UnitRecord& u = m_pGameData->ownUnits[old];
    MarkHexAndNeighbours(u.hexX, u.hexY, 0);
    UnitSymbol& s = m_OwnSymbols[old];
    place(s.pSprite, depthOf(s));
    // The route's stored depth is rewritten on both changes, because the line has to follow the
    // symbol.
    m_Routes[old].depth = s.depth - kLineBehind;
    place(m_Routes[old].pSprite, m_Routes[old].depth);
    place(m_Targets[old].pSprite, m_Targets[old].depth);
    SetLookBlink(s.flags, kLookBlinkColour, 0);
    SetLookBlink(m_Routes[old].flags, kLookBlinkColour, 0);
    SetLookBlink(m_Targets[old].flags, kLookBlinkColour, 0);
  }
  if (unit < kOwnUnitCount) {
    const UnitRecord& u = m_pGameData->ownUnits[unit];
    MarkHexAndNeighbours(u.hexX, u.hexY, 1);
    UnitSymbol& s = m_OwnSymbols[unit];
    // The raised depth goes to the sprite and not into the record, so s.depth remains the value to
    // return to. With a depth of 0.12 the symbol moves to 0.13 and its route to 0.12999.
    place(s.pSprite, s.depth + kFrontStep);
    m_Routes[unit].depth = s.depth + kFrontStep - kLineBehind;
    place(m_Routes[unit].pSprite, m_Routes[unit].depth);
    place(m_Targets[unit].pSprite, m_Targets[unit].depth + kFrontStep);
    SetLookBlink(s.flags, kLookBlinkColour, 1);
    SetLookBlink(m_Routes[unit].flags, kLookBlinkColour, 1);
    SetLookBlink(m_Targets[unit].flags, kLookBlinkColour, 1);
  }
}

// Takes the hex under the cursor as the selected unit's target and returns 1, or returns 0 with
// nothing changed. It needs a visible cursor, a left click or numpad Enter, and a valid unit.
uint32_t StrategyScene::ChooseUnitDestination() {
  if (!m_pCursor || !m_pCursor->IsShown()) return 0;
  if (!NQ_GetMouseButton(0, kInputPressed) && !NQ_GetKey(dik::kNumpadEnter, kInputPressed)) return 0;
  if (m_SelectedUnit >= kOwnUnitCount) return 0;
  UnitRecord& u = m_pGameData->ownUnits[m_SelectedUnit];
  HexCell* here = GetHexCell(u.hexX, u.hexY);
  HexCell* under = GetHexCell(m_CursorX, m_CursorY);
  if (!here || !under) return 0;
  // The link index doubles as the test for reach: a hex that is not among the unit's links is
  // refused.
  uint32_t k = 0;
  while (k < kHexLinks && here->pLink[k] != under) ++k;
  if (k == kHexLinks) return 0;
  // Link 0 is the unit's own hex, meaning it stays, so its target marker is hidden.
  if (k == 0) {
    m_Targets[m_SelectedUnit].flags &= uint16_t(~kLookVisible);
    m_Targets[m_SelectedUnit].flags |= kLookDirty;
  }
  // The old target is kept because both hexes need their symbols laid out again, the one the
  // marker leaves and the one it enters.
  const uint8_t oldX = u.targetX, oldY = u.targetY;
  u.targetX = under->x;
  u.targetY = under->y;
  u.lastLink = uint8_t(k);
  PlaceSymbolsInHex(0, oldX, oldY);
  PlaceSymbolsInHex(0, u.targetX, u.targetY);
  UpdateRouteLines();
  return 1;
}

// Mode 0 puts the slots of present units in state 0. In other modes a withdrawn unit gets 2, and
// the rest get 0 when phaseFlag is 1 and otherwise 1. Absent units keep their state.
void StrategyScene::SetUnitPanelStates(uint32_t mode, uint32_t phaseFlag) {
  if (!m_pUnitPanel) return;
  if (mode == 0) {
    const uint32_t mouse = m_pUnitPanel->m_bMouseInput;
    // The selection is polled once with mouse input off and its result dropped, so a pick made
    // earlier is not taken up later. The mouse setting is then put back.
    m_pUnitPanel->m_bMouseInput = 0;
    (void)m_pUnitPanel->PollSelection();
    m_pUnitPanel->m_bMouseInput = mouse;
  }
  for (uint32_t i = 0; i < kOwnUnitCount; ++i) {
    const UnitRecord& u = m_pGameData->ownUnits[i];
    if (u.absent == 1) continue;
    if (mode == 0)
      m_pUnitPanel->SetSlotState(int32_t(i), 0);
    else
      m_pUnitPanel->SetSlotState(int32_t(i), u.withdrew ? 2 : phaseFlag == 1 ? 0 : 1);
  }
}

// Saving stores each slot's state and puts the slot in state 4. A second save without a restore
// between would store those 4s and lose the real states.
void StrategyScene::SaveUnitPanelStates(uint32_t save) {
  if (!m_pUnitPanel) return;
  for (uint32_t i = 0; i < kOwnUnitCount; ++i) {
    if (save) {
      m_UnitSlotStates[i] = m_pUnitPanel->Slot(i).state;
      m_pUnitPanel->SetSlotState(int32_t(i), 4);
    } else {
      m_pUnitPanel->SetSlotState(int32_t(i), int32_t(m_UnitSlotStates[i]));
    }
  }
}

// This changes the panel's selection alone; m_SelectedUnit is left to the caller.
void StrategyScene::SelectUnitIfValid(uint32_t unit) {
  if (unit < kOwnUnitCount && m_pUnitPanel) m_pUnitPanel->Select(int32_t(unit));
}

bool StrategyScene::IsUsableUnit(uint32_t unit) const {
  // The tests run from left to right, so the unit record is read only when there is game data and
  // the number is in range.
  return m_pGameData && unit < kOwnUnitCount && Usable(m_pGameData->ownUnits[unit]);
}
