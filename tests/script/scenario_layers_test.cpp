// Scenario commands on a real scene's layers and message window, drawn
// on the recording device: waits last while a layer is busy, a decision
// key cuts them short, and a page needs one key to complete and one to end.
#include <memory>
#include <string>

#include "gamedata/game_settings.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "script/background_layer.h"
#include "script/message_window.h"
#include "script/scenario_commands.h"
#include "script/script_logs.h"
#include "script/script_vm.h"
#include "tests/kit/script_asm.h"
#include "tests/script/story_layers_fixture.h"

namespace {

class ScenarioLayers : public story_test::StorySceneFixture {
protected:
  void SetUp() override {
    StorySceneFixture::SetUp();
    AddPicture("sys\\msg.png", 1024, 512, 0xFFFFFFFF);
    AddPicture("bg\\bg001.png", 64, 64, 0xFF203040);
    WriteArchive();
    ASSERT_NO_FATAL_FAILURE(StartScene());
    scene->m_pMessage->SetDefaultMessageLayout();
  }
  // Runs a scenario started as the host does (mode 1 at once).
  void Run(const std::string& text) {
    kit::VltWriter scripts;
    scripts.Add("t.scn", kit::AssembleOrDie(text, kit::ScriptKind::Scenario));
    ASSERT_TRUE(scripts.WriteTo(dir / "data/script.vlt"));
    SetScriptArchive("data\\script.vlt");
    ASSERT_EQ(StartHostScenario("t.scn", 0), 1u);
  }
  // One frame: the script, then the scene's layers, 50 ms later.
  uint32_t Frame() {
    clock.ms += 50;
    uint32_t r = StepScript();
    scene->FrameMove();
    return r;
  }
};

TEST_F(ScenarioLayers, BackgroundFadeIsWaitedForAndAKeyEndsIt) {
  Run("OP 11 \"bg001\"\nOP 12 1 500 1\nOP 11 \"bg001\"\nOP 12 1 5000 1\nOP 27\nOP 27\n");
  EXPECT_EQ(Frame(), kStepFrameDone);  // loaded
  int waits = 0;
  uint32_t r;
  while ((r = Frame()) == kStepWaiting && waits < 40) ++waits;
  EXPECT_EQ(r, kStepFrameDone);
  // 500 ms at 50 ms a frame: about ten frames of waiting.
  EXPECT_GE(waits, 9);
  EXPECT_LE(waits, 12);
  EXPECT_EQ(Frame(), kStepFrameDone);  // the next picture
  EXPECT_EQ(Frame(), kStepWaiting);    // a 5 s fade
  EXPECT_EQ(Frame(), kStepWaiting);
  PressEnter();
  scene->FrameMove();  // the key ends the fade at once
  NoKey();
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(scene->m_pBG->IsBusy(), 0u);
}

TEST_F(ScenarioLayers, WaitForAKeyEndsOnTheKeyOrTheTime) {
  Run("OP 29 4294967295\nOP 29 200\nOP 27\n");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Frame(), kStepWaiting);
  PressEnter();
  EXPECT_EQ(Frame(), kStepFrameDone);
  NoKey();
  EXPECT_EQ(Frame(), kStepWaiting);  // 200 ms
  int waits = 0;
  uint32_t r;
  while ((r = Frame()) == kStepWaiting && waits < 20) ++waits;
  EXPECT_EQ(r, kStepFrameDone);
  EXPECT_LE(waits, 5);
}

TEST_F(ScenarioLayers, APageNeedsAKeyToCompleteAndAnotherToEnd) {
  Run("OP 9 1\nMESSAGE \"一行目\"\nMESSAGE \"二行目\"\nMESSAGE \"三行目\"\nOP 27\n");
  EXPECT_EQ(Frame(), kStepFrameDone);  // the window opens (type 0 at once)
  EXPECT_EQ(Frame(), kStepFrameDone);  // and its wait ends
  EXPECT_EQ(Frame(), kStepFrameDone);
  EXPECT_EQ(Frame(), kStepFrameDone);
  EXPECT_EQ(Frame(), kStepWaiting);  // third line: the page wait
  EXPECT_EQ(Frame(), kStepWaiting);
  EXPECT_EQ(scene->m_pMessage->IsFrameShown(), 1u);
  PressEnter();
  EXPECT_EQ(Frame(), kStepWaiting);  // completes the fade
  NoKey();
  EXPECT_EQ(Frame(), kStepWaiting);
  PressEnter();
  EXPECT_EQ(Frame(), kStepFrameDone);  // ends the page
  NoKey();
  EXPECT_EQ(GetMessagePaging().lineIndex, 0);
}

}  // namespace
