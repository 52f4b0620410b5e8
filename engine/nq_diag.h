// Diagnostics every part of the game calls with printf-style texts that
// name the operation, the file and the line. Callers go on with their own
// fallback value. Error reports go to stderr as UTF-8.
#pragma once
#include <cstdarg>
#include <cstdio>

#include "platform/sjis.h"

inline void NQ_Trace(const char*, ...) {}
inline void NQ_ErrorMessage(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "%s\n", plat::Cp932ToUtf8(text).c_str());
  std::fflush(stderr);
}
inline void NQ_DrawDebugText(int, float, float, const char*, ...) {}
inline void NQ_MovieTrace(const char*, ...) {}
