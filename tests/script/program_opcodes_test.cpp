// LET and its expressions, conditions, argument reading, and which
// program opcodes end the frame.
#include <string>
#include <vector>

#include "platform/random.h"
#include "tests/script/script_fixture.h"

namespace scripttest {
namespace {

using ProgramOpcodes = ScriptFixture;

// Expressions are postfix: "2 3 4 * +" multiplies 3 by 4, then adds 2 to get 14. Division
// truncates toward zero and the remainder takes the sign of the dividend, so -7 by 2 gives -3 and
// -1. The quotient of -2147483648 and -1 does not fit in 32 signed bits, so both / and % report an
// error there, as they do for a zero divisor. The max rows count operators: one is too many for
// max=0, two for max=1.
TEST_F(ProgramOpcodes, LetTable) {
  struct Case {
    const char* let;  // the LET line, or a raw OP 6 line
    uint32_t result;  // 4 = error
    uint32_t v1;      // v1 afterwards (99 = unchanged)
  } cases[] = {
      {"LET v1 = 10 3 -", kStepEnded, 7},
      {"LET v1 = 10 3 /", kStepEnded, 3},
      {"LET v1 = 10 3 %", kStepEnded, 1},
      {"LET v1 = -7 2 /", kStepEnded, uint32_t(-3)},
      {"LET v1 = -7 2 %", kStepEnded, uint32_t(-1)},
      {"LET v1 = 2 3 4 * +", kStepEnded, 14},
      {"LET v1 = 4294967295 2 +", kStepEnded, 1},  // wraps at 32 bits
      {"LET v1 = 7", kStepEnded, 7},
      {"LET max=0 v1 = 7", kStepEnded, 7},
      {"LET v1 = v200", kStepEnded, 200},  // an index past the variables is itself
      {"LET v1 = v99 1 +", kStepEnded, 100},
      {"LET max=0 v1 = 1 2 +", kStepError, 99},  // more operators than allowed
      {"LET max=1 v1 = 1 2 + 3 +", kStepError, 99},
      {"LET v1 = 3 +", kStepError, 99},                  // too few values
      {"OP 6 u8:1 u8:2 1 u8:9", kStepError, 99},         // unknown code
      {"OP 6 u8:0 u8:1 1 u8:1 7 u8:0", kStepError, 99},  // kind other than 2
      {"OP 6 u8:0 u8:2 1 u8:0", kStepError, 99},         // end with an empty stack
      {"OP 6 u8:1 u8:2 1 u8:1 1 u8:1 2 u8:3 u8:38 u8:0", kStepError, 99},  // operator '&'
      {"LET v1 = 10 0 /", kStepError, 99},
      {"LET v1 = 10 0 %", kStepError, 99},
      {"LET v1 = -2147483648 -1 /", kStepError, 99},
      {"LET v1 = -2147483648 -1 %", kStepError, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.let);
    RunText(std::string("BLOCK\n") + c.let + "\nEND\n");
    // 99 is a value no row computes for v1, so finding it afterwards proves that a failed LET
    // stored nothing, not even a partial result.
    SetScriptVar(1, 99);
    SetScriptVar(99, 99);
    // One step is enough: a LET that succeeds does not end the frame, so the outer END is reached
    // in the same call, while a failing LET stops the step with the error.
    EXPECT_EQ(StepScript(), c.result);
    EXPECT_EQ(GetScriptVar(1), c.v1);
  }
}

// The rows with -1 and 1 tell signed from unsigned comparison: -1 is stored as 4294967295, which
// would be greater than 1 if compared unsigned.
TEST_F(ProgramOpcodes, ConditionOperatorsAreSigned) {
  struct Case {
    const char* op;
    int32_t a, b;
    bool holds;
  } cases[] = {
      {"==", 3, 3, true}, {"==", 3, 4, false}, {"!=", 3, 4, true}, {">=", 4, 4, true},
      {">", -1, 1, false}, {"<=", -5, -5, true}, {"<", -1, 1, true}, {">", 2, 1, true},
  };
  for (const Case& c : cases) {
    // The inner block runs only when the condition holds, so flag 1 records the outcome. The
    // program ends normally either way.
    RunText(std::string("BLOCK\nIF v1 ") + c.op + " v2\nBLOCK\nSETFLAG flag:1 1\nEND\nEND\n");
    SetScriptVar(1, uint32_t(c.a));
    SetScriptVar(2, uint32_t(c.b));
    SetScriptFlag(1, 0);
    EXPECT_EQ(Last(), kStepEnded);
    EXPECT_EQ(TestScriptFlag(1) != 0, c.holds) << c.a << c.op << c.b;
  }
  // A value naming variable 200 is 200 itself.
  RunText("BLOCK\nIF v200 == #200\nBLOCK\nSETFLAG flag:1 1\nEND\nEND\n");
  SetScriptFlag(1, 0);
  EXPECT_EQ(Last(), kStepEnded);
  EXPECT_TRUE(TestScriptFlag(1));
  // Operator 6 is never true.
  RunText("BLOCK\nIF v1 6 v1\nBLOCK\nSETFLAG flag:1 1\nEND\nEND\n");
  // Both operands are the same variable, so ==, >= and <= would all hold here. A flag that stays
  // clear shows that 6 acts as none of them.
  SetScriptFlag(1, 0);
  EXPECT_EQ(Last(), kStepEnded);
  EXPECT_FALSE(TestScriptFlag(1));
}

TEST_F(ProgramOpcodes, ArgumentsPastTheInstructionReadAsZero) {
  // SETFLAG with only the base: kind and offset read as 0, the state as 0.
  RunText("BLOCK\nSETFLAG flag:3 1\nOP 19 3\nEND\n");
  // The first SETFLAG turns flag 3 on, so finding it off can only be the work of the shortened
  // instruction after it.
  EXPECT_EQ(Last(), kStepEnded);
  EXPECT_FALSE(TestScriptFlag(3));
}

// Which instructions end the frame: the flag set after them shows
// whether the first frame went on.
TEST_F(ProgramOpcodes, FrameBoundaries) {
  struct Case {
    const char* instr;
    bool endsFrame;
    // For rows that do not end the frame, this result comes from the explicit FRAME after the
    // SETFLAG, not from the instruction itself.
    uint32_t firstResult;
  } cases[] = {
      {"NOP", false, kStepFrameDone},
      {"SETFLAG flag:9 1", false, kStepFrameDone},
      {"LET v1 = 1", false, kStepFrameDone},
      {"RANDOM 10 1", false, kStepFrameDone},
      {"ANSWER 2", false, kStepFrameDone},
      {"OP 36 2", false, kStepFrameDone},
      {"MARK", false, kStepFrameDone},
      {"FRAME", true, kStepFrameDone},
      {"OP 22 \"x\"", true, kStepFrameDone},
      {"LAYOUT 10 20", true, kStepFrameDone},
      {"OP 24 1 2", true, kStepFrameDone},
      {"CLEARFLAGS", true, kStepFrameDone},
      {"CLEARVARS", true, kStepFrameDone},
      {"OP 27 \"x\"", true, kStepFrameDone},
      {"OP 28 \"x\"", true, kStepFrameDone},
      {"BG \"bg\\\\x.png\" 1", true, kStepFrameDone},  // its wait starts (and here ends) at once
      {"CLEARPAGE", true, kStepFrameDone},
      {"MESSAGE \"hello\"", true, kStepFrameDone},
      {"WAITPAGE", true, kStepFrameDone},
      {"OP 34 #1", true, kStepFrameDone},
      {"OP 38 1 2", true, kStepWaiting},
      {"SE 3", true, kStepWaiting},
      {"BGM 1 0", true, kStepFrameDone},
      {"STOPBGM 100", true, kStepWaiting},
      {"OP 42", true, kStepFrameDone},
      {"OP 43", true, kStepFrameDone},
      {"WAIT 500", true, kStepWaiting},
      {"EFFECT 1 500", true, kStepWaiting},
      {"OP 46 1", true, kStepWaiting},
      {"OP 47", true, kStepWaiting},
      {"PAGESETUP 3 20 0", true, kStepFrameDone},
      {"OP 0x40 flag:1 1", false, kStepFrameDone},
      {"OP 0x45 flag:1 1", false, kStepFrameDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.instr);
    RunText(std::string("BLOCK\n") + c.instr + "\nSETFLAG flag:1 1\nFRAME\nEND\n");
    // Cleared before the first step, so that the check after it sees only what that one frame did.
    SetScriptFlag(1, 0);
    EXPECT_EQ(StepScript(), c.firstResult);
    EXPECT_EQ(TestScriptFlag(1) != 0, !c.endsFrame);
    EXPECT_EQ(Last(), kStepEnded);  // and the program then runs to its end
    EXPECT_TRUE(TestScriptFlag(1));
  }
}

// The NOTHING between the two SETFLAG lines puts them in different frames, and flag 3 belongs to
// the calling program. Together the three flags show which script ran in each step.
TEST_F(ProgramOpcodes, RunScenarioStartsTwoFramesLater) {
  AddScenario("intro.scn", R"(
        SETFLAG flag:1 1
        NOTHING
        SETFLAG flag:2 1
        ENDSCN
)");
  RunText(R"(
        BLOCK
        SCENARIO "intro"
        SETFLAG flag:3 1
        END
)");
  EXPECT_EQ(StepScript(), kStepWaiting);  // frame of opcode 18
  EXPECT_EQ(GetScriptMode(), kScriptProgram);
  // The program names "intro"; the state already holds the name with its extension, although the
  // mode has not switched yet.
  EXPECT_STREQ(GetScriptState().scenarioName, "intro.scn");
  EXPECT_EQ(StepScript(), kStepFrameDone);  // load acknowledged: scenario mode
  EXPECT_EQ(GetScriptMode(), kScriptScenario);
  EXPECT_FALSE(TestScriptFlag(1));
  EXPECT_EQ(StepScript(), kStepFrameDone);  // first instruction, then NOTHING ends the frame
  EXPECT_TRUE(TestScriptFlag(1));
  EXPECT_FALSE(TestScriptFlag(2));
  EXPECT_EQ(StepScript(), kStepFrameDone);  // end of scenario
  EXPECT_TRUE(TestScriptFlag(2));
  EXPECT_EQ(GetScriptMode(), kScriptProgram);
  // Leaving the scenario uses up the rest of this frame: the mode is back to program, but its next
  // instruction waits for the following step.
  EXPECT_FALSE(TestScriptFlag(3));
  EXPECT_EQ(StepScript(), kStepEnded);  // the program goes on after opcode 18
  EXPECT_TRUE(TestScriptFlag(3));
  EXPECT_STREQ(GetReadHistory().names[0], "intro.scn");
}

// The third argument can turn annotation lines on, but a later 0 does not turn them off. The other
// two values are replaced by each PAGESETUP, from 2 and 7 to 4 and 9. Each instruction ends its
// frame, so one step runs one of them.
TEST_F(ProgramOpcodes, PageSetupKeepsAnnotationLinesOn) {
  RunText("BLOCK\nPAGESETUP 2 7 1\nPAGESETUP 4 9 0\nEND\n");
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(GetScriptState().annotationLines, 1);
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(GetScriptState().annotationLines, 1);
  EXPECT_EQ(GetScriptState().linesPerPage, 4);
  EXPECT_EQ(GetScriptState().secondLines, 9);
}

// Without a request, CLEARFLAGS and CLEARVARS still end their frames but leave the values alone.
TEST_F(ProgramOpcodes, PendingClearsApplyOnlyWhenRequested) {
  RunText("BLOCK\nCLEARFLAGS\nCLEARVARS\nEND\n");
  SetScriptVar(1, 5);
  SetScriptFlag(1, 1);
  EXPECT_EQ(Last(), kStepEnded);
  EXPECT_EQ(GetScriptVar(1), 5u);
  EXPECT_TRUE(TestScriptFlag(1));

  Start("test.bin");
  // One request serves both instructions: the flags go in the first frame and the variables in the
  // second, so v1 is still 5 in between.
  RequestScriptClear();
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_FALSE(TestScriptFlag(1));
  EXPECT_EQ(GetScriptVar(1), 5u);
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(GetScriptVar(1), 0u);
}

TEST_F(ProgramOpcodes, ArchivePathMustBeShorterThan256) {
  EXPECT_EQ(SetScriptArchive(std::string(255, 'a').c_str()), 1u);
  EXPECT_EQ(SetScriptArchive(std::string(256, 'b').c_str()), 0u);
  // A refused path leaves the earlier one in place. With its terminator, the accepted path of 255
  // characters takes exactly 256 bytes.
  EXPECT_EQ(std::string(GetScriptArchive()), std::string(255, 'a'));
  EXPECT_EQ(SetScriptArchive(nullptr), 0u);
}

TEST_F(ProgramOpcodes, RandomIsTheGeneratorModuloN) {
  RunText("BLOCK\nRANDOM 6 4\nEND\n");
  plat::Srand(1);
  EXPECT_EQ(Last(), kStepEnded);
  // The same seed replays the same sequence, so this compares the first number drawn. It holds
  // only while running the program draws no other number before RANDOM does. The result lands in
  // v4, within 0 to 5.
  plat::Srand(1);
  EXPECT_EQ(GetScriptVar(4), uint32_t(plat::Rand()) % 6);
}

TEST_F(ProgramOpcodes, InstructionIsRecordedInTheState) {
  RunText("BLOCK\nLAYOUT 1 2\nEND\n");
  EXPECT_EQ(StepScript(), kStepFrameDone);
  const ScriptState& s = GetScriptState();
  // The program starts with 4 bytes before its first instruction, and BLOCK takes 8, so LAYOUT
  // begins at offset 12.
  EXPECT_EQ(s.instrOffset, 4u + 8u);  // after BLOCK
  EXPECT_EQ(s.instrOpcode, 23);
  EXPECT_EQ(s.instrTrailer, 8);
  EXPECT_EQ(s.instrArgs[0], 1);
  // Arguments are kept as raw bytes. Each number takes four, lowest byte first, so the second one
  // starts at index 4.
  EXPECT_EQ(s.instrArgs[4], 2);
}

}  // namespace
}  // namespace scripttest
