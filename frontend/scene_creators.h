// Creators and destroyers of the front-end scenes, for the scene factory.
// The flags the application and the title share are in
// scene/frontend_flags.h.
#pragma once
#include <cstdint>

#include "scene/frontend_flags.h"

class SceneBase;

SceneBase* CreateRedirectScene(uint32_t id);
void DestroyRedirectScene(SceneBase* scene);
SceneBase* CreateTitleScene(uint32_t id);
void DestroyTitleScene(SceneBase* scene);
SceneBase* CreateRegistrationScene(uint32_t id);
void DestroyRegistrationScene(SceneBase* scene);
SceneBase* CreateSaveScene(uint32_t id);
void DestroySaveScene(SceneBase* scene);
SceneBase* CreateGameOverScene(uint32_t id);
void DestroyGameOverScene(SceneBase* scene);
SceneBase* CreateEndingScene(uint32_t id);
void DestroyEndingScene(SceneBase* scene);
SceneBase* CreateTestViewScene(uint32_t id);
void DestroyTestViewScene(SceneBase* scene);
