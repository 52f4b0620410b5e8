// A bare battle scene until the battle is built.
#include <new>

#include "scene/scene_base.h"
#include "battle/battle_scene.h"

SceneBase* CreateBattleScene(uint32_t id) { return new (std::nothrow) SceneBase(id); }
void DestroyBattleScene(SceneBase* scene) { delete scene; }
