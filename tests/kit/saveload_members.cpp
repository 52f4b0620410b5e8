/*
 * Fills an archive with generated content: three solid pictures and a text of two-byte characters.
 */
#include "tests/kit/saveload_members.h"

#include "tests/kit/png_writer.h"

namespace kit {

std::vector<uint8_t> GlyphSourceText(uint32_t size) {
  std::vector<uint8_t> out;
  out.reserve(size);
  for (uint32_t i = 0; out.size() < size; ++i) {
    // A line break follows every 29 characters. When only one byte is left, a space fills it, so
    // the result has exactly the requested size.
    if (i % 30 == 29 && out.size() + 2 <= size) {
      out.push_back('\r');
      out.push_back('\n');
    } else if (out.size() + 2 <= size) {
      out.push_back(0x82);
      out.push_back(uint8_t(0x9F + i % 80));  // hiragana
    } else {
      out.push_back(' ');
    }
  }
  return out;
}

void AddSaveLoadMembers(VltWriter& archive) {
  archive.Add("sys\\saveload.png", SolidPng(512, 512, 0xFF406080));
  archive.Add("sys\\svlist.png", SolidPng(560, 252, 0xFF203040));
  archive.Add("sys\\emblem.png", SolidPng(448, 64, 0xFF604030));
  archive.Add("sys\\RandomQel.dat", GlyphSourceText());
}

}  // namespace kit
