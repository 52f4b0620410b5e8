// Scene 11 on the manual clock and the recording device, in a fixture
// installation with every ending picture.
#include "frontend/ending_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "gamedata/game_data_access.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "frontend/scene_creators.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "platform/recording_device.h"
#include "platform/sjis.h"
#include "script/script_logs.h"
#include "ui/button.h"
#include "ui/list_window.h"
#include "ui/ui_context.h"
#include "panels/save_load_panel.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/saveload_members.h"
#include "tests/kit/scene_services.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"

namespace {

constexpr uint8_t kEnter = 0x1C;

// The pairs sit on both sides of the limits. With at most 10 lost, 80 sunk gives rank 3, 150 gives
// 4 and 200 gives 5, or 6 if no more than 5 were lost. From 11 lost on, 100 sunk gives 1 and 200
// gives 2. Below the first limit the rank is 0.
TEST(EndingRankTest, RankFollowsLossesAndSinkings) {
  struct Case {
    uint32_t lost, sunk, rank;
  } cases[] = {{0, 0, 0},    {10, 79, 0},   {10, 80, 3},  {10, 149, 3}, {10, 150, 4}, {10, 199, 4},
               {5, 200, 6},  {6, 200, 5},   {10, 999, 5}, {0, 200, 6},  {11, 99, 0},  {11, 100, 1},
               {11, 199, 1}, {11, 200, 2},  {255, 500, 2}};
  for (const Case& c : cases) EXPECT_EQ(FinalRankFor(c.lost, c.sunk), c.rank) << c.lost << "/" << c.sunk;
}

TEST(EndingRankTest, FullWidthNumbersArePaddedWithFullWidthZeros) {
  char buf[32] = {};
  std::strcpy(buf, plat::SJ("１２"));
  // The result is the number of zeros needed: two digits padded to five take 3. It is -1 when the
  // text is already longer than the width.
  EXPECT_EQ(PadFullWidthDigits(buf, sizeof buf, 5), 3);
  EXPECT_STREQ(buf, plat::SJ("０００１２"));
  std::strcpy(buf, plat::SJ("１２３"));
  EXPECT_EQ(PadFullWidthDigits(buf, sizeof buf, 2), -1);
  EXPECT_STREQ(buf, plat::SJ("１２３"));
  // Five full-width digits take 10 bytes and a terminator, more than these 6. The result is still
  // the 4 missing digits, so it does not prove that the buffer was changed.
  char tight[6] = {};
  std::strcpy(tight, plat::SJ("７"));
  EXPECT_EQ(PadFullWidthDigits(tight, sizeof tight, 5), 4);  // no room: left as it is
  EXPECT_STREQ(tight, plat::SJ("７"));
}

TEST(EndingRankTest, CentredTextsUseNinePixelsAByte) {
  EXPECT_FLOAT_EQ(CentredTextX(293, 24, 24), 293);
  // The 22 unused bytes of the field are 198 pixels wide, and half of that moves the text from 293
  // to 392.
  EXPECT_FLOAT_EQ(CentredTextX(293, 24, 2), 392);
  EXPECT_FLOAT_EQ(CentredTextX(293, 24, 30), 293);  // longer than the field
  for (uint32_t r = 0; r < 7; ++r) EXPECT_EQ(std::strlen(RankTitle(r)), 8u) << r;
}

class EndingSceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "ending");
    ASSERT_FALSE(m_tmp->Path().empty());
    plat::MakeDirectory("data");
    kit::VltWriter vlt;
    std::vector<uint8_t> pic = kit::SolidPng(16, 16, 0xFF808080);
    for (const char* n : {"bg\\sys200.png", "bg\\bg000.png", "bg\\bg007.png", "ending\\end000.png"}) vlt.Add(n, pic);
    for (int r = 0; r < 7; ++r) vlt.Add("sys\\eev0" + std::to_string(r) + ".png", pic);
    for (const char* g : {"201", "202", "203", "204", "205", "206", "212", "300", "301", "302", "303", "304",
                          "305", "306", "307"})
      vlt.Add(std::string("ending\\srbg") + g + ".png", pic);
    for (int k = 0; k < 5; ++k) vlt.Add("ending\\srbg40" + std::to_string(k) + ".png", pic);
    kit::AddSaveLoadMembers(vlt);
    ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\data.vlt")));

    game = std::make_unique<GameData>();
    // All zero means no losses, no sinkings and no pictures seen; tests set just the fields they
    // need.
    std::memset(game.get(), 0, sizeof(GameData));
    BindGameData(game.get());
    kit::SceneServices::Options o;
    o.clockMs = 10000;
    ASSERT_TRUE(services.Start(o));
  }
  void TearDown() override {
    // The scene goes first, while the services and game data it was started with still exist. The
    // global pointers to scene and data are cleared afterwards, before the fixture frees the data.
    if (scene) {
      kit::SceneServices::StopScene(*scene);
      DestroyEndingScene(scene);
    }
    SetUiScene(nullptr);
    services.Stop();
    BindGameData(nullptr);
    m_tmp.reset();
  }
  void MakeScene() {
    scene = static_cast<EndingScene*>(CreateEndingScene(11));
    ASSERT_NE(scene, nullptr);
    scene->SetGameData(game.get());
    SetUiScene(scene);
    services.StartScene(*scene, false);
  }
  // key: Enter goes down in this frame (released in the one before).
  void Frame(uint32_t ms = 0, bool key = false) {
    // An extra update with the key up makes each keyed frame a new press, even directly after
    // another keyed frame.
    if (key) {
      plat::Input().keys[kEnter] = 0;
      NQ_UpdateInput(kInputUpdateDevices);
    }
    plat::Input().keys[kEnter] = key ? 0x80 : 0;
    NQ_UpdateInput(kInputUpdateDevices);
    ASSERT_EQ(scene->FrameMove(), 0u);
    // Time moves after the scene has run, so ms is first seen by the next frame: Frame(500) itself
    // still runs at the old time.
    clock.ms += ms;
  }
  // Esc in the panel's slot list closes it.
  void CloseSavePanel() {
    // State 7 is where the panel takes Esc; 200 frames of 16 ms bound the wait for it.
    for (int i = 0; i < 200 && !(scene->m_pPanel && scene->m_pPanel->m_State == 7); ++i) Frame(16);
    ASSERT_NE(scene->m_pPanel, nullptr);
    ASSERT_EQ(scene->m_pPanel->m_State, 7u);
    // Frame() writes only the Enter key, so Esc set here stays down for that one frame.
    plat::Input().keys[0x01] = 0x80;
    Frame(16);
    plat::Input().keys[0x01] = 0;
  }
  void RunTo(uint32_t state, uint32_t ms, uint32_t limit, bool key = false) {
    // The state is tested before each frame, so nothing runs if it is already reached, and the
    // limit keeps a stuck scene from looping forever.
    for (uint32_t i = 0; i < limit && scene->m_State != state; ++i) Frame(ms, key);
    ASSERT_EQ(scene->m_State, state);
  }
  uint32_t Colour(Sprite* s) {
    uint32_t c[4] = {};
    // An unlikely colour makes a comparison fail where a null sprite would crash.
    if (!s) return 0xDEADBEEF;
    s->GetColours(&c[0], &c[1], &c[2], &c[3]);
    return c[0];
  }
  uint32_t Requested() {
    uint32_t req = 0, id = 0;
    scene->GetRequest(&req);
    scene->GetRequestedScene(&id);
    // All ones stands for "no request", so that it cannot be confused with a scene number.
    return req ? id : 0xFFFFFFFF;
  }

  std::unique_ptr<kit::TempDir> m_tmp;
  std::unique_ptr<GameData> game;
  kit::SceneServices services;
  // These references are bound while the fixture is constructed, in declaration order, so services
  // has to be declared above them.
  plat::ManualClock& clock = services.Clock();
  plat::RecordingDevice& dev = services.dev;
  EndingScene* scene = nullptr;
};

TEST_F(EndingSceneTest, WithoutSeenPicturesTheSlideshowShowsPictureFourThroughout) {
  MakeScene();
  Frame();
  ASSERT_EQ(scene->m_State, 1u);
  EXPECT_EQ(scene->m_GalleryCount, 1u);
  EXPECT_EQ(scene->m_Gallery[0], 4u);
  // With a single picture in the gallery, its slot takes the whole slideshow time.
  EXPECT_EQ(scene->m_PictureMs, 96000u);
  EXPECT_EQ(scene->m_Roll[1].present, 1u);
  EXPECT_EQ(scene->m_Roll[1].sprite, scene->m_pSprites[5]);
  EXPECT_EQ(scene->m_Roll[2].present, 0u);
  // Gallery textures start at index 11 and are loaded only for the pictures in use: number 4 is
  // there, number 0 is not.
  EXPECT_NE(scene->m_pTextures[11 + 4], nullptr);
  EXPECT_EQ(scene->m_pTextures[11], nullptr);

  RunTo(4, 0, 5);
  Frame();  // roll background starts fading in
  Frame(500, true);
  Frame(0, true);  // a key does not cut the roll's fades
  EXPECT_EQ(scene->m_RollState, 1u);
  // The fade began in the frame before the keyed ones; at 500 of 1000 ms alpha is 255 * 500 / 1000
  // = 127, or 0x7F.
  EXPECT_EQ(Colour(scene->m_Roll[0].sprite), 0x7FFFFFFFu);
  clock.ms += 500;
  Frame();
  ASSERT_EQ(scene->m_RollState, 2u);

  Sprite* pic = scene->m_Roll[1].sprite;
  // The roll's own time starts with the frame above, the one that reached state 2. The picture
  // begins its fade at 2000 ms and is half visible at 2500.
  clock.ms += 2000;
  Frame(500);  // the picture's fade-in starts
  EXPECT_EQ(pic->IsShown(), 1u);
  EXPECT_EQ(Colour(pic), 0x00FFFFFFu);
  Frame();
  EXPECT_EQ(Colour(pic), 0x7FFFFFFFu);
  clock.ms += 50000;
  Frame();
  EXPECT_EQ(Colour(pic), 0xFFFFFFFFu);
  EXPECT_EQ(pic->IsShown(), 1u);

  // The first strip has climbed t * 3160 / 100000 pixels.
  float x = 0, y = 0, z = 0;
  scene->m_Roll[11].sprite->GetPosition(&x, &y, &z);
  // 2000 + 500 + 50000 ms have passed, so the strip has climbed 1659 pixels and stands at -1059,
  // above the top of the screen.
  EXPECT_FLOAT_EQ(y, 600.0f - float(uint64_t(52500) * 3160 / 100000));

  // This brings the roll's time to 100500 ms.
  clock.ms += 48000;  // past 100 s: the roll ends
  Frame();
  EXPECT_EQ(scene->m_RollState, 3u);
  RunTo(5, 100, 30);
  EXPECT_EQ(scene->m_RollState, 0u);
}

TEST_F(EndingSceneTest, RankCardWaitsForKeyAndTwoSecondsThenTheTitleFollows) {
  // One loss too many for the upper ranks and one sinking short of rank 2: the result is rank 1.
  game->charasLost = 11;
  game->enemyShipsSunk = 199;
  MakeScene();
  // Setting the state directly skips the 100 seconds of the roll.
  scene->m_State = 6;  // past the staff roll
  Frame();
  EXPECT_EQ(scene->m_pSprites[4], nullptr);  // the roll's pictures are freed
  RunTo(10, 0, 50);  // the ending script (absent here) ends
  Frame();
  EXPECT_EQ(scene->m_Rank, 1u);
  ASSERT_NE(scene->m_pSprites[3], nullptr);
  RunTo(14, 0, 5);
  Frame(0, true);  // a key ends the rank display's fade at once
  EXPECT_EQ(scene->m_State, 15u);
  EXPECT_EQ(Colour(scene->m_pSprites[0]), 0xFFFFFFFFu);
  EXPECT_EQ(scene->m_pSprites[3]->IsShown(), 1u);
  // The wait starts at this clock value. The three keyed frames from here on run at 0, 1999 and
  // 2000 ms, and only the last is accepted, although each one is a new press.
  Frame(1999, true);
  EXPECT_EQ(scene->m_State, 15u);  // too early
  Frame(1, true);
  EXPECT_EQ(scene->m_State, 15u);  // 1999 ms
  Frame(0, true);
  EXPECT_EQ(scene->m_State, 16u);
  EXPECT_EQ(TestClearedFlag(), 0u);
  // The cleared flag is still 0 on leaving the card and is set on the way to state 18.
  RunTo(18, 100, 20);
  EXPECT_EQ(TestClearedFlag(), 1u);
  RunTo(26, 100, 80);
  // A failed ASSERT inside a helper only leaves the helper; this wrapper ends the test as well.
  ASSERT_NO_FATAL_FAILURE(CloseSavePanel());
  RunTo(31, 100, 80);
  EXPECT_EQ(scene->m_pPanel, nullptr);
  EXPECT_EQ(scene->m_pSprites[1]->IsShown(), 0u);
  Frame();
  EXPECT_EQ(Requested(), 1u);
}

TEST_F(EndingSceneTest, MissingRankPicturesDoNotStopTheEnding) {
  MakeScene();
  // Only the save panel's own pieces are left.
  kit::VltWriter vlt;
  // The archive is replaced after the scene was started but before its first frame, so the rank
  // pictures are gone when state 10 is entered below.
  kit::AddSaveLoadMembers(vlt);
  ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\data.vlt")));
  scene->m_State = 10;
  for (int i = 0; i < 100 && scene->m_State != 26; ++i) Frame(200, true);
  ASSERT_NO_FATAL_FAILURE(CloseSavePanel());
  for (int i = 0; i < 100 && Requested() != 1; ++i) Frame(200, true);
  EXPECT_EQ(Requested(), 1u);
}

TEST_F(EndingSceneTest, TheSavePanelStoresACompletedRecordWithTheRank) {
  // A fixed date keeps the saved record independent of the day the test runs.
  SetSaveDateSource([](SaveDate& d) {
    d = {2004, 1, 2, 3, 4};
    return true;
  });
  std::strcpy(game->chara[0].name, plat::SJ("艦長"));
  MakeScene();
  scene->m_State = 20;
  // Starting at state 20 skips the step that works out the rank, so it is set by hand and must
  // turn up in the record.
  scene->m_Rank = 4;
  RunTo(26, 16, 200);
  SaveLoadPanel* panel = scene->m_pPanel;
  ASSERT_NE(panel, nullptr);
  // The panel can reach state 7 before its list takes input, and a click would then be lost, so
  // both are awaited.
  for (int i = 0; i < 200 && !(panel->m_State == 7 && panel->List()->m_State == kListInput); ++i) Frame(16);
  ASSERT_EQ(panel->m_State, 7u);
  // The top row, then the save button.
  auto click = [&](int x, int y) {
    // Moving, pressing and releasing each get a frame of their own, so the button goes down with
    // the cursor already in place.
    plat::Input().cursorX = x;
    plat::Input().cursorY = y;
    Frame(16);
    plat::Input().buttons[0] = 0x80;
    Frame(16);
    plat::Input().buttons[0] = 0;
    Frame(16);
  };
  click(526, int(panel->List()->m_Y));
  for (int i = 0; i < 100 && panel->m_State != 11; ++i) Frame(16);
  Frame(16);
  // The button's place is read from the button itself, so a change of layout does not break the
  // click.
  click(int(panel->PanelButton(kSlotSave)->m_X), int(panel->PanelButton(kSlotSave)->m_Y));
  for (int i = 0; i < 100 && panel->m_State != 7; ++i) Frame(16);
  ASSERT_EQ(panel->m_State, 7u);

  std::vector<uint8_t> b;
  ASSERT_TRUE(plat::ReadFileBytes("save\\user00", b));
  ASSERT_EQ(b.size(), kSaveRecordSize);
  EXPECT_EQ(b[0], 1);    // used
  EXPECT_EQ(b[1], 1);    // complete
  EXPECT_EQ(b[7], 255);  // no ended mark
  int32_t result = -1;
  // The result is a 32-bit number at byte 8 of the record; copying it avoids a misaligned read.
  std::memcpy(&result, &b[8], 4);
  EXPECT_EQ(result, 4);
  // The row in the list has to show the new record too, not just the file on disk.
  const SlotInfo* row = panel->List()->SaveRecord(0);
  EXPECT_STREQ(row->operation, plat::SJ("作戦完了"));
  EXPECT_EQ(row->resultIndex, 4);
  ASSERT_NO_FATAL_FAILURE(CloseSavePanel());
  RunTo(27, 16, 200);
  EXPECT_EQ(scene->m_pPanel, nullptr);
  SetSaveDateSource(nullptr);
}

}  // namespace
