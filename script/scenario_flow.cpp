// Scenario opcodes that only touch the interpreter: ends, flags, LET,
// jumps and random numbers.
#include "script/script_commands.h"
#include "script/script_logs.h"
#include "script/script_vm.h"

// Scenario handlers that read their operands in stream order, then change flags, variables, the
// mode or the scenario position and return a step code. The two end handlers both write the system
// flags and go back to program mode, but only this one saves the read history.
uint32_t ScnEnd() {
  WriteSystemFlags();
  SaveReadHistory();
  GetScriptState().mode = kScriptProgram;
  return kStepFrameDone;
}

uint32_t ScnEndKeepHistory() {
  WriteSystemFlags();
  GetScriptState().mode = kScriptProgram;
  return kStepFrameDone;
}

uint32_t ScnSetFlag() {
  const uint32_t index = ReadArgFlag();
  StoreScriptFlag(index, ReadArgU32());
  return kStepGoOn;
}

uint32_t ScnLet() {
  const uint32_t maxOps = ReadArgU8();
  const uint32_t kind = ReadArgU8();
  const uint32_t index = ReadArgU32();
  uint32_t value = 0;
  if (kind == 2 && EvalExpression(maxOps, &value)) StoreScriptVar(index, value);
  return kStepFrameDone;
}

uint32_t ScnJumpIfFlag() {
  uint32_t state = 0;
  ReadArgFlag(&state);
  // Read even when the flag is clear, so that the script moves past the operand.
  const uint32_t target = ReadArgU32();
  if (state) GetScriptState().scenarioPos = target;
  return kStepGoOn;
}

uint32_t ScnJumpIf() {
  const uint32_t holds = CompareCondition();
  const uint32_t target = ReadArgU32();
  if (holds) GetScriptState().scenarioPos = target;
  return kStepGoOn;
}

uint32_t ScnJump() {
  GetScriptState().scenarioPos = ReadArgU32();
  return kStepGoOn;
}

uint32_t ScnRandom() {
  const uint32_t n = ReadArgU32();
  const uint32_t index = ReadArgU32();
  // A range of 0 raises the script fault and leaves the variable unwritten.
  if (n == 0) {
    SetScriptFault();
    return kStepGoOn;
  }
  StoreScriptVar(index, ORB_Random(n));
  return kStepGoOn;
}

uint32_t ScnNothing() { return kStepFrameDone; }
