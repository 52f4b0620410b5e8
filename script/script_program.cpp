// Program opcodes: the block machine (statements record a pending block
// kind, BLOCK decides whether to enter, END where to go next), LET,
// conditions, and the commands programs share with scenarios.
#include <cstring>

#include "platform/random.h"
#include "script/block_machine.h"
#include "script/script_commands.h"
#include "script/script_logs.h"
#include "script/script_vm.h"
#include "script/script_waits.h"

namespace {

ScriptState& S() { return RunningScriptState(); }

using namespace blockmachine;

uint32_t OpNop() { return kStepGoOn; }

uint32_t OpIf() {
  If(S(), g_ScriptArgs);
  return kStepGoOn;
}

uint32_t OpIfFlag() {
  uint32_t state = 0;
  ReadArgFlag(&state);
  BeginIf(S(), state);
  return kStepGoOn;
}

// ifState 1 means that no branch of the chain was taken yet, so ELSE turns it into 0, the state of
// a taken branch. Both 0 and 2 give 2, which marks the chain as settled.
uint32_t OpElse() {
  S().pendingKind = kBlockIf;
  S().ifState = S().ifState == 1 ? 0 : 2;
  PushIf(S(), S().ifState);
  return kStepGoOn;
}

// ELSE IF: a chain that already took a branch skips the test.
bool ElseIfTaken() {
  ReadArgU32();
  S().pendingKind = kBlockIf;
  if (S().ifState == 0) S().ifState = 2;
  if (S().ifState != 2) return false;
  PushIf(S(), 2);
  return true;
}

uint32_t OpElseIf() {
  if (!ElseIfTaken()) BeginIf(S(), CompareCondition());
  return kStepGoOn;
}

uint32_t OpElseIfFlag() {
  if (!ElseIfTaken()) {
    uint32_t state = 0;
    ReadArgFlag(&state);
    BeginIf(S(), state);
  }
  return kStepGoOn;
}

uint32_t OpWhile() {
  While(S(), g_ScriptArgs);
  return kStepGoOn;
}

uint32_t OpBlock() {
  Block(S(), g_ScriptArgs, S().programPos);
  return kStepGoOn;
}

uint32_t OpEnd() {
  End(S(), g_ScriptArgs, S().programPos);
  return kStepGoOn;
}

uint32_t OpCall() {
  ScriptState& s = S();
  const uint32_t target = ReadArgU32();
  s.pendingKind = kBlockCall;
  if (s.callDepth >= kScriptStackSize) {
    SetScriptFault();
    return kStepFrameDone;
  }
  // The position held now is pushed as the place to return to, and then the program jumps. A full
  // stack raises the fault above instead, with neither the stack nor the position changed.
  s.callStack[s.callDepth++] = s.programPos;
  s.programPos = target;
  return kStepFrameDone;
}

uint32_t OpLet() { return Let(g_ScriptArgs); }

uint32_t OpMark() {
  S().pendingKind = kBlockMarked;
  return kStepGoOn;
}

// Run a scenario: the load is acknowledged on the next frame, which
// switches to scenario mode and ends; the scenario starts the frame after.
uint32_t ResumeScenarioStart() {
  // Setting itself again before the poll keeps this callback in place for the next frame while the
  // answer is "waiting"; only the success path clears it. The other Resume functions here follow
  // the same pattern.
  SetResumeCallback(ResumeScenarioStart);
  if (!ORB_IsReady()) return kStepWaiting;
  S().mode = kScriptScenario;
  SetResumeCallback(nullptr);
  return kStepFrameDone;
}

// Reads a member name and appends its extension; false when it does not
// fit the 32-byte name field.
bool ReadMemberName(char (&full)[kScriptNameSize], const char* ext) {
  const uint32_t len = ReadArgString(full, kScriptNameSize - 4);
  if (ScriptFaulted()) return false;
  // Copies five bytes, the extension and its terminator, so a name of 27 characters fills the
  // 32-byte field exactly.
  std::memcpy(full + len, ext, 5);
  return true;
}

// Prepares everything for the scenario but leaves the mode alone; ResumeScenarioStart switches it
// later. The history slot takes at most 19 bytes with ".scn" included, so a scenario whose bare
// name is longer than 15 runs without its pages being recorded.
uint32_t OpRunScenario() {
  char full[kScriptNameSize];
  if (!ReadMemberName(full, ".scn")) return kStepWaiting;
  LoadScriptScenario(full);
  S().scenarioPos = 0;
  // Clearing the whole field first removes the tail of a longer earlier name, which would
  // otherwise go into the save file with the rest of the state.
  std::memset(S().scenarioName, 0, sizeof(S().scenarioName));
  std::strcpy(S().scenarioName, full);
  ResetMessagePaging();
  SelectReadHistorySlot(full);
  SetResumeCallback(ResumeScenarioStart);
  return kStepWaiting;
}

uint32_t OpSetFlag() {
  // The index is read in a statement of its own because C++ does not fix the order in which call
  // arguments are evaluated; two reads inside one call could swap.
  const uint32_t index = ReadArgFlag();
  StoreScriptFlag(index, ReadArgU32());
  return kStepGoOn;
}

// Replaces the running program. The name is copied out before either buffer is touched, and a name
// that does not fit leaves the old program and its state as they were.
uint32_t OpGoToProgram() {
  char full[kScriptNameSize];
  if (!ReadMemberName(full, ".bin")) return kStepFrameDone;
  ScriptState& s = S();
  std::memset(ScriptProgramBuffer(), 0, 4);
  std::memset(ScriptScenarioBuffer(), 0, 4);
  LoadScriptProgram(full);  // also zeroes both positions and names the program
  // The program's size is asked for after the load, so it is the new one; size 0 leaves no
  // scenario to run.
  SetScriptBufferSizes(ScriptProgramSize(), 0);
  StartScriptProgram();
  // Return positions and open blocks belong to the old program and mean nothing in the new one, so
  // the depths and the stacks are all emptied.
  s.pendingKind = 0;
  s.callDepth = 0;
  s.blockDepth = 0;
  s.ifDepth = 0;
  s.mode = kScriptProgram;
  std::memset(s.callStack, 0, sizeof(s.callStack));
  std::memset(s.ifStack, 0, sizeof(s.ifStack));
  std::memset(s.blockStack, 0, sizeof(s.blockStack));
  SetResumeCallback(nullptr);
  ResetMessagePaging();
  return kStepFrameDone;
}

uint32_t OpFrameEnd() { return kStepFrameDone; }

// The argument is read only to step over it; the text is not used.
uint32_t OpReservedText() {
  char text[256];
  ReadArgString(text, sizeof(text));
  return kStepFrameDone;
}

uint32_t OpReservedPair() {
  ReadArgU32();
  ReadArgU32();
  return kStepFrameDone;
}

uint32_t OpApplyFlagClear() {
  ApplyPendingFlagClear();
  return kStepFrameDone;
}

uint32_t OpApplyVarClear() {
  ApplyPendingVarClear();
  return kStepFrameDone;
}

uint32_t OpShowBackground() {
  char picture[256];
  ReadArgString(picture, sizeof(picture));
  const uint32_t fade = ReadArgU32();
  ORB_LoadBG(picture);
  // The script chooses the fade kind, but the time is fixed at 2000 ms. The callback set next
  // polls until the background is idle.
  ORB_ShowBG(fade, 2000);
  SetResumeCallback(ResumeUntil<ORB_IsBGIdle>);
  return kStepGoOn;
}

uint32_t OpClearPage() {
  // The scenario handler's own step result is dropped: in a program this opcode ends the frame
  // whatever it returned. OpWaitPage does the same.
  ScnClearPage();
  return kStepFrameDone;
}

uint32_t OpWaitPage() {
  ScnWaitPage();
  return kStepFrameDone;
}

uint32_t OpNotify() {
  ReadArgValue();
  return kStepFrameDone;
}

// Stores 1 in the named variable at once, without asking anything; opcodes 35 and 36 both land
// here.
uint32_t OpAnswerOne() {
  StoreScriptVar(ReadArgU32(), 1);
  return kStepGoOn;
}

// List choice: at most five labels.
constexpr uint32_t kListMax = 5;
// Carries the target variable from OpListChoice to the later frame in which a row is chosen. It
// lives outside ScriptState, so it is not part of a save file.
uint32_t g_ListVar = 0;

uint32_t ResumeListChoice() {
  SetResumeCallback(ResumeListChoice);
  const uint32_t row = ORB_PollListChoice();
  if (row == 0) return kStepWaiting;
  SetResumeCallback(nullptr);
  StoreScriptVar(g_ListVar, row);
  return kStepFrameDone;
}

uint32_t OpListChoice() {
  g_ListVar = ReadArgU32();
  const uint32_t count = ReadArgU32();
  // Both values come from the script and are tested before use: count bounds the writes to labels
  // and rows, and the variable index is only needed frames later, when the answer is stored.
  if (count > kListMax || g_ListVar >= kScriptVarCount) {
    SetScriptFault();
    return kStepFrameDone;
  }
  // Static, so the label text outlives this call while the list is polled over later frames. The
  // rows array itself is local and ends with the call.
  static char labels[kListMax][260];
  const char* rows[kListMax];
  for (uint32_t i = 0; i < count; ++i) {
    ReadArgString(labels[i], sizeof(labels[i]));
    rows[i] = labels[i];
  }
  if (ScriptFaulted()) return kStepFrameDone;
  ORB_StartListChoice(rows, count);
  SetResumeCallback(ResumeListChoice);
  return kStepFrameDone;
}

uint32_t OpReservedPairWait() {
  ReadArgU32();
  ReadArgU32();
  return kStepWaiting;
}

uint32_t OpPlaySE() {
  ORB_PlaySE(ReadArgU32());
  return kStepWaiting;
}

uint32_t ResumeBGMStopped() {
  SetResumeCallback(ResumeBGMStopped);
  if (!ORB_IsBGMStopped()) return kStepWaiting;
  SetResumeCallback(nullptr);
  return kStepFrameDone;
}

uint32_t OpPlayBGM() {
  const uint32_t number = ReadArgU32();
  const uint32_t loop = ReadArgU32();
  ORB_PlayBGM(number, loop);
  SetResumeCallback(ResumeBGMStopped);
  return kStepFrameDone;
}

uint32_t OpStopBGM() {
  ORB_StopBGM(ReadArgU32());
  SetResumeCallback(ResumeBGMStopped);
  return kStepWaiting;
}

uint32_t ResumeWaitOrKey() {
  SetResumeCallback(ResumeWaitOrKey);
  if (!ORB_WaitOrKey()) return kStepWaiting;
  SetResumeCallback(nullptr);
  return kStepFrameDone;
}

uint32_t OpWait() {
  ORB_StartWait(ReadArgU32());
  SetResumeCallback(ResumeWaitOrKey);
  return kStepWaiting;
}

uint32_t ResumeEffectIdle() {
  SetResumeCallback(ResumeEffectIdle);
  if (!ORB_IsScreenEffectIdle()) return kStepWaiting;
  SetResumeCallback(nullptr);
  return kStepFrameDone;
}

uint32_t OpScreenEffect() {
  const uint32_t kind = ReadArgU32();
  const uint32_t ms = ReadArgU32();
  ORB_StartScreenEffect(kind, ms);
  SetResumeCallback(ResumeEffectIdle);
  return kStepWaiting;
}

uint32_t OpReservedWait() {
  ReadArgU32();
  return kStepWaiting;
}

uint32_t OpReservedWaitNone() { return kStepWaiting; }

// Program-only game command: the flag tells whether the character and
// the player (character 0) are together.
uint32_t OpCharasTogether() {
  // Both arguments are read in stored order, flag first, before the query runs.
  const uint32_t index = ReadArgFlag();
  const uint32_t chara = ReadArgU32();
  StoreScriptFlag(index, ORB_AreCharasTogether(chara, 0));
  return kStepGoOn;
}

// The position in the table is the opcode, so an entry put in the middle would renumber all that
// follow. Opcodes 12 to 17 have no handler. Because the size is written out, a forgotten entry
// would compile and leave a null at the end.
const ScriptHandler kProgramCore[49] = {
    OpNop,            // 0
    OpIf,             // 1
    OpElse,           // 2
    OpBlock,          // 3
    OpEnd,            // 4
    OpCall,           // 5
    OpLet,            // 6
    OpWhile,          // 7
    OpIfFlag,         // 8
    OpElseIf,         // 9
    OpElseIfFlag,     // 10
    OpMark,           // 11
    nullptr,          // 12
    nullptr,          // 13
    nullptr,          // 14
    nullptr,          // 15
    nullptr,          // 16
    nullptr,          // 17
    OpRunScenario,    // 18
    OpSetFlag,        // 19
    OpGoToProgram,    // 20
    OpFrameEnd,       // 21
    OpReservedText,   // 22
    CmdMessageLayout, // 23
    OpReservedPair,   // 24
    OpApplyFlagClear, // 25
    OpApplyVarClear,  // 26
    OpReservedText,   // 27
    OpReservedText,   // 28
    OpShowBackground, // 29
    ScnRandom,        // 30
    OpClearPage,      // 31
    ScnMessage,       // 32
    OpWaitPage,       // 33
    OpNotify,         // 34
    OpAnswerOne,      // 35
    OpAnswerOne,      // 36
    OpListChoice,     // 37
    OpReservedPairWait, // 38
    OpPlaySE,         // 39
    OpPlayBGM,        // 40
    OpStopBGM,        // 41
    OpFrameEnd,       // 42
    OpFrameEnd,       // 43
    OpWait,           // 44
    OpScreenEffect,   // 45
    OpReservedWait,   // 46
    OpReservedWaitNone, // 47
    CmdPageSetup,     // 48
};

const ScriptHandler kProgramCommands[6] = {
    GameCmdStageIs, GameCmdPartner, GameCmdEventCounter, GameCmdCharaStat, GameCmdCharaPresent, OpCharasTogether,
};

// The counts are written by hand and have to follow the sizes of the two tables.
const ScriptTables kProgramTables = {kProgramCore, 49, kProgramCommands, 6};

}  // namespace

const ScriptTables& ProgramTables() { return kProgramTables; }

// The result lies in 0..n-1, and n = 0 gives 0 instead of dividing by zero. The cast before the
// remainder keeps it from being negative.
uint32_t ORB_Random(uint32_t n) { return n ? uint32_t(plat::Rand()) % n : 0; }
// Being constantly 1, this lets ResumeScenarioStart pass at its first poll.
uint32_t ORB_IsReady() { return 1; }

uint32_t CompareCondition() { return Compare(g_ScriptArgs); }

bool EvalExpression(uint32_t maxOperators, uint32_t* result) { return Evaluate(g_ScriptArgs, maxOperators, result); }

uint32_t CmdPageSetup() {
  const uint32_t lines = ReadArgU32();
  const uint32_t second = ReadArgU32();
  const uint32_t annotation = ReadArgU32();
  ORB_ClearMessage();
  // This argument can only switch the setting on; 0 leaves an earlier 1 standing. The two line
  // counts below are always replaced and keep just their low eight bits, so 300 would become 44.
  if (annotation) S().annotationLines = 1;
  S().linesPerPage = uint8_t(lines);
  S().secondLines = uint8_t(second);
  return kStepFrameDone;
}

uint32_t CmdMessageLayout() {
  const uint32_t x = ReadArgU32();
  const uint32_t y = ReadArgU32();
  ORB_SetMessageLayout(x, y);
  return kStepFrameDone;
}
