/*
 * Turns the platform's key, button and mouse readings into states that can be asked for by mode.
 * One InputSystem sits behind g_pInput; the NQ_ functions forward to it and answer false, zero or
 * null while it is absent. Keys and buttons share one path: an update takes a reading, Step folds
 * it into the now, previous and trigger bytes, and Query interprets those bytes. A press or
 * release edge lasts for a single update, so updating twice before asking loses it.
 */
#include "engine/input.h"

#include <cstring>
#include <new>

#include "platform/clock.h"
#include "platform/input_state.h"
#include "platform/window.h"

namespace {
InputSystem* g_pInput = nullptr;
}

// Clears the object as raw bytes, which holds only while its members are plain data and it has no
// virtual functions. The zeros mean every key starts up and the stored rectangles start empty.
InputSystem::InputSystem() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

bool InputSystem::Init(plat::Window* window) {
  m_hWnd = window;
  ReadCursor();
  UpdateWindowRect();
  return true;
}

void InputSystem::Release() { m_hWnd = nullptr; }

void InputSystem::ReadCursor() {
  const plat::InputState& in = plat::Input();
  m_Cursor[0] = in.cursorX;
  m_Cursor[1] = in.cursorY;
}

bool InputSystem::UpdateWindowRect() {
  // The platform shows one 800 x 600 logical screen: screen and client
  // coordinates coincide.
  const int32_t rect[4] = {0, 0, plat::kLogicalWidth, plat::kLogicalHeight};
  // After construction the stored rectangle is all zeros, so the first call gets past this test
  // and fills the client rectangle and origin too.
  if (std::memcmp(rect, m_WindowRect, sizeof rect) == 0) return true;
  std::memcpy(m_WindowRect, rect, sizeof rect);
  std::memcpy(m_ClientRect, rect, sizeof rect);
  m_ClientOrigin[0] = rect[0];
  m_ClientOrigin[1] = rect[1];
  return true;
}

// Advances count entries by one reading taken at time t. The repeat timer runs from the last
// reading at which the new, current and previous bytes were not all equal. Pressed at 1000 ms and
// read again at 1016, a key has its time set to 1016; from 1516 on, each reading triggers while it
// stays held, because a repeat does not restart the timer.
void InputSystem::Step(const uint8_t* next, uint8_t* now, uint8_t* prev, uint8_t* trig, uint32_t* changed,
                       int count, uint32_t t) {
  for (int k = 0; k < count; ++k) {
    uint8_t n = next[k];
    // Keeps the bits that were clear before and are set now, so it must run before now[k] is
    // overwritten: 0x80 after 0 gives 0x80, 0x80 after 0x80 gives 0.
    trig[k] = uint8_t(n & ~now[k]);
    if (now[k] == n && prev[k] == n) {
      // The unsigned difference stays right when the millisecond clock wraps. An idle key passes
      // here too, but copies a zero byte.
      if (uint32_t(t - changed[k]) >= kInputRepeatMs) trig[k] = n;
    } else {
      changed[k] = t;
    }
    // The old current byte has to move to prev before the new one replaces it, or the edges would
    // vanish.
    prev[k] = now[k];
    now[k] = n;
  }
}

bool InputSystem::UpdateKeyboard() {
  const plat::InputState& in = plat::Input();
  uint8_t next[256] = {};
  // Lost to another program: every key reads up (held keys report one
  // release) and nothing repeats until focus returns.
  if (in.focused) plat::TakeKeyReading(next);
  Step(next, m_KeyNow, m_KeyPrev, m_KeyTrig, m_KeyTime, 256, plat::ClockMs());
  return in.focused;
}

bool InputSystem::UpdateMouse() {
  // Without focus the buttons read up and nothing moves, as for the keys.
  bool focused = plat::Input().focused;
  plat::MouseReading r = focused ? plat::TakeMouseReading() : plat::MouseReading{};
  m_MouseMove[0] = r.dx;
  m_MouseMove[1] = r.dy;
  m_MouseMove[2] = r.wheel;
  Step(r.buttons, m_ButtonNow, m_ButtonPrev, m_ButtonTrig, m_ButtonTime, 8, plat::ClockMs());
  // While focus is away the stored cursor keeps its last position.
  if (focused) ReadCursor();
  return focused;
}

// Results are joined with &= rather than &&, so a keyboard update that returns false for lost
// focus does not skip the mouse. An unknown mode updates nothing and returns true.
bool InputSystem::Update(uint8_t mode) {
  bool ok = true;
  switch (mode) {
    case kInputUpdateAll:
      ok &= UpdateWindowRect();
      ok &= UpdateKeyboard();
      ok &= UpdateMouse();
      break;
    case kInputUpdateWindow: ok &= UpdateWindowRect(); break;
    case kInputUpdateKeyboard: ok &= UpdateKeyboard(); break;
    case kInputUpdateMouse: ok &= UpdateMouse(); break;
    case kInputUpdateDevices:
      ok &= UpdateKeyboard();
      ok &= UpdateMouse();
      break;
    default: break;
  }
  return ok;
}

// Tests just the top bit of each byte. With now 0x80 and prev 0, down, pressed and triggered hold;
// one reading later down alone holds until the repeat begins. An unknown mode is answered as down.
bool InputSystem::Query(uint8_t now, uint8_t prev, uint8_t trig, uint8_t mode) {
  bool down = now & 0x80, wasDown = prev & 0x80;
  switch (mode) {
    case kInputUp: return !down;
    case kInputDown: return down;
    case kInputReleased: return !down && wasDown;
    case kInputPressed: return down && !wasDown;
    case kInputTriggered: return (trig & 0x80) != 0;
    default: return down;
  }
}

bool InputSystem::GetKey(uint8_t key, uint8_t mode) const {
  return Query(m_KeyNow[key], m_KeyPrev[key], m_KeyTrig[key], mode);
}

bool InputSystem::GetMouseButton(uint8_t button, uint8_t mode) const {
  if (button >= 8) return false;
  return Query(m_ButtonNow[button], m_ButtonPrev[button], m_ButtonTrig[button], mode);
}

// All four edges count as inside, unlike IsCursorInClient: a rectangle from 10 to 20 accepts a
// cursor at 20. The test uses the stored cursor and does not read a new one.
bool InputSystem::IsMouseInRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t client) const {
  if (client == 1) {
    left += m_ClientOrigin[0];
    right += m_ClientOrigin[0];
    top += m_ClientOrigin[1];
    bottom += m_ClientOrigin[1];
  }
  return left <= m_Cursor[0] && m_Cursor[0] <= right && top <= m_Cursor[1] && m_Cursor[1] <= bottom;
}

// Refreshes the stored cursor first, so later rectangle tests see this newer position as well.
// Either output pointer may be null.
bool InputSystem::GetMousePos(int32_t* x, int32_t* y, int32_t client) {
  ReadCursor();
  int32_t cx = m_Cursor[0], cy = m_Cursor[1];
  if (client == 1) {
    cx -= m_ClientOrigin[0];
    cy -= m_ClientOrigin[1];
  }
  if (x) *x = cx;
  if (y) *y = cy;
  return true;
}

bool InputSystem::SetMousePos(int32_t x, int32_t y, int32_t client) {
  if (client == 1) {
    x += m_ClientOrigin[0];
    y += m_ClientOrigin[1];
  }
  // Without a window the position goes straight into the platform's input state. In both cases
  // m_Cursor keeps its old value until the next ReadCursor.
  if (m_hWnd) {
    m_hWnd->WarpCursor(x, y);
  } else {
    plat::Input().cursorX = x;
    plat::Input().cursorY = y;
  }
  return true;
}

bool InputSystem::GetMouseMove(int32_t* dx, int32_t* dy) const {
  if (dx) *dx = m_MouseMove[0];
  if (dy) *dy = m_MouseMove[1];
  return true;
}

bool InputSystem::IsCursorInClient() const {
  return m_ClientRect[0] <= m_Cursor[0] && m_Cursor[0] < m_ClientRect[2] && m_ClientRect[1] <= m_Cursor[1] &&
         m_Cursor[1] < m_ClientRect[3];
}

bool NQ_CreateInput(plat::Window* window) {
  // A second create fails and leaves the existing system untouched.
  if (g_pInput) return false;
  g_pInput = new (std::nothrow) InputSystem();
  if (!g_pInput) return false;
  return g_pInput->Init(window);
}

bool NQ_DestroyInput() {
  if (!g_pInput) return false;
  g_pInput->Release();
  delete g_pInput;
  g_pInput = nullptr;
  return true;
}

bool NQ_UpdateInput(uint8_t mode) { return g_pInput && g_pInput->Update(mode); }
bool NQ_GetKey(uint8_t key, uint8_t mode) { return g_pInput && g_pInput->GetKey(key, mode); }
bool NQ_GetMouseButton(uint8_t button, uint8_t mode) { return g_pInput && g_pInput->GetMouseButton(button, mode); }
bool NQ_IsMouseInRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t client) {
  return g_pInput && g_pInput->IsMouseInRect(left, top, right, bottom, client);
}
bool NQ_GetMousePos(int32_t* x, int32_t* y, int32_t client) { return g_pInput && g_pInput->GetMousePos(x, y, client); }
bool NQ_SetMousePos(int32_t x, int32_t y, int32_t client) { return g_pInput && g_pInput->SetMousePos(x, y, client); }
int32_t NQ_GetWheelDelta() { return g_pInput ? g_pInput->GetWheelDelta() : 0; }
// Division truncates toward zero, so 240 gives 2, -120 gives -1 and a partial step of 60 gives 0.
int32_t NQ_GetWheelNotches() { return NQ_GetWheelDelta() / kWheelStep; }
bool NQ_GetMouseMove(int32_t* dx, int32_t* dy) { return g_pInput && g_pInput->GetMouseMove(dx, dy); }
InputSystem* NQ_GetInputSystem() { return g_pInput; }

namespace {
constexpr uint8_t kDikReturn = 0x1C, kDikNumpadEnter = 0x9C, kDikSpace = 0x39;
constexpr uint8_t kDikLeftCtrl = 0x1D, kDikRightCtrl = 0x9D;
}  // namespace

// Buttons and confirm keys are tested for the press edge, so one press confirms during one update;
// Ctrl is tested for being down and answers 1 for as long as it is held.
uint32_t IsDecisionKey() {
  if (NQ_GetMouseButton(0, kInputPressed) || NQ_GetMouseButton(1, kInputPressed)) return 1;
  if (NQ_GetKey(kDikReturn, kInputPressed) || NQ_GetKey(kDikNumpadEnter, kInputPressed) ||
      NQ_GetKey(kDikSpace, kInputPressed))
    return 1;
  // Holding Ctrl runs through waits and messages.
  if (NQ_GetKey(kDikLeftCtrl, kInputDown) || NQ_GetKey(kDikRightCtrl, kInputDown)) return 1;
  return 0;
}

