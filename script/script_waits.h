// Resume functions shared by the command tables: a command that waits parks
// one, and it parks itself again each frame until its condition holds.
#pragma once
#include <cstdint>

#include "script/script_vm.h"

template <uint32_t (*Idle)()>
uint32_t ResumeUntil() {
  SetResumeCallback(ResumeUntil<Idle>);
  if (!Idle()) return kStepWaiting;
  SetResumeCallback(nullptr);
  return kStepFrameDone;
}

// Parks a wait; the frame ends with the given result.
inline uint32_t Park(ScriptHandler wait, uint32_t result) {
  SetResumeCallback(wait);
  return result;
}
