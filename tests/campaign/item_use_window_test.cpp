// The item-use window on a plain scene (its message window, background,
// confirmation and script driver) over a fixture installation, and the
// effects of the items on a bound campaign record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "campaign/item_use_window.h"
#include "engine/input.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "platform/sjis.h"
#include "scene/confirm_dialog.h"
#include "scene/scene_base.h"
#include "script/campaign_glue.h"
#include "script/message_window.h"
#include "script/script_vm.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/scene_services.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/button.h"
#include "ui/list_window.h"
#include "ui/ui_context.h"

namespace {

// Puts a character within reach of the item effects. Both fixtures start with everyone marked as
// not joined, so a case joins just the characters it needs. It also clears lost, so a case that
// wants a lost character has to set that after this call.
void Join(GameData& d, uint32_t c) {
  d.chara[c].notJoined = 0;
  d.chara[c].lost = 0;
}

// Binds a record in which nobody has joined and no ship is present. Each case then opens up only
// what it needs, and a value that changes anywhere else points at the effect.
class ItemEffects : public ::testing::Test {
protected:
  void SetUp() override {
    // Zero in notJoined and absent means joined and present, so the two loops below have to follow
    // the clearing and set both flags to 1.
    std::memset(&data, 0, sizeof data);
    for (CharaWork& c : data.chara) c.notJoined = 1;
    for (ShipData& s : data.ownShips) s.absent = 1;
    // ApplyItemEffect is given no record and works on the bound one, so the binding has to be in
    // place before any case runs.
    BindGameData(&data);
    SetVar10(0);
  }
  void TearDown() override { BindGameData(nullptr); }
  GameData data;
};

// Runs one item per case on a fresh record: set prepares it, the effect is applied once, and check
// reads the result. Every case also expects one piece of the item to be gone.
TEST_F(ItemEffects, TableOfItems) {
  struct Case {
    uint32_t item;
    std::function<void(GameData&)> set;
    std::function<void(GameData&)> check;
  };
  const Case cases[] = {
      {14,
       [](GameData& d) {
         // Item 14 adds 20 morale: character 5 goes from 10 to 30, while 90 + 20 = 110 stops at
         // 99. Characters 1, 6 and 7 each stand for a different reason to be skipped.
         Join(d, 0), Join(d, 1), Join(d, 5), Join(d, 6);
         d.chara[0].morale = 90;
         d.chara[1].morale = 10;
         d.chara[5].morale = 10;
         d.chara[6].morale = 10;
         // Set after Join, which would otherwise clear it again.
         d.chara[6].lost = 1;
         d.chara[7].morale = 10;  // not joined
       },
       [](GameData& d) {
         EXPECT_EQ(d.chara[0].morale, 99);  // capped
         EXPECT_EQ(d.chara[1].morale, 10);  // character 1 is left out
         EXPECT_EQ(d.chara[5].morale, 30);
         EXPECT_EQ(d.chara[6].morale, 10);
         EXPECT_EQ(d.chara[7].morale, 10);
       }},
      {16, [](GameData& d) { Join(d, 39), d.chara[39].space = 950; },
       [](GameData& d) { EXPECT_EQ(d.chara[39].space, 999); }},
      {18,
       [](GameData& d) {
         // Morale stays at the fixture's zero, so the 20 expected below is the whole gain.
         // Operation falls by 100, from 500 to 400, and space ends at 0.
         Join(d, 2);
         d.chara[2].space = 50;
         d.chara[2].operation = 500;
       },
       [](GameData& d) {
         EXPECT_EQ(d.chara[2].space, 0);
         EXPECT_EQ(d.chara[2].operation, 400);
         EXPECT_EQ(d.chara[2].morale, 20);
       }},
      {1, [](GameData& d) { Join(d, 0), d.chara[0].operation = 30; },
       [](GameData& d) { EXPECT_EQ(d.chara[0].operation, 0); }},
      {19,
       [](GameData& d) {
         Join(d, 0), Join(d, 1);
         // The drop is 30: character 1 goes from 50 to 20, while 20 - 30 stops at 0 instead of
         // wrapping or going negative.
         d.chara[0].affection = 20;
         d.chara[1].affection = 50;
         SetVar10(15);
       },
       [](GameData& d) {
         EXPECT_EQ(d.chara[0].affection, 0);
         EXPECT_EQ(d.chara[1].affection, 20);  // included for this one
         EXPECT_EQ(GetVar10(), 0u);
       }},
      {20,
       [](GameData& d) {
         Join(d, 0), Join(d, 1);
         // Both characters have joined, yet only character 1 gains. Its 95 ends at the cap of 99,
         // and character 0 has to keep its 10.
         d.chara[0].affection = 10;
         d.chara[1].affection = 95;
       },
       [](GameData& d) {
         EXPECT_EQ(d.chara[1].affection, 99);
         EXPECT_EQ(d.chara[0].affection, 10);
       }},
      {22,
       [](GameData& d) {
         // All four ships start with the same 90 of 100. Ship 1 is then made absent and ship 2
         // lost, so a repair to 100 may show only on ships 0 and 54.
         for (uint32_t s : {0u, 1u, 2u, 54u}) {
           d.ownShips[s].absent = 0;
           d.ownShips[s].stats.strength = {90, 100};
         }
         d.ownShips[1].absent = 1;
         d.ownShips[2].lost = 1;
       },
       [](GameData& d) {
         EXPECT_EQ(d.ownShips[0].stats.strength.cur, 100);
         EXPECT_EQ(d.ownShips[54].stats.strength.cur, 100);
         EXPECT_EQ(d.ownShips[1].stats.strength.cur, 90);
         EXPECT_EQ(d.ownShips[2].stats.strength.cur, 90);
       }},
      {23, [](GameData& d) { d.ownShips[3].absent = 0, d.ownShips[3].stats.arms = {1, 10}; },
       [](GameData& d) { EXPECT_EQ(d.ownShips[3].stats.arms.cur, 3); }},
      {25, [](GameData&) { SetVar10(97); }, [](GameData&) { EXPECT_EQ(GetVar10(), 99u); }},
      {29, [](GameData&) { SetVar10(50); }, [](GameData&) { EXPECT_EQ(GetVar10(), 60u); }},
      {7, [](GameData& d) { Join(d, 0), d.chara[0].space = 5; },
       [](GameData& d) { EXPECT_EQ(d.chara[0].space, 5); }},
  };
  for (const Case& c : cases) {
    // The framework calls SetUp once per test, not per case. Calling it again wipes what the
    // previous case left in the record.
    SetUp();
    // Two pieces are held, so taking one leaves 1. With a single piece, a removal could not be
    // told from clearing the whole entry.
    data.items[c.item] = 2;
    // The week start count has to fall together with the current one, so it starts equal and is
    // checked in the same way below.
    data.itemsWeekStart[c.item] = 2;
    c.set(data);
    ApplyItemEffect(c.item, nullptr);
    SCOPED_TRACE(c.item);
    c.check(data);
    // This holds for item 7 as well: its case expects the character's space to stay at 5, yet the
    // piece is still used up.
    EXPECT_EQ(data.items[c.item], 1u);
    EXPECT_EQ(data.itemsWeekStart[c.item], 1u);
  }
  // The character items are removed by the window after the pick, and
  // an item past the table removes nothing.
  SetUp();
  // One piece each is enough here, because the expected count is the unchanged 1.
  data.items[30] = data.items[31] = 1;
  ApplyItemEffect(30, nullptr);
  ApplyItemEffect(31, nullptr);
  ApplyItemEffect(kItemNobody, nullptr);
  EXPECT_EQ(data.items[30], 1u);
  EXPECT_EQ(data.items[31], 1u);
}

// ---- The window ----

class ItemWindowTest : public ::testing::Test {
protected:
  // The order matters: the directory comes before the archive written into it, the services before
  // the scene that starts on them, and the cleared record before the scene that receives it. A
  // failed ASSERT in here makes the framework skip the test body but still run TearDown.
  void SetUp() override {
    plat::Input() = plat::InputState{};
    m_dir = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "varrow-items");
    kit::SceneServices::Options o;
    o.textures = 128;
    o.quads = 1024;
    // Time comes from the fixture's manual clock, starting at 5000 ms. It moves only when Frame
    // advances it, so waits in the window do not depend on the speed of the machine.
    o.clock = &clock;
    o.clockMs = 5000;
    plat::SetClockSource(&clock);
    ASSERT_TRUE(services.Start(o));
    plat::MakeDirectory("data");
    kit::VltWriter vlt;
    // The pictures are flat colours, since the tests look at states, positions and texts and not
    // at pixels.
    vlt.Add("sys\\ith00.png", kit::SolidPng(128, 128, 0xFF203040));
    vlt.Add("sys\\ith00av.png", kit::SolidPng(128, 128, 0xFF203040));
    for (const char* m : {"sys\\ecm010.png", "sys\\ecm011.png", "sys\\ecm012.png", "sys\\ecm010av.png",
                          "sys\\ecm011av.png", "sys\\ecm012av.png"})
      vlt.Add(m, kit::SolidPng(128, 64, 0xFF405060));
    vlt.Add("bg\\bg101.png", kit::SolidPng(800, 600, 0xFF102030));
    // The list's rows, highlight bar and greying.
    vlt.Add("item\\ist00.png", kit::SolidPng(300, 64, 0xFF203040));
    vlt.Add("sys\\sst60.png", kit::SolidPng(300, 64, 0xFF8080FF));
    vlt.Add("sys\\sst01.png", kit::SolidPng(300, 64, 0xFF000000));
    ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\data.vlt")));
    std::memset(&data, 0, sizeof data);
    // As in the other fixture, zero would mean joined, so everyone is taken out before the scene
    // gets the record.
    for (CharaWork& c : data.chara) c.notJoined = 1;
    scene.SetGameData(&data);
    ASSERT_EQ(services.StartScene(scene), 0u);
    SetUiScene(&scene);
    BindGameData(&data);
    // No test expects 99, so a result of 0 proves that the window wrote it and not that the
    // variable was never touched.
    SetScriptVar(kItemResultVar, 99);
  }
  // Takes things down roughly in reverse: the window goes while its scene and graphics still
  // exist, then the scene, then the services. The clock source is reset as well, because it points
  // at a member of this fixture.
  void TearDown() override {
    // A window that has closed itself still exists, and tests read its state after that, so
    // destroying it is left to this place.
    DestroyItemUseWindow(window);
    window = nullptr;
    BindGameData(nullptr);
    kit::SceneServices::StopScene(scene);
    SetUiScene(nullptr);
    services.Stop();
    NQ_ReleaseAllTextures();
    plat::Input() = plat::InputState{};
    m_dir.reset();
    plat::SetClockSource(nullptr);
  }

  void Open() {
    window = CreateItemUseWindow(services.graph);
    ASSERT_NE(window, nullptr);
  }
  // Runs one frame: input is read first, then scene and window move, then both are drawn. The
  // clock advances last, so everything within a frame sees the same time.
  void Frame() {
    NQ_UpdateInput(kInputUpdateDevices);
    scene.FrameMove();
    if (window) window->FrameMove();
    if (window) window->Render();
    scene.Render();
    clock.ms += 16;
  }
  // Checks the condition before each frame, so one that already holds costs no frame. The limit
  // makes a stuck window fail the test instead of hanging it: 800 frames of 16 ms are 12.8 seconds
  // on the manual clock.
  template <class P>
  bool RunUntil(P pred, uint32_t n = 800) {
    for (uint32_t i = 0; i < n; ++i) {
      if (pred()) return true;
      Frame();
    }
    // One more check, for a condition that the last allowed frame brought about.
    return pred();
  }
  // Only changes the platform's input state. The game sees the new position when the next Frame
  // reads the devices.
  void Cursor(int32_t x, int32_t y) {
    plat::Input().cursorX = x;
    plat::Input().cursorY = y;
  }
  // Holds the button for one full frame and releases it for another, so that both the press and
  // the release are seen. The pointer should have been moved, and a frame run, before the call.
  void Click() {
    plat::Input().buttons[0] = 0x80;
    Frame();
    plat::Input().buttons[0] = 0;
    Frame();
  }
  // Waits for the list's input, clicks a row and waits for the window to
  // take the pick.
  bool PickRow(uint32_t row, uint32_t takenState) {
    // The list pointer is tested first, since the window has no list in some of its states. A
    // click made before the list takes input would have no row to pick.
    if (!RunUntil([&] { return window->List() && window->List()->m_State == kListInput; })) return false;
    ListWindow* l = window->List();
    // Aims 10 units below the top of the row, counted from the first visible one. With nothing
    // scrolled, row 3 lies at m_Y + 3 * m_RowPitch + 10.
    Cursor(int32_t(l->m_X), int32_t(l->m_Y + float(int32_t(row) - l->m_FirstVisible) * l->m_RowPitch + 10));
    // Lets the list see the pointer on the row before the button goes down.
    Frame();
    Click();
    return RunUntil([&] { return window->m_State == takenState; });
  }
  // Answers the scene's confirmation and returns once it has closed. Button 0 goes ahead with the
  // use and button 1 declines it.
  bool Answer(int32_t button) {
    if (!RunUntil([&] { return scene.m_pConfirm && scene.m_pConfirm->State() == kDialogInput; })) return false;
    Button* b = scene.m_pConfirm->DialogButton(uint32_t(button));
    if (!b) return false;
    float x, y, z;
    b->GetPosition(&x, &y, &z);
    // The position is the button's corner, so the pointer is moved 4 units inside it.
    Cursor(int32_t(x) + 4, int32_t(y) + 4);
    Frame();
    Click();
    return RunUntil([&] { return !scene.m_pConfirm->IsOpen(); });
  }
  // Allows 1500 frames, 24 seconds of manual time, since closing can include a result script and
  // another pass.
  bool Closed() { return RunUntil([&] { return window->m_bOpen == 0; }, 1500); }

  // Declared ahead of the services, which are given its address. Members are destroyed in reverse
  // order, so the clock outlives them.
  plat::ManualClock clock;
  kit::SceneServices services;
  SceneBase scene{8};
  GameData data;
  ItemUseWindow* window = nullptr;

private:
  std::unique_ptr<kit::TempDir> m_dir;
};

TEST_F(ItemWindowTest, NothingHeldTellsZeroAndCloses) {
  Open();
  // By state 8 the window has stored the result variable and named the result script, so both can
  // be checked here.
  ASSERT_TRUE(RunUntil([&] { return window->m_State == 8; }));
  EXPECT_EQ(GetScriptVar(kItemResultVar), 0u);
  EXPECT_STREQ(scene.m_szScript, "STResult.bin");
  EXPECT_TRUE(Closed());
  EXPECT_EQ(window->m_State, kItemUseFinished);
  EXPECT_EQ(window->List(), nullptr);
  EXPECT_FALSE(scene.m_pMessage->IsStatusPanelOpen());
}

TEST_F(ItemWindowTest, OneItemAppliesOnceThenTheEmptyPassCloses) {
  Join(data, 0);
  data.chara[0].morale = 10;
  data.items[14] = data.itemsWeekStart[14] = 1;
  Open();
  // State 6 is the confirmation of the picked item.
  ASSERT_TRUE(PickRow(0, 6));
  EXPECT_EQ(window->m_ChosenItem, 14);
  const std::string line = window->ConfirmLine();
  EXPECT_NE(line.find(plat::SJ("を使用します。")), std::string::npos);
  // A search from the end limited to position 0 can only match at the start, so this checks that
  // the line begins with the item's text.
  EXPECT_EQ(line.rfind(GetItemText(14), 0), 0u);
  ASSERT_TRUE(Answer(0));
  ASSERT_TRUE(RunUntil([&] { return window->m_State == 8; }));
  // The variable holds the item number plus one, 14 + 1 = 15, which leaves 0 free to mean that
  // nothing is held.
  EXPECT_EQ(GetScriptVar(kItemResultVar), 15u);
  // The next pass finds nothing, tells 0 and closes.
  ASSERT_TRUE(RunUntil([&] { return window->m_bNoItems == 1; }));
  EXPECT_EQ(data.chara[0].morale, 30);
  EXPECT_EQ(data.items[14], 0u);
  // The earlier wait for m_bNoItems makes sure that this is state 8 of the second pass and not
  // still that of the first.
  ASSERT_TRUE(RunUntil([&] { return window->m_State == 8; }));
  EXPECT_EQ(GetScriptVar(kItemResultVar), 0u);
  EXPECT_TRUE(Closed());
  EXPECT_EQ(data.chara[0].morale, 30);  // applied once
}

TEST_F(ItemWindowTest, AnItemHeldThreeTimesMakesThreeRowsAndNoKeepsTheRow) {
  // Each piece held gets its own row, in item order: 3 + 1 = 4 rows with the ids 5, 5, 5, 9, so
  // row 3 is item 9.
  data.items[5] = data.itemsWeekStart[5] = 3;
  data.items[9] = data.itemsWeekStart[9] = 1;
  Open();
  ASSERT_TRUE(RunUntil([&] { return window->List() != nullptr; }));
  ASSERT_EQ(window->IdCount(), 4u);
  EXPECT_EQ(window->List()->Count(), 4u);
  EXPECT_EQ(window->Ids()[0], 5u);
  EXPECT_EQ(window->Ids()[2], 5u);
  EXPECT_EQ(window->Ids()[3], 9u);
  ASSERT_TRUE(PickRow(3, 6));
  EXPECT_EQ(window->m_ChosenItem, 9);
  ASSERT_TRUE(Answer(1));
  ASSERT_TRUE(RunUntil([&] { return window->m_State == 4; }));
  ASSERT_NE(window->List(), nullptr);
  // After a refusal the list opens at the row picked before, with the old pick cleared to -1, so
  // it does not count as a new choice.
  EXPECT_EQ(window->List()->m_StartRow, 3);
  EXPECT_EQ(window->List()->m_Pick, -1);
  EXPECT_EQ(data.items[9], 1u);
  // Left puts the pointer on the close button; its click closes.
  ASSERT_TRUE(RunUntil([&] { return window->List()->m_State == kListInput; }));
  plat::Input().keys[dik::kLeft] = 0x80;
  Frame();
  // The key is down for a single frame, so it acts once.
  plat::Input().keys[dik::kLeft] = 0;
  float x = 0, y = 0, z = 0;
  window->CloseButton()->GetPosition(&x, &y, &z);
  EXPECT_EQ(plat::Input().cursorX, int32_t(x));
  EXPECT_EQ(plat::Input().cursorY, int32_t(y));
  Frame();
  Click();
  EXPECT_TRUE(Closed());
  EXPECT_EQ(data.items[5], 3u);
}

TEST_F(ItemWindowTest, ACharmWithEveryPartnerMarkedTellsNobodyAndStays) {
  // Indexed by character number minus 2: character 2 is marked by entry 3 and character 9 by entry
  // 29.
  static const uint32_t kMarks[8] = {3, 6, 9, 13, 17, 21, 25, 29};
  // All eight have joined, so only the marks can keep them from being offered.
  for (uint32_t c = 2; c <= 9; ++c) {
    Join(data, c);
    data.events3[kMarks[c - 2]] = 1;
  }
  data.items[31] = data.itemsWeekStart[31] = 1;
  Open();
  ASSERT_TRUE(PickRow(0, 6));
  ASSERT_TRUE(Answer(0));
  ASSERT_TRUE(RunUntil([&] { return window->m_ChosenItem == int32_t(kItemNobody); }));
  ASSERT_TRUE(RunUntil([&] { return window->m_State == 8; }));
  // Plain item 31 would tell 32. The value 33 is that of kItemNobody, which replaced the chosen
  // item, and the piece is kept.
  EXPECT_EQ(GetScriptVar(kItemResultVar), 33u);
  ASSERT_TRUE(RunUntil([&] { return window->m_State == 4; }));
  EXPECT_EQ(data.items[31], 1u);
  EXPECT_EQ(window->IdCount(), 1u);
}

TEST_F(ItemWindowTest, ACharmOnAChosenPartnerRaisesAffection) {
  Join(data, 4);
  data.chara[4].affection = 70;
  // Five bytes, the four letters and the terminator. The name is needed to compare the second
  // confirmation line.
  std::memcpy(data.chara[4].name, "Mira", 5);
  Join(data, 5);
  data.chara[5].currentPartner = 1;  // the partner is not offered
  data.items[31] = data.itemsWeekStart[31] = 1;
  Open();
  ASSERT_TRUE(PickRow(0, 6));
  ASSERT_TRUE(Answer(0));
  // State 15 is the list of partners, shown after the item itself has been confirmed. Only
  // character 4 is left in it.
  ASSERT_TRUE(RunUntil([&] { return window->m_State == 15; }));
  ASSERT_NE(window->List(), nullptr);
  EXPECT_EQ(window->List()->Count(), 1u);
  // State 17 is the second confirmation, which names the partner instead of the item.
  ASSERT_TRUE(PickRow(0, 17));
  EXPECT_EQ(std::string(window->ConfirmLine()), std::string("Mira") + plat::SJ("に使用します。"));
  ASSERT_TRUE(Answer(0));
  // The last piece is gone, so the window may be seen back at its list state or already in its
  // empty pass. Either one shows that the effect is done.
  ASSERT_TRUE(RunUntil([&] { return window->m_State == 4 || window->m_bNoItems; }));
  EXPECT_EQ(data.chara[4].affection, 99);
  EXPECT_EQ(data.items[31], 0u);
  EXPECT_TRUE(Closed());
}

TEST_F(ItemWindowTest, AMissingSceneDialogOrPicturesNeverCrash) {
  // The window made without its pictures still builds and runs its empty pass.
  plat::MakeDirectory("data");
  // Replaces the archive from SetUp before the window is created, so pictures the window asks for
  // now are not in it.
  kit::VltWriter empty;
  ASSERT_TRUE(empty.WriteTo(plat::HostPath("data\\data.vlt")));
  Open();
  EXPECT_TRUE(Closed());
}

}  // namespace
