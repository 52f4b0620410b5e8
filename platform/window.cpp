/*
 * Turns SDL events into Win32-style messages one at a time and updates the shared input state on
 * the way. Peek and Wait both go through Translate, so keys, buttons and focus move on as messages
 * are taken. Posted messages travel in SDL's own queue, in order with the input, while a quit
 * request is a flag that Peek tests first. Rendering scales by drawable pixels and the mouse by
 * window units; both must keep the same letterbox rule, or clicks would miss what is drawn.
 */
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/input_state.h"
#include "platform/sjis.h"

namespace plat {

Window& MainWindow() {
  static Window window;
  return window;
}

bool InitVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // Keeps a full-screen window from minimizing when it loses the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0;
}

bool Window::Create(const char* titleCp932, int width, int height, bool fullscreen) {
  // A second call keeps the existing window and ignores its arguments.
  if (m_window) return true;
  if (!InitVideo()) return false;
  // SDL reads these attributes when it creates an OpenGL window, so they must be set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::string title = Cp932ToUtf8(titleCp932 ? titleCp932 : "");
  m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!m_window) return false;
  m_fullscreen = fullscreen;
  // SDL returns uint32_t(-1) when it has no event numbers left; Post tests for that.
  m_userEvent = SDL_RegisterEvents(1);
  m_quitPosted = false;
  return true;
}

void Window::Destroy() {
  if (m_window) SDL_DestroyWindow(m_window);
  m_window = nullptr;
}

void Window::Post(uint32_t msg, uint64_t wParam, int64_t lParam) {
  // Zero means Create has not registered a number yet. In both cases the message is dropped
  // without notice.
  if (m_userEvent == 0 || m_userEvent == uint32_t(-1)) return;
  SDL_Event e{};
  e.type = m_userEvent;
  e.user.code = int32_t(msg);
  // Both parameters travel as pointers, so they keep 64 bits only where pointers have 64. SDL
  // copies the event, so the local may go.
  e.user.data1 = reinterpret_cast<void*>(uintptr_t(wParam));
  e.user.data2 = reinterpret_cast<void*>(intptr_t(lParam));
  SDL_PushEvent(&e);
}

void Window::PostQuit(int code) {
  m_quitPosted = true;
  m_quitCode = code;
}

bool Window::Peek(Message& out) {
  if (m_quitPosted) {
    // The flag holds one request: of several PostQuit calls before a Peek, the last code wins and
    // one message comes out.
    out = {kMsgQuit, uint64_t(m_quitCode), 0};
    m_quitPosted = false;
    return true;
  }
  SDL_Event e;
  // Events that yield no message are used up here, so false means the queue is empty.
  while (SDL_PollEvent(&e)) {
    if (Translate(&e, out)) return true;
  }
  return false;
}

void Window::Wait(Message& out) {
  for (;;) {
    if (Peek(out)) return;
    SDL_Event e;
    // PostQuit pushes no event and cannot wake SDL; the timeout bounds its delay to about 100 ms.
    if (SDL_WaitEventTimeout(&e, 100) && Translate(&e, out)) return;
  }
}

Window::Viewport Window::DrawableViewport() const {
  Viewport v;
  if (!m_window) return v;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(m_window, &dw, &dh);
  if (dw <= 0 || dh <= 0) return v;
  // The smaller ratio makes the whole picture fit. A 1920 x 1080 drawable gives 2.4 and 1.8, so
  // 1.8: a 1440 x 1080 picture at x 240, y 0.
  double scale = std::min(double(dw) / kLogicalWidth, double(dh) / kLogicalHeight);
  v.w = int(kLogicalWidth * scale + 0.5);
  v.h = int(kLogicalHeight * scale + 0.5);
  v.x = (dw - v.w) / 2;
  v.y = (dh - v.h) / 2;
  return v;
}

bool Window::WindowScale(double& scale, double& ox, double& oy) const {
  // On false the outputs are left unset, so callers must return without using them.
  if (!m_window) return false;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(m_window, &ww, &wh);
  if (ww <= 0 || wh <= 0) return false;
  scale = std::min(double(ww) / kLogicalWidth, double(wh) / kLogicalHeight);
  ox = (ww - kLogicalWidth * scale) / 2;
  oy = (wh - kLogicalHeight * scale) / 2;
  return true;
}

void Window::LogicalFromWindow(int wx, int wy, int& lx, int& ly) const {
  lx = wx;
  ly = wy;
  double scale, ox, oy;
  if (!WindowScale(scale, ox, oy)) return;
  // Floor, so that the letterbox above the picture reads as negative.
  lx = int(std::floor((wx - ox) / scale));
  ly = int(std::floor((wy - oy) / scale));
}

void Window::WarpCursor(int lx, int ly) {
  InputState& in = Input();
  // Stored before the scale is known, so the logical cursor moves and the warp is counted even
  // without a window.
  in.cursorX = lx;
  in.cursorY = ly;
  ++m_warps;
  double scale, ox, oy;
  if (!WindowScale(scale, ox, oy)) return;
  // Motion still queued is older than the warp: it would carry the cursor
  // back to where the pointer was.
  SDL_PumpEvents();
  // The flush removes only what is in SDL's queue, so the pump has to fetch pending system motion
  // first.
  SDL_FlushEvent(SDL_MOUSEMOTION);
  // The target is kept in whole window units because Translate compares it exactly with the motion
  // event.
  m_warpX = int(ox + lx * scale);
  m_warpY = int(oy + ly * scale);
  m_warpPending = true;
  SDL_WarpMouseInWindow(m_window, m_warpX, m_warpY);
}

void Window::ShowSystemCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void Window::SetFullscreen(bool on) {
  if (!m_window) return;
  // The flag follows only a successful switch.
  if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) m_fullscreen = on;
}

namespace {
int ButtonIndex(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}
}  // namespace

bool Window::Translate(const void* ev, Message& out) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(ev);
  InputState& in = Input();
  // The zero test keeps the unregistered default from matching an event of type 0.
  if (e.type == m_userEvent && m_userEvent != 0) {
    out = {uint32_t(e.user.code), uint64_t(uintptr_t(e.user.data1)), int64_t(intptr_t(e.user.data2))};
    return true;
  }
  switch (e.type) {
    case SDL_QUIT:
      out = {kMsgClose, 0, 0};
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      uint8_t dik = DikFromScancode(e.key.keysym.scancode);
      bool down = e.type == SDL_KEYDOWN;
      // A key without a code leaves the state alone but still produces a message with wParam 0.
      if (dik) SetKeyDown(dik, down);
      // Only the press becomes a command; the release goes out as an ordinary key-up.
      if (down && (e.key.keysym.mod & KMOD_ALT)) {
        SDL_Scancode sc = e.key.keysym.scancode;
        if (sc == SDL_SCANCODE_F4 || sc == SDL_SCANCODE_X) {
          out = {kMsgCommand, kCmdExit, 0};
          return true;
        }
        if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) {
          out = {kMsgCommand, kCmdToggleFullscreen, 0};
          return true;
        }
      }
      out = {down ? kMsgKeyDown : kMsgKeyUp, dik, 0};
      return true;
    }
    case SDL_MOUSEMOTION: {
      // Motion at the warp's target is the warp's (the system may report
      // it more than once); the first motion elsewhere is the player's.
      bool fromWarp = m_warpPending && e.motion.x == m_warpX && e.motion.y == m_warpY;
      if (!fromWarp) m_warpPending = false;
      int lx, ly;
      LogicalFromWindow(e.motion.x, e.motion.y, lx, ly);
      in.cursorX = lx;
      in.cursorY = ly;
      if (!fromWarp) {
        in.accDx += e.motion.xrel;
        in.accDy += e.motion.yrel;
      }
      // y is in the high 16 bits, x in the low. Negative values keep their two's complement form:
      // x -5, y 10 gives 0x000AFFFB, so readers must sign-extend each half.
      out = {kMsgMouseMove, 0, int64_t((uint32_t(uint16_t(ly)) << 16) | uint16_t(lx))};
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = ButtonIndex(e.button.button);
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (b >= 0) SetButtonDown(b, down);
      int lx, ly;
      LogicalFromWindow(e.button.x, e.button.y, lx, ly);
      in.cursorX = lx;
      in.cursorY = ly;
      out = {down ? kMsgButtonDown : kMsgButtonUp, uint64_t(b < 0 ? 0 : b), 0};
      return true;
    }
    case SDL_MOUSEWHEEL: {
      int y = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      in.accWheel += y * 120;
      // One notch counts 120, as in Win32. Going through int64_t keeps the sign bits of a downward
      // turn.
      out = {kMsgMouseWheel, uint64_t(int64_t(y * 120)), 0};
      return true;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
          out = {kMsgSize, kSizeMinimized, 0};
          return true;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out = {kMsgSize, kSizeRestored, 0};
          return true;
        case SDL_WINDOWEVENT_MOVED:
          out = {kMsgMove, 0, 0};
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
          out = {kMsgPaint, 0, 0};
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          in.focused = true;
          out = {kMsgActivateApp, 1, 0};
          return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          in.focused = false;
          // Releases made while another window has the focus may never arrive, and held keys would
          // stay down.
          ReleaseAllInput();
          out = {kMsgActivateApp, 0, 0};
          return true;
        case SDL_WINDOWEVENT_CLOSE:
          out = {kMsgClose, 0, 0};
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

}  // namespace plat
