// Scenes 7 and 13 as the factory makes them.
#include "scene/scene.h"
#include "scene/plain_script_scene.h"
#include "scene/event_script_scene.h"
#include "scene/script_scenes.h"
#include "tests/script/script_fixture.h"

namespace scripttest {
namespace {

using ScriptScenes = ScriptFixture;

TEST_F(ScriptScenes, EventScriptSceneRunsStartBin) {
  AddProgram("start.bin", "BLOCK\nLET v1 = 41 1 +\nFRAME\nSETFLAG flag:2 1\nEND\n");
  SetScriptVar(1, 0);
  SetScriptArchive("elsewhere.vlt");
  SceneBase* scene = CreateScriptScene(kSceneScript);
  ASSERT_NE(scene, nullptr);
  auto* script = static_cast<ScriptScene*>(scene);
  EXPECT_EQ(script->m_State, 0u);
  GetScriptState().callDepth = 2;  // the first frame starts from a reset interpreter

  EXPECT_EQ(scene->FrameMove(), 0u);  // reset, archive, load, start
  EXPECT_EQ(script->m_State, 1u);
  EXPECT_STREQ(GetScriptArchive(), "data\\script.vlt");
  EXPECT_STREQ(GetScriptState().programName, "start.bin");
  EXPECT_EQ(GetScriptState().callDepth, 0);
  EXPECT_EQ(GetScriptVar(1), 0u);

  scene->FrameMove();  // one step: up to FRAME
  EXPECT_EQ(GetScriptVar(1), 42u);
  EXPECT_FALSE(TestScriptFlag(2));
  scene->FrameMove();
  EXPECT_TRUE(TestScriptFlag(2));
  EXPECT_EQ(GetScriptMode(), kScriptEnded);
  scene->FrameMove();  // a finished program is simply stepped again
  DestroyScriptScene(scene);
}

TEST_F(ScriptScenes, PlainScriptSceneIsTheSceneBase) {
  SceneBase* scene = CreateEventScene(kSceneEvent);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(static_cast<EventScene*>(scene)->m_Unused, 0u);
  uint32_t id = 0;
  scene->GetRequestedScene(&id);
  EXPECT_EQ(id, uint32_t(kSceneEvent));
  EXPECT_EQ(scene->FrameMove(), 0u);
  EXPECT_EQ(scene->Render(), 0u);
  DestroyEventScene(scene);
  EventScene::Release(nullptr);
}

}  // namespace
}  // namespace scripttest

namespace scripttest {
namespace {

TEST_F(ScriptScenes, SampleStartProgramRunsToItsEnd) {
  const char* src = std::getenv("VARROW_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  std::vector<uint8_t> text;
  ASSERT_TRUE(plat::ReadFileBytes(std::string(src) + "/tools/sample/scripts/start.txt", text));
  std::vector<uint8_t> story;
  ASSERT_TRUE(plat::ReadFileBytes(std::string(src) + "/tools/sample/scripts/sample.txt", story));
  AddScenario("sample.scn", std::string(story.begin(), story.end()));
  RunText(std::string(text.begin(), text.end()));
  // Without a scene every wait of the story scene ends at once.
  EXPECT_EQ(Last(), kStepEnded);
  EXPECT_EQ(GetScriptVar(1), 5u);
  EXPECT_EQ(GetScriptVar(2), 20u);
  EXPECT_EQ(GetScriptVar(3), 3u);
  EXPECT_TRUE(TestScriptFlag(1));
  EXPECT_TRUE(TestScriptFlag(2));
  EXPECT_FALSE(TestScriptFlag(3));
}

}  // namespace
}  // namespace scripttest
