// The scene factory and scene switching.
#include "app/game_app.h"
#include "scene/scene_base.h"
#include "battle/battle_scene.h"
#include "campaign/strategy_scene.h"
#include "engine/scene_sound.h"
#include "frontend/scene_creators.h"
#include "scene/script_scenes.h"
#include "ui/system_menu.h"

namespace {

// Maker and destroyer are kept as a pair, so the function that ends a scene belongs to the one
// that made it.
struct SceneKind {
  SceneBase* (*create)(uint32_t id);
  void (*destroy)(SceneBase* scene);
};

// Indexed by SceneId; ids 2, 4 and 5 make nothing.
SceneKind kSceneKinds[] = {
    {CreateRedirectScene, DestroyRedirectScene},
    {CreateTitleScene, DestroyTitleScene},
    {nullptr, nullptr},
    {CreateRegistrationScene, DestroyRegistrationScene},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {CreateSaveScene, DestroySaveScene},
    {CreateScriptScene, DestroyScriptScene},
    {CreateStrategyScene, DestroyStrategyScene},
    {CreateBattleScene, DestroyBattleScene},
    {CreateGameOverScene, DestroyGameOverScene},
    {CreateEndingScene, DestroyEndingScene},
    {CreateTestViewScene, DestroyTestViewScene},
    {CreateEventScene, DestroyEventScene},
};
constexpr uint32_t kSceneKindCount = sizeof(kSceneKinds) / sizeof(kSceneKinds[0]);

}  // namespace

// Replaces a row of the table; an id past its end is ignored. DestroyScene looks the row up when
// the scene ends, so a change to the current scene's row also changes its destroyer.
void SetSceneKind(uint32_t id, SceneBase* (*create)(uint32_t), void (*destroy)(SceneBase*)) {
  if (id < kSceneKindCount) kSceneKinds[id] = {create, destroy};
}

uint32_t GameApp::CreateScene(uint32_t id) {
  SceneBase* scene = nullptr;
  if (id < kSceneKindCount && kSceneKinds[id].create) {
    // The registration scene starts from fresh game data, which must be in place before the scene
    // is made.
    if (id == kSceneRegistration) InitGameData();
    scene = kSceneKinds[id].create(id);
  }
  if (!scene) return plat::kFail;
  // The kind goes with the object at once, so that whatever fails later,
  // the scene is always destroyed by its own destroyer.
  m_pScene = scene;
  m_SceneId = id;
  ++m_SceneSerial;

  // The services go in before OneTimeSceneInit, which may already use them.
  scene->SetGraphicsSystem(m_pGraph);
  scene->SetModelSystem(m_pModel);
  scene->SetFontBlocks(m_Font);
  scene->SetGameData(&m_GameData);
  scene->SetClassTable(&m_Tables);
  uint32_t hr = scene->OneTimeSceneInit();
  // Looked up after OneTimeSceneInit, so a menu made during that call also gets the settings.
  if (SystemMenu* menu = scene->GetSystemMenu()) menu->SetSettings(&m_Settings);
  // On this failure the scene stays in m_pScene, and DestroyScene can still take it down.
  return plat::Failed(hr) ? plat::kFail : 0;
}

uint32_t GameApp::DestroyScene() {
  if (m_pScene) {
    m_pScene->FinalCleanup();
    SceneBase* scene = m_pScene;
    // Cleared before the destroyer runs, so a second call finds nothing to do.
    m_pScene = nullptr;
    if (m_SceneId < kSceneKindCount && kSceneKinds[m_SceneId].destroy) kSceneKinds[m_SceneId].destroy(scene);
  }
  return 0;
}

// The old scene is taken down completely before the new one is made. A failure in its two device
// steps leaves it in place; a failure of CreateScene can leave no scene at all.
uint32_t GameApp::SwitchScene(uint32_t id) {
  if (!m_pScene) return plat::kFail;
  SceneLeaving(m_SceneId);
  SceneSound().StopSE(5, 0);
  uint32_t hr = m_pScene->InvalidateDeviceObjects();
  if (plat::Failed(hr)) return hr;
  hr = m_pScene->DeleteDeviceObjects();
  if (plat::Failed(hr)) return hr;
  DestroyScene();
  hr = CreateScene(id);
  if (plat::Failed(hr)) return hr;
  // Without a device only this step is skipped; RestoreDeviceObjects is called either way.
  if (m_pd3dDevice) {
    hr = m_pScene->InitDeviceObjects(m_pd3dDevice);
    if (plat::Failed(hr)) return hr;
  }
  hr = m_pScene->RestoreDeviceObjects();
  if (plat::Failed(hr)) return hr;
  m_SceneId = id;
  return 0;
}

bool SceneKindExists(uint32_t id) { return id < kSceneKindCount && kSceneKinds[id].create; }
