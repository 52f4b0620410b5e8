// Game commands against a GameData built by the new-game code from the
// sample installation's tables: flag tests, stat and ship changes with
// their exemptions and caps, money and points, choices that cost points,
// and indices that make the instruction malformed.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "gamedata/unit_tables.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "gamedata/new_game.h"
#include "script/campaign_glue.h"
#include "script/scenario_commands.h"
#include "script/script_commands.h"
#include "tests/script/script_fixture.h"
#include "tests/script/story_fake.h"

namespace scripttest {
namespace {

// Runs scenario and program commands through the script interpreter and checks what they leave in
// the campaign data, the script variables and flags, and a scene that records its calls. Setup
// builds a new campaign, overwrites its roster with a small known one and binds it, so a test sets
// fields directly, runs a script and reads the same fields back. Variables and flags set before a
// run are still there when the script reads them, and variable 10 holds the points. Tests that
// care about single steps drive StepScript themselves, while the others go through Scn.
class GameCommandTest : public ScriptFixture {
protected:
  // The tables are read with the base folder on the sample installation, and the folder goes back
  // to the fixture's own before any script starts. A missing VARROW_SAMPLE_DIR is a fatal failure
  // here, so the test body does not run.
  void SetUp() override {
    ScriptFixture::SetUp();
    const char* sample = std::getenv("VARROW_SAMPLE_DIR");
    ASSERT_NE(sample, nullptr);
    plat::SetBaseFolder(sample);
    auto tables = std::make_unique<UnitTablesBlock>();
    std::memset(tables.get(), 0, sizeof *tables);
    LoadUnitTablesInto(*tables);
    std::memset(data.get(), 0, sizeof *data);
    BuildNewGame(*data, *tables);
    plat::SetBaseFolder(m_dir);
    BindGameData(data.get());
    SetStoryTarget(&story);
    // Characters 0..9 joined, each the captain of ship i in unit i / 3.
    for (uint32_t c = 0; c < 10; ++c) {
      data->chara[c].notJoined = 0;
      data->chara[c].lost = 0;
      data->ownShips[c].captain = uint8_t(c);
      data->ownShips[c].absent = 0;
      data->ownShips[c].lost = 0;
      data->ownShips[c].stats.strength = {500, 1000};
    }
    // Ships without a captain need kNone, because 0 would name character 0.
    for (uint32_t i = 10; i < kOwnShipCount; ++i) data->ownShips[i].captain = kNone;
    // An empty slot is kNone for the same reason: a zero byte would put ship 0 there.
    for (uint32_t u = 0; u < kOwnUnitCount; ++u) std::memset(data->ownUnits[u].ships, kNone, kUnitShipSlots);
    // Ships 0 to 5 get a slot, so ship 4 stands in unit 1, slot 1. Ships 6 to 9 have a captain but
    // no unit, which the program command test relies on for character 6.
    for (uint32_t c = 0; c < 6; ++c) data->ownUnits[c / 3].ships[c % 3] = uint8_t(c);
    data->ownUnits[0].absent = data->ownUnits[1].absent = 0;
    data->ownUnits[0].hexX = data->ownUnits[1].hexX = 4;
    data->ownUnits[0].hexY = data->ownUnits[1].hexY = 5;
  }
  // The bindings point into members of this fixture, so they are dropped before those members are
  // destroyed.
  void TearDown() override {
    BindGameData(nullptr);
    SetStoryTarget(nullptr);
    ScriptFixture::TearDown();
  }
  // Runs one scenario to its end (or error) and returns the last result.
  uint32_t Scn(const std::string& text) {
    // Each run reuses the same two names, and the program only calls the scenario. A command
    // refused as malformed therefore comes back as kStepError from the returned result.
    AddScenario("t.scn", text + "\nENDSCN\n");
    AddProgram("test.bin", "BLOCK\nSCENARIO \"t\"\nEND\n");
    Start("test.bin");
    return Last(200);
  }
  std::unique_ptr<GameData> data = std::make_unique<GameData>();
  RecordingStory story;
};

TEST_F(GameCommandTest, FlagTestsReadTheCampaign) {
  data->stage = 2;
  data->mapState.week = 0;
  data->clan = 5;
  data->chara[3].currentPartner = 1;
  data->chara[4].space = 600;
  data->chara[4].morale = 50;
  data->ownShips[4].stats.classIndex = 3;
  // Character 20 is the one outside the party: 0x5C and 0x5D must clear the flag for it and set it
  // for character 4.
  data->chara[20].notJoined = 1;
  data->events1[7] = 2;
  // Measured values are tried at the edge of their operand: a space of 600 passes 600 but not 601,
  // and a strength of 500 out of 1000 passes 50 percent but not 51. Percentages drop the fraction.
  // An unknown group in 0x5E clears the flag and is no error, since each row must end normally.
  struct Case {
    const char* line;
    bool set;
  } cases[] = {
      {"OP 0x54 flag:1 2", true},         {"OP 0x54 flag:1 3", false},
      {"OP 0x55 flag:1 1", true},         {"OP 0x55 flag:1 2", false},  // week 0 counts as week 1
      {"OP 0x56 flag:1 5", true},         {"OP 0x57 flag:1 3", true},
      {"OP 0x57 flag:1 4", false},        {"OP 0x58 flag:1 1", false},
      {"OP 0x59 flag:1 1 1", false},      {"OP 0x5A flag:1 4 0 600", true},
      {"OP 0x5A flag:1 4 0 601", false},  {"OP 0x5B flag:1 4 2 50", true},   // 50 * 100 / 99 = 50
      {"OP 0x5B flag:1 4 0 61", false},   // 600 * 100 / 999 = 60
      {"OP 0x5C flag:1 4", true},         {"OP 0x5C flag:1 20", false},
      {"OP 0x5D flag:1 4", true},         {"OP 0x5D flag:1 20", false},
      {"OP 0x5E flag:1 4 2", true},       {"OP 0x5E flag:1 4 9", false},     // a group past the six
      {"OP 0x5F flag:1 4 0 500", true},   {"OP 0x60 flag:1 4 0 51", false},
      {"OP 0x60 flag:1 4 0 50", true},    {"OP 0x74 flag:1 1 7", true},
      {"OP 0x74 flag:1 1 8", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The flag starts at the opposite of the expected result, so a command that writes nothing
    // fails in both directions.
    SetScriptFlag(1, c.set ? 0 : 1);
    EXPECT_EQ(Scn(c.line), kStepEnded);
    EXPECT_EQ(TestScriptFlag(1), c.set ? 1u : 0u);
  }
}

// Script changes stop at the ends of the range instead of wrapping: 300 - 500 gives 0, and 5 +
// 2147483647 gives 0x7FFFFFFF. Points have no cap of 99 here, so 3 + 100 stays 103, unlike the
// screens' helpers in the next test.
TEST_F(GameCommandTest, MoneyAndPointsFromScriptsStayAtOrAboveZero) {
  struct Case {
    const char* line;
    int32_t funds, points;     // before
    int32_t funds2, points2;   // after
  } cases[] = {
      {"OP 0x61 -500", 300, 0, 0, 0},
      {"OP 0x61 100", 300, 0, 400, 0},
      {"OP 0x61 2147483647", 5, 0, 0x7FFFFFFF, 0},
      {"OP 0x62 5", 0, 3, 0, 8},
      {"OP 0x62 -5", 0, 3, 0, 0},
      {"OP 0x62 100", 0, 3, 0, 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    data->funds = c.funds;
    SetScriptVar(10, uint32_t(c.points));
    EXPECT_EQ(Scn(c.line), kStepEnded);
    EXPECT_EQ(data->funds, c.funds2);
    EXPECT_EQ(GetScriptVar(10), uint32_t(c.points2));
  }
  EXPECT_FALSE(story.Has("FundsRoll"));  // script money does not roll the digits
}

// These helpers cap both ways: 95 + 3 + 5 would be 103 and stops at 99, and taking 100 from 99
// gives 0 where an unsigned subtraction would wrap. Funds of 99000 + 5000 stop at 99999. They also
// start the funds roll, which the script commands do not.
TEST_F(GameCommandTest, ScreensKeepPointsTo99AndFundsTo99999) {
  SetVar10(95);
  AddVar10(3);
  EXPECT_EQ(GetVar10(), 98u);
  AddVar10(5);
  EXPECT_EQ(GetVar10(), 99u);
  SubVar10(100);
  EXPECT_EQ(GetVar10(), 0u);
  SetVar10(10);
  SubVar10(4);
  EXPECT_EQ(GetVar10(), 6u);
  data->funds = 99000;
  AddMoney(5000);
  EXPECT_EQ(data->funds, 99999);
  SubMoney(100000);
  EXPECT_EQ(data->funds, 0);
  EXPECT_TRUE(story.Has("FundsRoll"));
}

// The operands are character, stat and amount, with stats 0 to 3 being space, operation, morale
// and affection. The steps build on each other, so the values read at the end depend on the
// earlier changes.
TEST_F(GameCommandTest, StatChangesKeepExemptionsAndClamps) {
  data->chara[1].space = 100;
  data->chara[0].affection = 20;
  data->chara[2].space = 999;
  data->chara[2].morale = 40;
  data->chara[1].morale = 40;
  EXPECT_EQ(Scn("OP 0x64 1 0 50"), kStepEnded);
  EXPECT_EQ(data->chara[1].space, 100);  // character 1 keeps stats 0-2
  EXPECT_EQ(Scn("OP 0x64 0 3 50"), kStepEnded);
  EXPECT_EQ(data->chara[0].affection, 20);  // the player keeps stat 3
  EXPECT_EQ(Scn("OP 0x64 2 2 100"), kStepEnded);
  EXPECT_EQ(data->chara[2].morale, 99);  // clamped
  EXPECT_EQ(Scn("OP 0x64 2 0 9999"), kStepEnded);
  EXPECT_EQ(data->chara[2].space, 999);  // a delta of 9999 is refused
  // 0x65 scales the current value by a percentage and drops the fraction: 999 * 50 / 100 is 499.
  EXPECT_EQ(Scn("OP 0x65 2 0 50"), kStepEnded);
  EXPECT_EQ(data->chara[2].space, 499);
  EXPECT_EQ(Scn("OP 0x65 1 2 50"), kStepEnded);
  EXPECT_EQ(data->chara[1].morale, 40);
  // 99 * 4000000000 does not fit in 32 bits, so the product needs a wider type before the cap is
  // applied.
  EXPECT_EQ(Scn("OP 0x65 2 2 4000000000"), kStepEnded);
  EXPECT_EQ(data->chara[2].morale, 99);  // capped, no overflow
  // 0x66 stores the value itself and 0x67 its share of the maximum: 499 * 100 / 999 gives 49.
  EXPECT_EQ(Scn("OP 0x66 5 2 0\nOP 0x67 6 2 0"), kStepEnded);
  EXPECT_EQ(GetScriptVar(5), 499u);
  EXPECT_EQ(GetScriptVar(6), 49u);
}

// Character index 40 addresses all characters at once. Such a command ends the frame, so two in a
// row take two steps, going from 10 to 15 and then to 20. The exemption of character 1 holds here
// too.
TEST_F(GameCommandTest, AllCharactersChangeTogetherAndEndTheFrame) {
  for (uint32_t c = 0; c < 10; ++c) data->chara[c].operation = 10;
  AddScenario("t.scn", "OP 0x64 40 1 5\nOP 0x64 40 1 5\nENDSCN\n");
  AddProgram("test.bin", "BLOCK\nSCENARIO \"t\"\nEND\n");
  Start("test.bin");
  // Two steps bring the program to the scenario, and the third runs its first command.
  StepScript();
  StepScript();
  EXPECT_EQ(StepScript(), kStepFrameDone);
  for (uint32_t c = 2; c < 10; ++c) EXPECT_EQ(data->chara[c].operation, 15) << c;
  EXPECT_EQ(data->chara[1].operation, 10);
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(data->chara[2].operation, 20);
}

TEST_F(GameCommandTest, ShipValuesSkipCharacterOneAndStayWithinTheirMaximum) {
  data->ownShips[1].stats.strength = {100, 1000};
  // 500 - 600 stops at 0, and ship 1 keeps its 100. 0x69 takes a percentage of the current value,
  // not of the maximum: 500 * 150 / 100 is 750.
  EXPECT_EQ(Scn("OP 0x68 2 0 -600\nOP 0x68 1 0 50\nOP 0x69 3 0 150"), kStepEnded);
  EXPECT_EQ(data->ownShips[2].stats.strength.cur, 0);
  EXPECT_EQ(data->ownShips[1].stats.strength.cur, 100);
  EXPECT_EQ(data->ownShips[3].stats.strength.cur, 750);
  // 0x6F fills ships up to their maximum but leaves ship 1 at 100. 0x6A then reads the value and
  // 0x6B the percentage, so ship 3 reports 100.
  EXPECT_EQ(Scn("OP 0x6F\nOP 0x6A 7 2 0\nOP 0x6B 8 3 0"), kStepEnded);
  EXPECT_EQ(data->ownShips[2].stats.strength.cur, 1000);  // repaired
  EXPECT_EQ(data->ownShips[1].stats.strength.cur, 100);
  EXPECT_EQ(GetScriptVar(7), 1000u);
  EXPECT_EQ(GetScriptVar(8), 100u);
  // A ship whose maximum is 0 reads as 0 percent.
  data->ownShips[5].stats.arms = {7, 0};
  // The current value of 7 makes sure that the 0 comes from the zero maximum, by which the
  // percentage cannot be divided.
  EXPECT_EQ(Scn("OP 0x6B 9 5 2"), kStepEnded);
  EXPECT_EQ(GetScriptVar(9), 0u);
}

// The current value plus a script's delta can pass the signed 32-bit
// range; the sum is clamped to 0..maximum whatever the delta.
TEST_F(GameCommandTest, ShipValueDeltasOfAnySizeClampToTheRange) {
  constexpr int32_t kMax = 1000;
  // 0x7FFFFFF0 is 15 below the signed maximum, so it overflows when added to 1000 but not when
  // added to 0 or 1. Both sides of the limit are covered.
  const int32_t deltas[] = {0x7FFFFFF0, -0x7FFFFFF0, 0, kMax};
  const uint16_t currents[] = {0, 1, kMax};
  for (int32_t delta : deltas)
    for (uint16_t cur : currents) {
      SCOPED_TRACE(testing::Message() << "delta " << delta << " current " << cur);
      data->ownShips[2].stats.arms = {cur, kMax};
      EXPECT_EQ(ORB_AdjustShipValue(2, 2, delta), 1u);
      // The expected sum is formed in 64 bits, so the check cannot overflow the way it tests for.
      const int64_t sum = int64_t(cur) + delta;
      EXPECT_EQ(data->ownShips[2].stats.arms.cur, sum < 0 ? 0 : sum > kMax ? kMax : sum);
      EXPECT_EQ(data->ownShips[2].stats.arms.max, kMax);
    }
  // The same through the script command.
  data->ownShips[3].stats.strength = {1, kMax};
  EXPECT_EQ(Scn("OP 0x68 3 0 2147483632"), kStepEnded);
  EXPECT_EQ(data->ownShips[3].stats.strength.cur, kMax);
}

TEST_F(GameCommandTest, PartnersItemsStageAndCurrentCharacter) {
  data->currentChara = 3;
  data->items[4] = 1;
  // The order matters for the counter at 2 3: two 0x4B raise it to 2 for the first 0x4C, then 0x53
  // clears it and the second 0x4C reads 0.
  EXPECT_EQ(Scn("OP 0x6C 3 1\nOP 0x6D 1\nOP 0x6E 2\nOP 0x63 4 1\nOP 0x63 5 0\nOP 0x4D 4\nOP 0x73 9\n"
                "OP 0x4B 2 3\nOP 0x4B 2 3\nOP 0x4C 3 2 3\nOP 0x53 2 3\nOP 0x4C 4 2 3\nOP 0x72 11"),
            kStepEnded);
  EXPECT_EQ(GetScriptVar(1), 3u);
  EXPECT_EQ(GetScriptVar(2), 3u);
  EXPECT_EQ(data->items[4], 2u);
  EXPECT_EQ(data->items[5], 0u);
  EXPECT_EQ(data->nextStage, 4);
  EXPECT_EQ(data->setupMap, 9);
  EXPECT_EQ(GetScriptVar(3), 2u);
  EXPECT_EQ(GetScriptVar(4), 0u);
  EXPECT_TRUE(story.Has("LoadFace - 7"));  // character 3's face row
  EXPECT_EQ(GetScriptVar(11), 50u);
  // No current character: nothing.
  data->currentChara = 255;
  // The first run already loaded a face, so its calls must go before the search below.
  story.calls.clear();
  // 77 tells a variable left alone from one that was set to 0.
  SetScriptVar(11, 77);
  EXPECT_EQ(Scn("OP 0x6E 2\nOP 0x72 11"), kStepEnded);
  EXPECT_EQ(GetScriptVar(2), 255u);
  EXPECT_EQ(GetScriptVar(11), 77u);
  for (const auto& call : story.calls) EXPECT_NE(call.rfind("LoadFace", 0), 0u) << call;
  data->chara[20].notJoined = 1;
  data->chara[20].lost = 0;
  // 0x77 makes character 20 join, and 0x5C in the same run already sees it.
  EXPECT_EQ(Scn("OP 0x77 20\nOP 0x5C flag:3 20"), kStepEnded);
  EXPECT_TRUE(TestScriptFlag(3));
}

// Programs number their commands differently from scenarios: 0x43 reads a stat here, as 0x66 does
// in a scenario, where 0x43 adds a choice. The results must agree all the same.
TEST_F(GameCommandTest, ProgramCommandsShareTheHandlers) {
  data->stage = 1;
  data->chara[2].space = 321;
  RunText("BLOCK\nOP 0x40 flag:1 1\nOP 0x43 5 2 0\nOP 0x44 flag:2 2\nOP 0x45 flag:4 6\nOP 0x45 flag:5 1\nEND\n");
  EXPECT_EQ(Last(), kStepEnded);
  EXPECT_TRUE(TestScriptFlag(1));
  EXPECT_EQ(GetScriptVar(5), 321u);
  EXPECT_TRUE(TestScriptFlag(2));
  EXPECT_FALSE(TestScriptFlag(4));  // character 6's ship is in no unit
  EXPECT_TRUE(TestScriptFlag(5));
}

TEST_F(GameCommandTest, ChoicesCostPointsAndJumpToTheChosenTarget) {
  // With 3 points the second choice at 5 is too dear, yet it is still handed to the scene together
  // with its cost.
  SetScriptVar(10, 3);
  AddScenario("t.scn",
              "OP 0x42\nOP 0x43 \"free\" @a 0\nOP 0x43 \"dear\" @b 5\nOP 0x44\n"
              "a:\nSETFLAG flag:1 1\nENDSCN\nb:\nSETFLAG flag:2 1\nENDSCN\n");
  AddProgram("test.bin", "BLOCK\nSCENARIO \"t\"\nEND\n");
  Start("test.bin");
  StepScript();
  StepScript();
  // These steps run 0x42 and the two 0x43, which only collect the choices. 0x44 then shows them
  // and waits for as long as the scene reports no choice.
  for (int i = 0; i < 3; ++i) StepScript();
  EXPECT_EQ(StepScript(), kStepWaiting);
  EXPECT_EQ(story.choiceCount, 2u);
  EXPECT_EQ(story.choiceCosts[1], 5u);
  EXPECT_EQ(story.choiceLabels[0], "free");
  EXPECT_EQ(StepScript(), kStepWaiting);
  // Choices count from 1, so this takes the first one and jumps to a.
  story.choice = 1;
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(Last(), kStepEnded);
  EXPECT_TRUE(TestScriptFlag(1));
  EXPECT_FALSE(TestScriptFlag(2));
}

// A page shown again from the backlog changes nothing: every game command
// on it is passed over. Each command stands between the first two lines of
// a three-line page; the live run shows that its operands do something,
// the backlog run of the same page that nothing of it happens again.
TEST_F(GameCommandTest, EveryCommandIsPassedOverInTheBacklog) {
  struct Case {
    uint32_t op;
    const char* operands;
    bool live;  // the live run changes the campaign, a variable, a flag or a layer
  } cases[] = {
      {0x40, "2", true},           {0x41, "1", true},           {0x42, "", false},
      {0x43, "\"x\" 0 1", false},  {0x44, "", false},           {0x45, "9 400", true},
      {0x46, "", true},            {0x47, "\"clip\"", true},    {0x48, "", true},
      {0x49, "1 100", true},       {0x4A, "1 100", true},       {0x4B, "0 1", true},
      {0x4C, "20 0 1", true},      {0x4D, "3", true},           {0x4E, "1 2", true},
      {0x4F, "1 2", true},         {0x50, "", true},            {0x51, "\"clip\"", true},
      {0x52, "", true},            {0x53, "0 1", true},         {0x54, "flag:30 99", true},
      {0x55, "flag:30 50", true},  {0x56, "flag:30 99", true},  {0x57, "flag:30 4", true},
      {0x58, "flag:30 1", true},   {0x59, "flag:30 1 1", true}, {0x5A, "flag:30 2 0 999", true},
      {0x5B, "flag:30 2 0 100", true}, {0x5C, "flag:30 20", true}, {0x5D, "flag:30 20", true},
      {0x5E, "flag:30 2 5", true}, {0x5F, "flag:30 2 0 9999", true}, {0x60, "flag:30 2 0 100", true},
      {0x61, "100", true},         {0x62, "5", true},           {0x63, "4 1", true},
      {0x64, "2 0 5", true},       {0x65, "2 0 50", true},      {0x66, "20 2 0", true},
      {0x67, "20 2 0", true},      {0x68, "2 0 5", true},       {0x69, "2 0 50", true},
      {0x6A, "20 2 0", true},      {0x6B, "20 2 0", true},      {0x6C, "3 1", true},
      {0x6D, "20", true},          {0x6E, "20", true},          {0x6F, "", true},
      {0x70, "", false},           {0x71, "", false},           {0x72, "20", true},
      {0x73, "9", true},           {0x74, "flag:30 0 2", true}, {0x75, "", true},
      {0x76, "", true},            {0x77, "20", true},          {0x78, "", false},
  };
  // The table must hold one row for each opcode from 0x40 on, in order, so a new command cannot be
  // added without a row here.
  ASSERT_EQ(std::size(cases), kGameCommandCount);
  for (uint32_t i = 0; i < kGameCommandCount; ++i) ASSERT_EQ(cases[i].op, 0x40 + i);

  data->currentChara = 3;
  data->chara[20].notJoined = 1;
  data->chara[20].lost = 0;
  // 400 is far enough from 0 and 999 that adding 5 and halving both show as a change.
  data->chara[2].space = 400;
  // This raises the counter that the 0x53 row clears. It has to come before the snapshot so that
  // each reset brings it back.
  ORB_IncSeenCounter(0, 1);
  const auto pristine = std::make_unique<GameData>(*data);
  story.advanceAfter = 1u << 30;  // the page waits for the player
  // Puts back everything a row may change. Variable 20 gets a value that no row is expected to
  // store, and flag 30 starts set because the flag rows use conditions that fail and clear it.
  auto reset = [&] {
    *data = *pristine;
    SetScriptVar(10, 3);
    SetScriptVar(20, 12345);
    SetScriptFlag(30, 1);
    story.calls.clear();
  };
  // Text calls and backlog calls come from showing the page itself and are allowed. Any other
  // scene call, or a difference in the data, variables or flag, counts as an effect.
  auto untouched = [&] {
    for (const std::string& call : story.calls)
      if (call.rfind("Show ", 0) != 0 && call != "ClearText" && call.rfind("Backlog ", 0) != 0) return false;
    return std::memcmp(data.get(), pristine.get(), sizeof(GameData)) == 0 && GetScriptVar(10) == 3 &&
           GetScriptVar(20) == 12345 && TestScriptFlag(30);
  };
  // A failed assertion in here leaves only the lambda, not the test. The limit of 20 steps keeps a
  // page that never waits from hanging the run.
  auto toPageWait = [&] {
    for (int i = 0; i < 20 && GetResumeCallback() != ScnWaitPage; ++i) ASSERT_NE(StepScript(), kStepError);
    ASSERT_EQ(GetResumeCallback(), ScnWaitPage);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << c.op);
    AddScenario("t.scn", "OP 0x42\nMESSAGE \"a\"\nOP " + std::to_string(c.op) + " " + c.operands +
                             "\nMESSAGE \"b\"\nMESSAGE \"c\"\nENDSCN\n");
    AddProgram("test.bin", "BLOCK\nSCENARIO \"t\"\nEND\n");
    Start("test.bin");
    ASSERT_EQ(StepScript(), kStepWaiting);  // opcode 18 (hides the characters)
    ASSERT_EQ(StepScript(), kStepFrameDone);
    // The reset comes after the first two steps, so hiding the characters is not counted as an
    // effect of the command.
    reset();
    toPageWait();
    EXPECT_NE(untouched(), c.live);

    // The same page again from the backlog, from the same state.
    reset();
    ASSERT_EQ(BacklogBack(), 1u);
    toPageWait();
    // The first and the last line prove that the page really ran again, since an idle backlog
    // would also leave everything untouched.
    EXPECT_TRUE(story.Has("Show 0 a"));
    EXPECT_TRUE(story.Has("Show 2 c"));
    EXPECT_TRUE(untouched());
    while (GetBacklog().active) BacklogForward();
  }
}

TEST_F(GameCommandTest, IndicesOutsideTheirTablesAreErrors) {
  // The limits differ by command. Index 40 means all characters for 0x64, so 41 is its bad value,
  // while 0x57, 0x66 and 0x77 refuse 40 already. The second index of the counters depends on the
  // first: 18 is too high after 2. The last row fails by adding a sixth choice.
  const char* cases[] = {
      "OP 0x4B 5 0",       "OP 0x4B 0 28",      "OP 0x4C 1 5 0",       "OP 0x53 2 18",
      "OP 0x74 flag:1 3 30", "OP 0x57 flag:1 40", "OP 0x5A flag:1 2 4 0", "OP 0x5C flag:1 41",
      "OP 0x5F flag:1 2 3 0", "OP 0x63 32 1",     "OP 0x64 41 0 1",      "OP 0x65 2 4 50",
      "OP 0x66 1 40 0",    "OP 0x68 2 3 5",     "OP 0x6A 1 2 3",       "OP 0x6C 255 1",
      "OP 0x77 40",        "OP 0x4D 7",         "OP 0x4E 12 0",        "OP 0x4F 0 12",
      "OP 0x73 256",       "OP 0x66 128 2 0",   "OP 0x54 flag:512 1",
      "OP 0x43 \"a\" 0 0\nOP 0x43 \"a\" 0 0\nOP 0x43 \"a\" 0 0\nOP 0x43 \"a\" 0 0\nOP 0x43 \"a\" 0 0\nOP 0x43 \"a\" 0 0",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Scn(std::string("OP 0x42\n") + c), kStepError);
  }
  // In range: hex blinks reach the scene.
  EXPECT_EQ(Scn("OP 0x4E 11 3\nOP 0x4F 2 2\nOP 0x50"), kStepEnded);
  EXPECT_TRUE(story.Has("HexBlink 11 3 1"));
  EXPECT_TRUE(story.Has("HexBlink 2 2 0"));
  EXPECT_TRUE(story.Has("AllHexBlink 0"));
}

}  // namespace
}  // namespace scripttest
