// The story target that works on the current scene's own layers.
#pragma once
#include "script/scene_glue.h"

StoryTarget& SceneStoryTarget();
// The scene the default target works on: the application's current one,
// or the one a test set with SetUiScene.
class SceneBase;
SceneBase* GlueScene();
