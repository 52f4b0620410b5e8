// Diagnostics every part of the game calls with printf-style texts that
// name the operation, the file and the line. They do nothing: callers go
// on with their own fallback value.
#pragma once

inline void NQ_Trace(const char*, ...) {}
inline void NQ_ErrorMessage(const char*, ...) {}
inline void NQ_DrawDebugText(int, float, float, const char*, ...) {}
inline void NQ_MovieTrace(const char*, ...) {}
