// Flags the front-end scenes keep across scene switches.
#include "scene/frontend_flags.h"

namespace {
// These are globals outside the scene objects, so they outlive a scene that is destroyed; each
// setter simply overwrites the last value.
uint32_t g_titleSkipOpening = 0;
uint32_t g_newGameFromCompleted = 0;
// Stays -1 until SetLastSaveSlot is first called.
int32_t g_lastSaveSlot = -1;
}  // namespace

void SetTitleSkipOpening(uint32_t flag) { g_titleSkipOpening = flag; }
uint32_t GetTitleSkipOpening() { return g_titleSkipOpening; }
void SetNewGameFromCompleted(uint32_t flag) { g_newGameFromCompleted = flag; }
uint32_t GetNewGameFromCompleted() { return g_newGameFromCompleted; }
int32_t GetLastSaveSlot() { return g_lastSaveSlot; }
void SetLastSaveSlot(int32_t slot) { g_lastSaveSlot = slot; }
