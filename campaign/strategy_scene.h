// Creator and destroyer of the strategic map scene.
#pragma once
#include <cstdint>

class SceneBase;
SceneBase* CreateStrategyScene(uint32_t id);
void DestroyStrategyScene(SceneBase* scene);
