// The movie-to-texture renderer.
#pragma once
int UpdateMovieTexture();
