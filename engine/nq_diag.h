// Diagnostics every part of the game calls with printf-style texts that
// name the operation, the file and the line; callers go on with their own
// fallback value either way.
//
// NQ_Trace writes one line to stderr when VARROW_LOG names the caller's
// category (the folder of the calling file: platform, engine, gamedata,
// ui, script, scene, panels, campaign, battle, frontend, app) or "all";
// several categories are separated by commas or spaces. Silent by default.
// NQ_ErrorMessage always writes. Lines carry the frame number and are in
// UTF-8 (the game's texts are Shift-JIS).
#pragma once
#include <cstdint>

#define NQ_Trace(...) NQ_TraceFrom(__FILE__, __VA_ARGS__)
#define NQ_MovieTrace(...) NQ_TraceFrom(__FILE__, __VA_ARGS__)
#define NQ_ErrorMessage(...) NQ_ErrorFrom(__FILE__, __VA_ARGS__)

void NQ_TraceFrom(const char* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void NQ_ErrorFrom(const char* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline void NQ_DrawDebugText(int, float, float, const char*, ...) {}

// The application counts its frames; traces carry the count.
void NQ_CountFrame();
uint32_t NQ_FrameCount();

// The category of a source path: its innermost folder that names a
// category, else "game".
const char* NQ_TraceCategory(const char* file);
// Whether traces of the category are written. The first call reads
// VARROW_LOG; NQ_SetLogCategories replaces that reading (null reads the
// variable again).
bool NQ_TraceEnabled(const char* category);
void NQ_SetLogCategories(const char* list);
