// The fleet organisation screen's atlas, places and input rules, and the
// editing operations the lists and the drag apply to the plan.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "campaign/fleet_layout.h"
#include "gamedata/fleet_plan.h"

namespace {

// Exercises the screen's geometry, input and plan editing through free functions, with no window
// or device behind them. The step functions take one input snapshot plus the previous hover or
// cursor position and return the next one, so a case needs no earlier frames. A returned warp
// position is compared with the centre of the rectangle that the layout functions give for the
// same place. The picks and the swap instead change a FleetPlan in place, so the last test builds
// one plan and carries it through a chain of edits whose order matters.
TEST(FleetAtlas, RectanglesToTextureCoordinates) {
  struct {
    uint32_t entry;
    uint32_t w, h;
    float x, y;
  } cases[] = {{30, 127, 130, 686, 300}, {33, 102, 52, 886, 243}, {91, 90, 60, 686, 240},
               {92, 133, 243, 784, 0},   {98, 98, 37, 588, 259},  {0, 98, 37, 0, 0},
               {42, 98, 37, 196, 444},   {84, 90, 60, 588, 296}};
  for (auto& c : cases) {
    uint32_t w = 0, h = 0;
    Point2 uv[4];
    ASSERT_TRUE(GetFleetAtlasRect(c.entry, 1024, 512, &w, &h, uv)) << c.entry;
    EXPECT_EQ(w, c.w) << c.entry;
    EXPECT_EQ(h, c.h) << c.entry;
    // The corners come as top left, bottom left, top right, bottom right. Entry 30 starts at (686,
    // 300) and is 127 x 130, so its right edge is 813 / 1024 and its bottom edge 430 / 512.
    EXPECT_FLOAT_EQ(uv[0].x, c.x / 1024) << c.entry;
    EXPECT_FLOAT_EQ(uv[0].y, c.y / 512) << c.entry;
    EXPECT_FLOAT_EQ(uv[1].x, c.x / 1024);
    EXPECT_FLOAT_EQ(uv[1].y, (c.y + float(c.h)) / 512);
    EXPECT_FLOAT_EQ(uv[2].x, (c.x + float(c.w)) / 1024);
    EXPECT_FLOAT_EQ(uv[2].y, c.y / 512);
    EXPECT_FLOAT_EQ(uv[3].x, (c.x + float(c.w)) / 1024);
    EXPECT_FLOAT_EQ(uv[3].y, (c.y + float(c.h)) / 512);
  }
  // Entry 98 is accepted above and 99 is the first index refused. A texture width of 0 is refused
  // as well, since it would be the divisor of the coordinates.
  EXPECT_FALSE(GetFleetAtlasRect(99, 1024, 512, nullptr, nullptr, nullptr));
  EXPECT_FALSE(GetFleetAtlasRect(0, 0, 512, nullptr, nullptr, nullptr));
  // Every rectangle lies inside the 1024 x 512 atlas.
  for (const UiRect& r : FleetAtlas) {
    EXPECT_GT(r.width, 0);
    EXPECT_LE(r.x + r.width, 1024);
    EXPECT_LE(r.y + r.height, 512);
  }
}

TEST(FleetAtlas, ClassIconsOnlyForPlayerRows) {
  // The icon is 84 plus the class row, for rows 0 to 7. Row 8 would give 92, still a valid atlas
  // entry, so a check against the atlas size alone would let it through; row 15 would give 99.
  EXPECT_EQ(FleetClassIcon(0), 84);
  EXPECT_EQ(FleetClassIcon(7), 91);
  EXPECT_EQ(FleetClassIcon(8), -1);  // not the category frame
  EXPECT_EQ(FleetClassIcon(15), -1);  // not past the atlas
  EXPECT_EQ(FleetClassIcon(255), -1);
}

TEST(FleetInputRules, UnitTabsByKeyAndMouse) {
  struct Case {
    const char* name;
    FleetInput in;
    // Both are tab numbers from 0 to 5; a hovered value of -1 means that no tab is hovered.
    int32_t hovered, current;
    int32_t wantHovered;
    bool wantWarp, wantChosen;
  };
  auto keys = [](bool right, bool left, int digit, bool decide) {
    FleetInput in;
    in.right = right;
    in.left = left;
    // The digit is zero-based with -1 for no key, so keypad 3 arrives as 2.
    in.keypadDigit = digit;
    in.decide = decide;
    return in;
  };
  FleetInput onTab3;
  onTab3.mouseX = 442 + 50;
  onTab3.mouseY = 40;
  FleetInput onTab3Click = onTab3;
  onTab3Click.decide = true;
  // Stepping wraps between 0 and 5, and from no tab both directions land on 0. Enter in the same
  // call chooses the tab just stepped to: from 1, right plus Enter gives 2 and chosen. The current
  // unit's tab can be hovered but not chosen again.
  std::vector<Case> cases = {
      {"right from none", keys(true, false, -1, false), -1, 0, 0, true, false},
      {"right wraps", keys(true, false, -1, false), 5, 0, 0, true, false},
      {"left from none", keys(false, true, -1, false), -1, 0, 0, true, false},
      {"left from 0", keys(false, true, -1, false), 0, 0, 5, true, false},
      {"right then Enter", keys(true, false, -1, true), 1, 0, 2, true, true},
      {"keypad 3 decides at once", keys(false, false, 2, false), 0, 0, 2, true, true},
      {"keypad 3 on hovered tab 2: nothing", keys(false, false, 2, false), 2, 0, 2, false, false},
      {"keypad on the current unit: no choice", keys(false, false, 0, false), 3, 0, 0, true, false},
      {"mouse hover", onTab3, -1, 0, 3, false, false},
      {"mouse click", onTab3Click, 3, 0, 3, false, true},
      {"click on the current tab", onTab3Click, 3, 3, 3, false, false},
      {"mouse elsewhere", FleetInput{}, 4, 0, -1, false, false},
  };
  for (const Case& c : cases) {
    FleetTabStep s = StepUnitTabs(c.in, c.hovered, c.current);
    EXPECT_EQ(s.hovered, c.wantHovered) << c.name;
    EXPECT_EQ(s.warp, c.wantWarp) << c.name;
    EXPECT_EQ(s.chosen, c.wantChosen) << c.name;
    // Without a key the hover follows the pointer, as the last case shows, so a key step has to
    // bring the pointer along or the next call would undo it.
    if (s.warp) {
      FleetRect r = FleetTabRect(uint32_t(s.hovered));
      EXPECT_EQ(s.warpX, r.CentreX()) << c.name;
      EXPECT_EQ(s.warpY, r.CentreY()) << c.name;
      EXPECT_TRUE(s.changed) << c.name;
    }
  }
}

TEST(FleetInputRules, SlotCursorWalk) {
  struct Case {
    bool down;
    int32_t row, half;
    int32_t wantRow, wantHalf;
  };
  // The cursor walks a ring of twelve halves, numbered row * 2 + half, where down subtracts one
  // and up adds one. Down from 2/0 is 4 to 3, so 1/1; down from 0/0 wraps to 11, so 5/1. With no
  // position yet, both keys enter at 2/1.
  Case cases[] = {
      {true, -1, 0, 2, 1},  {true, 2, 1, 2, 0},  {true, 2, 0, 1, 1}, {true, 0, 0, 5, 1},
      {false, -1, 0, 2, 1}, {false, 2, 0, 2, 1}, {false, 2, 1, 3, 0}, {false, 5, 1, 0, 0},
  };
  for (const Case& c : cases) {
    FleetInput in;
    in.down = c.down;
    in.up = !c.down;
    FleetCursorStep s = StepSlotCursor(in, c.row, c.half);
    SCOPED_TRACE(testing::Message() << (c.down ? "down " : "up ") << c.row << "/" << c.half);
    EXPECT_TRUE(s.on);
    EXPECT_EQ(s.row, c.wantRow);
    EXPECT_EQ(s.half, c.wantHalf);
    FleetRect r = s.half ? FleetCharaHalf(uint32_t(s.row)) : FleetShipHalf(uint32_t(s.row));
    EXPECT_TRUE(s.warp);
    EXPECT_EQ(s.warpX, r.CentreX());
    EXPECT_EQ(s.warpY, r.CentreY());
    EXPECT_FALSE(s.picked);
  }
  // The mouse: slot 4's ship half (496, 302 + 66 ..), then a pick.
  FleetInput in;
  in.mouseX = 600;
  in.mouseY = 302 + 100;
  FleetCursorStep s = StepSlotCursor(in, -1, 1);
  EXPECT_TRUE(s.on);
  EXPECT_EQ(s.row, 4);
  EXPECT_EQ(s.half, 0);
  EXPECT_TRUE(s.changed);
  // The change is judged against the row and half passed in, so the same pointer position reports
  // none once the caller holds 4/0.
  EXPECT_FALSE(StepSlotCursor(in, 4, 0).changed);
  in.decide = true;
  EXPECT_TRUE(StepSlotCursor(in, 4, 0).picked);
  // Decide is still set here, so this also shows that a press outside the columns picks nothing.
  in.mouseX = 320;  // between the columns
  s = StepSlotCursor(in, 4, 0);
  EXPECT_FALSE(s.on);
  EXPECT_EQ(s.row, -1);
  EXPECT_FALSE(s.picked);
}

TEST(FleetInputRules, CategoriesAndClassPicture) {
  const uint32_t counts[6] = {2, 0, 0, 3, 0, 1};
  EXPECT_EQ(NextCategory(counts, -1, 1), 0);
  EXPECT_EQ(NextCategory(counts, 0, 1), 3);  // skips the empty ones
  EXPECT_EQ(NextCategory(counts, 5, 1), 0);
  // A step back from 6 would reach category 5, which is not empty, yet the result is 0: 6 counts
  // as no position and the walk starts afresh.
  EXPECT_EQ(NextCategory(counts, 6, -1), 0);  // none
  EXPECT_EQ(NextCategory(counts, 0, -1), 5);
  EXPECT_EQ(NextCategory(counts, 3, -1), 0);
  const uint32_t none[6] = {};
  // With all six empty the start is returned unchanged, so the search ends.
  EXPECT_EQ(NextCategory(none, 2, 1), 2);
  EXPECT_EQ(CategoryTabRect(2, true).left, 520);
  EXPECT_EQ(CategoryTabRect(2, true).top, 296);
  EXPECT_EQ(CategoryTabRect(2, false).right, 285);
  Point2 low = ClassPicturePos(200, 560, true);  // 496 + 128 would pass 600
  EXPECT_FLOAT_EQ(low.x, 354);
  EXPECT_FLOAT_EQ(low.y, 472);
  // The y is 200 - 64 and needs no limit here. The flag picks the side: 350 to the left in this
  // case, 154 to the right in the one above.
  Point2 high = ClassPicturePos(500, 200, false);
  EXPECT_FLOAT_EQ(high.x, 150);
  EXPECT_FLOAT_EQ(high.y, 136);
}

TEST(FleetPicks, RepickEmptiesAndOtherSlotsMove) {
  FleetPlan plan;
  // The character comes first and the ship second: character 7 on ship 9.
  plan.slots[2][1] = FleetSlot{7, 9};
  plan.slots[4][0] = FleetSlot{5, 3};
  // Re-picking what the slot holds empties that half.
  EXPECT_EQ(PickCharacter(plan, 2, 1, 7), -1);
  EXPECT_EQ(plan.slots[2][1].character, kNone);
  EXPECT_EQ(plan.slots[2][1].ship, 9);
  EXPECT_EQ(PickShip(plan, 2, 1, 9), -1);
  EXPECT_EQ(plan.slots[2][1].ship, kNone);
  // A pick from another unit's slot moves it.
  EXPECT_EQ(PickCharacter(plan, 2, 1, 5), 4 * 6 + 0);
  EXPECT_EQ(plan.slots[4][0].character, kNone);
  EXPECT_EQ(plan.slots[2][1].character, 5);
  EXPECT_EQ(PickShip(plan, 2, 1, 3), 4 * 6 + 0);
  EXPECT_EQ(plan.slots[4][0].ship, kNone);
  EXPECT_EQ(plan.slots[2][1].ship, 3);
  // The emblem of the holding unit on each row.
  plan.slots[4][5].character = 8;
  const uint8_t rows[3] = {5, 8, 0};
  uint8_t emblems[3];
  // The last argument makes the rows character numbers. The result is the index of the unit
  // holding each one, and kNone for character 0, who sits nowhere.
  MapRowsToUnits(plan, 3, rows, emblems, true);
  EXPECT_EQ(emblems[0], 2);
  EXPECT_EQ(emblems[1], 4);
  EXPECT_EQ(emblems[2], kNone);
  // The drag swaps whole slots, an empty character travelling along.
  plan.slots[2][3] = FleetSlot{kNone, 11};
  SwapSlots(plan, 2, 3, 1);
  EXPECT_EQ(plan.slots[2][1].ship, 11);
  EXPECT_EQ(plan.slots[2][1].character, kNone);
  EXPECT_EQ(plan.slots[2][3].character, 5);
}

}  // namespace
