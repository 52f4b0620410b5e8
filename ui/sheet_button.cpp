/*
 * Cuts six looks from one sheet, makes the button from the first and then gives it all six.
 */
#include "ui/sheet_button.h"

Button* CreateSheetButton(GraphicsSystem* owner, const SpriteSheet& sheet, const SheetButtonLooks& l, float x,
                          float y, float z) {
  UiRect rects[2][3];
  for (uint32_t look = 0; look < 3; ++look) {
    rects[0][look] = {l.normal.width, l.normal.height, l.normal.x, l.normal.y + l.step * float(look)};
    rects[1][look] = {l.normal.width, l.normal.height, l.altX, l.altY + l.step * float(look)};
  }
  // The two groups lie one after the other, so look 2 of group 1 is entry 5. If entry 0 fails
  // there is no button; a later failure only skips that look.
  const UiRect* table = &rects[0][0];
  float uv[8];
  SpriteFrame frame;
  if (GetRectUV(sheet, table, 6, 0, uv, nullptr, nullptr, &frame) != 0) return nullptr;
  Button* b = CreateButton(owner, &frame, x, y, z, l.normal.width, l.normal.height);
  if (!b) return nullptr;
  for (uint32_t group = 0; group < 2; ++group)
    for (uint32_t look = 0; look < 3; ++look)
      if (GetRectUV(sheet, table, 6, group * 3 + look, uv, nullptr, nullptr, &frame) == 0)
        b->SetLook(group, look, &frame, l.normal.width, l.normal.height);
  return b;
}
