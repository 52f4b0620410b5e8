// The result codes every layer answers with, Direct3D's: 0 success, a value
// with the top bit set failure.
#pragma once
#include <cstdint>

namespace plat {

using HResult = uint32_t;
constexpr HResult kOk = 0;
constexpr HResult kFalse = 1;
constexpr HResult kFail = 0x80004005;
constexpr HResult kOutOfMemory = 0x8007000E;
inline bool Failed(HResult hr) { return (hr & 0x80000000u) != 0; }

}  // namespace plat
