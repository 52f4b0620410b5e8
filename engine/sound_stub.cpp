// Stand-in until the sound system lands.
#include "engine/scene_sound.h"
#include "engine/sound_system.h"
class SoundSystem {};
SoundSystem* NQ_CreateSoundSystem(plat::Window*, const char*) { return nullptr; }
void NQ_DestroySoundSystem() {}
bool NQ_UpdateSound() { return true; }
// Accepts channels 0 to 4 and ignores the volume, so a caller sees success while nothing changes.
bool NQ_SetSoundVolume(uint32_t channel, int32_t) { return channel < 5; }
uint32_t SceneSound::StopSE(uint32_t, uint32_t) { return 0; }
