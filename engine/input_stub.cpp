// Stand-in until the input system lands.
#include "engine/input.h"
bool NQ_CreateInput(plat::Window*) { return true; }
bool NQ_DestroyInput() { return true; }
bool NQ_UpdateInput(uint8_t) { return true; }
