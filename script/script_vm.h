// The script interpreter: one process-wide interpreter kept in global
// records (the ScriptState block, two code buffers, an argument buffer)
// and stepped once a frame through free functions.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kScriptCodeSize = 40960;
constexpr uint32_t kScriptVarCount = 128;
constexpr uint32_t kScriptFlagCount = 512;
constexpr uint32_t kScriptStackSize = 20;
constexpr uint32_t kScriptArchivePathSize = 256;
constexpr uint32_t kScriptNameSize = 32;
// A frame that runs this many instructions without ending is a runaway
// script: the step stops with an error instead of hanging the window.
constexpr uint32_t kScriptFrameBudget = 100000;

enum ScriptMode : uint8_t { kScriptProgram = 0, kScriptScenario = 1, kScriptEnded = 2 };

// Results of StepScript and of handlers (1 only from handlers).
enum ScriptStepResult : uint32_t {
  kStepFrameDone = 0,  // frame's work done; next frame continues
  kStepGoOn = 1,       // handler only: run the next instruction now
  kStepWaiting = 2,    // a resume function is (or may be) parked
  kStepEnded = 3,      // mode 2
  kStepError = 4,      // malformed script
};

enum ScriptBlockKind : uint8_t {
  kBlockNone = 0,  // outermost block (or nothing pending)
  kBlockIf = 1,
  kBlockCall = 2,
  kBlockLoop = 3,
  kBlockPlain = 4,
  kBlockMarked = 5,
};

#pragma pack(push, 1)
// Saved byte for byte in "Savedata" files and inside every save slot.
struct ScriptState {
  uint32_t programPos;
  uint32_t scenarioPos;
  uint8_t flags[64];  // flag i: bit 0x80 >> (i & 7) of byte i >> 3
  uint32_t vars[128];
  uint8_t mode;
  uint8_t zero585[3];
  uint32_t callStack[20];
  uint8_t callDepth;
  uint8_t zero669[3];
  uint32_t ifStack[20];
  uint32_t ifState;  // 0 run this branch, 1 none taken yet, 2 one taken
  uint8_t ifDepth;
  uint8_t zero757[3];
  uint32_t blockStack[20];  // (skip << 4) | kind
  uint8_t blockDepth;
  uint8_t pendingKind;
  uint8_t skip;
  uint8_t resetMark;  // 3 after a reset, not read
  uint8_t linesPerPage;
  uint8_t secondLines;  // 20 after a reset and page set-up, not read
  uint8_t annotationLines;
  char programName[32];
  char scenarioName[32];
  char chapterTitle[32];
  char playTimeText[32];
  char saveLabel[32];
  uint8_t zero1007;
  uint32_t instrOffset;
  uint16_t instrOpcode;
  uint8_t instrTrailer;
  uint8_t instrArgs[353];
  uint8_t pageReadBefore;
  uint8_t zero1369[3];
  uint32_t countStartHour;
  uint32_t countStartMinute;
  uint32_t countStartSecond;
  uint32_t playedHours;
  uint32_t playedMinutes;
  uint8_t zero1392[60];
};
#pragma pack(pop)
static_assert(sizeof(ScriptState) == 1452);
static_assert(offsetof(ScriptState, flags) == 8);
static_assert(offsetof(ScriptState, vars) == 72);
static_assert(offsetof(ScriptState, mode) == 584);
static_assert(offsetof(ScriptState, callStack) == 588);
static_assert(offsetof(ScriptState, callDepth) == 668);
static_assert(offsetof(ScriptState, ifStack) == 672);
static_assert(offsetof(ScriptState, ifState) == 752);
static_assert(offsetof(ScriptState, ifDepth) == 756);
static_assert(offsetof(ScriptState, blockStack) == 760);
static_assert(offsetof(ScriptState, blockDepth) == 840);
static_assert(offsetof(ScriptState, pendingKind) == 841);
static_assert(offsetof(ScriptState, skip) == 842);
static_assert(offsetof(ScriptState, resetMark) == 843);
static_assert(offsetof(ScriptState, linesPerPage) == 844);
static_assert(offsetof(ScriptState, secondLines) == 845);
static_assert(offsetof(ScriptState, annotationLines) == 846);
static_assert(offsetof(ScriptState, programName) == 847);
static_assert(offsetof(ScriptState, scenarioName) == 879);
static_assert(offsetof(ScriptState, chapterTitle) == 911);
static_assert(offsetof(ScriptState, playTimeText) == 943);
static_assert(offsetof(ScriptState, saveLabel) == 975);
static_assert(offsetof(ScriptState, instrOffset) == 1008);
static_assert(offsetof(ScriptState, instrOpcode) == 1012);
static_assert(offsetof(ScriptState, instrTrailer) == 1014);
static_assert(offsetof(ScriptState, instrArgs) == 1015);
static_assert(offsetof(ScriptState, pageReadBefore) == 1368);
static_assert(offsetof(ScriptState, countStartHour) == 1372);
static_assert(offsetof(ScriptState, countStartMinute) == 1376);
static_assert(offsetof(ScriptState, countStartSecond) == 1380);
static_assert(offsetof(ScriptState, playedHours) == 1384);
static_assert(offsetof(ScriptState, playedMinutes) == 1388);

// Handlers and resume functions: no arguments, a step result.
using ScriptHandler = uint32_t (*)();

// ---- Driving the interpreter (scenes and the application) ----
void ResetScriptVM();
void RequestScriptClear();
// 1 and stored when shorter than 256 characters; 0 and unchanged otherwise.
uint32_t SetScriptArchive(const char* path);
const char* GetScriptArchive();
// Loads a program member; returns its size, 0 when it was not loaded
// (the buffer then keeps its previous bytes).
uint32_t LoadScriptProgram(const char* name);
// Program position := the u32 at offset 0; mode := 0; returns the position.
uint32_t StartScriptProgram();
uint32_t StepScript();
void StopScript();

// ---- Variables and flags ----
// The interpreter's state (see GetScriptState / RunningScriptState).
extern ScriptState g_ScriptState;
// Inline: read by every operand of every expression and condition.
inline uint32_t GetScriptVar(uint32_t index) {  // index itself for 128 and above
  return index < kScriptVarCount ? g_ScriptState.vars[index] : index;
}
uint32_t SetScriptVar(uint32_t index, uint32_t value);  // 1; 0 (nothing stored) for 128 and above
uint32_t SetScriptFlag(uint32_t index, uint32_t state);  // 1; 0 (nothing stored) for 512 and above
uint32_t TestScriptFlag(uint32_t index);                // 0 for 512 and above

// ---- State ----
ScriptState& GetScriptState();
// For handlers reading and moving the control fields: the state without
// bringing its copy of the running instruction's arguments up to date.
inline ScriptState& RunningScriptState() { return g_ScriptState; }
uint32_t GetScriptProgramPos();
uint32_t GetScriptScenarioPos();
uint32_t GetScriptMode();
// A state that came from a file: true when its depths, mode, positions
// and names are sound, so that stepping it stays inside the buffers.
bool IsScriptStateValid(const ScriptState& state);
// Copies a state in after checking it; an invalid one resets the
// interpreter instead (false).
bool RestoreScriptState(const ScriptState& state);

// ---- Code buffers ----
uint8_t* ScriptProgramBuffer();
uint8_t* ScriptScenarioBuffer();
uint32_t ScriptProgramSize();  // bytes loaded, 0 when nothing was
uint32_t ScriptScenarioSize();
// Sets the loaded sizes (a test or a go-to-program that dropped a buffer).
void SetScriptBufferSizes(uint32_t programSize, uint32_t scenarioSize);
// Loads a member of the script archive into the scenario buffer.
uint32_t LoadScriptScenario(const char* fullName);
// Reloads both buffers by the names held in the state (after a state
// was copied in); 0 when a named member could not be loaded.
uint32_t ReloadScriptBuffers();

// Pending clears requested by RequestScriptClear (program opcodes 25, 26).
void ApplyPendingFlagClear();
void ApplyPendingVarClear();

// The host operation: resets, loads a scenario by its full name and runs
// it in mode 1; when it ends the value goes to an empty notification.
uint32_t StartHostScenario(const char* fullName, uint32_t value);
bool HostScenarioRunning();

// A pseudo-random number modulo n (0 for n = 0).
uint32_t ORB_Random(uint32_t n);
// Host readiness for a new scenario: always ready.
uint32_t ORB_IsReady();

// ---- For handlers ----
// The resume slot: called every frame instead of fetching while set.
void SetResumeCallback(ScriptHandler fn);
ScriptHandler GetResumeCallback();
// Offset of the instruction being executed.
uint32_t CurrentInstructionOffset();
// Current position of the running mode (after the current instruction).
uint32_t GetScriptPos();
void SetScriptPos(uint32_t pos);
// Marks the running instruction as malformed: the step returns 4.
void SetScriptFault();
bool ScriptFaulted();
// Stores a variable or flag for a script instruction; an index outside
// the arrays marks the instruction malformed.
void StoreScriptVar(uint32_t index, uint32_t value);
void StoreScriptFlag(uint32_t index, uint32_t state);

// The running instruction's arguments, read in place from the code
// buffer: Fetch has checked that its N bytes lie inside the loaded code.
struct ScriptArgs {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  uint8_t cursor = 0;  // one byte wide, as the instruction's length
};
extern ScriptArgs g_ScriptArgs;

// Argument readers: little-endian at a one-byte cursor; bytes past the
// instruction's arguments read as zero. Over given arguments, or over the
// running instruction's.
inline uint8_t ReadArgU8(ScriptArgs& a) {
  const uint8_t at = a.cursor++;
  return at < a.length ? a.bytes[at] : 0;
}
inline uint32_t ReadArgU32(ScriptArgs& a) {
  const uint32_t at = a.cursor;
  if (at + 4 <= a.length) {
    const uint8_t* p = a.bytes + at;
    a.cursor = uint8_t(at + 4);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(ReadArgU8(a)) << (8 * i);
  return v;
}
inline uint32_t ReadArgValue(ScriptArgs& a) {
  const uint32_t kind = ReadArgU32(a);
  const uint32_t v = ReadArgU32(a);
  return kind == 2 ? GetScriptVar(v) : v;
}
inline uint8_t ReadArgU8() { return ReadArgU8(g_ScriptArgs); }
inline uint32_t ReadArgU32() { return ReadArgU32(g_ScriptArgs); }
// Copies a u32-counted string into dst (cap bytes, zero-terminated) and
// returns its length. A length past the instruction's arguments, or that
// does not fit dst, marks the instruction malformed and yields "".
uint32_t ReadArgString(char* dst, uint32_t cap);
inline uint32_t ReadArgValue() { return ReadArgValue(g_ScriptArgs); }
uint32_t ReadArgVar(uint32_t* value = nullptr);   // returns the index
uint32_t ReadArgFlag(uint32_t* state = nullptr);  // returns the flag index
uint32_t ArgCursor();
uint32_t ArgLength();  // N of the current instruction
// The arguments in the code buffer: ArgLength() bytes (what follows them
// is the next instruction, not zeros).
const uint8_t* ArgBytes();

// Condition (value, operator, value): 1 when it holds.
uint32_t CompareCondition();
// Postfix expression at the cursor; true and *result on success.
bool EvalExpression(uint32_t maxOperators, uint32_t* result);

// ---- Dispatch tables ----
struct ScriptTables {
  const ScriptHandler* core;  // opcodes 0x00..
  uint32_t coreCount;
  const ScriptHandler* command;  // opcodes 0x40..
  uint32_t commandCount;
};
const ScriptTables& ProgramTables();
const ScriptTables& ScenarioTables();
