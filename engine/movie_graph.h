// One loaded movie as the movie players drive it, in the manner of a
// filter graph: run, pause, stop, a test that the last change has
// settled, events read without waiting, and the picture on show. The
// real one decodes with FFmpeg on the game's clock; tests put in their
// own through the factory.
#pragma once
#include <cstdint>
#include <memory>

namespace plat { class Window; }

class MovieGraph {
public:
  static constexpr int32_t kEventComplete = 1;

  virtual ~MovieGraph() = default;
  virtual int32_t VideoWidth() const = 0;
  virtual int32_t VideoHeight() const = 0;
  virtual void Run() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  // Back to the start; a running movie keeps running.
  virtual void Rewind() = 0;
  // The last state change has completed.
  virtual bool IsSettled() = 0;
  // Takes one waiting event; false when none waits.
  virtual bool GetEvent(int32_t* code) = 0;
  // Once a frame on the window thread: moves the movie on to the clock.
  virtual void Tick() = 0;
  // The picture on show, VideoWidth() x VideoHeight() ARGB, top row
  // first; *serial counts the pictures (0: none yet). UnlockPicture must
  // follow every call.
  virtual const uint32_t* LockPicture(uint32_t* serial) = 0;
  virtual void UnlockPicture() = 0;
};

struct MovieGraphParams {
  plat::Window* notifyWindow = nullptr;  // gets notifyMsg at each event
  uint32_t notifyMsg = 0;
  bool sound = true;  // the movie's sound through the game's mixer
};

// Builds the graph for a movie file (game path); null when the file is
// missing or no movie.
using MovieGraphFactory = std::unique_ptr<MovieGraph> (*)(const char* gamePath, const MovieGraphParams& params);

std::unique_ptr<MovieGraph> CreateFfmpegMovieGraph(const char* gamePath, const MovieGraphParams& params);

// The factory both movie players use; null puts the FFmpeg one back.
void NQ_SetMovieGraphFactory(MovieGraphFactory factory);
MovieGraphFactory NQ_GetMovieGraphFactory();
