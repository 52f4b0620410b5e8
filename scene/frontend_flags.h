// Flags the front-end scenes keep across scene switches, shared with the
// application (the system file, the title's return) and the panels (the
// last save slot).
#pragma once
#include <cstdint>

void SetTitleSkipOpening(uint32_t flag);
uint32_t GetTitleSkipOpening();
void SetNewGameFromCompleted(uint32_t flag);
uint32_t GetNewGameFromCompleted();
int32_t GetLastSaveSlot();
void SetLastSaveSlot(int32_t slot);
