// The whole game started by the headless driver in sample installations.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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
  EXPECT_EQ(second.out.find("Checking"), std::string::npos) << second.out;

  kill(first, SIGKILL);
  int status = 0;
  waitpid(first, &status, 0);
  e2e::RemoveTree(dir);
}

TEST(Startup, AMissingFontEndsStartUpWithTheGenericFatalText) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  // Rebuild data.vlt without the 18-point font.
  plat::SetBaseFolder(dir);
  kit::VltWriter w;
  for (const char* name : {"font\\font12.qvf", "font\\font24.qvf"}) {
    uint32_t size = 0;
    uint8_t* bytes = nullptr;
    VltHandle* h = VLT_Load("data\\data.vlt", name, &size, &bytes, nullptr);
    ASSERT_NE(h, nullptr) << name;
    w.Add(name, std::vector<uint8_t>(bytes, bytes + size));
    VLT_Free(h);
  }
  plat::SetBaseFolder("");
  ASSERT_TRUE(w.WriteTo(dir + "/data/data.vlt"));

  e2e::RunResult r = e2e::RunDriver(dir, "--frames 30");
  EXPECT_EQ(r.exitCode, 1) << r.out;
  std::string fatal = plat::Cp932ToUtf8(plat::SJ("総括的なアプリケーションエラーが発生しました。\n\nアプリケーションを終了します。"));
  EXPECT_NE(r.out.find(fatal), std::string::npos) << r.out;
  e2e::RemoveTree(dir);
}

}  // namespace
