// What the widgets reach of the scene they serve: its system menu (for
// setting 0), its sound, its text queue and its sprite sheets. The scene
// is the application's current one; tests name their own.
#pragma once
#include <cstdint>

class SceneBase;
struct SpriteSheet;

SceneBase* UiScene();
// Null goes back to the application's current scene.
void SetUiScene(SceneBase* scene);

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
