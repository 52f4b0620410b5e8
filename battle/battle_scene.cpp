/*
 * Runs the battle as one scene, joining the battle core, the HUD and three panels to the engine.
 * The core receives the scene itself as its host, so calls go both ways: FrameMove drives the
 * core, and the many short methods below carry requests to whichever HUD, panel, menu or engine
 * function handles them. The build steps create the panels during the battle, so these methods
 * test their target first and otherwise do nothing or return a neutral value. Device phases walk
 * the HUD and the panels before the base class, and Render sets the drawing order.
 */
#include "battle/battle_scene.h"

#include <new>

#include "engine/input.h"
#include "engine/model_system.h"
#include "panels/ship_status_panel.h"
#include "panels/unit_organize_panel.h"
#include "panels/unit_panel.h"
#include "engine/nq_diag.h"
#include "platform/random.h"
#include "engine/movie_functions.h"
#include "script/message_window.h"
#include "script/screen_effects.h"
#include "script/script_vm.h"
#include "ui/system_menu.h"

// Gives null when memory runs out, since the nothrow form raises no exception.
SceneBase* CreateBattleScene(uint32_t id) { return new (std::nothrow) BattleScene(id); }
void DestroyBattleScene(SceneBase* scene) { delete scene; }

BattleScene::BattleScene(uint32_t id) : SceneBase(id) {}
// Frees no panels, because they are held by plain pointers. FinalCleanup must have run before the
// scene is deleted.
BattleScene::~BattleScene() = default;

uint32_t BattleScene::OneTimeSceneInit() {
  uint32_t hr = SceneBase::OneTimeSceneInit();
  if (plat::Failed(hr) || !m_pGameData) return plat::kFail;
  // The core is made before the HUD because the HUD keeps a reference to it. A failure at either
  // step ends the start with kFail.
  m_pCore.reset(new (std::nothrow) battle::BattleCore(*m_pGameData, m_pClassTable, *this));
  if (!m_pCore) return plat::kFail;
  m_pHud.reset(new (std::nothrow) battle::BattleHud(*m_pCore, m_pGraph, m_pModel));
  if (!m_pHud) return plat::kFail;
  // The battle starts with the cursor hidden.
  m_pCore->SetBattleCursor(0);
  return 0;
}

uint32_t BattleScene::FinalCleanup() {
  // The HUD goes first, while the core it refers to still exists. The core itself is not released
  // here, which lets the cursor be shown again after the panels are gone.
  m_pHud.reset();
  DestroyShipStatusPanel(m_pStatusPanel);
  m_pStatusPanel = nullptr;
  DestroyUnitPanel(m_pUnitPanel);
  m_pUnitPanel = nullptr;
  DestroyUnitOrganizePanel(m_pOrganizePanel);
  m_pOrganizePanel = nullptr;
  if (m_pCore) m_pCore->SetBattleCursor(1);
  return SceneBase::FinalCleanup();
}

// The HUD's pieces, then the three panels in their order; the first
// failure stops the walk.
template <class Fn>
uint32_t BattleScene::ForEachPanel(Fn fn) {
  // Null entries are skipped, and with nothing built the result is 0. The callback must be
  // generic, as the HUD and the panels are unrelated types that merely share the method names.
  uint32_t hr = 0;
  if (m_pHud) hr = fn(m_pHud.get());
  auto step = [&](auto* panel) {
    if (panel && !plat::Failed(hr)) hr = fn(panel);
  };
  step(m_pStatusPanel);
  step(m_pUnitPanel);
  step(m_pOrganizePanel);
  return hr;
}

// The device comes after the scene's start and goes before its end: the
// hidden cursor follows it, and the next scene gets it back shown.
uint32_t BattleScene::InitDeviceObjects(plat::Device* device) {
  if (uint32_t hr = ForEachPanel([&](auto* p) { return p->InitDeviceObjects(device); }); plat::Failed(hr)) return hr;
  const uint32_t hr = SceneBase::InitDeviceObjects(device);
  if (m_pDevice && m_pCore && !m_pCore->m_bCursorShown) m_pDevice->ShowCursor(false);
  return hr;
}

uint32_t BattleScene::DeleteDeviceObjects() {
  // This comes before the walk, so the cursor is back even if a panel fails and the method returns
  // early. The core's own flag stays unchanged, which lets a later InitDeviceObjects hide the
  // cursor again.
  if (m_pDevice && m_pCore && !m_pCore->m_bCursorShown) m_pDevice->ShowCursor(true);
  if (uint32_t hr = ForEachPanel([](auto* p) { return p->DeleteDeviceObjects(); }); plat::Failed(hr)) return hr;
  return SceneBase::DeleteDeviceObjects();
}

uint32_t BattleScene::RestoreDeviceObjects() {
  if (uint32_t hr = ForEachPanel([](auto* p) { return p->RestoreDeviceObjects(); }); plat::Failed(hr)) return hr;
  // The same angle as in SetCamera, set here so that it holds after a restore even before the core
  // next places the camera.
  NQ_SetCameraFov(32.0f);
  return SceneBase::RestoreDeviceObjects();
}

uint32_t BattleScene::InvalidateDeviceObjects() {
  if (uint32_t hr = ForEachPanel([](auto* p) { return p->InvalidateDeviceObjects(); }); plat::Failed(hr)) return hr;
  return SceneBase::InvalidateDeviceObjects();
}

uint32_t BattleScene::FrameMove() {
  if (m_pCore) m_pCore->FrameMove();
  return SceneBase::FrameMove();
}

uint32_t BattleScene::Render() {
  // Before the fade-in phase nothing is drawn, not even the base scene, and the caller receives
  // kFail.
  if (!m_pCore || m_pCore->m_nPhase < battle::kPhaseFadeIn) return plat::kFail;
  // The HUD's steps are called singly because the unit and organize panels belong between the
  // radar and the centre cursor. Their results are ignored, so one failing step does not keep the
  // later ones from drawing.
  if (m_pHud) m_pHud->RenderRadar();
  if (m_pUnitPanel) {
    // The core owns the selection, and the panel is brought into line with it on each drawn frame.
    m_pUnitPanel->Select(m_pCore->m_nSelected);
    m_pUnitPanel->Render();
  }
  if (m_pOrganizePanel) m_pOrganizePanel->Render();
  if (m_pHud) {
    m_pHud->RenderCentreCursor();
    m_pHud->RenderRulers();
    m_pHud->RenderClock();
    m_pHud->RenderUnitInfo();
    m_pHud->RenderCommandOverlay();
    // This holds only pointers into the HUD's arrays, so it is cheap to make per frame but must
    // not outlive the HUD.
    const battle::BattlePieces pieces = m_pHud->Pieces();
    m_Field.Render(*m_pCore, pieces, IsMenuOpen());
    m_Exchange.RenderExchangeView(*m_pCore, pieces, m_pStatusPanel);
    m_Exchange.RenderExplosions(*m_pCore, pieces);
  }
  return SceneBase::Render();
}

// A panel made while the device exists gets its device objects at once.
template <class P>
static bool StartPanel(P* panel, plat::Device* device) {
  // Without a device there is nothing to do yet and this counts as success: the panel is already
  // stored in its member, so the scene's next device walk reaches it.
  if (!device) return true;
  return !plat::Failed(panel->InitDeviceObjects(device)) && !plat::Failed(panel->RestoreDeviceObjects());
}

uint32_t BattleScene::BuildBeforeUnits() {
  // Panels that already exist are kept, so a repeated call goes on to the HUD's steps without
  // making a second set.
  if (!m_pHud || plat::Failed(m_pHud->BuildRadarSprites())) return plat::kFail;
  if (!m_pUnitPanel) {
    m_pUnitPanel = CreateUnitPanel(m_pGraph, m_pGameData);
    if (!m_pUnitPanel) return plat::kFail;
    // Mouse input starts off and stays so until SetCursorControls or UnitPanelSetMousePick turns
    // it on.
    m_pUnitPanel->m_bMouseInput = 0;
    if (!StartPanel(m_pUnitPanel, m_pDevice)) return plat::kFail;
  }
  if (!m_pOrganizePanel) {
    m_pOrganizePanel = CreateUnitOrganizePanel(m_pGraph, m_pGameData);
    if (!m_pOrganizePanel) return plat::kFail;
    m_pOrganizePanel->SetDepth(0.25f);
    if (!StartPanel(m_pOrganizePanel, m_pDevice)) return plat::kFail;
  }
  return m_pHud->BuildBeforeUnits();
}

uint32_t BattleScene::BuildAfterUnits() {
  if (!m_pHud) return plat::kFail;
  // Own badges are the scene's sprite sheets 2 to 7.
  plat::Texture* badges[6];
  // Entry 0 takes sheet 2 and entry 5 takes sheet 7. The pointers are copied as they stand, so the
  // sheets must have their textures by now.
  for (uint32_t k = 0; k < 6; ++k) badges[k] = m_Sheet[2 + k].pTexture;
  if (plat::Failed(m_pHud->BuildFieldBillboards(badges))) return plat::kFail;
  if (plat::Failed(m_pHud->BuildExchangeSprites())) return plat::kFail;
  if (!m_pStatusPanel) {
    m_pStatusPanel = CreateShipStatusPanel(m_pGraph);
    if (!m_pStatusPanel) return plat::kFail;
    m_pStatusPanel->m_bClassPicture = 1;
    if (!StartPanel(m_pStatusPanel, m_pDevice)) return plat::kFail;
  }
  return m_pHud->BuildExplosionPools();
}

void BattleScene::UpdateUnitPanel() {
  if (!m_pUnitPanel) return;
  m_pUnitPanel->FrameMove();
  m_pUnitPanel->Refresh();
}

void BattleScene::StatusPanelSetup(uint32_t kind, int32_t side, uint32_t index, float x, float y, float z,
                                   uint32_t shown, uint32_t grey) {
  // The casts keep only the low eight bits: a grey value of 256 would arrive as 0, and index 257
  // as 1.
  if (m_pStatusPanel) m_pStatusPanel->Setup(uint8_t(kind), side, uint8_t(index), x, y, z, shown, uint8_t(grey));
}
void BattleScene::StatusPanelLoadFace(uint32_t index, uint32_t keep) {
  if (m_pStatusPanel) m_pStatusPanel->LoadCaptainFace(uint8_t(index), keep);
}
void BattleScene::StatusPanelShow(uint32_t flag) {
  if (m_pStatusPanel) m_pStatusPanel->Show(flag);
}
uint32_t BattleScene::StatusPanelFrameMove() { return m_pStatusPanel ? m_pStatusPanel->FrameMove() : 0; }
void BattleScene::UnitPanelSetSlotState(uint32_t slot, uint32_t state) {
  if (m_pUnitPanel) m_pUnitPanel->SetSlotState(int32_t(slot), int32_t(state));
}
void BattleScene::OrganizeShowTwoUnits(UnitRecord* first, UnitRecord* second) {
  if (m_pOrganizePanel) m_pOrganizePanel->ShowTwoUnits(first, second);
}
void BattleScene::OrganizeSetActive(uint32_t flag) {
  if (m_pOrganizePanel) m_pOrganizePanel->SetActive(flag);
}
void BattleScene::OrganizeFrameMove() {
  if (m_pOrganizePanel) m_pOrganizePanel->FrameMove();
}
uint32_t BattleScene::OrganizeIsRunning() { return m_pOrganizePanel ? m_pOrganizePanel->m_bRunning : 0; }
uint32_t BattleScene::OrganizeChanged() { return m_pOrganizePanel ? m_pOrganizePanel->m_bChanged : 0; }

// ---- BattleHost ----

int32_t BattleScene::Rand() { return plat::Rand(); }

// The leading colons pick the global function. Without them the name would find this method, which
// would call itself without end. PollMovie needs them for the same reason.
void BattleScene::SetScriptVar(uint32_t index, uint32_t value) { ::SetScriptVar(index, value); }

void BattleScene::SetAutoAdvance(uint32_t on) {
  if (m_pMessage) m_pMessage->SetAutoAdvance(on);
}

void BattleScene::StartColourFade(uint32_t r, uint32_t g, uint32_t b, uint32_t direction, uint32_t ms, float depth) {
  if (m_pEffects) m_pEffects->StartColourFade(r, g, b, direction, ms, depth);
}

uint32_t BattleScene::IsColourFading() { return m_pEffects ? m_pEffects->IsColourFading() : 0; }

void BattleScene::PlayClip(const char* name, int32_t left, int32_t top) {
  // Loading comes first, since the play call names no clip and takes only the position.
  LoadMovie(name, 0);
  PlayMovieAt(left, top);
}

uint32_t BattleScene::PollMovie() { return ::PollMovie(); }

uint32_t BattleScene::IsMenuOpen() { return m_pSystemMenu && m_pSystemMenu->IsOpen(); }

uint32_t BattleScene::GetSetting(uint32_t index) { return m_pSystemMenu ? m_pSystemMenu->GetSetting(index) : 0; }

void BattleScene::SetCursorControls(uint32_t flag) {
  // One flag switches both the panel's mouse input and the system menu's top edge, so the two
  // change together here, while UnitPanelSetMousePick changes the panel alone.
  if (m_pUnitPanel) m_pUnitPanel->m_bMouseInput = flag;
  if (m_pSystemMenu) m_pSystemMenu->AllowTopEdge(flag);
}

void BattleScene::ShowSystemCursor(uint32_t flag) {
  if (m_pDevice) m_pDevice->ShowCursor(flag != 0);
}

uint32_t BattleScene::LoadBattleResources() {
  // The menu's top edge is shut off before loading begins, and stays off until SetCursorControls
  // allows it again.
  if (m_pSystemMenu) m_pSystemMenu->AllowTopEdge(0);
  return m_pHud ? m_pHud->LoadBattleResources(GetSetting(0)) : plat::kFail;
}

void BattleScene::UpdateRadar() {
  if (m_pHud) m_pHud->UpdateRadar();
}

void BattleScene::SetHoldSign(uint32_t shown, uint32_t alpha) {
  if (m_pHud) m_pHud->SetHoldSign(shown, alpha);
}

void BattleScene::RefreshPictureSet() {
  // The setting is reduced to 0 or 1 before comparing, so a value of 3 matches a loaded value of 1
  // and causes no reload. The load result is dropped, leaving the battle running if it fails.
  if (m_pHud && (GetSetting(0) ? 1u : 0u) != m_pHud->LoadedSetting0()) (void)m_pHud->LoadBattleResources(GetSetting(0));
}

void BattleScene::UpdateCommandButtons() {
  if (m_pHud) m_pHud->Menu().FrameMove();
}

void BattleScene::UpdateHud() {
  if (!m_pHud) return;
  (void)m_pHud->UpdateRulers();
  m_pHud->UpdateCursorMode();
}

void BattleScene::ShowCommandButtons(uint32_t first, uint32_t count, uint32_t flag) {
  if (m_pHud) m_pHud->Menu().ShowButtons(first, count, flag);
}
void BattleScene::ShowCommandCheckBoxes(uint32_t flag, uint32_t closeValue, uint32_t interceptValue) {
  if (m_pHud) m_pHud->Menu().ShowCheckBoxes(flag, closeValue, interceptValue);
}
// A missing HUD answers -1 rather than 0, because 0 could be taken for a button number.
int32_t BattleScene::ClickedCommandButton() { return m_pHud ? m_pHud->Menu().ClickedButton() : -1; }
int32_t BattleScene::HoverCommandCheckBoxes() { return m_pHud ? m_pHud->Menu().HoverAndClickCheckBoxes() : -1; }
void BattleScene::DeactivateCommandButtons(int32_t except) {
  if (m_pHud) m_pHud->Menu().DeactivateButtons(except);
}
void BattleScene::ActivateCommandButtons() {
  if (m_pHud) m_pHud->Menu().ActivateButtons();
}
uint32_t BattleScene::CommandButtonHoldCount(uint32_t button) { return m_pHud ? m_pHud->Menu().HoldCount(button) : 0; }
void BattleScene::LightCommandCheckBox(uint32_t box) {
  if (m_pHud) m_pHud->Menu().LightCheckBox(box);
}
void BattleScene::HideCommandLine() {
  if (m_pHud) m_pHud->HideCommandLine();
}
// The platform keeps cursor warps out of this movement.
void BattleScene::GetMouseMove(int32_t* dx, int32_t* dy) {
  // A failed read counts as no movement. GetMousePos differs: it reports -1, -1, since 0, 0 would
  // be a real position.
  if (!NQ_GetMouseMove(dx, dy)) *dx = *dy = 0;
}
int32_t BattleScene::UnitPanelPollSelection() { return m_pUnitPanel ? m_pUnitPanel->PollSelection() : -1; }
void BattleScene::UnitPanelSetMousePick(uint32_t flag) {
  if (m_pUnitPanel) m_pUnitPanel->m_bMouseInput = flag;
}
void BattleScene::OrganizeShowUnit(UnitRecord* unit, uint32_t own) {
  if (m_pOrganizePanel) m_pOrganizePanel->ShowUnit(unit, int32_t(own));
}
void BattleScene::OrganizeShowFacility(FacilityRecord* facility) {
  if (m_pOrganizePanel) m_pOrganizePanel->ShowFacility(facility);
}

void BattleScene::SetCamera(const float eye[3], const float at[3]) {
  // Up is fixed to the y axis, so the eye should not sit exactly above or below the target, where
  // the view's roll would be undefined.
  const float up[3] = {0, 1, 0};
  NQ_SetCameraFov(32.0f);
  NQ_SetCamera(eye, at, up);
}

void BattleScene::QueueUnitName(const char* name, float x, float y) {
  // The colour is set before the text is queued, and on the same number 1, so that the name comes
  // out opaque white.
  SetTextColour(1, 0xFFFFFFFF);
  QueueText(1, name, x, y, 0.9f);
}

uint32_t BattleScene::KeyPressed(uint8_t key) { return NQ_GetKey(key, kInputPressed) ? 1 : 0; }
uint32_t BattleScene::KeyDown(uint8_t key) { return NQ_GetKey(key, kInputDown) ? 1 : 0; }
uint32_t BattleScene::MouseButtonPressed(uint32_t button) {
  // The range test must precede the cast: button 256 would otherwise shrink to 0 and report the
  // first button.
  return button < 8 && NQ_GetMouseButton(uint8_t(button), kInputPressed) ? 1 : 0;
}
void BattleScene::GetMousePos(int32_t* x, int32_t* y) {
  if (!NQ_GetMousePos(x, y, 1)) *x = *y = -1;
}
void BattleScene::SetMousePos(int32_t x, int32_t y) { NQ_SetMousePos(x, y, 1); }
// The text goes in as an argument, not as the format, so a percent sign in it is printed as it
// stands.
void BattleScene::Trace(const char* text) { NQ_Trace("%s", text); }
void BattleScene::Error(const char* text) { NQ_ErrorMessage("%s", text); }
