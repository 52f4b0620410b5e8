// One bitmap font file held whole in memory.
#pragma once
#include <cstdint>

struct FontBlock {
  uint8_t* pData = nullptr;
  uint32_t size = 0;
};
