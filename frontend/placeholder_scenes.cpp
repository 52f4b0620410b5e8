// Bare scenes for the front-end screens that are not built yet: each
// shows nothing and keeps the factory's table whole.
#include <new>

#include "scene/scene_base.h"
#include "frontend/scene_creators.h"

SceneBase* CreateRegistrationScene(uint32_t id) { return new (std::nothrow) SceneBase(id); }
void DestroyRegistrationScene(SceneBase* scene) { delete scene; }
