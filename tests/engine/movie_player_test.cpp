// The movie player's state machine on a recording graph and device with
// the virtual clock: requests, the acknowledgement gate, the stop that
// follows the end, looping, pausing on lost activation, placement and
// what is presented.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/movie.h"
#include "platform/clock.h"
#include "platform/recording_device.h"
#include "platform/window.h"

namespace {

// What the recording graph did and what it will answer.
struct GraphScript {
  // The graph's calls are logged as text in order, and the other fields are answers a test can
  // change while the movie plays. It lives outside the graph so that the log survives the graph's
  // release.
  std::vector<std::string> calls;
  bool failLoad = false;
  bool settled = true;
  std::deque<int32_t> events;
  int32_t w = 320, h = 240;
  std::vector<uint32_t> pixels;
  uint32_t serial = 1;
  // Goes up in the graph's constructor and down in its destructor, so a value above 1 would mean a
  // leaked graph.
  int alive = 0;
  std::string lastPath;
  bool Called(const std::string& c) const {
    for (const std::string& s : calls)
      if (s == c) return true;
    return false;
  }
  int Count(const std::string& c) const {
    int n = 0;
    for (const std::string& s : calls) n += s == c;
    return n;
  }
};
// The factory is a plain function pointer and can carry no state, so the script is reached through
// this global. It must stay set until the last graph is destroyed, because the destructor writes
// to it.
GraphScript* g_script = nullptr;

class RecordingGraph final : public MovieGraph {
public:
  RecordingGraph() { ++g_script->alive; }
  ~RecordingGraph() override {
    --g_script->alive;
    g_script->calls.push_back("Release");
  }
  int32_t VideoWidth() const override { return g_script->w; }
  int32_t VideoHeight() const override { return g_script->h; }
  void Run() override { g_script->calls.push_back("Run"); }
  void Pause() override { g_script->calls.push_back("Pause"); }
  void Stop() override { g_script->calls.push_back("Stop"); }
  void Rewind() override { g_script->calls.push_back("Rewind"); }
  bool IsSettled() override { return g_script->settled; }
  // Takes one event per call and returns false when none is left, so the player has to loop to
  // empty the queue.
  bool GetEvent(int32_t* code) override {
    if (g_script->events.empty()) return false;
    *code = g_script->events.front();
    g_script->events.pop_front();
    return true;
  }
  void Tick() override {}
  // Hands out the picture whether or not the graph runs, so a test that sees nothing presented has
  // proved the player's own check. The serial tells the player whether the picture is new.
  const uint32_t* LockPicture(uint32_t* serial) override {
    *serial = g_script->serial;
    return g_script->pixels.data();
  }
  void UnlockPicture() override {}
};

std::unique_ptr<MovieGraph> RecordingFactory(const char* path, const MovieGraphParams& params) {
  // Noted before the failure answer, so the path of a refused load can be checked too.
  g_script->lastPath = path;
  EXPECT_EQ(params.notifyMsg, kMovieNotifyMsg);
  if (g_script->failLoad) return nullptr;
  return std::make_unique<RecordingGraph>();
}

class MoviePlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_script = &script;
    script.pixels.assign(size_t(script.w) * script.h, 0xFF336699u);
    saved = NQ_GetMovie();
    NQ_SetMovie(&player);
    NQ_SetMovieGraphFactory(&RecordingFactory);
    plat::SetClockSource(&clock);
    ASSERT_TRUE(NQ_InitMovie(nullptr, kMovieNotifyMsg));
    NQ_SetMovieDevice(&device);
  }
  void TearDown() override {
    // Comes before g_script is cleared: releasing the movie destroys the graph, whose destructor
    // uses the script.
    NQ_ReleaseMovie();
    NQ_SetMovie(saved);
    NQ_SetMovieGraphFactory(nullptr);
    plat::SetClockSource(nullptr);
    g_script = nullptr;
  }
  // One frame as the application runs it; with ack off the application
  // holds its acknowledgement back.
  void Frame(bool ack = true) {
    plat::ClockFrameTick();
    // With ack off the request stays pending, which lets a test hold the player between a request
    // and its effect.
    if (ack && NQ_IsMovieStateChanged()) NQ_AckMovieState();
    NQ_UpdateMovie();
  }
  void Frames(int n, bool ack = true) {
    for (int i = 0; i < n; ++i) Frame(ack);
  }
  // The first frame runs the graph (step 1), the second shows the picture (step 2), and the third
  // changes no step. A failed ASSERT in here leaves only this helper, not the calling test.
  void StartPlaying() {
    ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv000.mpg"));
    ASSERT_TRUE(NQ_PlayMovie());
    Frames(3);
    ASSERT_EQ(player.m_Step, 2);
  }
  size_t Overlays() const { return device.CountPrefix("PresentOverlay"); }

  GraphScript script;
  NQ_CDShow player;
  NQ_CDShow* saved = nullptr;
  plat::VirtualClock clock{1000};
  plat::RecordingDevice device;
};

TEST_F(MoviePlayerTest, LoadPlacesTheMovieCentredAndHidden) {
  EXPECT_EQ(NQ_GetMovieState(), kMovieInitialised);
  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv000.mpg"));
  EXPECT_EQ(script.lastPath, "data\\movie\\mv000.mpg");
  EXPECT_EQ(NQ_GetMovieState(), kMovieLoaded);
  EXPECT_EQ(NQ_IsMovieBusy(), 0u);
  EXPECT_EQ(NQ_IsMoviePlaying(), 0u);
  EXPECT_EQ(NQ_IsMovieStateChanged(), 0u);
  EXPECT_EQ(player.m_VideoWidth, 320);
  EXPECT_EQ(player.m_VideoHeight, 240);
  const NQ_CDShow::Placement& p = player.VideoPlacement();
  // (800 - 320) / 2 = 240 and (600 - 240) / 2 = 180.
  EXPECT_EQ(p.x, 240);
  EXPECT_EQ(p.y, 180);
  EXPECT_EQ(p.w, 320);
  EXPECT_EQ(p.h, 240);
  EXPECT_FALSE(player.IsVideoShown());
  Frames(5);
  EXPECT_EQ(Overlays(), 0u) << "a loaded movie shows nothing";
}

TEST_F(MoviePlayerTest, AnUnacknowledgedPlayNeverRuns) {
  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv000.mpg"));
  ASSERT_TRUE(NQ_PlayMovie());
  EXPECT_EQ(NQ_GetMovieState(), kMoviePlaying);
  EXPECT_EQ(NQ_IsMovieStateChanged(), 1u);
  EXPECT_EQ(NQ_IsMovieBusy(), 1u);
  EXPECT_EQ(NQ_IsMoviePlaying(), 1u);
  // There is no timeout: thirty frames without an acknowledgement leave the request waiting, and
  // the graph is not started.
  Frames(30, false);
  EXPECT_FALSE(script.Called("Run"));
  EXPECT_FALSE(player.IsVideoShown());
  EXPECT_EQ(Overlays(), 0u);

  // Acknowledged: run this frame, shown (and presented) the next.
  Frame();
  EXPECT_TRUE(script.Called("Run"));
  EXPECT_FALSE(player.IsVideoShown());
  // Busy covers the whole start, from the request until the picture is shown, not just until the
  // graph runs.
  EXPECT_EQ(NQ_IsMovieBusy(), 1u);
  Frame();
  EXPECT_TRUE(player.IsVideoShown());
  EXPECT_EQ(NQ_IsMovieBusy(), 0u);
  ASSERT_EQ(Overlays(), 1u);
  // The text gives the source size, then the target x, y, width and height.
  EXPECT_TRUE(device.Has("PresentOverlay 320x240 240 180 320 240"));
  EXPECT_EQ(device.LastOverlay().pixels[0], 0xFF336699u);

  // The same picture is not presented again; a new one is, and so is the
  // old one after the window was exposed.
  Frames(3);
  EXPECT_EQ(Overlays(), 1u);
  // A changed serial alone triggers a new present; the pixels are not compared.
  script.serial = 2;
  Frame();
  EXPECT_EQ(Overlays(), 2u);
  // The serial is still 2, so this present comes from the paint message, which makes the player
  // forget that the picture was already on screen.
  NQ_MovieMsgProc(nullptr, plat::kMsgPaint, 0, 0);
  Frame();
  EXPECT_EQ(Overlays(), 3u);
}

TEST_F(MoviePlayerTest, RunAndShowWaitUntilTheGraphHasSettled) {
  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv000.mpg"));
  // The graph may still be changing state after a call, so the player waits twice: before it runs
  // the graph and again before it shows the picture.
  script.settled = false;
  ASSERT_TRUE(NQ_PlayMovie());
  Frames(5);
  EXPECT_FALSE(script.Called("Run"));
  script.settled = true;
  Frame();
  EXPECT_TRUE(script.Called("Run"));
  script.settled = false;
  Frames(5);
  EXPECT_FALSE(player.IsVideoShown());
  script.settled = true;
  Frame();
  EXPECT_TRUE(player.IsVideoShown());
}

TEST_F(MoviePlayerTest, TheEndStopsThePlayerWhichHidesThenReleases) {
  StartPlaying();
  // The message only says that something happened; the event itself is read from the graph. Both
  // are needed to imitate an end.
  script.events.push_back(MovieGraph::kEventComplete);
  NQ_MovieMsgProc(nullptr, kMovieNotifyMsg, 0, 0);
  EXPECT_EQ(NQ_GetMovieState(), kMovieStopping);
  EXPECT_EQ(NQ_IsMovieStateChanged(), 1u);
  EXPECT_EQ(NQ_IsMoviePlaying(), 0u) << "at once";
  EXPECT_EQ(NQ_IsMovieBusy(), 1u);
  EXPECT_TRUE(script.Called("Pause")) << "the picture freezes";
  // With the default limit one completion is enough to stop, so the count has reached it already.
  EXPECT_EQ(player.m_LoopCount, 1);

  // Until acknowledged, the picture stays.
  Frames(3, false);
  EXPECT_TRUE(player.IsVideoShown());
  Frame();
  EXPECT_FALSE(player.IsVideoShown());
  EXPECT_EQ(player.m_Step, 1);
  // The graph stops 100 ms after the hide, then goes.
  uint32_t hidden = plat::ClockMs();
  while (!script.Called("Stop")) {
    Frame();
    // Bounds the wait, so a player that forgot to stop the graph fails here and does not loop for
    // ever.
    ASSERT_LT(plat::ClockMs() - hidden, 200u);
  }
  EXPECT_GE(plat::ClockMs() - hidden, 100u);
  EXPECT_EQ(script.alive, 1);
  // Stop and release fall in separate frames: the graph is still alive after Stop and goes on the
  // next update. Only then does busy drop to 0.
  Frame();
  EXPECT_EQ(script.alive, 0);
  EXPECT_EQ(player.m_Step, 3);
  EXPECT_EQ(NQ_IsMovieBusy(), 0u);
  EXPECT_EQ(player.m_LoopCount, 0);
  EXPECT_EQ(NQ_GetMovieState(), kMovieStopping) << "until the next load";
  Frames(5);
  EXPECT_EQ(NQ_GetMovieState(), kMovieStopping);
}

TEST_F(MoviePlayerTest, TheStopDelayCountsAcrossTheClockWrap) {
  // This is 64 ms before the 32-bit counter wraps, so the clock passes zero during the test.
  // Unsigned subtraction still gives the elapsed time: from 0xFFFFFFF0 to 0x54 is 16 + 84 = 100.
  // Comparing against an absolute deadline would break here.
  clock.SetMs(0xFFFFFFC0u);
  StartPlaying();
  ASSERT_TRUE(NQ_StopMovie());
  Frame();
  uint32_t hidden = plat::ClockMs();
  int frames = 0;
  while (!script.Called("Stop") && frames < 100) {
    Frame();
    ++frames;
  }
  EXPECT_TRUE(script.Called("Stop"));
  EXPECT_GE(plat::ClockMs() - hidden, 100u);
  EXPECT_LE(plat::ClockMs() - hidden, 120u);
}

TEST_F(MoviePlayerTest, LoopLimitRewindsUntilItIsReached) {
  // Completions are counted first and then compared with the limit. With limit 2 the first gives
  // 1, below 2, and rewinds; the second gives 2 and stops, so there is one rewind. Limit 0 means
  // no limit: five completions give five rewinds.
  struct Case {
    uint8_t limit;
    int completions;
    int rewinds;
    bool stopped;
  } cases[] = {{1, 1, 0, true}, {2, 1, 1, false}, {2, 2, 1, true}, {3, 2, 2, false}, {0, 5, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.limit));
    // One script serves all the cases, so the old Rewind entries have to go before they are
    // counted again.
    script.calls.clear();
    StartPlaying();
    player.SetLoopLimit(c.limit);
    for (int i = 0; i < c.completions; ++i) {
      script.events.push_back(MovieGraph::kEventComplete);
      NQ_MovieMsgProc(nullptr, kMovieNotifyMsg, 0, 0);
    }
    EXPECT_EQ(script.Count("Rewind"), c.rewinds);
    EXPECT_EQ(NQ_GetMovieState(), c.stopped ? kMovieStopping : kMoviePlaying);
    if (!c.stopped) {
      // The cases that still loop are stopped by hand, so that the twelve frames below release the
      // graph and the next case starts with none.
      ASSERT_TRUE(NQ_StopMovie());
    }
    Frames(12);
    ASSERT_EQ(script.alive, 0);
  }
}

TEST_F(MoviePlayerTest, SeveralEventsInOnePassCountAsOneCompletion) {
  StartPlaying();
  player.SetLoopLimit(3);
  script.events = {7, MovieGraph::kEventComplete, MovieGraph::kEventComplete};
  NQ_MovieMsgProc(nullptr, kMovieNotifyMsg, 0, 0);
  EXPECT_EQ(player.m_LoopCount, 1);
  // The loop count rises once for the whole pass, but each completion event below the limit still
  // rewinds. The 7 is some other event, read and ignored.
  EXPECT_EQ(script.Count("Rewind"), 2);
  EXPECT_TRUE(script.events.empty()) << "every waiting event is read";
  // Other messages leave the events alone.
  script.events = {MovieGraph::kEventComplete};
  NQ_MovieMsgProc(nullptr, plat::kMsgMouseMove, 0, 0);
  EXPECT_EQ(script.events.size(), 1u);
}

TEST_F(MoviePlayerTest, LosingActivationPausesOnlyARealPlayAndRegainingResumes) {
  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv000.mpg"));
  ASSERT_TRUE(NQ_PlayMovie());
  // Step 0 and step 1: no pause.
  NQ_MovieMsgProc(nullptr, plat::kMsgActivateApp, 0, 0);
  EXPECT_EQ(NQ_GetMovieState(), kMoviePlaying);
  Frame();
  ASSERT_EQ(player.m_Step, 1);
  // The graph runs at step 1 but its picture is not shown yet. A pause here would interrupt the
  // start, so the message is ignored.
  NQ_MovieMsgProc(nullptr, plat::kMsgActivateApp, 0, 0);
  EXPECT_EQ(NQ_GetMovieState(), kMoviePlaying);
  EXPECT_EQ(player.m_bAutoPaused, 0u);
  Frame();
  ASSERT_EQ(player.m_Step, 2);

  NQ_MovieMsgProc(nullptr, plat::kMsgActivateApp, 0, 0);
  EXPECT_EQ(NQ_GetMovieState(), kMoviePaused);
  // Marks the pause as made by the player itself. Regaining activation resumes only when this is
  // set.
  EXPECT_EQ(player.m_bAutoPaused, 1u);
  EXPECT_EQ(NQ_IsMovieStateChanged(), 0u) << "a pause is no state change for the application";
  // A paused movie still counts as playing, so code that waits for the movie's end keeps waiting.
  EXPECT_EQ(NQ_IsMoviePlaying(), 1u);
  EXPECT_TRUE(player.IsVideoShown()) << "the frozen picture stays";
  script.calls.clear();
  NQ_MovieMsgProc(nullptr, plat::kMsgActivateApp, 0, 0);  // lost again: nothing
  EXPECT_TRUE(script.calls.empty());

  NQ_MovieMsgProc(nullptr, plat::kMsgActivateApp, 1, 0);
  EXPECT_EQ(NQ_GetMovieState(), kMoviePlaying);
  EXPECT_EQ(player.m_bAutoPaused, 0u);
  // Resuming is a new play request and passes the same gate as the first one: the application has
  // to acknowledge it before the graph runs again.
  EXPECT_EQ(NQ_IsMovieStateChanged(), 1u);
  Frames(2);
  EXPECT_TRUE(script.Called("Run"));
  EXPECT_EQ(player.m_Step, 2);
}

TEST_F(MoviePlayerTest, APauseOfTheGameIsNotUndoneByActivation) {
  StartPlaying();
  ASSERT_TRUE(NQ_PauseMovie());
  EXPECT_EQ(NQ_GetMovieState(), kMoviePaused);
  EXPECT_FALSE(NQ_PauseMovie()) << "only from playing";
  NQ_MovieMsgProc(nullptr, plat::kMsgActivateApp, 0, 0);
  // The pause was requested, so the automatic flag is clear and the return of activation must
  // leave it alone.
  NQ_MovieMsgProc(nullptr, plat::kMsgActivateApp, 1, 0);
  EXPECT_EQ(NQ_GetMovieState(), kMoviePaused);
  // A paused movie plays on or stops on request.
  ASSERT_TRUE(NQ_PlayMovie());
  Frames(2);
  ASSERT_TRUE(NQ_PauseMovie());
  ASSERT_TRUE(NQ_StopMovie());
  EXPECT_EQ(NQ_GetMovieState(), kMovieStopping);
}

TEST_F(MoviePlayerTest, RequestsInTheWrongStateFailAndChangeNothing) {
  // Initialised but with nothing loaded: each request is refused and the state stays as it was,
  // with no failure state set.
  EXPECT_FALSE(NQ_PlayMovie());
  EXPECT_FALSE(NQ_StopMovie());
  EXPECT_FALSE(NQ_PauseMovie());
  EXPECT_EQ(NQ_GetMovieState(), kMovieInitialised);

  script.failLoad = true;
  EXPECT_FALSE(NQ_LoadMovie("data\\movie\\missing.mpg"));
  EXPECT_EQ(NQ_GetMovieState(), kMovieLoadFailed);
  EXPECT_EQ(NQ_IsMovieBusy(), 0u);
  EXPECT_FALSE(NQ_PlayMovie());
  EXPECT_EQ(NQ_IsMoviePlaying(), 0u);
  Frames(3);  // the game goes on
  EXPECT_EQ(Overlays(), 0u);

  script.failLoad = false;
  // A failed load is not final; the next good one brings the player back to the loaded state.
  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv000.mpg"));
  EXPECT_FALSE(NQ_StopMovie()) << "loaded, never played";
  EXPECT_FALSE(NQ_PauseMovie());
  EXPECT_EQ(NQ_GetMovieState(), kMovieLoaded);
  EXPECT_EQ(NQ_IsMovieStateChanged(), 0u);

  // A path longer than the conversion buffer is a failed load.
  EXPECT_FALSE(NQ_LoadMovie(std::string(300, 'a').c_str()));
  EXPECT_EQ(NQ_GetMovieState(), kMovieLoadFailed);
  EXPECT_EQ(script.alive, 0) << "the earlier graph went first";
  EXPECT_FALSE(NQ_LoadMovie(nullptr));
}

TEST_F(MoviePlayerTest, ANewLoadReplacesTheOldGraph) {
  StartPlaying();
  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv100.mpg"));
  // One graph alive and one Release: the old one went at once, without the hide and delay of a
  // normal stop.
  EXPECT_EQ(script.alive, 1);
  EXPECT_EQ(script.Count("Release"), 1);
  EXPECT_EQ(NQ_GetMovieState(), kMovieLoaded);
  EXPECT_FALSE(player.IsVideoShown());
}

TEST_F(MoviePlayerTest, PlacementTypes) {
  // Centring halves in whole numbers: width 321 gives (800 - 321) / 2 = 239 and height 239 gives
  // 180. A movie larger than the screen keeps its negative corner, (800 - 1024) / 2 = -112, and
  // its full size; it is neither clamped nor shrunk.
  struct Case {
    const char* what;
    int32_t w, h;
    void (*setup)(NQ_CDShow&);
    NQ_CDShow::Placement want;
  } cases[] = {
      {"centre 320x240", 320, 240, [](NQ_CDShow&) {}, {240, 180, 320, 240}},
      {"centre odd", 321, 239, [](NQ_CDShow&) {}, {239, 180, 321, 239}},
      {"centre larger than the screen", 1024, 768, [](NQ_CDShow&) {}, {-112, -84, 1024, 768}},
      {"normal", 320, 240, [](NQ_CDShow& p) { p.SetPlacementType(NQ_DSHOW_VW_TYPE_NORMAL); }, {0, 0, 320, 240}},
      {"client", 320, 240, [](NQ_CDShow& p) { p.SetPlacementType(NQ_DSHOW_VW_TYPE_CLIENT); }, {0, 0, 800, 600}},
      {"free", 320, 240,
       [](NQ_CDShow& p) {
         // The free type takes its size from the caller. It is set before the load, so the load
         // must not overwrite it with the size of the video.
         p.SetPlacementType(NQ_DSHOW_VW_TYPE_FREE);
         p.SetSize(400, 300);
       },
       {0, 0, 400, 300}},
      {"unknown type as normal", 160, 120, [](NQ_CDShow& p) { p.SetPlacementType(9); }, {0, 0, 160, 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NQ_CDShow p;
    NQ_SetMovie(&p);
    NQ_InitMovie(nullptr, kMovieNotifyMsg);
    script.w = c.w;
    script.h = c.h;
    c.setup(p);
    ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv000.mpg"));
    EXPECT_EQ(p.VideoPlacement().x, c.want.x);
    EXPECT_EQ(p.VideoPlacement().y, c.want.y);
    EXPECT_EQ(p.VideoPlacement().w, c.want.w);
    EXPECT_EQ(p.VideoPlacement().h, c.want.h);
    // The local player is destroyed at the end of each pass, so the global pointer has to leave it
    // first.
    NQ_SetMovie(&player);
  }
}

TEST_F(MoviePlayerTest, APositionHoldsForOneMovieAndTheNextIsCentredAgain) {
  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv100.mpg"));
  ASSERT_TRUE(NQ_SetMoviePosition(248, 200));
  // Setting a position also switches the type, because a centred movie would be moved back at the
  // next placement.
  EXPECT_EQ(player.m_PlacementType, NQ_DSHOW_VW_TYPE_NORMAL);
  EXPECT_EQ(player.VideoPlacement().x, 248);
  EXPECT_EQ(player.VideoPlacement().y, 200);
  ASSERT_TRUE(NQ_PlayMovie());
  Frames(3);
  EXPECT_TRUE(device.Has("PresentOverlay 320x240 248 200 320 240"));
  // A resize places it again, where it was.
  NQ_MovieMsgProc(nullptr, plat::kMsgSize, plat::kSizeRestored, 0);
  EXPECT_EQ(player.VideoPlacement().x, 248);
  ASSERT_TRUE(NQ_StopMovie());
  // The return to centring happens while the stop runs its course, so these frames are needed
  // before the type is checked and the next movie is loaded.
  Frames(12);
  EXPECT_EQ(player.m_PlacementType, NQ_DSHOW_VW_TYPE_CENTER);
  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv000.mpg"));
  EXPECT_EQ(player.VideoPlacement().x, 240);
  EXPECT_EQ(player.VideoPlacement().y, 180);
}

TEST_F(MoviePlayerTest, ReleaseRunsOnceAndWithoutAPlayerEverythingAnswersZero) {
  StartPlaying();
  EXPECT_TRUE(NQ_ReleaseMovie());
  // No frame has run since the release, so it destroys the graph at once and skips the
  // acknowledgement and the stop delay.
  EXPECT_EQ(script.alive, 0);
  EXPECT_EQ(player.m_bReleased, 1u);
  EXPECT_FALSE(player.IsVideoShown());
  EXPECT_EQ(player.Release(), 1u) << "the second release has nothing to do";
  // The window's destruction releases too.
  NQ_CDShow other;
  NQ_SetMovie(&other);
  NQ_InitMovie(nullptr, kMovieNotifyMsg);
  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv000.mpg"));
  NQ_MovieMsgProc(nullptr, 0x0002, 0, 0);
  EXPECT_EQ(script.alive, 0);
  EXPECT_EQ(other.m_bReleased, 1u);

  // With no player set, each call has to return 0 without using the pointer. Screens can then ask
  // about the movie at any time.
  NQ_SetMovie(nullptr);
  EXPECT_FALSE(NQ_InitMovie(nullptr, kMovieNotifyMsg));
  EXPECT_FALSE(NQ_LoadMovie("data\\movie\\mv000.mpg"));
  EXPECT_FALSE(NQ_PlayMovie());
  EXPECT_FALSE(NQ_StopMovie());
  EXPECT_FALSE(NQ_PauseMovie());
  EXPECT_FALSE(NQ_UpdateMovie());
  EXPECT_FALSE(NQ_AckMovieState());
  EXPECT_FALSE(NQ_MovieMsgProc(nullptr, kMovieNotifyMsg, 0, 0));
  EXPECT_FALSE(NQ_SetMoviePosition(1, 2));
  EXPECT_FALSE(NQ_ReleaseMovie());
  EXPECT_EQ(NQ_IsMovieStateChanged(), 0u);
  EXPECT_EQ(NQ_GetMovieState(), 0);
  EXPECT_EQ(NQ_IsMovieBusy(), 0u);
  EXPECT_EQ(NQ_IsMoviePlaying(), 0u);
  // TearDown releases whichever player is current, and the local one ends with this test.
  NQ_SetMovie(&player);
}

TEST_F(MoviePlayerTest, ALostDeviceGetsThePictureAgainOnceBack) {
  StartPlaying();
  size_t before = Overlays();
  device.ForceLoss();
  (void)device.TestCooperativeLevel();
  // A new serial makes the player try to present during the loss.
  script.serial = 5;
  Frame();  // refused while lost
  device.Reset();
  Frame();
  // The recorder counts the refused attempt and the one after the reset, hence two. The serial did
  // not change between them, so a refused picture must not be marked as shown, or the screen would
  // stay without it until the next one.
  EXPECT_EQ(Overlays(), before + 2);
  EXPECT_EQ(device.LastOverlay().w, 320u);
}

}  // namespace
