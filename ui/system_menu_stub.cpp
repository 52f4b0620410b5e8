// Stand-in until the system menu lands.
#include "ui/system_menu.h"
uint32_t SystemMenu::SetSettings(GameSettings* settings) {
  m_pSettings = settings;
  return 0;
}
