// Bytecode from files is untrusted: every malformed case ends the script
// with error 4 within a few frames, inside its buffers, without hanging.
#include <cstring>
#include <string>
#include <vector>

#include "tests/script/script_fixture.h"

namespace scripttest {
namespace {

using MalformedBytecode = ScriptFixture;

// Feeds damaged programs and damaged saved states to the script interpreter and checks that it
// refuses them without hanging. Most programs are assembled from text and then cut short, nested
// too deeply or given operands outside their range, then stored as a raw member and run frame by
// frame until the error. Limits are also approached from the valid side, where the deepest allowed
// nesting must still run. A state that fails validation must leave the interpreter reset, not half
// restored.
std::vector<uint8_t> Asm(const std::string& text) { return kit::AssembleOrDie(text, kit::ScriptKind::Program); }

// Cuts bytes off the end so that the last instructions are incomplete. The cut must not exceed the
// assembled size, or the subtraction wraps.
std::vector<uint8_t> Truncated(const std::string& text, size_t cut) {
  std::vector<uint8_t> b = Asm(text);
  b.resize(b.size() - cut);
  return b;
}

// The outermost BLOCK adds one entry to the n nested ones, so 19 fills the stack of 20 and 20
// overflows it. The conditions have to hold, as a skipped IF would never open its block.
std::vector<uint8_t> NestedIfs(int n) {
  std::string t = "BLOCK\n";
  for (int i = 0; i < n; ++i) t += "IF v0 == #0\nBLOCK\n";
  for (int i = 0; i < n; ++i) t += "END\n";
  return Asm(t + "END\n");
}

TEST_F(MalformedBytecode, EachCaseIsErrorFour) {
  // Some rows only go wrong while running: the recursive sub never returns, and the endless loop
  // never waits or changes v0, so the interpreter has to stop it by its own limit.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"truncated instruction", Truncated("BLOCK\nSETFLAG flag:1 1\nEND\n", 3)},
      {"truncated length byte", Truncated("BLOCK\nEND\n", 6)},
      {"header past the code", {0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0}},
      {"empty member", {}},
      {"call outside the buffer", Asm("BLOCK\nOP 5 50000\nEND\n")},
      {"block end outside", Asm("BLOCK\nIF v0 != #0\nOP 3 60000\nEND\n")},
      {"loop back before the start", Asm("WHILE v0 == #0\nOP 3 36\nOP 4 3\n")},  // BLOCK offset 3 - 24
      {"end with an empty block stack", Asm("OP 4 0\n")},
      {"block stack past 20", NestedIfs(20)},
      {"call recursion past 20", Asm(".entry main\nsub: BLOCK\nCALL @sub\nEND\nmain: BLOCK\nCALL @sub\nEND\n")},
      {"opcode without handler 12", Asm("BLOCK\nOP 12\nEND\n")},
      {"opcode without handler 49", Asm("BLOCK\nOP 49\nEND\n")},
      {"command past the table", Asm("BLOCK\nOP 0x46\nEND\n")},
      {"opcode 0xFFFF", Asm("BLOCK\nOP 0xFFFF\nEND\n")},
      {"endless loop in one frame", Asm("BLOCK\nWHILE v0 == #0\nBLOCK\nNOP\nEND\nEND\n")},
      {"string longer than the instruction", Asm("BLOCK\nOP 18 100\nEND\n")},
      {"scenario name too long", Asm("BLOCK\nSCENARIO \"abcdefghijklmnopqrstuvwxyz01\"\nEND\n")},
      {"program name too long", Asm("BLOCK\nGOTO \"abcdefghijklmnopqrstuvwxyz01\"\nEND\n")},
      {"variable 128 written", Asm("BLOCK\nANSWER 128\nEND\n")},
      {"LET into variable 300", Asm("BLOCK\nLET v300 = 1\nEND\n")},
      {"random into variable 128", Asm("BLOCK\nRANDOM 5 128\nEND\n")},
      {"random modulo 0", Asm("BLOCK\nRANDOM 0 1\nEND\n")},
      {"flag 512 written", Asm("BLOCK\nSETFLAG flag:500+v7 1\nEND\n")},
      {"list of six labels", Asm("BLOCK\nLIST 1 6\nEND\n")},
      {"go to a missing program", Asm("BLOCK\nGOTO \"nothing\"\nEND\n")},
      {"missing scenario", Asm("BLOCK\nSCENARIO \"nothing\"\nEND\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddRaw("bad.bin", c.bytes);
    Start("bad.bin");
    SetScriptVar(7, 12);  // flag 500 + 12 = 512
    std::vector<uint32_t> results = Frames(40);
    ASSERT_EQ(results.back(), kStepError);
    // The error must be the first final result, so each frame before it reports a script still
    // running. Writing i + 1 avoids a wrap that size() - 1 would have on an empty list.
    for (size_t i = 0; i + 1 < results.size(); ++i) EXPECT_LT(results[i], kStepEnded);
    // The script has ended; further steps do nothing.
    EXPECT_EQ(StepScript(), kStepEnded);
  }
}

// No member of this name was added, so the load leaves nothing to run and the first step must
// report that.
TEST_F(MalformedBytecode, NothingLoadedIsAnError) {
  Start("absent.bin");
  EXPECT_EQ(StepScript(), kStepError);
}

// One byte over the buffer is enough to refuse the member whole. The size stays 0, so no shortened
// program is left behind to run.
TEST_F(MalformedBytecode, MemberLargerThanTheBufferIsNotLoaded) {
  std::vector<uint8_t> big = Asm("BLOCK\nEND\n");
  big.resize(kScriptCodeSize + 1, 0);
  AddRaw("big.bin", big);
  EXPECT_EQ(LoadScriptProgram("big.bin"), 0u);
  EXPECT_EQ(ScriptProgramSize(), 0u);
}

TEST_F(MalformedBytecode, TwentyNestedBlocksStillRun) {
  AddRaw("ok.bin", NestedIfs(19));  // 19 + the outermost = 20 entries
  Start("ok.bin");
  EXPECT_EQ(Last(), kStepEnded);
}

TEST_F(MalformedBytecode, StateFromAFileIsValidated) {
  ScriptState good = GetScriptState();
  EXPECT_TRUE(IsScriptStateValid(good));
  // Each row spoils one thing in a valid state. Rows for stack entries also set the depth to 1, so
  // that the entry is in use. The text rows fill 32 bytes without a terminating zero, and the
  // scenario position is so high that adding a length to it could wrap.
  struct Case {
    const char* what;
    void (*spoil)(ScriptState&);
  } cases[] = {
      {"call depth", [](ScriptState& s) { s.callDepth = 21; }},
      {"if depth", [](ScriptState& s) { s.ifDepth = 200; }},
      {"block depth", [](ScriptState& s) { s.blockDepth = 21; }},
      {"mode", [](ScriptState& s) { s.mode = 3; }},
      {"program position", [](ScriptState& s) { s.programPos = kScriptCodeSize; }},
      {"scenario position", [](ScriptState& s) { s.scenarioPos = 0xFFFFFFF0; }},
      {"return position", [](ScriptState& s) { s.callDepth = 1; s.callStack[0] = 90000; }},
      {"block entry", [](ScriptState& s) { s.blockDepth = 1; s.blockStack[0] = 0x27; }},
      {"pending kind", [](ScriptState& s) { s.pendingKind = 6; }},
      {"skip flag", [](ScriptState& s) { s.skip = 2; }},
      {"program name", [](ScriptState& s) { std::memset(s.programName, 'a', 32); }},
      {"scenario name", [](ScriptState& s) { std::memset(s.scenarioName, 'a', 32); }},
      {"chapter title", [](ScriptState& s) { std::memset(s.chapterTitle, 'a', 32); }},
      {"play time", [](ScriptState& s) { std::memset(s.playTimeText, 'a', 32); }},
      {"save label", [](ScriptState& s) { std::memset(s.saveLabel, 'a', 32); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row keeps the earlier damage out, so a refusal can only come from this
    // row's change.
    ScriptState bad = good;
    c.spoil(bad);
    EXPECT_FALSE(IsScriptStateValid(bad));
    // A depth of 3 in the live state makes the reset visible: a restore that merely returned false
    // would leave it at 3.
    GetScriptState().callDepth = 3;
    EXPECT_FALSE(RestoreScriptState(bad));
    EXPECT_EQ(GetScriptState().callDepth, 0);  // reset instead
    EXPECT_EQ(GetScriptState().mode, kScriptProgram);
  }
}

}  // namespace
}  // namespace scripttest
