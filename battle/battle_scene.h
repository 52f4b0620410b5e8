// Creator and destroyer of the tactical battle scene.
#pragma once
#include <cstdint>

class SceneBase;
SceneBase* CreateBattleScene(uint32_t id);
void DestroyBattleScene(SceneBase* scene);
