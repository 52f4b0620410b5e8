// Where a frame stops inside a run of block instructions (a fault, the
// end of the program, the runaway limit, a malformed LET), the state and
// the readers name the last instruction run and the position after it,
// exactly as a frame that stops at a command does.
#include <cstring>
#include <string>
#include <vector>

#include "tests/script/script_fixture.h"

namespace scripttest {
namespace {

using RunLoop = ScriptFixture;

// Offset of the index-th instruction of a program.
uint32_t InstrAt(const std::vector<uint8_t>& code, int index) {
  uint32_t at = 4;
  for (int i = 0; i < index; ++i) at += code.at(at + 2) + 4u;
  return at;
}

TEST_F(RunLoop, TheStateNamesTheLastInstructionRunWhereTheFrameStops) {
  std::string deepIfs = "BLOCK\n";
  for (int i = 0; i < 20; ++i) deepIfs += "IF v0 == #0\nBLOCK\n";
  for (int i = 0; i < 20; ++i) deepIfs += "END\n";
  deepIfs += "END\n";
  struct Case {
    const char* what;
    std::string text;
    uint32_t result;
    int last;     // index of the instruction the state names
    int posAt;    // index of the instruction the position points at (-1: past the last)
    uint8_t mode;
  } cases[] = {
      {"a LET into no variable", "BLOCK\nLET v1 = 5\nLET v200 = 1\nEND\n", kStepError, 2, 3, kScriptEnded},
      {"a LET that is not into a variable", "BLOCK\nLET v1 = 5\nOP 6 0\nFRAME\nEND\n", kStepError, 2, 3, kScriptProgram},
      {"the outermost END", "BLOCK\nLET v1 = 2\nEND\n", kStepEnded, 2, -1, kScriptEnded},
      // BLOCK, then 33,333 rounds of WHILE BLOCK END: the 100,000th
      // instruction is an END, which jumps back to the WHILE.
      {"a loop that never ends", "BLOCK\nWHILE v0 == #0\nBLOCK\nEND\nEND\n", kStepError, 3, 1, kScriptEnded},
      // The outer BLOCK and 19 IF blocks fill the block stack; the 20th IF
      // block is one too many.
      {"the 21st nested block", deepIfs, kStepError, 40, 41, kScriptEnded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunText(c.text);
    const std::vector<uint8_t> code = kit::AssembleOrDie(c.text, kit::ScriptKind::Program);
    EXPECT_EQ(StepScript(), c.result);
    const uint32_t last = InstrAt(code, c.last);
    const uint32_t n = code[last + 2];
    EXPECT_EQ(CurrentInstructionOffset(), last);
    EXPECT_EQ(ArgLength(), n);
    EXPECT_EQ(ArgBytes(), ScriptProgramBuffer() + last + 3);
    const ScriptState& s = GetScriptState();
    EXPECT_EQ(s.instrOffset, last);
    EXPECT_EQ(s.instrOpcode, code[last] | code[last + 1] << 8);
    EXPECT_EQ(s.instrTrailer, code[last + 3 + n]);
    EXPECT_EQ(std::memcmp(s.instrArgs, code.data() + last + 3, n), 0);
    EXPECT_EQ(s.programPos, c.posAt < 0 ? uint32_t(code.size()) : InstrAt(code, c.posAt));
    EXPECT_EQ(s.mode, c.mode);
  }
}

TEST_F(RunLoop, AMalformedLetStopsTheFrameAndTheNextFrameGoesOnAfterIt) {
  RunText("BLOCK\nLET v1 = 5\nOP 6 0\nLET v2 = v1 1 +\nFRAME\nEND\n");
  EXPECT_EQ(StepScript(), kStepError);
  EXPECT_EQ(GetScriptVar(1), 5u);
  EXPECT_EQ(GetScriptVar(2), 0u);
  EXPECT_EQ(StepScript(), kStepFrameDone);
  EXPECT_EQ(GetScriptVar(2), 6u);
  EXPECT_EQ(StepScript(), kStepEnded);
}

// The runaway limit holds whether the loop runs only block instructions
// or goes through a command every round.
TEST_F(RunLoop, TheRunawayLimitHoldsForLoopsThroughCommandsToo) {
  for (const char* text : {"BLOCK\nWHILE v0 == #0\nBLOCK\nWHILE v0 != #0\nBLOCK\nLET v1 = 1\nEND\nEND\nEND\n",
                           "BLOCK\nWHILE v0 == #0\nBLOCK\nANSWER 3\nEND\nEND\n"}) {
    SCOPED_TRACE(text);
    RunText(text);
    EXPECT_EQ(StepScript(), kStepError);
    EXPECT_EQ(GetScriptMode(), uint32_t(kScriptEnded));
    EXPECT_EQ(GetScriptVar(1), 0u);
  }
  EXPECT_EQ(GetScriptVar(3), 1u);
}

}  // namespace
}  // namespace scripttest
