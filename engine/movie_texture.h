// The movie-to-texture renderer: a movie decoded into a texture and drawn
// as a 2D sprite over the scene, from the application's Render. Nothing
// in the game starts it; UpdateMovieTexture, called every frame, then
// returns at once.
#pragma once
#include <cstdint>

namespace plat {
class Device;
class Texture;
}  // namespace plat

// Flag bits of the record.
enum : uint8_t {
  kMovieTexCopying = 0x08,  // a picture is being copied into the texture
  kMovieTexRunning = 0x20,
  kMovieTexOption = 0x40,   // the start's option; read by nothing
  kMovieTexFrameReady = 0x80,
};

struct MovieTextureRecord {
  void* handle = nullptr;  // drawing needs it non-null
  plat::Device* device = nullptr;
  plat::Texture* texture = nullptr;
  uint8_t flags = 0;
  float x = 0, y = 0;  // the texture's top-left corner on screen
};

// Stores the handle and the device and disables texture stage 0's alpha
// operation; 1 when the device took it.
int SetMovieTextureDevice(void* unused, void* handle, plat::Device* device);
// Loads the movie (game path), makes its texture and runs it with its
// top-left corner at (x, y); 0 or a failure code.
uint32_t StartMovieTexture(const char* path, int32_t x, int32_t y, int32_t option);
// Per frame, between BeginScene and EndScene: draws the newest picture
// while running and ends the movie after its last picture. Returns 1.
int UpdateMovieTexture();
int IsMovieTextureRunning();
// Stops and releases the movie and the texture and clears the record.
int ReleaseMovieTexture();
const MovieTextureRecord& GetMovieTextureRecord();
