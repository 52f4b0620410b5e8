/*
 * Holds the fixed geometry of the fleet screen and turns one frame of input into cursor steps. The
 * atlas table is built at compile time and the rectangle functions derive from the place tables,
 * so that drawing, hit tests and cursor warps can share the same numbers. The step functions keep
 * no state: the caller passes in the last hovered tab, row or half and stores what comes back. In
 * both of them keys win over the mouse, and a key move asks for a warp to the middle of its
 * target.
 */
#include "campaign/fleet_layout.h"


namespace {

constexpr float kCellW = 98, kCellH = 37;

constexpr UiRect Cell(int col, int row) { return UiRect{kCellW, kCellH, kCellW * float(col), kCellH * float(row)}; }

// Entry numbers follow the fill order and are used as indices elsewhere, so a new rectangle can't
// be put in the middle without shifting the enum in the header. The ranges together fill 0 to 98
// with no gap.
struct AtlasTable {
  UiRect a[kFleetAtlasCount];
  constexpr AtlasTable() : a{} {
  for (int r = 0; r <= 12; ++r) a[size_t(r)] = Cell(0, r);
  for (int r = 0; r <= 12; ++r) a[size_t(13 + r)] = Cell(1, r);
  for (int r = 0; r <= 3; ++r) a[size_t(26 + r)] = Cell(2, r);
  a[30] = UiRect{127, 130, 686, 300};
  a[31] = UiRect{127, 130, 813, 300};
  a[32] = UiRect{102, 52, 784, 243};
  a[33] = UiRect{102, 52, 886, 243};
  // Column 2 goes on after the four odd-sized entries: row 4 becomes entry 34 and row 12 entry 42.
  for (int r = 4; r <= 12; ++r) a[size_t(34 + r - 4)] = Cell(2, r);
  for (int r = 0; r <= 12; ++r) a[size_t(43 + r)] = Cell(3, r);
  for (int r = 0; r <= 12; ++r) a[size_t(56 + r)] = Cell(4, r);
  for (int r = 0; r <= 12; ++r) a[size_t(69 + r)] = Cell(5, r);
  a[82] = Cell(6, 0);
  a[83] = Cell(6, 1);
  // Class rows 0 to 2 lie in one atlas column (entries 84 to 86), rows 3 to 7 in another (87 to
  // 91).
  for (int i = 0; i < 3; ++i) a[size_t(84 + i)] = UiRect{90, 60, 588, 296 + 60.0f * float(i)};
  for (int i = 0; i < 5; ++i) a[size_t(87 + i)] = UiRect{90, 60, 686, 60.0f * float(i)};
  a[92] = UiRect{133, 243, 784, 0};
  for (int r = 2; r <= 7; ++r) a[size_t(93 + r - 2)] = Cell(6, r);
  }
};

constexpr AtlasTable kAtlasTable;
constexpr const UiRect (&kAtlas)[kFleetAtlasCount] = kAtlasTable.a;

// Right and bottom are left + w and top + h, and Contains counts both edges, so a hit area is one
// pixel larger each way than the size given.
FleetRect FromPlace(float x, float y, int32_t w, int32_t h) {
  return FleetRect{int32_t(x), int32_t(y), int32_t(x) + w, int32_t(y) + h};
}

}  // namespace

const UiRect (&FleetAtlas)[kFleetAtlasCount] = kAtlasTable.a;

const float kFleetTabX[kFleetTabs] = {116, 226, 334, 442, 550, 658};
const FleetSlotPlace kFleetSlotPlaces[kFleetSlots] = {
    {3, 461, 332, 404, 338, 380},   {3, 302, 302, 346, 308, 322},   {3, 149, 272, 288, 278, 264},
    {496, 461, 438, 404, 444, 380}, {496, 302, 408, 346, 414, 322}, {496, 149, 378, 288, 384, 264},
};

// On false nothing is written. Each output may be null and is then left out. The corners are
// fractions of the texture: x 784 over a width of 1024 gives 0.765625.
bool GetFleetAtlasRect(uint32_t entry, float texWidth, float texHeight, uint32_t* width, uint32_t* height,
                       Point2 corners[4]) {
  if (entry >= kFleetAtlasCount || texWidth <= 0 || texHeight <= 0) return false;
  const UiRect& r = kAtlas[entry];
  if (width) *width = uint32_t(r.width);
  if (height) *height = uint32_t(r.height);
  if (corners) {
    corners[0] = Point2(r.x / texWidth, r.y / texHeight);
    corners[1] = Point2(r.x / texWidth, (r.y + r.height) / texHeight);
    corners[2] = Point2((r.x + r.width) / texWidth, r.y / texHeight);
    corners[3] = Point2((r.x + r.width) / texWidth, (r.y + r.height) / texHeight);
  }
  return true;
}

// The limit matters because entry 84 + 8 is already the category frame, not an icon.
int32_t FleetClassIcon(uint32_t classRow) { return classRow < 8 ? int32_t(kFleetClassIconFirst + classRow) : -1; }

// The remainder keeps any index inside the table: tab 6 gives tab 0 again.
FleetRect FleetTabRect(uint32_t tab) { return FromPlace(kFleetTabX[tab % kFleetTabs], kFleetTabY, 98, 37); }
FleetRect FleetFormationRect(uint32_t slot) {
  const FleetSlotPlace& p = kFleetSlotPlaces[slot % kFleetSlots];
  return FromPlace(p.frameX, p.frameY, 102, 52);
}
FleetRect FleetCharaHalf(uint32_t slot) {
  const FleetSlotPlace& p = kFleetSlotPlaces[slot % kFleetSlots];
  return FromPlace(p.panelX, p.panelY, 300, 64);
}
// The ship half starts 66 below the character half, which is 64 high with inclusive edges; for
// slot 0 they cover y 461 to 525 and 527 to 591, so no point hits both.
FleetRect FleetShipHalf(uint32_t slot) {
  const FleetSlotPlace& p = kFleetSlotPlaces[slot % kFleetSlots];
  return FromPlace(p.panelX, p.panelY + 66, 300, 64);
}

// Right is tested first, then left, then a digit; the mouse counts only when none of them applies.
FleetTabStep StepUnitTabs(const FleetInput& in, int32_t hovered, int32_t current) {
  FleetTabStep out;
  out.hovered = hovered;
  bool keyMove = false, digit = false;
  if (in.right) {
    out.hovered = hovered < 0 || hovered >= 5 ? 0 : hovered + 1;
    keyMove = true;
  } else if (in.left) {
    out.hovered = hovered < 0 ? 0 : hovered == 0 ? 5 : hovered - 1;
    keyMove = true;
  } else if (in.keypadDigit >= 0 && in.keypadDigit < int32_t(kFleetTabs)) {
    // Returns with hover, changed and chosen all false, so decide has no effect in this frame
    // either.
    if (in.keypadDigit == hovered) return out;  // already there: nothing happens
    out.hovered = in.keypadDigit;
    keyMove = digit = true;
  } else {
    // The hover is worked out afresh from the mouse, so leaving the tabs gives -1 and reports one
    // change.
    out.hovered = -1;
    for (uint32_t k = 0; k < kFleetTabs; ++k)
      if (FleetTabRect(k).Contains(in.mouseX, in.mouseY)) {
        out.hovered = int32_t(k);
        out.hover = true;
        break;
      }
    out.changed = out.hovered != hovered;
  }
  if (keyMove) {
    out.hover = true;
    // Once the caller has moved the cursor there, the mouse test of the next frame finds the same
    // tab; without the warp it would drop the key's choice.
    out.warp = true;
    FleetRect r = FleetTabRect(uint32_t(out.hovered));
    out.warpX = r.CentreX();
    out.warpY = r.CentreY();
    out.changed = true;
  }
  // A digit chooses at once, while an arrow key only hovers until decide. The current unit is
  // never chosen again.
  out.chosen = out.hover && out.hovered != current && (in.decide || digit);
  return out;
}

FleetCursorStep StepSlotCursor(const FleetInput& in, int32_t row, int32_t half) {
  FleetCursorStep out;
  out.row = row;
  out.half = half;
  if (in.down || in.up) {
    out.on = true;
    // With no row yet, either key enters at the top of the left column, on the character half.
    if (row < 0) {
      out.row = 2;
      out.half = 1;
    } else if (in.down) {
      if (half == 1) out.half = 0;
      else {
        // Rows count from bottom to top, so down means row - 1, written as + 5 to stay positive:
        // from the ship half of row 0 it goes to the character half of row 5. Up mirrors this,
        // from the character half of row 5 to the ship half of row 0.
        out.row = (row + 5) % 6;
        out.half = 1;
      }
    } else {
      if (half == 0) out.half = 1;
      else {
        out.row = (row + 1) % 6;
        out.half = 0;
      }
    }
    FleetRect r = out.half ? FleetCharaHalf(uint32_t(out.row)) : FleetShipHalf(uint32_t(out.row));
    out.warp = true;
    out.warpX = r.CentreX();
    out.warpY = r.CentreY();
    out.changed = true;
  } else {
    out.row = -1;
    for (uint32_t k = 0; k < kFleetSlots && out.row < 0; ++k) {
      if (FleetCharaHalf(k).Contains(in.mouseX, in.mouseY)) {
        out.row = int32_t(k);
        out.half = 1;
      } else if (FleetShipHalf(k).Contains(in.mouseX, in.mouseY)) {
        out.row = int32_t(k);
        out.half = 0;
      }
    }
    if (out.row >= 0) {
      out.on = true;
      out.changed = out.row != row || out.half != half;
    } else {
      // Off the slots the row is -1 but the half is kept, and no change is reported.
      out.half = half;
    }
  }
  out.picked = out.on && in.decide;
  return out;
}

float CategoryBaseX(bool leftColumn) { return leftColumn ? 500.0f : 167.0f; }

// Tabs are 36 apart but 37 high, so neighbours share their edge: tab 0 covers y 224 to 261 and tab
// 1 starts at 260.
FleetRect CategoryTabRect(uint32_t category, bool leftColumn) {
  int32_t base = int32_t(CategoryBaseX(leftColumn));
  int32_t top = 224 + 36 * int32_t(category);
  return FleetRect{base + 20, top, base + 118, top + 37};
}

// Walks round the six categories and skips empty ones. With ships only in 2 and 5, dir 1 leads
// from 2 to 5 and then back to 2; a lone category finds itself again.
int32_t NextCategory(const uint32_t counts[6], int32_t hovered, int32_t dir) {
  bool any = false;
  for (int k = 0; k < 6; ++k) any = any || counts[k] != 0;
  if (!any) return hovered;
  int32_t k = hovered >= 0 && hovered <= 5 ? hovered : -1;  // 6 is "none" too
  for (int i = 0; i < 7; ++i) {
    if (dir > 0) k = (k < 0 || k >= 5) ? 0 : k + 1;
    else k = k < 0 ? 0 : k == 0 ? 5 : k - 1;
    if (counts[k] != 0) return k;
  }
  return hovered;
}

Point2 ClassPicturePos(float highlightX, float highlightY, bool leftColumn) {
  // On the left side the offset of 350 less the picture's width of 196 leaves the same 154 between
  // picture and highlight.
  float x = leftColumn ? highlightX + 154 : highlightX - 350;
  float y = highlightY - 64;
  // Keeps the bottom edge at 600 or above: a highlight at y 540 would give 476 + 128 = 604, so y
  // becomes 472.
  if (y + 128 > 600) y = 472;
  return Point2(x, y);
}
