// The first pass over an .x file before Assimp reads it: MSZIP-compressed
// files are unpacked here (bounded, block by block), and the token stream
// of the text or binary form is walked to refuse what the importer would
// trust blindly: face, normal, colour and skin-weight indices out of
// range, counts larger than the file could hold, strings and lists that
// run past the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// On success `plain` holds the file in its text or binary form (a
// compressed file unpacked, its header naming the plain form).
bool PrepareXFile(const uint8_t* data, size_t size, std::vector<uint8_t>& plain, std::string* error);

}  // namespace plat
