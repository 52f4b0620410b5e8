// The whole game started by the headless driver in sample installations.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

#include "engine/vlt.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/e2e/e2e_util.h"
#include "tests/kit/vlt_writer.h"

namespace {

TEST(Startup, RunsPastTheOpeningAndEndsCleanly) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  // Past the opening movie: the run ends on the title's prompt.
  e2e::RunResult r = e2e::RunDriver(dir, "--frames 320");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("Texture Size ...OK"), std::string::npos) << r.out;
  // Every check line shown carries its result.
  EXPECT_EQ(r.out.find("Checking ..."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(plat::Cp932ToUtf8(plat::SJ("アプリケーションを終了します。"))), std::string::npos) << r.out;
  // The save folder holds the settings and the script's files at their sizes.
  EXPECT_EQ(e2e::FileSize(dir + "/save/system"), 20);
  EXPECT_EQ(e2e::FileSize(dir + "/save/syslog"), 2);
  EXPECT_EQ(e2e::FileSize(dir + "/save/logh"), 6000);
  EXPECT_EQ(e2e::FileSize(dir + "/save/log"), 900000);
  e2e::RemoveTree(dir);
}

TEST(Startup, TheEventScriptSceneRunsStartBin) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  e2e::RunResult r = e2e::RunDriver(dir, "--scene 7 --frames 90");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.find("cannot be started"), std::string::npos) << r.out;
  EXPECT_EQ(e2e::FileSize(dir + "/save/syslog"), 2);
  EXPECT_EQ(e2e::FileSize(dir + "/save/logh"), 6000);
  EXPECT_EQ(e2e::FileSize(dir + "/save/log"), 900000);
  e2e::RemoveTree(dir);
}

TEST(Startup, ASecondInstanceEndsAtOnce) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    std::string runDir = dir + "/.run";
    setenv("XDG_RUNTIME_DIR", runDir.c_str(), 1);
    if (chdir(dir.c_str()) != 0) _exit(99);
    std::string driver = e2e::BinDir() + "/tools/varrow-headless";
    freopen("/dev/null", "w", stderr);
    execl(driver.c_str(), driver.c_str(), "--frames", "100000000", static_cast<char*>(nullptr));
    _exit(98);
  }
  // The first instance has taken the lock once its start-up has made the
  // read-history files (probing the lock here could race with it).
  bool started = false;
  for (int i = 0; i < 400 && !started; ++i) {
    started = e2e::FileSize(dir + "/save/syslog") == 2;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(started);

  auto start = std::chrono::steady_clock::now();
  e2e::RunResult second = e2e::RunDriver(dir, "--frames 120");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_LT(seconds, 2.0);
  // It ended before making a window: no check lines were drawn.
  EXPECT_EQ(second.out.find("Texture Size"), std::string::npos) << second.out;

  kill(first, SIGKILL);
  int status = 0;
  waitpid(first, &status, 0);
  e2e::RemoveTree(dir);
}

// How a broken installation is left: the font archive gone, a font
// member missing, a font whose header is cut short.
struct BrokenFont {
  const char* name;
  const char* item;  // the box's second line starts with it
  const char* reported;  // the member named on stderr
};

class StartupFailure : public ::testing::TestWithParam<BrokenFont> {};

TEST_P(StartupFailure, EndsWithExitOneNamingTheFileAndLeavesTheSaveFolder) {
  const BrokenFont& c = GetParam();
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  std::string vlt = dir + "/data/data.vlt";
  if (std::string(c.name) == "archive") {
    ASSERT_EQ(std::remove(vlt.c_str()), 0);
  } else if (std::string(c.name) == "member") {
    // Rebuild data.vlt without the 18-point font.
    kit::VltWriter w;
    for (const char* name : {"font\\font12.qvf", "font\\font24.qvf"}) w.Add(name, e2e::ReadMember(vlt, name));
    ASSERT_TRUE(w.WriteTo(vlt));
  } else {
    std::vector<uint8_t> font = e2e::ReadMember(vlt, "font\\font12.qvf");
    ASSERT_GT(font.size(), 16u);
    font.resize(9);
    ASSERT_TRUE(e2e::ReplaceMember(vlt, "font\\font12.qvf", font));
  }
  // Settings from an earlier game stay as they are.
  ASSERT_EQ(::mkdir((dir + "/save").c_str(), 0755), 0);
  const std::string settings(20, '\x01');
  { std::ofstream(dir + "/save/system", std::ios::binary) << settings; }

  e2e::RunResult r = e2e::RunDriver(dir, "--frames 30");
  EXPECT_EQ(r.exitCode, 1) << r.out;
  auto u8 = [](const char* utf8) { return plat::Cp932ToUtf8(plat::SJ(utf8)); };
  std::string reported = u8("フォントファイル[data\\data.vlt : ") + c.reported + u8("]のオープンに失敗しました");
  EXPECT_NE(r.out.find(reported), std::string::npos) << r.out;
  std::string box = u8("総括的なアプリケーションエラーが発生しました。") + "\n" + c.item;
  EXPECT_NE(r.out.find(box), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(u8("\n\nアプリケーションを終了します。")), std::string::npos) << r.out;
  EXPECT_EQ(e2e::ReadText(dir + "/save/system"), settings);
  EXPECT_EQ(e2e::FileSize(dir + "/save/syslog"), -1);
  EXPECT_EQ(e2e::FileSize(dir + "/save/log"), -1);
  e2e::RemoveTree(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, StartupFailure,
    ::testing::Values(BrokenFont{"archive", "data\\data.vlt  (", "font\\font12.qvf"},
                      BrokenFont{"member", "data\\data.vlt : font\\font18.qvf", "font\\font18.qvf"},
                      BrokenFont{"header", "data\\data.vlt : font\\font12.qvf", "font\\font12.qvf"}),
    [](const ::testing::TestParamInfo<BrokenFont>& i) { return std::string(i.param.name); });

}  // namespace
