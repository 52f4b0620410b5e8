// Stand-in until the movie-to-texture renderer lands.
#include "engine/movie_texture.h"
int UpdateMovieTexture() { return 1; }
