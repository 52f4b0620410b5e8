// The CSV table reader against tables written by the kit, plain and as
// scrambled archive members.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>

#include "engine/csv_table.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/kit/csv_writer.h"
#include "tests/kit/vlt_writer.h"
#include "tests/kit/temp_dir.h"

namespace {

// SetUp makes the data folder that WritePlain and the archive tests write into, so no table can be
// written before it has run.
class CsvTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "csv-test");
    dir = m_tmp->Path();
    plat::MakeDirectory("data");
  }
  void TearDown() override {
    m_tmp.reset();
  }
  // The ASSERT leaves only this helper when the write fails. The test is marked as failed but goes
  // on with its next line.
  void WritePlain(const char* name, const std::string& text) {
    ASSERT_TRUE(plat::WriteFileAtomic(std::string("data\\") + name, text.data(), text.size()));
  }
  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
};

// Columns and rows count from 1. The result counts the closing zero: "a" gives 2, an empty field
// gives 1, and -1 means the cell could not be read.
struct CellCase {
  const char* what;
  const char* table;  // plain bytes
  uint32_t column, row;
  uint32_t bufferSize;  // 0: measure only
  int32_t result;
  const char* text;  // expected buffer contents when result > 0
};

// A row can be read only when a CR LF ends it, so in kNoFinal the row "1,,3" fails while the row
// before it still reads. The buffer must hold the text and its closing zero: "ab" fails with 2
// bytes and returns 3 with 3 bytes. A CR or LF on its own does not split anything, so "a\rb\nc" is
// one field of 5 characters and returns 6.
TEST_F(CsvTableTest, CellCases) {
  const char* kTwoRows = "a,b\r\n1,,3\r\n";
  const char* kNoFinal = "a,b\r\n1,,3";
  const CellCase cases[] = {
      {"first cell", kTwoRows, 1, 1, 128, 2, "a"},
      {"empty field", kTwoRows, 2, 2, 128, 1, ""},
      {"last field of a row", kTwoRows, 3, 2, 128, 2, "3"},
      {"column beyond the row", kTwoRows, 4, 2, 128, -1, nullptr},
      {"row after the last CR LF", kTwoRows, 1, 3, 128, -1, nullptr},
      {"column 0", kTwoRows, 0, 1, 128, -1, nullptr},
      {"row 0", kTwoRows, 1, 0, 128, -1, nullptr},
      {"no final CR LF: last row unread", kNoFinal, 1, 2, 128, -1, nullptr},
      {"no final CR LF: first row read", kNoFinal, 2, 1, 128, 2, "b"},
      {"two bytes into two", "ab\r\n", 1, 1, 2, -1, nullptr},
      {"two bytes into three", "ab\r\n", 1, 1, 3, 3, "ab"},
      {"measure without a buffer", "abcdef\r\n", 1, 1, 0, 7, nullptr},
      {"lone CR and LF belong to the field", "a\rb\nc,d\r\n", 1, 1, 128, 6, "a\rb\nc"},
      {"blanks are kept", " x ,y\r\n", 1, 1, 128, 4, " x "},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case rewrites the same file, so the table has to be built after the write to read this
    // case's text.
    WritePlain("t.csv", c.table);
    CsvTable t("data\\", "t.csv", "", "");
    ASSERT_FALSE(t.HasError());
    char buf[128];
    // Filled with a letter so that a closing zero the reader forgot is not hidden by a zero that
    // was already there.
    std::memset(buf, 'Z', sizeof buf);
    int32_t r = t.GetText(c.column, c.row, c.bufferSize ? buf : nullptr, c.bufferSize);
    EXPECT_EQ(r, c.result);
    // The measuring case returns 7 but has no expected text, because it was given no buffer to
    // fill.
    if (c.text && r > 0) {
      EXPECT_STREQ(buf, c.text);
    }
  }
}

// The first text has two pairs and gives 3, one more than the rows that can be read from it. In
// the second, the two CRs in a row and the LF after b form no pair, so one pair gives 2.
TEST_F(CsvTableTest, LineCountIsCrLfPairsPlusOne) {
  WritePlain("t.csv", "a\r\nb\r\n");
  EXPECT_EQ(CsvTable("data\\", "t.csv", "", "").LineCount(), 3u);
  WritePlain("t.csv", "a\r\rb\n\r\n");  // only the final pair counts
  EXPECT_EQ(CsvTable("data\\", "t.csv", "", "").LineCount(), 2u);
}

// Digits are gathered and other characters passed over: "-12" loses its sign and gives 12, and
// "1x2y" also gives 12. A field without digits gives 0, and 4294967296, which is 2 to the power
// 32, comes out as 0 in 32 bits. Column 7 lies past the six fields and gives kCsvMissing, which
// keeps a missing cell apart from an empty one.
TEST_F(CsvTableTest, NumberCases) {
  WritePlain("t.csv", "-12,,abc,1x2y,4294967296,7\r\n");
  CsvTable t("data\\", "t.csv", "", "");
  struct {
    uint32_t column;
    uint32_t value;
  } const cases[] = {{1, 12}, {2, 0}, {3, 0}, {4, 12}, {5, 0}, {6, 7}, {7, kCsvMissing}};
  for (auto c : cases) EXPECT_EQ(t.GetNumber(c.column, 1), c.value) << "column " << c.column;
  EXPECT_EQ(t.GetNumber(1, 2), kCsvMissing);
}

// The member is stored under the folder and file name joined, "csv\\chara.csv", which the
// constructor receives as two separate arguments. The text must come back in Shift-JIS, the form
// the comparison uses.
TEST_F(CsvTableTest, ArchiveMemberIsUnscrambled) {
  kit::CsvWriter w;
  w.Set(1, 1, "名前").Set(2, 1, "ソフィア").SetNumber(3, 1, 250);
  kit::VltWriter vlt;
  vlt.Add("csv\\chara.csv", w.Member());
  ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\setting.vlt")));

  CsvTable t("data\\", "chara.csv", "setting.vlt", "csv\\");
  ASSERT_FALSE(t.HasError());
  char buf[32];
  ASSERT_GT(t.GetText(2, 1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, plat::SJ("ソフィア"));  // a trail byte of 0x5C or a letter survives
  EXPECT_EQ(t.GetNumber(3, 1), 250u);
}

// The archive that is written here holds another member, so the first case fails on the member and
// the second on the archive. The constructor can only report through HasError, while Open returns
// -1. Reads on a table that failed to open must still answer with their failure values.
TEST_F(CsvTableTest, MissingTablesFailEveryRead) {
  kit::VltWriter vlt;
  vlt.Add("csv\\other.csv", kit::ScrambleCsv("1\r\n"));
  ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\setting.vlt")));
  struct {
    const char* what;
    const char* file;
    const char* archive;
  } const cases[] = {{"missing member", "unit.csv", "setting.vlt"},
                     {"missing archive", "unit.csv", "nothing.vlt"},
                     {"missing plain file", "unit.csv", ""}};
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    CsvTable t("data\\", c.file, c.archive, "csv\\");
    EXPECT_TRUE(t.HasError());
    EXPECT_EQ(t.Open("data\\", c.file, c.archive, "csv\\"), -1);
    char buf[8];
    EXPECT_EQ(t.GetText(1, 1, buf, sizeof buf), -1);
    EXPECT_EQ(t.GetNumber(1, 1), kCsvMissing);
  }
}

TEST_F(CsvTableTest, OverlongNamesFailInsteadOfOverrunning) {
  std::string longName(300, 'a');
  CsvTable t("data\\", longName.c_str(), "setting.vlt", "csv\\");
  EXPECT_TRUE(t.HasError());
}

}  // namespace
