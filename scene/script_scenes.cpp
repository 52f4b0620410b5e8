// The factory's creators and destroyers for scenes 7 and 13.
#include "scene/script_scenes.h"

#include "scene/plain_script_scene.h"
#include "scene/event_script_scene.h"

SceneBase* CreateScriptScene(uint32_t id) { return ScriptScene::Create(id); }
// ScriptScene is freed through Destroy but EventScene through Release, so a scene must return to
// the destroyer paired with its creator; the static_cast checks nothing at run time.
void DestroyScriptScene(SceneBase* scene) { ScriptScene::Destroy(static_cast<ScriptScene*>(scene)); }
SceneBase* CreateEventScene(uint32_t id) { return EventScene::Create(id); }
void DestroyEventScene(SceneBase* scene) { EventScene::Release(static_cast<EventScene*>(scene)); }
