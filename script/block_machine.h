// The program's most frequent instructions (IF, BLOCK, END, LET, WHILE)
// and the condition and expression readers, over explicit arguments and
// an explicit running position. The program table's handlers run them on
// the interpreter's globals; the step loop runs them inline with the
// position held in a register.
#pragma once
#include <climits>
#include <cstdint>

#include "script/script_vm.h"

namespace blockmachine {

// A WHILE instruction: opcode, length, 20 condition bytes, trailer. END
// jumps back this far before its BLOCK to test the condition again.
constexpr uint32_t kWhileSize = 24;

constexpr uint32_t kOpIf = 1;
constexpr uint32_t kOpBlock = 3;
constexpr uint32_t kOpEnd = 4;
constexpr uint32_t kOpLet = 6;
constexpr uint32_t kOpWhile = 7;

inline uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Condition (value, operator, value): 1 when it holds.
[[gnu::always_inline]] inline uint32_t Compare(ScriptArgs& a) {
  int32_t x, y;
  uint32_t op;
  if (uint32_t(a.cursor) + 20 <= a.length) {
    // All 20 bytes inside the arguments: read without the per-field checks.
    const uint8_t* p = a.bytes + a.cursor;
    a.cursor = uint8_t(a.cursor + 20);
    x = int32_t(Load32(p) == 2 ? GetScriptVar(Load32(p + 4)) : Load32(p + 4));
    op = Load32(p + 8);
    y = int32_t(Load32(p + 12) == 2 ? GetScriptVar(Load32(p + 16)) : Load32(p + 16));
  } else {
    x = int32_t(ReadArgValue(a));
    op = ReadArgU32(a);
    y = int32_t(ReadArgValue(a));
  }
  switch (op) {
    case 0: return x == y;
    case 1: return x != y;
    case 2: return x >= y;
    case 3: return x > y;
    case 4: return x <= y;
    case 5: return x < y;
    default: return 0;
  }
}

// Signed 32-bit arithmetic with every undefined case refused.
inline bool Apply(char op, uint32_t b, uint32_t a, uint32_t* out) {
  if (op == '+') {
    *out = b + a;
    return true;
  }
  if (op == '-') {
    *out = b - a;
    return true;
  }
  if (op == '*') {
    *out = b * a;
    return true;
  }
  if (op != '/' && op != '%') return false;
  const int32_t sb = int32_t(b), sa = int32_t(a);
  if (sa == 0 || (sb == INT32_MIN && sa == -1)) return false;
  *out = uint32_t(op == '/' ? sb / sa : sb % sa);
  return true;
}

// Postfix expression at the cursor; true and *result on success. The
// cursor is left after the last code read, on failure too.
inline bool Evaluate(ScriptArgs& args, uint32_t maxOperators, uint32_t* result) {
  // The readers' rules on a cursor of its own, kept in a register: a byte
  // past the arguments reads as zero and the cursor wraps at 256.
  const uint8_t* const bytes = args.bytes;
  const uint32_t length = args.length;
  uint32_t at = args.cursor;
  // The common shapes, "a" and "a b op", lying whole inside the
  // arguments, in one step; anything else (or a failing operation) goes
  // through the general reader below, which gives the same result.
  auto operand = [&](uint32_t i) {
    const uint32_t v = Load32(bytes + i + 1);
    return bytes[i] == 1 ? v : GetScriptVar(v);
  };
  auto isOperand = [&](uint32_t i) { return bytes[i] == 1 || bytes[i] == 2; };
  if (at + 13 <= length && isOperand(at) && isOperand(at + 5) && bytes[at + 10] == 3 && bytes[at + 12] == 0 &&
      maxOperators >= 1) {
    uint32_t r = 0;
    if (Apply(char(bytes[at + 11]), operand(at), operand(at + 5), &r)) {
      *result = r;
      args.cursor = uint8_t(at + 13);
      return true;
    }
  } else if (at + 6 <= length && isOperand(at) && bytes[at + 5] == 0) {
    *result = operand(at);
    args.cursor = uint8_t(at + 6);
    return true;
  }
  auto byte = [&]() -> uint8_t {
    if (at < length) return bytes[at++];
    at = uint8_t(at + 1);
    return 0;
  };
  uint32_t stack[255];
  uint32_t depth = 0;
  uint32_t operators = 0;
  bool ok = false;
  for (;;) {
    const uint8_t code = byte();
    if (code == 1 || code == 2) {
      uint32_t v;
      if (at + 4 <= length) {
        v = Load32(bytes + at);
        at += 4;
      } else {
        v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
      }
      if (depth >= 255) break;
      stack[depth++] = code == 1 ? v : GetScriptVar(v);
    } else if (code == 3) {
      if (++operators > maxOperators) break;
      const char op = char(byte());
      if (depth < 2) break;
      const uint32_t x = stack[--depth];
      const uint32_t y = stack[--depth];
      uint32_t r = 0;
      if (!Apply(op, y, x, &r)) break;
      stack[depth++] = r;
    } else {
      if (code == 0 && depth > 0) {
        *result = stack[depth - 1];
        ok = true;
      }
      break;
    }
  }
  args.cursor = uint8_t(at);
  return ok;
}

inline void PushIf(ScriptState& s, uint32_t state) {
  if (s.ifDepth >= kScriptStackSize) return SetScriptFault();
  s.ifStack[s.ifDepth++] = state;
}

// An empty if stack is ordinary, not a fault: a bare block straight after
// a nested chain is an if block too, and its END finds the stack empty.
inline uint32_t PopIf(ScriptState& s) {
  if (s.ifDepth == 0) return 0xFFFFFFFF;
  return s.ifStack[--s.ifDepth];
}

inline void BeginIf(ScriptState& s, uint32_t holds) {
  s.pendingKind = kBlockIf;
  s.ifState = holds ? 0 : 1;
  PushIf(s, s.ifState);
}

inline void If(ScriptState& s, ScriptArgs& a) { BeginIf(s, Compare(a)); }

inline void While(ScriptState& s, ScriptArgs& a) {
  s.pendingKind = kBlockLoop;
  s.skip = Compare(a) ? 0 : 1;
}

// pos: the running position (past this instruction).
inline void Block(ScriptState& s, ScriptArgs& a, uint32_t& pos) {
  if (s.pendingKind == kBlockNone && s.blockDepth > 0) s.pendingKind = kBlockPlain;
  if (s.blockDepth >= kScriptStackSize) return SetScriptFault();
  s.blockStack[s.blockDepth++] = uint32_t(s.skip) << 4 | s.pendingKind;
  const uint32_t end = ReadArgU32(a);
  if (s.skip == 1) pos = end;
  if (s.pendingKind == kBlockIf && (s.ifState == 1 || s.ifState == 2)) pos = end;
}

// pos: the running position (past this instruction). May end the program.
inline void End(ScriptState& s, ScriptArgs& a, uint32_t& pos) {
  if (s.blockDepth == 0) return SetScriptFault();
  const uint32_t entry = s.blockStack[--s.blockDepth];
  s.pendingKind = uint8_t(entry & 0xF);
  s.skip = uint8_t((entry >> 4) & 0xF);
  const uint32_t block = ReadArgU32(a);
  switch (s.pendingKind) {
    case kBlockLoop:
      if (s.skip == 1) {
        s.skip = 0;
        s.pendingKind = 0;
      } else {
        // Underflow lands outside the buffer and the next fetch fails.
        pos = block - kWhileSize;
      }
      break;
    case kBlockIf:
      s.ifState = PopIf(s);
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
        pos = s.callStack[--s.callDepth];
      s.skip = 0;
      break;
    default:
      SetScriptFault();
      break;
  }
}

// A step result: kStepGoOn, or kStepError for a malformed expression.
inline uint32_t Let(ScriptArgs& a) {
  const uint32_t maxOps = ReadArgU8(a);
  const uint32_t kind = ReadArgU8(a);
  const uint32_t index = ReadArgU32(a);
  if (kind != 2) return kStepError;
  uint32_t value = 0;
  if (!Evaluate(a, maxOps, &value)) return kStepError;
  StoreScriptVar(index, value);
  return kStepGoOn;
}

}  // namespace blockmachine
