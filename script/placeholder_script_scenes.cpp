// Bare script scenes until the script scenes are built.
#include <new>

#include "app/scene_base.h"
#include "script/script_scenes.h"

SceneBase* CreateScriptScene(uint32_t id) { return new (std::nothrow) SceneBase(id); }
void DestroyScriptScene(SceneBase* scene) { delete scene; }
SceneBase* CreateEventScene(uint32_t id) { return new (std::nothrow) SceneBase(id); }
void DestroyEventScene(SceneBase* scene) { delete scene; }
