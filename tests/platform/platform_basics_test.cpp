// The small platform services: the random sequence, Shift-JIS helpers,
// path mapping and whole-file writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/random.h"
#include "platform/sjis.h"
#include "tests/kit/temp_dir.h"

namespace {

TEST(Random, FollowsTheCRuntimeSequence) {
  plat::Srand(1);
  std::vector<int> got;
  for (int i = 0; i < 5; ++i) got.push_back(plat::Rand());
  EXPECT_EQ(got, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  plat::Srand(0xFFFFFFFFu);
  for (int i = 0; i < 1000; ++i) {
    int v = plat::Rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, plat::kRandMax);
  }
}

TEST(Sjis, CutsOnlyOnCharacterBoundaries) {
  std::string text = plat::Utf8ToCp932("AテストB");  // 1 + 6 + 1 bytes
  ASSERT_EQ(text.size(), 8u);
  struct {
    size_t max, want;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {7, 7}, {8, 8}, {100, 8}};
  for (auto& c : cases) EXPECT_EQ(plat::SjisCutLength(text, c.max), c.want) << c.max;

  char field[5];
  plat::SjisCopy(field, sizeof field, text.c_str());
  EXPECT_EQ(std::string(field), text.substr(0, 3));
  // A lead byte at the very end of a field is not half a character.
  const char cut[] = {'A', '\x83'};
  plat::SjisCopy(field, sizeof field, cut, sizeof cut);
  EXPECT_EQ(std::string(field), "A\x83");
  EXPECT_EQ(plat::BoundedLen("abc", 2), 2u);
}

TEST(Sjis, ConversionsRoundTripAndFoldOnlyAscii) {
  std::string sj = plat::SJ("総括的なアプリケーションエラー");
  EXPECT_EQ(plat::Cp932ToUtf8(sj), "総括的なアプリケーションエラー");
  EXPECT_EQ(plat::SJ("同じ"), plat::SJ("同じ"));
  // "ア" is 0x83 0x41; its trail byte stays as it is.
  EXPECT_EQ(plat::SjisAsciiLower("\x83\x41Z.PNG"), "\x83\x41z.png");
  // Bytes that are not CP932 become '?' rather than stopping the text.
  EXPECT_EQ(plat::Cp932ToUtf8("a\xFF" "b"), "a?b");
}

class FilesTest : public ::testing::Test {
protected:
  kit::TempDir tmp{kit::TempDir::AsBase};
  const std::string& dir = tmp.Path();
};

TEST_F(FilesTest, GamePathsMapWithoutRegardToCase) {
  ASSERT_EQ(::mkdir((dir + "/Data").c_str(), 0755), 0);
  ASSERT_TRUE(plat::WriteFileAtomic("Data/Movie.MPG", "x", 1));
  EXPECT_EQ(plat::HostPath("data\\movie.mpg"), dir + "/Data/Movie.MPG");
  EXPECT_TRUE(plat::FileExists("DATA\\MOVIE.mpg"));
  // A name that exists nowhere keeps its spelling, so it can be created.
  EXPECT_EQ(plat::HostPath("data\\New.bin"), dir + "/Data/New.bin");
  EXPECT_EQ(plat::HostPath("/abs/path"), "/abs/path");
}

TEST_F(FilesTest, TheMissingRecordKeepsEachMissOnceAndNothingOfTheSaveFolder) {
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(plat::ReadFileBytes("data\\before.bin", bytes));  // not recording yet
  plat::StartMissingRecord();
  ASSERT_TRUE(plat::WriteFileAtomic("here.bin", "x", 1));
  EXPECT_TRUE(plat::ReadFileBytes("here.bin", bytes));
  EXPECT_FALSE(plat::ReadFileBytes("data\\gone.bin", bytes));
  EXPECT_FALSE(plat::ReadFileBytes("data\\gone.bin", bytes));
  EXPECT_FALSE(plat::ReadFileBytes("save\\user07", bytes));
  EXPECT_FALSE(plat::ReadFileBytes("SAVE/log", bytes));
  plat::NoteMissing("data\\data.vlt", "bg\\x.png");
  plat::NoteMissing("savedata.vlt", "m");  // only the folder "save" is left out
  EXPECT_EQ(plat::MissingRecord(),
            (std::vector<std::string>{"data\\gone.bin", "data\\data.vlt bg\\x.png", "savedata.vlt m"}));
  {
    plat::UnrecordedLookups quiet;
    EXPECT_FALSE(plat::ReadFileBytes("made-up name", bytes));
  }
  EXPECT_EQ(plat::MissingRecord().size(), 3u);
  plat::StartMissingRecord();
  EXPECT_TRUE(plat::MissingRecord().empty());
}

TEST_F(FilesTest, WholeFileWritesReplaceOrRefuse) {
  ASSERT_TRUE(plat::WriteFileAtomic("f", "old", 3));
  ASSERT_TRUE(plat::WriteFileAtomic("f", "newer", 5));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::ReadFileBytes("f", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "newer");
  // Exclusive creation refuses an existing file and leaves it alone.
  EXPECT_FALSE(plat::WriteFileAtomic("f", "x", 1, true));
  ASSERT_TRUE(plat::ReadFileBytes("f", bytes));
  EXPECT_EQ(bytes.size(), 5u);
  EXPECT_TRUE(plat::WriteFileAtomic("g", "y", 1, true));
  // A write into a folder that does not exist fails and leaves nothing.
  EXPECT_FALSE(plat::WriteFileAtomic("none\\h", "z", 1));
  EXPECT_FALSE(plat::ReadFileBytes("none\\h", bytes));
  EXPECT_FALSE(plat::ReadFileBytes("missing", bytes));
}

}  // namespace
