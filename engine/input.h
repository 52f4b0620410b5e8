// Keyboard and mouse input.
#pragma once
#include <cstdint>

namespace plat { class Window; }

bool NQ_CreateInput(plat::Window* window);
bool NQ_DestroyInput();
bool NQ_UpdateInput(uint8_t mode);
