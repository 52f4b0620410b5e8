/*
 * Holds what a scene borrows from the application and the request it leaves for it. GameApp reads
 * GetRequest after the scene's FrameMove and, for a switch, GetRequestedScene; nothing here frees
 * the pointers the setters store.
 */
#include "app/scene_base.h"

#include "app/font_block.h"

#include "app/font_block.h"
#include "platform/clock.h"
#include "platform/random.h"

SceneBase::SceneBase(uint32_t id) : m_SceneId(id) {
  // Every new scene reseeds the generator from the clock.
  plat::Srand(plat::ClockMs());
}

uint32_t SceneBase::OneTimeSceneInit() { return 0; }
uint32_t SceneBase::FinalCleanup() { return 0; }
uint32_t SceneBase::InitDeviceObjects(plat::Device* device) {
  m_pDevice = device;
  return 0;
}
uint32_t SceneBase::DeleteDeviceObjects() {
  m_pDevice = nullptr;
  return 0;
}
uint32_t SceneBase::RestoreDeviceObjects() { return 0; }
uint32_t SceneBase::InvalidateDeviceObjects() { return 0; }

// An override that does not call this loses the menu's choice. Zero means no choice, so the
// scene's own request stands.
uint32_t SceneBase::FrameMove() {
  // The system menu's choice overrides a switch asked for in the same frame.
  if (m_MenuRequest) m_Request = m_MenuRequest;
  return 0;
}

uint32_t SceneBase::Render() { return 0; }

uint32_t SceneBase::SetModelSystem(ModelSystem* system) {
  m_pModel = system;
  return 0;
}
uint32_t SceneBase::SetGraphicsSystem(GraphicsSystem* system) {
  m_pGraph = system;
  return 0;
}
uint32_t SceneBase::SetFontBlocks(FontBlock* first) {
  // A non-null first must point to three blocks in a row; null clears all three pointers.
  for (int i = 0; i < 3; ++i) m_pFont[i] = first ? first + i : nullptr;
  return 0;
}
uint32_t SceneBase::SetGameData(GameData* data) {
  m_pGameData = data;
  return 0;
}
uint32_t SceneBase::SetClassTable(UnitTablesBlock* tables) {
  m_pClassTable = tables;
  return 0;
}

uint32_t SceneBase::RequestScene(uint32_t id) {
  // Until now m_SceneId held the scene's own id; from here it names the scene to go to.
  m_SceneId = id;
  m_Request = kRequestSwitch;
  return 0;
}
uint32_t SceneBase::GetRequest(uint32_t* out) const {
  if (out) *out = m_Request;
  return 0;
}
uint32_t SceneBase::GetRequestedScene(uint32_t* out) const {
  if (out) *out = m_SceneId;
  return 0;
}
