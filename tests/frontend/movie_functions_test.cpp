// The scenes' movie calls over the movie player with a recording graph:
// file names, the decision-key guard on starting, and which keys stop a
// running movie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/movie.h"
#include "engine/movie_functions.h"
#include "platform/clock.h"
#include "platform/input_state.h"

namespace {

// The paths handed to the graph factory, in order; an empty list proves that no load was
// attempted.
std::vector<std::string> g_loads;
bool g_failLoad = false;

// A movie that never ends by itself: it reports no events and no picture, so a change of state
// comes from the calls under test and not from playback.
class StillGraph final : public MovieGraph {
public:
  int32_t VideoWidth() const override { return 320; }
  int32_t VideoHeight() const override { return 240; }
  void Run() override {}
  void Pause() override {}
  void Stop() override {}
  void Rewind() override {}
  bool IsSettled() override { return true; }
  bool GetEvent(int32_t*) override { return false; }
  void Tick() override {}
  const uint32_t* LockPicture(uint32_t* serial) override {
    *serial = 0;
    return nullptr;
  }
  void UnlockPicture() override {}
};

std::unique_ptr<MovieGraph> StillFactory(const char* path, const MovieGraphParams&) {
  // Recorded before the failure check, so a load that fails still shows which path was asked for.
  g_loads.push_back(path);
  if (g_failLoad) return nullptr;
  return std::make_unique<StillGraph>();
}

class MovieFunctionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_loads.clear();
    g_failLoad = false;
    plat::SetClockSource(&clock);
    // The current player is global; it is remembered here and put back in TearDown.
    saved = NQ_GetMovie();
    NQ_SetMovie(&player);
    NQ_InitMovie(nullptr, kMovieNotifyMsg);
    NQ_SetMovieGraphFactory(&StillFactory);
    plat::ReleaseAllInput();
    NQ_DestroyInput();
    ASSERT_TRUE(NQ_CreateInput(nullptr));
    // Two reads with nothing pressed, so that no key from an earlier test counts as held or newly
    // pressed.
    Read();
    Read();
  }
  void TearDown() override {
    plat::ReleaseAllInput();
    Read();
    NQ_DestroyInput();
    // Released while the test's player is still the current one; the saved player must not be
    // touched. The clock source is cleared last because the clock dies with the fixture.
    NQ_ReleaseMovie();
    NQ_SetMovie(saved);
    NQ_SetMovieGraphFactory(nullptr);
    plat::SetClockSource(nullptr);
  }
  void Read() { NQ_UpdateInput(10); }
  // Frames of the application after a play: acknowledged and updated.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      clock.FrameTick();
      // A state change is acknowledged before the update, in the place of the application's
      // message handling.
      if (NQ_IsMovieStateChanged()) NQ_AckMovieState();
      NQ_UpdateMovie();
    }
  }
  void Press(int key, int button) {
    // -1 means no key or no button. What is pressed stays down until ReleaseAllInput() and another
    // read.
    if (key >= 0) plat::Input().keys[key] = 0x80;
    if (button >= 0) plat::Input().buttons[button] = 0x80;
    Read();
  }

  plat::VirtualClock clock{0};
  NQ_CDShow player;
  NQ_CDShow* saved = nullptr;
};

TEST_F(MovieFunctionsTest, BuildsTheFileNameAndPlaysCentred) {
  EXPECT_EQ(LoadMovie("mv000", 1), 0u);
  ASSERT_EQ(g_loads.size(), 1u);
  EXPECT_EQ(g_loads[0], "data\\movie\\mv000.mpg");
  EXPECT_EQ(PlayMovie(), 0u);
  EXPECT_EQ(NQ_GetMovieState(), kMoviePlaying);
  EXPECT_EQ(PollMovie(), 1u);
  Frames(3);
  // 320 by 240 centred on 800 by 600 leaves (800 - 320) / 2 = 240 and (600 - 240) / 2 = 180.
  EXPECT_EQ(player.VideoPlacement().x, 240);
  EXPECT_EQ(player.VideoPlacement().y, 180);
  EXPECT_EQ(PollMovie(), 1u);
  EXPECT_EQ(PauseMovie(), 0u);
  EXPECT_EQ(NQ_GetMovieState(), kMoviePaused);
  EXPECT_EQ(PollMovie(), 1u) << "paused still counts as playing";
  EXPECT_EQ(EndMovie(), 0u);
  EXPECT_EQ(PollMovie(), 0u);
}

TEST_F(MovieFunctionsTest, PlayAtPlacesTheMovieInItsOwnSize) {
  LoadMovie("mv104", 0);
  EXPECT_EQ(PlayMovieAt(248, 200), 0u);
  EXPECT_EQ(NQ_GetMovieState(), kMoviePlaying);
  // No frame has run yet: the placement is known as soon as the call returns.
  EXPECT_EQ(player.VideoPlacement().x, 248);
  EXPECT_EQ(player.VideoPlacement().y, 200);
  EXPECT_EQ(player.VideoPlacement().w, 320);
  EXPECT_EQ(player.VideoPlacement().h, 240);
}

TEST_F(MovieFunctionsTest, ADecisionKeyKeepsAMovieFromStarting) {
  struct Case {
    const char* what;
    int key, button;
  } cases[] = {{"Ctrl held", 0x1D, -1}, {"Space", 0x39, -1}, {"right button", -1, 1}, {"Enter", 0x1C, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_loads.clear();
    Press(c.key, c.button);
    LoadMovie("mv000", 0);
    PlayMovie();
    PlayMovieAt(248, 200);
    // The key already blocks the load, so the two play calls have nothing to start, and polling
    // returns 0 so that a caller waiting for the end is not held up.
    EXPECT_TRUE(g_loads.empty());
    EXPECT_EQ(PollMovie(), 0u) << "nothing to wait for";
    plat::ReleaseAllInput();
    Read();
  }
  // With Ctrl held, a loaded movie is not played either.
  LoadMovie("mv000", 0);
  // Pressed only after the load, so here it is PlayMovie that refuses: the movie stays loaded and
  // polling still reports nothing to wait for.
  Press(0x1D, -1);
  PlayMovie();
  EXPECT_EQ(NQ_GetMovieState(), kMovieLoaded);
  EXPECT_EQ(PollMovie(), 0u);
}

// The keys that stop a movie are fewer than those that keep it from starting: Space, the right
// button and Ctrl do the latter only.
TEST_F(MovieFunctionsTest, OnlyANewEnterKeypadEnterOrLeftClickStopsIt) {
  struct Case {
    const char* what;
    int key, button;
    bool stops;
  } cases[] = {{"Enter", 0x1C, -1, true},        {"keypad Enter", 0x9C, -1, true}, {"left button", -1, 0, true},
               {"Space", 0x39, -1, false},       {"right button", -1, 1, false},   {"Escape", 0x01, -1, false},
               {"Ctrl held", 0x1D, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadMovie("mv000", 0);
    PlayMovie();
    Frames(3);
    ASSERT_EQ(PollMovie(), 1u);
    Press(c.key, c.button);
    // Polling is what looks at the keys and stops the movie; the state becomes stopping within
    // this call.
    EXPECT_EQ(PollMovie(), c.stops ? 0u : 1u);
    EXPECT_EQ(NQ_GetMovieState(), c.stops ? kMovieStopping : kMoviePlaying);
    // Held on: a key held from before counts no more.
    Read();
    // Cases that must not stop the movie are polled again with the key still down, then stopped by
    // hand so that the next case can load.
    if (!c.stops) {
      EXPECT_EQ(PollMovie(), 1u);
      StopMovie();
    }
    plat::ReleaseAllInput();
    Read();
    // Gives the stop time to finish before the next case loads a movie.
    Frames(12);
  }
  // Enter held down from before the movie started never stops it.
  Press(0x1C, -1);
  // The second read turns the press into a hold, which neither keeps the movie from starting nor
  // ends it.
  Read();
  plat::Input().keys[0x1C] = 0x80;
  LoadMovie("mv000", 0);
  PlayMovie();
  Frames(3);
  EXPECT_EQ(PollMovie(), 1u);
}

TEST_F(MovieFunctionsTest, AnAbsentFileIsHandedOnAndEndsTheWaitAtOnce) {
  g_failLoad = true;
  LoadMovie("no_such_movie", 0);
  ASSERT_EQ(g_loads.size(), 1u);
  EXPECT_EQ(g_loads[0], "data\\movie\\no_such_movie.mpg");
  PlayMovie();
  EXPECT_EQ(NQ_GetMovieState(), kMovieLoadFailed);
  // A failed load counts as finished, so a scene polling for the end goes straight on.
  EXPECT_EQ(PollMovie(), 0u);
  LoadMovie(nullptr, 0);
  // A null name never reaches the factory: the count is still 1.
  EXPECT_EQ(g_loads.size(), 1u);
}

}  // namespace
