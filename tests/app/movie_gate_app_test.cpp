// The movie gate with the whole application on a recording device: while a
// movie shows, frames move but nothing renders or presents, the gate only
// closes on an even page, and rendering resumes when the movie ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "engine/movie.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/recording_device.h"
#include "tests/kit/temp_dir.h"

namespace {

plat::RecordingDevice* g_device = nullptr;

plat::HResult MakeDevice(plat::Device** out) {
  g_device = new plat::RecordingDevice;
  g_device->caps.maxTextureWidth = g_device->caps.maxTextureHeight = 2048;
  g_device->caps.srcBlendSrcAlpha = g_device->caps.destBlendInvSrcAlpha = g_device->caps.textureAlpha = true;
  g_device->caps.formatA8R8G8B8 = true;
  *out = g_device;
  return plat::kOk;
}

struct FrameRecord {
  uint8_t parityBefore;
  bool startPending;  // a change to "playing" waited to be read this frame
  uint32_t gateAfter;
  size_t presents;    // Present calls made by the frame
};

class GateApp : public GameApp {
public:
  std::vector<FrameRecord> frames;
  uint32_t FrameMove() override {
    FrameRecord r{m_FlipParity, NQ_IsMovieStateChanged() && NQ_GetMovieState() == 5, 0, 0};
    uint32_t hr = GameApp::FrameMove();
    r.gateAfter = m_MovieGate;
    frames.push_back(r);
    return hr;
  }
};

class MovieGateApp : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.CopyFrom(std::getenv("VARROW_SAMPLE_DIR")));
    kit::RemoveTree(tmp / "save");
    plat::SetClockSource(&clock);
    plat::SetMessageBoxesToStderr(true);
    D3DApp::SetDeviceFactory(MakeDevice);
  }
  void TearDown() override {
    D3DApp::SetDeviceFactory(nullptr);
    plat::SetClockSource(nullptr);
  }
  kit::TempDir tmp{kit::TempDir::AsBase};
  plat::VirtualClock clock;
};

TEST_P(MovieGateApp, RenderingStopsWhileTheMovieShowsAndResumesAfter) {
  auto app = std::make_unique<GateApp>();
  g_pApp = app.get();
  ASSERT_EQ(app->Create(), 0u);
  // Start the movie after an even or an odd number of frames.
  for (int i = 0; i < GetParam(); ++i) ASSERT_EQ(app->Render3DEnvironment(), 0u);
  app->frames.clear();
  ASSERT_TRUE(NQ_LoadMovie("data\\movie\\mv100.mpg"));
  ASSERT_TRUE(NQ_PlayMovie());

  size_t presentsBefore = g_device->Count("Present");
  for (int i = 0; i < 240; ++i) {
    // As the loop does: waiting messages first (the movie's end arrives
    // as one), then a frame.
    plat::Message msg;
    while (app->MainWnd()->Peek(msg)) app->MsgProc(app->MainWnd(), msg.msg, msg.wParam, msg.lParam);
    ASSERT_EQ(app->Render3DEnvironment(), 0u);
    size_t now = g_device->Count("Present");
    app->frames.back().presents = now - presentsBefore;
    presentsBefore = now;
  }

  bool gated = false, reopened = false, delayed = false;
  for (size_t i = 0; i < app->frames.size(); ++i) {
    const FrameRecord& f = app->frames[i];
    SCOPED_TRACE(i);
    bool closedNow = f.gateAfter == 1 && (i == 0 || app->frames[i - 1].gateAfter == 0);
    if (closedNow) {
      EXPECT_EQ(f.parityBefore, 0);  // only ever on an even page
      gated = true;
    }
    if (f.startPending && f.parityBefore == 1) {
      EXPECT_EQ(f.gateAfter, 0u);  // gated a frame later
      delayed = true;
    }
    if (f.gateAfter == 1) {
      EXPECT_EQ(f.presents, 0u);
    }
    if (gated && f.gateAfter == 0) reopened = true;
    if (reopened) {
      EXPECT_EQ(f.presents, 1u);
    }
  }
  EXPECT_TRUE(gated);
  EXPECT_TRUE(reopened);  // a one-second clip has ended within four seconds
  // Started after an odd number of frames, the start is first seen on an odd page.
  EXPECT_EQ(delayed, GetParam() % 2 == 1);

  app->MsgProc(app->MainWnd(), plat::kMsgClose, 0, 0);
  app.reset();
  g_pApp = nullptr;
}

INSTANTIATE_TEST_SUITE_P(StartParity, MovieGateApp, ::testing::Values(2, 3));

}  // namespace
