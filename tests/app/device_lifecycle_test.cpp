// The framework's device lifecycle on a recording device: creation,
// frames, the movie gate, a forced loss and its reset, and clean-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/recording_device.h"

namespace {

// Runs D3DApp without a real graphics device and checks the order in which it calls its
// overridable hooks. A factory function hands the application a RecordingDevice, and a subclass
// appends the name of each hook to a log. After a step the test takes the log and compares it with
// the expected sequence, while g_device gives access to the Present count and the forced loss. The
// factory has to be installed before Create, which is where the application gets its device.
plat::RecordingDevice* g_device = nullptr;

plat::HResult MakeRecordingDevice(plat::Device** out) {
  // The pointer is kept here as well as handed out, so the test can count calls and force a loss
  // on the very device the application uses.
  g_device = new plat::RecordingDevice;
  g_device->caps.maxTextureWidth = g_device->caps.maxTextureHeight = 2048;
  *out = g_device;
  return plat::kOk;
}

class LifecycleApp : public D3DApp {
public:
  std::vector<std::string> log;
  uint32_t OneTimeSceneInit() override { return Log("OneTimeSceneInit"); }
  uint32_t InitDeviceObjects() override { return Log("InitDeviceObjects"); }
  uint32_t RestoreDeviceObjects() override { return Log("RestoreDeviceObjects"); }
  uint32_t FrameMove() override { return Log("FrameMove"); }
  uint32_t Render() override { return Log("Render"); }
  uint32_t InvalidateDeviceObjects() override { return Log("InvalidateDeviceObjects"); }
  uint32_t DeleteDeviceObjects() override { return Log("DeleteDeviceObjects"); }
  uint32_t FinalCleanup() override { return Log("FinalCleanup"); }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    // Swapping with an empty vector leaves the log empty, so each comparison covers only what ran
    // since the last Take.
    out.swap(log);
    return out;
  }

private:
  uint32_t Log(const char* what) {
    log.push_back(what);
    // 0 is success, so no hook stops the framework and the whole sequence can be observed.
    return 0;
  }
};

using Log = std::vector<std::string>;

TEST(DeviceLifecycle, FramesGateLossAndCleanup) {
  plat::VirtualClock clock;
  plat::SetClockSource(&clock);
  plat::SetMessageBoxesToStderr(true);
  D3DApp::SetDeviceFactory(MakeRecordingDevice);
  {
    // The inner block ends the application's life before the factory and the clock source are set
    // back to null below.
    LifecycleApp app;
    ASSERT_EQ(app.Create(), 0u);
    EXPECT_EQ(app.Take(), (Log{"OneTimeSceneInit", "InitDeviceObjects", "RestoreDeviceObjects"}));
    ASSERT_EQ(app.Device(), g_device);

    // Two frames: each presents and flips the parity.
    ASSERT_EQ(app.Render3DEnvironment(), 0u);
    EXPECT_EQ(app.GetFlipParity(), 1);
    ASSERT_EQ(app.Render3DEnvironment(), 0u);
    EXPECT_EQ(app.GetFlipParity(), 0);
    EXPECT_EQ(app.Take(), (Log{"FrameMove", "Render", "FrameMove", "Render"}));
    EXPECT_EQ(g_device->Count("Present"), 2u);

    // With the movie gate set, frames move but neither render nor present.
    app.m_MovieGate = 1;
    ASSERT_EQ(app.Render3DEnvironment(), 0u);
    EXPECT_EQ(app.Take(), (Log{"FrameMove"}));
    EXPECT_EQ(g_device->Count("Present"), 2u);
    // Nothing was presented, so the parity stays where the last shown frame left it.
    EXPECT_EQ(app.GetFlipParity(), 0);
    app.m_MovieGate = 0;

    // A frame on an odd page, then a loss: skipped while lost, reset after.
    ASSERT_EQ(app.Render3DEnvironment(), 0u);
    EXPECT_EQ(app.GetFlipParity(), 1);
    // Drops this frame's entries, so that the emptiness check below speaks for the lost frame
    // alone.
    app.Take();
    g_device->ForceLoss();
    ASSERT_EQ(app.Render3DEnvironment(), 0u);
    EXPECT_TRUE(app.Take().empty());
    ASSERT_EQ(app.Render3DEnvironment(), 0u);
    // The reset takes up a whole call: no FrameMove or Render in it, and no Delete or Init, since
    // only the restorable objects are rebuilt. The parity was 1 before the loss, so the 0 below
    // shows that the reset clears it.
    EXPECT_EQ(app.Take(), (Log{"InvalidateDeviceObjects", "RestoreDeviceObjects"}));
    EXPECT_EQ(app.GetFlipParity(), 0);
    ASSERT_EQ(app.Render3DEnvironment(), 0u);
    EXPECT_EQ(app.Take(), (Log{"FrameMove", "Render"}));

    app.MsgProc(app.MainWnd(), plat::kMsgClose, 0, 0);
    // Closing invalidates before it deletes, the reverse of the creation order, and ends with
    // FinalCleanup.
    EXPECT_EQ(app.Take(), (Log{"InvalidateDeviceObjects", "DeleteDeviceObjects", "FinalCleanup"}));
    EXPECT_EQ(app.Device(), nullptr);
  }
  D3DApp::SetDeviceFactory(nullptr);
  plat::SetClockSource(nullptr);
}

TEST(DeviceLifecycle, PauseNestsAndCursorNeedsADevice) {
  D3DApp app;
  EXPECT_TRUE(app.ShowDeviceCursor(false));  // no device: 1, nothing stored
  EXPECT_EQ(app.m_bShowCursorWhenFullscreen, 0u);
  // Set by hand because Create never runs in this test.
  app.m_bReady = 1;
  app.Pause(true);
  app.Pause(true);
  // Two pauses need two resumes: the first leaves m_bReady at 0 and the second brings back 1.
  app.Pause(false);
  EXPECT_EQ(app.m_bReady, 0u);
  app.Pause(false);
  EXPECT_EQ(app.m_bReady, 1u);
}

}  // namespace
