// Creators and destroyers of the two script scenes: scene 7's ScriptScene
// (event_script_scene.h) and scene 13's EventScene (plain_script_scene.h).
#pragma once
#include <cstdint>

class SceneBase;
SceneBase* CreateScriptScene(uint32_t id);   // scene 7, the event-script scene
void DestroyScriptScene(SceneBase* scene);
SceneBase* CreateEventScene(uint32_t id);    // scene 13, the plain script scene
void DestroyEventScene(SceneBase* scene);
