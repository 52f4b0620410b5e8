// The movie player.
#pragma once
#include <cstdint>

namespace plat { class Window; }

bool NQ_InitMovie(plat::Window* window, uint32_t notifyMessage);
bool NQ_ReleaseMovie();
bool NQ_MovieMsgProc(plat::Window* window, uint32_t msg, uint64_t wParam, int64_t lParam);
uint32_t NQ_IsMovieStateChanged();
uint8_t NQ_GetMovieState();
bool NQ_AckMovieState();
bool NQ_UpdateMovie();
