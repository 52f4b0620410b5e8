// Program opcodes: the block machine (statements record a pending block
// kind, BLOCK decides whether to enter, END where to go next), LET,
// conditions, and the commands programs share with scenarios.
#include <climits>
#include <cstring>

#include "platform/random.h"
#include "script/script_commands.h"
#include "script/script_logs.h"
#include "script/script_vm.h"
#include "script/script_waits.h"

namespace {

// A WHILE instruction: opcode, length, 20 condition bytes, trailer. END
// jumps back this far before its BLOCK to test the condition again.
constexpr uint32_t kWhileSize = 24;

ScriptState& S() { return RunningScriptState(); }

void PushIf(uint32_t state) {
  if (S().ifDepth >= kScriptStackSize) return SetScriptFault();
  S().ifStack[S().ifDepth++] = state;
}

// An empty if stack is ordinary, not a fault: a bare block straight after
// a nested chain is an if block too, and its END finds the stack empty.
uint32_t PopIf() {
  if (S().ifDepth == 0) return 0xFFFFFFFF;
  return S().ifStack[--S().ifDepth];
}

uint32_t OpNop() { return kStepGoOn; }

void BeginIf(uint32_t holds) {
  S().pendingKind = kBlockIf;
  S().ifState = holds ? 0 : 1;
  PushIf(S().ifState);
}

uint32_t OpIf() {
  BeginIf(CompareCondition());
  return kStepGoOn;
}

uint32_t OpIfFlag() {
  uint32_t state = 0;
  ReadArgFlag(&state);
  BeginIf(state);
  return kStepGoOn;
}

uint32_t OpElse() {
  S().pendingKind = kBlockIf;
  S().ifState = S().ifState == 1 ? 0 : 2;
  PushIf(S().ifState);
  return kStepGoOn;
}

// ELSE IF: a chain that already took a branch skips the test.
bool ElseIfTaken() {
  ReadArgU32();
  S().pendingKind = kBlockIf;
  if (S().ifState == 0) S().ifState = 2;
  if (S().ifState != 2) return false;
  PushIf(2);
  return true;
}

uint32_t OpElseIf() {
  if (!ElseIfTaken()) BeginIf(CompareCondition());
  return kStepGoOn;
}

uint32_t OpElseIfFlag() {
  if (!ElseIfTaken()) {
    uint32_t state = 0;
    ReadArgFlag(&state);
    BeginIf(state);
  }
  return kStepGoOn;
}

uint32_t OpWhile() {
  S().pendingKind = kBlockLoop;
  S().skip = CompareCondition() ? 0 : 1;
  return kStepGoOn;
}

uint32_t OpBlock() {
  ScriptState& s = S();
  if (s.pendingKind == kBlockNone && s.blockDepth > 0) s.pendingKind = kBlockPlain;
  if (s.blockDepth >= kScriptStackSize) {
    SetScriptFault();
    return kStepGoOn;
  }
  s.blockStack[s.blockDepth++] = uint32_t(s.skip) << 4 | s.pendingKind;
  const uint32_t end = ReadArgU32();
  if (s.skip == 1) s.programPos = end;
  if (s.pendingKind == kBlockIf && (s.ifState == 1 || s.ifState == 2)) s.programPos = end;
  return kStepGoOn;
}

uint32_t OpEnd() {
  ScriptState& s = S();
  if (s.blockDepth == 0) {
    SetScriptFault();
    return kStepGoOn;
  }
  const uint32_t entry = s.blockStack[--s.blockDepth];
  s.pendingKind = uint8_t(entry & 0xF);
  s.skip = uint8_t((entry >> 4) & 0xF);
  const uint32_t block = ReadArgU32();
  switch (s.pendingKind) {
    case kBlockLoop:
      if (s.skip == 1) {
        s.skip = 0;
        s.pendingKind = 0;
      } else {
        // Underflow lands outside the buffer and the next fetch fails.
        s.programPos = block - kWhileSize;
      }
      break;
    case kBlockIf:
      s.ifState = PopIf();
      if (s.ifDepth == 0) s.pendingKind = 0;
      break;
    case kBlockPlain:
    case kBlockMarked:
      s.pendingKind = 0;
      break;
    case kBlockNone:
    case kBlockCall:
      if (s.callDepth == 0)
        s.mode = kScriptEnded;
      else
        s.programPos = s.callStack[--s.callDepth];
      s.skip = 0;
      break;
    default:
      SetScriptFault();
      break;
  }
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
  s.callStack[s.callDepth++] = s.programPos;
  s.programPos = target;
  return kStepFrameDone;
}

uint32_t OpLet() {
  const uint32_t maxOps = ReadArgU8();
  const uint32_t kind = ReadArgU8();
  const uint32_t index = ReadArgU32();
  if (kind != 2) return kStepError;
  uint32_t value = 0;
  if (!EvalExpression(maxOps, &value)) return kStepError;
  StoreScriptVar(index, value);
  return kStepGoOn;
}

uint32_t OpMark() {
  S().pendingKind = kBlockMarked;
  return kStepGoOn;
}

// Run a scenario: the load is acknowledged on the next frame, which
// switches to scenario mode and ends; the scenario starts the frame after.
uint32_t ResumeScenarioStart() {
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
  std::memcpy(full + len, ext, 5);
  return true;
}

uint32_t OpRunScenario() {
  char full[kScriptNameSize];
  if (!ReadMemberName(full, ".scn")) return kStepWaiting;
  LoadScriptScenario(full);
  S().scenarioPos = 0;
  std::memset(S().scenarioName, 0, sizeof(S().scenarioName));
  std::strcpy(S().scenarioName, full);
  ResetMessagePaging();
  SelectReadHistorySlot(full);
  SetResumeCallback(ResumeScenarioStart);
  return kStepWaiting;
}

uint32_t OpSetFlag() {
  const uint32_t index = ReadArgFlag();
  StoreScriptFlag(index, ReadArgU32());
  return kStepGoOn;
}

uint32_t OpGoToProgram() {
  char full[kScriptNameSize];
  if (!ReadMemberName(full, ".bin")) return kStepFrameDone;
  ScriptState& s = S();
  std::memset(ScriptProgramBuffer(), 0, 4);
  std::memset(ScriptScenarioBuffer(), 0, 4);
  LoadScriptProgram(full);  // also zeroes both positions and names the program
  SetScriptBufferSizes(ScriptProgramSize(), 0);
  StartScriptProgram();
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
  ORB_ShowBG(fade, 2000);
  SetResumeCallback(ResumeUntil<ORB_IsBGIdle>);
  return kStepGoOn;
}

uint32_t OpClearPage() {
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

uint32_t OpAnswerOne() {
  StoreScriptVar(ReadArgU32(), 1);
  return kStepGoOn;
}

// List choice: at most five labels.
constexpr uint32_t kListMax = 5;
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
  if (count > kListMax || g_ListVar >= kScriptVarCount) {
    SetScriptFault();
    return kStepFrameDone;
  }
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
  const uint32_t index = ReadArgFlag();
  const uint32_t chara = ReadArgU32();
  StoreScriptFlag(index, ORB_AreCharasTogether(chara, 0));
  return kStepGoOn;
}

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

const ScriptTables kProgramTables = {kProgramCore, 49, kProgramCommands, 6};

// Signed 32-bit arithmetic with every undefined case refused.
bool Apply(char op, uint32_t b, uint32_t a, uint32_t* out) {
  const int32_t sb = int32_t(b), sa = int32_t(a);
  switch (op) {
    case '+': *out = b + a; return true;
    case '-': *out = b - a; return true;
    case '*': *out = b * a; return true;
    case '/':
    case '%':
      if (sa == 0 || (sb == INT32_MIN && sa == -1)) return false;
      *out = uint32_t(op == '/' ? sb / sa : sb % sa);
      return true;
    default:
      return false;
  }
}

}  // namespace

const ScriptTables& ProgramTables() { return kProgramTables; }

uint32_t ORB_Random(uint32_t n) { return n ? uint32_t(plat::Rand()) % n : 0; }
uint32_t ORB_IsReady() { return 1; }

uint32_t CompareCondition() {
  const int32_t a = int32_t(ReadArgValue());
  const uint32_t op = ReadArgU32();
  const int32_t b = int32_t(ReadArgValue());
  switch (op) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a >= b;
    case 3: return a > b;
    case 4: return a <= b;
    case 5: return a < b;
    default: return 0;
  }
}

// Reads the postfix codes straight from the instruction's arguments with
// a cursor of its own, handed back at the end.
bool EvalExpression(uint32_t maxOperators, uint32_t* result) {
  ScriptArgs& args = g_ScriptArgs;
  const uint8_t* const bytes = args.bytes;
  const uint32_t length = args.length;
  uint8_t at = args.cursor;
  auto u8 = [&]() -> uint8_t {
    const uint8_t i = at++;
    return i < length ? bytes[i] : 0;
  };
  auto u32 = [&]() -> uint32_t {
    if (uint32_t(at) + 4 <= length) {
      const uint8_t* p = bytes + at;
      at = uint8_t(at + 4);
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(u8()) << (8 * i);
    return v;
  };
  auto end = [&](bool ok) {
    args.cursor = at;
    return ok;
  };
  uint32_t stack[255];
  uint32_t depth = 0;
  uint32_t operators = 0;
  for (;;) {
    const uint8_t code = u8();
    switch (code) {
      case 0:
        if (depth == 0) return end(false);
        *result = stack[depth - 1];
        return end(true);
      case 1:
      case 2: {
        const uint32_t v = u32();
        if (depth >= 255) return end(false);
        stack[depth++] = code == 1 ? v : GetScriptVar(v);
        break;
      }
      case 3: {
        if (++operators > maxOperators) return end(false);
        const char op = char(u8());
        if (depth < 2) return end(false);
        const uint32_t a = stack[--depth];
        const uint32_t b = stack[--depth];
        uint32_t r = 0;
        if (!Apply(op, b, a, &r)) return end(false);
        stack[depth++] = r;
        break;
      }
      default:
        return end(false);
    }
  }
}

uint32_t CmdPageSetup() {
  const uint32_t lines = ReadArgU32();
  const uint32_t second = ReadArgU32();
  const uint32_t annotation = ReadArgU32();
  ORB_ClearMessage();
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
