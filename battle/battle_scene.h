// Scene 9: the tactical battle. The scene steps its BattleCore once a
// frame and gives it the world through the BattleHost calls: scripts,
// sounds, fades, clips, the system menu, the cursor and the input of the
// scene base. Its BattleHud holds the pictures, the 2D display and the
// command menu; its FieldView and ExchangeView draw the field and the
// exchange window.
#pragma once
#include <cstdint>
#include <memory>

#include "battle/battle_core.h"
#include "battle/battle_field_view.h"
#include "battle/exchange_view.h"
#include "battle/battle_hud.h"
#include "scene/scene_base.h"

class ShipStatusPanel;
class UnitPanel;
class UnitOrganizePanel;

// Joins the two sides of the battle: SceneBase supplies the services, and BattleHost is the
// interface through which the core calls them. Where SceneBase already has a function of the same
// name, such as RequestScene, the override here passes the call on to it.
class BattleScene : public SceneBase, public BattleHost {
public:
  explicit BattleScene(uint32_t id);
  ~BattleScene() override;

  uint32_t OneTimeSceneInit() override;
  uint32_t FinalCleanup() override;
  uint32_t InitDeviceObjects(plat::Device* device) override;
  uint32_t DeleteDeviceObjects() override;
  uint32_t RestoreDeviceObjects() override;
  uint32_t InvalidateDeviceObjects() override;
  uint32_t FrameMove() override;
  uint32_t Render() override;

  // Borrowed pointer: the scene keeps ownership, the result is null while no core exists, and it
  // dangles once m_pCore is reset or the scene is destroyed. Hud follows the same rule.
  battle::BattleCore* Core() { return m_pCore.get(); }
  battle::BattleHud* Hud() { return m_pHud.get(); }

  // ---- BattleHost ----
  int32_t Rand() override;
  // The SceneBase:: qualifier is required. Without it the call would find this override again and
  // recurse until the stack runs out.
  uint32_t RequestScript(const char* name) override { return SceneBase::RequestScript(name); }
  uint32_t IsScriptRunning() override { return m_bScriptRequested; }
  void SetScriptVar(uint32_t index, uint32_t value) override;
  void SetAutoAdvance(uint32_t on) override;
  void PlaySE(uint32_t index, uint32_t channel) override { m_Sound.PlaySE(index, channel); }
  void PlayBGM(uint32_t track, uint32_t loop) override { m_Sound.PlayBGM(track, loop); }
  uint32_t IsBGMStarted() override { return m_Sound.IsBGMStarted(); }
  void StartColourFade(uint32_t r, uint32_t g, uint32_t b, uint32_t direction, uint32_t ms, float depth) override;
  uint32_t IsColourFading() override;
  void PlayClip(const char* name, int32_t left, int32_t top) override;
  uint32_t PollMovie() override;
  uint32_t IsMenuOpen() override;
  uint32_t GetSetting(uint32_t index) override;
  void SetCursorControls(uint32_t flag) override;
  void ShowSystemCursor(uint32_t flag) override;
  uint32_t LoadBattleResources() override;
  uint32_t BuildBeforeUnits() override;
  uint32_t BuildAfterUnits() override;
  void UpdateRadar() override;
  void UpdateUnitPanel() override;
  void SetCamera(const float eye[3], const float at[3]) override;
  void QueueUnitName(const char* name, float x, float y) override;
  void SetHoldSign(uint32_t shown, uint32_t alpha) override;
  void StatusPanelSetup(uint32_t kind, int32_t side, uint32_t index, float x, float y, float z, uint32_t shown,
                        uint32_t grey) override;
  void StatusPanelLoadFace(uint32_t index, uint32_t keep) override;
  void StatusPanelShow(uint32_t flag) override;
  uint32_t StatusPanelFrameMove() override;
  void UnitPanelSetSlotState(uint32_t slot, uint32_t state) override;
  void OrganizeShowTwoUnits(UnitRecord* first, UnitRecord* second) override;
  void OrganizeSetActive(uint32_t flag) override;
  void OrganizeFrameMove() override;
  uint32_t OrganizeIsRunning() override;
  uint32_t OrganizeChanged() override;
  void RaiseEpithetEvent(uint32_t event) override { SceneBase::RaiseEpithetEvent(event); }
  void OnOwnShipSunk(CharaWork* captain) override { SceneBase::OnOwnShipSunk(captain); }
  void OnEnemyShipSunk() override { SceneBase::OnEnemyShipSunk(); }
  void RequestScene(uint32_t id) override { SceneBase::RequestScene(id); }
  uint32_t KeyPressed(uint8_t key) override;
  uint32_t KeyDown(uint8_t key) override;
  uint32_t MouseButtonPressed(uint32_t button) override;
  // The leading :: picks the free function; a bare name would find this method and call itself
  // forever.
  uint32_t IsDecisionKey() override { return ::IsDecisionKey(); }
  void GetMousePos(int32_t* x, int32_t* y) override;
  void SetMousePos(int32_t x, int32_t y) override;
  void Trace(const char* text) override;
  void Error(const char* text) override;
  void RefreshPictureSet() override;
  void UpdateCommandButtons() override;
  void UpdateHud() override;
  void ShowCommandButtons(uint32_t first, uint32_t count, uint32_t flag) override;
  void ShowCommandCheckBoxes(uint32_t flag, uint32_t closeValue, uint32_t interceptValue) override;
  int32_t ClickedCommandButton() override;
  int32_t HoverCommandCheckBoxes() override;
  void DeactivateCommandButtons(int32_t except) override;
  void ActivateCommandButtons() override;
  uint32_t CommandButtonHoldCount(uint32_t button) override;
  void LightCommandCheckBox(uint32_t box) override;
  void HideCommandLine() override;
  void GetMouseMove(int32_t* dx, int32_t* dy) override;
  int32_t UnitPanelPollSelection() override;
  void UnitPanelSetMousePick(uint32_t flag) override;
  void OrganizeShowUnit(UnitRecord* unit, uint32_t own) override;
  void OrganizeShowFacility(FacilityRecord* facility) override;

private:
  // Only declared here, so the body must be visible in each source file that calls it. Being
  // private, it is out of reach for code outside the class.
  template <class Fn>
  uint32_t ForEachPanel(Fn fn);
  // Members are destroyed in reverse order, so the views and the HUD go before the core. Keep the
  // core declared first, so that what draws from it does not outlive it.
  std::unique_ptr<battle::BattleCore> m_pCore;
  std::unique_ptr<battle::BattleHud> m_pHud;
  battle::FieldView m_Field;
  battle::ExchangeView m_Exchange;
  // Raw pointers free nothing on their own: panels come from paired functions such as
  // CreateShipStatusPanel and DestroyShipStatusPanel. Null is a valid state for this one when
  // drawing, as RenderExchangeView skips a null panel.
  ShipStatusPanel* m_pStatusPanel = nullptr;
  UnitPanel* m_pUnitPanel = nullptr;
  UnitOrganizePanel* m_pOrganizePanel = nullptr;
};

// As defined in placeholder_battle_scene.cpp, this builds a plain SceneBase, not a BattleScene, so
// that result must not be cast down to reach Core or Hud. It returns null when memory runs out,
// because the allocation is nothrow.
SceneBase* CreateBattleScene(uint32_t id);
// Takes back what CreateBattleScene returned and deletes it; null is accepted, since delete
// ignores it.
void DestroyBattleScene(SceneBase* scene);
