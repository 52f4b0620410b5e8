// The drop-down system menu with the game settings.
#pragma once
#include <cstdint>

struct GameSettings;

class SystemMenu {
public:
  uint32_t SetSettings(GameSettings* settings);
  GameSettings* m_pSettings = nullptr;
};
