// Creators and destroyers of the front-end scenes, and the flags the
// application and the title share.
#pragma once
#include <cstdint>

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

void SetTitleSkipOpening(uint32_t flag);
uint32_t GetTitleSkipOpening();
void SetNewGameFromCompleted(uint32_t flag);
uint32_t GetNewGameFromCompleted();
// The remembered save slot lives with the save slots (panels/save_slot.h).
int32_t GetLastSaveSlot();
void SetLastSaveSlot(int32_t slot);
