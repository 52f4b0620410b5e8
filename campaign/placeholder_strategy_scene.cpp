// A bare strategic map scene until the map is built.
#include <new>

#include "scene/scene_base.h"
#include "campaign/strategy_scene.h"

SceneBase* CreateStrategyScene(uint32_t id) { return new (std::nothrow) SceneBase(id); }
void DestroyStrategyScene(SceneBase* scene) { delete scene; }
