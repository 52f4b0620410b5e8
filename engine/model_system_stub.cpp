// Stand-in until the model system lands.
#include "engine/model_system.h"
#include "engine/texture_table.h"
// Keeps only the pointer; no device resources are made here.
uint32_t ModelSystem::InitDeviceObjects(plat::Device* d) { m_pDevice = d; return 0; }
uint32_t ModelSystem::RestoreDeviceObjects() { return 0; }
uint32_t ModelSystem::InvalidateDeviceObjects() { return 0; }
// Forgets the stored pointer without releasing the device.
uint32_t ModelSystem::DeleteDeviceObjects() { m_pDevice = nullptr; return 0; }
ModelSystem* NQ_CreateModelSystem(uint32_t) { return new ModelSystem; }
// A null system is allowed, since delete ignores it; the textures are released either way.
void NQ_DestroyModelSystem(ModelSystem* s) { delete s; NQ_ReleaseAllTextures(); }
