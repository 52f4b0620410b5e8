#include "ui/ui_context.h"

#include "app/game_app.h"
#include "scene/scene_base.h"
#include "platform/window.h"
#include "ui/system_menu.h"

namespace {
SceneBase* g_pUiScene = nullptr;
void (*g_pSoundListener)(uint32_t) = nullptr;
bool g_bCursorShown = true;
}  // namespace

SceneBase* UiScene() {
  if (g_pUiScene) return g_pUiScene;
  return g_pApp ? g_pApp->CurrentScene() : nullptr;
}

void SetUiScene(SceneBase* scene) { g_pUiScene = scene; }

uint32_t UiSetting0() {
  SceneBase* scene = UiScene();
  SystemMenu* menu = scene ? scene->GetSystemMenu() : nullptr;
  return menu ? menu->GetSetting0() : 0;
}

void UiPlaySE(uint32_t effect) {
  if (g_pSoundListener) g_pSoundListener(effect);
  if (SceneBase* scene = UiScene()) scene->Sound().PlaySE(effect, 0);
}

void SetUiSoundListener(void (*listener)(uint32_t)) { g_pSoundListener = listener; }

SpriteSheet UiSheet(uint32_t index) {
  SpriteSheet sheet;
  SceneBase* scene = UiScene();
  if (!scene) return sheet;
  const SheetSize* size = nullptr;
  sheet.pTexture = scene->GetSpriteSheet(index, &size);
  if (size) sheet.size = *size;
  return sheet;
}

void UiQueueText(uint32_t font, uint32_t argb, const char* text, float x, float y, float z) {
  SceneBase* scene = UiScene();
  if (!scene) return;
  scene->SetTextColour(font, argb);
  scene->QueueText(font, text, x, y, z);
}

void UiShowCursor(bool show) {
  g_bCursorShown = show;
  plat::MainWindow().ShowSystemCursor(show);
  if (g_pApp) g_pApp->ShowDeviceCursor(show);
}

bool UiCursorShown() { return g_bCursorShown; }
