// Scenario opcodes against a recording story target: message pages and
// their waits, the layer commands and the waits they park, titles,
// picture flags, list choices and malformed operands.
#include <cstring>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "script/scenario_commands.h"
#include "script/scene_glue.h"
#include "tests/script/script_fixture.h"
#include "tests/script/story_fake.h"

namespace scripttest {
namespace {

class ScenarioTest : public ScriptFixture {
protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    SetStoryTarget(&story);
  }
  void TearDown() override {
    SetStoryTarget(nullptr);
    ScriptFixture::TearDown();
  }
  // Starts a scenario through a program's opcode 18; its first
  // instruction runs on the next step.
  void RunScn(const std::string& text) {
    AddScenario("t.scn", text);
    AddProgram("test.bin", "BLOCK\nSCENARIO \"t\"\nEND\n");
    Start("test.bin");
    ASSERT_EQ(StepScript(), kStepWaiting);
    ASSERT_EQ(StepScript(), kStepFrameDone);
    ASSERT_EQ(GetScriptMode(), uint32_t(kScriptScenario));
    story.calls.clear();
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& c : story.calls)
      if (c.rfind("Show ", 0) == 0) out.push_back(c);
    return out;
  }
  RecordingStory story;
};

TEST_F(ScenarioTest, ThreeLinePageTakesAFrameALineThenWaitsForTheAdvance) {
  RunScn("MESSAGE \"a\"\nMESSAGE \"b\"\nMESSAGE \"c\"\nMESSAGE \"d\"\nENDSCN\n");
  story.advanceAfter = 2;  // two frames pass without an advance
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(StepScript(), kStepWaiting);  // third line parks the page wait
  EXPECT_EQ((std::vector<std::string>{"Show 0 a", "Show 1 b", "Show 2 c"}), Shown());
  EXPECT_EQ(story.calls.front(), "ClearText");  // a new page clears the window
  EXPECT_EQ(StepScript(), kStepWaiting);
  EXPECT_EQ(StepScript(), kStepWaiting);
  EXPECT_EQ(StepScript(), kStepFrameDone);  // advanced
  EXPECT_EQ(GetMessagePaging().lineIndex, 0);
  story.calls.clear();
  EXPECT_EQ(StepScript(), kStepFrameDone);  // "d" opens the next page
  EXPECT_EQ((std::vector<std::string>{"ClearText", "Show 0 d"}), story.calls);
}

TEST_F(ScenarioTest, AnnotationPagesHoldSixLinesAndEmptyLinesFillPairs) {
  std::string text = "PAGESETUP 3 20 1\n";
  for (int i = 0; i < 6; ++i) text += "MESSAGE \"m" + std::to_string(i) + "\"\n";
  text += "WAITPAGE\nEMPTYLINE\nENDSCN\n";
  RunScn(text);
  EXPECT_EQ(StepScript(), kStepFrameDone);  // page set-up
  EXPECT_EQ(MessageLinesPerPage(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(StepScript(), kStepWaiting);
  EXPECT_EQ(Shown().size(), 6u);
  EXPECT_EQ(StepScript(), kStepFrameDone);  // advanced at once
  // WAIT PAGE with nothing shown continues at once, then the empty line pair.
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(GetResumeCallback(), nullptr);
  story.calls.clear();
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ((std::vector<std::string>{"Show 0 ", "Show 1 "}), Shown());
  EXPECT_EQ(GetMessagePaging().lineIndex, 2);
}

// The page set-up's line count: 0 counts as 1 and larger counts stand as
// far as the window's six lines go; annotation lines double it.
TEST_F(ScenarioTest, PageSetUpLinesBreakThePageWhereTheyFallInTheWindow) {
  struct Case {
    uint32_t lines, annotation, page;
  } cases[] = {
      {0, 0, 1}, {1, 0, 1}, {3, 0, 3}, {4, 0, 4}, {5, 0, 5},
      {0, 1, 2}, {1, 1, 2}, {3, 1, 6}, {4, 1, 6}, {5, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, annotation " << c.annotation);
    std::string text = "PAGESETUP " + std::to_string(c.lines) + " 20 " + std::to_string(c.annotation) + "\n";
    for (int i = 0; i < 8; ++i) text += "MESSAGE \"m" + std::to_string(i) + "\"\n";
    RunScn(text + "ENDSCN\n");
    story.advanceAfter = 0;
    ASSERT_EQ(StepScript(), kStepFrameDone);  // page set-up
    EXPECT_EQ(GetScriptState().linesPerPage, c.lines);
    EXPECT_EQ(MessageLinesPerPage(), c.page);
    for (uint32_t i = 0; i + 1 < c.page; ++i) EXPECT_EQ(StepScript(), kStepFrameDone) << i;
    EXPECT_EQ(StepScript(), kStepWaiting);  // the last line of the page parks the wait
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < c.page; ++i) lines.push_back("Show " + std::to_string(i) + " m" + std::to_string(i));
    EXPECT_EQ(Shown(), lines);
    EXPECT_EQ(StepScript(), kStepFrameDone);  // advanced
    story.calls.clear();
    EXPECT_NE(StepScript(), kStepError);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Show 0 m" + std::to_string(c.page)});  // a new page
  }
}

TEST_F(ScenarioTest, WaitPageFillsTheRestOfAPageCutShort) {
  RunScn("MESSAGE \"a\"\nMESSAGE \"b\"\nWAITPAGE\nENDSCN\n");
  story.advanceAfter = 1;
  StepScript();
  StepScript();
  story.calls.clear();
  EXPECT_EQ(StepScript(), kStepWaiting);
  EXPECT_EQ((std::vector<std::string>{"Show 2 "}), Shown());
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_TRUE(story.Has("ClearText"));
  EXPECT_EQ(StepScript(), kStepFrameDone);  // end of scenario: back in the program
  EXPECT_EQ(GetScriptMode(), uint32_t(kScriptProgram));
}

TEST_F(ScenarioTest, APageReadBeforeIsForcedWhenSkippingReadMessages) {
  const std::string text = "MESSAGE \"a\"\nMESSAGE \"b\"\nMESSAGE \"c\"\nENDSCN\n";
  story.skipRead = 1;
  story.advanceAfter = 100;
  RunScn(text);
  for (int i = 0; i < 3; ++i) StepScript();
  EXPECT_EQ(GetScriptState().pageReadBefore, 0);
  EXPECT_EQ(story.lastForce, 0u);
  story.advanceAfter = 0;
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(StepScript(), kStepFrameDone);  // end
  // The same page again: read before, so the wait is forced.
  RunScn(text);
  story.advanceAfter = 100;
  story.advanceCalls = 0;
  for (int i = 0; i < 3; ++i) StepScript();
  EXPECT_EQ(GetScriptState().pageReadBefore, 1);
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(story.lastForce, 1u);
}

// Each waiting command parks a wait that lasts while its layer is busy.
TEST_F(ScenarioTest, WaitingCommandsEndWhenTheirLayerIsIdle) {
  struct Case {
    const char* line;
    const char* call;   // the layer call made
    uint32_t first;     // the command's own result
  } cases[] = {
      {"OP 9 1", "OpenWindow 0", kStepFrameDone},
      {"OP 9 0", "CloseWindow", kStepFrameDone},
      {"OP 10", "CloseWindow", kStepFrameDone},
      {"OP 12 1 500 1", "FadeInBG 500", kStepWaiting},
      {"OP 12 0 500 1", "FadeInBG 0", kStepWaiting},  // fade flag 0: at once
      {"OP 12 1 300 0", "FadeOutBG 300", kStepWaiting},
      {"OP 13 \"bg001\" 1", "FadeInBG 2000", kStepFrameDone},
      {"OP 16", "", kStepWaiting},
      {"OP 18 2 1 250", "ShowChara 2 250", kStepFrameDone},
      {"OP 19 1 0 250", "HideChara 1 0", kStepFrameDone},
      {"OP 20 1 300", "ShowAllCharas 300", kStepFrameDone},
      {"OP 21 1 300", "HideAllCharas 300", kStepFrameDone},
      {"OP 22 0 2 400", "MoveChara 0 2 400", kStepFrameDone},
      {"OP 28 1 500", "ColourFade 0 0 0 1 500", kStepWaiting},
      {"OP 28 2 500", "ColourFade 0 0 0 0 500", kStepWaiting},
      {"OP 28 3 500", "ColourFade 255 255 255 1 500", kStepWaiting},
      {"OP 28 4 500", "ColourFade 255 255 255 0 500", kStepWaiting},
      {"OP 28 5 500", "Quake 30 1 500", kStepWaiting},
      {"OP 28 6 500", "Quake 30 2 500", kStepWaiting},
      {"OP 29 1000", "StartWait 1000", kStepWaiting},
      {"OP 0x41 2", "OpenWindow 2", kStepFrameDone},
      {"OP 0x47 \"c01\"", "ShowClip 0 c01", kStepWaiting},
      {"OP 0x48", "CloseClip 0", kStepWaiting},
      {"OP 0x51 \"c02\"", "ShowClip 1 c02", kStepWaiting},
      {"OP 0x52", "CloseClip 1", kStepWaiting},
      {"OP 0x49 1 200", "ShowAllCharas 200", kStepWaiting},
      {"OP 0x4A 0 200", "FadeOutBG 0", kStepWaiting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RunScn(std::string(c.line) + "\nOP 27\nENDSCN\n");
    story.busyFrames = 1;
    story.waitFrames = 1;
    EXPECT_EQ(StepScript(), c.first);
    if (*c.call) {
      EXPECT_TRUE(story.Has(c.call)) << story.calls.size();
    }
    story.bgScroll = 1;
    ASSERT_NE(GetResumeCallback(), nullptr);
    // Busy for a frame (two layers for 0x49 and 0x4A), then idle.
    int waits = 0;
    uint32_t r = kStepWaiting;
    while (waits < 4 && (r = StepScript()) == kStepWaiting) ++waits;
    EXPECT_EQ(r, kStepFrameDone);
    EXPECT_GE(waits, 1);
    EXPECT_LE(waits, 2);
    EXPECT_EQ(GetResumeCallback(), nullptr);
    story.busyFrames = 0;
  }
}

TEST_F(ScenarioTest, CharaBusyTestEndsTheFrameWithoutParking) {
  RunScn("OP 23\nOP 27\nENDSCN\n");
  story.chara = 1;
  EXPECT_EQ(StepScript(), kStepWaiting);  // opcode 23 sees the layer busy
  EXPECT_EQ(GetResumeCallback(), nullptr);
  EXPECT_EQ(StepScript(), kStepFrameDone);  // next instruction
}

TEST_F(ScenarioTest, PicturesFacesAndEffectsReachTheirLayers) {
  RunScn(
      "OP 11 \"bg002\"\nOP 14 -3 4\nOP 17 1 \"chr01\" 2\nOP 25 \"7\"\nOP 25 \"face_a\"\nOP 51\n"
      "OP 15 -5 7 100\nOP 0x40 2\nOP 0x45 9 400\nOP 0x46\nOP 0x75\nOP 0x76\nOP 53 100 200\nENDSCN\n");
  for (int i = 0; i < 13; ++i) EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ((std::vector<std::string>{"LoadBG bg002", "SetBGPos -3 4", "LoadChara 1 chr01 2", "LoadFace - 7",
                                      "LoadFace face_a -1", "ClearFace", "ScrollBG -5 7 100", "Noise 2", "Pulse 0 0 255 400",
                                      "StopPulse", "Auto 1", "Auto 0", "SetLayout 100 200"}),
            story.calls);
}

TEST_F(ScenarioTest, OnlyPictureCg000SetsTheFirstPictureFlag) {
  for (const char* name : {"cg001", "bg000", "CG000"}) {
    SCOPED_TRACE(name);
    GetSystemFlags().pictures = 0;
    RunScn(std::string("OP 26 \"") + name + "\" 1\nENDSCN\n");
    StepScript();
    EXPECT_EQ(TestPictureFlag(0), std::string(name) == "CG000" ? 1u : 0u);
  }
}

TEST_F(ScenarioTest, ChapterTitlesArePaddedWithFullWidthSpacesAndCutOnACharacter) {
  const std::string sp = plat::SJ("　");
  struct Case {
    const char* title;
    std::string expected;
  } cases[] = {
      {"abcd", "abcd" + sp + sp + sp + sp + sp + sp},
      {"abc", "abc" + sp + sp + sp + sp + sp + sp},  // 15 bytes: no half space
      {"第一章", std::string(plat::SJ("第一章")) + sp + sp + sp + sp + sp},
      {"0123456789abcdefghij", "0123456789abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    RunScn(std::string("TITLE \"") + c.title + "\"\nENDSCN\n");
    StepScript();
    EXPECT_EQ(std::string(GetScriptState().chapterTitle), c.expected);
  }
}

TEST_F(ScenarioTest, SavePointKeepsTheLabelAndWritesSlotOne) {
  RunScn("SAVEPOINT \"ラベル\"\nENDSCN\n");
  StepScript();
  EXPECT_STREQ(GetScriptState().saveLabel, plat::SJ("ラベル"));
  ScriptState saved;
  EXPECT_EQ(ORB_ReadScriptSave(&saved, 1), sizeof saved);
  EXPECT_STREQ(saved.saveLabel, plat::SJ("ラベル"));
}

TEST_F(ScenarioTest, ListChoiceJumpsToTheChosenRow) {
  RunScn(
      "OP 45\nOP 46 \"one\" @one\nOP 46 \"two\" @two\nOP 47\n"
      "one:\nSETFLAG flag:1 1\nENDSCN\ntwo:\nSETFLAG flag:2 1\nENDSCN\n");
  for (int i = 0; i < 3; ++i) StepScript();
  EXPECT_EQ(StepScript(), kStepWaiting);
  EXPECT_EQ(story.choiceCount, 2u);
  EXPECT_EQ(story.choiceLabels[1], "two");
  EXPECT_EQ(StepScript(), kStepWaiting);
  story.choice = 2;
  EXPECT_EQ(StepScript(), kStepFrameDone);
  StepScript();
  EXPECT_FALSE(TestScriptFlag(1));
  EXPECT_TRUE(TestScriptFlag(2));
}

TEST_F(ScenarioTest, MalformedOperandsAreErrors) {
  const char* cases[] = {
      "OP 17 3 \"c\" 0",          // layer past the three
      "OP 17 0 \"c\" 3",          // place past the three
      "OP 18 5 1 100",
      "OP 22 0 9 100",
      "OP 1 300",                 // message text longer than the instruction
      "OP 11 40",
      "OP 46 \"a\" 0\nOP 46 \"a\" 0\nOP 46 \"a\" 0\nOP 46 \"a\" 0\nOP 46 \"a\" 0\nOP 46 \"a\" 0",  // six rows
      "OP 0x41 3",                // frame type past the three
      "OP 60",                    // no such opcode
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    RunScn(std::string("OP 45\n") + c + "\nENDSCN\n");
    EXPECT_EQ(Last(), kStepError);
  }
}

}  // namespace
}  // namespace scripttest

namespace scripttest {
namespace {

TEST_F(ScenarioTest, AMovieThatCannotPlayEndsItsWaitOnTheNextFrame) {
  RunScn("OP 41 \"nothing\"\nOP 42 \"nothing\"\nOP 27\nENDSCN\n");
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(StepScript(), kStepFrameDone);  // the wait ends
  EXPECT_EQ(StepScript(), kStepFrameDone);  // 42 clears the page and closes the window first
  EXPECT_TRUE(story.Has("ClearText"));
  EXPECT_TRUE(story.Has("CloseWindow"));
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(StepScript(), kStepFrameDone);  // 27
  EXPECT_EQ(GetResumeCallback(), nullptr);
}

TEST_F(ScenarioTest, TheBacklogStepsBackToEarlierPageStarts) {
  RunScn("first:\nMESSAGE \"a\"\nWAITPAGE\nsecond:\nMESSAGE \"b\"\nWAITPAGE\nOP 27\nENDSCN\n");
  for (int i = 0; i < 4; ++i) StepScript();
  const Backlog& b = GetBacklog();
  ASSERT_EQ(b.count, 2u);
  EXPECT_EQ(b.offsets[0], 0u);
  const uint32_t second = b.offsets[1];
  EXPECT_GT(second, 0u);
  const uint32_t now = GetScriptScenarioPos();
  EXPECT_EQ(BacklogBack(), 1u);
  EXPECT_EQ(GetScriptScenarioPos(), second);
  EXPECT_EQ(BacklogBack(), 1u);
  EXPECT_EQ(GetScriptScenarioPos(), 0u);
  EXPECT_EQ(BacklogBack(), 1u);  // no page before the first
  EXPECT_EQ(GetScriptScenarioPos(), 0u);
  EXPECT_EQ(BacklogForward(), 1u);
  EXPECT_EQ(GetScriptScenarioPos(), second);
  EXPECT_EQ(b.active, 1u);
  EXPECT_EQ(BacklogForward(), 1u);  // past the newest page: out of the backlog where it began
  EXPECT_EQ(GetScriptScenarioPos(), now);
  EXPECT_EQ(b.active, 0u);
  EXPECT_EQ(BacklogForward(), 0u);
}

TEST_F(ScenarioTest, PagesShownAgainFromTheBacklogChangeNothing) {
  RunScn("MESSAGE \"a\"\nWAITPAGE\nSETFLAG flag:9 1\nOP 0x62 5\nMESSAGE \"b\"\nWAITPAGE\nOP 27\nENDSCN\n");
  for (int i = 0; i < 4; ++i) StepScript();  // both pages, the flag and the points
  EXPECT_EQ(GetScriptVar(10), 5u);
  SetScriptFlag(9, 0);
  story.calls.clear();
  story.advanceAfter = 1000;
  EXPECT_EQ(BacklogBack(), 1u);
  EXPECT_EQ(BacklogBack(), 1u);  // the first page
  EXPECT_TRUE(story.Has("Backlog 1"));
  for (int i = 0; i < 4; ++i) StepScript();
  EXPECT_TRUE(story.Has("Show 0 a"));
  EXPECT_FALSE(TestScriptFlag(9));  // passed over
  EXPECT_EQ(GetScriptVar(10), 5u);
  EXPECT_NE(GetResumeCallback(), nullptr);  // the page waits for the player
  // A right click returns to the newest page and out of the backlog.
  story.backlogReturn = 1;
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(GetBacklog().active, 0u);
  EXPECT_TRUE(story.Has("Backlog 0"));
}

}  // namespace
}  // namespace scripttest
