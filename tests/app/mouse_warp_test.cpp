// The desktop pointer and the game's cursor on the real OpenGL device:
// the player's motion only follows the pointer, and the game's own
// placement (NQ_SetMousePos) warps it once without reading as motion.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/d3d_app.h"
#include "engine/input.h"
#include "platform/clock.h"
#include "platform/input_state.h"
#include "platform/message_box.h"

namespace {

class MouseApp : public D3DApp {
public:
  MouseApp() {
    m_dwCreationWidth = 800;  // window pixels are logical pixels
    m_dwCreationHeight = 600;
  }
};

void Motion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(plat::MainWindow().Sdl());
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

// What the loop does with waiting messages.
void Drain(D3DApp& app) {
  plat::Message msg;
  while (app.MainWnd()->Peek(msg))
    if (msg.msg != plat::kMsgQuit) app.MsgProc(app.MainWnd(), msg.msg, msg.wParam, msg.lParam);
}

class MouseWarp : public ::testing::Test {
protected:
  void SetUp() override {
    plat::SetClockSource(&clock);
    plat::SetMessageBoxesToStderr(true);
    plat::Input() = plat::InputState{};
    if (plat::Failed(app.Create())) GTEST_SKIP() << "no OpenGL context";
    ASSERT_TRUE(NQ_CreateInput(app.MainWnd()));
    Drain(app);
    NQ_UpdateInput(10);
  }
  void TearDown() override {
    NQ_DestroyInput();
    if (app.MainWnd()) app.MsgProc(app.MainWnd(), plat::kMsgClose, 0, 0);
    plat::SetClockSource(nullptr);
  }
  plat::VirtualClock clock;
  MouseApp app;
};

TEST_F(MouseWarp, MotionMessagesMoveTheCursorAndNeverWarp) {
  uint32_t warps = app.MainWnd()->WarpCount();
  // Small steps toward the top edge, as a hand moves a mouse.
  int x = 400, y = 300;
  for (int i = 0; i < 30; ++i) {
    Motion(x - 3, y - 10, -3, -10);
    x -= 3;
    y -= 10;
  }
  Drain(app);
  EXPECT_EQ(plat::Input().cursorX, 310);
  EXPECT_EQ(plat::Input().cursorY, 0);
  EXPECT_EQ(app.MainWnd()->WarpCount(), warps);
  ASSERT_TRUE(NQ_UpdateInput(10));
  int32_t dx = 0, dy = 0, cx = 0, cy = 0;
  NQ_GetMouseMove(&dx, &dy);
  EXPECT_EQ(dx, -90);
  EXPECT_EQ(dy, -300);
  NQ_GetMousePos(&cx, &cy, 1);
  EXPECT_EQ(cx, 310);
  EXPECT_EQ(cy, 0);
}

TEST_F(MouseWarp, SetMousePosWarpsOnceAndItsMotionIsNotRead) {
  Motion(100, 100, -300, -200);
  Drain(app);
  NQ_UpdateInput(10);
  uint32_t warps = app.MainWnd()->WarpCount();
  ASSERT_TRUE(NQ_SetMousePos(500, 250, 1));
  EXPECT_EQ(app.MainWnd()->WarpCount(), warps + 1);
  // The motion the desktop reports for the warp, as an X server sends it.
  Motion(500, 250, 400, 150);
  Drain(app);
  ASSERT_TRUE(NQ_UpdateInput(10));
  int32_t dx = 1, dy = 1, cx = 0, cy = 0;
  NQ_GetMouseMove(&dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  NQ_GetMousePos(&cx, &cy, 1);
  EXPECT_EQ(cx, 500);
  EXPECT_EQ(cy, 250);
  EXPECT_EQ(app.MainWnd()->WarpCount(), warps + 1);
  // The player's next motion counts again.
  Motion(505, 252, 5, 2);
  Drain(app);
  NQ_UpdateInput(10);
  NQ_GetMouseMove(&dx, &dy);
  EXPECT_EQ(dx, 5);
  EXPECT_EQ(dy, 2);
}

}  // namespace
