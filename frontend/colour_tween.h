// The colour fade of the small front-end screens (the save scene, the
// game-over picture, the training menu): each byte channel moves on its
// own, linearly, with unsigned integer arithmetic, from its from value to
// its to value; at the end from := to. Whether a decision key finishes a
// fade at once differs between the screens, so the step takes that rule.
#pragma once
#include <cstdint>

struct ColourTween {
  uint32_t running = 0;
  uint32_t start = 0;
  uint32_t duration = 0;
  uint32_t from = 0x00FFFFFF;
  uint32_t to = 0x00FFFFFF;
};

// The colour a tween shows after `elapsed` of `duration` ms.
uint32_t TweenColour(uint32_t from, uint32_t to, uint32_t elapsed, uint32_t duration);

enum class TweenKey : uint32_t {
  kIgnored = 0,   // nothing shortens the fade
  kFinishes = 1,  // a decision key ends it at once
};

// Starts from `from` to `to` now; a duration of 0 leaves it not running.
void StartTween(ColourTween& tween, uint32_t ms, uint32_t from, uint32_t to);
// Starts from where the last fade ended.
void StartTweenTo(ColourTween& tween, uint32_t ms, uint32_t to);
// This frame's colour through `colour` (may be null); returns the running
// flag. At the end: not running, from := to, and the colour is to.
uint32_t StepTween(ColourTween& tween, TweenKey key, uint32_t* colour);
