// The real game in a real X window (Xvfb), moved by synthetic pointer
// events (XTEST through xdotool) in small steps as a hand would: the
// pointer stays where it was moved, the top edge opens the system menu,
// and clicks with no time between press and release are taken. The
// headless driver, whose events never pass through a desktop, cannot show
// these.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/e2e/e2e_util.h"

namespace {

using namespace std::chrono_literals;

bool OnPath(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

// The output of a shell command, trailing newline removed.
std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

class GameWindow : public ::testing::Test {
protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    if (!StartServer()) GTEST_SKIP() << "Xvfb does not start here";
    dir = e2e::FreshInstallation();
    ASSERT_FALSE(dir.empty());
    game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
      std::string runDir = dir + "/.run";
      setenv("DISPLAY", display.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runDir.c_str(), 1);
      setenv("VARROW_WINDOWED", "1", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      unsetenv("SDL_VIDEODRIVER");
      if (chdir(dir.c_str()) != 0) _exit(99);
      if (!freopen((runDir + "/game.log").c_str(), "w", stderr)) _exit(97);
      std::string exe = e2e::BinDir() + "/varrow";
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(98);
    }
    for (int i = 0; i < 200 && window.empty(); ++i) {
      window = Tool("search --name 'Aldren Varrow'");
      if (window.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(window.empty()) << e2e::ReadText(dir + "/.run/game.log");
    // Start-up has ended once it has made the read-history files; a slow
    // machine (or a sanitizer build) takes a while.
    bool started = false;
    for (int i = 0; i < 400 && !started; ++i) {
      started = e2e::FileSize(dir + "/save/syslog") == 2;
      if (!started) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(started) << e2e::ReadText(dir + "/.run/game.log");
    std::this_thread::sleep_for(1000ms);  // the device and the first frames
  }

  void TearDown() override {
    if (game > 0 && !ended) {
      kill(game, SIGKILL);
      waitpid(game, nullptr, 0);
    }
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
    if (!dir.empty()) e2e::RemoveTree(dir);
  }

  // Starts Xvfb on a display it picks itself.
  bool StartServer() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    server = fork();
    if (server < 0) return false;
    if (server == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(98);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0) return false;
    display = ":" + std::to_string(std::atoi(buf));
    return true;
  }

  std::string Tool(const std::string& args) { return Output("DISPLAY=" + display + " xdotool " + args + " 2>/dev/null"); }

  // Moves the pointer to window coordinates in steps of at most `step`
  // pixels, one motion every few milliseconds.
  void MoveTo(int x, int y, int step = 6) {
    while (px != x || py != y) {
      px += std::max(-step, std::min(step, x - px));
      py += std::max(-step, std::min(step, y - py));
      Tool("mousemove --window " + window + " " + std::to_string(px) + " " + std::to_string(py));
      std::this_thread::sleep_for(4ms);
    }
  }

  // The pointer's position in the window, as the X server has it.
  std::pair<int, int> Pointer() {
    std::string at = Tool("getmouselocation --shell"), geo = Tool("getwindowgeometry --shell " + window);
    auto field = [](const std::string& s, const char* key) {
      size_t i = s.find(std::string(key) + "=");
      return i == std::string::npos ? -100000 : std::atoi(s.c_str() + i + std::strlen(key) + 1);
    };
    return {field(at, "X") - field(geo, "X"), field(at, "Y") - field(geo, "Y")};
  }

  // Press and release with nothing between them.
  void Click() { Tool("click 1"); }

  bool WaitForEnd(int& code) {
    for (int i = 0; i < 400; ++i) {
      int status = 0;
      if (waitpid(game, &status, WNOHANG) == game) {
        ended = true;
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  std::string display, window, dir;
  pid_t server = -1, game = -1;
  bool ended = false;
  int px = 400, py = 300;
};

TEST_F(GameWindow, PointerStaysWhereMovedTheTopEdgeOpensTheMenuAndClicksAreTaken) {
  Tool("mousemove --window " + window + " 400 300");
  std::this_thread::sleep_for(200ms);
  MoveTo(250, 420);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Pointer(), std::make_pair(250, 420));

  // Up to the top edge: the menu opens; its skip-read switch and quit,
  // then the dialog's yes, each a zero-length click.
  MoveTo(400, 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Pointer(), std::make_pair(400, 0));
  // Pauses long enough for the menu's and the dialog's slides also on a
  // busy machine.
  std::this_thread::sleep_for(1500ms);
  MoveTo(413, 62);
  std::this_thread::sleep_for(500ms);
  Click();
  std::this_thread::sleep_for(1000ms);
  MoveTo(89, 28);
  std::this_thread::sleep_for(500ms);
  Click();
  std::this_thread::sleep_for(2000ms);
  MoveTo(317, 338);
  std::this_thread::sleep_for(500ms);
  Click();
  int code = -1;
  ASSERT_TRUE(WaitForEnd(code)) << "the game did not quit\n" << e2e::ReadText(dir + "/.run/game.log");
  EXPECT_EQ(code, 0);
  // The switch was taken: "system" holds setting 1 on.
  std::string sys = e2e::ReadText(dir + "/save/system");
  ASSERT_EQ(sys.size(), 20u);
  int32_t v[5];
  std::memcpy(v, sys.data(), sizeof v);
  EXPECT_EQ(v[1], 1);
}

}  // namespace
