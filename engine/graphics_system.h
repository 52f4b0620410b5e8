// The 2D sprite system.
#pragma once
#include <cstdint>

#include "platform/gfx_device.h"

class GraphicsSystem {
public:
  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();
  plat::Device* m_pDevice = nullptr;
};

GraphicsSystem* NQ_CreateGraphicsSystem(uint32_t capacity);
void NQ_DestroyGraphicsSystem(GraphicsSystem* system);
