/*
 * Assembles a small text language into the bytes of the two script kinds, and lists such bytes as
 * text. AssembleScript first turns each line into an Instr, fixing its offset and pairing BLOCK
 * with END. It then checks the rules for WHILE and CALL, and only afterwards writes bytes, when
 * every label and partner offset is known, so references may point forward. An instruction is a
 * two-byte opcode, an argument length, the arguments and the length once more; DisassembleScript
 * walks that same layout.
 */
#include "tests/kit/script_asm.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/scramble.h"
#include "platform/sjis.h"

namespace kit {
namespace {

struct Mnemonic {
  const char* name;
  uint16_t opcode;
};

// The two kinds number their instructions separately: MESSAGE is 32 here and 1 in a scenario, so a
// name means nothing until the kind is known.
const Mnemonic kProgramOps[] = {
    {"NOP", 0},        {"IF", 1},          {"ELSE", 2},       {"BLOCK", 3},       {"END", 4},
    {"CALL", 5},       {"LET", 6},         {"WHILE", 7},      {"IFFLAG", 8},      {"ELSEIF", 9},
    {"ELSEIFFLAG", 10}, {"MARK", 11},      {"SCENARIO", 18},  {"SETFLAG", 19},    {"GOTO", 20},
    {"FRAME", 21},     {"LAYOUT", 23},     {"CLEARFLAGS", 25}, {"CLEARVARS", 26}, {"BG", 29},
    {"RANDOM", 30},    {"CLEARPAGE", 31},  {"MESSAGE", 32},   {"WAITPAGE", 33},   {"ANSWER", 35},
    {"LIST", 37},      {"SE", 39},         {"BGM", 40},       {"STOPBGM", 41},    {"WAIT", 44},
    {"EFFECT", 45},    {"PAGESETUP", 48},
};

const Mnemonic kScenarioOps[] = {
    {"ENDSCN", 0},     {"MESSAGE", 1},     {"WAITPAGE", 2},   {"CLEARPAGE", 3},   {"EMPTYLINE", 4},
    {"SETFLAG", 5},    {"LET", 6},         {"JUMPIFFLAG", 7}, {"JUMPIF", 8},      {"LOADBG", 11},
    {"WAIT", 29},      {"NOTHING", 27},    {"TITLE", 43},     {"SAVEPOINT", 44},  {"ENDSCNKEEP", 48},
    {"JUMP", 50},      {"PAGESETUP", 52},  {"LAYOUT", 53},    {"RANDOM", 54},
};

template <size_t N>
const Mnemonic* Find(const Mnemonic (&table)[N], const std::string& name) {
  for (const Mnemonic& m : table)
    if (name == m.name) return &m;
  return nullptr;
}

// The type decides which fields count. U32, U8 and CmpOp use a; Value has 1 (constant) or 2
// (variable) in a and the number in b; Flag has the flag in a, the kind of its offset in b and the
// offset in c; Str and Label use text.
struct Operand {
  enum Type { U32, U8, Str, Label, Value, CmpOp, Flag } type = U32;
  uint32_t a = 0, b = 0, c = 0;
  std::string text;
};

// One parsed instruction. The offset counts from the start of the output, including a program's
// header, and partner is an index into the instruction list, not an offset.
struct Instr {
  int line = 0;
  std::string mnem;
  uint16_t opcode = 0;
  std::vector<Operand> ops;
  std::vector<uint8_t> let;  // LET's fixed part and expression, label-free
  bool scramble = false;
  uint32_t offset = 0;
  uint32_t size = 0;
  int partner = -1;  // BLOCK <-> END
};

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Base 0 accepts decimal, 0x hex and octal, so 010 is 8. Negative numbers wrap: -1 becomes
// 0xFFFFFFFF. Anything left after the number is an error, and *out is then untouched.
bool ParseNumber(const std::string& s, uint32_t* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 0);
  if (*end != '\0') return false;
  *out = uint32_t(v);
  return true;
}

// Splits a line into tokens; quoted strings keep their spaces.
bool Tokenize(const std::string& line, std::vector<std::string>* out, std::string* err) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // A semicolon starts a comment, except inside quotes.
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
      ++i;
      continue;
    }
    std::string tok;
    if (c == '"') {
      // The opening quote stays in the token as a mark, so that ParseOperand can tell the string
      // "12" from the number 12. It also keeps an empty string from giving an empty token.
      tok.push_back('"');
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          // \n gives a newline; any other escaped character, such as a quote or a backslash,
          // stands for itself.
          tok.push_back(e == 'n' ? '\n' : e);
        } else if (d == '"') {
          closed = true;
          break;
        } else {
          tok.push_back(d);
        }
      }
      if (!closed) {
        *err = "unterminated string";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',' && line[i] != ';' && line[i] != '\r')
        tok.push_back(line[i++]);
    }
    out->push_back(tok);
  }
  return true;
}

bool ParseOperand(const std::string& t, Operand* op, std::string* err) {
  // The position in this list is the value that gets encoded, so >= is 2; reordering it would
  // change the output.
  static const char* kOps[] = {"==", "!=", ">=", ">", "<=", "<"};
  for (uint32_t i = 0; i < 6; ++i)
    if (t == kOps[i]) {
      op->type = Operand::CmpOp;
      op->a = i;
      return true;
    }
  if (t[0] == '"') {
    op->type = Operand::Str;
    // Converted before sizes are taken, because the byte counts differ: a kana is three bytes in
    // UTF-8 and two in CP932.
    op->text = plat::Utf8ToCp932(t.substr(1));
    return true;
  }
  if (t[0] == '@') {
    op->type = Operand::Label;
    op->text = t.substr(1);
    return !op->text.empty();
  }
  if (t.rfind("u8:", 0) == 0) {
    op->type = Operand::U8;
    // The comma expression stores the message and yields false, so a failed parse reports and
    // returns in one step.
    return ParseNumber(t.substr(3), &op->a) || (*err = "bad u8 " + t, false);
  }
  if (t.rfind("flag:", 0) == 0) {
    op->type = Operand::Flag;
    std::string rest = t.substr(5);
    size_t plus = rest.find('+');
    if (plus == std::string::npos) return ParseNumber(rest, &op->a) || (*err = "bad flag " + t, false);
    std::string off = rest.substr(plus + 1);
    if (!ParseNumber(rest.substr(0, plus), &op->a)) return *err = "bad flag " + t, false;
    // flag:5+v3 gives 5, 2, 3, an offset held in a variable; flag:5+3 gives 5, 0, 3, and a plain
    // flag:5 leaves the offset at 0.
    if (!off.empty() && off[0] == 'v') {
      op->b = 2;
      return ParseNumber(off.substr(1), &op->c) || (*err = "bad flag " + t, false);
    }
    return ParseNumber(off, &op->c) || (*err = "bad flag " + t, false);
  }
  if (t[0] == 'v' || t[0] == '#') {
    op->type = Operand::Value;
    op->a = t[0] == 'v' ? 2 : 1;
    return ParseNumber(t.substr(1), &op->b) || (*err = "bad value " + t, false);
  }
  op->type = Operand::U32;
  return ParseNumber(t, &op->a) || (*err = "bad operand " + t, false);
}

// Must agree byte for byte with what the second pass writes, since offsets are added up from these
// sizes before anything is encoded.
uint32_t OperandSize(const Operand& op) {
  switch (op.type) {
    case Operand::U8: return 1;
    case Operand::Str: return 4 + uint32_t(op.text.size());
    case Operand::Value: return 8;
    case Operand::Flag: return 12;
    default: return 4;
  }
}

// Encodes an assignment: operator count, 2, target variable, terms and a closing 0. LET v3 = v1 +
// 2 gives count 1, then 2 and 3 for the target, 2 and 1 for v1, 3 and the character +, 1 and 2 for
// the constant, and 0: 19 bytes. Terms are separate tokens, so v1+2 without spaces is refused.
bool ParseLet(const std::vector<std::string>& tok, Instr* in, std::string* err) {
  size_t i = 1;
  uint32_t maxOps = 0xFFFFFFFF;
  if (i < tok.size() && tok[i].rfind("max=", 0) == 0) {
    if (!ParseNumber(tok[i].substr(4), &maxOps)) return *err = "bad max", false;
    ++i;
  }
  uint32_t var = 0;
  if (i + 1 >= tok.size() || tok[i][0] != 'v' || !ParseNumber(tok[i].substr(1), &var) || tok[i + 1] != "=")
    return *err = "LET needs vN = expression", false;
  std::vector<uint8_t> expr;
  uint32_t operators = 0;
  for (i += 2; i < tok.size(); ++i) {
    const std::string& t = tok[i];
    uint32_t v = 0;
    // A lone minus is an operator, while -5 falls through to the number case.
    if (t.size() == 1 && std::string("+-*/%").find(t[0]) != std::string::npos) {
      expr.push_back(3);
      expr.push_back(uint8_t(t[0]));
      ++operators;
    } else if (t[0] == 'v' && ParseNumber(t.substr(1), &v)) {
      expr.push_back(2);
      Put32(expr, v);
    } else if (ParseNumber(t, &v)) {
      expr.push_back(1);
      Put32(expr, v);
    } else {
      return *err = "bad expression term " + t, false;
    }
  }
  expr.push_back(0);
  // max= overrides the counted operators.
  in->let.push_back(uint8_t(maxOps == 0xFFFFFFFF ? operators : maxOps));
  in->let.push_back(2);
  Put32(in->let, var);
  in->let.insert(in->let.end(), expr.begin(), expr.end());
  return true;
}

// The instructions that may stand before a nested BLOCK. They are known by name, so one written as
// OP with the same number does not count.
bool IsStatement(const std::string& m) {
  return m == "IF" || m == "ELSE" || m == "ELSEIF" || m == "ELSEIFFLAG" || m == "IFFLAG" || m == "WHILE" || m == "MARK";
}

}  // namespace

ScriptAsmResult AssembleScript(const std::string& text, ScriptKind kind) {
  ScriptAsmResult res;
  const bool program = kind == ScriptKind::Program;
  std::vector<Instr> instrs;
  std::map<std::string, size_t> labelInstr;  // label -> index of the next instruction
  std::string entry;
  auto fail = [&](int line, const std::string& msg) {
    res.ok = false;
    res.error = "line " + std::to_string(line) + ": " + msg;
    return res;
  };

  // Pass 1: parse, size, pair blocks, place labels.
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  // A program begins with the four-byte offset of its entry, so its first instruction lies at 4; a
  // scenario has no header.
  uint32_t pos = program ? 4 : 0;
  // Indices of the BLOCKs not yet closed, innermost last.
  std::vector<int> open;
  while (std::getline(in, line)) {
    ++lineNo;
    std::vector<std::string> tok;
    std::string err;
    if (!Tokenize(line, &tok, &err)) return fail(lineNo, err);
    // A line may carry several labels, with or without an instruction. Each takes the position of
    // the next instruction, or the end of the output when none follows.
    while (!tok.empty() && tok[0].size() > 1 && tok[0].back() == ':') {
      std::string name = tok[0].substr(0, tok[0].size() - 1);
      if (res.labels.count(name)) return fail(lineNo, "label defined twice: " + name);
      res.labels[name] = pos;
      labelInstr[name] = instrs.size();
      tok.erase(tok.begin());
    }
    if (tok.empty()) continue;
    if (tok[0] == ".entry") {
      if (!program || tok.size() != 2) return fail(lineNo, ".entry takes one label in a program");
      // Looked up only in the second pass, so the label may be defined further down.
      entry = tok[1];
      continue;
    }
    Instr ins;
    ins.line = lineNo;
    ins.mnem = tok[0];
    size_t first = 1;
    if (ins.mnem == "OP") {
      uint32_t v = 0;
      if (tok.size() < 2 || !ParseNumber(tok[1], &v) || v > 0xFFFF) return fail(lineNo, "OP needs an opcode");
      ins.opcode = uint16_t(v);
      first = 2;
    } else {
      const Mnemonic* m = program ? Find(kProgramOps, ins.mnem) : Find(kScenarioOps, ins.mnem);
      if (!m) return fail(lineNo, "unknown mnemonic " + ins.mnem);
      ins.opcode = m->opcode;
    }
    // Goes by the name, so a message written as OP is not scrambled.
    ins.scramble = ins.mnem == "MESSAGE";
    uint32_t args = 0;
    if (ins.mnem == "LET") {
      if (!ParseLet(tok, &ins, &err)) return fail(lineNo, err);
      args = uint32_t(ins.let.size());
    } else if (ins.mnem == "BLOCK" || ins.mnem == "END") {
      if (tok.size() != 1) return fail(lineNo, ins.mnem + " takes no operands");
      // The argument is the partner's offset, whose size is known even while the partner is not.
      args = 4;
      if (ins.mnem == "BLOCK") {
        if (!open.empty() && (instrs.empty() || !IsStatement(instrs.back().mnem)))
          return fail(lineNo, "a nested BLOCK needs a statement before it");
        open.push_back(int(instrs.size()));
      } else {
        if (open.empty()) return fail(lineNo, "END without BLOCK");
        // Each side records the other, so that BLOCK is written with the offset of its END and END
        // with that of its BLOCK.
        ins.partner = open.back();
        instrs[size_t(open.back())].partner = int(instrs.size());
        open.pop_back();
      }
    } else {
      // These two get a leading zero u32 that the source line does not write.
      if (ins.mnem == "ELSEIF" || ins.mnem == "ELSEIFFLAG") ins.ops.push_back(Operand{});
      for (size_t i = first; i < tok.size(); ++i) {
        Operand op;
        if (!ParseOperand(tok[i], &op, &err)) return fail(lineNo, err);
        ins.ops.push_back(op);
      }
      for (const Operand& op : ins.ops) args += OperandSize(op);
    }
    // The length field is a single byte.
    if (args > 255) return fail(lineNo, "more than 255 argument bytes");
    ins.offset = pos;
    // Four extra bytes: two for the opcode and one for each copy of the length.
    ins.size = args + 4;
    pos += ins.size;
    instrs.push_back(std::move(ins));
  }
  if (!open.empty()) return fail(instrs[size_t(open.back())].line, "BLOCK without END");

  // Checks that the interpreter relies on.
  for (size_t i = 0; i < instrs.size(); ++i) {
    const Instr& ins = instrs[i];
    if (program && ins.mnem == "WHILE") {
      // Two values of 8 bytes and a comparison of 4, as in WHILE v1 < #10, make 20 argument bytes
      // plus 4.
      if (ins.size != 24) return fail(ins.line, "WHILE must be 24 bytes (one condition)");
      if (i + 1 >= instrs.size() || instrs[i + 1].opcode != 3) return fail(ins.line, "WHILE must stand right before its BLOCK");
    }
    if (program && ins.mnem == "CALL") {
      if (ins.ops.size() != 1 || ins.ops[0].type != Operand::Label) return fail(ins.line, "CALL takes one @label");
      auto it = labelInstr.find(ins.ops[0].text);
      if (it == labelInstr.end()) return fail(ins.line, "unknown label " + ins.ops[0].text);
      // A label at the very end has an index equal to the instruction count, so the range is
      // tested before the opcode is read.
      if (it->second >= instrs.size() || instrs[it->second].opcode != 3)
        return fail(ins.line, "CALL target must begin with a BLOCK");
    }
  }

  // Pass 2: encode.
  std::vector<uint8_t>& out = res.bytes;
  if (program) {
    // Without .entry, execution starts at the first instruction, right after the header.
    uint32_t start = 4;
    if (!entry.empty()) {
      auto it = res.labels.find(entry);
      if (it == res.labels.end()) return fail(0, "unknown entry label " + entry);
      start = it->second;
    }
    Put32(out, start);
  }
  for (const Instr& ins : instrs) {
    std::vector<uint8_t> a;
    // Three sources of arguments: LET's ready-made bytes, the partner's offset for BLOCK and END,
    // and the operands for the rest.
    if (!ins.let.empty()) {
      a = ins.let;
    } else if (ins.partner >= 0) {
      Put32(a, instrs[size_t(ins.partner)].offset);
    } else {
      for (const Operand& op : ins.ops) {
        switch (op.type) {
          case Operand::U32:
          case Operand::CmpOp: Put32(a, op.a); break;
          case Operand::U8: a.push_back(uint8_t(op.a)); break;
          case Operand::Str: {
            Put32(a, uint32_t(op.text.size()));
            std::vector<uint8_t> s(op.text.begin(), op.text.end());
            // Only the text is scrambled; the length before it stays readable.
            if (ins.scramble) ScrambleBytes(s.data(), s.size());
            a.insert(a.end(), s.begin(), s.end());
            break;
          }
          case Operand::Label: {
            auto it = res.labels.find(op.text);
            if (it == res.labels.end()) return fail(ins.line, "unknown label " + op.text);
            Put32(a, it->second);
            break;
          }
          case Operand::Value: Put32(a, op.a); Put32(a, op.b); break;
          case Operand::Flag: Put32(a, op.a); Put32(a, op.b); Put32(a, op.c); break;
        }
      }
    }
    out.push_back(uint8_t(ins.opcode));
    out.push_back(uint8_t(ins.opcode >> 8));
    out.push_back(uint8_t(a.size()));
    out.insert(out.end(), a.begin(), a.end());
    out.push_back(uint8_t(a.size()));
  }
  res.ok = true;
  return res;
}

// For scripts that must assemble: an error is printed and ends the process, so callers need no
// check.
std::vector<uint8_t> AssembleOrDie(const std::string& text, ScriptKind kind) {
  ScriptAsmResult r = AssembleScript(text, kind);
  if (!r.ok) {
    std::fprintf(stderr, "script_asm: %s\n", r.error.c_str());
    std::abort();
  }
  return r.bytes;
}

// Lists offset, name and argument bytes in hex. Operands are not decoded, so the listing is not
// meant as input for AssembleScript.
std::string DisassembleScript(const std::vector<uint8_t>& b, ScriptKind kind) {
  std::ostringstream out;
  size_t pos = 0;
  if (kind == ScriptKind::Program) {
    if (b.size() < 4) return "truncated header\n";
    uint32_t start = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    char h[32];
    std::snprintf(h, sizeof(h), ".entry %04X\n", start);
    out << h;
    pos = 4;
  }
  while (pos < b.size()) {
    char head[48];
    // Four fixed bytes must be there before the length can be trusted, then as many argument bytes
    // as it says: 7 bytes left with a length of 4 is truncated.
    if (b.size() - pos < 4 || b.size() - pos - 4 < b[pos + 2]) {
      std::snprintf(head, sizeof(head), "%04zX: truncated\n", pos);
      out << head;
      break;
    }
    const uint16_t opcode = uint16_t(b[pos] | b[pos + 1] << 8);
    const uint8_t n = b[pos + 2];
    const char* name = nullptr;
    if (kind == ScriptKind::Program) {
      for (const Mnemonic& m : kProgramOps)
        if (m.opcode == opcode) name = m.name;
    } else {
      for (const Mnemonic& m : kScenarioOps)
        if (m.opcode == opcode) name = m.name;
    }
    std::snprintf(head, sizeof(head), "%04zX: ", pos);
    out << head;
    if (name)
      out << name;
    else
      out << "OP " << opcode;
    std::vector<uint8_t> args(b.begin() + long(pos) + 3, b.begin() + long(pos) + 3 + n);
    // Works on the copy in args, so the input stays as it was, and skips the four length bytes
    // that were never scrambled.
    if (std::string(name ? name : "") == "MESSAGE" && n >= 4) UnscrambleBytes(args.data() + 4, args.size() - 4);
    for (size_t i = 0; i < args.size(); ++i) {
      char hx[4];
      std::snprintf(hx, sizeof(hx), "%s%02X", i % 4 == 0 ? " " : "", args[i]);
      out << hx;
    }
    // A closing length that differs is shown, but the walk goes on by the leading one.
    if (b[pos + 3 + n] != n) out << " (trailer " << int(b[pos + 3 + n]) << ")";
    out << "\n";
    pos += size_t(n) + 4;
  }
  return out.str();
}

}  // namespace kit
