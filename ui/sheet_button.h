// A button whose six looks are cut from one picture sheet: normal, lit
// and pressed stacked under each other `step` pixels apart, and the same
// three of the alternate picture group (display setting 0) at another
// place of the sheet. The map's side buttons, the trade and organisation
// screens make theirs this way.
#pragma once
#include <cstdint>

#include "ui/button.h"

struct SheetButtonLooks {
  UiRect normal;         // group 0, normal look
  float altX, altY;      // group 1's normal look
  float step;            // from one look to the next
};

// Made centred on (x, y) at depth z, from the normal look; null when the
// button cannot be made.
Button* CreateSheetButton(GraphicsSystem* owner, const SpriteSheet& sheet, const SheetButtonLooks& looks, float x,
                          float y, float z);
