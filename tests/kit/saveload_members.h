// The archive members the save/load panel loads: its picture sheet, the
// slot list's strips and emblems, and a glyph source of the used size.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/kit/vlt_writer.h"

namespace kit {

// 10,796 bytes of two-byte characters with a CR LF now and then.
std::vector<uint8_t> GlyphSourceText(uint32_t size = 10796);
void AddSaveLoadMembers(VltWriter& archive);

}  // namespace kit
