// The supply phase on the map fixture: the level chosen on the supply
// panel, the transfer over frames, the refill question, the enemy side,
// a scene made anew in the middle and side commands during the question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/item_use_window.h"
#include "campaign/strategy_scene.h"
#include "panels/save_load_panel.h"
#include "panels/unit_panel.h"
#include "platform/sjis.h"
#include "scene/confirm_dialog.h"
#include "script/message_window.h"
#include "tests/campaign/scripted_random.h"
#include "tests/kit/map_scene_fixture.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/saveload_members.h"
#include "tests/kit/vlt_writer.h"
#include "ui/button.h"
#include "ui/list_window.h"
#include "ui/slide_panel.h"

namespace {

constexpr uint8_t kSupply = uint8_t(MapPhase::kSupply);

// Every draw the first: zero.
using FirstRandom = ScriptedRandom;

class SupplyPhaseTest : public kit::MapSceneFixture {
protected:
  // Unit 0 at (2, 2): ship 0 at half strength, ship 1 a supply ship with
  // room in its attack-material hold; the player's facility there with
  // stock. An enemy unit at (9, 9) short and carrying.
  void SetUpMap() {
    UnitRecord& u = game.OwnUnit(0, 2, 2, {100, 100});
    ShipData& a = game.data.ownShips[u.ships[0]];
    ShipData& b = game.data.ownShips[u.ships[1]];
    a.stats.strength = {50, 100};
    b.stats.strength = {100, 100};
    b.stats.cargo[0] = {100, 1000};
    b.stats.cargo[1] = {0, 101};
    FacilityRecord& f = game.Facility(0, 2, 2, 1);
    f.stats.cargo[1] = {500, 1000};
    UnitRecord& e = game.EnemyUnit(0, 9, 9, {100});
    ShipData& es = game.data.enemyShips[e.ships[0]];
    es.stats.strength = {10, 100};
    es.stats.cargo[0] = {500, 500};
  }
  void MakeScene(uint8_t subStep) {
    StopScene();
    game.Phase(kSupply, subStep);
    StartScene();
    scene->SetTurnRandom(&random);
  }
  template <class P>
  bool RunUntil(P pred, uint32_t n = 900) {
    for (uint32_t i = 0; i < n; ++i) {
      if (pred()) return true;
      Frame();
    }
    return pred();
  }
  uint8_t Sub() const { return game.data.mapState.subStep; }
  uint8_t Phase() const { return game.data.mapState.phase; }
  // Reads the phase notice standing at sub-step `at`.
  bool ReadNotice(uint8_t at) {
    if (!RunUntil([&] { return Sub() == at; })) return false;
    for (uint32_t i = 0; i < 400 && Sub() == at; ++i) {
      Key(0x1C, (i & 1) == 0);
      Frame();
    }
    Key(0x1C, false);
    return Sub() != at;
  }
  void ClickAt(float x, float y) {
    Mouse(int32_t(x) + 2, int32_t(y) + 2);
    Frame();
    MouseButton(true);
    Frame();
    MouseButton(false);
    Frame();
  }
  bool ClickLevel(uint32_t level) {
    Button* b = scene->m_Buttons[kFirstSupplyButton + level].pButton;
    if (!RunUntil([&] { return Sub() == 61 && b->m_State == kButtonReady && !scene->IsSidePanelBusy(); }))
      return false;
    float x = 0, y = 0, z = 0;
    b->GetPosition(&x, &y, &z);
    ClickAt(x, y);
    return Sub() == 62 || Sub() == 63;
  }
  bool Answer(int32_t button) {
    if (!RunUntil([&] { return scene->m_pConfirm && scene->m_pConfirm->State() == kDialogInput; })) return false;
    Button* b = scene->m_pConfirm->DialogButton(uint32_t(button));
    if (!b) return false;
    float x, y, z;
    b->GetPosition(&x, &y, &z);
    ClickAt(x, y);
    return RunUntil([&] { return !scene->m_pConfirm->IsOpen(); });
  }
  // The save panel's pictures beside the map's, for a save command.
  void AddSaveLoadPictures() {
    kit::VltWriter data;
    data.Add("sys\\strategy.png", kit::SolidPng(1024, 512, 0xFF406080));
    data.Add("bg\\bg000.png", kit::SolidPng(800, 600, 0xFF101020));
    kit::AddSaveLoadMembers(data);
    ASSERT_TRUE(data.WriteTo(plat::HostPath("data\\data.vlt")));
  }
  float MarkerY() {
    float x = 0, y = 0, z = 0;
    scene->m_SupplyMarker.pSprite->GetPosition(&x, &y, &z);
    return y;
  }
  ShipData& Own(uint32_t slot) { return game.data.ownShips[game.data.ownUnits[0].ships[slot]]; }
  ShipData& Enemy() { return game.data.enemyShips[game.data.enemyUnits[0].ships[0]]; }
  bool HexBlinks(uint32_t x, uint32_t y) { return (scene->GetHexCell(x, y)->flags & kLookBlinkColour) != 0; }

  FirstRandom random;
};

TEST_F(SupplyPhaseTest, LevelOneSuppliesOverFramesThenTheRefill) {
  SetUpMap();
  MakeScene(0);
  ASSERT_TRUE(RunUntil([&] { return Sub() >= 36 && Sub() <= 59; }));
  // The search at level 0 marks what could be supplied.
  EXPECT_TRUE(HexBlinks(2, 2));
  EXPECT_EQ(scene->m_pUnitPanel->Slot(0).state, kUnitSlotFlashing);
  EXPECT_TRUE(scene->m_bFacilityPanelShown[0]);
  EXPECT_EQ(scene->m_SelectedUnit, 0);
  ASSERT_TRUE(ReadNotice(59));
  EXPECT_STREQ(scene->m_szNotice[0], plat::SJ("補給の設定を行って下さい。"));
  // The marker stands on the stored level's button (0 after the stage start).
  float mx, my, mz, bx, by;
  scene->m_SupplyMarker.pSprite->GetPosition(&mx, &my, &mz);
  scene->GetSupplyButtonPosition(0, &bx, &by);
  EXPECT_FLOAT_EQ(my, by);
  EXPECT_FLOAT_EQ(mz, 0.113f);
  EXPECT_TRUE(scene->m_SupplyMarker.pSprite->IsShown());

  ASSERT_TRUE(ClickLevel(1));
  EXPECT_EQ(game.data.mapState.supplyLevel, 1);
  Frame();
  scene->m_SupplyMarker.pSprite->GetPosition(&mx, &my, &mz);
  scene->GetSupplyButtonPosition(1, &bx, &by);
  EXPECT_LT(my, by);  // still sliding down to it
  ASSERT_TRUE(RunUntil([&] { return Sub() == 13; }));
  scene->m_SupplyMarker.pSprite->GetPosition(&mx, &my, &mz);
  EXPECT_FLOAT_EQ(my, by);
  EXPECT_STREQ(scene->m_pConfirm->Line(0), plat::SJ("この設定で補給を行います。"));
  ASSERT_TRUE(Answer(0));
  ASSERT_TRUE(ReadNotice(17));
  EXPECT_STREQ(scene->m_szNotice[0], plat::SJ("補給を実行します。"));
  // A unit a frame: the unit panel's gauge grows with it.
  ASSERT_TRUE(RunUntil([&] { return Own(0).stats.strength.cur > 50; }));
  const float gauge = scene->m_pUnitPanel->Slot(0).strength;
  Frames(10);
  EXPECT_GT(Own(0).stats.strength.cur, 55);
  EXPECT_GT(scene->m_pUnitPanel->Slot(0).strength, gauge);
  ASSERT_TRUE(RunUntil([&] { return Sub() == 15; }, 2000));
  EXPECT_EQ(Own(0).stats.strength.cur, 100);
  EXPECT_EQ(Own(1).stats.cargo[0].cur, 50);
  EXPECT_STREQ(scene->m_pConfirm->Line(0), plat::SJ("施設から補給艦に、資材を補充します。"));
  EXPECT_EQ(scene->m_pUnitPanel->Slot(0).state, kUnitSlotFlashing) << "a hold to fill";
  ASSERT_TRUE(Answer(0));
  ASSERT_TRUE(RunUntil([&] { return Phase() != kSupply; }, 2000));
  EXPECT_EQ(scene->m_pUnitPanel->Slot(0).state, kUnitSlotNormal);
  EXPECT_FALSE(HexBlinks(2, 2));
  EXPECT_EQ(Own(1).stats.cargo[1].cur, 50);  // half its hold of 101
  EXPECT_EQ(game.data.facilities[0].stats.cargo[1].cur, 450);
  EXPECT_EQ(Enemy().stats.strength.cur, 60);
  EXPECT_EQ(game.data.mapState.supplyLevel, 1);
  EXPECT_FALSE(scene->m_Buttons[kFirstSupplyButton].pButton->m_bVisible);
}

TEST_F(SupplyPhaseTest, NoToTheRefillSkipsItAndTheEnemyIsStillServed) {
  SetUpMap();
  // The enemy's refill too: a facility of theirs beside a hold with room.
  Enemy().stats.cargo[2] = {0, 40};
  FacilityRecord& ef = game.Facility(1, 9, 9, 0);
  ef.stats.cargo[2] = {100, 100};
  Own(0).stats.strength = {100, 100};  // nothing to supply: straight to the refill
  MakeScene(0);
  ASSERT_TRUE(RunUntil([&] { return Sub() == 15; }));
  // The refill's hex and the unit with a hold to fill flash meanwhile.
  EXPECT_TRUE(HexBlinks(2, 2));
  EXPECT_EQ(scene->m_pUnitPanel->Slot(0).state, kUnitSlotFlashing);
  EXPECT_TRUE(scene->m_bFacilityPanelShown[0]);
  ASSERT_TRUE(Answer(1));
  ASSERT_TRUE(RunUntil([&] { return Phase() != kSupply; }));
  EXPECT_EQ(scene->m_pUnitPanel->Slot(0).state, kUnitSlotNormal);
  EXPECT_EQ(Own(1).stats.cargo[1].cur, 0);
  EXPECT_EQ(game.data.facilities[0].stats.cargo[1].cur, 500);
  EXPECT_EQ(Enemy().stats.strength.cur, 60);
  EXPECT_EQ(Enemy().stats.cargo[2].cur, 20);
  EXPECT_FALSE(HexBlinks(2, 2));
}

TEST_F(SupplyPhaseTest, LevelThreeEndsAfterTheTransfersWait) {
  SetUpMap();
  MakeScene(0);
  ASSERT_TRUE(ReadNotice(59));
  ASSERT_TRUE(ClickLevel(3));
  ASSERT_TRUE(Answer(0));
  ASSERT_TRUE(RunUntil([&] { return Sub() == 64; }, 2));
  const uint32_t start = clock.ms;
  ASSERT_TRUE(RunUntil([&] { return Sub() != 64; }));
  EXPECT_GE(clock.ms - start, 1000u);
  EXPECT_LT(clock.ms - start, 1100u);
  EXPECT_EQ(Own(0).stats.strength.cur, 50);  // nobody is served at level 3
  EXPECT_EQ(game.data.mapState.supplyLevel, 3);
}

TEST_F(SupplyPhaseTest, ASceneMadeAnewWhileChoosingSearchesAgain) {
  SetUpMap();
  game.data.mapState.supplyLevel = 2;
  MakeScene(61);
  ASSERT_TRUE(RunUntil([&] { return Sub() == 59; }));
  EXPECT_TRUE(HexBlinks(2, 2));
  EXPECT_EQ(scene->m_pUnitPanel->Slot(0).state, kUnitSlotFlashing);
  EXPECT_EQ(scene->m_SupplyCells.count, 1u);
  // A stored 1 and a damaged level come back the same way.
  game.data.mapState.supplyLevel = 9;
  MakeScene(1);
  ASSERT_TRUE(RunUntil([&] { return Sub() == 59; }));
  EXPECT_EQ(game.data.mapState.supplyLevel, 3);
}

TEST_F(SupplyPhaseTest, ASideCommandDuringTheQuestionAsksItAgain) {
  SetUpMap();
  MakeScene(0);
  ASSERT_TRUE(ReadNotice(59));
  ASSERT_TRUE(ClickLevel(2));
  ASSERT_TRUE(RunUntil([&] { return Sub() == 13 && scene->m_pConfirm->State() == kDialogInput; }));
  // F7: the dialog is cancelled, the panel slides out with its marker,
  // the item window (nothing held) runs and closes, the panel comes back.
  Key(0x41, true);
  Frame();
  Key(0x41, false);
  ASSERT_TRUE(RunUntil([&] { return scene->m_pItemWindow != nullptr; }));
  EXPECT_EQ(Sub(), 12);
  EXPECT_FALSE(scene->m_bSidePanelOut);
  EXPECT_TRUE(scene->m_SupplyMarker.flags & kLookHidden);
  ASSERT_TRUE(RunUntil([&] { return scene->m_pItemWindow == nullptr; }, 1500));
  ASSERT_TRUE(RunUntil([&] { return scene->m_SideState == 0; }));
  EXPECT_TRUE(scene->m_bSidePanelOut);
  EXPECT_FALSE(scene->m_SupplyMarker.flags & kLookHidden);
  ASSERT_TRUE(RunUntil([&] { return Sub() == 13 && scene->m_pConfirm->IsOpen(); }));
  EXPECT_STREQ(scene->m_pConfirm->Line(0), plat::SJ("この設定で補給を行います。"));
}

TEST_F(SupplyPhaseTest, ASaveDuringTheQuestionSlidesThePanelOutAndBackAndAsksAgain) {
  SetUpMap();
  MakeScene(0);
  AddSaveLoadPictures();
  ASSERT_TRUE(ReadNotice(59));
  ASSERT_TRUE(ClickLevel(1));
  ASSERT_TRUE(RunUntil([&] { return Sub() == 13 && scene->m_pConfirm->State() == kDialogInput; }));
  float bx = 0, by = 0;
  scene->GetSupplyButtonPosition(1, &bx, &by);
  ASSERT_FLOAT_EQ(MarkerY(), by);
  std::vector<std::string> music{scene->m_szMusic};
  auto note = [&] {
    if (music.back() != scene->m_szMusic) music.push_back(scene->m_szMusic);
  };
  // F6: the question is cancelled and stepped back, the panel slides out
  // with its marker, the save panel opens over the save music.
  Key(0x40, true);
  Frame();
  Key(0x40, false);
  EXPECT_EQ(Sub(), 12);
  EXPECT_TRUE(scene->Flags() & kMapSavePanel);
  ASSERT_TRUE(RunUntil([&] {
    note();
    SaveLoadPanel* p = scene->m_pSaveLoad;
    return p && p->m_State == 7 && p->List() && p->List()->m_State == kListInput;
  }));
  EXPECT_FALSE(scene->m_pConfirm->IsOpen());
  EXPECT_FALSE(scene->m_bSidePanelOut);
  EXPECT_TRUE(scene->m_SupplyMarker.flags & kLookHidden);
  EXPECT_FALSE(scene->m_SupplyMarker.pSprite->IsShown());
  EXPECT_EQ(music.back(), "bgm\\03.wav");
  EXPECT_EQ(Sub(), 12) << "the phase stands still while the command runs";
  // Esc in the slot list closes the panel; the map music, the panel and
  // its marker come back, and the question is asked again.
  Key(0x01, true);
  Frame();
  Key(0x01, false);
  ASSERT_TRUE(RunUntil([&] {
    note();
    return scene->m_pSaveLoad == nullptr;
  }));
  EXPECT_FALSE(scene->Flags() & kMapSavePanel);
  ASSERT_TRUE(RunUntil([&] {
    note();
    return scene->m_SideState == 0;
  }));
  EXPECT_EQ(music.back(), "bgm\\02.wav");
  EXPECT_TRUE(scene->m_bSidePanelOut);
  EXPECT_FALSE(scene->m_SupplyMarker.flags & kLookHidden);
  Frame();
  EXPECT_TRUE(scene->m_SupplyMarker.pSprite->IsShown());
  EXPECT_FLOAT_EQ(MarkerY(), by) << "still on level 1's button";
  ASSERT_TRUE(RunUntil([&] { return Sub() == 13 && scene->m_pConfirm->State() == kDialogInput; }));
  EXPECT_STREQ(scene->m_pConfirm->Line(0), plat::SJ("この設定で補給を行います。"));
  EXPECT_EQ(game.data.mapState.supplyLevel, 1);
  // The answer given now goes on as before the command.
  ASSERT_TRUE(Answer(0));
  ASSERT_TRUE(ReadNotice(17));
  ASSERT_TRUE(RunUntil([&] { return Sub() == 15; }, 2000));
  EXPECT_EQ(Own(0).stats.strength.cur, 100);
}

TEST_F(SupplyPhaseTest, TheSideCommandsRestWhileTheSupplyIsCarriedOut) {
  SetUpMap();
  MakeScene(0);
  ASSERT_TRUE(ReadNotice(59));
  ASSERT_TRUE(ClickLevel(1));
  ASSERT_TRUE(Answer(0));
  // "補給を実行します。" waits for the player: F6 and F7 open nothing.
  ASSERT_TRUE(RunUntil([&] { return Sub() == 17 && scene->m_MessageState == 22; }));
  for (uint8_t key : {uint8_t(0x40), uint8_t(0x41)}) {
    Key(key, true);
    Frame();
    Key(key, false);
    Frames(20);
    EXPECT_FALSE(scene->Flags() & kMapCommandBusy) << int(key);
    EXPECT_EQ(scene->m_pSaveLoad, nullptr);
    EXPECT_EQ(scene->m_pItemWindow, nullptr);
    EXPECT_EQ(Sub(), 17);
  }
  EXPECT_STREQ(scene->m_pMessage->GetLine(0).text, plat::SJ("補給を実行します。"));
  ASSERT_TRUE(ReadNotice(17));
  // Nor during the transfer; the buttons come back for the refill question.
  ASSERT_TRUE(RunUntil([&] { return Own(0).stats.strength.cur > 60; }));
  Key(0x40, true);
  Frame();
  Key(0x40, false);
  Frame();
  EXPECT_FALSE(scene->Flags() & kMapCommandBusy);
  ASSERT_TRUE(RunUntil([&] { return Sub() == 15; }, 2000));
  EXPECT_EQ(Own(0).stats.strength.cur, 100);
  EXPECT_EQ(scene->m_Buttons[1].pButton->m_State, kButtonReady) << "save, for the refill question";
}

}  // namespace
