// Gauge fills and the status digits the campaign panels share. Saved
// values can exceed their maximum or have a maximum of 0, so every fill
// is kept to 0..1 and a zero maximum gives an empty gauge.
#pragma once
#include <cmath>
#include <cstdint>

inline float GaugeFill(double current, double maximum) {
  if (!(maximum > 0)) return 0.0f;
  const double r = current / maximum;
  if (!(r > 0)) return 0.0f;  // also NaN
  return r >= 1 ? 1.0f : float(r);
}

constexpr uint16_t kBlankNumber = 0xFFFF;

// A size read from a record as a three-digit number: truncated toward
// zero, blank when negative, not a number or 1000 and more.
inline uint16_t SizeNumber(float size) {
  if (!(size >= 0.0f && size < 1000.0f)) return kBlankNumber;
  return uint16_t(size);
}
