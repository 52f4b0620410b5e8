// The looks of everything on the strategic map that can be lit, dimmed,
// hidden or blink: the owner sets flags on the element and a per-frame
// update turns them into picture, colour and visibility. Blinking is one
// map-wide phase (map state flag 0x2) that toggles every 500 ms while
// anything blinks; 0x40 marks the frame in which it changed.
#pragma once
#include <cstdint>

#include "gamedata/game_data.h"

class Sprite;

enum : uint16_t {
  kLookDirty = 0x0002,
  kLookHovered = 0x0004,
  kLookHighlighted = 0x0008,
  kLookDimmed = 0x0010,
  kLookBlinkColour = 0x0020,
  kLookHidden = 0x0040,
  kLookVisible = 0x0100,
  kLookBlinkVisible = 0x0200,
  kLookMarked = 0x0400,
  kLookPlain = kLookVisible | kLookDirty,
};

// Map state flags.
enum : uint32_t { kStateBlinkOn = 0x2, kStateInput = 0x8, kStateBlinkChanged = 0x40 };

// What a look update did.
enum : int32_t {
  kLookNoSprite = -1,
  kLookIdle = 0,
  kLookHid = 1,
  kLookStaysHidden = 2,
  kLookBlinkWait = 3,
  kLookBlinkLit = 4,
  kLookBlinkBase = 5,
  kLookFlashWait = 6,
  kLookFlashShown = 7,
  kLookFlashHidden = 8,
  kLookMarkedOnly = 9,
};

constexpr uint32_t kBlinkMs = 500;
constexpr uint16_t kBlinkCountMax = 0xFFFF;

// A map sprite record: the sprite and its look flags; owners add fields.
struct MapSprite {
  Sprite* pSprite = nullptr;
  uint16_t flags = 0;
};

// The look rule on one sprite with its base colour (full when hovered or
// highlighted, half otherwise, a quarter when dimmed).
int32_t UpdateSymbolLook(MapSprite& record, uint32_t a, uint32_t r, uint32_t g, uint32_t b, uint32_t stateFlags);

// The blink clock: one map-wide phase and the element count.
struct BlinkClock {
  uint16_t count = 0;
  uint32_t deadline = 0;  // 0: not started
};
// Once a frame: toggles the phase when the deadline has passed (by signed
// difference, so the clock's wrap never stops it), keeping the rhythm for
// a frame up to 500 ms late and restarting it beyond. True when toggled.
bool StepBlinkClock(BlinkClock& clock, uint32_t now, uint32_t& stateFlags);
// Deadline now + 500, phase on and changed.
void RestartBlinkClock(BlinkClock& clock, uint32_t now, uint32_t& stateFlags);
// Starts or stops one element's blink bit (kLookBlinkColour or
// kLookBlinkVisible): the first starts the clock, the last leaves the
// phase on; the element is marked dirty either way.
void SetElementBlink(BlinkClock& clock, uint16_t& flags, uint16_t bit, bool on, uint32_t now, uint32_t& stateFlags);
