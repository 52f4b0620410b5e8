// The fleet organisation screen on the sample's pictures and a recording
// device: the pause under the system menu, the picture set, the slot
// highlights, the drag, and the rename and badge panel's records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "campaign/fleet_organizer.h"
#include "gamedata/game_data_access.h"
#include "gamedata/game_settings.h"
#include "platform/file_chooser.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "scene/confirm_dialog.h"
#include "scene/scene_base.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/scene_services.h"
#include "tests/kit/temp_dir.h"
#include "ui/button.h"
#include "ui/list_window.h"
#include "ui/soft_keyboard.h"
#include "ui/system_menu.h"
#include "ui/ui_context.h"

namespace {

// Runs the whole organiser against a zeroed game record with a small roster, a scene, a system
// menu and a confirm dialog. Frame advances the clock, then the input, the dialog and the
// organiser, and the other helpers build clicks and answers out of it. Tests write the shared
// platform input state, or set the organiser's phase and step fields to skip ahead, and then read
// back sprites, the plan and the game record. Slot edits stay in the organiser's plan, while the
// rename and badge panel writes to the unit or ship record once its question is answered.
class FleetScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* sample = std::getenv("VARROW_SAMPLE_DIR");
    ASSERT_TRUE(sample);
    ASSERT_TRUE(base.CopyFrom(sample));
    kit::RemoveTree(base / "save");  // a clean save folder
    kit::SceneServices::Options o;
    o.quads = 4096;
    o.textures = 256;
    ASSERT_TRUE(services.Start(o));
    std::memset(d.get(), 0, sizeof *d);
    // Zero is a meaningful value in these records: it would mark a character as joined and put
    // ship 0 into every slot. The empty roster therefore has to be written out after the memset.
    for (auto& c : d->chara) c.notJoined = 1;
    for (auto& u : d->ownUnits) std::memset(u.ships, kNone, sizeof u.ships);
    for (auto& s : d->ownShips) {
      s.absent = 1;
      s.captain = kNone;
    }
    // Characters 0, 2, 3; ships 0..3 (classes 4, 0, 6, 9).
    for (uint32_t c : {0u, 2u, 3u}) d->chara[c].notJoined = 0;
    const uint8_t classes[4] = {4, 0, 6, 9};
    for (uint32_t i = 0; i < 4; ++i) {
      d->ownShips[i].absent = 0;
      d->ownShips[i].stats.classIndex = classes[i];
      std::snprintf(d->ownShips[i].name, kNameSize, "SHIP%u", i);
    }
    for (uint32_t u = 0; u < kOwnUnitCount; ++u) std::snprintf(d->ownUnits[u].name, kNameSize, "UNIT%u", u);
    // Unit 0 is the one the tests look at: slot 1 has ship 0 with character 0 as captain, slot 3
    // has ship 3 without a captain, and the other slots are empty.
    d->ownUnits[0].ships[1] = 0;
    d->ownShips[0].captain = 0;
    d->ownUnits[0].ships[3] = 3;  // a class row without an icon
    BindGameData(d.get());
    scene.m_pGraph = services.graph;
    scene.m_pGameData = d.get();
    scene.m_pSystemMenu = CreateSystemMenu(services.graph);
    ASSERT_NE(scene.m_pSystemMenu, nullptr);
    scene.m_pSystemMenu->SetSettings(&settings);
    scene.m_pConfirm = CreateConfirmDialog(services.graph);
    ASSERT_NE(scene.m_pConfirm, nullptr);
    SetUiScene(&scene);
    // The chooser's answers live outside the fixture, so one left over from an earlier test could
    // be taken by this one.
    plat::ClearChooserAnswers();
    fleet = CreateFleetOrganizer(services.graph, &scene, d.get());
    ASSERT_NE(fleet, nullptr);
  }
  // The organiser goes first, while the scene, dialog and menu it was working with still exist.
  // The input state is global and is reset so that a held key or button does not reach the next
  // test.
  void TearDown() override {
    DestroyFleetOrganizer(fleet);
    SetUiScene(nullptr);
    DestroyConfirmDialog(scene.m_pConfirm);
    scene.m_pConfirm = nullptr;
    DestroySystemMenu(scene.m_pSystemMenu);
    scene.m_pSystemMenu = nullptr;
    BindGameData(nullptr);
    plat::Input() = plat::InputState{};
  }

  // The dialog moves before the organiser, so an answer completed in a frame is already there when
  // the organiser runs in that same frame.
  void Frame(uint32_t ms = 17) {
    services.Clock().ms += ms;
    NQ_UpdateInput(kInputUpdateDevices);
    scene.m_pConfirm->FrameMove();
    fleet->FrameMove();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Cursor(int x, int y) {
    plat::Input().cursorX = x;
    plat::Input().cursorY = y;
  }
  void Mouse(bool down) { plat::Input().buttons[0] = down ? 0x80 : 0; }
  // The pointer gets a frame of its own before the press so that the hover is settled, and the
  // release gets one so that the next click counts as a new press.
  void Click(int x, int y) {
    Cursor(x, y);
    Frame();
    Mouse(true);
    Frame();
    Mouse(false);
    Frame();
  }
  // Answers an open question with its first button (yes / OK).
  void AnswerFirst() {
    // The waits are bounded, so a question that does not open or close shows up as a failed
    // expectation in the test instead of a hang.
    for (int i = 0; i < 60 && scene.m_pConfirm->State() < 5; ++i) Frame();
    for (int i = 0; i < 2; ++i) {  // Left: onto the buttons, then onto the first
      plat::Input().keys[0xCB] = 0x80;
      Frame();
      // The key is released for a frame in between, so that the second Left is a fresh press and
      // not a held key.
      plat::Input().keys[0xCB] = 0;
      Frame();
    }
    Mouse(true);
    Frame();
    Mouse(false);
    for (int i = 0; i < 120 && scene.m_pConfirm->IsOpen(); ++i) Frame();
  }
  // Skips the intro by entering the main phase at its first step, then gives it two frames before
  // a test acts on it.
  void ToMain() {
    fleet->m_Phase = FleetOrganizer::kPhaseMain;
    fleet->m_Step = 0;
    Frames(2);
  }
  static float UvOf(Sprite* s);

  kit::TempDir base{kit::TempDir::AsBase};
  kit::SceneServices services;
  std::unique_ptr<GameData> d = std::make_unique<GameData>();
  SceneBase scene{8};
  // Setting 0 starts at 0, which selects picture set 0; the picture set test changes it while the
  // screen is running.
  GameSettings settings{{0, 0, 1, 1}, -1};
  FleetOrganizer* fleet = nullptr;
};

// The organiser's own look choice is what matters, so it is read as the
// sprite stores it rather than back from the device.
float FleetScreenTest::UvOf(Sprite* s) { return s->UV()[0]; }

TEST_F(FleetScreenTest, SystemMenuOpenFreezesEverything) {
  scene.m_pSystemMenu->m_bOpen = 1;
  // One frame is enough to leave step 0 once the menu is closed, as the end of this test shows, so
  // thirty frames without a change mean a real stop.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(fleet->m_Phase, FleetOrganizer::kPhaseIntro);
  EXPECT_EQ(fleet->m_Step, 0);
  EXPECT_EQ(scene.QueuedTextCount(), 0u);  // not even the unit name
  scene.m_pSystemMenu->m_bOpen = 0;
  Frame();
  EXPECT_EQ(fleet->m_Step, 1);
}

TEST_F(FleetScreenTest, ClassIconsAndPictureSetFollowTheData) {
  ToMain();
  // The icons are indexed by slot. Ship 3 in slot 3 has class 9, past the last class row with an
  // icon, so its sprite stays hidden although the slot is filled.
  EXPECT_TRUE(fleet->GetSprite(FleetOrganizer::kSprClassIcon + 1)->IsShown());   // class 4
  EXPECT_FALSE(fleet->GetSprite(FleetOrganizer::kSprClassIcon + 3)->IsShown());  // class row 9: none
  EXPECT_FALSE(fleet->GetSprite(FleetOrganizer::kSprClassIcon + 0)->IsShown());  // no ship
  // Tab 0 selected in set 0; setting 0 switched: set 1 from the next frame.
  auto tab = [&](uint32_t k, uint32_t i) { return fleet->GetSprite(FleetOrganizer::kSprUnitTab + 4 * k + i)->IsShown(); };
  EXPECT_TRUE(tab(0, 1));
  EXPECT_FALSE(tab(0, 0));
  EXPECT_TRUE(tab(1, 0));
  EXPECT_FALSE(tab(1, 2));
  EXPECT_TRUE(fleet->GetSprite(FleetOrganizer::kSprHeader)->IsShown());
  settings.setting[0] = 1;
  Frame();
  EXPECT_TRUE(tab(0, 3));
  EXPECT_FALSE(tab(0, 1));
  EXPECT_TRUE(tab(1, 2));
  EXPECT_FALSE(tab(1, 0));
  EXPECT_TRUE(fleet->GetSprite(FleetOrganizer::kSprHeaderAlt)->IsShown());
  EXPECT_FALSE(fleet->GetSprite(FleetOrganizer::kSprHeader)->IsShown());
}

TEST_F(FleetScreenTest, HighlightsFollowCursorAndHover) {
  ToMain();
  Point2 lit[4], plain[4];
  ASSERT_TRUE(GetFleetAtlasRect(kFleetSlotFrameLit, 1024, 512, nullptr, nullptr, lit));
  ASSERT_TRUE(GetFleetAtlasRect(kFleetSlotFrame, 1024, 512, nullptr, nullptr, plain));
  // Collects the frames now showing the lit look, recognised by the left texture coordinate of the
  // sprite's first corner.
  auto litFrames = [&] {
    std::vector<int> out;
    for (uint32_t k = 0; k < 6; ++k)
      if (UvOf(fleet->GetSprite(FleetOrganizer::kSprSlotFrame + k)) == lit[0].x) out.push_back(int(k));
    return out;
  };
  // The mouse on slot 4's ship half lights slot 4's frame (slot cursor).
  Cursor(600, 302 + 100);
  Frame();
  EXPECT_EQ(litFrames(), std::vector<int>{4});
  // The mouse on formation frame 2 lights that frame.
  FleetRect r = FleetFormationRect(2);
  Cursor(r.CentreX(), r.CentreY());
  Frame();
  // The slot rows and the formation drive the same six frames, so moving from one area to the
  // other also has to put out frame 4.
  EXPECT_EQ(litFrames(), std::vector<int>{2});
  Cursor(400, 10);
  Frame();
  EXPECT_TRUE(litFrames().empty());
}

TEST_F(FleetScreenTest, CategoryMarkerSlides83MsPerStep) {
  ToMain();
  FleetRect half = FleetShipHalf(1);  // ship 0, class 4: category 2
  Click(half.CentreX(), half.CentreY());
  // The list is created by the click and needs time to reach its input state, so both its
  // existence and its state are polled.
  for (int i = 0; i < 120 && !(fleet->GetList() && fleet->GetList()->m_State == kListInput); ++i) Frame();
  ASSERT_NE(fleet->GetList(), nullptr);
  Frame();  // the tabs come with the settled list
  ASSERT_EQ(fleet->m_CurrentCategory, 2u);
  Sprite* marker = fleet->GetSprite(FleetOrganizer::kSprCategoryMarker);
  float x = 0, y = 0, z = 0;
  marker->GetPosition(&x, &y, &z);
  // The category tabs are 36 apart from y 224, so category 2 puts the marker at 296.
  EXPECT_EQ(y, 224 + 72.0f);
  // Two steps to category 0: 166 ms from y 296 to y 224.
  FleetRect tab = CategoryTabRect(0, true);
  Click(tab.CentreX(), tab.CentreY());
  ASSERT_EQ(fleet->m_CurrentCategory, 0u);
  marker->GetPosition(&x, &y, &z);
  EXPECT_GT(y, 224.0f);
  EXPECT_LT(y, 296.0f);
  const float early = y;
  // At most 17 + 17 + 60 = 94 ms have passed since the button went down, so the marker is still on
  // its way. The 120 ms that follow carry it past 166 ms, where it must stop at exactly 224.
  Frame(60);
  marker->GetPosition(&x, &y, &z);
  EXPECT_LT(y, early);
  EXPECT_GT(y, 224.0f);
  Frame(120);
  marker->GetPosition(&x, &y, &z);
  EXPECT_EQ(y, 224.0f);
  EXPECT_EQ(x, CategoryBaseX(true) + 20);
}

TEST_F(FleetScreenTest, DragSwapsSlotsWithShipsOnly) {
  ToMain();
  // Slot 0 holds nothing: no drag.
  FleetRect empty = FleetFormationRect(0), full = FleetFormationRect(1), other = FleetFormationRect(5);
  Cursor(empty.CentreX(), empty.CentreY());
  Frame();
  Mouse(true);
  Frame();
  EXPECT_EQ(fleet->m_bDragging, 0u);
  Mouse(false);
  Frame();
  // Slot 1 (ship 0, character 0) dropped on slot 5.
  Cursor(full.CentreX(), full.CentreY());
  Frame();
  Mouse(true);
  Frame();
  // The drag begins in the frame that sees the press, because the slot under the pointer holds a
  // ship.
  EXPECT_EQ(fleet->m_bDragging, 1u);
  Cursor(other.CentreX(), other.CentreY());
  Frame();
  Frame();
  // The release is the drop, and the target is the slot under the pointer at that moment.
  Mouse(false);
  Frame();
  EXPECT_EQ(fleet->m_bDragging, 0u);
  EXPECT_EQ(fleet->m_Plan.slots[0][5].ship, 0);
  EXPECT_EQ(fleet->m_Plan.slots[0][5].character, 0);
  // Slot 5 was empty, so the swap leaves slot 1 empty.
  EXPECT_EQ(fleet->m_Plan.slots[0][1].ship, kNone);
  EXPECT_EQ(d->ownUnits[0].ships[1], 0);  // nothing written before the commit
}

TEST_F(FleetScreenTest, RenameRefusesAnotherUnitsNameAndKeepsItsOwn) {
  ToMain();
  // The argument selects the record: 0 renames the unit, 1 the hovered ship. The keyboard opens
  // with the present name already in it.
  fleet->BeginRenameBadge(0);
  fleet->m_Step = 6;  // the main machine runs the panel
  ASSERT_NE(fleet->GetKeyboard(), nullptr);
  EXPECT_STREQ(fleet->GetKeyboard()->m_Text.text, "UNIT0");
  // Twenty frames, 340 ms, bring the panel to step 3, where it waits for a button.
  Frames(20);
  ASSERT_EQ(fleet->m_RenameStep, 3u);
  // Stands in for typing and clicking: the text is written straight into the keyboard, and the
  // pressed button together with step 4 makes the next frame act on it. That frame raises the
  // question, which is then answered with yes.
  auto decide = [&](const char* name) {
    (void)SetSoftKeyboardText(name, &fleet->GetKeyboard()->m_Text);
    fleet->m_PressedPanelButton = FleetOrganizer::kPanelDecide;
    fleet->m_RenameStep = 4;
    Frame();
    AnswerFirst();
  };
  // Another unit's name, then a ship's: refused with a notice, nothing written.
  for (const char* taken : {"UNIT3", "SHIP2"}) {
    decide(taken);
    EXPECT_EQ(fleet->m_RenameStep, 9u) << taken;
    EXPECT_STREQ(d->ownUnits[0].name, "UNIT0");
    // This answer closes the notice, and the panel goes back to waiting with the old name still in
    // the record.
    AnswerFirst();
    EXPECT_EQ(fleet->m_RenameStep, 3u);
  }
  // Its own name is accepted and the panel slides out.
  decide("UNIT0");
  // The comparison has to leave out the unit being renamed, or a player could not confirm the
  // panel with the name unchanged. The step is a lower bound because the frames spent closing the
  // question may already have moved the panel on.
  EXPECT_GE(fleet->m_RenameStep, 10u);
  // A new name is written into the unit.
  fleet->BeginRenameBadge(0);
  fleet->m_Step = 6;
  Frames(20);
  decide("NEWNAME");
  // Leaving step 6 means that the panel has finished and the main phase has control again.
  for (int i = 0; i < 40 && fleet->m_Step == 6; ++i) Frame();
  EXPECT_STREQ(d->ownUnits[0].name, "NEWNAME");
  EXPECT_EQ(fleet->m_Step, 1);
}

struct BadgeRun {
  // Whether the panel is closed with Decide or with Leave.
  bool decide;
  // Whether the badge folder is blocked, so that copying the chosen picture fails.
  bool unwritable;
};

class FleetBadgeTest : public FleetScreenTest, public ::testing::WithParamInterface<BadgeRun> {};

TEST_P(FleetBadgeTest, ImportThenDecideOrLeave) {
  const BadgeRun run = GetParam();
  ToMain();
  std::vector<uint8_t> png = kit::SolidPng(64, 64, 0xFF2040C0, kit::PngKind::Rgb);
  const std::string source = base / "chosen.PNG";
  {
    // The inner block closes the stream, so the whole picture is on disk before the organiser
    // reads it.
    std::ofstream f(source, std::ios::binary);
    f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  if (run.unwritable) {
    ASSERT_TRUE(plat::MakeDirectory("save"));
    ASSERT_TRUE(plat::WriteFileAtomic("save\\badge", "x", 1));  // no folder can be made there
  }
  fleet->BeginRenameBadge(0);
  fleet->m_Step = 6;
  Frames(20);
  ASSERT_EQ(fleet->m_RenameStep, 3u);
  // The answer has to be queued before the frame that opens the chooser, since the chooser takes
  // it at once.
  plat::QueueChooserPath(source);
  fleet->m_PressedPanelButton = FleetOrganizer::kPanelBadge;
  fleet->m_RenameStep = 4;
  Frame();  // the chooser opens and answers
  Frame();
  ASSERT_EQ(fleet->m_RenameStep, 8u);  // the question "change the badge?"
  AnswerFirst();
  if (run.unwritable) {
    EXPECT_EQ(fleet->m_RenameStep, 9u);  // the badge notice
    // A failed copy leaves no path behind, so a later Decide has no badge to record.
    EXPECT_EQ(fleet->m_szNewBadge[0], 0);
    AnswerFirst();
  } else {
    EXPECT_EQ(fleet->m_RenameStep, 3u);
    ASSERT_EQ(std::strncmp(fleet->m_szNewBadge, "save\\badge\\", 11), 0);
    // The folder takes 11 characters and the new name 13, so the extension starts at 24. It keeps
    // the capitals of the chosen file.
    EXPECT_EQ(std::string(fleet->m_szNewBadge).substr(24), ".PNG");
    std::vector<uint8_t> copied;
    ASSERT_TRUE(plat::ReadFileBytes(fleet->m_szNewBadge, copied));
    EXPECT_EQ(copied, png);
  }
  fleet->m_PressedPanelButton = run.decide ? FleetOrganizer::kPanelDecide : FleetOrganizer::kPanelLeave;
  fleet->m_RenameStep = 4;
  Frame();
  // Leave closes the panel without a question, so there is nothing to answer in that run.
  if (run.decide) AnswerFirst();
  for (int i = 0; i < 40 && fleet->m_Step == 6; ++i) Frame();
  EXPECT_EQ(fleet->m_Step, 1);
  const UnitRecord& unit = d->ownUnits[0];
  if (run.decide && !run.unwritable) {
    // This emblem value marks a picture loaded from badgePath in place of a built-in emblem.
    EXPECT_EQ(unit.emblem, kImportedPicture);
    EXPECT_STREQ(unit.badgePath, fleet->m_szNewBadge);
    const SheetSize* size = nullptr;
    EXPECT_NE(scene.GetSpriteSheet(2, &size), nullptr);  // the scene's badge sheet shows it
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->width, 64u);
  } else {
    // Leave drops the choice although the file was already copied, and after a failed copy Decide
    // changes no badge. Both leave the record as the fixture zeroed it.
    EXPECT_EQ(unit.emblem, 0);
    EXPECT_EQ(unit.badgePath[0], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, FleetBadgeTest,
                         ::testing::Values(BadgeRun{true, false}, BadgeRun{false, false}, BadgeRun{true, true}));

}  // namespace

namespace {

TEST_F(FleetScreenTest, ShipRenameAndBadgeRecordTheShip) {
  ToMain();
  std::vector<uint8_t> png = kit::SolidPng(64, 64, 0xFF20C040, kit::PngKind::Rgb);
  const std::string source = base / "ship.png";
  {
    std::ofstream f(source, std::ios::binary);
    f.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  // The hovered ship has to be set first, because BeginRenameBadge(1) takes its record and name
  // from it.
  fleet->m_HoveredShip = 2;
  fleet->BeginRenameBadge(1);
  fleet->m_Step = 6;
  ASSERT_NE(fleet->GetKeyboard(), nullptr);
  EXPECT_STREQ(fleet->GetKeyboard()->m_Text.text, "SHIP2");
  Frames(20);
  plat::QueueChooserPath(source);
  fleet->m_PressedPanelButton = FleetOrganizer::kPanelBadge;
  fleet->m_RenameStep = 4;
  // The first frame runs the chooser and the second raises the badge question.
  Frames(2);
  ASSERT_EQ(fleet->m_RenameStep, 8u);
  AnswerFirst();
  ASSERT_NE(fleet->m_szNewBadge[0], 0);
  // A new name is taken.
  (void)SetSoftKeyboardText("NEWSHIP", &fleet->GetKeyboard()->m_Text);
  // One Decide records both changes, the badge accepted earlier and the name entered after it.
  fleet->m_PressedPanelButton = FleetOrganizer::kPanelDecide;
  fleet->m_RenameStep = 4;
  Frame();
  AnswerFirst();
  for (int i = 0; i < 40 && fleet->m_Step == 6; ++i) Frame();
  EXPECT_STREQ(d->ownShips[2].name, "NEWSHIP");
  // A ship keeps its picture in portrait and picturePath, where a unit uses emblem and badgePath.
  EXPECT_EQ(d->ownShips[2].portrait, kImportedPicture);
  EXPECT_STREQ(d->ownShips[2].picturePath, fleet->m_szNewBadge);
  EXPECT_EQ(d->ownUnits[0].emblem, 0);  // the unit keeps its badge
  EXPECT_STREQ(d->ownUnits[0].name, "UNIT0");
}

}  // namespace
