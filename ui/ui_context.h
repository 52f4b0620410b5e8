// What the widgets reach of the scene they serve: its system menu (for
// setting 0), its sound, its text queue and its sprite sheets. The widgets
// see the scene only as a UiHost, which the scene layer implements; the
// host is the application's current scene (the application installs that
// source at start-up); tests name their own.
#pragma once
#include <cstdint>

#include "engine/sprite.h"

class SceneSound;
class SystemMenu;
namespace plat { class Texture; }

class UiHost {
public:
  virtual SystemMenu* GetSystemMenu() const = 0;
  virtual SceneSound& Sound() = 0;
  virtual uint32_t QueueText(uint32_t font, const char* text, float x, float y, float z) = 0;
  virtual uint32_t SetTextColour(uint32_t font, uint32_t argb) = 0;
  // Null for an index past the sheets; *size null then too.
  virtual plat::Texture* GetSpriteSheet(uint32_t index, const SheetSize** size) = 0;

protected:
  ~UiHost() = default;
};

UiHost* UiScene();
// Null goes back to the application's current scene.
void SetUiScene(UiHost* scene);
// The application's current scene and its device cursor, installed at
// start-up; null sources mean no scene and no device cursor.
void SetUiHostSource(UiHost* (*current)());
void SetUiDeviceCursorHook(void (*show)(bool));

// Setting 0 of the game settings (alternate display); 0 without a scene.
uint32_t UiSetting0();
// An effect of the sound-effect bank on channel 0.
void UiPlaySE(uint32_t effect);
// Tests listen to the effects played; null stops listening.
void SetUiSoundListener(void (*listener)(uint32_t effect));
// A sheet of the scene; a zeroed sheet when there is none.
SpriteSheet UiSheet(uint32_t index);
// Texts through the scene's text renderers.
void UiQueueText(uint32_t font, uint32_t argb, const char* text, float x, float y, float z);

// The mouse cursor's visibility, the system's and the device's together.
void UiShowCursor(bool show);
bool UiCursorShown();
