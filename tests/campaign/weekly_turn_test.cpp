// The weekly turn on the map fixture: scenes destroyed and made anew
// around GameData at chosen phases and sub-steps, as after a battle or a
// load.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "panels/save_load_panel.h"
#include "panels/unit_panel.h"
#include "platform/sjis.h"

#include "campaign/strategy_scene.h"
#include "campaign/turn_rules.h"
#include "scene/confirm_dialog.h"
#include "tests/campaign/scripted_random.h"
#include "tests/kit/map_scene_fixture.h"
#include "ui/button.h"

namespace {

constexpr uint8_t kMovement = uint8_t(MapPhase::kMovement);

// Every draw the first: zero.
using FixedRandom = ScriptedRandom;

// Drives a real scene frame by frame through keys and mouse. The records belong to the fixture and
// outlive the scenes, so a new scene has only them to resume from. Tests wait for a state with
// RunUntil instead of counting frames, which keeps them independent of how long a fade or glide
// takes.
class WeeklyTurnTest : public kit::MapSceneFixture {
protected:
  // A scene made on the records at (phase, subStep), stepped until the
  // map start has handed over.
  void MakeScene(uint8_t phase, uint8_t subStep, uint32_t frames = 400) {
    // The old scene goes before the phase is written, and the new one starts after it, so the new
    // scene finds the wanted phase and sub-step in the records.
    StopScene();
    game.Phase(phase, subStep);
    StartScene(frames);
    // There is no scene to give the source to until StartScene has run, so the frames stepped in
    // there do not use the scripted draws.
    scene->SetTurnRandom(&random);
  }
  // Frames until pred holds (at most n); true when it did.
  template <class P>
  bool RunUntil(P pred, uint32_t n = 600) {
    // The condition is tested before a frame is run, so one that already holds costs no frame, and
    // it is tested once more after the last frame.
    for (uint32_t i = 0; i < n; ++i) {
      if (pred()) return true;
      Frame();
    }
    return pred();
  }
  // Press and release each get a frame, otherwise the scene would not see the key go down at all.
  void Tap(uint8_t dik) {
    Key(dik, true);
    Frame();
    Key(dik, false);
    Frame();
  }
  // Answers an open dialog: 0 yes (or the single button), 1 no.
  bool Answer(int32_t button) {
    if (!RunUntil([&] { return scene->m_pConfirm && scene->m_pConfirm->State() == kDialogInput; })) return false;
    // The buttons of each mode: {yes or the single button, no}.
    static const int32_t kModeButtons[3][2] = {{3, 1}, {2, -1}, {0, 1}};
    // A dialog of mode 1 has a single button, so asking it for no gives -1, a null button and a
    // false return. In mode 0 yes is button 3 and no is 1.
    const int32_t index = kModeButtons[scene->m_pConfirm->m_Mode % 3][button & 1];
    Button* b = index >= 0 ? scene->m_pConfirm->DialogButton(uint32_t(index)) : nullptr;
    if (!b) return false;
    float x, y, z;
    b->GetPosition(&x, &y, &z);
    // Aims a few pixels inside the button and gives the pointer a frame to arrive before the
    // press.
    Mouse(int32_t(x) + 4, int32_t(y) + 4);
    Frame();
    MouseButton(true);
    Frame();
    MouseButton(false);
    return RunUntil([&] { return !scene->m_pConfirm->IsOpen(); });
  }
  uint8_t Phase() const { return game.data.mapState.phase; }
  uint8_t Sub() const { return game.data.mapState.subStep; }
  FixedRandom random;
};

// The id counts only while a request is raised; 0 stands for none, so callers can simply wait for
// a nonzero result.
uint32_t Requested(SceneBase* s) {
  uint32_t request = 0, id = 0;
  s->GetRequest(&request);
  s->GetRequestedScene(&id);
  return request ? id : 0;
}

// Runs an encounter up to its battle request; the hex of the battle.
struct Hex {
  uint8_t x, y;
};

TEST_F(WeeklyTurnTest, BattleHexesOneAfterAnotherAcrossScenesMadeAnew) {
  struct Case {
    const char* what;
    std::vector<Hex> battles;
  } cases[] = {
      {"two battle hexes in a week", {{2, 1}, {5, 4}}},
      {"one in column 11, the scan goes on at column 0 of the next row", {{11, 2}, {0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StopScene();
    game.Reset();
    for (uint32_t i = 0; i < c.battles.size(); ++i) {
      game.OwnUnit(i, c.battles[i].x, c.battles[i].y);
      game.EnemyUnit(i, c.battles[i].x, c.battles[i].y);
    }
    // Carries the sub-step from one scene to the next: 0 for the first, then the 56 at which the
    // scene left for battle. That value tells the new scene to go on with the scan instead of
    // starting it.
    uint8_t sub = 0;
    for (const Hex& h : c.battles) {
      MakeScene(uint8_t(MapPhase::kEncounter), sub);
      ASSERT_TRUE(RunUntil([&] { return Sub() == 13; })) << int(Sub());
      EXPECT_EQ(game.data.mapState.cursorX, h.x);
      EXPECT_EQ(game.data.mapState.cursorY, h.y);
      EXPECT_TRUE(scene->GetHexCell(h.x, h.y)->flags & kLookBlinkColour);
      EXPECT_STREQ(scene->m_pConfirm->Line(0), plat::SJ("敵勢力と遭遇、"));
      EXPECT_STREQ(scene->m_pConfirm->Line(2), plat::SJ("戦闘が発生しました！"));
      ASSERT_TRUE(Answer(0));
      ASSERT_TRUE(RunUntil([&] { return Requested(scene) == 9; }));
      EXPECT_EQ(Sub(), 56);
      // The position of h in the list is also the unit's index, since the units were placed in the
      // same order. The loop must take h by reference for this to work. The request stores the
      // index plus 1.
      const uint32_t unit = uint32_t(&h - c.battles.data());
      EXPECT_EQ(game.data.battle.playerUnits[0], unit + 1);
      EXPECT_EQ(game.data.battle.enemyUnits[0], unit + 1);
      sub = Sub();
    }
    // After the last battle the scan ends and the week goes on.
    MakeScene(uint8_t(MapPhase::kEncounter), sub);
    // No battle was fought here, so both sides still stand on the last hex. The phase can only
    // move on if the scan continues behind it; starting over would find the same battle again.
    ASSERT_TRUE(RunUntil([&] { return Phase() > uint8_t(MapPhase::kEncounter); }));
    EXPECT_EQ(Requested(scene), 0u);
  }
}

TEST_F(WeeklyTurnTest, AQuietWeekRunsFromTheConfirmationToTheWeekEndFade) {
  game.OwnUnit(0, 3, 3);
  MakeScene(kMovement, 0);
  // Sub-step 22 is where the scene waits for the player's moves; 13 is the open confirmation.
  ASSERT_EQ(Sub(), 22);
  Tap(0x1C);  // Enter presses the move button
  ASSERT_TRUE(RunUntil([&] { return Sub() == 13; }));
  EXPECT_STREQ(scene->m_pConfirm->Line(0), plat::SJ("移動実行しますか？"));
  ASSERT_TRUE(Answer(0));
  // The glide, then no battle, no port, no reinforcement: the weekly
  // event and the week end follow without any input.
  ASSERT_TRUE(RunUntil([&] { return Phase() == uint8_t(MapPhase::kWeekEnd) && Sub() >= 71; }, 200));
  EXPECT_EQ(game.data.mapState.week, 1);
  ASSERT_TRUE(RunUntil([&] { return Phase() == kMovement; }, 200));
  // Checked a second time to show that the week end counts the week once, and not again on the way
  // back to movement.
  EXPECT_EQ(game.data.mapState.week, 1);
}

TEST_F(WeeklyTurnTest, NoReselectsThePreviousUnit) {
  game.OwnUnit(0, 3, 3);
  game.OwnUnit(1, 6, 6);
  MakeScene(kMovement, 0);
  ASSERT_EQ(Sub(), 22);
  // The call takes the new unit and the previous one, so the member is updated only after it. The
  // other way round the old selection would be lost.
  scene->SelectUnitOnMap(1, scene->m_SelectedUnit);
  scene->m_SelectedUnit = 1;
  Tap(0x1C);
  ASSERT_TRUE(RunUntil([&] { return Sub() == 13; }));
  EXPECT_EQ(scene->m_SelectedUnit, kNone);
  ASSERT_TRUE(Answer(1));
  ASSERT_TRUE(RunUntil([&] { return Sub() == 22; }));
  EXPECT_EQ(scene->m_SelectedUnit, 1);
  EXPECT_TRUE(scene->GetHexCell(6, 6)->flags & kLookHighlighted);
  // Unit 0 is checked as well, because falling back to the first unit would be the likely wrong
  // result.
  EXPECT_FALSE(scene->GetHexCell(3, 3)->flags & kLookHighlighted);
}

TEST_F(WeeklyTurnTest, ADestinationIsSetOnALitNeighbourOnly) {
  game.OwnUnit(0, 4, 4);
  MakeScene(kMovement, 0);
  ASSERT_EQ(Sub(), 22);
  // Pointer, press and release get a frame each. The offsets put the click inside the cell, away
  // from its top left corner.
  auto clickHex = [&](uint32_t x, uint32_t y) {
    Mouse(int32_t(HexCellLeft(x) + 30), int32_t(HexCellTop(x, y) + 20));
    Frame();
    MouseButton(true);
    Frame();
    MouseButton(false);
    Frame();
  };
  clickHex(4, 6);  // two steps away
  // The clicked hex is in the unit's own column, so only the row could show a wrongly accepted
  // target.
  EXPECT_EQ(game.data.ownUnits[0].targetY, 4);
  uint32_t nx, ny;
  ASSERT_TRUE(HexNeighbour(4, 4, 1, &nx, &ny));
  clickHex(nx, ny);
  EXPECT_EQ(game.data.ownUnits[0].targetX, nx);
  EXPECT_EQ(game.data.ownUnits[0].targetY, ny);
  EXPECT_EQ(game.data.ownUnits[0].lastLink, 1);
  ASSERT_NE(scene->m_Routes[0].pSprite, nullptr);
  EXPECT_TRUE(scene->m_Routes[0].pSprite->IsShown());
  clickHex(4, 4);  // its own hex: it stays
  EXPECT_EQ(game.data.ownUnits[0].lastLink, 0);
  EXPECT_FALSE(scene->m_Targets[0].flags & kLookVisible);
}

TEST_F(WeeklyTurnTest, TheWeekLimitEndsInGameOver) {
  game.OwnUnit(0, 3, 3);
  // The week end raises 9 to 10, which meets the limit. The goal week is set to 50 because a goal
  // of 0 would count as reached and win the stage.
  table.WeekLimit(10).GoalWeek(50);
  game.data.mapState.week = 9;
  MakeScene(uint8_t(MapPhase::kWeekEnd), 0);
  ASSERT_TRUE(RunUntil([&] { return Phase() == uint8_t(MapPhase::kGameOver); }));
  EXPECT_EQ(game.data.mapState.week, 10);
  ASSERT_TRUE(RunUntil([&] { return scene->IsScriptRequested() != 0; }));
  EXPECT_STREQ(scene->m_szScript, "GameOver.bin");
  ASSERT_TRUE(RunUntil([&] { return Requested(scene) == 10; }));
}

TEST_F(WeeklyTurnTest, DamagedSavesResume) {
  game.OwnUnit(0, 3, 3);
  MakeScene(200, 3);  // a phase beyond game over: a new week
  EXPECT_EQ(Phase(), kMovement);
  EXPECT_EQ(Sub(), 22);
  MakeScene(kMovement, 99);  // an unknown sub-step restarts its phase
  EXPECT_EQ(Sub(), 22);
  // Levels start at 1, so 0 is out of range. The enemy phase has to get to its end all the same.
  game.data.mapState.alertLevel = 0;
  MakeScene(uint8_t(MapPhase::kEnemy), 0);
  ASSERT_TRUE(RunUntil([&] { return Phase() != uint8_t(MapPhase::kEnemy); }));
}

TEST_F(WeeklyTurnTest, ALoadAtMovementSubStep22SlidesThePanelInAndResumes) {
  game.OwnUnit(0, 3, 3);
  // No frames are run at the start, so the test can follow the resume from the beginning.
  MakeScene(kMovement, 22, 0);
  ASSERT_TRUE(RunUntil([&] { return Phase() == kMovement; }));
  // Flag 0x400 is clear in a scene made anew: back to the side panel,
  // then straight on to setting moves (no notice).
  ASSERT_TRUE(RunUntil([&] { return Sub() == 22 && (scene->Flags() & kMapPlayerActs); }, 200));
  EXPECT_NE(scene->m_pSideMenu, nullptr);
  EXPECT_EQ(scene->m_MessageState, 0);
}

// ---- Side commands ----

TEST_F(WeeklyTurnTest, SaveDuringTheMoveConfirmationAsksAgain) {
  game.OwnUnit(0, 3, 3);
  MakeScene(kMovement, 0);
  Tap(0x1C);
  ASSERT_TRUE(RunUntil([&] { return Sub() == 13 && scene->m_pConfirm->State() == kDialogInput; }));
  std::vector<std::string> music;
  // Notes a track only when it differs from the last one, so the list holds the changes and not
  // one entry per frame.
  auto note = [&] {
    if (music.empty() || music.back() != scene->m_szMusic) music.push_back(scene->m_szMusic);
  };
  note();
  // Not done with Tap, which would run a second frame before the checks: they look at the state
  // right after the frame that takes the key.
  Key(0x40, true);  // F6
  Frame();
  Key(0x40, false);
  EXPECT_TRUE(scene->Flags() & kMapCommandBusy);
  // With the sub-step back at 12 the scene opens the dialog afresh once the command is over, which
  // the last wait below relies on.
  EXPECT_EQ(Sub(), 12) << "the confirmation is stepped back";
  EXPECT_TRUE(scene->Flags() & kMapBlinkFrozen);
  for (uint32_t i = 0; i < 400 && (scene->Flags() & kMapCommandBusy); ++i) {
    Frame();
    note();
    if (scene->m_pSaveLoad && scene->m_pSaveLoad->IsOpen()) scene->m_pSaveLoad->m_bOpen = 0;  // closed by the player
  }
  EXPECT_FALSE(scene->Flags() & kMapCommandBusy);
  EXPECT_FALSE(scene->Flags() & kMapBlinkFrozen);
  ASSERT_GE(music.size(), 2u);
  // The last two entries are the change made for the save panel and the return to the map's own
  // track.
  EXPECT_EQ(music[music.size() - 2], "bgm\\03.wav");
  EXPECT_EQ(music.back(), "bgm\\02.wav");
  ASSERT_TRUE(RunUntil([&] { return Sub() == 13 && scene->m_pConfirm->IsOpen(); }));
  EXPECT_EQ(scene->m_Buttons[1].pButton->m_State, kButtonReady);
}

TEST_F(WeeklyTurnTest, ItemsWithTheOrganisationButtonInert) {
  game.OwnUnit(0, 3, 3);
  MakeScene(kMovement, 0);
  scene->SelectUnitOnMap(kNone, scene->m_SelectedUnit);
  scene->m_SelectedUnit = kNone;
  // The selection was changed by hand, so the buttons have to be brought into line by hand too.
  // Without a selected unit the organisation button goes inert.
  scene->SetSideCommandButtons(0);
  EXPECT_EQ(scene->m_Buttons[2].pButton->m_State, kButtonInert);
  Tap(0x3D);  // F3: nothing
  EXPECT_FALSE(scene->Flags() & kMapCommandBusy);
  Key(0x41, true);  // F7
  Frame();
  Key(0x41, false);
  EXPECT_TRUE(scene->Flags() & kMapCommandBusy);
  ASSERT_TRUE(RunUntil([&] { return !(scene->Flags() & kMapCommandBusy); }));
  EXPECT_EQ(scene->m_Buttons[3].pButton->m_State, kButtonReady);
  // The command has to restore the buttons by the current selection. Simply switching them all on
  // at the end would wrongly wake this one.
  EXPECT_EQ(scene->m_Buttons[2].pButton->m_State, kButtonInert);
  EXPECT_EQ(scene->m_Buttons[0].pButton->m_State, kButtonReady) << "the move button is given back";
}

TEST_F(WeeklyTurnTest, BriefingRestoresTheViewWithoutFreezingTheBlink) {
  game.OwnUnit(0, 3, 3);
  MakeScene(kMovement, 0);
  // Taken before the briefing, as are the music and the shown panel, so that the state afterwards
  // can be compared with it.
  const uint8_t selected = scene->m_SelectedUnit;
  game.Facility(0, 8, 8, 1);
  scene->m_Settings.sceneFlags |= kMapPanelsKept;  // panels stay up away from the pointer
  scene->ShowFacilityPanel(0, 1);
  const std::string music = scene->m_szMusic;
  Key(0x42, true);  // F8
  Frame();
  Key(0x42, false);
  EXPECT_TRUE(scene->Flags() & kMapBriefingPanel);
  EXPECT_FALSE(scene->Flags() & kMapBlinkFrozen);
  // The briefing view comes up some frames after the key, so the hidden panel can be checked only
  // once this flag is set.
  ASSERT_TRUE(RunUntil([&] { return (scene->Flags() & kMapBriefingView) != 0; }));
  EXPECT_EQ(scene->m_bFacilityPanelShown[0], 0u) << "hidden over the briefing";
  ASSERT_TRUE(RunUntil([&] { return !(scene->Flags() & kMapCommandBusy); }));
  EXPECT_FALSE(scene->Flags() & kMapBriefingView);
  EXPECT_EQ(scene->m_SelectedUnit, selected);
  if (scene->m_pUnitPanel) {
    EXPECT_EQ(scene->m_pUnitPanel->m_Selected, int32_t(selected));
  }
  EXPECT_EQ(scene->m_bFacilityPanelShown[0], 1u) << "shown again after it";
  EXPECT_EQ(scene->m_szMusic, music) << "the briefing keeps the music";
}

// ---- Opening and ending ----

TEST_F(WeeklyTurnTest, AnOpeningWithoutItsTableStillRunsToTheFirstWeek) {
  game.OwnUnit(0, 3, 3);
  game.data.stage = 3;  // no table for it in the installation
  // The start hex (2, 5) differs from the unit's (3, 3), so the position below shows that the
  // opening placed the unit even without a table.
  game.data.mapState.startX = 2;
  game.data.mapState.startY = 5;
  MakeScene(uint8_t(MapPhase::kOpening), 0, 900);
  EXPECT_EQ(Phase(), kMovement);
  EXPECT_EQ(game.data.ownUnits[0].hexX, 2);
  EXPECT_EQ(game.data.ownUnits[0].hexY, 5);
}

// The next stage decides, not the current one: stages 5 and 6 both have a next stage of 0, and
// both ask for scene 11 and keep their number. Stage 1 has a next stage, so it moves on to 2 and
// asks for scene 6.
TEST_F(WeeklyTurnTest, TheEndingLeadsToTheSaveSceneOrTheCampaignEnding) {
  struct Case {
    uint8_t stage, next;
    uint32_t scene;
    uint8_t stageAfter;
  } cases[] = {{1, 2, 6, 2}, {6, 0, 11, 6}, {5, 0, 11, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.stage));
    // The scene works on the same records, so it is stopped before they are reset.
    StopScene();
    game.Reset();
    game.data.stage = c.stage;
    game.data.nextStage = c.next;
    game.Phase(uint8_t(MapPhase::kEnding), 0);
    WriteInstallation();
    scene = static_cast<StrategyScene*>(CreateStrategyScene(8));
    // The records and the class table have to be in place before the services start the scene two
    // lines on.
    scene->SetGameData(&game.data);
    scene->SetClassTable(&tables);
    ASSERT_EQ(services.StartScene(*scene), 0u);
    SetUiScene(scene);
    ASSERT_TRUE(RunUntil([&] { return Requested(scene) != 0; }));
    EXPECT_EQ(Requested(scene), c.scene);
    EXPECT_EQ(game.data.stage, c.stageAfter);
    EXPECT_EQ(Phase(), 0);
  }
}

}  // namespace
