/*
 * Passes the game's movie calls on to the movie player; loading and playing are dropped while
 * IsDecisionKey holds, stopping and pausing are not.
 */
#include "engine/movie_functions.h"

#include <string>

#include "engine/input.h"
#include "engine/movie.h"

namespace {
constexpr uint8_t kDikEnter = 0x1C;
constexpr uint8_t kDikKeypadEnter = 0x9C;
}  // namespace

uint32_t LoadMovie(const char* name, uint32_t) {
  if (!name) return 0;
  std::string path = std::string("data\\movie\\") + name + ".mpg";
  if (!IsDecisionKey()) NQ_LoadMovie(path.c_str());  // a failed load is not reported
  return 0;
}

uint32_t PlayMovie() {
  if (!IsDecisionKey()) NQ_PlayMovie();
  return 0;
}

uint32_t PlayMovieAt(int32_t left, int32_t top) {
  // Tested before the position is set, so a held key leaves the placement alone too.
  if (IsDecisionKey()) return 0;
  NQ_SetMoviePosition(left, top);
  NQ_PlayMovie();
  return 0;
}

uint32_t StopMovie() {
  NQ_StopMovie();
  return 0;
}

uint32_t EndMovie() { return StopMovie(); }

uint32_t PauseMovie() {
  NQ_PauseMovie();
  return 0;
}

uint32_t PollMovie() {
  if (NQ_GetKey(kDikEnter, kInputPressed) || NQ_GetKey(kDikKeypadEnter, kInputPressed) ||
      NQ_GetMouseButton(0, kInputPressed))
    StopMovie();
  // After an accepted stop this already answers 0, in the same call.
  return NQ_IsMoviePlaying();
}
