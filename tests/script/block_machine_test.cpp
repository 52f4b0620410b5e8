// The program block machine: IF / ELSE IF / ELSE chains, nesting, loops,
// calls and going to another program.
#include <string>
#include <vector>

#include "tests/script/script_fixture.h"

namespace scripttest {
namespace {

// Small script programs are assembled from text and stepped by the script VM, and the tests read
// back the step results, variables, flags and stack depths. A test either registers a program by
// name and starts it, or hands its text to RunText. Variables and flags live in the VM's shared
// state and can outlast a program, so tests that run several cases request a clear before each
// Start and set their inputs after it. Flags act as a trace: different branches set different
// ones, so the flags found afterwards tell which path ran.
class BlockMachine : public ScriptFixture {
protected:
  // Both ends are inclusive and the result is in ascending order, whatever order the program set
  // the flags in, so expected lists must be sorted too. Flags outside the range go unnoticed. The
  // upper end must stay below 0xFFFFFFFF, or the counter wraps to 0 and the loop never ends.
  std::vector<uint32_t> SetFlags(uint32_t from, uint32_t to) {
    std::vector<uint32_t> set;
    for (uint32_t f = from; f <= to; ++f)
      if (TestScriptFlag(f)) set.push_back(f);
    return set;
  }
};

// Flag 13 is set behind the chain but inside the outer block, so it proves that control comes back
// there whichever branch was taken.
const char* kChain = R"(
        BLOCK
        IF v1 == #1
        BLOCK
          SETFLAG flag:10 1
        END
        ELSEIF v2 == #1
        BLOCK
          SETFLAG flag:11 1
        END
        ELSE
        BLOCK
          SETFLAG flag:12 1
        END
        SETFLAG flag:13 1
        END
)";

TEST_F(BlockMachine, IfElseIfElseChain) {
  struct Case {
    uint32_t a, b;
    std::vector<uint32_t> flags;
  } cases[] = {
      {1, 0, {10, 13}},
      {1, 1, {10, 13}},  // a taken branch skips the ELSE IF test
      {0, 1, {11, 13}},
      {0, 0, {12, 13}},
  };
  AddProgram("test.bin", kChain);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a << " b=" << c.b);
    // This only asks for a clear, which the next reset carries out. The inputs therefore follow
    // Start; set earlier, they could be wiped before the program reads them. Without the clear,
    // flags from the previous case would join this case's list.
    RequestScriptClear();
    Start("test.bin");
    SetScriptVar(1, c.a);
    SetScriptVar(2, c.b);
    EXPECT_EQ(Frames(), std::vector<uint32_t>{kStepEnded});  // flow control costs no frame
    EXPECT_EQ(SetFlags(0, 30), c.flags);
    EXPECT_EQ(GetScriptState().ifDepth, 0);
  }
}

TEST_F(BlockMachine, IfElseWithoutElseIf) {
  AddProgram("test.bin", R"(
        BLOCK
        IF v1 != #0
        BLOCK
          SETFLAG flag:1 1
        END
        ELSE
        BLOCK
          SETFLAG flag:2 1
        END
        END
)");
  // With v1 = 0 the IF fails and the ELSE gives {2}; with v1 = 5 the IF gives {1}. Comparing with
  // a one-element list also fails if both branches run.
  for (uint32_t a : {0u, 5u}) {
    RequestScriptClear();
    Start("test.bin");
    SetScriptVar(1, a);
    EXPECT_EQ(Last(), kStepEnded);
    EXPECT_EQ(SetFlags(0, 5), std::vector<uint32_t>{a ? 1u : 2u}) << a;
  }
}

TEST_F(BlockMachine, NestedIfKeepsTheOuterChain) {
  AddProgram("test.bin", R"(
        BLOCK
        IF v1 == #1
        BLOCK
          IF v2 == #1
          BLOCK
            SETFLAG flag:20 1
          END
          ELSE
          BLOCK
            SETFLAG flag:21 1
          END
          SETFLAG flag:22 1
        END
        ELSE
        BLOCK
          SETFLAG flag:23 1
        END
        END
)");
  // For {1, 0} the inner IF fails, the inner ELSE sets 21 and the outer block goes on to 22. The
  // outer ELSE must still be skipped, because its own IF was taken, so 23 stays clear. When a is 0
  // the inner chain is passed over and b has no effect.
  struct Case {
    uint32_t a, b;
    std::vector<uint32_t> flags;
  } cases[] = {
      {1, 1, {20, 22}},
      {1, 0, {21, 22}},
      {0, 1, {23}},
      {0, 0, {23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "a=" << c.a << " b=" << c.b);
    RequestScriptClear();
    Start("test.bin");
    SetScriptVar(1, c.a);
    SetScriptVar(2, c.b);
    EXPECT_EQ(Last(), kStepEnded);
    EXPECT_EQ(SetFlags(0, 30), c.flags);
  }
}

// A bare BLOCK straight after a nested chain inside an if block is an if
// block too (its pending kind is still 1), so the outer END finds the if
// stack empty: that yields the state 0xFFFFFFFF and the program runs on to
// its scenario and save point. (The bare blocks are written as raw opcodes
// 3 and 4: the assembler asks for a statement before a nested BLOCK.)
TEST_F(BlockMachine, EmptyIfStackAtAnEndRunsOnToTheSavePoint) {
  // With v0 at 0 both conditions hold, so the order is 21, then 22 in the bare block, then 20
  // after the outer END. The two raw opcodes name each other's labels, the opening one its end and
  // the closing one its start.
  const char* kOneLevel = R"(
        BLOCK
        IF v0 == #0
        BLOCK
          IF v0 == #0
          BLOCK
            SETFLAG flag:21 1
          END
bare:     OP 3 @bareEnd
            SETFLAG flag:22 1
bareEnd:  OP 4 @bare
        END
        SETFLAG flag:20 1
        SCENARIO "save"
        END
)";
  // One more nesting level gives two bare blocks, one after each inner chain. The flags are set in
  // the order 23, 24, 22, 20.
  const char* kTwoLevels = R"(
        BLOCK
        IF v0 == #0
        BLOCK
          IF v0 == #0
          BLOCK
            IF v0 == #0
            BLOCK
              SETFLAG flag:23 1
            END
inner:      OP 3 @innerEnd
              SETFLAG flag:24 1
innerEnd:   OP 4 @inner
          END
outer:    OP 3 @outerEnd
            SETFLAG flag:22 1
outerEnd: OP 4 @outer
        END
        SETFLAG flag:20 1
        SCENARIO "save"
        END
)";
  struct Case {
    const char* name;
    const char* text;
    std::vector<uint32_t> flags;
  } cases[] = {
      {"one level", kOneLevel, {20, 21, 22}},
      {"two levels", kTwoLevels, {20, 22, 23, 24}},
  };
  AddScenario("save.scn", "SAVEPOINT \"here\"\nENDSCN\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The save file of the previous case must go first, or the read below could succeed on old
    // data although this program never reached its save point.
    plat::RemoveFile("save\\Savedata1");
    RequestScriptClear();
    AddProgram("test.bin", c.text);
    Start("test.bin");
    EXPECT_EQ(Last(), kStepEnded);
    EXPECT_EQ(SetFlags(0, 30), c.flags);
    EXPECT_EQ(GetScriptState().ifState, 0xFFFFFFFFu);
    // The END that finds nothing to pop must not push the depth below zero.
    EXPECT_EQ(GetScriptState().ifDepth, 0);
    ScriptState saved;
    ASSERT_EQ(ORB_ReadScriptSave(&saved, 1), sizeof saved);
    EXPECT_STREQ(saved.saveLabel, "here");
    // Flags are packed eight to a byte with the highest bit first: flag 20 is in byte 2 under mask
    // 0x80 >> 4, which is 0x08. Finding it in the file shows that the save was taken after the
    // program had set it.
    EXPECT_EQ(saved.flags[20 >> 3] & (0x80 >> (20 & 7)), 0x80 >> (20 & 7));
  }
}

TEST_F(BlockMachine, IfOnFlagAndElseIfOnFlag) {
  AddProgram("test.bin", R"(
        BLOCK
        IFFLAG flag:40
        BLOCK
          LET v9 = 1
        END
        ELSEIFFLAG flag:40+v5     ; flag 40 + v5
        BLOCK
          LET v9 = 2
        END
        ELSE
        BLOCK
          LET v9 = 3
        END
        END
)");
  struct Case {
    bool f40, f41;
    uint32_t v9;
  } cases[] = {{true, false, 1}, {true, true, 1}, {false, true, 2}, {false, false, 3}};
  for (const Case& c : cases) {
    RequestScriptClear();
    Start("test.bin");
    // With v5 at 1 the ELSE IF tests flag 41, not 40. The case {true, true} then shows that the
    // first branch wins when both conditions hold.
    SetScriptVar(5, 1);
    SetScriptFlag(40, c.f40);
    SetScriptFlag(41, c.f41);
    EXPECT_EQ(Last(), kStepEnded);
    EXPECT_EQ(GetScriptVar(9), c.v9) << c.f40 << c.f41;
  }
}

TEST_F(BlockMachine, WhileRunsZeroOrNTimesInOneFrame) {
  AddProgram("test.bin", R"(
        BLOCK
        WHILE v3 < v4
        BLOCK
          LET v3 = v3 1 +
          LET v5 = v5 2 +
        END
        SETFLAG flag:1 1
        END
)");
  // v3 and v5 start at 0 after the clear, so n = 7 makes seven passes and leaves v5 at 14. With n
  // = 0 the body is skipped on the first test, and the skip count must be back at 0 by the end or
  // later statements would be passed over as well.
  for (uint32_t n : {0u, 1u, 7u}) {
    RequestScriptClear();
    Start("test.bin");
    SetScriptVar(4, n);
    EXPECT_EQ(Frames(), std::vector<uint32_t>{kStepEnded}) << n;
    EXPECT_EQ(GetScriptVar(3), n);
    EXPECT_EQ(GetScriptVar(5), 2 * n);
    EXPECT_TRUE(TestScriptFlag(1));
    EXPECT_EQ(GetScriptState().skip, 0);
    EXPECT_EQ(GetScriptState().blockDepth, 0);
  }
}

TEST_F(BlockMachine, SkippedLoopBodyPassesOverFrameEnds) {
  // v1 is not set here and the loop expects 1, so the body is skipped. Had FRAME or WAIT been
  // executed on the way, Frames would have reported more than the single end.
  RunText(R"(
        BLOCK
        WHILE v1 == #1
        BLOCK
          FRAME
          WAIT 100
          SETFLAG flag:1 1
        END
        SETFLAG flag:2 1
        END
)");
  EXPECT_EQ(Frames(), std::vector<uint32_t>{kStepEnded});
  EXPECT_FALSE(TestScriptFlag(1));
  EXPECT_TRUE(TestScriptFlag(2));
}

TEST_F(BlockMachine, WhileIsTwentyFourBytesAsDocumented) {
  auto bytes = kit::AssembleOrDie("WHILE v3 > #5\nBLOCK\nEND\n", kit::ScriptKind::Program);
  const std::vector<uint8_t> expected = {0x07, 0x00, 0x14, 2, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0,
                                         1,    0,    0,    0, 5, 0, 0, 0, 0x14};
  // The comparison covers offsets 4 to 27 of the assembled bytes. This must be an ASSERT, since
  // taking iterators beyond the end of a shorter vector is undefined.
  ASSERT_GE(bytes.size(), 4 + expected.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 28), expected);

  // And it loops: v3 counts down from 9 to 5.
  RunText(R"(
        BLOCK
        WHILE v3 > #5
        BLOCK
          LET v3 = v3 1 -
        END
        END
)");
  // The values 9, 8, 7 and 6 pass the test and are lowered; 5 > 5 fails, so the loop stops after
  // four passes.
  SetScriptVar(3, 9);
  EXPECT_EQ(Last(), kStepEnded);
  EXPECT_EQ(GetScriptVar(3), 5u);
}

TEST_F(BlockMachine, CallEndsTheFrameAndReturnsAfterTheCall) {
  // The subroutine stands first in the text, so the entry directive names main as the place to
  // start.
  RunText(R"(
        .entry main
sub:    BLOCK
          LET v1 = v1 1 +
        END
main:   BLOCK
          CALL @sub
          SETFLAG flag:1 1
          CALL @sub
          SETFLAG flag:2 1
        END
)");
  EXPECT_EQ(StepScript(), kStepFrameDone);  // the first CALL
  // The frame ends at the CALL itself, before any statement of the subroutine has run.
  EXPECT_EQ(GetScriptVar(1), 0u);
  EXPECT_EQ(GetScriptState().callDepth, 1);
  EXPECT_EQ(StepScript(), kStepFrameDone);  // sub, return, the second CALL
  EXPECT_EQ(GetScriptVar(1), 1u);
  EXPECT_TRUE(TestScriptFlag(1));
  EXPECT_FALSE(TestScriptFlag(2));
  EXPECT_EQ(StepScript(), kStepEnded);  // sub, return, outermost END
  EXPECT_EQ(GetScriptVar(1), 2u);
  EXPECT_TRUE(TestScriptFlag(2));
  EXPECT_EQ(GetScriptState().callDepth, 0);
  // Stepping a finished program again reports the end again and does not restart it.
  EXPECT_EQ(StepScript(), kStepEnded);
}

TEST_F(BlockMachine, GoToProgramKeepsVariablesAndFlags) {
  // The target is registered before the first program runs, since the go-to looks for it by name.
  // Its v2 becomes 8 only if v1 = 7 survived the change, and flag 6 is set only if flag 5 did.
  AddProgram("next.bin", R"(
        BLOCK
        LET v2 = v1 1 +
        IFFLAG flag:5
        BLOCK
          SETFLAG flag:6 1
        END
        END
)");
  RunText(R"(
        BLOCK
        LET v1 = 7
        SETFLAG flag:5 1
        IF v1 == #7
        BLOCK
          GOTO "next"
          SETFLAG flag:7 1
        END
        END
)");
  EXPECT_EQ(StepScript(), kStepFrameDone);  // go-to ends the frame
  const ScriptState& s = GetScriptState();
  // The script names the target without an extension; the stored name has it added.
  EXPECT_STREQ(s.programName, "next.bin");
  // The jump leaves from inside an if block, so the open block and if levels must be dropped. The
  // new program would otherwise start with the old one's nesting.
  EXPECT_EQ(s.blockDepth, 0);
  EXPECT_EQ(s.ifDepth, 0);
  EXPECT_EQ(s.callDepth, 0);
  EXPECT_EQ(StepScript(), kStepEnded);
  EXPECT_EQ(GetScriptVar(1), 7u);
  EXPECT_EQ(GetScriptVar(2), 8u);
  EXPECT_TRUE(TestScriptFlag(5));
  EXPECT_TRUE(TestScriptFlag(6));
  EXPECT_FALSE(TestScriptFlag(7));
}

TEST_F(BlockMachine, MarkedAndPlainBlocksContinue) {
  RunText(R"(
        BLOCK
        MARK
        BLOCK
          LET v1 = 1
        END
        LET v2 = 2
        END
)");
  EXPECT_EQ(Last(), kStepEnded);
  EXPECT_EQ(GetScriptVar(1), 1u);
  EXPECT_EQ(GetScriptVar(2), 2u);
}

TEST_F(BlockMachine, StopScriptWinsOverAParkedResume) {
  RunText("BLOCK\nWAIT 1000\nEND\n");
  EXPECT_EQ(StepScript(), kStepWaiting);
  ASSERT_NE(GetResumeCallback(), nullptr);
  // The wait has left a resume callback behind. The next step must report the end, not carry on
  // waiting through that callback.
  StopScript();
  EXPECT_EQ(StepScript(), kStepEnded);
}

TEST_F(BlockMachine, ResetKeepsVariablesUnlessAClearWasRequested) {
  SetScriptVar(3, 9);
  SetScriptFlag(4, 1);
  ResetScriptVM();
  EXPECT_EQ(GetScriptVar(3), 9u);
  EXPECT_TRUE(TestScriptFlag(4));
  RequestScriptClear();
  EXPECT_EQ(GetScriptVar(3), 9u);  // only the next reset applies it
  ResetScriptVM();
  EXPECT_EQ(GetScriptVar(3), 0u);
  EXPECT_FALSE(TestScriptFlag(4));
  const ScriptState& s = GetScriptState();
  // These fields are not zero after the clearing reset, so filling the whole state with zeros
  // would not be enough.
  EXPECT_EQ(s.linesPerPage, 3);
  EXPECT_EQ(s.resetMark, 3);
  EXPECT_EQ(s.secondLines, 20);
  EXPECT_EQ(s.pageReadBefore, 1);
}

}  // namespace
}  // namespace scripttest
