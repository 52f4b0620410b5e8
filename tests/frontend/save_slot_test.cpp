// Save slot files: the record's byte layout, writing and reading back,
// the slot bounds, files that must be refused, a failed write, and the
// rows the slot list shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "panels/save_slot.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "script/script_vm.h"
#include "tests/kit/temp_dir.h"

namespace {

// Runs SaveSlotFiles on real files in a temporary base folder and checks both the raw bytes on
// disk and the values handed back. The usual path is to write a slot from the fixture's GameData,
// read it into the object's record buffer, build the row for that slot and apply the buffer to a
// GameData, in that order. The date source, the ended mark and the interpreter state live outside
// the SaveSlotFiles object, so the fixture resets them before each test. Several tests read with a
// second object, so that its buffer has to be filled from the file.
SaveDate g_date = {2003, 4, 5, 6, 7};
bool FixedDate(SaveDate& out) {
  out = g_date;
  return true;
}

// Offsets of the file as the format lays it out, independent of the struct.
constexpr size_t kScript = 28, kGame = 1480;
// Game fields are offsets from the start of the game block, so in the file the name starts at 1480
// + 980 = 2460, the week at 346308 and the title at 346312.
constexpr size_t kName = kGame + 980, kWeek = kGame + 344828, kTitle = kGame + 344832;

class SaveSlotTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetScriptVM();
    SetSaveDateSource(FixedDate);
    g_date = {2003, 4, 5, 6, 7};
    ClearSaveEndedMark();
    // Clears padding as well as members, because the tests compare the whole struct with memcmp.
    std::memset(game.get(), 0, sizeof(GameData));
    std::strcpy(game->chara[0].name, plat::SJ("艦長"));
    std::strcpy(game->mapState.stageTitle, plat::SJ("第一作戦"));
    // Weeks count from zero here; the rows show this one as week 04.
    game->mapState.week = 3;
    game->funds = 12345;
  }
  void TearDown() override {
    // The source and the mark are shared by the whole process, so they must not reach the next
    // test.
    SetSaveDateSource(nullptr);
    ClearSaveEndedMark();
  }
  std::vector<uint8_t> FileBytes(uint32_t slot) {
    std::vector<uint8_t> out;
    (void)plat::ReadFileBytes("save\\" + SaveSlotFileName(slot), out);  // a missing file reads as empty
    return out;
  }
  // The ASSERT inside ends only this helper, not the calling test; the failure is still recorded.
  void PutFile(uint32_t slot, const std::vector<uint8_t>& bytes) {
    // A test may place a file before any save has created the folder.
    plat::MakeDirectory("save");
    ASSERT_TRUE(plat::WriteFileAtomic("save\\" + SaveSlotFileName(slot), bytes.data(), bytes.size()));
  }

  // As a member it is built before SetUp runs and destroyed after TearDown, so every relative path
  // a test uses falls inside it.
  kit::TempDir dir{kit::TempDir::AsBase};
  // Kept on the heap because of its size: between offsets 1480 and 346620 the record has room for
  // 345140 bytes.
  std::unique_ptr<GameData> game = std::make_unique<GameData>();
};

TEST(SaveRecordLayout, SizeAndOffsets) {
  // The last field starts at 346620 and takes four bytes, which gives the 346624 that the tests
  // expect of every good file.
  EXPECT_EQ(sizeof(SaveRecord), 346624u);
  EXPECT_EQ(offsetof(SaveRecord, complete), 1u);
  EXPECT_EQ(offsetof(SaveRecord, year), 2u);
  EXPECT_EQ(offsetof(SaveRecord, minute), 6u);
  EXPECT_EQ(offsetof(SaveRecord, endedMark), 7u);
  EXPECT_EQ(offsetof(SaveRecord, result), 8u);
  EXPECT_EQ(offsetof(SaveRecord, exeTimeHigh), 12u);
  EXPECT_EQ(offsetof(SaveRecord, scriptTimeHigh), 20u);
  EXPECT_EQ(offsetof(SaveRecord, script), kScript);
  EXPECT_EQ(offsetof(SaveRecord, game), kGame);
  EXPECT_EQ(offsetof(SaveRecord, reserved), 346620u);
  // The slot number is padded to two digits.
  EXPECT_EQ(SaveSlotFileName(0), "user00");
  EXPECT_EQ(SaveSlotFileName(63), "user63");
}

TEST_F(SaveSlotTest, WrittenFileHasTheGoldenLayout) {
  // A value other than zero, so the comparison of the script block below cannot pass on an
  // all-zero state.
  SetScriptVar(5, 0x11223344);
  SaveSlotFiles files(false);
  ASSERT_EQ(files.WriteSaveSlot(7, -1, 0, 0, *game), 0u);
  std::vector<uint8_t> b = FileBytes(7);
  ASSERT_EQ(b.size(), 346624u);
  // In order: used, complete, year, month, day, hour, minute, ended mark, then the four bytes of
  // result -1. The year is stored without its century, so 2003 becomes 3.
  const uint8_t header[12] = {1, 0, 3, 4, 5, 6, 7, 255, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0, std::memcmp(b.data(), header, sizeof(header)));
  // No "varrow.exe" in the folder: its stamp reads as unknown.
  for (size_t i = 12; i < 20; ++i) EXPECT_EQ(b[i], 0xFF) << i;
  EXPECT_EQ(0, std::memcmp(&b[kScript], &GetScriptState(), sizeof(ScriptState)));
  EXPECT_EQ(0, std::memcmp(&b[kGame], game.get(), sizeof(GameData)));
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[kName]), plat::SJ("艦長"));
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[kTitle]), plat::SJ("第一作戦"));
  EXPECT_EQ(b[kWeek], 3);
  for (size_t i = 346620; i < 346624; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST_F(SaveSlotTest, StampsComeFromTheInstalledFiles) {
  plat::MakeDirectory("data");
  // One byte of content is enough, since the test looks only at the file's time.
  ASSERT_TRUE(plat::WriteFileAtomic("data\\script.vlt", "x", 1));
  uint32_t hi = 0, lo = 0;
  ASSERT_EQ(GetLastWriteTime("data\\script.vlt", &hi, &lo), 0u);
  const uint64_t ft = (uint64_t(hi) << 32) | lo;
  EXPECT_GT(ft, 116444736000000000ull);  // after 1970
  // Zeroed first, so the all-ones values below must have been set by the failing call.
  hi = lo = 0;
  EXPECT_EQ(GetLastWriteTime("missing", &hi, &lo), kSaveSlotFail);
  EXPECT_EQ(hi, 0xFFFFFFFFu);
  EXPECT_EQ(lo, 0xFFFFFFFFu);
  EXPECT_EQ(GetLastWriteTime(nullptr, &hi, &lo), kSaveSlotFail);

  SaveSlotFiles files(false);
  ASSERT_EQ(files.WriteSaveSlot(0, -1, 0, 0, *game), 0u);
  std::vector<uint8_t> b = FileBytes(0);
  ASSERT_EQ(b.size(), 346624u);
  uint32_t words[2];
  // The stamp occupies bytes 20 to 27 with its high word first, unlike a little-endian 64-bit
  // value, so the halves are compared one by one.
  std::memcpy(words, &b[20], 8);
  EXPECT_EQ(words[0], ft >> 32);
  EXPECT_EQ(words[1], uint32_t(ft));
}

TEST_F(SaveSlotTest, RoundTripLoadsGameAndInterpreterState) {
  SetScriptVar(9, 77);
  SetScriptFlag(3, 1);
  {
    SaveSlotFiles files(false);
    ASSERT_EQ(files.WriteSaveSlot(12, -1, 0, 0, *game), 0u);
  }
  // Overwrites the live interpreter state, so the 77 and the 1 checked at the end can only come
  // from applying the record.
  SetScriptVar(9, 0);
  SetScriptFlag(3, 0);

  SaveSlotFiles files(true);
  ASSERT_EQ(files.ReadSaveSlot(12), 0u);
  ASSERT_EQ(files.BuildSlotInfo(12), 0u);
  const SlotInfo& info = files.Info(12);
  // Follows the constructor's argument: true gives 1 here, and false gives 0 in the test of record
  // kinds.
  EXPECT_EQ(info.loadMode, 1u);
  EXPECT_EQ(info.used, 1u);
  EXPECT_EQ(info.resultIndex, -1);
  EXPECT_STREQ(info.name, plat::SJ("艦長"));
  EXPECT_STREQ(info.operation, plat::SJ("第一作戦"));
  EXPECT_STREQ(info.date, plat::SJ("03年04月05日06：07"));
  EXPECT_STREQ(info.progress, plat::SJ("　第04週"));

  auto loaded = std::make_unique<GameData>();
  std::memset(loaded.get(), 0, sizeof(GameData));
  // Tried before the valid apply, to show that the slot number must match the one last read.
  EXPECT_EQ(files.ApplyLoadedRecord(11, *loaded), kSaveSlotFail) << "the buffer holds slot 12";
  ASSERT_EQ(files.ApplyLoadedRecord(12, *loaded), 0u);
  EXPECT_EQ(0, std::memcmp(loaded.get(), game.get(), sizeof(GameData)));
  EXPECT_EQ(GetScriptVar(9), 77u);
  EXPECT_EQ(TestScriptFlag(3), 1u);
}

TEST_F(SaveSlotTest, SlotBounds) {
  SaveSlotFiles files(false);
  EXPECT_EQ(files.WriteSaveSlot(63, -1, 0, 0, *game), 0u);
  EXPECT_EQ(files.ReadSaveSlot(63), 0u);
  EXPECT_EQ(files.BuildSlotInfo(63), 0u);
  EXPECT_EQ(files.ApplyLoadedRecord(63, *game), 0u);
  // 64 is the first slot past the end, and 0xFFFFFFFF is what -1 becomes when passed as unsigned.
  for (uint32_t bad : {64u, 65u, 0xFFFFFFFFu}) {
    EXPECT_EQ(files.WriteSaveSlot(bad, -1, 0, 0, *game), kSaveSlotFail);
    EXPECT_EQ(files.ReadSaveSlot(bad), kSaveSlotFail);
    EXPECT_EQ(files.BuildSlotInfo(bad), kSaveSlotFail);
    EXPECT_EQ(files.ApplyLoadedRecord(bad, *game), kSaveSlotFail);
  }
  EXPECT_FALSE(plat::FileExists("save\\user64"));
  // A refused read leaves the buffer alone.
  EXPECT_EQ(files.Record().used, 1);
}

TEST_F(SaveSlotTest, BadFilesShowAsEmptyAndCannotBeLoaded) {
  SaveSlotFiles writer(false);
  ASSERT_EQ(writer.WriteSaveSlot(0, -1, 0, 0, *game), 0u);
  const std::vector<uint8_t> good = FileBytes(0);
  ASSERT_EQ(good.size(), 346624u);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty = no file
  };
  // Copies the good file and changes one byte, so each such case has a single reason to be
  // refused.
  auto with = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> b = good;
    b[at] = v;
    return b;
  };
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1), longer = good, garbage(346624);
  longer.push_back(0);
  // The garbage has the right length, so size alone cannot reject it; its first two bytes come out
  // as 7 and 138, where a good file holds 0 or 1.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 131 + 7);
  std::vector<uint8_t> bigResult = good;
  bigResult[8] = 7;
  const Case cases[] = {
      {"missing", {}},
      {"one byte short", shorter},
      {"one byte long", longer},
      {"half", std::vector<uint8_t>(good.begin(), good.begin() + 1000)},
      {"garbage", garbage},
      {"used 2", with(0, 2)},
      {"complete 2", with(1, 2)},
      {"month 13", with(3, 13)},
      {"day 0", with(4, 0)},
      {"hour 24", with(5, 24)},
      {"minute 60", with(6, 60)},
      {"result 7", bigResult},
      {"interpreter mode out of range", with(kScript + offsetof(ScriptState, mode), 200)},
      {"call depth out of range", with(kScript + offsetof(ScriptState, callDepth), 21)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the file of the previous case, because a case with empty bytes writes none.
    plat::RemoveFile("save\\user01");
    if (!c.bytes.empty()) PutFile(1, c.bytes);
    SaveSlotFiles files(true);
    EXPECT_EQ(files.ReadSaveSlot(1), kSaveSlotFail);
    // A refused read does not keep the bad bytes: the buffer becomes an unused record with unknown
    // stamps.
    EXPECT_EQ(files.Record().used, 0);
    EXPECT_EQ(files.Record().exeTimeHigh, 0xFFFFFFFFu);
    EXPECT_EQ(files.Record().scriptTimeLow, 0xFFFFFFFFu);
    // Building the row succeeds even so, which lets the list show the slot as empty.
    ASSERT_EQ(files.BuildSlotInfo(1), 0u);
    EXPECT_EQ(files.Info(1).used, 0u);
    EXPECT_EQ(files.Info(1).resultIndex, -1);
    EXPECT_STREQ(files.Info(1).name, "");
    EXPECT_STREQ(files.Info(1).date, "");
    // Remembered to show that a refused apply leaves the game as it was.
    const int32_t funds = game->funds;
    EXPECT_EQ(files.ApplyLoadedRecord(1, *game), kSaveSlotFail);
    EXPECT_EQ(game->funds, funds);
  }
}

TEST_F(SaveSlotTest, FailedWriteKeepsTheOldSlot) {
  SaveSlotFiles files(false);
  ASSERT_EQ(files.WriteSaveSlot(4, -1, 0, 0, *game), 0u);
  const std::vector<uint8_t> before = FileBytes(4);

  // A full disk: writes beyond a few bytes fail.
  game->funds = 999;
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write call returns an error instead.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Far below the 346624 bytes of a record. Only the soft limit is lowered, so the old value can
  // be put back without privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const uint32_t r = files.WriteSaveSlot(4, -1, 0, 0, *game);
  // Restored before the checks, so that a failing check cannot leave the limit in force for later
  // tests.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(r, kSaveSlotFail);
  EXPECT_EQ(FileBytes(4), before);
  EXPECT_EQ(files.ApplyLoadedRecord(4, *game), kSaveSlotFail) << "the buffer no longer matches the file";
}

TEST_F(SaveSlotTest, KindsOfRecordAndTheirRows) {
  struct Case {
    const char* what;
    int32_t result;
    uint32_t completed, erase;
    const char* endedText;
    uint8_t endedByte;
    SaveDate date;
    uint8_t used, complete, endedMark;
    int32_t storedResult;
    const char* operation;
    const char* progress;
    const char* dateText;
  };
  // The result is stored only for a completed record and only if in range: 5 while in progress and
  // rank 7 when completed both become -1, while a completed 4 stays 4. The ended byte counts only
  // between operations and with a text, otherwise 255 is stored. Erase wins over completed.
  const Case cases[] = {
      {"in progress", 5, 0, 0, "", 0, {2003, 4, 5, 6, 7}, 1, 0, 255, -1, "第一作戦", "　第04週", "03年04月05日06：07"},
      {"between operations", -1, 0, 0, "第一作戦", 3, {1999, 12, 31, 23, 59}, 1, 0, 3, -1, "第一作戦", "作戦終了",
       "99年12月31日23：59"},
      {"ended byte without text", -1, 0, 0, "", 3, {2003, 4, 5, 6, 7}, 1, 0, 255, -1, "第一作戦", "　第04週",
       "03年04月05日06：07"},
      {"completed", 4, 1, 0, "x", 9, {2003, 4, 5, 6, 7}, 1, 1, 255, 4, "作戦完了", "　第00週", "03年04月05日06：07"},
      {"completed rank 7", 7, 1, 0, "", 0, {2003, 4, 5, 6, 7}, 1, 1, 255, -1, "作戦完了", "　第00週",
       "03年04月05日06：07"},
      {"deleted", 4, 1, 1, "", 0, {2003, 4, 5, 6, 7}, 0, 0, 255, -1, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_date = c.date;
    // Must come before the write, which takes the mark into the record.
    SetSaveEndedMark(plat::SJ(c.endedText), c.endedByte);
    {
      SaveSlotFiles writer(false);
      ASSERT_EQ(writer.WriteSaveSlot(2, c.result, c.completed, c.erase, *game), 0u);
    }
    std::vector<uint8_t> b = FileBytes(2);
    ASSERT_EQ(b.size(), 346624u);
    EXPECT_EQ(b[0], c.used);
    EXPECT_EQ(b[1], c.complete);
    EXPECT_EQ(b[7], c.endedMark);
    int32_t stored;
    std::memcpy(&stored, &b[8], 4);
    EXPECT_EQ(stored, c.storedResult);

    SaveSlotFiles files(false);
    EXPECT_EQ(files.ReadSaveSlot(2), 0u) << "a deleted slot is still a sound file";
    files.BuildSlotInfo(2);
    const SlotInfo& info = files.Info(2);
    EXPECT_EQ(info.used, c.used);
    EXPECT_EQ(info.loadMode, 0u);
    EXPECT_EQ(info.resultIndex, c.storedResult);
    EXPECT_STREQ(info.operation, plat::SJ(c.operation));
    EXPECT_STREQ(info.progress, plat::SJ(c.progress));
    EXPECT_STREQ(info.date, plat::SJ(c.dateText));
    EXPECT_STREQ(info.name, c.used ? plat::SJ("艦長") : "");
    EXPECT_EQ(files.ApplyLoadedRecord(2, *game), c.used ? 0u : kSaveSlotFail);
  }
}

TEST_F(SaveSlotTest, UnterminatedTextsAreCutOnCharacterBoundaries) {
  // 25 bytes with no terminator, the last character a two-byte one at 23..24.
  const std::string kanji = plat::SJ("亜");
  std::string text;
  for (int i = 0; i < 11; ++i) text += kanji;
  // Eleven two-byte characters fill bytes 0 to 21 and the letter takes byte 22, which puts the
  // last character across 23 and 24.
  text += "A" + kanji;
  ASSERT_EQ(text.size(), 25u);

  SaveSlotFiles writer(false);
  ASSERT_EQ(writer.WriteSaveSlot(3, -1, 0, 0, *game), 0u);
  std::vector<uint8_t> b = FileBytes(3);
  std::memcpy(&b[kName], text.data(), 25);
  std::memcpy(&b[kTitle], text.data(), 25);
  // The largest week a byte can hold must show as 256, not wrap round to 0.
  b[kWeek] = 255;
  PutFile(3, b);

  SaveSlotFiles files(true);
  ASSERT_EQ(files.ReadSaveSlot(3), 0u);
  files.BuildSlotInfo(3);
  // The terminator needs byte 24, which would leave half a character at byte 23. That half is
  // dropped too, so 23 bytes remain.
  const std::string cut = text.substr(0, 23);
  EXPECT_EQ(std::string(files.Info(3).name), cut);
  EXPECT_EQ(std::string(files.Info(3).operation), cut);
  EXPECT_STREQ(files.Info(3).progress, plat::SJ("　第256週"));

  auto loaded = std::make_unique<GameData>();
  ASSERT_EQ(files.ApplyLoadedRecord(3, *loaded), 0u);
  EXPECT_EQ(std::string(loaded->chara[0].name), cut);
  EXPECT_EQ(loaded->chara[0].name[24], '\0');
}

TEST_F(SaveSlotTest, SaveEndedMarkKeepsAtMostThirtyOneBytes) {
  const std::string longText(40, 'a');
  SetSaveEndedMark(longText.c_str(), 2);
  SaveSlotFiles files(false);
  ASSERT_EQ(files.WriteSaveSlot(0, -1, 0, 0, *game), 0u);
  // A text that is too long still counts as a text, so its byte is stored rather than 255.
  EXPECT_EQ(files.Record().endedMark, 2);
  ClearSaveEndedMark();
  ASSERT_EQ(files.WriteSaveSlot(0, -1, 0, 0, *game), 0u);
  EXPECT_EQ(files.Record().endedMark, 255);
}

}  // namespace

namespace {

bool NoDate(SaveDate&) { return false; }

TEST_F(SaveSlotTest, WithoutADateTheRecordStillLoads) {
  SetSaveDateSource(NoDate);
  SaveSlotFiles files(false);
  ASSERT_EQ(files.WriteSaveSlot(8, -1, 0, 0, *game), 0u);
  SaveSlotFiles reader(true);
  ASSERT_EQ(reader.ReadSaveSlot(8), 0u);
  reader.BuildSlotInfo(8);
  EXPECT_STREQ(reader.Info(8).date, plat::SJ("00年01月01日00：00"));
}

}  // namespace
