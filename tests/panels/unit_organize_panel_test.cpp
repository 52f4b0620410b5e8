// The unit organisation panel: the 20-frame opening and closing, drag and
// drop of slot entries, the confirmed write-back and its changed flag,
// and the view-only enemy unit and facility.
#include <gtest/gtest.h>

#include <cstring>

#include "panels/ship_status_panel.h"
#include "panels/unit_organize_panel.h"
#include "tests/panels/campaign_panel_fixture.h"
#include "ui/button.h"
#include "scene/confirm_dialog.h"

namespace {

using paneltest::PanelFixture;

// Each test starts from two own units with gaps between their ships: unit 0 holds ships 0, 1 and 2
// in slots 0, 1 and 3, unit 1 holds ships 5 and 6 in its first and last slot. 255 stands for an
// empty slot. Own ship s gets a strength of 10 * s out of 100.
class UnitOrganizePanelTest : public PanelFixture {
protected:
  void SetUp() override {
    PanelFixture::SetUp();
    quorvelVlt.Add("sys001.png", Png(800, 480));
    quorvelVlt.Add("ssb999.png", Png(512, 512));
    WriteArchives();
    scene.m_pConfirm = CreateConfirmDialog(&graph);
    for (uint32_t s = 0; s < 10; ++s) {
      data->ownShips[s].captain = 255;
      data->ownShips[s].stats.classIndex = uint8_t(s);
      data->ownShips[s].stats.strength = {uint16_t(10 * s), 100};
    }
    UnitRecord& a = data->ownUnits[0];
    const uint8_t shipsA[6] = {0, 1, 255, 2, 255, 255};
    std::memcpy(a.ships, shipsA, 6);
    UnitRecord& b = data->ownUnits[1];
    const uint8_t shipsB[6] = {5, 255, 255, 255, 255, 6};
    std::memcpy(b.ships, shipsB, 6);
    data->enemyUnits[3].ships[0] = 7;
    // Slot 0 has just been set to 7; this pass keeps a 7 and turns any other value into 255, so
    // slot 0 survives the clearing of its unit.
    for (uint8_t& s : data->enemyUnits[3].ships) s = s == 7 ? 7 : 255;
    data->enemyShips[7].stats.strength = {1, 2};
    panel = CreateUnitOrganizePanel(&graph, data.get());
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->m_bReady, 1u);
  }
  // The panel goes before the dialog, and the scene's pointer is nulled before the base class
  // tears down, so that nothing there still points at the destroyed dialog.
  void TearDown() override {
    DestroyUnitOrganizePanel(panel);
    DestroyConfirmDialog(scene.m_pConfirm);
    scene.m_pConfirm = nullptr;
    PanelFixture::TearDown();
  }
  void Frame() { PanelFrame(panel); }
  // Frames until the step is reached (at most n); the count taken.
  int FramesUntil(int32_t step, int n = 200) {
    // The frame runs before the check, so a step already reached at the call is not reported as 0;
    // the smallest count is 1. When n frames pass without the step the result is -1, which fails
    // the callers' comparisons.
    for (int i = 1; i <= n; ++i) {
      Frame();
      if (panel->m_Step == step) return i;
    }
    return -1;
  }
  // Takes one frame more than the 20 of the animation, so it fits a panel that has not run yet. A
  // test that reopens the same panel counts from its first frame instead.
  void Open() {
    Frame();  // the first frame readies the panel
    ASSERT_EQ(FramesUntil(kOrganizeChoosing), 20);
  }
  void CursorOnSlot(uint32_t row, uint32_t slot) {
    float x, y;
    panel->SlotPosition(row, slot, &x, &y);
    Cursor(int32_t(x), int32_t(y));
  }
  // Drags the entry at (row, slot) to the cursor place given by where().
  void Drag(uint32_t row, uint32_t slot, int32_t toX, int32_t toY) {
    // One frame passes with the cursor on the slot and the button up, then one with it down, by
    // which the drag must have begun. The move gets a frame of its own while the button is held,
    // and the frame after the release drops the entry.
    CursorOnSlot(row, slot);
    Frame();
    Mouse(true);
    Frame();
    ASSERT_EQ(panel->m_Step, kOrganizeDragging);
    Cursor(toX, toY);
    Frame();
    Mouse(false);
    Frame();
    ASSERT_EQ(panel->m_Step, kOrganizeChoosing);
  }
  // The release is set but no frame runs after it, so the panel first sees the button up in the
  // caller's next frame.
  void Click(uint32_t button) {
    float x, y, z;
    panel->GetButton(button)->GetPosition(&x, &y, &z);
    Cursor(int32_t(x), int32_t(y));
    Frame();
    Mouse(true);
    Frame();
    Mouse(false);
  }
  // Clicks the button and waits for the step it leads to.
  void Press(uint32_t button, int32_t step) {
    Click(button);
    // A clicked button passes through kOrganizeButton before the panel goes on, so both stages are
    // awaited: at most 5 frames for the first, at most 60 for the second.
    ASSERT_GT(FramesUntil(kOrganizeButton, 5), 0);
    ASSERT_GT(FramesUntil(step, 60), 0);
  }
  // Answers the open confirmation.
  void Answer(int32_t result) {
    ASSERT_TRUE(scene.m_pConfirm->IsOpen());
    // The dialog is closed by hand with its result, 0 for yes and 1 for no, and the next frame
    // lets the panel act on it.
    scene.m_pConfirm->m_bOpen = 0;
    scene.m_pConfirm->m_Result = result;
    Frame();
  }
  UnitOrganizePanel* panel = nullptr;
};

TEST_F(UnitOrganizePanelTest, OpensAndClosesIn20Frames) {
  ASSERT_EQ(panel->ShowUnit(&data->ownUnits[0], 1), 0u);
  panel->SetActive(1);
  Open();
  EXPECT_EQ(CountSound(3), 1u);
  EXPECT_EQ(panel->m_bRunning, 1u);
  EXPECT_EQ(panel->m_Picked, 0) << "the first ship is picked";
  EXPECT_TRUE(panel->StatusPanel()->ShipSprite(0)->IsShown());
  EXPECT_TRUE(panel->GetButton(0)->m_bVisible && panel->GetButton(1)->m_bVisible);
  EXPECT_FALSE(panel->GetButton(2)->m_bVisible);
  Press(1, kOrganizeClosing);  // cancel
  EXPECT_EQ(FramesUntil(kOrganizeClosed), 20);
  EXPECT_EQ(CountSound(4), 1u);
  EXPECT_EQ(panel->m_bRunning, 0u);

  // Two units close at once.
  ASSERT_EQ(panel->ShowTwoUnits(&data->ownUnits[0], &data->ownUnits[1]), 0u);
  panel->SetActive(1);
  // The panel has run before, so the 20 frames are counted without the extra first one that Open
  // takes.
  ASSERT_EQ(FramesUntil(kOrganizeChoosing), 20);
  Press(1, kOrganizeClosed);
  EXPECT_EQ(panel->m_bRunning, 0u);

  EXPECT_EQ(panel->ShowUnit(nullptr, 1), plat::kFail);
  EXPECT_EQ(panel->ShowTwoUnits(&data->ownUnits[0], nullptr), plat::kFail);
  EXPECT_EQ(panel->ShowFacility(nullptr), plat::kFail);
}

TEST_F(UnitOrganizePanelTest, DragsMoveEntriesAndTheConfirmWritesThemBack) {
  struct Case {
    const char* what;
    bool twoRows;
    uint32_t fromRow, fromSlot;
    int32_t toRow, toSlot;  // -1: outside every slot
    uint8_t a[6], b[6];     // the units after a confirmed yes
    uint32_t changed;
  };
  // A drop on an empty slot moves the ship and leaves 255 behind, a drop on another ship swaps the
  // two: slot 0 dragged onto slot 3 of {0, 1, 255, 2, 255, 255} gives {2, 1, 255, 0, 255, 255}.
  const Case cases[] = {
      {"onto an empty slot", false, 0, 0, 0, 4, {255, 1, 255, 2, 0, 255}, {5, 255, 255, 255, 255, 6}, 1},
      {"onto another ship", false, 0, 0, 0, 3, {2, 1, 255, 0, 255, 255}, {5, 255, 255, 255, 255, 6}, 1},
      {"outside", false, 0, 0, -1, 0, {0, 1, 255, 2, 255, 255}, {5, 255, 255, 255, 255, 6}, 0},
      {"onto itself", false, 0, 1, 0, 1, {0, 1, 255, 2, 255, 255}, {5, 255, 255, 255, 255, 6}, 0},
      {"row 0 to row 1", true, 0, 0, 1, 1, {255, 1, 255, 2, 255, 255}, {5, 0, 255, 255, 255, 6}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before may have written its result into the units, so both are put back before the
    // panel reads them.
    const uint8_t a0[6] = {0, 1, 255, 2, 255, 255}, b0[6] = {5, 255, 255, 255, 255, 6};
    std::memcpy(data->ownUnits[0].ships, a0, 6);
    std::memcpy(data->ownUnits[1].ships, b0, 6);
    if (c.twoRows) panel->ShowTwoUnits(&data->ownUnits[0], &data->ownUnits[1]);
    else panel->ShowUnit(&data->ownUnits[0], 1);
    panel->SetActive(1);
    // The extra first frame is due only while m_RunState is 0; taking it on a panel that has
    // already run would make the count below come out as 19.
    if (panel->m_RunState == 0) Frame();
    ASSERT_EQ(FramesUntil(kOrganizeChoosing), 20);
    float x = 5, y = 5;
    if (c.toRow >= 0) panel->SlotPosition(uint32_t(c.toRow), uint32_t(c.toSlot), &x, &y);
    Drag(c.fromRow, c.fromSlot, int32_t(x), int32_t(y));
    EXPECT_EQ(std::memcmp(data->ownUnits[0].ships, a0, 6), 0) << "nothing is written before the confirmation";
    Mouse(false);
    Cursor(5, 5);
    Press(0, kOrganizeConfirming);
    EXPECT_STREQ(scene.m_pConfirm->Line(0), "\x95\x94\x91\xe0\x95\xd2\x90\xac\x82\xcc\x95\xcf\x8d\x58\x82\xf0\x8e\xc0\x8d\x73\x82\xb5\x82\xdc\x82\xb7\x81\x42");
    Answer(0);
    EXPECT_EQ(std::memcmp(data->ownUnits[0].ships, c.a, 6), 0);
    EXPECT_EQ(std::memcmp(data->ownUnits[1].ships, c.b, 6), 0);
    // The flag follows the result and not the act of confirming: a yes after a drop outside or
    // onto the same slot leaves it at 0.
    EXPECT_EQ(panel->m_bChanged, c.changed);
    EXPECT_EQ(panel->m_Step, c.twoRows ? kOrganizeClosed : kOrganizeClosing);
  }
}

TEST_F(UnitOrganizePanelTest, NoAnswerOrCancelWritesNothing) {
  panel->ShowUnit(&data->ownUnits[0], 1);
  panel->SetActive(1);
  Frame();
  ASSERT_EQ(FramesUntil(kOrganizeChoosing), 20);
  float x, y;
  panel->SlotPosition(0, 5, &x, &y);
  Drag(0, 0, int32_t(x), int32_t(y));
  // The move so far lives in the panel's entries only; the unit record still has ship 0 in slot 0.
  EXPECT_EQ(panel->Entry(0, 5).ship, 0);
  Cursor(5, 5);
  Press(0, kOrganizeConfirming);
  Answer(1);
  EXPECT_EQ(panel->m_Step, kOrganizeChoosing) << "no: back to choosing";
  EXPECT_TRUE(panel->GetButton(0)->m_bVisible);
  EXPECT_EQ(data->ownUnits[0].ships[0], 0);
  Press(1, kOrganizeClosing);
  // The refused move was still in the entries when cancel was pressed, so this shows that closing
  // does not write them back.
  EXPECT_EQ(data->ownUnits[0].ships[0], 0);
  EXPECT_EQ(data->ownUnits[0].ships[5], 255);
  EXPECT_EQ(panel->m_bChanged, 0u);
}

TEST_F(UnitOrganizePanelTest, EnemyUnitsAndFacilitiesAreViewOnly) {
  // The second argument is 0 here and 1 for the own units; with 0 the panel shows button 2 in
  // place of buttons 0 and 1.
  panel->ShowUnit(&data->enemyUnits[3], 0);
  panel->SetActive(1);
  Frame();
  ASSERT_EQ(FramesUntil(kOrganizeChoosing), 20);
  EXPECT_FALSE(panel->GetButton(0)->m_bVisible);
  EXPECT_TRUE(panel->GetButton(2)->m_bVisible) << "close only";
  float x, y;
  panel->SlotPosition(0, 0, &x, &y);
  EXPECT_EQ(x, 400 + 64 + 30) << "the columns change places";
  CursorOnSlot(0, 0);
  Frame();
  Mouse(true);
  Frame();
  EXPECT_EQ(panel->m_Step, kOrganizeChoosing) << "no drag";
  EXPECT_EQ(CountSound(1), 1u);
  EXPECT_EQ(CountSound(7), 0u);
  Mouse(false);
  Cursor(5, 5);
  Press(2, kOrganizeClosing);
  EXPECT_EQ(FramesUntil(kOrganizeClosed), 20);
  EXPECT_EQ(data->enemyUnits[3].ships[0], 7);

  data->facilities[2].owner = 1;
  data->facilities[2].stats.classIndex = 21;  // no class picture
  // A current value of 50 with a maximum of 0 would divide by zero as a ratio; the entry must give
  // 0 instead.
  data->facilities[2].stats.strength = {50, 0};
  ASSERT_EQ(panel->ShowFacility(&data->facilities[2]), 0u);
  panel->SetActive(1);
  ASSERT_EQ(FramesUntil(kOrganizeChoosing), 20);
  EXPECT_TRUE(panel->GetButton(2)->m_bVisible);
  EXPECT_FALSE(panel->GetButton(0)->m_bVisible);
  EXPECT_EQ(panel->Entry(0, 1).strength, 0.0f) << "a maximum of 0";
  EXPECT_FALSE(panel->GetSprite(7 + 1)->IsShown()) << "class row 21 shows no picture";
  EXPECT_TRUE(panel->GetSprite(1 + 1)->IsShown());
  EXPECT_FALSE(panel->GetSprite(1 + 0)->IsShown());
  // Sounds add up over the whole test, so the count so far is kept and compared after the cursor
  // has moved onto the entry.
  const size_t hovers = CountSound(0);
  CursorOnSlot(0, 1);
  Frame();
  EXPECT_EQ(CountSound(0), hovers) << "no hover sounds";
}

}  // namespace
