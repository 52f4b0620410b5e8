// Everything the battle core asks of the world around it: scripts,
// sounds, fades, movie clips, the system menu's settings, the cursor, the
// three panels, epithets and sink hooks, the scene request, input and the
// random source. The battle scene implements it over SceneBase; tests
// fake it. The core draws nothing and never calls the engine directly.
#pragma once
#include <cstdint>

struct CharaWork;
struct UnitRecord;
struct FacilityRecord;

class BattleHost {
public:
  virtual ~BattleHost() = default;

  // The C runtime's rand(): every draw of the battle goes through here,
  // in the order the rules make them.
  virtual int32_t Rand() = 0;

  // Scripts. RequestScript answers 1 when taken; IsScriptRunning is 1
  // from then until the scene's script request has finished.
  virtual uint32_t RequestScript(const char* name) = 0;
  virtual uint32_t IsScriptRunning() = 0;
  virtual void SetScriptVar(uint32_t index, uint32_t value) = 0;
  virtual void SetAutoAdvance(uint32_t on) = 0;

  // Sounds.
  virtual void PlaySE(uint32_t index, uint32_t channel) = 0;
  virtual void PlayBGM(uint32_t track, uint32_t loop) = 0;
  virtual uint32_t IsBGMStarted() = 0;

  // Full-screen colour fades (direction 1 clear to opaque).
  virtual void StartColourFade(uint32_t r, uint32_t g, uint32_t b, uint32_t direction, uint32_t ms, float depth) = 0;
  virtual uint32_t IsColourFading() = 0;

  // Movie clips: load "name" and play it with its top-left at (left, top);
  // PollMovie is 1 while one plays.
  virtual void PlayClip(const char* name, int32_t left, int32_t top) = 0;
  virtual uint32_t PollMovie() = 0;

  // The system menu.
  virtual uint32_t IsMenuOpen() = 0;
  virtual uint32_t GetSetting(uint32_t index) = 0;

  // Cursor: the panel's mouse pick, the top edge of the system menu and the
  // device cursor follow the flag every call; ShowSystemCursor is called
  // only when the shown state changes, so its count stays balanced.
  virtual void SetCursorControls(uint32_t flag) = 0;
  virtual void ShowSystemCursor(uint32_t flag) = 0;

  // Assets and the HUD (load phase, the build steps around the unit set-up,
  // per-frame refreshes). Each step answers 0 or a failure.
  virtual uint32_t LoadBattleResources() = 0;
  virtual uint32_t BuildBeforeUnits() = 0;
  virtual uint32_t BuildAfterUnits() = 0;
  virtual void UpdateRadar() = 0;
  virtual void UpdateUnitPanel() = 0;
  virtual void SetCamera(const float eye[3], const float at[3]) = 0;
  virtual void QueueUnitName(const char* name, float x, float y) = 0;
  // The exchange's hold sign: shown or hidden, with its alpha.
  virtual void SetHoldSign(uint32_t shown, uint32_t alpha) = 0;

  // Ship status panel of the exchange.
  virtual void StatusPanelSetup(uint32_t kind, int32_t side, uint32_t index, float x, float y, float z,
                                uint32_t shown, uint32_t grey) = 0;
  virtual void StatusPanelLoadFace(uint32_t index, uint32_t keep) = 0;
  virtual void StatusPanelShow(uint32_t flag) = 0;
  virtual uint32_t StatusPanelFrameMove() = 0;
  // Unit panel slot states (2 unselectable) and the organisation panel.
  virtual void UnitPanelSetSlotState(uint32_t slot, uint32_t state) = 0;
  virtual void OrganizeShowTwoUnits(UnitRecord* first, UnitRecord* second) = 0;
  virtual void OrganizeSetActive(uint32_t flag) = 0;
  virtual void OrganizeFrameMove() = 0;
  virtual uint32_t OrganizeIsRunning() = 0;
  virtual uint32_t OrganizeChanged() = 0;

  // Epithets and the sink hooks of the scene base.
  virtual void RaiseEpithetEvent(uint32_t event) = 0;
  virtual void OnOwnShipSunk(CharaWork* captain) = 0;
  virtual void OnEnemyShipSunk() = 0;

  virtual void RequestScene(uint32_t id) = 0;

  // Input of this frame: keys by DirectInput code, mouse in 800 x 600.
  virtual uint32_t KeyPressed(uint8_t key) = 0;
  virtual uint32_t KeyDown(uint8_t key) = 0;
  virtual uint32_t MouseButtonPressed(uint32_t button) = 0;
  virtual uint32_t IsDecisionKey() = 0;
  virtual void GetMousePos(int32_t* x, int32_t* y) = 0;
  virtual void SetMousePos(int32_t x, int32_t y) = 0;

  // Diagnostics: the game's trace texts, and the error texts always shown.
  virtual void Trace(const char* text) = 0;
  virtual void Error(const char* text) = 0;

  // ---- The HUD and the command menu (the scene's; a host without them
  // keeps these defaults) ----
  // Reloads the pictures when setting 0 differs from the one last loaded.
  virtual void RefreshPictureSet() {}
  // Every frame: the command buttons' step; later, the rulers and the
  // centre cursor.
  virtual void UpdateCommandButtons() {}
  virtual void UpdateHud() {}
  // Command buttons [first, first + count): shown and ready, or hidden and inert.
  virtual void ShowCommandButtons(uint32_t, uint32_t, uint32_t) {}
  // Both check boxes shown and active with these values, or hidden and inert.
  virtual void ShowCommandCheckBoxes(uint32_t, uint32_t, uint32_t) {}
  virtual int32_t ClickedCommandButton() { return -1; }
  // Lights the hovered check box and answers the clicked one (-1 none).
  virtual int32_t HoverCommandCheckBoxes() { return -1; }
  virtual void DeactivateCommandButtons(int32_t) {}
  virtual void ActivateCommandButtons() {}
  virtual uint32_t CommandButtonHoldCount(uint32_t) { return 0; }
  virtual void LightCommandCheckBox(uint32_t) {}
  virtual void HideCommandLine() {}
  // The relative mouse movement of this frame (a cursor warp is none).
  virtual void GetMouseMove(int32_t* dx, int32_t* dy) { *dx = *dy = 0; }
  // The unit panel's slot picked this frame (-1 none) and its mouse pick.
  virtual int32_t UnitPanelPollSelection() { return -1; }
  virtual void UnitPanelSetMousePick(uint32_t) {}
  // The organisation panel on one unit (editable for an own fleet) or on
  // the facility.
  virtual void OrganizeShowUnit(UnitRecord*, uint32_t) {}
  virtual void OrganizeShowFacility(FacilityRecord*) {}
};
