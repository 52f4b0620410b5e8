/*
 * Routes the widgets' requests for settings, sound, sheets, text and the cursor to whichever scene
 * is current. Each call looks the scene up afresh through UiScene, so nothing here holds on to a
 * scene that has been replaced, except one named by SetUiScene, which must be cleared before that
 * scene goes.
 */
#include "ui/ui_context.h"

#include "engine/scene_sound.h"
#include "platform/window.h"
#include "ui/system_menu.h"

namespace {
UiHost* g_pUiScene = nullptr;
UiHost* (*g_currentHost)() = nullptr;
void (*g_deviceCursor)(bool) = nullptr;
void (*g_pSoundListener)(uint32_t) = nullptr;
bool g_bCursorShown = true;
}  // namespace

UiHost* UiScene() {
  if (g_pUiScene) return g_pUiScene;
  return g_currentHost ? g_currentHost() : nullptr;
}

void SetUiScene(UiHost* scene) { g_pUiScene = scene; }
void SetUiHostSource(UiHost* (*current)()) { g_currentHost = current; }
void SetUiDeviceCursorHook(void (*show)(bool)) { g_deviceCursor = show; }

uint32_t UiSetting0() {
  UiHost* scene = UiScene();
  SystemMenu* menu = scene ? scene->GetSystemMenu() : nullptr;
  return menu ? menu->GetSetting0() : 0;
}

void UiPlaySE(uint32_t effect) {
  // Called before the scene is looked up, so the listener hears effects even without a scene.
  if (g_pSoundListener) g_pSoundListener(effect);
  if (UiHost* scene = UiScene()) scene->Sound().PlaySE(effect, 0);
}

void SetUiSoundListener(void (*listener)(uint32_t)) { g_pSoundListener = listener; }

// Returned by value: a sheet loaded later does not show in a copy taken earlier.
SpriteSheet UiSheet(uint32_t index) {
  SpriteSheet sheet;
  UiHost* scene = UiScene();
  if (!scene) return sheet;
  const SheetSize* size = nullptr;
  sheet.pTexture = scene->GetSpriteSheet(index, &size);
  if (size) sheet.size = *size;
  return sheet;
}

void UiQueueText(uint32_t font, uint32_t argb, const char* text, float x, float y, float z) {
  UiHost* scene = UiScene();
  if (!scene) return;
  // QueueText takes no colour, so the font's colour is set first.
  scene->SetTextColour(font, argb);
  scene->QueueText(font, text, x, y, z);
}

void UiShowCursor(bool show) {
  g_bCursorShown = show;
  plat::MainWindow().ShowSystemCursor(show);
  if (g_deviceCursor) g_deviceCursor(show);
}

bool UiCursorShown() { return g_bCursorShown; }
