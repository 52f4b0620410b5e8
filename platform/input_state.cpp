#include "platform/input_state.h"

#include <cstring>

namespace plat {

InputState& Input() {
  static InputState state;
  return state;
}

MouseReading TakeMouseReading() {
  InputState& s = Input();
  MouseReading r;
  r.dx = s.accDx;
  r.dy = s.accDy;
  r.wheel = s.accWheel;
  std::memcpy(r.buttons, s.buttons, sizeof r.buttons);
  s.accDx = s.accDy = s.accWheel = 0;
  return r;
}

void ReleaseAllInput() {
  InputState& s = Input();
  std::memset(s.keys, 0, sizeof s.keys);
  std::memset(s.buttons, 0, sizeof s.buttons);
  s.accDx = s.accDy = s.accWheel = 0;
}

}  // namespace plat
