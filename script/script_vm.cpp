// The interpreter core: code buffers, fetch and dispatch, the resume slot,
// argument readers, variables and flags.
#include "script/script_vm.h"

#include <cstring>
#include <initializer_list>

#include "engine/vlt.h"
#include "script/block_machine.h"
#include "script/script_commands.h"
#include "script/script_logs.h"

ScriptState g_ScriptState;

namespace {

ScriptState& g_State = g_ScriptState;
uint8_t g_Program[kScriptCodeSize];
uint8_t g_Scenario[kScriptCodeSize];
// Bytes actually loaded; every fetch is checked against them.
uint32_t g_ProgramSize = 0;
uint32_t g_ScenarioSize = 0;

uint32_t g_InstrOffset = 0;
// The state's copy of the running instruction's arguments is made when
// the state is read (or the code under it changes), not at every fetch.
bool g_InstrArgsPending = false;

void SyncInstructionArgs() {
  if (!g_InstrArgsPending) return;
  g_InstrArgsPending = false;
  const ScriptArgs& a = g_ScriptArgs;
  const uint32_t trailer = g_State.instrTrailer;
  const uint32_t copied = trailer < a.length ? trailer : a.length;
  std::memcpy(g_State.instrArgs, a.bytes, copied);
  if (trailer > copied) std::memset(g_State.instrArgs + copied, 0, trailer - copied);
}

char g_Archive[kScriptArchivePathSize] = "script\\script.vlt";
bool g_ClearFlagsPending = false;
bool g_ClearVarsPending = false;
ScriptHandler g_Resume = nullptr;
bool g_Fault = false;

// The host-started scenario (nothing in the game starts one).
bool g_HostScenario = false;
uint32_t g_HostValue = 0;

uint32_t Load32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void CopyName(char* field, const char* name) {
  std::memset(field, 0, kScriptNameSize);
  size_t n = name ? strnlen(name, kScriptNameSize - 1) : 0;
  std::memcpy(field, name, n);
}

uint32_t LoadMember(const char* name, uint8_t* buffer, uint32_t* size) {
  SyncInstructionArgs();
  uint32_t n = (name && *name) ? ORB_DataMergeLoad(g_Archive, name, buffer, kScriptCodeSize) : 0;
  // A member that was not delivered leaves nothing runnable: the next
  // fetch fails instead of running stale bytes.
  *size = n;
  return n;
}

// Fetches the instruction at the current position: its arguments are read
// where they lie. False when it does not lie wholly inside the loaded bytes.
bool Fetch(uint32_t* opcode) {
  const bool program = g_State.mode == kScriptProgram;
  uint32_t& pos = program ? g_State.programPos : g_State.scenarioPos;
  const uint8_t* code = program ? g_Program : g_Scenario;
  const uint32_t size = program ? g_ProgramSize : g_ScenarioSize;
  g_InstrOffset = pos;
  g_State.instrOffset = pos;
  if (pos > size || size - pos < 4) return false;
  const uint32_t n = code[pos + 2];
  if (size - pos - 4 < n) return false;
  *opcode = uint32_t(code[pos]) | uint32_t(code[pos + 1]) << 8;
  const uint8_t* args = code + pos + 3;
  const uint8_t trailer = args[n];
  g_ScriptArgs = ScriptArgs{args, n, 0};
  pos += n + 4;
  // The state keeps the trailer's count of argument bytes (zeros past N).
  g_InstrArgsPending = true;
  g_State.instrTrailer = trailer;
  g_State.instrOpcode = uint16_t(*opcode);
  return true;
}

ScriptHandler Lookup(const ScriptTables& t, uint32_t opcode) {
  if (opcode < 0x40) return opcode < t.coreCount ? t.core[opcode] : nullptr;
  opcode -= 0x40;
  return opcode < t.commandCount ? t.command[opcode] : nullptr;
}

// A malformed script cannot go on meaningfully: it ends.
uint32_t Faulted() {
  g_Fault = false;
  g_Resume = nullptr;
  g_State.mode = kScriptEnded;
  return kStepError;
}

}  // namespace

// ---- Driving ----

void RequestScriptClear() {
  g_ClearFlagsPending = true;
  g_ClearVarsPending = true;
  // A new game starts its play time afresh.
  ORB_ResetPlayTime(&g_State);
}

void ApplyPendingFlagClear() {
  if (!g_ClearFlagsPending) return;
  std::memset(g_State.flags, 0, sizeof(g_State.flags));
  g_ClearFlagsPending = false;
}

void ApplyPendingVarClear() {
  if (!g_ClearVarsPending) return;
  std::memset(g_State.vars, 0, sizeof(g_State.vars));
  g_ClearVarsPending = false;
}

void ResetScriptVM() {
  g_Resume = nullptr;
  g_Fault = false;
  g_HostScenario = false;
  g_HostValue = 0;
  ApplyPendingFlagClear();
  ApplyPendingVarClear();
  std::memset(g_State.programName, 0, sizeof(g_State.programName));
  std::memset(g_State.scenarioName, 0, sizeof(g_State.scenarioName));
  std::memset(g_Program, 0, 4);
  std::memset(g_Scenario, 0, 4);
  g_ProgramSize = 0;
  g_ScenarioSize = 0;
  g_State.programPos = 0;
  g_State.scenarioPos = 0;
  g_State.pendingKind = 0;
  g_State.skip = 0;
  g_State.ifState = 0;
  g_State.callDepth = 0;
  g_State.ifDepth = 0;
  g_State.blockDepth = 0;
  g_State.mode = kScriptProgram;
  std::memset(g_State.callStack, 0, sizeof(g_State.callStack));
  std::memset(g_State.ifStack, 0, sizeof(g_State.ifStack));
  std::memset(g_State.blockStack, 0, sizeof(g_State.blockStack));
  g_State.resetMark = 3;
  g_State.linesPerPage = 3;
  g_State.secondLines = 20;
  g_State.annotationLines = 0;
  g_State.pageReadBefore = 1;
  ResetMessagePaging();
}

uint32_t SetScriptArchive(const char* path) {
  if (!path || strnlen(path, kScriptArchivePathSize) >= kScriptArchivePathSize) return 0;
  std::strcpy(g_Archive, path);
  return 1;
}
const char* GetScriptArchive() { return g_Archive; }

uint32_t LoadScriptProgram(const char* name) {
  uint32_t n = LoadMember(name, g_Program, &g_ProgramSize);
  g_State.programPos = 0;
  g_State.scenarioPos = 0;
  CopyName(g_State.programName, name);
  return n;
}

uint32_t LoadScriptScenario(const char* fullName) { return LoadMember(fullName, g_Scenario, &g_ScenarioSize); }

uint32_t ReloadScriptBuffers() {
  uint32_t ok = 1;
  if (g_State.programName[0] && !LoadMember(g_State.programName, g_Program, &g_ProgramSize)) ok = 0;
  if (g_State.scenarioName[0] && !LoadMember(g_State.scenarioName, g_Scenario, &g_ScenarioSize)) ok = 0;
  return ok;
}

uint32_t StartScriptProgram() {
  g_State.programPos = g_ProgramSize >= 4 ? Load32(g_Program) : 0;
  g_State.mode = kScriptProgram;
  return g_State.programPos;
}

void StopScript() { g_State.mode = kScriptEnded; }

uint32_t StartHostScenario(const char* fullName, uint32_t value) {
  ResetScriptVM();
  uint32_t n = LoadScriptScenario(fullName);
  CopyName(g_State.scenarioName, fullName);
  g_State.scenarioPos = 0;
  g_State.mode = kScriptScenario;
  g_HostScenario = true;
  g_HostValue = value;
  return n ? 1 : 0;
}

bool HostScenarioRunning() { return g_HostScenario; }

namespace {

// What the program runner leaves to the step loop.
constexpr uint32_t kRunDispatch = 0x100;  // an instruction is fetched for its table handler
constexpr uint32_t kRunRecheck = 0x101;   // the loop's checks come first (budget, mode)

// Runs program instructions from the program position. The block
// machine's instructions run here with the position in a local; the
// fetched instruction's records (its offset, opcode, trailer, arguments)
// are written back only when the loop leaves, as nothing else reads them
// in between. count: instructions run this frame, advanced as the step
// loop would. Returns kRunDispatch with *opcode fetched, kRunRecheck, or a
// step result to end the frame with.
uint32_t RunProgram(uint32_t& count, uint32_t* opcode) {
  using namespace blockmachine;
  ScriptState& s = g_State;
  const uint8_t* const code = g_Program;
  const uint32_t size = g_ProgramSize;
  uint32_t pos = s.programPos;
  bool fetched = false;
  uint32_t offset = 0, op = 0;
  uint8_t trailer = 0;
  ScriptArgs args;
  auto writeBack = [&] {
    s.programPos = pos;
    if (!fetched) return;
    g_InstrOffset = offset;
    s.instrOffset = offset;
    s.instrOpcode = uint16_t(op);
    s.instrTrailer = trailer;
    g_ScriptArgs = args;
    g_InstrArgsPending = true;
  };
  for (;; ++count) {
    if (count >= kScriptFrameBudget) {
      writeBack();
      return kRunRecheck;
    }
    if (pos > size || size - pos < 4 || size - pos - 4 < code[pos + 2]) {
      writeBack();
      g_InstrOffset = pos;
      s.instrOffset = pos;
      return Faulted();
    }
    const uint32_t n = code[pos + 2];
    fetched = true;
    offset = pos;
    op = uint32_t(code[pos]) | uint32_t(code[pos + 1]) << 8;
    args = ScriptArgs{code + pos + 3, n, 0};
    trailer = args.bytes[n];
    pos += n + 4;
    if (s.skip && op != kOpBlock && op != kOpEnd) continue;
    switch (op) {
      case kOpIf:
        If(s, args);
        break;
      case kOpBlock:
        Block(s, args, pos);
        break;
      case kOpEnd:
        End(s, args, pos);
        break;
      case kOpWhile:
        While(s, args);
        break;
      case kOpLet: {
        ScriptArgs let = args;  // what is handed out of line; args stays in registers
        const uint32_t r = Let(let);
        args.cursor = let.cursor;
        if (r != kStepGoOn && !g_Fault) {
          writeBack();
          return kStepError;
        }
        break;
      }
      default:
        writeBack();
        *opcode = op;
        return kRunDispatch;
    }
    if (g_Fault) {
      writeBack();
      return Faulted();
    }
    if (s.mode != kScriptProgram) {
      ++count;
      writeBack();
      return kRunRecheck;
    }
  }
}

}  // namespace

uint32_t StepScript() {
  const ScriptTables& scenario = ScenarioTables();
  for (uint32_t count = 0;;) {
    if (count >= kScriptFrameBudget) return Faulted();
    if (g_HostScenario && g_State.mode != kScriptScenario) {
      g_HostScenario = false;
      ORB_OnScriptEvent(2, g_HostValue);
    }
    if (g_State.mode == kScriptEnded) return kStepEnded;
    uint32_t result;
    if (g_Resume) {
      result = g_Resume();
    } else {
      if (g_State.mode > kScriptEnded) return Faulted();
      uint32_t opcode = 0;
      ScriptHandler handler;
      if (g_State.mode == kScriptProgram) {
        const uint32_t run = RunProgram(count, &opcode);
        if (run == kRunRecheck) continue;
        if (run != kRunDispatch) return run;
        handler = Lookup(ProgramTables(), opcode);
      } else {
        if (!Fetch(&opcode)) return Faulted();
        handler = Lookup(scenario, opcode);
      }
      if (!handler) return Faulted();
      result = handler();
    }
    if (g_Fault) return Faulted();
    if (result != kStepGoOn) return result <= kStepError ? result : Faulted();
    ++count;
  }
}

// ---- Variables and flags ----

uint32_t SetScriptVar(uint32_t index, uint32_t value) {
  if (index >= kScriptVarCount) return 0;
  g_State.vars[index] = value;
  return 1;
}

uint32_t SetScriptFlag(uint32_t index, uint32_t state) {
  if (index >= kScriptFlagCount) return 0;
  const uint8_t bit = uint8_t(0x80 >> (index & 7));
  if (state)
    g_State.flags[index >> 3] |= bit;
  else
    g_State.flags[index >> 3] &= uint8_t(~bit);
  return 1;
}

uint32_t TestScriptFlag(uint32_t index) {
  if (index >= kScriptFlagCount) return 0;
  return (g_State.flags[index >> 3] & (0x80 >> (index & 7))) ? 1 : 0;
}

void StoreScriptVar(uint32_t index, uint32_t value) {
  if (!SetScriptVar(index, value)) g_Fault = true;
}
void StoreScriptFlag(uint32_t index, uint32_t state) {
  if (!SetScriptFlag(index, state)) g_Fault = true;
}

// ---- State ----

ScriptState& GetScriptState() {
  SyncInstructionArgs();
  return g_State;
}
uint32_t GetScriptProgramPos() { return g_State.programPos; }
uint32_t GetScriptScenarioPos() { return g_State.scenarioPos; }
uint32_t GetScriptMode() { return g_State.mode; }

bool IsScriptStateValid(const ScriptState& s) {
  if (s.mode > kScriptEnded) return false;
  if (s.programPos >= kScriptCodeSize || s.scenarioPos >= kScriptCodeSize) return false;
  if (s.callDepth > kScriptStackSize || s.ifDepth > kScriptStackSize || s.blockDepth > kScriptStackSize) return false;
  if (s.pendingKind > kBlockMarked || s.skip > 1) return false;
  for (uint32_t i = 0; i < s.callDepth; ++i)
    if (s.callStack[i] >= kScriptCodeSize) return false;
  for (uint32_t i = 0; i < s.blockDepth; ++i)
    if ((s.blockStack[i] & 0xF) > kBlockMarked || (s.blockStack[i] >> 4) > 1) return false;
  for (const char* name : {s.programName, s.scenarioName, s.chapterTitle, s.playTimeText, s.saveLabel})
    if (strnlen(name, kScriptNameSize) >= kScriptNameSize) return false;
  return true;
}

bool RestoreScriptState(const ScriptState& state) {
  if (!IsScriptStateValid(state)) {
    ResetScriptVM();
    return false;
  }
  g_InstrArgsPending = false;  // the copied state has its own
  g_State = state;
  g_Resume = nullptr;
  g_Fault = false;
  // Only the time played from now on is added at the next save.
  ORB_RestartPlayTime(&g_State);
  return true;
}

// ---- Buffers ----

// The caller may write the code: the running instruction's copy is taken first.
uint8_t* ScriptProgramBuffer() {
  SyncInstructionArgs();
  return g_Program;
}
uint8_t* ScriptScenarioBuffer() {
  SyncInstructionArgs();
  return g_Scenario;
}
uint32_t ScriptProgramSize() { return g_ProgramSize; }
uint32_t ScriptScenarioSize() { return g_ScenarioSize; }

void SetScriptBufferSizes(uint32_t programSize, uint32_t scenarioSize) {
  g_ProgramSize = programSize < kScriptCodeSize ? programSize : kScriptCodeSize;
  g_ScenarioSize = scenarioSize < kScriptCodeSize ? scenarioSize : kScriptCodeSize;
}

// ---- For handlers ----

void SetResumeCallback(ScriptHandler fn) { g_Resume = fn; }
ScriptHandler GetResumeCallback() { return g_Resume; }
uint32_t CurrentInstructionOffset() { return g_InstrOffset; }
uint32_t GetScriptPos() { return g_State.mode == kScriptProgram ? g_State.programPos : g_State.scenarioPos; }
void SetScriptPos(uint32_t pos) {
  if (g_State.mode == kScriptProgram)
    g_State.programPos = pos;
  else
    g_State.scenarioPos = pos;
}
void SetScriptFault() { g_Fault = true; }
bool ScriptFaulted() { return g_Fault; }

// ---- Argument readers ----

ScriptArgs g_ScriptArgs;

uint32_t ReadArgString(char* dst, uint32_t cap) {
  const uint32_t len = ReadArgU32();
  ScriptArgs& a = g_ScriptArgs;
  const uint32_t left = a.cursor <= a.length ? a.length - a.cursor : 0;
  if (len > left || len >= cap) {
    g_Fault = true;
    if (cap) dst[0] = '\0';
    return 0;
  }
  std::memcpy(dst, a.bytes + a.cursor, len);
  dst[len] = '\0';
  a.cursor = uint8_t(a.cursor + len);
  return len;
}


uint32_t ReadArgVar(uint32_t* value) {
  const uint32_t index = ReadArgU32();
  if (value) *value = GetScriptVar(index);
  return index;
}

uint32_t ReadArgFlag(uint32_t* state) {
  const uint32_t base = ReadArgU32();
  const uint32_t kind = ReadArgU32();
  const uint32_t offset = ReadArgU32();
  const uint32_t index = base + (kind == 2 ? GetScriptVar(offset) : offset);
  if (state) *state = TestScriptFlag(index);
  return index;
}

uint32_t ArgCursor() { return g_ScriptArgs.cursor; }
uint32_t ArgLength() { return g_ScriptArgs.length; }
const uint8_t* ArgBytes() { return g_ScriptArgs.bytes; }
