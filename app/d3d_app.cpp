/*
 * Owns the window and graphics device and drives the derived class through its hooks. Create opens
 * the window, makes and checks the device, runs OneTimeSceneInit, and only then gives the device
 * to the device-object hooks. Run handles one message per pass and, with none waiting, steps a
 * frame through Render3DEnvironment while m_bActive and m_bReady are both set. A failed frame
 * comes back to Run as a code and becomes a close message, so teardown goes through the close case
 * of MsgProc.
 */
#include "app/d3d_app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/app_device.h"
#include "engine/nq_diag.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/sjis.h"

D3DApp* g_pD3DApp = nullptr;

namespace {

DeviceFactory g_deviceFactory = plat::CreateGlDevice;

const char* ErrorText(uint32_t code) {
  switch (code) {
    case kAppErrNoDirect3D:
      return plat::SJ("OpenGLの初期化に失敗しました\nOpenGL 2.1に対応したグラフィックス・ドライバが\n正しくインストールされているか確認してください。");
    case kAppErrNoCompatibleDevices:
      return plat::SJ("OpenGL 2.1と互換性のないデバイスが\n使用されている可能性があります");
    case kAppErrNoWindowableDevices:
      return plat::SJ("現在のディスプレイ・モードでは起動\nすることができません。\nお手数ですが、16bitまたは32bitに変更後\n再度起動してください。");
    case kAppErrNoHardwareDevice:
      return plat::SJ("OpenGL 2.1のハードウェア・アクセラレーションが\n使えない可能性があります。");
    case kAppErrHalNotCompatible:
      return plat::SJ("いくつかの機能が、ハードウェアでは\n使用できない可能性があります。");
    case kAppErrNoWindowedHal:
      return plat::SJ("ウィンドウ・モードではOpenGLのアクセラレーションが\n機能しない可能性があります");
    case kAppErrNoDesktopHal:
      return plat::SJ("現在のデスクトップ・ディスプレイの設定では\nOpenGLのアクセラレーションが機能しない可能性が\nあります");
    case kAppErrNoHalThisMode:
      return plat::SJ("いくつかの機能が現在のデスクトップ\nディスプレイの設定では使用できない\n可能性があります。");
    case kAppErrNonZeroRefCount:
      return plat::SJ("描画オブジェクトはすべて解放されていません。");
    case kAppErrMediaNotFound:
      return plat::SJ("必要なメディアをロードすることができませんでした。");
    case kAppErrResizeFailed:
      return plat::SJ("OpenGLの描画デバイスをリセットすることができませんでした。");
    case kAppErrNullRefDevice:
      return plat::SJ("警告：レンダラが存在しません.\n選択されたレンダリングデバイスは、このマシンにおいて\n機能縮小版デバイスしかインストールされていません\nOpenGL 2.1に対応したグラフィックス・ドライバをインストールしてください \n");
    case plat::kOutOfMemory:
      return plat::SJ("メモリが不足しています。");
    case plat::kErrOutOfVideoMemory:
      return plat::SJ("ビデオメモリが不足しています。");
    default:
      return plat::SJ("総括的なアプリケーションエラーが発生しました。");
  }
}

// The device made while checking the context, handed to the device
// creation step.
plat::Device* g_pendingDevice = nullptr;

}  // namespace

void D3DApp::SetDeviceFactory(DeviceFactory factory) { g_deviceFactory = factory ? factory : plat::CreateGlDevice; }

D3DApp::D3DApp() {
  g_pD3DApp = this;
  SetAppDeviceSource([]() -> plat::Device* { return g_pD3DApp ? g_pD3DApp->Device() : nullptr; });
  for (auto& line : m_CheckLines) std::strcpy(line, "Checking ...");
  m_strWindowTitle = plat::kGameTitle;
  int64_t freq = plat::PerfFrequency();
  // A counter of 1,000,000,000 ticks per second gives 16,666,666 ticks per frame. Zero means no
  // usable counter and sends LimitFrameRate to the millisecond clock.
  m_TicksPerFrame = freq > 0 ? freq / 60 : 0;
}

D3DApp::~D3DApp() {
  if (g_pD3DApp == this) g_pD3DApp = nullptr;
}

uint32_t D3DApp::ConfirmDevice(const plat::DeviceCaps&, uint32_t, plat::TexFormat) { return 0; }

uint32_t D3DApp::AdjustWindowForChange() { return 0; }

void D3DApp::SetFailedItem(const char* cp932) {
  std::snprintf(m_strFailedItem, sizeof m_strFailedItem, "%s", cp932 ? cp932 : "");
}

// Kind 1 is fatal: it adds the failed item and shuts the application down. The code is handed back
// so that a caller can report and return in one statement.
uint32_t D3DApp::DisplayErrorMsg(uint32_t code, int kind) {
  std::string text = ErrorText(code);
  plat::BoxIcon icon = plat::BoxIcon::Warning;
  if (kind == 1) {
    // Without a line break find gives npos, which min turns into the end of the text. A text of
    // two lines gets the item between them, and a one-line text gets it below.
    if (m_strFailedItem[0]) text.insert(std::min(text.find('\n'), text.size()), std::string("\n") + m_strFailedItem);
    text += plat::SJ("\n\nアプリケーションを終了します。");
    icon = plat::BoxIcon::Error;
  } else if (kind == 2) {
    text += plat::SJ("\n\nリファレンスドライバを使用するため\nパフォーマンスが著しく低下するおそれがあります。\n");
  }
  plat::ShowMessageBox(m_strWindowTitle, text.c_str(), icon);
  if (kind == 1 && m_hWnd && m_hWnd->Exists()) MsgProc(m_hWnd, plat::kMsgClose, 0, 0);
  return code;
}

// The context check: the device is made once here and its capabilities
// asked of ConfirmDevice, which writes the check lines.
uint32_t D3DApp::BuildDeviceList() {
  plat::Device* device = nullptr;
  if (plat::Failed(g_deviceFactory(&device)) || !device) return kAppErrNoCompatibleDevices;
  plat::TexFormat format = device->CanCreateTexture(plat::TexFormat::A8R8G8B8) ? plat::TexFormat::A8R8G8B8
                                                                                 : plat::TexFormat::R5G6B5;
  if (plat::Failed(ConfirmDevice(device->Caps(), 0, format))) {
    delete device;
    return kAppErrNoCompatibleDevices;
  }
  m_d3dCaps = device->Caps();
  // Ownership waits here while OneTimeSceneInit runs. Initialize3DEnvironment takes the device
  // over, or Cleanup3DEnvironment deletes it if start-up fails in between.
  g_pendingDevice = device;
  return 0;
}

uint32_t D3DApp::Create() {
  if (!plat::InitVideo()) return DisplayErrorMsg(kAppErrNoDirect3D, 1);
  if (!m_hWnd) {
    // The game always runs full screen (the desktop, with the picture
    // letterboxed); the window is made so from the start, which also works
    // where no window manager resizes it later. Without a display, or when
    // a window is asked for, it stays 800 x 600.
    const char* windowed = std::getenv("VARROW_WINDOWED");
    bool fullscreen = plat::HasDisplay() && !(windowed && *windowed == '1');
    m_hWnd = &plat::MainWindow();
    if (!m_hWnd->Create(m_strWindowTitle, int(m_dwCreationWidth), int(m_dwCreationHeight), fullscreen)) {
      m_hWnd = nullptr;
      return DisplayErrorMsg(kAppErrNoDirect3D, 1);
    }
    m_FlipParity = 0;
  }
  uint32_t hr = BuildDeviceList();
  if (plat::Failed(hr)) return DisplayErrorMsg(hr, 1);
  TimerStart();
  // m_pd3dDevice is still null during this hook; work that needs the device belongs in
  // InitDeviceObjects.
  hr = OneTimeSceneInit();
  if (plat::Failed(hr)) return DisplayErrorMsg(hr, 1);
  hr = Initialize3DEnvironment();
  if (plat::Failed(hr)) return DisplayErrorMsg(hr, 1);
  m_bReady = 1;
  return 0;
}

uint32_t D3DApp::Initialize3DEnvironment() {
  AdjustWindowForChange();
  plat::Device* device = g_pendingDevice;
  g_pendingDevice = nullptr;
  if (!device && (plat::Failed(g_deviceFactory(&device)) || !device)) return plat::kFail;
  m_pd3dDevice = device;
  m_d3dCaps = device->Caps();
  device->ShowCursor(m_bShowCursorWhenFullscreen != 0);
  uint32_t hr = InitDeviceObjects();
  if (!plat::Failed(hr)) {
    hr = RestoreDeviceObjects();
    if (!plat::Failed(hr)) {
      m_bActive = 1;
      return 0;
    }
  }
  // Both hooks run even when Init or Restore stopped halfway, so overrides must cope with objects
  // that were never made.
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
  delete m_pd3dDevice;
  m_pd3dDevice = nullptr;
  return hr;
}

uint32_t D3DApp::Resize3DEnvironment() {
  // Objects are released before Reset and rebuilt after it; a failure at any step goes back
  // through Render3DEnvironment and closes the application.
  uint32_t hr = InvalidateDeviceObjects();
  if (plat::Failed(hr)) return hr;
  hr = m_pd3dDevice->Reset();
  if (plat::Failed(hr)) return hr;
  m_FlipParity = 0;
  m_pd3dDevice->ShowCursor(m_bShowCursorWhenFullscreen != 0);
  hr = RestoreDeviceObjects();
  if (plat::Failed(hr)) return hr;
  if (!m_bFrameMoving) {
    m_bSingleStep = 1;
    TimerStart();
    TimerStop();
  }
  return 0;
}

uint32_t D3DApp::Render3DEnvironment() {
  plat::ClockFrameTick();
  NQ_CountFrame();
  uint32_t hr = m_pd3dDevice->TestCooperativeLevel();
  if (plat::Failed(hr)) {
    if (hr == plat::kErrDeviceLost) return 0;
    if (hr == plat::kErrDeviceNotReset) return Resize3DEnvironment();
    return hr;
  }
  float appTime = TimerAppTime();
  float elapsed = TimerElapsed();
  // Two readings in the same millisecond give zero elapsed time, so the frame is left out rather
  // than moved by nothing.
  if (elapsed == 0.0f && m_bFrameMoving) return 0;
  if (m_bFrameMoving || m_bSingleStep) {
    m_fTime = appTime;
    m_fElapsedTime = elapsed;
    hr = FrameMove();
    if (plat::Failed(hr)) return hr;
    m_bSingleStep = 0;
    // The frame's logic closed the window (Alt+F4 among its messages).
    if (!m_pd3dDevice) return 0;
  }
  // While a movie holds the gate, neither Render nor Present runs and the flip parity stands
  // still, but logic, frame limit and FrameShown go on.
  if (!m_MovieGate) {
    hr = Render();
    if (plat::Failed(hr)) return hr;
  }
  LimitFrameRate();
  if (!m_MovieGate) {
    m_pd3dDevice->Present();
    m_FlipParity = uint8_t(1 - m_FlipParity);
  }
  FrameShown();
  return 0;
}

void D3DApp::LimitFrameRate() {
  if (m_TicksPerFrame == 0) {
    for (;;) {
      m_LimitNow = plat::ClockMs();
      // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. After 5
      // ms the loop sleeps 10 and spins until 17 have passed.
      uint32_t passed = m_LimitNow - m_LimitLast;
      if (passed > 16) break;
      // Sleep away all but the last millisecond; spin the rest.
      if (16 - passed > 1) plat::SleepMs(16 - passed - 1);
    }
    m_LimitLast = m_LimitNow;
    return;
  }
  int64_t freq = plat::PerfFrequency();
  for (;;) {
    m_CounterNow = plat::PerfCounter();
    // The lower reading becomes the new base; waiting on would last until the counter caught up
    // with the old one.
    if (m_CounterNow < m_CounterLast) break;  // the counter ran backwards
    int64_t passed = m_CounterNow - m_CounterLast;
    if (passed > m_TicksPerFrame) break;
    if (freq > 0) {
      // With 1,000,000,000 ticks per second and 6,666,666 passed, 10 ms are left and 9 are slept;
      // the rest is spun so that a late wake-up does less harm.
      int64_t leftMs = (m_TicksPerFrame - passed) * 1000 / freq;
      if (leftMs > 1) plat::SleepMs(uint32_t(leftMs - 1));
    }
  }
  // The real time is kept, not the last one plus a period, so a slow frame is not followed by a
  // burst of short ones.
  m_CounterLast = m_CounterNow;
}

int D3DApp::Run() {
  plat::Message msg;
  for (;;) {
    bool got;
    if (m_bActive) {
      got = m_hWnd && m_hWnd->Peek(msg);
    } else {
      if (!m_hWnd) return 0;
      // While inactive the loop blocks for a message. After a close m_bActive is 0, so the quit
      // posted there is picked up here.
      m_hWnd->Wait(msg);
      got = true;
    }
    if (got) {
      if (msg.msg == plat::kMsgQuit) return int(msg.wParam);
      MsgProc(m_hWnd, msg.msg, msg.wParam, msg.lParam);
    } else if (m_bActive && m_bReady) {
      if (plat::Failed(Render3DEnvironment())) MsgProc(m_hWnd, plat::kMsgClose, 0, 0);
    } else {
      plat::SleepMs(10);
    }
    plat::SleepMs(0);
  }
}

void D3DApp::Pause(bool pause) {
  if (pause) {
    // Pauses nest: a menu loop inside a size move counts 1, 2, 1, 0, and the timer stops at the
    // first step and restarts at the last.
    if (m_PauseCount++ == 0 && m_bFrameMoving) TimerStop();
  } else if (m_PauseCount > 0) {
    if (--m_PauseCount == 0 && m_bFrameMoving) TimerStart();
  }
  m_bReady = m_PauseCount == 0 ? 1 : 0;
}

bool D3DApp::ShowDeviceCursor(bool show) {
  if (!m_pd3dDevice) return true;
  m_bShowCursorWhenFullscreen = show ? 1 : 0;
  return m_pd3dDevice->ShowCursor(show);
}

int64_t D3DApp::MsgProc(plat::Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) {
  (void)lParam;
  switch (msg) {
    case plat::kMsgPaint:
      if (m_pd3dDevice && !m_bReady && m_bWindowed) {
        Render();
        LimitFrameRate();
        if (!m_MovieGate) {
          m_pd3dDevice->Present();
          m_FlipParity = uint8_t(1 - m_FlipParity);
        }
      }
      break;
    case plat::kMsgEnterSizeMove:
    case plat::kMsgEnterMenuLoop:
      Pause(true);
      break;
    case plat::kMsgExitMenuLoop:
    case plat::kMsgExitSizeMove:
      Pause(false);
      break;
    case plat::kMsgSize:
      m_bActive = (wParam == plat::kSizeMinimized || wParam == plat::kSizeMaxHide) ? 0 : (m_pd3dDevice ? 1 : 0);
      break;
    case plat::kMsgSetCursor:
      if (m_bActive && m_bReady && !m_bWindowed) {
        if (m_pd3dDevice) m_pd3dDevice->ShowCursor(m_bShowCursorWhenFullscreen != 0);
        return 1;
      }
      break;
    case plat::kMsgMouseMove:
      // The low 16 bits of lParam hold x and the next 16 y, both signed: 0xFFFF reads as -1.
      if (m_bActive && m_bReady && m_pd3dDevice)
        m_pd3dDevice->SetCursorPosition(int(int16_t(lParam & 0xFFFF)), int(int16_t((lParam >> 16) & 0xFFFF)));
      break;
    case plat::kMsgCommand:
      if (wParam == plat::kCmdExit) {
        MsgProc(window, plat::kMsgClose, 0, 0);
        return 0;
      }
      if (wParam == plat::kCmdToggleFullscreen) return 0;
      break;
    case plat::kMsgClose:
      // The device goes before the window it draws into. The quit code is 0 even when a failed
      // frame caused the close.
      Cleanup3DEnvironment();
      if (m_hWnd) m_hWnd->Destroy();
      if (m_hWnd) m_hWnd->PostQuit(0);
      return 0;
    default:
      break;
  }
  return 0;
}

void D3DApp::Cleanup3DEnvironment() {
  m_bActive = 0;
  m_bReady = 0;
  if (m_pd3dDevice) {
    InvalidateDeviceObjects();
    DeleteDeviceObjects();
    delete m_pd3dDevice;
    m_pd3dDevice = nullptr;
  }
  delete g_pendingDevice;
  g_pendingDevice = nullptr;
  // FinalCleanup runs even if no device was ever made, so it must cope with a start-up that
  // stopped early.
  FinalCleanup();
}

void D3DApp::TimerStart() {
  uint32_t now = plat::ClockMs();
  if (!m_TimerRunning) {
    // With base 1000, a stop at 5000 and a start at 8000, the paused total grows by 3000, and at
    // 9000 TimerAppTime gives 5 seconds.
    if (m_TimerStopMs || m_TimerBaseMs) m_TimerPausedTotal += uint32_t(now - m_TimerStopMs);
    else m_TimerBaseMs = now, m_TimerLastElapsedMs = now;
    m_TimerRunning = true;
  }
}

void D3DApp::TimerStop() {
  if (m_TimerRunning) {
    m_TimerStopMs = plat::ClockMs();
    m_TimerRunning = false;
  }
}

float D3DApp::TimerAppTime() {
  uint32_t now = m_TimerRunning ? plat::ClockMs() : m_TimerStopMs;
  return float(double(uint32_t(now - m_TimerBaseMs) - m_TimerPausedTotal) / 1000.0);
}

float D3DApp::TimerElapsed() {
  uint32_t now = m_TimerRunning ? plat::ClockMs() : m_TimerStopMs;
  // Reading moves the mark, so a second call in the same frame would get nearly zero and take time
  // from the next frame's step.
  uint32_t d = now - m_TimerLastElapsedMs;
  m_TimerLastElapsedMs = now;
  return float(d) / 1000.0f;
}
