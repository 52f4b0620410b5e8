// Linked into every test program: headless video and audio, one
// rasteriser thread, and the build's folders, unless the environment
// already names them.
#include <cstdlib>

namespace {
struct TestEnvironment {
  TestEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // One llvmpipe rasteriser thread: suites run side by side.
    setenv("LP_NUM_THREADS", "1", 0);
    setenv("VARROW_BIN_DIR", VARROW_BUILD_BIN_DIR, 0);
    setenv("VARROW_SAMPLE_DIR", VARROW_BUILD_SAMPLE_DIR, 0);
    setenv("VARROW_SOURCE_DIR", VARROW_BUILD_SOURCE_DIR, 0);
  }
};
const TestEnvironment g_testEnvironment;
}  // namespace
