// The story target that works on the current scene's own layers.
#pragma once
#include "script/scene_glue.h"

StoryTarget& SceneStoryTarget();
