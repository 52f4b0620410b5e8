// The unit selection panel: the cursor slide, picks by key and click, the
// slot states and the blink on its own clock, and the gauges.
#include <gtest/gtest.h>

#include "panels/unit_panel.h"
#include "tests/panels/campaign_panel_fixture.h"

namespace {

using paneltest::PanelFixture;

// The panel reads its time from the member now, so a test moves the slide and the blink by setting
// that variable and nothing depends on real time.
class UnitPanelTest : public PanelFixture {
protected:
  void SetUp() override {
    PanelFixture::SetUp();
    quorvelVlt.Add("sci99.png", Png(256, 256));
    WriteArchives();
    for (uint32_t u = 0; u < 6; ++u) {
      data->ownUnits[u].absent = 0;
      // The slots are emptied so that a test which counts strengths starts from units without
      // ships.
      for (uint8_t& s : data->ownUnits[u].ships) s = kNone;
    }
    panel = CreateUnitPanel(&graph, data.get());
    ASSERT_NE(panel, nullptr);
    panel->m_pBlinkClock = &now;
    // One FrameMove is needed after creation before m_bReady is set; the tests rely on a panel
    // that is ready.
    panel->FrameMove();
    ASSERT_EQ(panel->m_bReady, 1u);
  }
  void TearDown() override {
    DestroyUnitPanel(panel);
    PanelFixture::TearDown();
  }
  // Measured from the panel's top, so slot 0 gives 0 and each further slot adds 78.
  float CursorY() {
    float x, y, z;
    panel->GetSprite(0)->GetPosition(&x, &y, &z);
    return y - panel->m_Y;
  }
  float GaugeHeight(uint32_t sprite) {
    float x, y;
    panel->GetSprite(sprite)->GetScale(&x, &y);
    return y;
  }
  // Frames of the panel's own blink: FrameMove and Render at a time.
  void Frame(uint32_t at) {
    // The time is set before both calls, so FrameMove decides on a toggle and Render draws its
    // result at the same moment.
    now = at;
    panel->FrameMove();
    panel->Render();
  }
  uint32_t now = 10000;
  UnitPanel* panel = nullptr;
};

TEST_F(UnitPanelTest, CursorSlidesFromTheOldSlotIn250ms) {
  ASSERT_EQ(panel->Select(0), 0u);
  EXPECT_EQ(CountSound(5), 0u) << "from no selection: no sound";
  panel->Render();
  EXPECT_FLOAT_EQ(CursorY(), 0);
  ASSERT_EQ(panel->Select(3), 0u);
  EXPECT_EQ(CountSound(5), 1u);
  struct Step {
    uint32_t after;
    float y;
  };
  // Slot 0 to slot 3 is 3 * 78 = 234 pixels, covered evenly in 250 ms: 1 ms gives 0.936, 125 ms
  // gives 117, 249 ms gives 233.064. From 250 ms on the cursor rests at 234.
  for (Step s : {Step{0, 0}, Step{1, 78 * 3 - 234.0f * 249 / 250}, Step{125, 117}, Step{249, 234 - 234.0f / 250},
                 Step{250, 234}, Step{400, 234}}) {
    SCOPED_TRACE(s.after);
    now = 10000 + s.after;
    panel->Render();
    EXPECT_NEAR(CursorY(), s.y, 0.01f);
  }
  // 0 means that no slide is under way; the render at or after the end has to set it.
  EXPECT_EQ(panel->m_SlideEnd, 0u);

  // Across a wrap of the clock the slide still runs its 250 ms.
  now = 0xFFFFFF00u;
  // The slide ends at 0xFFFFFFFA, and 260 ms after its start the clock reads 4. A plain comparison
  // would take 4 for a time before the end and leave the cursor short of slot 5.
  panel->Select(5);
  now = 0xFFFFFF00u + 125;
  panel->Render();
  EXPECT_NEAR(CursorY(), 78 * 4, 0.01f);
  now = 0xFFFFFF00u + 260;  // past 0
  panel->Render();
  EXPECT_FLOAT_EQ(CursorY(), 78 * 5);

  // A slot out of range is refused and also drops the current selection, so the next valid pick
  // starts without a slide from an old slot.
  EXPECT_EQ(panel->Select(7), plat::kFail);
  EXPECT_EQ(panel->m_Selected, -1);
  EXPECT_EQ(panel->m_Previous, -1);
}

TEST_F(UnitPanelTest, KeysAndClicksPick) {
  data->ownUnits[1].absent = 1;
  panel->Refresh();
  EXPECT_EQ(panel->Slot(1).state, kUnitSlotGreyed);
  panel->Select(0);
  Key(0x50, true);  // keypad 2
  Read();
  EXPECT_EQ(panel->PollSelection(), -1) << "an absent unit";
  // The release is read as well, so that the next press of the same key counts as a new one.
  Key(0x50, false);
  Read();
  data->ownUnits[1].absent = 0;
  panel->Refresh();
  panel->SetSlotState(1, kUnitSlotLocked);
  Key(0x50, true);
  Read();
  EXPECT_EQ(panel->PollSelection(), 1) << "a locked slot is returned";
  EXPECT_EQ(panel->m_Selected, 0) << "but not selected";
  Key(0x50, false);
  Read();

  // A stored state 1 draws lit and stays selectable.
  panel->SetSlotState(2, kUnitSlotLit);
  panel->Render();
  EXPECT_EQ(panel->DrawnLit(2), 1u);
  // Slots are 78 high and start at y 126, so this is 10 pixels inside slot 2.
  Cursor(700, 126 + 78 * 2 + 10);
  Mouse(true);
  Read();
  EXPECT_EQ(panel->PollSelection(), 2);
  EXPECT_EQ(panel->m_Selected, 2);
  EXPECT_EQ(panel->m_Hovered, 2);
  Mouse(false);
  Read();

  // With m_bSelectable at 0 PollSelection still reports the slot under the click, but leaves
  // m_Selected to its caller.
  panel->m_bSelectable = 0;
  Cursor(700, 126 + 78 * 4 + 10);
  Mouse(true);
  Read();
  EXPECT_EQ(panel->PollSelection(), 4);
  EXPECT_EQ(panel->m_Selected, 2) << "the owner selects";
}

TEST_F(UnitPanelTest, BlinkRunsWhileAnySlotFlashesAndStopsLit) {
  Frame(10000);
  for (int32_t s : {0, 1, 2}) panel->SetSlotState(s, kUnitSlotFlashing);
  EXPECT_EQ(panel->m_bBlinkTick, 1u) << "the first look is drawn at once";
  Frame(10016);
  EXPECT_EQ(panel->DrawnLit(0), 1u);
  // The flashing began at 10000, so the first toggle is due at 10500: 10400 is too early, 10517 is
  // past it. The next one stays due at 11000, not 500 ms after the late frame.
  Frame(10400);
  EXPECT_EQ(panel->DrawnLit(0), 1u) << "no toggle before the deadline";
  Frame(10517);
  EXPECT_EQ(panel->DrawnLit(0), 0u);
  panel->SetSlotState(0, kUnitSlotNormal);
  panel->SetSlotState(1, kUnitSlotNormal);
  Frame(11017);
  EXPECT_EQ(panel->DrawnLit(2), 1u) << "still blinking";
  panel->SetSlotState(2, kUnitSlotNormal);
  // The blink stops only when the last of the three slots has left the flashing state; the two
  // before it did not end it.
  EXPECT_EQ(panel->m_Flashing, 0);
  EXPECT_EQ(panel->m_bBlinkOn, 1u) << "stopped with the phase on";

  // A late frame gives one toggle and keeps the grid.
  panel->SetSlotState(3, kUnitSlotFlashing);  // next at now + 500 = 11517
  Frame(11020);
  const uint32_t look = panel->DrawnLit(3);
  // This is 13117, and toggles were due at 11517, 12017, 12517 and 13017. One toggle is made for
  // the four, and the next deadline is the first one still ahead, 13517.
  Frame(11517 + 3 * 500 + 100);  // three and a bit periods late
  EXPECT_NE(panel->DrawnLit(3), look);
  EXPECT_EQ(panel->m_NextBlink, 11517u + 4 * 500);
  Frame(11517 + 3 * 500 + 120);
  EXPECT_EQ(panel->m_bBlinkTick, 0u);
}

TEST_F(UnitPanelTest, BlinkGoesOnWhenTheClockWraps) {
  now = 0xFFFFFE00u;
  panel->SetSlotState(0, kUnitSlotFlashing);  // deadline 0xFFFFFFF4
  Frame(0xFFFFFE10u);
  const uint32_t look = panel->DrawnLit(0);
  // 0x10 is smaller than the deadline as a number but 28 ms later in time, so the toggle depends
  // on comparing the wrapped difference.
  Frame(0x00000010u);  // past the deadline, across the wrap
  EXPECT_NE(panel->DrawnLit(0), look);
  Frame(0x00000020u);
  EXPECT_EQ(panel->m_bBlinkTick, 0u);
  // The sum wraps in 32 bits to 0x1E8, which is why the frame at 0x20 brings no tick.
  EXPECT_EQ(panel->m_NextBlink, 0xFFFFFFF4u + 500);
}

TEST_F(UnitPanelTest, GaugesSumTheLiveShips) {
  UnitRecord& u = data->ownUnits[0];
  u.ships[0] = 1;
  u.ships[1] = 2;
  u.ships[2] = 3;
  // The slot value 200 lies outside the ship table and has to be skipped before anything is looked
  // up with it.
  u.ships[3] = 200;  // no such ship
  data->ownShips[1].stats.strength = {10, 20};
  data->ownShips[2].stats.strength = {20, 40};
  data->ownShips[3].stats.strength = {40, 40};
  // The lost ship must stay out of both sums: with its 40 of 40 the first gauge would read 70 of
  // 100 and not 30 of 60.
  data->ownShips[3].lost = 1;
  data->ownShips[1].stats.attackMaterial = {50, 10};  // over its maximum
  data->ownUnits[1].ships[0] = 3;                      // only a lost ship
  panel->Refresh();
  panel->Render();
  EXPECT_FLOAT_EQ(GaugeHeight(19), 0.5f) << "30 of 60";
  EXPECT_FLOAT_EQ(GaugeHeight(20), 1.0f);
  EXPECT_FLOAT_EQ(GaugeHeight(21), 0.0f);
  // Locking the slot empties its gauge although the ships behind it are unchanged.
  panel->SetSlotState(0, kUnitSlotLocked);
  panel->Render();
  EXPECT_FLOAT_EQ(GaugeHeight(19), 0.0f);
  EXPECT_FALSE(panel->GetSprite(31)->IsShown());
}

}  // namespace
