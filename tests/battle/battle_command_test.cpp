// The player's commands: the menu with its real buttons on the input
// system, the orders, the arms count held on "more", the organisation
// panel, scrolling and resting the mouse, and the unit keys.
#include <gtest/gtest.h>

#include "battle/battle_hud.h"
#include "platform/input_state.h"
#include "tests/battle/hud_rig.h"

namespace {

using namespace battle;

constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kEnter = 0x1C, kRight = 0xCD, kLeft = 0xCB;
constexpr uint8_t kPad1 = 0x4F, kPad7 = 0x47;

kit::FixtureShip Ship(uint16_t strength, uint16_t arms = 0, uint8_t classRow = 0) {
  kit::FixtureShip s;
  s.strength = strength;
  s.arms = arms;
  s.maxArms = arms;
  s.classRow = classRow;
  return s;
}

class BattleCommandTest : public ::testing::Test {
protected:
  void SetUp() override { plat::Input() = plat::InputState{}; }
  void TearDown() override { plat::Input() = plat::InputState{}; }
  // Two own fleets and an enemy fleet, far apart, in the run phase.
  BattleCore& Start(uint16_t arms = 500) {
    rig.fx.AddOwnUnit(0, {Ship(300, arms), Ship(300, arms)});
    rig.fx.AddOwnUnit(1, {Ship(300)});
    rig.fx.AddEnemyUnit({Ship(300)});
    BattleCore& c = rig.Start();
    rig.Run();
    Place(0, -3, 0);
    Place(1, 3, -3);
    Place(6, 3, 5);
    return c;
  }
  void Place(int32_t slot, float x, float y) {
    UnitWork* u = rig.core->GetSelectUnitWorkAddress(slot);
    u->m_fX = x;
    u->m_fY = y;
    u->m_nMoveMode = 0;
  }
  void Select(int32_t slot) {
    rig.core->SelectUnit(slot);
  }
  // One frame of commands on the real input: read, the command step, the
  // buttons' step.
  void Step() {
    NQ_UpdateInput(kInputUpdateDevices);
    rig.core->BattleCommandInput();
    rig.hud->Menu().FrameMove();
    rig.host->EndFrame();
  }
  void Cursor(int x, int y) {
    plat::Input().cursorX = x;
    plat::Input().cursorY = y;
  }
  void ClickAt(int x, int y) {
    Cursor(x, y);
    plat::SetButtonDown(0, true);
    Step();
    plat::SetButtonDown(0, false);
    Step();
  }
  // Fake input: one press, then one command step.
  void Press(uint8_t key) {
    rig.host->m_Pressed.insert(key);
    rig.core->BattleCommandInput();
    rig.host->EndFrame();
  }
  void Mouse(uint32_t button) {
    rig.host->m_MousePressed.insert(button);
    rig.core->BattleCommandInput();
    rig.host->EndFrame();
  }
  // The arms order with enemy 6 as target, at the count step.
  void ToCount() {
    BattleCore& c = *rig.core;
    c.m_nCommand = 5;
    c.m_nCommandStep = 1;
    c.m_nCommandSlot = 0;
    c.m_nSelected = 6;
    c.m_bFollow = 1;
    c.m_bMouseLock = 1;
    Step();
    ASSERT_EQ(c.m_nCommandStep, 2);
  }
  HudRig rig;
};

TEST_F(BattleCommandTest, HoldingMoreRaisesTheCountFasterAndFaster) {
  BattleCore& c = Start(1000);
  rig.host->realInput = true;
  ToCount();
  EXPECT_EQ(c.m_nArmsAvailable, 2000);
  Cursor(400, 357);
  plat::SetButtonDown(0, true);
  Step();  // pressed: the button holds
  Step();  // the press itself counts nothing
  int32_t expected = 0;
  for (uint32_t h = 1; h <= 200; ++h) {
    Step();
    if (h == 1 || (h >= 31 && h <= 120)) expected += 1;
    else if (h >= 121 && h <= 140) expected += 4;
    else if (h >= 141) expected += 8;
    ASSERT_EQ(c.m_nArmsCount, expected) << "frame " << h;
  }
  EXPECT_EQ(expected, 1 + 90 + 80 + 60 * 8);
  // "Less" takes it down again, never below 0.
  plat::SetButtonDown(0, false);
  Step();
  Cursor(400, 405);
  plat::SetButtonDown(0, true);
  for (int i = 0; i < 300; ++i) Step();
  EXPECT_EQ(c.m_nArmsCount, 0);
}

TEST_F(BattleCommandTest, TheCountNeverPassesTheAvailableArms) {
  BattleCore& c = Start(25);
  rig.host->realInput = true;
  ToCount();
  Cursor(400, 357);
  plat::SetButtonDown(0, true);
  for (int i = 0; i < 200; ++i) {
    Step();
    ASSERT_LE(c.m_nArmsCount, 50);
  }
  EXPECT_EQ(c.m_nArmsCount, 50);
}

TEST_F(BattleCommandTest, ALaunchWithCountZeroClearsThePreparedLaunch) {
  BattleCore& c = Start();
  rig.host->realInput = true;
  UnitWork& own = c.m_OwnUnits[0];
  own.m_pArmsTarget = &c.m_EnemyUnits[0];
  own.m_nLaunchCount = 20;
  ToCount();
  ClickAt(303, 382);
  EXPECT_EQ(own.m_pArmsTarget, nullptr);
  EXPECT_EQ(own.m_nLaunchCount, -1);
  EXPECT_EQ(c.m_nCommand, 0);
  EXPECT_EQ(c.m_nSelected, 0);
  EXPECT_EQ(c.m_bFollow, 1);
  // The count buttons went with the command.
  EXPECT_EQ(rig.hud->Menu().GetButton(3)->m_bVisible, 0u);
}

TEST_F(BattleCommandTest, ALaunchWithACountPlaysAClipOfAClassItHas) {
  BattleCore& c = Start();
  rig.host->m_Settings[2] = 1;
  UnitWork& own = c.m_OwnUnits[0];
  own.m_pShip[0]->stats.classIndex = 4;
  own.m_pShip[1]->stats.classIndex = 4;
  c.m_nCommand = 5;
  c.m_nCommandStep = 3;
  c.m_nCommandSlot = 0;
  c.m_nShotFrame = 0;
  rig.host->Script({0});  // position 0 ("mv303") is not among the ships: on to 4
  c.BattleCommandInput();
  ASSERT_EQ(rig.host->m_Clips.size(), 1u);
  EXPECT_EQ(rig.host->m_Clips[0], "mv304");
  c.BattleCommandInput();  // the clip has ended
  EXPECT_EQ(c.m_nCommand, 0);
}

TEST_F(BattleCommandTest, TheMenuOpensOnEnterAndItsButtonsGiveOrders) {
  BattleCore& c = Start();
  rig.host->realInput = true;
  Select(0);
  Cursor(100, 100);
  plat::SetKeyDown(kEnter, true);
  Step();
  plat::SetKeyDown(kEnter, false);
  EXPECT_EQ(c.m_nCommand, 1);
  EXPECT_EQ(plat::Input().cursorX, 400);  // the cursor was put on the menu
  EXPECT_EQ(c.m_bMouseLock, 1);
  Step();
  EXPECT_EQ(rig.hud->Menu().GetButton(0)->m_bVisible, 1u);
  EXPECT_EQ(rig.hud->Menu().GetCheckBox(0)->pLabel->m_bVisible, 1u);
  // The put cursor is no movement.
  int32_t dx = 1, dy = 1;
  NQ_GetMouseMove(&dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  ClickAt(522, 282);  // "move"
  EXPECT_EQ(c.m_nCommand, 2);
  EXPECT_EQ(c.m_bMouseLock, 0);
  EXPECT_EQ(rig.hud->Menu().GetButton(0)->m_bVisible, 0u);
  // Mouse button 1 goes back to the menu.
  plat::SetButtonDown(1, true);
  Step();
  plat::SetButtonDown(1, false);
  EXPECT_EQ(c.m_nCommand, 1);
  EXPECT_EQ(c.m_nSelected, 0);
}

TEST_F(BattleCommandTest, AnotherUnitsMenuHasOnlyTheOrganisationButton) {
  BattleCore& c = Start();
  rig.host->realInput = true;
  Select(6);
  plat::SetKeyDown(kEnter, true);
  Step();
  plat::SetKeyDown(kEnter, false);
  Step();
  EXPECT_EQ(c.m_bCommandOwn, 0);
  CommandMenu& m = rig.hud->Menu();
  EXPECT_EQ(m.GetButton(0)->m_bVisible, 0u);
  EXPECT_EQ(m.GetButton(1)->m_bVisible, 0u);
  EXPECT_EQ(m.GetButton(2)->m_bVisible, 1u);
  EXPECT_EQ(m.GetCheckBox(0)->pLabel->m_bVisible, 0u);
}

TEST_F(BattleCommandTest, MoveOrdersBeyondTheEdges) {
  BattleCore& c = Start();
  const int8_t sector = c.GetHexSector(0, 7.5f, 0);  // the edge sector beyond the top edge
  ASSERT_GE(sector, 1);
  rig.fx.Data().battle.linkExists[sector] = 0;  // nothing beyond it
  c.m_nCommand = 2;
  c.m_nCommandSlot = 0;
  c.m_bFollow = 0;
  c.m_nSelected = -1;
  c.m_nCameraX = 0;
  c.m_nCameraZ = 75000;
  Mouse(0);
  EXPECT_EQ(c.m_nCommand, 2);  // ignored
  EXPECT_EQ(c.m_OwnUnits[0].m_nMoveMode, 0);
  rig.fx.Data().battle.linkExists[sector] = 1;
  Mouse(0);
  EXPECT_EQ(c.m_nCommand, 0);
  EXPECT_EQ(c.m_OwnUnits[0].m_nMoveMode, 1);
  EXPECT_EQ(c.m_OwnUnits[0].m_nRetreatSector, sector);
  EXPECT_FLOAT_EQ(c.m_OwnUnits[0].m_fDestY, 7.5f);
  EXPECT_EQ(c.m_nSelected, 0);
  // A point inside the field is a plain move.
  c.m_nCommand = 2;
  c.m_bFollow = 0;
  c.m_nCameraZ = 10000;
  Mouse(0);
  EXPECT_EQ(c.m_OwnUnits[0].m_nRetreatSector, 0);
  EXPECT_FLOAT_EQ(c.m_OwnUnits[0].m_fDestY, 1.0f);
}

TEST_F(BattleCommandTest, AFleetOrderedToFollowItselfStops) {
  BattleCore& c = Start();
  UnitWork& own = c.m_OwnUnits[0];
  own.m_nMoveMode = 2;
  own.m_pFollow = &c.m_EnemyUnits[0];
  c.m_nCommand = 2;
  c.m_nCommandSlot = 0;
  Select(0);
  Mouse(0);
  EXPECT_EQ(own.m_nMoveMode, 0);
  EXPECT_EQ(own.m_pFollow, nullptr);
  EXPECT_EQ(c.m_nCommand, 0);
  // Following another unit.
  c.m_nCommand = 2;
  Select(6);
  Mouse(0);
  EXPECT_EQ(own.m_nMoveMode, 2);
  EXPECT_EQ(own.m_pFollow, &c.m_EnemyUnits[0]);
  EXPECT_EQ(c.m_nSelected, 0);  // the commanded unit is selected again
}

TEST_F(BattleCommandTest, FunctionKeysForOwnAndOtherUnits) {
  BattleCore& c = Start();
  rig.fx.SetFacility({});
  UnitWork& own = c.m_OwnUnits[0];
  UnitWork& foe = c.m_EnemyUnits[0];
  Select(6);
  Press(kF1);
  Press(kF2);
  EXPECT_EQ(foe.m_bClose, 1);
  EXPECT_EQ(foe.m_bAutoIntercept, 0);
  Select(0);
  Press(kF1);
  EXPECT_EQ(own.m_bClose, 0);
  Press(kF2);
  EXPECT_EQ(own.m_bAutoIntercept, 1);
  EXPECT_EQ(c.m_nCommand, 0);
  // F3 on the enemy: its organisation, read-only; nothing rebuilt.
  ShipData* ship = foe.m_pShip[0];
  Select(6);
  rig.host->m_OrganizeLeft = 3;
  rig.host->m_OrganizeChanged = 1;
  Press(kF3);
  EXPECT_EQ(c.m_nCommand, 6);
  c.BattleCommandInput();
  EXPECT_EQ(rig.host->m_ShownUnit, foe.m_pUnit);
  EXPECT_EQ(rig.host->m_ShownOwn, 0u);
  EXPECT_EQ(c.m_bHold, 1);
  for (int i = 0; i < 2; ++i) c.BattleCommandInput();
  EXPECT_EQ(c.m_nCommand, 0);
  EXPECT_EQ(c.m_bHold, 0);
  EXPECT_EQ(foe.m_pShip[0], ship);
  // F3 on the facility shows the facility.
  c.m_FacilityUnit.m_bActive = 1;
  c.m_FacilityUnit.m_pFacility = &rig.fx.Data().facilities[0];
  Select(12);
  Press(kF3);
  c.BattleCommandInput();
  EXPECT_EQ(rig.host->m_ShownFacility, &rig.fx.Data().facilities[0]);
  EXPECT_EQ(c.m_nCommand, 0);
}

TEST_F(BattleCommandTest, AnOwnFleetsNewOrderKeepsEachShipsAllotment) {
  BattleCore& c = Start();
  UnitWork& own = c.m_OwnUnits[0];
  ShipData* first = own.m_pShip[0];
  ShipData* second = own.m_pShip[1];
  own.m_nAllot[0] = 7;
  own.m_nAllot[1] = 9;
  std::swap(own.m_pUnit->ships[0], own.m_pUnit->ships[1]);
  Select(0);
  rig.host->m_OrganizeLeft = 2;
  rig.host->m_OrganizeChanged = 1;
  Press(kF3);
  for (int i = 0; i < 3 && c.m_nCommand != 0; ++i) c.BattleCommandInput();
  ASSERT_EQ(c.m_nCommand, 0);
  EXPECT_EQ(own.m_pShip[0], second);
  EXPECT_EQ(own.m_pShip[1], first);
  EXPECT_EQ(own.m_nAllot[0], 9);
  EXPECT_EQ(own.m_nAllot[1], 7);
  EXPECT_EQ(rig.host->m_ShownOwn, 1u);
}

TEST_F(BattleCommandTest, TheOrganisationOfASalvoEndsAtOnce) {
  BattleCore& c = Start();
  UnitWork& salvo = c.m_ArmsWorks[3];
  salvo.m_bActive = 1;
  salvo.m_nSide = kSideEnemy;
  c.m_nSelectedArms = 3;
  c.m_nSelected = 13;
  c.m_bFollow = 1;
  rig.host->m_OrganizeLeft = 5;
  Press(kF3);
  EXPECT_EQ(c.m_nCommand, 6);
  c.BattleCommandInput();
  EXPECT_EQ(c.m_nCommand, 0);
  EXPECT_EQ(rig.host->m_OrganizeShown, 0u);
  EXPECT_EQ(c.m_bHold, 0);
  EXPECT_EQ(c.m_nSelected, 13);
}

TEST_F(BattleCommandTest, ACommandEndsWhenItsUnitLeaves) {
  BattleCore& c = Start();
  c.m_nCommand = 5;
  c.m_nCommandStep = 0;
  c.m_nCommandSlot = 1;
  c.m_OwnUnits[1].m_bActive = 0;
  c.BattleCommandInput();
  EXPECT_EQ(c.m_nCommand, 0);
  EXPECT_EQ(c.m_bFollow, 0);
}

TEST_F(BattleCommandTest, SmallMouseMovesKeepAFollowedUnit) {
  BattleCore& c = Start();
  Select(0);
  rig.host->m_MoveX = 5;
  rig.host->m_MoveY = -5;
  for (int i = 0; i < 5; ++i) {
    c.ScrollBattleView();
    ASSERT_EQ(c.m_nSelected, 0) << i;
  }
  const int32_t x = c.m_nCameraX;
  c.ScrollBattleView();
  EXPECT_EQ(c.m_nSelected, -1);
  EXPECT_EQ(c.m_bFollow, 0);
  EXPECT_EQ(c.m_nCameraX, x + 1000);
  // One large move lets go at once.
  Select(0);
  c.m_nScrollFrames = 0;
  rig.host->m_MoveX = 21;
  c.ScrollBattleView();
  EXPECT_EQ(c.m_nSelected, -1);
  // A long drag holds the count at its top instead of wrapping.
  rig.host->m_MoveX = 1;
  for (int i = 0; i < 300; ++i) c.ScrollBattleView();
  EXPECT_EQ(c.m_nScrollFrames, 127);
  // The camera stays over the field's surroundings.
  rig.host->m_MoveX = 5000;
  c.ScrollBattleView();
  EXPECT_EQ(c.m_nCameraX, 85000);
}

TEST_F(BattleCommandTest, RestingTheMouseSelectsTheNearestUnit) {
  BattleCore& c = Start();
  c.m_nCameraX = -28000;  // 0.2 from own unit 0
  c.m_nCameraZ = 0;
  rig.host->m_MoveX = rig.host->m_MoveY = 0;
  for (int i = 0; i < 4; ++i) c.ScrollBattleView();
  EXPECT_EQ(c.m_nSelected, -1);
  c.ScrollBattleView();
  EXPECT_EQ(c.m_nSelected, 0);
  EXPECT_EQ(c.m_bFollow, 1);
  // Salvos only while an arms target is chosen.
  c.m_nSelected = -1;
  c.m_bFollow = 0;
  UnitWork& salvo = c.m_ArmsWorks[2];
  salvo.m_bActive = 1;
  salvo.m_fX = 1;
  salvo.m_fY = 1;
  c.m_nCameraX = 10000;
  c.m_nCameraZ = 10000;
  c.PickNearestUnit(0);
  EXPECT_EQ(c.m_nSelected, -1);
  c.PickNearestUnit(1);
  EXPECT_EQ(c.m_nSelected, 13);
  EXPECT_EQ(c.m_nSelectedArms, 2);
}

TEST_F(BattleCommandTest, ArrowsTakeTheFirstAndTheLastActiveUnit) {
  BattleCore& c = Start();
  c.m_OwnUnits[0].m_bActive = 0;
  rig.host->m_Pressed.insert(kRight);
  c.HandleUnitKeys();
  rig.host->EndFrame();
  EXPECT_EQ(c.m_nSelected, 1);
  EXPECT_EQ(c.m_nCameraX, 30000);
  EXPECT_EQ(c.m_nCameraZ, -30000);
  c.m_bFollow = 0;
  rig.host->m_Pressed.insert(kLeft);
  c.HandleUnitKeys();
  rig.host->EndFrame();
  EXPECT_EQ(c.m_nSelected, 6);
  // On from the selection, wrapping past the facility's slot.
  rig.host->m_Pressed.insert(kRight);
  c.HandleUnitKeys();
  rig.host->EndFrame();
  EXPECT_EQ(c.m_nSelected, 1);
  // Keypad keys name slots; an absent unit's key does nothing.
  rig.host->m_Pressed.insert(kPad7);
  c.HandleUnitKeys();
  rig.host->EndFrame();
  EXPECT_EQ(c.m_nSelected, 6);
  rig.host->m_Pressed.insert(kPad1);
  c.HandleUnitKeys();
  rig.host->EndFrame();
  EXPECT_EQ(c.m_nSelected, 6);
  // Nothing while the world is held.
  c.m_bHold = 1;
  rig.host->m_Pressed.insert(kRight);
  c.HandleUnitKeys();
  EXPECT_EQ(c.m_nSelected, 6);
}

}  // namespace
