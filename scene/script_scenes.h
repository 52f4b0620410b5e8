// Creators and destroyers of the two script scenes.
#pragma once
#include <cstdint>

class SceneBase;
SceneBase* CreateScriptScene(uint32_t id);   // scene 7, the event-script scene
void DestroyScriptScene(SceneBase* scene);
SceneBase* CreateEventScene(uint32_t id);    // scene 13, the plain script scene
void DestroyEventScene(SceneBase* scene);
