// The movie calls of the title, the scenario commands and the battle
// clips. Movies are loose files "data\\movie\\" + name + ".mpg"; a movie
// never starts while the player is pressing a decision key (skipping
// through messages must not launch one), and Enter, keypad Enter or the
// left button stop a running one. All answer 0 except PollMovie.
#pragma once
#include <cstdint>

uint32_t LoadMovie(const char* name, uint32_t unused);
uint32_t PlayMovie();
// Plays the loaded movie with its top-left corner at (left, top), in its
// own size.
uint32_t PlayMovieAt(int32_t left, int32_t top);
uint32_t StopMovie();
uint32_t EndMovie();
uint32_t PauseMovie();
// Once a frame while a movie runs: stops it on a new Enter, keypad Enter
// or left click; 1 while it plays or is paused, 0 once it has ended or is
// stopping.
uint32_t PollMovie();
