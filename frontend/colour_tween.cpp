/*
 * Steps colour fades against the wall clock. A start call stamps the time, then StepTween runs
 * once per frame and mixes the colour until the duration has passed.
 */
#include "frontend/colour_tween.h"

#include "platform/clock.h"
#include "scene/scene_base.h"

uint32_t TweenColour(uint32_t from, uint32_t to, uint32_t elapsed, uint32_t duration) {
  if (duration == 0 || elapsed >= duration) return to;
  uint32_t out = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    uint32_t f = (from >> shift) & 0xFF, t = (to >> shift) & 0xFF;
    // The smaller value is subtracted from the larger because unsigned subtraction would wrap.
    // From 0x00FFFFFF to 0xFFFFFFFF at 500 of 1000 ms, alpha is 255 * 500 / 1000 = 127, giving
    // 0x7FFFFFFF.
    uint32_t v = t >= f ? f + (t - f) * elapsed / duration : f - (f - t) * elapsed / duration;
    out |= v << shift;
  }
  return out;
}

void StartTween(ColourTween& tween, uint32_t ms, uint32_t from, uint32_t to) {
  tween.from = from;
  StartTweenTo(tween, ms, to);
}

void StartTweenTo(ColourTween& tween, uint32_t ms, uint32_t to) {
  tween.running = ms != 0 ? 1 : 0;
  tween.start = plat::ClockMs();
  tween.duration = ms;
  tween.to = to;
}

uint32_t StepTween(ColourTween& tween, TweenKey key, uint32_t* colour) {
  uint32_t elapsed = plat::ClockMs() - tween.start;
  if (key == TweenKey::kFinishes && IsDecisionKey()) elapsed = tween.duration;
  if (elapsed >= tween.duration) {
    tween.running = 0;
    tween.from = tween.to;
    if (colour) *colour = tween.to;
    return 0;
  }
  if (colour) *colour = TweenColour(tween.from, tween.to, elapsed, tween.duration);
  return tween.running;
}
