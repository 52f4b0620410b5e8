// Keyboard and mouse input: one reading a frame of the platform's input
// state, with edges, the 500 ms auto-repeat, the cursor and the wheel.
// Reached through the flat NQ_ functions; each answers FALSE (0) while
// the service does not exist.
#pragma once
#include <cstdint>

namespace plat { class Window; }

// Update modes of NQ_UpdateInput.
enum : uint8_t {
  kInputUpdateAll = 0,       // window rectangle, keyboard, mouse
  kInputUpdateWindow = 1,
  kInputUpdateKeyboard = 2,
  kInputUpdateMouse = 3,
  kInputUpdateDevices = 10,  // keyboard, mouse
};

// Query modes of NQ_GetKey and NQ_GetMouseButton.
enum : uint8_t {
  kInputUp = 0,
  kInputDown = 1,
  kInputReleased = 2,  // up now, down at the reading before
  kInputPressed = 3,   // down now, up at the reading before
  kInputTriggered = 4, // a press, or the auto-repeat of a held key
};

// DirectInput key codes the screens ask for.
namespace dik {
enum : uint8_t {
  kEscape = 0x01, kReturn = 0x1C, kLeftCtrl = 0x1D, kSpace = 0x39, kF11 = 0x57, kNumpadEnter = 0x9C,
  kRightCtrl = 0x9D, kUp = 0xC8, kLeft = 0xCB, kRight = 0xCD, kDown = 0xD0,
};
}  // namespace dik

constexpr uint32_t kInputRepeatMs = 500;
constexpr int32_t kWheelStep = 120;

class InputSystem {
public:
  InputSystem();
  bool Init(plat::Window* window);
  void Release();

  bool UpdateWindowRect();
  bool UpdateKeyboard();
  bool UpdateMouse();
  bool Update(uint8_t mode);

  bool GetKey(uint8_t key, uint8_t mode) const;
  bool GetMouseButton(uint8_t button, uint8_t mode) const;  // FALSE for 8 and above
  bool IsMouseInRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t client) const;
  bool GetMousePos(int32_t* x, int32_t* y, int32_t client);
  bool SetMousePos(int32_t x, int32_t y, int32_t client);
  int32_t GetWheelDelta() const { return m_MouseMove[2]; }
  bool GetMouseMove(int32_t* dx, int32_t* dy) const;
  // The stored cursor against the client rectangle, right and bottom excluded.
  bool IsCursorInClient() const;

private:
  static bool Query(uint8_t now, uint8_t prev, uint8_t trig, uint8_t mode);
  static void Step(const uint8_t* next, uint8_t* now, uint8_t* prev, uint8_t* trig, uint32_t* changed,
                   int count, uint32_t t);
  void ReadCursor();

  plat::Window* m_hWnd;
  int32_t m_WindowRect[4];
  int32_t m_ClientOrigin[2];
  int32_t m_ClientRect[4];
  uint8_t m_KeyNow[256];
  uint8_t m_KeyPrev[256];
  uint8_t m_KeyTrig[256];
  uint32_t m_KeyTime[256];
  int32_t m_MouseMove[3];
  uint8_t m_ButtonNow[8];
  uint8_t m_ButtonPrev[8];
  uint8_t m_ButtonTrig[8];
  uint32_t m_ButtonTime[8];
  int32_t m_Cursor[2];
};

bool NQ_CreateInput(plat::Window* window);
bool NQ_DestroyInput();
bool NQ_UpdateInput(uint8_t mode);
bool NQ_GetKey(uint8_t key, uint8_t mode);
bool NQ_GetMouseButton(uint8_t button, uint8_t mode);
bool NQ_IsMouseInRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t client);
bool NQ_GetMousePos(int32_t* x, int32_t* y, int32_t client);
bool NQ_SetMousePos(int32_t x, int32_t y, int32_t client);
int32_t NQ_GetWheelDelta();
int32_t NQ_GetWheelNotches();
bool NQ_GetMouseMove(int32_t* dx, int32_t* dy);
InputSystem* NQ_GetInputSystem();

// Mouse button 0 or 1, Enter, keypad Enter or Space pressed since the last
// input update, or a Ctrl key held.
uint32_t IsDecisionKey();
