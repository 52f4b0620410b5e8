// The drop-down system menu with the game settings.
#pragma once
#include <cstdint>

struct GameSettings;
class GraphicsSystem;
namespace plat { class Device; }

class SystemMenu {
public:
  uint32_t SetSettings(GameSettings* settings);
  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();
  uint32_t IsOpen() const { return m_bOpen; }
  // -1 none, 0 quit the game, 1 back to the title.
  int32_t GetResult() const { return m_Result; }

  GameSettings* m_pSettings = nullptr;
  uint32_t m_bOpen = 0;
  int32_t m_Result = -1;
};

SystemMenu* CreateSystemMenu(GraphicsSystem* owner);
void DestroySystemMenu(SystemMenu* menu);
