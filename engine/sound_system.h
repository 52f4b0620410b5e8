// The sound system and its flat API.
#pragma once
#include <cstdint>

namespace plat { class Window; }

class SoundSystem;

SoundSystem* NQ_CreateSoundSystem(plat::Window* window, const char* cdDrivePath);
void NQ_DestroySoundSystem();
bool NQ_UpdateSound();
bool NQ_SetSoundVolume(uint32_t channel, int32_t volume);
