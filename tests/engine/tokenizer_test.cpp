/*
 * Checks a reader that walks a C string with a cursor: SetText sets the text, and successful reads
 * move the cursor on, so the checks inside a test depend on their order. Failures come back as
 * codes, and the searches return pointers into the caller's own text.
 */
#include "engine/tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/sjis.h"

namespace {

TEST(Tokenizer, WithoutTextEveryReadFails) {
  Tokenizer t;
  int32_t v = 0;
  std::string s;
  EXPECT_EQ(t.MatchKeyword("a"), 0);
  EXPECT_EQ(t.ReadInt(&v), 1);
  EXPECT_EQ(t.ReadQuoted(&s), 1);
  EXPECT_EQ(t.ReadField(&s), 1);
  EXPECT_EQ(t.FindText("a"), nullptr);
  EXPECT_EQ(t.FindChar('a'), nullptr);
}

TEST(Tokenizer, KeywordsNumbersAndQuotedStrings) {
  Tokenizer t;
  t.SetText("  ,\tMODEL 12, -7 \"ship one\" rest");
  EXPECT_EQ(t.MatchKeyword("texture"), 0);
  // The comma counts as a blank too, and the failed match leaves the word itself unread.
  EXPECT_EQ(*t.Cursor(), 'M');  // blanks were skipped
  EXPECT_EQ(t.MatchKeyword("model"), 1);
  int32_t v = 0;
  EXPECT_EQ(t.ReadInt(&v), 0);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(t.ReadInt(&v), 0);
  EXPECT_EQ(v, -7);
  // The failed read leaves the quote in place for ReadQuoted.
  EXPECT_EQ(t.ReadInt(&v), 1);  // a quote, not a number
  std::string s;
  EXPECT_EQ(t.ReadQuoted(&s), 0);
  EXPECT_EQ(s, "ship one");
  // 2 means no opening quote comes next; 3, below, means the closing one is missing.
  EXPECT_EQ(t.ReadQuoted(&s), 2);
  t.SetText("\"open");
  EXPECT_EQ(t.ReadQuoted(&s), 3);
  t.SetText("99999999999");
  EXPECT_EQ(t.ReadInt(&v), 0);
  // Too large a number is clamped, not wrapped.
  EXPECT_EQ(v, 0x7FFFFFFF);
}

TEST(Tokenizer, FieldsEndAtCommaOrNewline) {
  Tokenizer t;
  t.SetText("alpha,beta\ngamma");
  std::string s;
  EXPECT_EQ(t.ReadField(&s), 0);
  EXPECT_EQ(s, "alpha");
  EXPECT_EQ(t.ReadField(&s), 0);
  EXPECT_EQ(s, "beta");
  // No comma or newline follows "gamma".
  EXPECT_EQ(t.ReadField(&s), 3);
}

TEST(Tokenizer, LongStringsKeep259BytesOnACharacterBoundary) {
  // The character fills bytes 259 and 260, so a plain cut at 259 would keep only its lead byte.
  std::string text = "\"" + std::string(258, 'a') + plat::SJ("あ") + "tail\"";
  Tokenizer t;
  t.SetText(text.c_str());
  std::string s;
  ASSERT_EQ(t.ReadQuoted(&s), 0);
  EXPECT_EQ(s, std::string(258, 'a'));  // the two-byte character is not cut
  EXPECT_EQ(*t.Cursor(), '\0');
}

TEST(Tokenizer, SearchesAndUnescapeSkipTrailBytes) {
  // "表" is 0x95 0x5C: its trail byte is a backslash.
  std::string text = std::string(plat::SJ("表")) + "n\\n|x";
  Tokenizer t;
  t.SetText(text.c_str());
  // Bytes 1 and 3 are both 0x5C, but only byte 3 is a character of its own.
  EXPECT_EQ(t.FindChar('\\'), text.c_str() + 3);
  EXPECT_EQ(t.FindText("\\n"), text.c_str() + 3);
  EXPECT_EQ(t.FindChar('|'), text.c_str() + 5);
  EXPECT_EQ(t.FindChar('q'), nullptr);
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  UnescapeNewlines(buf.data());
  EXPECT_EQ(std::string(buf.data()), std::string(plat::SJ("表")) + "n\n|x");
}

}  // namespace
