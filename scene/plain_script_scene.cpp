/*
 * Creates and deletes the scene; Create gives null without memory.
 */
#include "scene/plain_script_scene.h"

#include <new>

EventScene* EventScene::Create(uint32_t id) { return new (std::nothrow) EventScene(id); }
void EventScene::Release(EventScene* scene) { delete scene; }
