// Game commands 0x40-0x78: campaign tests and changes, choices that cost
// points, face noise, window frames, pulses, clips, hex blinks and the
// message window's auto-advance. Indices from a script (characters,
// stats, ship values, counters, items, stages, hexes) are checked here:
// one outside its table makes the instruction malformed (step result 4).
#include <cstdio>
#include <cstring>

#include "platform/sjis.h"
#include "script/campaign_glue.h"
#include "script/scenario_commands.h"
#include "script/scene_glue.h"
#include "script/script_commands.h"
#include "script/script_vm.h"
#include "script/script_waits.h"

namespace {

// Capacity of the list that CmdChoiceAdd fills; a sixth entry without a clear in between marks the
// instruction malformed.
constexpr uint32_t kChoiceMax = 5;
constexpr uint32_t kStageCount = 7;
constexpr uint32_t kHexCount = 12;
constexpr uint32_t kItemCount = 32;

struct Choice {
  char label[256];
  uint32_t target;
};
// Clear, add and show are separate instructions, so the list has to live here between them. Entry
// i of g_Choices and entry i of g_ChoiceCosts belong together; the costs are a plain array because
// ORB_ShowChoices takes them that way. Entries from g_ChoiceCount on are not valid choices.
Choice g_Choices[kChoiceMax];
uint32_t g_ChoiceCosts[kChoiceMax];
uint32_t g_ChoiceCount = 0;

// Marks the instruction malformed unless the condition holds.
bool Check(bool ok) {
  // A handler that fails a check still returns its ordinary step code, so the failure is carried
  // by this mark and not by the return value.
  if (!ok) SetScriptFault();
  return ok;
}
// With allowAll the one extra value let through is kAllCharas; other values from kScriptCharaCount
// up still fail.
bool CheckChara(uint32_t c, bool allowAll = false) { return Check(c < kScriptCharaCount || (allowAll && c == kAllCharas)); }
bool CheckStat(uint32_t s) { return Check(s < kCharaStatCount); }
bool CheckValue(uint32_t k) { return Check(k < kShipValueCount); }
bool CheckCounter(uint32_t array, uint32_t index) { return Check(IsSeenCounterIndex(array, index)); }
// The arguments are unsigned, so a script value of -1 arrives as 0xFFFFFFFF and fails the same
// upper-bound test; no separate test for negatives is needed.
bool CheckHex(uint32_t x, uint32_t y) { return Check(x < kHexCount && y < kHexCount); }

// Joins the two tests in one function because ResumeUntil takes a single test as its template
// argument.
uint32_t BGAndCharasIdle() { return ORB_IsBGIdle() && ORB_IsCharaIdle(); }

// ---- 0x40-0x4A ----

uint32_t CmdFaceNoise() {
  ORB_SetFaceNoise(ReadArgU32());
  return kStepFrameDone;
}

// Types 0 to 2 are accepted. The script is parked until the window reports idle, so the next
// instruction does not run into an opening window.
uint32_t CmdOpenWindow() {
  const uint32_t type = ReadArgU32();
  if (!Check(type < 3)) return kStepFrameDone;
  ORB_OpenMessageWindow(type);
  return Park(ResumeUntil<ORB_IsMessageWindowIdle>, kStepFrameDone);
}

// The labels are zeroed as well as the count, because CmdChoiceShow hands over three label
// pointers even when fewer entries were added; the spare ones then point at empty strings.
uint32_t CmdChoiceClear() {
  g_ChoiceCount = 0;
  std::memset(g_Choices, 0, sizeof g_Choices);
  std::memset(g_ChoiceCosts, 0, sizeof g_ChoiceCosts);
  return kStepFrameDone;
}

// The operands are label, jump target and cost, in that order. They are written into the first
// free entry, which becomes valid only when g_ChoiceCount is raised at the end.
uint32_t CmdChoiceAdd() {
  if (!Check(g_ChoiceCount < kChoiceMax)) return kStepFrameDone;
  Choice& c = g_Choices[g_ChoiceCount];
  ReadArgString(c.label, sizeof c.label);
  c.target = ReadArgU32();
  const uint32_t cost = ReadArgU32();
  // A fault while reading leaves the count as it was, so a half-read entry is not offered and the
  // next add overwrites it.
  if (ScriptFaulted()) return kStepFrameDone;
  g_ChoiceCosts[g_ChoiceCount++] = cost;
  return kStepFrameDone;
}

// Polls for the answer. It registers itself again on each call and removes the registration once
// there is an answer, so the script stays in this wait while ORB_GetChoice gives 0.
uint32_t ResumeChoice() {
  SetResumeCallback(ResumeChoice);
  const uint32_t v = ORB_GetChoice();
  if (v == 0) return kStepWaiting;
  SetResumeCallback(nullptr);
  // The answer counts from 1, so 2 jumps to the target of g_Choices[1]. An answer above the number
  // of entries would index past the valid ones and is marked malformed instead.
  if (!Check(v <= g_ChoiceCount)) return kStepFrameDone;
  SetScriptPos(g_Choices[v - 1].target);
  return kStepFrameDone;
}

uint32_t CmdChoiceShow() {
  // Nothing to choose from: the scenario goes on.
  if (g_ChoiceCount == 0) return kStepFrameDone;
  // The window has three buttons; later entries are not shown.
  const char* labels[3] = {g_Choices[0].label, g_Choices[1].label, g_Choices[2].label};
  // With five entries this gives 3, with two it gives 2.
  const uint32_t shown = g_ChoiceCount < 3 ? g_ChoiceCount : 3;
  if (!ORB_ShowChoices(labels, g_ChoiceCosts, shown)) {
    // No window to choose in: take the first entry rather than wait forever.
    SetScriptPos(g_Choices[0].target);
    return kStepFrameDone;
  }
  // The jump happens later, in ResumeChoice; until then the script position stays behind this
  // instruction.
  return Park(ResumeChoice, kStepWaiting);
}

uint32_t CmdPulseOn() {
  // Read in a statement of its own because C++ does not fix the order in which call arguments are
  // evaluated; two reads inside one call could swap the operands.
  const uint32_t unused = ReadArgU32();
  ORB_StartPulse(unused, ReadArgU32());
  return kStepFrameDone;
}

uint32_t CmdPulseOff() {
  ORB_StopPulse();
  return kStepFrameDone;
}

// Shared by both clip commands. `second` selects the call and also the matching idle test, and the
// two must stay paired or the script would wait on the other clip.
uint32_t ShowClip(bool second) {
  char name[256];
  ReadArgString(name, sizeof name);
  // Without this test a name that failed to read would be passed on as a clip.
  if (ScriptFaulted()) return kStepFrameDone;
  if (second) {
    ORB_ShowSecondClip(name);
    return Park(ResumeUntil<ORB_IsSecondClipIdle>, kStepWaiting);
  }
  ORB_ShowClip(name);
  return Park(ResumeUntil<ORB_IsClipIdle>, kStepWaiting);
}
uint32_t CmdShowClip() { return ShowClip(false); }
uint32_t CmdShowSecondClip() { return ShowClip(true); }

uint32_t CmdCloseClip() {
  ORB_CloseClip();
  return Park(ResumeUntil<ORB_IsClipIdle>, kStepWaiting);
}
uint32_t CmdCloseSecondClip() {
  ORB_CloseSecondClip();
  return Park(ResumeUntil<ORB_IsSecondClipIdle>, kStepWaiting);
}

// Characters and background get the same fade and time, and the script waits until both are idle,
// so whichever takes longer sets the length of the wait.
uint32_t CmdShowAll() {
  const uint32_t fade = ReadArgU32();
  const uint32_t ms = ReadArgU32();
  ORB_ShowAllCharas(fade, ms);
  ORB_ShowBG(fade, ms);
  return Park(ResumeUntil<BGAndCharasIdle>, kStepWaiting);
}

uint32_t CmdHideAll() {
  const uint32_t fade = ReadArgU32();
  const uint32_t ms = ReadArgU32();
  ORB_HideAllCharas(fade, ms);
  ORB_HideBG(fade, ms);
  return Park(ResumeUntil<BGAndCharasIdle>, kStepWaiting);
}

// ---- 0x4B-0x53: counters, stage, hexes ----

uint32_t CmdCounterInc() {
  const uint32_t array = ReadArgU32();
  const uint32_t index = ReadArgU32();
  if (CheckCounter(array, index)) ORB_IncSeenCounter(array, index);
  return kStepGoOn;
}

// The operand order is variable, array, index. A counter outside its table leaves the variable as
// it was.
uint32_t CmdCounterGet() {
  const uint32_t var = ReadArgU32();
  const uint32_t array = ReadArgU32();
  const uint32_t index = ReadArgU32();
  if (CheckCounter(array, index)) StoreScriptVar(var, ORB_GetSeenCounter(array, index));
  return kStepGoOn;
}

// Stages 0 to 6 are accepted; 7 is already malformed.
uint32_t CmdNextStage() {
  const uint32_t stage = ReadArgU32();
  if (Check(stage < kStageCount)) ORB_SetNextStage(stage);
  return kStepGoOn;
}

uint32_t CmdHexBlinkOn() {
  const uint32_t x = ReadArgU32();
  const uint32_t y = ReadArgU32();
  if (CheckHex(x, y)) ORB_StartHexBlink(x, y);
  return kStepGoOn;
}

uint32_t CmdHexBlinkOff() {
  const uint32_t x = ReadArgU32();
  const uint32_t y = ReadArgU32();
  if (CheckHex(x, y)) ORB_StopHexBlink(x, y);
  return kStepGoOn;
}

uint32_t CmdAllHexBlinkOff() {
  ORB_StopAllHexBlink();
  return kStepGoOn;
}

uint32_t CmdCounterClear() {
  const uint32_t array = ReadArgU32();
  const uint32_t index = ReadArgU32();
  if (CheckCounter(array, index)) ORB_ClearSeenCounter(array, index);
  return kStepGoOn;
}

// ---- 0x54-0x60: flag tests ----

// Stores a flag test's answer; the flag index is checked by the store.
uint32_t SetFlag(uint32_t flag, uint32_t value) {
  // Returning the step code here lets each test end in a single return statement.
  StoreScriptFlag(flag, value);
  return kStepGoOn;
}

uint32_t CmdWeekAtLeast() {
  // The flag operand comes first in the flag tests and is read before the call below, which reads
  // the next operand as its argument.
  const uint32_t flag = ReadArgFlag();
  return SetFlag(flag, ORB_IsWeekAtLeast(ReadArgU32()));
}

uint32_t CmdClanIs() {
  const uint32_t flag = ReadArgFlag();
  return SetFlag(flag, ORB_IsPlayerClan(ReadArgU32()));
}

uint32_t CmdIsPartner() {
  const uint32_t flag = ReadArgFlag();
  const uint32_t c = ReadArgU32();
  // On a bad character the flag keeps its earlier value; it is not set to 0.
  if (!CheckChara(c)) return kStepGoOn;
  return SetFlag(flag, ORB_IsPartner(c));
}

// The answer is fixed at 0, but the operand is still read; otherwise it would be left over and
// taken for the start of the next instruction. CmdFalseFlag2 does the same with two operands.
uint32_t CmdFalseFlag1() {
  const uint32_t flag = ReadArgFlag();
  ReadArgU32();
  return SetFlag(flag, 0);
}

uint32_t CmdFalseFlag2() {
  const uint32_t flag = ReadArgFlag();
  ReadArgU32();
  ReadArgU32();
  return SetFlag(flag, 0);
}

uint32_t CmdStatAtLeast() {
  const uint32_t flag = ReadArgFlag();
  const uint32_t c = ReadArgU32();
  const uint32_t stat = ReadArgU32();
  const uint32_t value = ReadArgU32();
  // The character is checked before the statistic, and both before the query, so
  // ORB_IsCharaStatAtLeast is not called with an index outside its table.
  if (!CheckChara(c) || !CheckStat(stat)) return kStepGoOn;
  return SetFlag(flag, ORB_IsCharaStatAtLeast(c, stat, value));
}

uint32_t CmdStatPercentAtLeast() {
  const uint32_t flag = ReadArgFlag();
  const uint32_t c = ReadArgU32();
  const uint32_t stat = ReadArgU32();
  const uint32_t percent = ReadArgU32();
  if (!CheckChara(c) || !CheckStat(stat)) return kStepGoOn;
  return SetFlag(flag, ORB_IsCharaStatPercentAtLeast(c, stat, percent));
}

uint32_t CmdHasShip() {
  const uint32_t flag = ReadArgFlag();
  const uint32_t c = ReadArgU32();
  if (!CheckChara(c)) return kStepGoOn;
  return SetFlag(flag, ORB_HasShip(c));
}

uint32_t CmdShipGroup() {
  const uint32_t flag = ReadArgFlag();
  const uint32_t c = ReadArgU32();
  const uint32_t group = ReadArgU32();
  if (!CheckChara(c)) return kStepGoOn;
  return SetFlag(flag, ORB_IsShipClassGroup(c, group));
}

uint32_t CmdShipAtLeast() {
  const uint32_t flag = ReadArgFlag();
  const uint32_t c = ReadArgU32();
  const uint32_t k = ReadArgU32();
  const uint32_t value = ReadArgU32();
  // Ship values have their own table size, hence CheckValue here where the character tests use
  // CheckStat.
  if (!CheckChara(c) || !CheckValue(k)) return kStepGoOn;
  return SetFlag(flag, ORB_IsShipValueAtLeast(c, k, value));
}

uint32_t CmdShipPercentAtLeast() {
  const uint32_t flag = ReadArgFlag();
  const uint32_t c = ReadArgU32();
  const uint32_t k = ReadArgU32();
  const uint32_t percent = ReadArgU32();
  if (!CheckChara(c) || !CheckValue(k)) return kStepGoOn;
  return SetFlag(flag, ORB_IsShipValuePercentAtLeast(c, k, percent));
}

// ---- 0x61-0x6B: changes and values ----

uint32_t CmdMoney() {
  // The operand is read unsigned and reinterpreted as signed, so a script can also take money
  // away: 0xFFFFFF9C becomes -100.
  ORB_AddMoney(int32_t(ReadArgU32()));
  return kStepGoOn;
}

uint32_t CmdPoints() {
  ORB_AddVar10(int32_t(ReadArgU32()));
  return kStepGoOn;
}

// Only the item index is checked here; the amount is signed and goes on unchanged, so a negative
// one reduces the item.
uint32_t CmdItem() {
  const uint32_t item = ReadArgU32();
  const int32_t n = int32_t(ReadArgU32());
  if (Check(item < kItemCount)) ORB_AddItem(item, n);
  return kStepGoOn;
}

// Character 40 applies the change to all 40 characters and ends the frame.
template <uint32_t (*Op)(uint32_t, uint32_t, int32_t), bool kValue>
uint32_t ForCharas() {
  // Op is the change to apply, and kValue tells whether `which` is a ship value (true) or a
  // character statistic (false). A wrong kValue in the command table would check the index against
  // the wrong limit.
  const uint32_t c = ReadArgU32();
  const uint32_t which = ReadArgU32();
  const int32_t amount = int32_t(ReadArgU32());
  if (!CheckChara(c, true) || !(kValue ? CheckValue(which) : CheckStat(which))) return kStepGoOn;
  if (c != kAllCharas) {
    Op(c, which, amount);
    return kStepGoOn;
  }
  for (uint32_t i = 0; i < kScriptCharaCount; ++i) Op(i, which, amount);
  return kStepFrameDone;
}

// ForCharas needs an Op whose last parameter is int32_t, and a function used as a template
// argument has to match that type exactly. This and ScaleShip adapt the two scaling calls, which
// are given an unsigned percentage.
uint32_t ScaleStat(uint32_t c, uint32_t stat, int32_t percent) { return ORB_ScaleCharaStat(c, stat, uint32_t(percent)); }
uint32_t ScaleShip(uint32_t c, uint32_t k, int32_t percent) { return ORB_ScaleShipValue(c, k, uint32_t(percent)); }

template <uint32_t (*Get)(uint32_t, uint32_t), bool kValue>
uint32_t GetInto() {
  // Operands are variable, character and index. Get is called only after both indices pass; kValue
  // has the same meaning as in ForCharas.
  const uint32_t var = ReadArgU32();
  const uint32_t c = ReadArgU32();
  const uint32_t which = ReadArgU32();
  if (!CheckChara(c) || !(kValue ? CheckValue(which) : CheckStat(which))) return kStepGoOn;
  StoreScriptVar(var, Get(c, which));
  return kStepGoOn;
}

// ---- 0x6C-0x78 ----

uint32_t CmdSetPartner() {
  const uint32_t c = ReadArgU32();
  const uint32_t on = ReadArgU32();
  if (CheckChara(c)) ORB_SetPartner(c, on);
  return kStepGoOn;
}

uint32_t CmdCurrentChara() {
  StoreScriptVar(ReadArgU32(), ORB_GetCurrentChara());
  return kStepGoOn;
}

// Adds 9999 to each value of each character's ship. No limit is applied here, so any cap at a
// maximum is up to ORB_AdjustShipValue.
uint32_t CmdRepair() {
  for (uint32_t c = 0; c < kScriptCharaCount; ++c)
    for (uint32_t k = 0; k < kShipValueCount; ++k) ORB_AdjustShipValue(c, k, 9999);
  return kStepFrameDone;
}

// Reads no operands, so an instruction using it must carry none; it still ends the frame.
uint32_t CmdNothing() { return kStepFrameDone; }

uint32_t CmdCurrentCharaFace() {
  const uint32_t var = ReadArgU32();
  const uint32_t c = ORB_GetCurrentChara();
  // A current character outside the table is not the script's mistake, so this returns without a
  // fault; neither the face nor the variable changes.
  if (c >= kScriptCharaCount) return kStepFrameDone;
  char text[8];
  // ORB_LoadFace takes text, so the face index is passed as decimal digits, for example "12". The
  // buffer holds seven digits and the terminator.
  std::snprintf(text, sizeof text, "%u", FaceIndexOfChara(c));
  ORB_LoadFace(text);
  StoreScriptVar(var, ORB_GetShipValuePercent(c, 0));
  return kStepFrameDone;
}

uint32_t CmdMapNumber() {
  // 255 is the highest number accepted; 256 is malformed.
  const uint32_t n = ReadArgU32();
  if (Check(n <= 255)) ORB_SetMapNumber(n);
  return kStepGoOn;
}

uint32_t CmdAutoOn() {
  ORB_EnableAutoAdvance();
  return kStepFrameDone;
}

uint32_t CmdAutoOff() {
  ORB_DisableAutoAdvance();
  return kStepFrameDone;
}

uint32_t CmdJoin() {
  const uint32_t c = ReadArgU32();
  if (CheckChara(c)) ORB_JoinChara(c);
  return kStepFrameDone;
}

uint32_t CmdStageSetup() {
  ORB_SelectStageSetup();
  return kStepFrameDone;
}

// Entry i handles command 0x40 + i, so 0x61 is entry 33 and the order must not change. An entry
// too many does not compile, while one too few leaves a null handler at the end.
const ScriptHandler kCommands[kGameCommandCount] = {
    CmdFaceNoise,                             // 0x40
    CmdOpenWindow,                            // 0x41
    CmdChoiceClear,                           // 0x42
    CmdChoiceAdd,                             // 0x43
    CmdChoiceShow,                            // 0x44
    CmdPulseOn,                               // 0x45
    CmdPulseOff,                              // 0x46
    CmdShowClip,                              // 0x47
    CmdCloseClip,                             // 0x48
    CmdShowAll,                               // 0x49
    CmdHideAll,                               // 0x4A
    CmdCounterInc,                            // 0x4B
    CmdCounterGet,                            // 0x4C
    CmdNextStage,                             // 0x4D
    CmdHexBlinkOn,                            // 0x4E
    CmdHexBlinkOff,                           // 0x4F
    CmdAllHexBlinkOff,                        // 0x50
    CmdShowSecondClip,                        // 0x51
    CmdCloseSecondClip,                       // 0x52
    CmdCounterClear,                          // 0x53
    GameCmdStageIs,                           // 0x54
    CmdWeekAtLeast,                           // 0x55
    CmdClanIs,                                // 0x56
    CmdIsPartner,                             // 0x57
    CmdFalseFlag1,                            // 0x58
    CmdFalseFlag2,                            // 0x59
    CmdStatAtLeast,                           // 0x5A
    CmdStatPercentAtLeast,                    // 0x5B
    GameCmdCharaPresent,                      // 0x5C
    CmdHasShip,                               // 0x5D
    CmdShipGroup,                             // 0x5E
    CmdShipAtLeast,                           // 0x5F
    CmdShipPercentAtLeast,                    // 0x60
    CmdMoney,                                 // 0x61
    CmdPoints,                                // 0x62
    CmdItem,                                  // 0x63
    ForCharas<ORB_AdjustCharaStat, false>,    // 0x64
    ForCharas<ScaleStat, false>,              // 0x65
    GameCmdCharaStat,                         // 0x66
    GetInto<ORB_GetCharaStatPercent, false>,  // 0x67
    ForCharas<ORB_AdjustShipValue, true>,     // 0x68
    ForCharas<ScaleShip, true>,               // 0x69
    GetInto<ORB_GetShipValue, true>,          // 0x6A
    GetInto<ORB_GetShipValuePercent, true>,   // 0x6B
    CmdSetPartner,                            // 0x6C
    GameCmdPartner,                           // 0x6D
    CmdCurrentChara,                          // 0x6E
    CmdRepair,                                // 0x6F
    CmdNothing,                               // 0x70
    CmdNothing,                               // 0x71
    CmdCurrentCharaFace,                      // 0x72
    CmdMapNumber,                             // 0x73
    GameCmdEventCounter,                      // 0x74
    CmdAutoOn,                                // 0x75
    CmdAutoOff,                               // 0x76
    CmdJoin,                                  // 0x77
    CmdStageSetup,                            // 0x78
};

}  // namespace

// The caller has to subtract 0x40 from the command number before indexing.
const ScriptHandler* GameCommandTable() { return kCommands; }

// ---- Shared with programs (0x40-0x44 there) ----

uint32_t GameCmdStageIs() {
  const uint32_t flag = ReadArgFlag();
  return SetFlag(flag, ORB_IsStage(ReadArgU32()));
}

uint32_t GameCmdPartner() {
  StoreScriptVar(ReadArgU32(), ORB_FindPartner());
  return kStepGoOn;
}

uint32_t GameCmdEventCounter() {
  const uint32_t flag = ReadArgFlag();
  const uint32_t array = ReadArgU32();
  const uint32_t index = ReadArgU32();
  // A counter outside its table leaves the flag untouched, as in the other tests.
  if (!CheckCounter(array, index)) return kStepGoOn;
  return SetFlag(flag, ORB_IsSeenCounterSet(array, index));
}

// Wraps the template instance in an ordinary function, which can be declared in a header without
// exposing GetInto.
uint32_t GameCmdCharaStat() { return GetInto<ORB_GetCharaStat, false>(); }

uint32_t GameCmdCharaPresent() {
  const uint32_t flag = ReadArgFlag();
  const uint32_t c = ReadArgU32();
  if (!CheckChara(c)) return kStepGoOn;
  return SetFlag(flag, ORB_IsCharaPresent(c));
}
