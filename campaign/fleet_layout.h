// What the fleet organisation screen draws and where: the rectangles of
// its atlas ("organize\\organize.png"), the positions of tabs, status
// panels, slot frames and class icons, the hit rectangles, and the input
// rules of the unit tabs, the slot cursor and the category tabs, kept
// apart from the screen object so that they can be checked alone.
#pragma once
#include <cstdint>

#include "engine/sprite.h"
#include "ui/ui_atlas.h"

constexpr uint32_t kFleetAtlasCount = 99;
extern const UiRect (&FleetAtlas)[kFleetAtlasCount];

// Sizes and the four corners (top-left, bottom-left, top-right,
// bottom-right) of an atlas rectangle over the atlas texture's
// power-of-two size; false for an entry out of range or a texture size 0.
bool GetFleetAtlasRect(uint32_t entry, float texWidth, float texHeight, uint32_t* width, uint32_t* height,
                       Point2 corners[4]);

// Atlas rectangles with a meaning of their own.
enum : uint32_t {
  kFleetMenuHeader = 30,
  kFleetMenuHeaderAlt = 31,
  kFleetSlotFrame = 32,
  kFleetSlotFrameLit = 33,
  kFleetUnitTabFirst = 34,  // + 4k: set 0 normal, +1 set 1 normal, +2 set 0 selected, +3 set 1 selected
  kFleetCategoryTabFirst = 58,
  kFleetMarker = 82,
  kFleetEmptyMark = 83,
  kFleetClassIconFirst = 84,  // + class row 0..7
  kFleetCategoryFrame = 92,
};
// The class icon of a ship's class row, -1 for a row without one (8 and
// above: such a ship shows no icon).
int32_t FleetClassIcon(uint32_t classRow);

struct FleetRect {
  int32_t left, top, right, bottom;  // bounds inclusive
  bool Contains(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  int32_t CentreX() const { return left + (right - left) / 2; }
  int32_t CentreY() const { return top + (bottom - top) / 2; }
};

constexpr uint32_t kFleetTabs = 6, kFleetSlots = 6;
extern const float kFleetTabX[kFleetTabs];
constexpr float kFleetTabY = 24;
struct FleetSlotPlace {
  float panelX, panelY, frameX, frameY, iconX, iconY;
};
extern const FleetSlotPlace kFleetSlotPlaces[kFleetSlots];

FleetRect FleetTabRect(uint32_t tab);
FleetRect FleetFormationRect(uint32_t slot);
FleetRect FleetCharaHalf(uint32_t slot);
FleetRect FleetShipHalf(uint32_t slot);
// Rows 0..2 are the left column (bottom to top), 3..5 the right.
inline bool IsLeftColumn(int32_t row) { return row >= 0 && row < 3; }

// The keys and mouse of one frame, as the screen reads them.
struct FleetInput {
  bool right = false, left = false, up = false, down = false;  // triggered, with auto-repeat
  bool rightPress = false, leftPress = false;                  // new presses
  int32_t keypadDigit = -1;                                    // keypad 1..6 newly pressed -> 0..5
  bool decide = false;  // left button, Enter or keypad Enter newly pressed
  int32_t mouseX = -1, mouseY = -1;
};

struct FleetTabStep {
  int32_t hovered = -1;
  bool hover = false;    // a tab is hovered or chosen by key this frame
  bool changed = false;  // the hovered tab changed
  bool warp = false;     // move the cursor to warpX, warpY
  int32_t warpX = 0, warpY = 0;
  bool chosen = false;  // the hovered tab becomes the current unit
};
FleetTabStep StepUnitTabs(const FleetInput& in, int32_t hovered, int32_t current);

struct FleetCursorStep {
  bool on = false;
  int32_t row = -1;
  int32_t half = 0;  // 1 character half, 0 ship half
  bool changed = false;
  bool warp = false;
  int32_t warpX = 0, warpY = 0;
  bool picked = false;
};
FleetCursorStep StepSlotCursor(const FleetInput& in, int32_t row, int32_t half);

// The category tabs beside the ship list: base x 500 for a slot of the
// left column, else 167.
float CategoryBaseX(bool leftColumn);
FleetRect CategoryTabRect(uint32_t category, bool leftColumn);
// The next category with ships from hovered (-1 none) to the right
// (dir 1) or left (-1); hovered unchanged when no category has ships.
int32_t NextCategory(const uint32_t counts[6], int32_t hovered, int32_t dir);

// The class picture (196 x 128) beside the highlighted ship row, kept on
// screen.
Point2 ClassPicturePos(float highlightX, float highlightY, bool leftColumn);
