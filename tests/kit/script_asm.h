// A small assembler from a text form to script bytecode, and a
// disassembler. Instructions are: u16 opcode, u8 length N, N argument
// bytes, the length again. Programs start with a u32 offset of their
// first instruction; scenarios start at offset 0.
//
// Text form, one instruction per line, ';' starts a comment:
//   name:                 a label (its offset)
//   .entry name           a program's first instruction (default: offset 4)
//   MNEMONIC operands     see the tables in script_asm.cpp; "OP n ..." for any opcode
// Operands:
//   123, -7, 0x1F         u32
//   u8:N                  one byte
//   "text"                u32 length + bytes (UTF-8 in the source, CP932 out);
//                         MESSAGE texts are scrambled
//   @label                u32 offset of the label
//   vN / #N               a value: variable N (kind 2) / literal N (kind 1)
//   == != >= > <= <       a condition's operator (u32 0..5)
//   flag:B, flag:B+vN     a flag reference (base, kind, offset)
// BLOCK and END are paired by nesting; each receives its partner's offset.
// LET vN = <postfix>      numbers, vN and + - * / %; "LET max=M ..." sets the
//                         operator limit (default: the operators used).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kit {

enum class ScriptKind { Program, Scenario };

struct ScriptAsmResult {
  bool ok = false;
  std::vector<uint8_t> bytes;
  std::string error;  // "line N: ..." when not ok
  std::map<std::string, uint32_t> labels;
};

ScriptAsmResult AssembleScript(const std::string& text, ScriptKind kind);
// Assembles or aborts the test with the error (for fixtures that must build).
std::vector<uint8_t> AssembleOrDie(const std::string& text, ScriptKind kind);

// One line per instruction: "offset: MNEMONIC hex-arguments".
std::string DisassembleScript(const std::vector<uint8_t>& bytes, ScriptKind kind);

}  // namespace kit
