// The process-wide texture table.
#pragma once
#include <cstdint>

bool NQ_CreateTextureTable(uint32_t capacity);
void NQ_ReleaseAllTextures();
