/*
 * Turns look flags into sprite colour and visibility, and keeps the clock whose phase all blinking
 * elements share. SetElementBlink counts the blinking elements, StepBlinkClock toggles the phase
 * in the state word while that count is above 0, and UpdateSymbolLook applies the phase to a
 * sprite.
 */
#include "campaign/map_looks.h"

#include "engine/sprite.h"

namespace {
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}
}  // namespace

int32_t UpdateSymbolLook(MapSprite& rec, uint32_t a, uint32_t r, uint32_t g, uint32_t b, uint32_t state) {
  Sprite* s = rec.pSprite;
  if (!s) return kLookNoSprite;
  // Hidden wins over the other flags. Hiding leaves the dirty flag set, so the sprite is repainted
  // once it is no longer hidden.
  if (rec.flags & kLookHidden) {
    if (s->IsShown()) {
      s->Show(0);
      rec.flags |= kLookDirty;
      return kLookHid;
    }
    return kLookStaysHidden;
  }
  const uint32_t full = Argb(a, r, g, b), half = Argb(a, r / 2, g / 2, b / 2);
  bool repainted = false;
  if (rec.flags & kLookDirty) {
    uint32_t colour = half;
    // Dimmed beats hovered: a red of 200 gives 50 dimmed, 200 lit and 100 otherwise.
    if (rec.flags & kLookDimmed) colour = Argb(a, r / 4, g / 4, b / 4);
    else if (rec.flags & (kLookHovered | kLookHighlighted)) colour = full;
    s->SetColour(colour);
    const uint32_t show = (rec.flags & kLookVisible) ? 1 : 0;
    if (s->IsShown() != show) s->Show(show);
    rec.flags &= uint16_t(~kLookDirty);
    repainted = true;
  }
  // A repaint counts as a change because it has just overwritten the blink's colour or visibility.
  const bool changed = (state & kStateBlinkChanged) || repainted;
  const bool on = (state & kStateBlinkOn) != 0;
  if (rec.flags & kLookBlinkColour) {
    if (!changed) return kLookBlinkWait;
    s->SetColour(on ? full : half);
    return on ? kLookBlinkLit : kLookBlinkBase;
  }
  if (rec.flags & kLookBlinkVisible) {
    if (!changed) return kLookFlashWait;
    if (s->IsShown() != uint32_t(on)) s->Show(on);
    return on ? kLookFlashShown : kLookFlashHidden;
  }
  return (rec.flags & kLookMarked) ? kLookMarkedOnly : kLookIdle;
}

void RestartBlinkClock(BlinkClock& c, uint32_t now, uint32_t& state) {
  c.deadline = now + kBlinkMs;
  state |= kStateBlinkOn | kStateBlinkChanged;
}

bool StepBlinkClock(BlinkClock& c, uint32_t now, uint32_t& state) {
  if (c.count == 0) return false;
  if (c.deadline != 0 && int32_t(now - c.deadline) <= 0) return false;
  if (c.deadline == 0) {
    c.deadline = now + kBlinkMs;
  } else {
    // A deadline of 1000 met at 1030 moves to 1500; met at 1700 it is 700 late, and the next is
    // 2200.
    uint32_t late = now - c.deadline;
    if (late > kBlinkMs) late = 0;
    c.deadline = now + kBlinkMs - late;
  }
  state ^= kStateBlinkOn;
  state |= kStateBlinkChanged;
  return true;
}

void SetElementBlink(BlinkClock& c, uint16_t& flags, uint16_t bit, bool on, uint32_t now, uint32_t& state) {
  // Testing the bit first keeps repeated calls from counting one element twice.
  if (on && !(flags & bit)) {
    if (c.count == 0) RestartBlinkClock(c, now, state);
    if (c.count < kBlinkCountMax) ++c.count;
    flags |= bit;
  } else if (!on && (flags & bit)) {
    if (c.count > 0) --c.count;
    // The last one leaves the phase on, so what stays lit shows lit.
    if (c.count == 0) state |= kStateBlinkOn | kStateBlinkChanged;
    flags &= uint16_t(~bit);
  }
  flags |= kLookDirty;
}
