// Stand-in until the movie player lands.
#include "engine/movie.h"
bool NQ_InitMovie(plat::Window*, uint32_t) { return true; }
bool NQ_ReleaseMovie() { return true; }
bool NQ_MovieMsgProc(plat::Window*, uint32_t, uint64_t, int64_t) { return true; }
uint32_t NQ_IsMovieStateChanged() { return 0; }
// 2 is kMovieInitialised in engine/movie.h, so callers see a player that is set up with nothing
// loaded.
uint8_t NQ_GetMovieState() { return 2; }
bool NQ_AckMovieState() { return true; }
bool NQ_UpdateMovie() { return true; }
