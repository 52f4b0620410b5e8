// The window-and-device framework the application derives from: window,
// device, message loop with the 60 Hz frame limiter, device loss and
// reset, the messages a full-screen game needs, and its error boxes.
#pragma once
#include <cstdint>

#include "platform/gfx_device.h"
#include "platform/window.h"

constexpr uint32_t kAppErrNoDirect3D = 0x82000001;
constexpr uint32_t kAppErrNoCompatibleDevices = 0x82000003;
constexpr uint32_t kAppErrNoWindowableDevices = 0x82000004;
constexpr uint32_t kAppErrNoHardwareDevice = 0x82000005;
constexpr uint32_t kAppErrHalNotCompatible = 0x82000006;
constexpr uint32_t kAppErrNoWindowedHal = 0x82000007;
constexpr uint32_t kAppErrNoDesktopHal = 0x82000008;
constexpr uint32_t kAppErrNoHalThisMode = 0x82000009;
constexpr uint32_t kAppErrNonZeroRefCount = 0x8200000A;
constexpr uint32_t kAppErrMediaNotFound = 0x8200000B;
constexpr uint32_t kAppErrResizeFailed = 0x8200000C;
constexpr uint32_t kAppErrNullRefDevice = 0x8200000D;

// Creates the graphics device when the framework makes it; tests replace
// it with one that makes a recording device.
using DeviceFactory = plat::HResult (*)(plat::Device** out);

class D3DApp {
public:
  D3DApp();
  virtual ~D3DApp();

  virtual uint32_t AdjustWindowForChange();
  virtual uint32_t ConfirmDevice(const plat::DeviceCaps& caps, uint32_t behaviour, plat::TexFormat format);
  virtual uint32_t OneTimeSceneInit() { return 0; }
  virtual uint32_t InitDeviceObjects() { return 0; }
  virtual uint32_t RestoreDeviceObjects() { return 0; }
  virtual uint32_t FrameMove() { return 0; }
  virtual uint32_t Render() { return 0; }
  virtual uint32_t InvalidateDeviceObjects() { return 0; }
  virtual uint32_t DeleteDeviceObjects() { return 0; }
  virtual uint32_t FinalCleanup() { return 0; }
  // After a frame's picture is on screen (the game's, or the movie's while
  // the gate is closed); the headless driver captures here.
  virtual void FrameShown() {}
  virtual uint32_t Create();
  virtual int Run();
  virtual int64_t MsgProc(plat::Window* window, uint32_t msg, uint64_t wParam, int64_t lParam);
  virtual void Pause(bool pause);

  uint32_t DisplayErrorMsg(uint32_t code, int kind);
  // Names what made start-up fail (CP932); the fatal box shows it on its
  // second line.
  void SetFailedItem(const char* cp932);
  void LimitFrameRate();
  bool ShowDeviceCursor(bool show);
  uint8_t GetFlipParity() const { return m_FlipParity; }
  plat::Device* Device() const { return m_pd3dDevice; }
  plat::Window* MainWnd() const { return m_hWnd; }

  // One frame of the loop; public so that tests can step it.
  uint32_t Render3DEnvironment();

  static void SetDeviceFactory(DeviceFactory factory);

  // Framework state, in the framework's order.
  uint32_t m_bWindowed = 1;
  uint32_t m_bActive = 0;
  uint32_t m_bReady = 0;
  uint32_t m_bFrameMoving = 1;
  uint32_t m_bSingleStep = 0;
  char m_CheckLines[6][260];
  uint32_t m_MovieGate = 0;
  uint32_t m_LimitLast = 0, m_LimitNow = 0;
  int64_t m_TicksPerFrame = 0;
  int64_t m_CounterNow = 0, m_CounterLast = 0;
  plat::Window* m_hWnd = nullptr;
  plat::Device* m_pd3dDevice = nullptr;
  plat::DeviceCaps m_d3dCaps;
  float m_fTime = 0, m_fElapsedTime = 0;
  const char* m_strWindowTitle;
  uint32_t m_bUseDepthBuffer = 0;
  uint32_t m_dwMinDepthBits = 16, m_dwMinStencilBits = 0;
  uint32_t m_dwCreationWidth = 400, m_dwCreationHeight = 300;
  uint32_t m_bShowCursorWhenFullscreen = 0;
  uint32_t m_bClipCursorWhenFullscreen = 1;
  uint8_t m_FlipParity = 0;
  uint32_t m_PauseCount = 0;
  char m_strFailedItem[520] = {};

protected:
  uint32_t BuildDeviceList();
  uint32_t Initialize3DEnvironment();
  uint32_t Resize3DEnvironment();
  void Cleanup3DEnvironment();

  // The application timer: app time and the time since the last reading.
  void TimerStart();
  void TimerStop();
  float TimerAppTime();
  float TimerElapsed();
  bool m_TimerRunning = false;
  uint32_t m_TimerBaseMs = 0, m_TimerStopMs = 0, m_TimerLastElapsedMs = 0;
  uint64_t m_TimerPausedTotal = 0;
  bool m_FullscreenRequested = true;
  bool m_Quit = false;
  int m_QuitCode = 0;
};

extern D3DApp* g_pD3DApp;
