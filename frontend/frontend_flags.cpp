// Flags the front-end scenes keep across scene switches.
#include "frontend/scene_creators.h"

namespace {
uint32_t g_titleSkipOpening = 0;
uint32_t g_newGameFromCompleted = 0;
}  // namespace

void SetTitleSkipOpening(uint32_t flag) { g_titleSkipOpening = flag; }
uint32_t GetTitleSkipOpening() { return g_titleSkipOpening; }
void SetNewGameFromCompleted(uint32_t flag) { g_newGameFromCompleted = flag; }
uint32_t GetNewGameFromCompleted() { return g_newGameFromCompleted; }
