// The 3D model system.
#pragma once
#include <cstdint>

#include "platform/gfx_device.h"

class ModelSystem {
public:
  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();
  plat::Device* m_pDevice = nullptr;
};

ModelSystem* NQ_CreateModelSystem(uint32_t capacity);
void NQ_DestroyModelSystem(ModelSystem* system);
