// Stand-in until the system menu lands.
#include "ui/system_menu.h"
// Keeps the caller's pointer rather than a copy, so the settings object has to outlive the menu's
// use of it; null is stored like any other value.
uint32_t SystemMenu::SetSettings(GameSettings* settings) {
  m_pSettings = settings;
  return 0;
}
uint32_t SystemMenu::InitDeviceObjects(plat::Device*) { return 0; }
uint32_t SystemMenu::RestoreDeviceObjects() { return 0; }
uint32_t SystemMenu::InvalidateDeviceObjects() { return 0; }
uint32_t SystemMenu::DeleteDeviceObjects() { return 0; }
uint32_t SystemMenu::FrameMove() { return 0; }
uint32_t SystemMenu::Render() { return 0; }
SystemMenu* CreateSystemMenu(GraphicsSystem*) { return new SystemMenu; }
// Deleting null does nothing, so a null menu is fine here.
void DestroySystemMenu(SystemMenu* menu) { delete menu; }
