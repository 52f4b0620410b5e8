// Scene 3 on the manual clock and the recording device: the custom clan
// editor's Esc, Back and OK, the players' pictures imported on a fixed
// clock, and Back and Esc with a completed record's new game.
#include "frontend/registration_scene.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/texture_table.h"
#include "frontend/registration_rules.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "platform/files.h"
#include "platform/input_state.h"
#include "platform/result.h"
#include "scene/frontend_flags.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/scene_services.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/button.h"
#include "ui/list_window.h"
#include "ui/ui_context.h"

namespace {

// The import builds its file name from these fields as std::tm holds them: second 09, minute 05,
// hour 14, day 27, month 07 (counted from 0) and year 103 (counted from 1900), which makes
// 0905142707103.
std::time_t FixedClock() {
  std::tm t{};
  t.tm_sec = 9;
  t.tm_min = 5;
  t.tm_hour = 14;
  t.tm_mday = 27;
  t.tm_mon = 7;
  t.tm_year = 103;
  // -1 lets mktime work out summer time itself, so that the hour should come back as 14 whatever
  // zone the machine is in.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Opaque pixels whose colours change from one to the next, so that a comparison of whole files
// would notice shifted or missing rows.
std::vector<uint32_t> Pixels(uint32_t w, uint32_t h) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  return px;
}

void WriteHost(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Binary mode keeps bytes that look like line ends unchanged, and the stream closes on return,
  // so the file is complete before the scene opens it.
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Runs a real scene against a small archive. Tests drive it frame by frame through Frame and Key,
// and set its state numbers directly where getting there by clicks would be long.
class RegistrationSceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    plat::MakeDirectory("data");
    kit::VltWriter vlt;
    vlt.Add("bg\\bg000.png", kit::SolidPng(16, 16, 0xFF808080));
    vlt.Add("newregist\\newregist.png", kit::SolidPng(1024, 1024, 0xFF203040));
    vlt.Add("newregist\\clanlist.png", kit::SolidPng(465, 192, 0xFF304050));
    vlt.Add("face\\plfxxs.png", kit::SolidPng(512, 256, 0xFF405060));
    // The defaults are 32 pixels wide here, so that a 64 one is an import.
    vlt.Add("face\\plf28s.png", kit::SolidPng(32, 32, 0xFF506070));
    vlt.Add("face\\plf28.png", kit::SolidPng(90, 110, 0xFF607080));
    vlt.Add("sys\\msg.png", kit::SolidPng(1024, 256, 0xFF708090));
    // The archive has to be on disk before the services start and the scene builds, since the
    // pictures come out of it.
    ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\data.vlt")));
    std::memset(game.get(), 0, sizeof(GameData));
    std::strcpy(game->clanName, "\x83\x6c\x83\x58\x83\x5e");  // the default
    BindGameData(game.get());
    // Set before any import can run, because the file names depend on it.
    SetPictureImportClock(FixedClock);
    ResetClanPointsCounter();
    ASSERT_TRUE(services.Start({}));
    scene.reset(CreateRegistrationSceneObject(3));
    ASSERT_NE(scene, nullptr);
    scene->SetGameData(game.get());
    SetUiScene(scene.get());
    services.StartScene(*scene, false);
    msg = EntryTexture("sys\\msg.png", "data\\data.vlt");
    // Static, so that the address stays valid after SetUp returns, for as long as the scene may
    // use it.
    static const SheetSize kMsgSize = {1024, 256, 1024, 256};
    scene->SetSpriteSheet(0, msg, &kMsgSize);
  }
  void TearDown() override {
    // The scene is stopped and freed before the message texture is released and the services stop,
    // since it uses both. The null checks matter because TearDown also runs after a failed ASSERT
    // in SetUp.
    if (scene) kit::SceneServices::StopScene(*scene);
    scene.reset();
    if (msg) NQ_ReleaseTexture(msg);
    SetUiScene(nullptr);
    services.Stop();
    BindGameData(nullptr);
    // The clock and the completed flag are global, so they are put back for the next test.
    SetPictureImportClock(nullptr);
    SetNewGameFromCompleted(0);
  }
  // One frame: read the input, move the scene, then advance the clock, so the scene sees the time
  // before the step. A failed ASSERT here leaves just this helper; the calling test goes on.
  void Frame(uint32_t ms = 16) {
    NQ_UpdateInput(kInputUpdateDevices);
    ASSERT_EQ(scene->FrameMove(), 0u);
    services.Clock().ms += ms;
  }
  void Key(uint8_t key) {
    plat::Input().keys[key] = 0x80;
    Frame();
    // The release is read at once, so that the next Key with the same code counts as a new press
    // and not as a hold.
    plat::Input().keys[key] = 0;
    NQ_UpdateInput(kInputUpdateDevices);
  }
  // Built and in input with the editor open and still.
  void OpenEditor() {
    Frame();  // state 0 builds
    ASSERT_NE(scene->m_pEditorGroup, nullptr) << "the editor's pieces";
    // State 15 with editor state 0 starts the opening; 4 is the state in which the editor takes
    // input. The loop gives up after 60 frames so that a stuck editor fails instead of hanging.
    scene->m_State = 15;
    scene->m_EditorState = 0;
    for (int i = 0; i < 60 && scene->m_EditorState != 4; ++i) Frame();
    ASSERT_EQ(scene->m_EditorState, 4u);
  }
  // Runs the editor until it has closed.
  void CloseEditor() {
    // State 15 lasts as long as the editor is up, closing included; afterwards the scene must be
    // back in its main input state, 10.
    for (int i = 0; i < 60 && scene->m_State == 15; ++i) Frame();
    EXPECT_EQ(scene->m_State, 10u);
  }
  // Checks a host file as the chosen one and takes it.
  uint32_t Take(const std::vector<uint8_t>& bytes, const char* name, uint32_t which) {
    const std::string path = dir / name;
    WriteHost(path, bytes);
    std::strcpy(scene->m_szFilePath, path.c_str());
    // The results tell the two steps apart: 1 when the check refuses the picture, 2 when the check
    // passes but taking it fails, 0 when it is in use.
    if (scene->CheckUserPicture(which) != 0) return 1;
    return scene->TakeCheckedPicture(which) == 0 ? 0 : 2;
  }

  // Declared first, so it exists before SetUp writes any file and is destroyed after the other
  // members.
  kit::TempDir dir{kit::TempDir::AsBase, "regist-scene"};
  std::unique_ptr<GameData> game = std::make_unique<GameData>();
  kit::SceneServices services;
  std::unique_ptr<RegistrationScene> scene;
  plat::Texture* msg = nullptr;
};

TEST_F(RegistrationSceneTest, ImportsOnAFixedClockNeverOverwriteAndFailuresKeepThePicture) {
  OpenEditor();
  const std::vector<uint8_t> bmp = kit::WriteBmp24(64, 64, Pixels(64, 64));
  ASSERT_EQ(Take(bmp, "mine.BMP", RegistrationScene::kSmall), 0u);
  // The extension is kept as the source file spells it, here in capitals.
  EXPECT_STREQ(scene->m_Edit.smallPicture, "save\\face\\0905142707103.BMP");
  std::vector<uint8_t> copied;
  // The import copies the file byte for byte; it does not encode the picture again.
  ASSERT_TRUE(plat::ReadFileBytes("save\\face\\0905142707103.BMP", copied));
  EXPECT_EQ(copied, bmp);
  plat::Texture* shown = scene->m_pPicture[RegistrationScene::kSmall];
  EXPECT_NE(shown, nullptr);

  // A second import in the same second: another name, the first file kept.
  const std::vector<uint8_t> other = kit::WriteBmp24(64, 64, std::vector<uint32_t>(64 * 64, 0xFF00FF00));
  ASSERT_EQ(Take(other, "other.bmp", RegistrationScene::kSmall), 0u);
  // The clock has not moved, so the plain time name is taken already and the import has to find a
  // free one.
  EXPECT_STRNE(scene->m_Edit.smallPicture, "save\\face\\0905142707103.BMP");
  ASSERT_TRUE(plat::ReadFileBytes("save\\face\\0905142707103.BMP", copied));
  EXPECT_EQ(copied, bmp);

  // The large picture: 90 x 110 only.
  EXPECT_EQ(Take(bmp, "small.bmp", RegistrationScene::kLarge), 1u);
  EXPECT_EQ(Take(kit::WriteBmp24(90, 110, Pixels(90, 110)), "large.bmp", RegistrationScene::kLarge), 0u);
  // Compares the ten characters of the folder; the name after them is left open because the second
  // import already used a variation of it.
  EXPECT_EQ(std::strncmp(scene->m_Edit.largePicture, "save\\face\\", 10), 0);
}

TEST_F(RegistrationSceneTest, AFailedCopyKeepsThePathAndThePicture) {
  OpenEditor();
  // A plain file where the folder should be: no copy, whoever runs this.
  ASSERT_TRUE(plat::MakeDirectory("save"));
  // With a file of this name in the way the folder cannot be made, so the copy fails after the
  // picture itself has passed its check. That is why Take returns 2 and not 1.
  ASSERT_TRUE(plat::WriteFileAtomic("save\\face", "x", 1));
  std::strcpy(scene->m_Edit.smallPicture, "save\\face\\old.png");
  plat::Texture* before = scene->m_pPicture[RegistrationScene::kSmall];
  EXPECT_EQ(Take(kit::SolidPng(64, 64, 0xFF112233), "a.png", RegistrationScene::kSmall), 2u);
  EXPECT_STREQ(scene->m_Edit.smallPicture, "save\\face\\old.png");
  // The same pointer means that the old texture was neither released nor replaced before the copy
  // was known to have worked.
  EXPECT_EQ(scene->m_pPicture[RegistrationScene::kSmall], before);
}

TEST_F(RegistrationSceneTest, EscIsIgnoredWhileAnArrowIsHeldElseLeavesWithTheWorkingRecord) {
  OpenEditor();
  ASSERT_EQ(Take(kit::SolidPng(64, 64, 0xFF112233), "a.png", RegistrationScene::kSmall), 0u);
  // 50 points moved from funds to space, so the total still holds; the working record's 250 below
  // shows that the edit was dropped.
  scene->m_Edit.space = 300;
  scene->m_Edit.funds = 150;
  Button* up = scene->m_pEditorButton[kEditorSpaceUp];
  ASSERT_NE(up, nullptr);
  // Set directly, since Esc looks at the button's state and not at how it got there.
  up->m_State = kButtonHeld;
  Key(dik::kEscape);
  EXPECT_EQ(scene->m_EditorState, 4u) << "held arrow: Esc ignored";
  up->m_State = kButtonReady;
  Key(dik::kEscape);
  // Leaving state 4 is enough here; CloseEditor then runs the closing frames.
  EXPECT_NE(scene->m_EditorState, 4u);
  CloseEditor();
  EXPECT_EQ(scene->m_Clan, kOwnClan);
  EXPECT_EQ(scene->m_Working.space, 250) << "the working record kept";
  EXPECT_EQ(scene->m_Working.smallPicture[0], 0);
  EXPECT_EQ(scene->m_Edit.smallPicture[0], 0) << "the pictures shown are the working record's";
  EXPECT_EQ(game->smallPictureImported, 0u);
}

TEST_F(RegistrationSceneTest, OkStoresTheSmallPictureAtOnceAndTheListShowsIt) {
  OpenEditor();
  ASSERT_EQ(Take(kit::SolidPng(64, 64, 0xFF112233), "a.png", RegistrationScene::kSmall), 0u);
  const std::string path = scene->m_Edit.smallPicture;
  std::strcpy(game->clanName, "\x82\xa0");
  // Stands in for a click: m_Clicked names the button and editor state 5 acts on it in the next
  // frame.
  scene->m_Clicked = kEditorOk;
  scene->m_EditorState = 5;
  scene->m_szClanName[0] = 0;
  std::strcpy(scene->m_szClanName, "\x82\xa0");
  // The name goes into the keyboard's text as well as the scene's buffer, so that both agree when
  // OK is handled.
  if (scene->m_pKeyboard) SetSoftKeyboardText("\x82\xa0", &scene->m_pKeyboard->m_Text);
  Frame();
  EXPECT_EQ(scene->m_EditorState, 11u);
  const auto* b = reinterpret_cast<const uint8_t*>(game.get());
  uint32_t flag = 0;
  // Read at the stored offsets, 416 for the imported flag and 424 for the path, right after the OK
  // frame and before registration itself.
  std::memcpy(&flag, b + 416, 4);
  EXPECT_EQ(flag, 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 424), path.c_str());
  CloseEditor();
  scene->OpenClanList();
  ASSERT_NE(scene->m_pList, nullptr);
  // The default face in the archive is 32 wide, so 64 can come only from the import.
  EXPECT_EQ(scene->m_pList->m_PlayerClan.size.width, 64u) << "row 28 shows the imported picture";
  EXPECT_EQ(scene->m_pList->ClanRecord(28)->third, 200);
}

TEST_F(RegistrationSceneTest, BackPutsBackOnlyChangedPictures) {
  OpenEditor();
  // The same path in both records makes the large picture count as unchanged; only the small one
  // differs when Back compares them.
  std::strcpy(scene->m_Working.largePicture, "save\\face\\kept.png");
  std::strcpy(scene->m_Edit.largePicture, "save\\face\\kept.png");
  ASSERT_EQ(Take(kit::SolidPng(64, 64, 0xFF112233), "a.png", RegistrationScene::kSmall), 0u);
  scene->m_Clicked = kEditorBack;
  scene->m_EditorState = 5;
  Frame();
  CloseEditor();
  EXPECT_EQ(scene->m_Edit.smallPicture[0], 0);
  EXPECT_STREQ(scene->m_Edit.largePicture, "save\\face\\kept.png");
}

TEST_F(RegistrationSceneTest, CompletedRecordBackAndEscDoNothing) {
  // Must come before the first Frame, which builds the buttons: that is where Back is made
  // disabled.
  SetNewGameFromCompleted(1);
  Frame();
  Button* back = scene->m_pMainButton[kRegButtonBack];
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_bEnabled, 0u);
  scene->m_State = 10;
  // Activating the group must not enable Back again; it is followed by Esc, the other way out.
  ActivateButtons(scene->m_pMainButton, 3);
  Key(dik::kEscape);
  EXPECT_EQ(scene->m_State, 10u);
  kit::SceneServices::StopScene(*scene);
  EXPECT_EQ(GetNewGameFromCompleted(), 0u) << "the clean-up clears the flag";
  // The scene has been stopped here already, so it is freed now and TearDown finds null instead of
  // stopping it a second time.
  scene.reset();
}

TEST_F(RegistrationSceneTest, MissingPiecesAreSkipped) {
  // No pictures at all: nothing can be made, and every state still runs.
  ASSERT_EQ(std::remove(plat::HostPath("data\\data.vlt").c_str()), 0);
  // The message sheet was loaded in SetUp, before the archive was deleted, so it has to be taken
  // away separately.
  scene->SetSpriteSheet(0, nullptr, nullptr);
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_EQ(scene->m_pMain[RegistrationScene::kFace], nullptr);
  for (uint32_t s : {10u, 15u, 16u, 17u}) {
    scene->m_State = s;
    // Starting from 0 each time makes the editor try its opening again with nothing to show.
    scene->m_EditorState = 0;
    for (int i = 0; i < 40; ++i) {
      // Key runs a frame of its own, so Esc arrives early in the state and the remaining frames
      // run whatever it set off.
      if (i == 5) Key(dik::kEscape);
      Frame();
    }
  }
  scene->OpenClanList();
  EXPECT_EQ(scene->SetClanFace(29), plat::kFail);
}

}  // namespace
