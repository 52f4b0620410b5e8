// The framework's frame limiter, the movie gate, and scene switching on
// the application object with recording scenes.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "scene/scene_base.h"
#include "frontend/scene_creators.h"
#include "platform/clock.h"

namespace {

// A clock that answers each reading from a script, repeating the last.
class ScriptedClock : public plat::ClockSource {
public:
  // Must be filled before the first reading, since front() on an empty deque is undefined. The
  // last value is never popped, so a loop that reads too often shows up in the read counts.
  std::deque<uint32_t> ms;
  std::deque<int64_t> counter;
  int64_t frequency = 0;
  int msReads = 0, counterReads = 0;
  uint32_t Ms() override {
    ++msReads;
    uint32_t v = ms.front();
    if (ms.size() > 1) ms.pop_front();
    return v;
  }
  int64_t Counter() override {
    ++counterReads;
    int64_t v = counter.front();
    if (counter.size() > 1) counter.pop_front();
    return v;
  }
  int64_t Frequency() override { return frequency; }
  // Does nothing, so a waiting loop moves on only through the scripted readings and the test takes
  // no real time.
  void Sleep(uint32_t) override {}
};

// Declare it after the clock it installs: locals are destroyed in reverse order, so the source is
// back to null before the clock goes away.
struct ClockGuard {
  explicit ClockGuard(plat::ClockSource* c) { plat::SetClockSource(c); }
  ~ClockGuard() { plat::SetClockSource(nullptr); }
};

TEST(FrameLimiter, MillisecondPathWaitsMoreThan16AcrossTheWrap) {
  ScriptedClock clock;
  ClockGuard guard(&clock);
  D3DApp app;
  // With no ticks per frame the limiter uses milliseconds, which is why the counter script can
  // stay empty.
  app.m_TicksPerFrame = 0;
  app.m_LimitLast = 0xFFFFFFF8u;
  // 8 ms before the wrap: 0xFFFFFFF8 + 16 is 8, + 17 is 9.
  clock.ms = {0xFFFFFFFCu, 2u, 8u, 9u, 50u};
  app.LimitFrameRate();
  // The readings lie 4, 10, 16 and 17 ms after the last frame. 16 is still too early, so the
  // fourth reading ends the wait and 50 is never read. A plain comparison of values instead of an
  // unsigned difference would go wrong at the wrap.
  EXPECT_EQ(app.m_LimitLast, 9u);
  EXPECT_EQ(clock.msReads, 4);
}

TEST(FrameLimiter, CounterPathStopsPastAFrameOrWhenTheCounterRunsBackwards) {
  struct Case {
    const char* what;
    int64_t last;
    std::deque<int64_t> readings;
    int64_t expectLast;
    int reads;
  } cases[] = {
      {"waits for more than a frame", 1000, {1500, 2000, 2001, 9000}, 2001, 3},
      {"exactly a frame is not enough", 0, {1000, 1001}, 1001, 2},
      {"counter ran backwards", 5000, {4000, 9000}, 4000, 1},
      {"first frame is not held back", 0, {123456}, 123456, 1},
  };
  // A frame is 1000 ticks here. In the first case 1500 and 2000 are 500 and 1000 ticks on and keep
  // waiting, and 2001 passes. A reading below the last one, 4000 after 5000, is accepted at once
  // and becomes the new base, so a counter that jumps back can't stall the loop.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedClock clock;
    clock.frequency = 60000;
    clock.counter = c.readings;
    ClockGuard guard(&clock);
    D3DApp app;
    // 60000 ticks a second over 60 frames. The clock has to be installed before the application is
    // constructed for this value to be there.
    EXPECT_EQ(app.m_TicksPerFrame, 1000);
    app.m_CounterLast = c.last;
    app.LimitFrameRate();
    EXPECT_EQ(app.m_CounterLast, c.expectLast);
    EXPECT_EQ(clock.counterReads, c.reads);
  }
}

TEST(FrameLimiter, VirtualClockFramesPassOnTheFirstReading) {
  // Starts 256 ms before the wrap, so the 2000 ms of this test cross it and the clock ends at
  // 1744. The unsigned difference below still gives 2000.
  plat::VirtualClock clock(0xFFFFFF00u);
  ClockGuard guard(&clock);
  D3DApp app;
  for (int i = 0; i < 120; ++i) {
    clock.FrameTick();
    app.LimitFrameRate();
  }
  // 120 frames of a 60th of a second, across the millisecond wrap.
  EXPECT_EQ(uint32_t(clock.Ms() - 0xFFFFFF00u), 2000u);
}

// State 5 closes the gate only at parity 0. At parity 1 it leaves the gate alone and withholds the
// acknowledgement, so the change is still waiting on the next frame. State 6 opens the gate at
// either parity, and the other states tried here keep the gate as it was and acknowledge.
TEST(MovieGate, StateParityAndAcknowledgement) {
  struct Case {
    uint8_t state, parity;
    uint32_t gateBefore, gateAfter;
    bool ack;
  } cases[] = {
      {5, 0, 0, 1, true},  {5, 1, 0, 0, false}, {5, 1, 1, 1, false}, {6, 0, 1, 0, true},
      {6, 1, 1, 0, true},  {4, 0, 0, 0, true},  {7, 1, 1, 1, true},  {1, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " parity " << int(c.parity));
    MovieGateStep s = StepMovieGate(c.state, c.parity, c.gateBefore);
    EXPECT_EQ(s.gate, c.gateAfter);
    EXPECT_EQ(s.acknowledge, c.ack);
  }
}

// Scenes that write what happens to them into one log.
std::vector<std::string> g_log;
// Makes one init fail: the scene that sees it clears it, so later scenes start normally.
bool g_failNextInit = false;

class RecordingScene : public SceneBase {
public:
  explicit RecordingScene(uint32_t id) : SceneBase(id), m_tag(std::to_string(id)) { Log("construct"); }
  ~RecordingScene() override { Log("destruct"); }
  uint32_t OneTimeSceneInit() override {
    Log("init");
    if (g_failNextInit) {
      g_failNextInit = false;
      return 0x80004005;
    }
    return 0;
  }
  uint32_t FinalCleanup() override { return Log("cleanup"); }
  uint32_t InitDeviceObjects(plat::Device*) override { return Log("initdev"); }
  uint32_t DeleteDeviceObjects() override { return Log("deletedev"); }
  uint32_t RestoreDeviceObjects() override { return Log("restore"); }
  uint32_t InvalidateDeviceObjects() override { return Log("invalidate"); }
  uint32_t FrameMove() override {
    Log("frame");
    // The base's result is passed on, so the application sees the same return value as from an
    // ordinary scene.
    return SceneBase::FrameMove();
  }

private:
  uint32_t Log(const char* what) {
    g_log.push_back(m_tag + ":" + what);
    return 0;
  }
  std::string m_tag;
};

SceneBase* MakeRecording(uint32_t id) { return new RecordingScene(id); }
// Logs before deleting, so "destroy" always precedes the scene's own "destruct" entry.
void DestroyRecording(SceneBase* s) {
  g_log.push_back("destroy");
  delete s;
}
// Differs from DestroyRecording only in its log entry, which lets a test tell which kind's
// destroyer was called.
void DestroyRecording7(SceneBase* s) {
  g_log.push_back("destroy7");
  delete s;
}

class SceneSwitchTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_log.clear();
    g_failNextInit = false;
    for (uint32_t id : {0u, 1u, 6u}) SetSceneKind(id, MakeRecording, DestroyRecording);
    SetSceneKind(7, MakeRecording, DestroyRecording7);
    app = std::make_unique<GameApp>();
  }
  void TearDown() override {
    // The scene goes while the recording destroyers are still registered, and the application goes
    // before the real creators return.
    app->DestroyScene();
    app.reset();
    SetSceneKind(0, CreateRedirectScene, DestroyRedirectScene);
    SetSceneKind(1, CreateTitleScene, DestroyTitleScene);
    SetSceneKind(6, CreateSaveScene, DestroySaveScene);
  }
  std::unique_ptr<GameApp> app;
};

TEST_F(SceneSwitchTest, SwitchRunsTheLifecycleInOrder) {
  ASSERT_EQ(app->CreateScene(0), 0u);
  // Drops the entries from creating scene 0, leaving only those of the switch.
  g_log.clear();
  ASSERT_EQ(app->SwitchScene(6), 0u);
  // No device exists: InitDeviceObjects waits for it, Restore still runs.
  std::vector<std::string> want = {"0:invalidate", "0:deletedev", "0:cleanup", "destroy",  "0:destruct",
                                   "6:construct",  "6:init",      "6:restore"};
  EXPECT_EQ(g_log, want);
  EXPECT_EQ(app->m_SceneId, 6u);
}

// The old scene is torn down before the new id is found to have no kind, so a failed switch leaves
// nothing current. Even a switch to 0, which has a kind, then fails, and each round needs its own
// CreateScene(0).
TEST_F(SceneSwitchTest, IdsWithoutAKindFailAndLeaveNoScene) {
  for (uint32_t id : {2u, 4u, 5u, 14u, 99u}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(app->CreateScene(0), 0u);
    EXPECT_EQ(app->SwitchScene(id), 0x80004005u);
    EXPECT_EQ(app->CurrentScene(), nullptr);
    EXPECT_EQ(app->SwitchScene(0), 0x80004005u);  // nothing to switch from
  }
}

TEST_F(SceneSwitchTest, AFailedInitKeepsTheSceneAndItsOwnDestroyer) {
  ASSERT_EQ(app->CreateScene(0), 0u);
  // Set after scene 0 was created, so the failure hits scene 7.
  g_failNextInit = true;
  EXPECT_EQ(app->SwitchScene(7), 0x80004005u);
  ASSERT_NE(app->CurrentScene(), nullptr);
  g_log.clear();
  app->DestroyScene();
  // Scene 7 stayed current although its init failed, and it gets its cleanup but neither
  // invalidate nor deletedev. "destroy7" shows that the destroyer belongs to the new scene's kind,
  // not to the scene it replaced.
  std::vector<std::string> want = {"7:cleanup", "destroy7", "7:destruct"};
  EXPECT_EQ(g_log, want);
}

TEST_F(SceneSwitchTest, SwitchingToTheSameKindMakesAFreshObject) {
  ASSERT_EQ(app->CreateScene(6), 0u);
  SceneBase* before = app->CurrentScene();
  // The request is only noted here; the switch happens inside the FrameMove below, after which the
  // old pointer must not be used.
  before->RequestScene(6);
  ASSERT_EQ(app->FrameMove(), 0u);
  EXPECT_NE(app->CurrentScene(), nullptr);
  // Starts at a value that is not expected, so the 0 below must have been written by GetRequest.
  // Comparing addresses would prove nothing, as the new object may reuse the freed memory.
  uint32_t request = 9;
  app->CurrentScene()->GetRequest(&request);
  EXPECT_EQ(request, 0u);  // the new object starts with no request
}

TEST_F(SceneSwitchTest, QuitAndResetRequests) {
  ASSERT_EQ(app->CreateScene(6), 0u);
  app->CurrentScene()->m_MenuRequest = kRequestQuit;
  // A quit request surfaces as a failure code from FrameMove, and the scene remains, so the next
  // request can be put on it.
  EXPECT_EQ(app->FrameMove(), 0x80004005u);

  // Both flags are raised first so that the zeros below show the reset clearing them on its way to
  // scene 1.
  SetTitleSkipOpening(1);
  SetNewGameFromCompleted(1);
  app->CurrentScene()->m_MenuRequest = kRequestReset;
  g_log.clear();
  EXPECT_EQ(app->FrameMove(), 0u);
  EXPECT_EQ(app->m_SceneId, 1u);
  EXPECT_EQ(GetTitleSkipOpening(), 0u);
  EXPECT_EQ(GetNewGameFromCompleted(), 0u);
}

}  // namespace
