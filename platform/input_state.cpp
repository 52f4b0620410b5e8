/*
 * Turns key and button events into readings in which a short press is not lost. SetKeyDown and
 * SetButtonDown go through Press, which marks a press unread and holds back its release; the two
 * Take functions copy the state out and then call Settle to apply the held releases. They all
 * share the one InputState behind Input().
 */
#include "platform/input_state.h"

#include <cstring>

namespace plat {

InputState& Input() {
  static InputState state;
  return state;
}

namespace {
void Press(uint8_t& state, uint8_t& unread, uint8_t& late, bool down) {
  if (down) {
    state = 0x80;
    unread = 1;
    // Pressed again before the reading: the held release is dropped and the key stays down.
    late = 0;
  } else if (unread) {
    late = 1;  // applied once the press has been read
  } else {
    state = 0;
  }
}

// After a reading: presses are read, late releases apply.
void Settle(uint8_t* state, uint8_t* unread, uint8_t* late, int count) {
  for (int i = 0; i < count; ++i) {
    if (late[i]) state[i] = 0;
    unread[i] = late[i] = 0;
  }
}
}  // namespace

void SetKeyDown(uint8_t dik, bool down) {
  InputState& s = Input();
  Press(s.keys[dik], s.keyUnread[dik], s.keyReleaseLate[dik], down);
}

void SetButtonDown(int button, bool down) {
  if (button < 0 || button >= 8) return;
  InputState& s = Input();
  Press(s.buttons[button], s.buttonUnread[button], s.buttonReleaseLate[button], down);
}

MouseReading TakeMouseReading() {
  InputState& s = Input();
  MouseReading r;
  r.dx = s.accDx;
  r.dy = s.accDy;
  r.wheel = s.accWheel;
  std::memcpy(r.buttons, s.buttons, sizeof r.buttons);
  s.accDx = s.accDy = s.accWheel = 0;
  // Must follow the copy, or a click begun and ended since the last reading would be cleared
  // unseen.
  Settle(s.buttons, s.buttonUnread, s.buttonReleaseLate, 8);
  return r;
}

void TakeKeyReading(uint8_t out[256]) {
  InputState& s = Input();
  std::memcpy(out, s.keys, sizeof s.keys);
  Settle(s.keys, s.keyUnread, s.keyReleaseLate, 256);
}

void ReleaseAllInput() {
  InputState& s = Input();
  std::memset(s.keys, 0, sizeof s.keys);
  std::memset(s.buttons, 0, sizeof s.buttons);
  // Presses that no reading has seen yet are dropped too.
  std::memset(s.keyUnread, 0, sizeof s.keyUnread);
  std::memset(s.keyReleaseLate, 0, sizeof s.keyReleaseLate);
  std::memset(s.buttonUnread, 0, sizeof s.buttonUnread);
  std::memset(s.buttonReleaseLate, 0, sizeof s.buttonReleaseLate);
  s.accDx = s.accDy = s.accWheel = 0;
}

}  // namespace plat
