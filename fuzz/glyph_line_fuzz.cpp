// A glyph source member from the fuzzer: the 52 lines of a glyph scroll
// from a start position in its first bytes, each a run of two-byte glyphs.
#include <cstring>

#include "panels/save_load_panel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint32_t pos = uint32_t(data[0]) | uint32_t(data[1]) << 8;
  data += 2;
  size -= 2;
  static GlyphScroll scroll;
  StartGlyphScroll(scroll, data, uint32_t(size), pos, 0);
  for (const GlyphLine& line : scroll.lines) {
    const size_t n = strnlen(line.text, sizeof(line.text));
    if (n >= sizeof(line.text) || n % 2) __builtin_trap();
  }
  for (uint32_t t = 0; t < 4000 && StepGlyphScroll(scroll, t, nullptr, nullptr); t += 250) {
  }
  return 0;
}
