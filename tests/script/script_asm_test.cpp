// The kit's script assembler refuses what the interpreter cannot run.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scramble.h"
#include "tests/kit/script_asm.h"

namespace {

using kit::AssembleScript;
using kit::ScriptKind;

// Checks the assembler in both directions: bad source must fail with a telling error, and good
// source must give exact bytes. Programs and scenarios differ in layout, as a program begins with
// a four-byte header naming its first instruction and a scenario begins directly with code. The
// expected offsets follow from instruction sizes, so a change to the encoding moves the labels and
// jump targets too.
TEST(ScriptAsm, RefusedForms) {
  struct Case {
    const char* what;
    const char* text;
    const char* error;
  } cases[] = {
      {"WHILE with an extra operand", "WHILE v1 > #1 7\nBLOCK\nEND\n", "24 bytes"},
      {"WHILE not before its BLOCK", "WHILE v1 > #1\nNOP\nBLOCK\nEND\n", "right before"},
      {"CALL target without BLOCK", "BLOCK\nCALL @x\nEND\nx: NOP\n", "begin with a BLOCK"},
      {"bare nested block", "BLOCK\nBLOCK\nEND\nEND\n", "statement before"},
      {"unbalanced END", "END\n", "END without BLOCK"},
      {"unbalanced BLOCK", "BLOCK\n", "BLOCK without END"},
      {"unknown label", "BLOCK\nCALL @nowhere\nEND\n", "unknown label"},
      {"unknown mnemonic", "FLY 1\n", "unknown mnemonic"},
      {"too many argument bytes", nullptr, "255"},
  };
  // Stands in for the null text in the table; 300 characters exceed the 255 argument bytes
  // allowed.
  std::string longText = "MESSAGE \"" + std::string(300, 'a') + "\"\n";
  for (const Case& c : cases) {
    auto r = AssembleScript(c.text ? c.text : longText.c_str(), ScriptKind::Program);
    EXPECT_FALSE(r.ok) << c.what;
    // Only a part of the message is matched, enough to prove that the refusal came for the
    // intended reason.
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(ScriptAsm, EncodingAndLabels) {
  auto r = AssembleScript(".entry main\nsub: BLOCK\nEND\nmain: BLOCK\nCALL @sub\nEND\n", ScriptKind::Program);
  ASSERT_TRUE(r.ok) << r.error;
  // The header takes bytes 0 to 3. BLOCK and END take 8 bytes each, so sub is at 4, its END at 12
  // and main at 20.
  EXPECT_EQ(r.labels["sub"], 4u);
  EXPECT_EQ(r.labels["main"], 20u);
  const std::vector<uint8_t>& b = r.bytes;
  EXPECT_EQ(b[0], 20);                                           // header: first instruction
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.begin() + 12),  // BLOCK -> its END at 12
            (std::vector<uint8_t>{3, 0, 4, 12, 0, 0, 0, 4}));
  EXPECT_EQ(b[12 + 3], 4);  // END -> its BLOCK at 4
  // main's BLOCK fills 20 to 27, so CALL is at 28, and its argument is 4, the offset of sub.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 28, b.begin() + 36), (std::vector<uint8_t>{5, 0, 4, 4, 0, 0, 0, 4}));
}

TEST(ScriptAsm, MessageTextsAreScrambledOthersNot) {
  auto r = AssembleScript("MESSAGE \"ab\"\nLOADBG \"ab\"\n", ScriptKind::Scenario);
  ASSERT_TRUE(r.ok) << r.error;
  // The text starts at byte 7, after three leading bytes and a four-byte length. It is copied
  // because unscrambling works in place and the raw bytes are checked next.
  std::vector<uint8_t> msg(r.bytes.begin() + 7, r.bytes.begin() + 9);
  UnscrambleBytes(msg.data(), msg.size());
  EXPECT_EQ(msg, (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_NE(r.bytes[7], 'a');
  EXPECT_EQ(r.bytes[10 + 7], 'a');  // scenarios start at 0: no header
  std::string dis = kit::DisassembleScript(r.bytes, ScriptKind::Scenario);
  EXPECT_NE(dis.find("0000: MESSAGE 02000000 6162"), std::string::npos) << dis;
  EXPECT_NE(dis.find("000A: LOADBG"), std::string::npos) << dis;
}

}  // namespace
