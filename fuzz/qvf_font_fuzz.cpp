// A whole font from the fuzzer: open it for both blitters, look up a
// spread of codes and blit each into a page.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/qvf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so reads past it are caught.
  std::vector<uint8_t> font(data, data + size);
  static std::vector<uint32_t> page(256 * 256);
  const uint16_t codes[] = {0x20, 0x41, 0x7F, 0x80, 0xB1, 0xFF, 0x8140, 0x8145, 0x889F, 0x9872,
                            0x9890, 0x989F, 0xEAA4, 0xF03F, 0xF040, 0xF065, 0xFCFC, 0xFF80};
  for (uint32_t bpp : {16u, 32u}) {
    QvfFont r;
    if (r.Open(font.empty() ? nullptr : font.data(), uint32_t(font.size()), bpp, 256) != 0) continue;
    uint32_t cells = r.m_CellsPerRow * r.m_CellsPerColumn;
    uint32_t k = 0;
    for (uint16_t c : codes) {
      r.FindGlyph(c);
      uint32_t cell = cells ? k++ % cells : 0;
      uint32_t column = r.m_CellsPerRow ? cell % r.m_CellsPerRow : 0;
      uint32_t row = r.m_CellsPerRow ? cell / r.m_CellsPerRow : 0;
      r.Blit(nullptr, c, page.data(), bpp == 32 ? 1024 : 512, column, row);
      // Cells beyond the page are refused.
      r.Blit(nullptr, c, page.data(), 1024, r.m_CellsPerRow, 0);
    }
  }
  return 0;
}
