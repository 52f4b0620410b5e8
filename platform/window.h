// The game's one window on SDL2, with a message queue in the Win32 manner:
// SDL events become the messages the framework handles, keyboard and
// mouse events also update the input state, and other threads may post
// messages (the movie player's notification).
#pragma once
#include <cstdint>
#include <string>

struct SDL_Window;

namespace plat {

// Message numbers as the framework knows them.
enum : uint32_t {
  kMsgNull = 0x0000,
  kMsgMove = 0x0003,
  kMsgSize = 0x0005,
  kMsgPaint = 0x000F,
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,
  kMsgActivateApp = 0x001C,
  kMsgSetCursor = 0x0020,
  kMsgGetMinMaxInfo = 0x0024,
  kMsgNcHitTest = 0x0084,
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgCommand = 0x0111,
  kMsgSysCommand = 0x0112,
  kMsgMouseMove = 0x0200,
  kMsgButtonDown = 0x0201,
  kMsgButtonUp = 0x0202,
  kMsgMouseWheel = 0x020A,
  kMsgEnterMenuLoop = 0x0211,
  kMsgExitMenuLoop = 0x0212,
  kMsgEnterSizeMove = 0x0231,
  kMsgExitSizeMove = 0x0232,
  kMsgPowerBroadcast = 0x0218,
  kMsgApp = 0x8000,
};
enum : uint64_t { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaxHide = 4 };
// Accelerator commands.
enum : uint64_t { kCmdExit = 40006, kCmdToggleFullscreen = 40003 };

struct Message {
  uint32_t msg = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

constexpr int kLogicalWidth = 800;
constexpr int kLogicalHeight = 600;

class Window {
public:
  // titleCp932 is shown converted to UTF-8. Full screen is the desktop
  // size with the 800 x 600 picture scaled and letterboxed.
  bool Create(const char* titleCp932, int width, int height, bool fullscreen);
  void Destroy();
  bool Exists() const { return m_window != nullptr; }

  // Takes one waiting message (translating SDL events); false when none.
  bool Peek(Message& out);
  // Waits for a message.
  void Wait(Message& out);
  // Safe from any thread.
  void Post(uint32_t msg, uint64_t wParam = 0, int64_t lParam = 0);
  void PostQuit(int code);

  SDL_Window* Sdl() const { return m_window; }
  bool IsFullscreen() const { return m_fullscreen; }

  // Letterbox of the 800 x 600 picture inside the drawable.
  struct Viewport {
    int x = 0, y = 0, w = kLogicalWidth, h = kLogicalHeight;
  };
  Viewport DrawableViewport() const;
  void LogicalFromWindow(int wx, int wy, int& lx, int& ly) const;
  // Places the desktop pointer (the game's own request, never the
  // player's motion): the motion the warp makes is not counted as motion.
  void WarpCursor(int lx, int ly);
  uint32_t WarpCount() const { return m_warps; }
  void ShowSystemCursor(bool show);
  void SetFullscreen(bool on);

private:
  bool Translate(const void* sdlEvent, Message& out);
  // Scale and offset of the letterboxed picture in window coordinates.
  bool WindowScale(double& scale, double& ox, double& oy) const;
  SDL_Window* m_window = nullptr;
  bool m_fullscreen = false;
  uint32_t m_userEvent = 0;
  bool m_quitPosted = false;
  int m_quitCode = 0;
  // The window position a warp sent the pointer to, until its motion event.
  bool m_warpPending = false;
  int m_warpX = 0, m_warpY = 0;
  uint32_t m_warps = 0;
};

// The main window, for the services that need it.
Window& MainWindow();

// Starts SDL's video, timer and event subsystems once (audio is started
// by the sound device). False when no video driver is usable.
bool InitVideo();

}  // namespace plat
