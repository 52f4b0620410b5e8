// What the story layers reach of the scene that holds them, beyond what
// the widgets reach: the background and character pictures the quake
// moves. The scene layer implements it; the current one is the UI's
// current scene when that scene holds story layers.
#pragma once
#include <cstdint>

#include "ui/ui_context.h"

class BackgroundLayer;

class StoryHost : public UiHost {
public:
  virtual BackgroundLayer* StoryBackground() = 0;
  virtual uint32_t SetCharaLayerPos(uint32_t layer, float x, float y) = 0;
  virtual uint32_t GetCharaLayerPos(uint32_t layer, float* x, float* y) = 0;

protected:
  ~StoryHost() = default;
};

// The UI's current scene as a story host; null when it holds no story layers.
inline StoryHost* CurrentStoryHost() { return dynamic_cast<StoryHost*>(UiScene()); }
