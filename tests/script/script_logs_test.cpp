// Read history, system flags, script-state files and play time.
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sjis.h"
#include "tests/script/script_fixture.h"

namespace scripttest {
namespace {

class ScriptLogs : public ScriptFixture {
protected:
  void SetUp() override {
    plat::SetClockSource(&m_clock);
    ScriptFixture::SetUp();
  }
  void TearDown() override {
    ScriptFixture::TearDown();
    plat::SetClockSource(nullptr);
  }
  void SetTime(uint32_t h, uint32_t m, uint32_t s = 0) { m_clock.ms = ((h * 60 + m) * 60 + s) * 1000; }
  int64_t FileSize(const char* gamePath) {
    std::vector<uint8_t> b;
    return plat::ReadFileBytes(gamePath, b) ? int64_t(b.size()) : -1;
  }
  std::vector<uint8_t> File(const char* gamePath) {
    std::vector<uint8_t> b;
    (void)plat::ReadFileBytes(gamePath, b);  // a missing file reads as empty
    return b;
  }
  plat::ManualClock m_clock;
};

TEST_F(ScriptLogs, NewInstallationCreatesZeroedFilesOfTheirSizes) {
  // The fixture's LoadScriptLogs ran on an empty save folder.
  EXPECT_EQ(FileSize("save\\syslog"), 2);
  EXPECT_EQ(FileSize("save\\logh"), 6000);
  EXPECT_EQ(FileSize("save\\log"), 900000);
  for (uint8_t b : File("save\\log")) ASSERT_EQ(b, 0);
  // Also when the save folder itself is missing.
  std::string cmd = "rm -rf '" + m_dir + "/save'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  LoadScriptLogs();
  EXPECT_EQ(FileSize("save\\syslog"), 2);
  EXPECT_EQ(FileSize("save\\logh"), 6000);
  EXPECT_EQ(FileSize("save\\log"), 900000);
}

TEST_F(ScriptLogs, ExistingFilesAreReadAndShortOnesPadded) {
  const uint8_t flags[2] = {1, 0x80};
  ASSERT_TRUE(plat::WriteFileAtomic("save\\syslog", flags, 2));
  ASSERT_TRUE(plat::WriteFileAtomic("save\\logh", "a.scn", 6));  // short: the rest reads as free rows
  LoadScriptLogs();
  EXPECT_EQ(TestClearedFlag(), 1u);
  EXPECT_EQ(TestPictureFlag(0), 1u);
  EXPECT_EQ(TestPictureFlag(1), 0u);
  EXPECT_EQ(TestPictureFlag(9), 0u);
  EXPECT_STREQ(GetReadHistory().names[0], "a.scn");
  EXPECT_EQ(GetReadHistory().names[1][0], 0);
  EXPECT_EQ(FileSize("save\\logh"), 6);  // not rewritten
  SaveScriptLogs();
  EXPECT_EQ(FileSize("save\\logh"), 6000);
  EXPECT_EQ(File("save\\syslog"), (std::vector<uint8_t>{1, 0x80}));
}

TEST_F(ScriptLogs, PagesReadAgainInOrderAndOutOfOrder) {
  SelectReadHistorySlot("a.scn");
  SelectReadHistorySlot("b.scn");
  EXPECT_EQ(ReadHistoryCursor(), 1500u);
  const uint32_t pages[] = {40, 120, 300};
  for (uint32_t p : pages) EXPECT_EQ(RecordMessageRead(p), 0u) << p;
  // Second reading in the same order: the fast path at each entry.
  SelectReadHistorySlot("b.scn");
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadHistoryCursor(), 1500u + i);
    EXPECT_EQ(RecordMessageRead(pages[i]), 1u) << pages[i];
  }
  // Another order after a branch: found anywhere in the slot.
  SelectReadHistorySlot("b.scn");
  EXPECT_EQ(RecordMessageRead(300), 1u);
  EXPECT_EQ(RecordMessageRead(40), 1u);
  EXPECT_EQ(RecordMessageRead(77), 0u);
  EXPECT_EQ(GetReadHistory().entries[1503], 77);
  // Slot a is untouched; the history survives a save and a reload.
  EXPECT_EQ(GetReadHistory().entries[0], 0);
  SaveReadHistory();
  LoadScriptLogs();
  SelectReadHistorySlot("b.scn");
  EXPECT_EQ(RecordMessageRead(40), 1u);
  EXPECT_STREQ(GetReadHistory().names[1], "b.scn");
}

TEST_F(ScriptLogs, ThreeHundredFirstNameRecordsNothing) {
  for (int i = 0; i < 300; ++i) SelectReadHistorySlot(("s" + std::to_string(i) + ".scn").c_str());
  EXPECT_EQ(ReadHistoryCursor(), 299u * 1500);
  SelectReadHistorySlot("s7.scn");
  const uint32_t cursor = ReadHistoryCursor();
  EXPECT_EQ(cursor, 7u * 1500);
  std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&GetReadHistory()),
                              reinterpret_cast<uint8_t*>(&GetReadHistory()) + sizeof(ReadHistory));
  SelectReadHistorySlot("new.scn");
  EXPECT_EQ(ReadHistoryCursor(), cursor);  // left where it was
  EXPECT_EQ(RecordMessageRead(44), 0u);     // and nothing lands in slot 7
  EXPECT_EQ(RecordMessageRead(44), 0u);
  EXPECT_EQ(0, std::memcmp(before.data(), &GetReadHistory(), before.size()));
}

TEST_F(ScriptLogs, LongNamesAndFullSlotsRecordNothing) {
  SelectReadHistorySlot("abcdefghijklmnop.scn");  // 20 bytes: no room for the terminator
  EXPECT_EQ(GetReadHistory().names[0][0], 0);
  EXPECT_EQ(RecordMessageRead(10), 0u);
  EXPECT_EQ(GetReadHistory().entries[0], 0);

  SelectReadHistorySlot("abcdefghijklmno.scn");  // 19 bytes fit
  EXPECT_STREQ(GetReadHistory().names[0], "abcdefghijklmno.scn");
  SelectReadHistorySlot("last.scn");  // row 1
  for (uint32_t i = 1; i <= 1500; ++i) ASSERT_EQ(RecordMessageRead(i), 0u);
  EXPECT_EQ(RecordMessageRead(5000), 0u);  // full: not recorded
  EXPECT_EQ(RecordMessageRead(5000), 0u);
  EXPECT_EQ(GetReadHistory().entries[3000], 0);  // slot 2 untouched
  EXPECT_EQ(RecordMessageRead(1500), 1u);
}

TEST_F(ScriptLogs, PlayTimeTextAndMidnight) {
  ScriptState& s = GetScriptState();
  s.countStartHour = 23;
  s.countStartMinute = 10;
  s.playedHours = 1;
  s.playedMinutes = 5;
  SetTime(23, 50, 30);
  ORB_UpdatePlayTime(&s);
  EXPECT_STREQ(s.playTimeText, plat::SJ("０１：４５"));
  EXPECT_EQ(s.playedHours, 1u);
  EXPECT_EQ(s.playedMinutes, 45u);
  EXPECT_EQ(s.countStartHour, 23u);
  EXPECT_EQ(s.countStartMinute, 50u);
  EXPECT_EQ(s.countStartSecond, 30u);

  // Across midnight: 23:50 to 00:20 adds 30 minutes.
  SetTime(0, 20);
  ORB_UpdatePlayTime(&s);
  EXPECT_STREQ(s.playTimeText, plat::SJ("０２：１５"));

  // Many hours give more digits.
  s.playedHours = 123;
  s.playedMinutes = 4;
  ORB_UpdatePlayTime(&s);
  EXPECT_STREQ(s.playTimeText, plat::SJ("１２３：０４"));
}

TEST_F(ScriptLogs, FullWidthDigits) {
  char text[32] = "12:05";
  ORB_ToFullWidthDigits(text, sizeof(text));
  EXPECT_STREQ(text, plat::SJ("１２:０５"));
  // Two-byte characters pass untouched; the buffer's size is kept.
  char mixed[8];
  std::snprintf(mixed, sizeof(mixed), "%s9876", plat::SJ("第"));
  ORB_ToFullWidthDigits(mixed, sizeof(mixed));
  EXPECT_EQ(std::string(mixed), std::string(plat::SJ("第９８")));
}

TEST_F(ScriptLogs, NewGameAndLoadedStateCountOnlyTimePlayed) {
  SetTime(10, 0);
  RequestScriptClear();  // a new game
  ScriptState& s = GetScriptState();
  EXPECT_EQ(s.playedHours, 0u);
  EXPECT_EQ(s.countStartHour, 10u);
  SetTime(10, 40);
  ORB_UpdatePlayTime(&s);
  EXPECT_STREQ(s.playTimeText, plat::SJ("００：４０"));

  // A state saved long ago with a stale count start: after loading it
  // at 12:00, a save at 12:05 adds five minutes.
  ScriptState saved = s;
  saved.countStartHour = 3;
  saved.countStartMinute = 0;
  SetTime(12, 0);
  ASSERT_TRUE(RestoreScriptState(saved));
  SetTime(12, 5);
  ORB_UpdatePlayTime(&GetScriptState());
  EXPECT_STREQ(GetScriptState().playTimeText, plat::SJ("００：４５"));
}

TEST_F(ScriptLogs, SavePointWritesStateFlagsAndHistory) {
  ASSERT_TRUE(plat::RemoveFile("save\\syslog"));
  ScriptState& s = GetScriptState();
  s.scenarioPos = 1234;
  std::strcpy(s.scenarioName, "a.scn");
  std::strcpy(s.saveLabel, "label");
  EXPECT_EQ(SaveScriptState(1), 1u);
  EXPECT_EQ(s.scenarioPos, 1234u);  // put back in memory
  std::vector<uint8_t> file = File("save\\Savedata1");
  ASSERT_EQ(file.size(), sizeof(ScriptState));
  ScriptState stored;
  std::memcpy(&stored, file.data(), sizeof(stored));
  EXPECT_EQ(stored.scenarioPos, 0u);  // restarts the scenario from its beginning
  EXPECT_STREQ(stored.saveLabel, "label");
  EXPECT_EQ(FileSize("save\\syslog"), 2);

  // Loading it back restores the state (and validates it first).
  s.vars[5] = 55;
  stored.vars[5] = 66;
  ASSERT_TRUE(plat::WriteFileAtomic("save\\Savedata2", &stored, sizeof(stored)));
  SetScriptStateSlot(2);
  EXPECT_EQ(LoadScriptState(), 1u);
  EXPECT_EQ(GetScriptVar(5), 66u);

  stored.ifDepth = 77;
  ASSERT_TRUE(plat::WriteFileAtomic("save\\Savedata2", &stored, sizeof(stored)));
  EXPECT_EQ(LoadScriptState(), 0u);
  EXPECT_EQ(GetScriptState().ifDepth, 0);

  // A short file is not a state.
  ASSERT_TRUE(plat::WriteFileAtomic("save\\Savedata2", &stored, 100));
  EXPECT_EQ(LoadScriptState(), 0u);

  // A missing one is created empty and lists as no data.
  char line[128];
  GetScriptSaveLine(9, line, sizeof(line));
  EXPECT_STREQ(line, plat::SJ("ＮＯＤＡＴＡ"));
  EXPECT_EQ(FileSize("save\\Savedata9"), 0);
}

TEST_F(ScriptLogs, ClearedFlagIsWrittenAtOnce) {
  SetClearedFlag();
  EXPECT_EQ(File("save\\syslog"), (std::vector<uint8_t>{1, 0}));
}

}  // namespace
}  // namespace scripttest
