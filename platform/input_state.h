// Keyboard and mouse as the window's events leave them: 256 key bytes
// indexed by DirectInput scan codes (bit 7 = down), eight mouse buttons,
// motion and wheel accumulated since the last take, and the cursor in
// 800 x 600 logical coordinates. The engine's input system reads it once
// a frame.
#pragma once
#include <cstdint>

namespace plat {

struct MouseReading {
  int32_t dx = 0, dy = 0, wheel = 0;  // wheel: 120 per notch
  uint8_t buttons[8] = {};
};

struct InputState {
  uint8_t keys[256] = {};
  uint8_t buttons[8] = {};
  int32_t accDx = 0, accDy = 0, accWheel = 0;
  // The middle of the screen until the first motion: the top edge opens
  // the system menu, so the cursor must not start there.
  int32_t cursorX = 400, cursorY = 300;
  bool focused = true;
  // A press not yet read, and a release that came before that reading:
  // the reading sees the press, the one after it the release.
  uint8_t keyUnread[256] = {};
  uint8_t keyReleaseLate[256] = {};
  uint8_t buttonUnread[8] = {};
  uint8_t buttonReleaseLate[8] = {};
};

InputState& Input();

// The event stream's presses and releases. A press is kept down until it
// has been read once, so that a click or tap shorter than a frame is seen.
void SetKeyDown(uint8_t dik, bool down);
void SetButtonDown(int button, bool down);

// Takes the accumulated motion and wheel and resets them.
MouseReading TakeMouseReading();
// Copies the 256 key bytes as a reading sees them.
void TakeKeyReading(uint8_t out[256]);

// Releases every key and button (focus lost).
void ReleaseAllInput();

// Maps an SDL scancode (SDL_Scancode) to a DirectInput key code; 0 = none.
uint8_t DikFromScancode(int sdlScancode);

}  // namespace plat
