// Stand-in until the texture table lands.
#include "engine/texture_table.h"
bool NQ_CreateTextureTable(uint32_t) { return true; }
void NQ_ReleaseAllTextures() {}
