// Scene 8 on the map-scene fixture: the map start and its resume, unit
// symbols in their hexes, route lines, the move glide, the hex hit test,
// the cursor and facility hover, and the week counter.
#include "campaign/strategy_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/sprite.h"
#include "panels/ship_status_panel.h"
#include "ui/button.h"
#include "platform/sjis.h"
#include "tests/kit/map_scene_fixture.h"

namespace {

// Runs the strategy map scene on prepared game data and checks what it shows. A test sets the
// phase, units, facilities and stage table, then calls StartScene, which builds the scene from
// them; after that it moves the pointer, presses keys or advances the clock, runs frames and reads
// sprites, cell flags, panels, buttons and the shared records in game.data. A test with several
// starts stops the scene and resets the data between them. Most tests start in the movement phase,
// where the map is loaded without the opening.
constexpr uint8_t kMovement = uint8_t(MapPhase::kMovement);

class StrategySceneTest : public kit::MapSceneFixture {
protected:
  void Position(Sprite* s, float* x, float* y, float* z = nullptr) {
    ASSERT_NE(s, nullptr);
    float zz;
    s->GetPosition(x, y, z ? z : &zz);
  }
  uint32_t Colour(Sprite* s) {
    uint32_t c[4] = {};
    s->GetColours(&c[0], &c[1], &c[2], &c[3]);
    return c[0];
  }
  // Moves the pointer and updates the input without running a frame, so the hit tests see it
  // before the scene has reacted to it.
  void PointAt(int32_t x, int32_t y) {
    Mouse(x, y);
    NQ_UpdateInput(kInputUpdateDevices);
  }
};

TEST_F(StrategySceneTest, ANewStageReadsItsTableAsTheOpeningStarts) {
  kit::StageEnemy e;
  e.name = "敵";
  e.modes[0] = "st";
  e.start = "C04";
  e.ships = {{100, "0", 0, "艦"}};
  table.Enemy(0, e).PlayerStart("K10");
  game.data.mapState.week = 9;  // a stage that begins clears the record
  StartScene(5);
  // The opening runs on (its script, then the fleet organisation); the
  // stage table was read as it began, and the map is not loaded yet.
  EXPECT_EQ(+game.data.mapState.phase, uint8_t(MapPhase::kOpening));
  EXPECT_EQ(+game.data.mapState.week, 0);
  EXPECT_EQ(+game.data.enemyUnits[0].absent, 0u);
  EXPECT_EQ(+game.data.enemyUnits[0].hexX, 4);
  EXPECT_EQ(+game.data.enemyUnits[0].hexY, 2);
  EXPECT_EQ(+game.data.mapState.startX, 10);
  EXPECT_EQ(+game.data.mapState.startY, 10);
  EXPECT_FALSE(scene->Flags() & kMapLoaded);
  // Read once: a unit moved meanwhile stays where it is.
  game.data.enemyUnits[0].hexX = 7;
  Frames(5);
  EXPECT_EQ(+game.data.enemyUnits[0].hexX, 7);
}

TEST_F(StrategySceneTest, AMapStartAfterTheOpeningGoesToTheFirstWeek) {
  game.Phase(uint8_t(MapPhase::kMapStart));
  game.EnemyUnit(0, 4, 2);
  StartScene();
  EXPECT_EQ(+game.data.mapState.phase, kMovement);
  EXPECT_TRUE(scene->Flags() & kMapLoaded);
  EXPECT_TRUE(scene->Flags() & kMapPlayerActs);
  EXPECT_TRUE(game.data.mapState.flags & kStateInput);
  EXPECT_EQ(scene->GetHexCell(4, 2)->pEnemy[0], &game.data.enemyUnits[0]);
}

TEST_F(StrategySceneTest, ASceneMadeInTheEncounterPhaseGoesThroughTheMapStartAndResumes) {
  game.Phase(uint8_t(MapPhase::kEncounter), 56);
  game.EnemyUnit(0, 3, 3);
  game.OwnUnit(0, 3, 3);  // the next battle hex after the one just fought
  WriteInstallation();
  // Built by hand instead of with StartScene, so that the phase can be checked between the
  // initialisation and the first frame.
  scene = static_cast<StrategyScene*>(CreateStrategyScene(8));
  scene->SetGraphicsSystem(graph);
  scene->SetGameData(&game.data);
  scene->SetClassTable(&tables);
  ASSERT_EQ(scene->OneTimeSceneInit(), 0u);
  EXPECT_EQ(+game.data.mapState.phase, uint8_t(MapPhase::kMapStart));
  // The encounter phase is put aside here while the map start takes its place, and comes back once
  // that is done.
  EXPECT_EQ(+scene->m_ResumePhase, uint8_t(MapPhase::kEncounter));
  SetUiScene(scene);
  Frame();
  EXPECT_TRUE(scene->Flags() & kMapLoaded);
  // The limit of 200 frames ends the test with a failure if the map start never hands over.
  for (uint32_t i = 0; i < 200 && game.data.mapState.phase == uint8_t(MapPhase::kMapStart); ++i) Frame();
  EXPECT_EQ(+game.data.mapState.phase, uint8_t(MapPhase::kEncounter));
  // The scan went on after the hex of the battle and stopped at the next.
  EXPECT_EQ(+game.data.mapState.subStep, 53);
  EXPECT_EQ(+game.data.mapState.cursorX, 3);
  EXPECT_EQ(+game.data.mapState.cursorY, 3);
  // The map start took its fade from black (1000 ms) before handing over.
  EXPECT_GE(clock.ms, 10000u + 1000u);
}

TEST_F(StrategySceneTest, SymbolsStackBySizeWithTiesInIndexOrder) {
  // Own units on hex (3, 3): sizes with ties; positions by entry count.
  const float sizes[6] = {300, 100, 200, 100, 300, 50};
  // Expected (row position, dy) per unit index for 1..6 entries.
  struct Slot {
    int position;
    float dy;
  };
  // Units are ordered by rising size, equal sizes by index, and then take the positions for their
  // count: 4, 2, 1, 0, 5 for five. Sizes 300, 100, 200, 100, 300 give the order 1, 3, 2, 0, 4, so
  // unit 1 gets 4, unit 3 gets 2, unit 2 gets 1, unit 0 gets 0 and unit 4 gets 5.
  const Slot expected[6][6] = {
      {{2, 0}},
      {{1, -2}, {3, 2}},
      {{0, 0}, {4, 0}, {2, 0}},
      {{5, 0}, {4, 0}, {0, 0}, {2, 0}},
      {{0, 0}, {4, 0}, {1, 0}, {2, 0}, {5, 0}},
      {{0, 0}, {3, 0}, {1, 0}, {2, 0}, {5, 0}, {4, 0}},
  };
  for (uint32_t n = 1; n <= 6; ++n) {
    SCOPED_TRACE("entries " + std::to_string(n));
    StopScene();
    game.Reset();
    game.Phase(kMovement);
    for (uint32_t i = 0; i < n; ++i) game.OwnUnit(i, 3, 3, {sizes[i]});
    StartScene();
    const HexCell* c = scene->GetHexCell(3, 3);
    const float x0 = c->left + 37.5f, y0 = c->top + 15;
    for (uint32_t i = 0; i < n; ++i) {
      float x, y, z;
      Position(scene->m_OwnSymbols[i].pSprite, &x, &y, &z);
      const Slot& s = expected[n - 1][i];
      // The movement phase has selected unit 0: it stands in front.
      const float front = i == 0 ? 0.01f : 0;
      // Position 5 stands beside the stack, 15 to the right; from four units on the largest goes
      // there. Its depth of 0.1161 is past the lowest row's 0.116 + 4 * 0.00002 = 0.11608, so it
      // stands in front of all unselected rows.
      if (s.position == 5) {
        EXPECT_EQ(x, x0 + 15) << i;
        EXPECT_EQ(y, y0 + 14) << i;
        EXPECT_FLOAT_EQ(z, 0.1161f + front) << i;
      } else {
        EXPECT_EQ(x, x0) << i;
        EXPECT_EQ(y, y0 + 7 * float(s.position) + s.dy) << i;
        EXPECT_FLOAT_EQ(z, 0.116f + 0.00002f * float(s.position) + front) << i;
      }
      EXPECT_TRUE(scene->m_OwnSymbols[i].pSprite->IsShown()) << i;
      // Standing still: no target marker, no line.
      EXPECT_FALSE(scene->m_Targets[i].pSprite->IsShown()) << i;
      EXPECT_EQ(scene->m_Routes[i].pSprite, nullptr) << i;
    }
  }
  // Enemy units stand left of the hex's middle, the sixth to their left.
  StopScene();
  game.Reset();
  game.Phase(kMovement);
  // The sizes rise with the index, so unit 0 is the smallest and stands in row 4, 4 * 7 = 28 down,
  // and unit 5 takes the place beside the stack.
  for (uint32_t i = 0; i < 6; ++i) game.EnemyUnit(i, 6, 2, {float(10 * (i + 1))});
  StartScene();
  const HexCell* c = scene->GetHexCell(6, 2);
  float x, y;
  Position(scene->m_EnemySymbols[0].pSprite, &x, &y);
  EXPECT_EQ(x, c->left + 22.5f);
  EXPECT_EQ(y, c->top + 15 + 28);
  Position(scene->m_EnemySymbols[5].pSprite, &x, &y);
  EXPECT_EQ(x, c->left + 22.5f - 15);
}

TEST_F(StrategySceneTest, SymbolScaleFollowsTheCubeRootOfTheShipSizes) {
  game.Phase(kMovement);
  game.OwnUnit(0, 1, 1, {8});
  game.OwnUnit(1, 2, 1, {500, 500});
  game.OwnUnit(2, 3, 1, {8000});
  game.OwnUnit(3, 4, 1, {4000, 4000, 4000});
  StartScene();
  // The scale is the cube root of the summed ship sizes divided by 15, held between 1/3 and 1. 500
  // + 500 gives 10 / 15; 8 would give 2 / 15 and is raised to 1/3; 8000 would give 20 / 15 and is
  // cut to 1.
  const float expected[4] = {1.0f / 3, 10.0f / 15, 1, 1};
  for (uint32_t i = 0; i < 4; ++i) {
    float sx, sy;
    scene->m_OwnSymbols[i].pSprite->GetScale(&sx, &sy);
    EXPECT_NEAR(sx, expected[i], 1e-5) << i;
    EXPECT_NEAR(sy, expected[i], 1e-5) << i;
  }
  EXPECT_FLOAT_EQ(game.data.ownUnits[1].sizeTotal, 1000);
}

TEST_F(StrategySceneTest, ARouteLineUpwardsEndsAtItsMarker) {
  game.Phase(kMovement);
  UnitRecord& u = game.OwnUnit(0, 5, 6, {1000});
  u.targetX = 6;  // upper right of an odd column: up and to the right
  u.targetY = 5;
  StartScene();
  const RouteLine& line = scene->m_Routes[0];
  ASSERT_NE(line.pSprite, nullptr);
  EXPECT_TRUE(line.pSprite->IsShown());
  float sx, sy, mx, my, lx, ly, lz;
  Position(scene->m_OwnSymbols[0].pSprite, &sx, &sy);
  Position(scene->m_Targets[0].pSprite, &mx, &my);
  ASSERT_LT(my, sy);  // dy < 0
  Position(line.pSprite, &lx, &ly, &lz);
  float a = 0;
  line.pSprite->GetRotation(&a);
  // A line upwards needs an angle past half a turn, since y grows downwards; an angle taken from
  // the horizontal part alone would point as far down instead.
  EXPECT_GT(a, 3.14159f);
  // The unit's size of 1000 gives a scale of 10 / 15, so both ends of the line are raised by 5.
  const float raise = 7.5f * (10.0f / 15);
  EXPECT_NEAR(lx, sx, 1e-4);
  EXPECT_NEAR(ly, sy - raise, 1e-4);
  // The sprite's width is the line's length, so its far end follows from the start, the angle and
  // this width.
  const float length = line.pSprite->Width();
  EXPECT_NEAR(lx + length * std::cos(a), mx, 1e-3);
  EXPECT_NEAR(ly + length * std::sin(a), my - raise, 1e-3);
  EXPECT_EQ(Colour(line.pSprite), 0xFFFFFF00u);
  // Behind its symbol as drawn (the selected unit's stands in front).
  float sz = 0;
  Position(scene->m_OwnSymbols[0].pSprite, &sx, &sy, &sz);
  EXPECT_LT(lz, sz);
  EXPECT_TRUE(scene->m_Targets[0].pSprite->IsShown());
}

TEST_F(StrategySceneTest, AGlideCutByADecisionKeyEndsOnThePlacedPositions) {
  game.Phase(kMovement);
  UnitRecord& u = game.OwnUnit(0, 4, 4, {100});
  u.targetX = 4;
  u.targetY = 5;
  game.EnemyUnit(0, 8, 8).targetX = 9;
  StartScene();
  ASSERT_EQ(scene->m_SecondaryStep, 0);
  float x0, y0;
  Position(scene->m_OwnSymbols[0].pSprite, &x0, &y0);
  // The first call writes the new hexes into the records at once and puts the symbols back where
  // they stood; later calls glide them across. The result is 1 while the glide runs and 0 when it
  // has ended.
  ASSERT_EQ(scene->ExecuteMoves(), 1u);
  EXPECT_EQ(+game.data.ownUnits[0].hexY, 5);
  float x, y;
  Position(scene->m_OwnSymbols[0].pSprite, &x, &y);
  EXPECT_EQ(y, y0);  // back at the start
  // The glide takes 1000 ms and a row is 45 high, so 500 ms bring the symbol 22.5 down.
  clock.ms += 500;
  NQ_UpdateInput(kInputUpdateDevices);
  ASSERT_EQ(scene->ExecuteMoves(), 1u);
  Position(scene->m_OwnSymbols[0].pSprite, &x, &y);
  EXPECT_NEAR(y, y0 + 45.0f / 2, 0.01);  // half way after half the time
  Key(dik::kReturn, true);
  NQ_UpdateInput(kInputUpdateDevices);
  EXPECT_EQ(scene->ExecuteMoves(), 0u);
  const HexCell* c = scene->GetHexCell(4, 5);
  Position(scene->m_OwnSymbols[0].pSprite, &x, &y);
  EXPECT_EQ(x, c->left + 37.5f);
  // 14 is row 2, the place of a unit alone in its hex; the cut glide ends exactly there.
  EXPECT_EQ(y, c->top + 15 + 14);
  const HexCell* e = scene->GetHexCell(9, 8);
  Position(scene->m_EnemySymbols[0].pSprite, &x, &y);
  EXPECT_EQ(x, e->left + 22.5f);
  EXPECT_EQ(y, e->top + 15 + 14);
  EXPECT_EQ(scene->m_SecondaryStep, 0);
}

TEST_F(StrategySceneTest, AWithdrawnUnitShowsDimmedAndKeepsItsHexWithoutALink) {
  game.Phase(kMovement);
  game.OwnUnit(0, 4, 4);
  UnitRecord& edge = game.OwnUnit(1, 0, 6);
  // A withdrawn unit's target is the neighbour in the direction of lastLink. Where that lies off
  // the map, or is no direction at all, like the 9 below, its own hex stays the target.
  edge.withdrew = 1;
  edge.lastLink = 3;  // lower left of column 0: off the map
  UnitRecord& bad = game.OwnUnit(2, 7, 7);
  bad.withdrew = 1;
  bad.lastLink = 9;
  UnitRecord& back = game.OwnUnit(3, 5, 5);
  back.withdrew = 1;
  // Link 1 leads straight up, so (5, 5) gets the target (5, 4).
  back.lastLink = 1;
  StartScene();
  Frame();
  EXPECT_EQ(Colour(scene->m_OwnSymbols[0].pSprite), 0xFFFFFFFFu);
  EXPECT_EQ(Colour(scene->m_OwnSymbols[1].pSprite), 0xFF7F7F7Fu);
  EXPECT_EQ(+game.data.ownUnits[1].targetX, 0);
  EXPECT_EQ(+game.data.ownUnits[1].targetY, 6);
  EXPECT_EQ(+game.data.ownUnits[2].targetX, 7);
  EXPECT_EQ(+game.data.ownUnits[2].targetY, 7);
  EXPECT_EQ(+game.data.ownUnits[3].targetX, 5);
  EXPECT_EQ(+game.data.ownUnits[3].targetY, 4);
}

TEST_F(StrategySceneTest, UnitsAndFacilitiesOffTheGridAreNotDrawn) {
  game.Phase(kMovement);
  game.OwnUnit(0, 12, 3);
  game.EnemyUnit(0, 3, 200);
  game.Facility(0, 40, 2, 1);
  StartScene();
  EXPECT_FALSE(scene->m_OwnSymbols[0].pSprite->IsShown());
  EXPECT_FALSE(scene->m_EnemySymbols[0].pSprite->IsShown());
  EXPECT_EQ(scene->m_Marks[0].pSprite, nullptr);
}

TEST_F(StrategySceneTest, HexHitTestAroundCutCornersAndEdges) {
  game.Phase(kMovement);
  StartScene();
  const HexCell* c = scene->GetHexCell(2, 2);  // top-left (204, 126)
  ASSERT_EQ(c->left, 204);
  ASSERT_EQ(c->top, 126);
  // The points lie just inside and just outside the edges. The hex covers dx 0 to 54 and dy 0 to
  // 43, and its cut corners shorten the outer rows: row 0 runs from 15 to 43 and row 42 from 14 to
  // 44.
  struct Case {
    int32_t dx, dy;
    bool inside;
  } const cases[] = {
      {20, 20, true},  {-1, 20, false}, {54, 20, true},  {55, 20, false}, {20, 43, true},  {20, 44, false},
      {20, -1, false}, {14, 0, false},  {15, 0, true},   {11, 4, false},  {12, 4, true},   {43, 0, true},
      {44, 0, false},  {13, 42, false}, {14, 42, true},  {44, 42, true},  {45, 42, false},
  };
  for (const Case& k : cases) {
    PointAt(204 + k.dx, 126 + k.dy);
    EXPECT_EQ(scene->IsPointInHex(2, 2) != 0, k.inside) << k.dx << "," << k.dy;
  }
  EXPECT_EQ(scene->IsPointInHex(12, 2), 0u);

  // Columns are 46 apart and rows 45, and odd columns hang about half a row lower: the middles are
  // (142, 58) for (0, 0), (188, 80) for (1, 0) and (234, 148) for (2, 2). A hex is 55 wide, so
  // neighbouring boxes overlap and the cut corners decide between them.
  struct Under {
    int32_t x, y;
    bool found;
    uint32_t hx, hy;
  } const under[] = {
      {234, 148, true, 2, 2},   // the middle of (2, 2)
      {206, 128, true, 1, 1},   // its cut top-left corner belongs to the upper-left neighbour
      {142, 58, true, 0, 0},    // the middle of (0, 0)
      {188, 80, true, 1, 0},    // the middle of (1, 0)
      {50, 300, false, 0, 0},   // left of the grid
      {400, 20, false, 0, 0},   // above it
      {790, 300, false, 0, 0},  // right of it
      {400, 599, false, 0, 0},  // below it
  };
  for (const Under& u : under) {
    PointAt(u.x, u.y);
    uint32_t x = 99, y = 99;
    EXPECT_EQ(scene->HexUnderMouse(&x, &y) != 0, u.found) << u.x << "," << u.y;
    if (u.found) {
      EXPECT_EQ(x, u.hx) << u.x << "," << u.y;
      EXPECT_EQ(y, u.hy) << u.x << "," << u.y;
    }
  }
}

TEST_F(StrategySceneTest, ThePointerLightsAHexAndOpensAFacilityPanel) {
  game.Phase(kMovement);
  game.Facility(3, 6, 6, 0);
  table.Hex(6, 6, 1, 3);  // the table places the facility's panel
  StartScene();
  Mouse(234, 148);  // (2, 2)
  Frame();
  EXPECT_TRUE(scene->m_pCursor->IsShown());
  EXPECT_TRUE(scene->GetHexCell(2, 2)->flags & kLookHovered);
  EXPECT_EQ(+game.data.mapState.cursorX, 2);
  EXPECT_EQ(+game.data.mapState.cursorY, 2);
  EXPECT_EQ(+scene->m_LastFacility, kNoFacility);

  const HexCell* f = scene->GetHexCell(6, 6);
  Mouse(int32_t(f->left) + 30, int32_t(f->top) + 22);
  Frame();
  EXPECT_FALSE(scene->GetHexCell(2, 2)->flags & kLookHovered);
  EXPECT_TRUE(f->flags & kLookHovered);
  EXPECT_EQ(+scene->m_LastFacility, 3);
  EXPECT_EQ(scene->m_bFacilityPanelShown[3], 1u);
  ASSERT_NE(scene->m_pStatus[3], nullptr);
  EXPECT_EQ(scene->m_pStatus[3]->m_bShown, 1u);
  EXPECT_EQ(scene->m_pStatus[3]->m_Kind, kStatusFacility);
  float px, py, pz;
  scene->m_pStatus[3]->GetPosition(&px, &py, &pz);
  EXPECT_EQ(px, f->left - 240);  // right half, lower half: to the left and above
  EXPECT_EQ(py, f->top - 64);

  Mouse(40, 300);  // off the grid
  Frame();
  EXPECT_FALSE(scene->m_pCursor->IsShown());
  EXPECT_FALSE(f->flags & kLookHovered);
  EXPECT_EQ(scene->m_bFacilityPanelShown[3], 0u);
  EXPECT_EQ(scene->m_pStatus[3]->m_bShown, 0u);
  EXPECT_EQ(+scene->m_LastFacility, kNoFacility);

  // A lost facility opens nothing.
  game.data.facilities[3].lost = 1;
  Mouse(int32_t(f->left) + 30, int32_t(f->top) + 22);
  Frame();
  EXPECT_TRUE(scene->m_pCursor->IsShown());
  EXPECT_EQ(scene->m_bFacilityPanelShown[3], 0u);
}

TEST_F(StrategySceneTest, WeekCounterInFullWidthDigits) {
  // The counter shows week + 1, and the rest is the limit, or the goal week when set, less week: 8
  // - 3 = 5. Two digits are kept, so week 124 reads 24.
  struct Case {
    uint8_t week, limit, goal;
    const char* counter;
    const char* left;
  } const cases[] = {
      {0, 10, 0, "第０１週", "残り１０週"},
      {9, 10, 0, "第１０週", "残り０１週"},
      {12, 10, 0, "第１３週", "残り００週"},  // past the limit: none left, not a wrapped count
      {3, 20, 8, "第０４週", "残り０５週"},   // the goal week counts when set
      {123, 200, 0, "第２４週", "残り７７週"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    StopScene();
    game.Reset();
    game.Phase(kMovement);
    table.WeekLimit(c.limit).GoalWeek(c.goal);
    StartScene();
    game.data.mapState.week = c.week;
    // Empties the text queue, so that the three texts counted below come from this one call.
    scene->m_QueuedTexts = 0;
    scene->DrawWeekCounter();
    ASSERT_EQ(scene->QueuedTextCount(), 3u);
    EXPECT_STREQ(scene->QueuedText(0).text, plat::SJ("テスト作戦"));
    EXPECT_EQ(scene->QueuedText(0).font, 2u);
    EXPECT_STREQ(scene->QueuedText(1).text, plat::SJ(c.counter));
    EXPECT_EQ(scene->QueuedText(1).x, 598);
    EXPECT_EQ(scene->QueuedText(1).y, 9);
    EXPECT_STREQ(scene->QueuedText(2).text, plat::SJ(c.left));
    EXPECT_EQ(scene->QueuedText(2).x, 691);
  }
  char out[8];
  FormatWideNumber(0, out);
  EXPECT_STREQ(out, plat::SJ("００"));
}

TEST_F(StrategySceneTest, ABlinkingHexTogglesItsTileAndTheLastStopLeavesItLit) {
  game.Phase(kMovement);
  StartScene();
  // The first texture coordinate of the lit tile's rectangle. A cell whose first vertex carries it
  // shows the lit picture, which is how lit tells the two pictures apart.
  const float u0 = [&] {
    float uv[8];
    GetRectUV({nullptr, {1024, 512, 1024, 512}}, kStrategyRects, kAtlasRectCount, kTileLit + 1, uv, nullptr,
              nullptr, nullptr);
    return uv[0];
  }();
  EXPECT_EQ(scene->SetHexBlink(3, 3, 1), 0u);
  EXPECT_EQ(scene->m_Blink.count, 1);
  Frame();
  HexCell* c = scene->GetHexCell(3, 3);
  auto lit = [&] {
    SpriteQuad* q = c->pSprite->GetQuad();
    return q && std::fabs(q->vertices[0].u - u0) < 1e-6;
  };
  EXPECT_TRUE(lit());
  // 40 frames of 16 ms are 640 ms, past one change at 500 ms; the next 40 reach 1280 ms, past the
  // second at 1000 ms.
  Frames(40, 16);  // past 500 ms: off
  EXPECT_FALSE(lit());
  Frames(40, 16);
  EXPECT_TRUE(lit());
  // When the last blinking hex is taken out, the shared blink state is left on, so the marked hex
  // shows lit and is not caught in a dark half.
  scene->SetHexBlink(3, 3, 0);
  scene->MarkHexAndNeighbours(3, 3, 1);
  Frame();
  EXPECT_TRUE(lit());
  EXPECT_EQ(scene->m_Blink.count, 0);
  EXPECT_TRUE(game.data.mapState.flags & kStateBlinkOn);
  // Off the grid: nothing blinks, nothing breaks.
  EXPECT_EQ(scene->SetHexBlink(12, 0, 1), 0u);
  EXPECT_EQ(scene->m_Blink.count, 0);
}

}  // namespace

namespace {

// Adds nothing to the fixture; it gives its tests a suite name of their own.
class MapButtonsTest : public StrategySceneTest {};

TEST_F(MapButtonsTest, SideButtonsShowAfterTheLoadAndTheSupplyButtonsOnlyInTheSupplyPhase) {
  struct Case {
    uint8_t phase, subStep;
    bool supplyShown, moveReady;
    // A case that leaves this out takes the value of supplyShown; the supply case sets it apart,
    // as its buttons are visible but inert.
    bool supplyReady = supplyShown;
  } const cases[] = {{uint8_t(MapPhase::kMovement), 0, false, true},
                     {uint8_t(MapPhase::kMovement), 13, false, false},  // a confirmation is open
                     // The load shows them ready; the phase's set-up, in the
                     // same frame, holds them inert until its notice is read.
                     {uint8_t(MapPhase::kSupply), 0, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.phase) * 100 + c.subStep);
    StopScene();
    game.Reset();
    game.Phase(c.phase, c.subStep);
    if (c.phase == uint8_t(MapPhase::kSupply)) {
      // Something to supply, so that the phase waits on its panel.
      UnitRecord& u = game.OwnUnit(0, 2, 2, {100, 100});
      game.data.ownShips[u.ships[0]].stats.strength = {10, 100};
      game.data.ownShips[u.ships[1]].stats.cargo[0] = {100, 1000};
    }
    StartScene();
    for (uint32_t i = kFirstSideButton; i < kFirstSupplyButton; ++i) {
      ASSERT_NE(scene->m_Buttons[i].pButton, nullptr);
      EXPECT_TRUE(scene->m_Buttons[i].pButton->m_bVisible) << i;
      EXPECT_EQ(scene->m_Buttons[i].pButton->m_X, 51) << i;
    }
    EXPECT_EQ(scene->m_Buttons[1].pButton->m_Y, 342.5f);
    EXPECT_EQ(scene->m_Buttons[4].pButton->m_Y, 474.5f);
    for (uint32_t i = kFirstSupplyButton; i < kMapButtons; ++i) {
      EXPECT_EQ(scene->m_Buttons[i].pButton->m_bVisible != 0, c.supplyShown) << i;
      EXPECT_EQ(scene->m_Buttons[i].pButton->m_State == kButtonReady, c.supplyReady) << i;
    }
    Button* move = scene->m_Buttons[kMoveButton].pButton;
    EXPECT_EQ(move->m_bVisible != 0, !c.supplyShown);
    EXPECT_EQ(move->m_State == kButtonReady, c.moveReady);
  }

  // Saved and made inert, then back as they were; the excepted one stays.
  MapButton* b = scene->m_Buttons;
  ActivateButtons(&b[1].pButton, 1);
  DeactivateButtons(&b[2].pButton, 1, -1);
  // The second argument saves and disables with 1 and restores with 0; the last names a button to
  // pass over. Button 1 goes from ready to inert and back, button 2 was inert before and stays so,
  // and button 3, made inert by hand in between, is not restored.
  scene->SaveAndDisableButtons(b, 1, kMapButtons, 3);
  EXPECT_EQ(b[1].pButton->m_State, uint32_t(kButtonInert));
  DeactivateButtons(&b[3].pButton, 1, -1);
  scene->SaveAndDisableButtons(b, 0, kMapButtons, 3);
  EXPECT_EQ(b[1].pButton->m_State, uint32_t(kButtonReady));
  EXPECT_EQ(b[2].pButton->m_State, uint32_t(kButtonInert));
  EXPECT_EQ(b[3].pButton->m_State, uint32_t(kButtonInert));
}

TEST_F(MapButtonsTest, HexLooksSavedPlainAndRestored) {
  game.Phase(uint8_t(MapPhase::kMovement));
  StartScene();
  scene->SetHexBlink(4, 4, 1);
  scene->MarkHexAndNeighbours(4, 4, 1);
  const uint16_t before = scene->GetHexCell(4, 4)->flags;
  EXPECT_TRUE(scene->GetHexCell(4, 3)->flags & kLookHighlighted);  // link 1
  EXPECT_TRUE(scene->GetHexCell(5, 4)->flags & kLookHighlighted);  // link 5
  EXPECT_FALSE(scene->GetHexCell(6, 4)->flags & kLookHighlighted);
  // Called with 1 this keeps the looks aside and leaves the hexes plain; called with 0 it puts
  // them back, with kLookDirty set on top.
  scene->SaveAllHexLooks(1, 1);
  EXPECT_EQ(scene->GetHexCell(4, 4)->flags, kLookPlain);
  scene->SaveAllHexLooks(0, 0);
  EXPECT_EQ(scene->GetHexCell(4, 4)->flags, uint16_t(before | kLookDirty));
}

}  // namespace

namespace {

TEST_F(StrategySceneTest, PanelsKeptUpComeToTheFrontUnderThePointer) {
  game.Phase(uint8_t(MapPhase::kMovement));
  game.Facility(0, 2, 2, 1);
  game.Facility(4, 2, 8, 0);
  game.Facility(7, 9, 3, 1).lost = 1;  // lost: no panel
  table.Hex(2, 2, 1, 0).Hex(2, 8, 1, 4).Hex(9, 3, 1, 7);
  StartScene();
  ASSERT_NE(scene->m_pStatus[0], nullptr);
  ASSERT_NE(scene->m_pStatus[4], nullptr);
  EXPECT_EQ(scene->m_pStatus[7], nullptr);
  float x, y, z;
  scene->m_pStatus[0]->GetPosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(z, 0.13f);  // the first made, in row order
  EXPECT_EQ(x, scene->GetHexCell(2, 2)->left);
  // A hex in the upper half has its panel 45 below its top, one in the lower half 64 above.
  EXPECT_EQ(y, scene->GetHexCell(2, 2)->top + 45);
  scene->m_pStatus[4]->GetPosition(&x, &y, &z);
  // Panels are made row by row, each 0.0001 further to the front, so facility 4 in row 8 comes
  // second.
  EXPECT_FLOAT_EQ(z, 0.1301f);
  EXPECT_EQ(y, scene->GetHexCell(2, 8)->top - 64);

  // The supply phase keeps its panels up: hovering raises, leaving hides none.
  scene->m_Settings.sceneFlags |= kMapPanelsKept;
  scene->ShowFacilityPanel(0, 1);
  scene->ShowFacilityPanel(4, 1);
  const HexCell* c = scene->GetHexCell(2, 8);
  Mouse(int32_t(c->left) + 30, int32_t(c->top) + 22);
  Frame();
  scene->m_pStatus[4]->GetPosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(z, 0.1309f);
  scene->m_pStatus[0]->GetPosition(&x, &y, &z);
  EXPECT_FLOAT_EQ(z, 0.13f);
  Mouse(40, 300);
  Frame();
  EXPECT_EQ(scene->m_pStatus[0]->m_bShown, 1u);
  EXPECT_EQ(scene->m_pStatus[4]->m_bShown, 1u);
}

}  // namespace
