// Stand-in until the sprite system lands.
#include "engine/graphics_system.h"
// Keeps the pointer without probing formats or telling the texture table. No buffer is made, so
// restoring and invalidating have nothing to do and report success.
uint32_t GraphicsSystem::InitDeviceObjects(plat::Device* d) { m_pDevice = d; return 0; }
uint32_t GraphicsSystem::RestoreDeviceObjects() { return 0; }
uint32_t GraphicsSystem::InvalidateDeviceObjects() { return 0; }
uint32_t GraphicsSystem::DeleteDeviceObjects() { m_pDevice = nullptr; return 0; }
GraphicsSystem* NQ_CreateGraphicsSystem(uint32_t) { return new GraphicsSystem; }
void NQ_DestroyGraphicsSystem(GraphicsSystem* s) { delete s; }
