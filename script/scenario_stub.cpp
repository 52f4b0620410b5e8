// Stand-ins until the scenario commands, the message paging and the
// scene glue land: each command has its result and no effect, glue
// reports idle/ended so that waits end at once.
#include <cstdio>

#include "script/script_commands.h"
#include "script/script_vm.h"

namespace {
// Fixed-result handlers and glue functions, gathered into two dispatch tables that ScenarioTables
// hands out. A handler's place in its table decides which opcode it answers, so rows may be
// replaced but not inserted or dropped. Nothing here keeps state between calls.
template <uint32_t R>
uint32_t Result() {
  return R;
}
constexpr ScriptHandler R0 = Result<kStepFrameDone>;
constexpr ScriptHandler R1 = Result<kStepGoOn>;
constexpr ScriptHandler R2 = Result<kStepWaiting>;

// The index is the opcode itself: ScnJump at index 50 answers opcode 50. With the size fixed at
// 55, a forgotten entry would still compile, move the later ones down and leave a null handler at
// the end.
const ScriptHandler kScenarioCore[55] = {
    ScnEnd, ScnMessage, ScnWaitPage, ScnClearPage, R0, ScnSetFlag, ScnLet, ScnJumpIfFlag, ScnJumpIf,  // 0-8
    R0, R0, R0, R2, R0, R0, R0, R2,                                                             // 9-16
    R0, R0, R0, R0, R0, R0, R0, R0, R0, R0, ScnNothing, R2, R2,                                 // 17-29
    R0, R0, R0, R0, R0, R0, R0, R0, R0, R0, R0, R0, R0, R0, R0, R0, R0, R2,                     // 30-47
    ScnEndKeepHistory, ScnNothing, ScnJump, R0, CmdPageSetup, CmdMessageLayout, ScnRandom,      // 48-54
};

// Index n answers command 0x40 + n: GameCmdCharaStat stands at index 0x26 and so answers 0x66.
const ScriptHandler kScenarioCommands[] = {
    R0, R0, R0, R0, R2, R0, R0, R2, R2, R2, R2,                                       // 0x40-0x4A
    R1, R1, R1, R1, R1, R1, R2, R2, R1,                                               // 0x4B-0x53
    GameCmdStageIs, R1, R1, R1, R1, R1, R1, R1, GameCmdCharaPresent,                  // 0x54-0x5C
    R1, R1, R1, R1, R1, R1, R1, R1, R1, GameCmdCharaStat, R1, R1, R1, R1, R1, R1,    // 0x5D-0x6C
    GameCmdPartner, R1, R0, R0, R0, R0, R1, GameCmdEventCounter, R0, R0, R0, R0,      // 0x6D-0x78
};
// The array takes its length from its entries, so this catches a lost or extra one (0x79 - 0x40 =
// 57). Two swapped entries still pass.
static_assert(sizeof(kScenarioCommands) / sizeof(kScenarioCommands[0]) == 0x79 - 0x40);

// The counts must match the arrays: 55 opcodes and 0x39 = 57 commands.
const ScriptTables kScenarioTables = {kScenarioCore, 55, kScenarioCommands, 0x39};
}  // namespace

const ScriptTables& ScenarioTables() { return kScenarioTables; }

void ResetMessagePaging() {}
uint32_t ScnMessage() {
  char text[256];
  // The text is read only to move the script past it, then dropped.
  ReadArgString(text, sizeof(text));
  return kStepFrameDone;
}
uint32_t ScnWaitPage() { return kStepFrameDone; }
uint32_t ScnClearPage() { return kStepFrameDone; }

// Game commands read their operands and change nothing yet.
uint32_t GameCmdStageIs() { return kStepGoOn; }
uint32_t GameCmdPartner() { return kStepGoOn; }
uint32_t GameCmdEventCounter() { return kStepGoOn; }
uint32_t GameCmdCharaStat() { return kStepGoOn; }
uint32_t GameCmdCharaPresent() { return kStepGoOn; }
uint32_t ORB_AreCharasTogether(uint32_t, uint32_t) { return 0; }

uint32_t ORB_LoadBG(const char*) { return 0; }
uint32_t ORB_ShowBG(uint32_t, uint32_t) { return 0; }
uint32_t ORB_IsBGIdle() { return 1; }
uint32_t ORB_SetMessageLayout(uint32_t, uint32_t) { return 0; }
uint32_t ORB_ClearMessage() { return 0; }
uint32_t ORB_StartWait(uint32_t) { return 1; }
uint32_t ORB_WaitOrKey() { return 1; }
uint32_t ORB_StartScreenEffect(uint32_t, uint32_t) { return 0; }
uint32_t ORB_IsScreenEffectIdle() { return 1; }
uint32_t ORB_PlayBGM(uint32_t, uint32_t) { return 0; }
uint32_t ORB_StopBGM(uint32_t) { return 0; }
uint32_t ORB_IsBGMStopped() { return 1; }
uint32_t ORB_PlaySE(uint32_t) { return 0; }
uint32_t ORB_StartListChoice(const char* const*, uint32_t) { return 1; }
uint32_t ORB_PollListChoice() { return 0; }
void ORB_OnMessagePageEnd() {}
void ORB_OnScriptEvent(uint32_t, uint32_t) {}
