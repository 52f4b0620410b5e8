/*
 * Implements MovieGraph on a video decoder whose sound goes to the game's mixer. The factory
 * function hands out a graph only if the decoder could open the file. The owner then drives it
 * with Tick, and Run, Pause, Rewind and Tick all give the decoder the time from the same clock.
 */
#include "engine/movie_graph.h"

#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/video_decoder.h"

namespace {

class FfmpegMovieGraph final : public MovieGraph {
public:
  bool Open(const char* gamePath, const MovieGraphParams& params) {
    if (params.sound) {
      m_audio = std::make_unique<plat::MixerMovieAudio>(plat::MainAudio());
      if (!m_audio->Ok()) m_audio.reset();  // no sound device: the movie plays silent
    }
    if (!m_decoder.Open(gamePath, m_audio.get())) return false;
    m_decoder.SetNotify(params.notifyWindow, params.notifyMsg);
    return true;
  }
  ~FfmpegMovieGraph() override { m_decoder.Close(); }  // before the sound it writes to

  int32_t VideoWidth() const override { return m_decoder.Width(); }
  int32_t VideoHeight() const override { return m_decoder.Height(); }
  void Run() override { m_decoder.Run(plat::ClockMs()); }
  void Pause() override { m_decoder.Pause(plat::ClockMs()); }
  void Stop() override { m_decoder.Stop(); }
  void Rewind() override { m_decoder.Rewind(plat::ClockMs()); }
  // The decoder is cued at open and changes state at once.
  bool IsSettled() override { return true; }
  bool GetEvent(int32_t* code) override {
    // Completion is the only event this graph reports; code may be null.
    if (!m_decoder.TakeCompletion()) return false;
    if (code) *code = kEventComplete;
    return true;
  }
  void Tick() override { m_decoder.Tick(plat::ClockMs()); }
  const uint32_t* LockPicture(uint32_t* serial) override { return m_decoder.LockFrame(serial); }
  void UnlockPicture() override { m_decoder.UnlockFrame(); }

private:
  // Declared before the decoder: members are destroyed in reverse order, so the sound outlives the
  // decoder that was given its pointer.
  std::unique_ptr<plat::MixerMovieAudio> m_audio;
  plat::VideoDecoder m_decoder;
};

MovieGraphFactory g_factory = nullptr;

}  // namespace

std::unique_ptr<MovieGraph> CreateFfmpegMovieGraph(const char* gamePath, const MovieGraphParams& params) {
  if (!gamePath) return nullptr;
  auto graph = std::make_unique<FfmpegMovieGraph>();
  if (!graph->Open(gamePath, params)) return nullptr;
  return graph;
}

void NQ_SetMovieGraphFactory(MovieGraphFactory factory) { g_factory = factory; }

// Never answers null, so NQ_CDShow::Load can call the result directly.
MovieGraphFactory NQ_GetMovieGraphFactory() { return g_factory ? g_factory : &CreateFfmpegMovieGraph; }
