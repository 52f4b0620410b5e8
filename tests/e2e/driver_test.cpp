// The headless driver as a test author meets it: the README's example,
// captures that show their own frame (also under a movie), sound paced by
// the virtual clock, the lock of an installation folder, bad arguments,
// and a save folder that cannot be written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sjis.h"
#include "tests/e2e/e2e_util.h"
#include "tests/kit/wav_writer.h"

namespace {

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Dark pixels (glyph cores on the light frame) inside a rectangle.
int DarkPixels(const e2e::Picture& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint32_t c = p.At(x, y);
      n += ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) < 60;
    }
  return n;
}

TEST(Driver, TheReadmeEventExampleRunsToItsEnd) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  std::string shot = dir + "/.run/f50.png";
  {
    std::ofstream ev(dir + "/.run/events.txt");
    ev << "# frame  event\n"
          "10 key down 0x1C        # DirectInput key codes (0x1C Enter, 0x57 F11)\n"
          "12 key up 0x1C\n"
          "30 mouse move 400 0     # 800 x 600 coordinates\n"
          "31 mouse down 0         # 0 left, 1 right, 2 middle, 3 and 4 side buttons\n"
          "32 mouse up 0\n"
          "40 wheel -120\n"
          "50 capture " << shot << "\n"
          "60 alt-f4\n";
  }
  e2e::RunResult r = e2e::RunDriver(dir, "--events .run/events.txt");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  e2e::Picture p;
  EXPECT_TRUE(p.Read(shot));
  EXPECT_EQ(e2e::FileSize(dir + "/save/system"), 20);  // a normal end
  e2e::RemoveTree(dir);
}

TEST(Driver, AKeyPressedAtFrameNShowsInCaptureN) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  // Mid-reveal of the sample page, Enter shows the whole page at once.
  { std::ofstream(dir + "/.run/events.txt") << "150 key down 0x1C\n152 key up 0x1C\n"; }
  std::string before = dir + "/.run/149.png", at = dir + "/.run/150.png", after = dir + "/.run/151.png";
  e2e::RunResult r = e2e::RunDriver(dir, "--scene 7 --frames 160 --events .run/events.txt --capture 149:" + before +
                                             " --capture 150:" + at + " --capture 151:" + after);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  e2e::Picture b, a, n;
  ASSERT_TRUE(b.Read(before));
  ASSERT_TRUE(a.Read(at));
  ASSERT_TRUE(n.Read(after));
  // The third line: partly revealed before the key, whole in capture 150.
  int lineBefore = DarkPixels(b, 208, 540, 700, 572), lineAt = DarkPixels(a, 208, 540, 700, 572);
  EXPECT_GT(lineAt, lineBefore + 100) << lineBefore << " " << lineAt;
  EXPECT_EQ(lineAt, DarkPixels(n, 208, 540, 700, 572));
  e2e::RemoveTree(dir);
}

TEST(Driver, ACaptureDuringAMovieShowsTheClip) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(e2e::ReplaceScenario(dir, "        OP 41 \"mv000\"\n        ENDSCN\n"));
  std::string shot = dir + "/.run/movie.png";
  e2e::RunResult r = e2e::RunDriver(dir, "--scene 7 --frames 70 --capture 60:" + shot);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  e2e::Picture p;
  ASSERT_TRUE(p.Read(shot));
  // The attract clip is a red picture (about 230, 30, 30) over the screen.
  uint32_t c = p.At(400, 300);
  int red = int(c >> 16 & 0xFF), green = int(c >> 8 & 0xFF), blue = int(c & 0xFF);
  EXPECT_GT(red, 150) << std::hex << c;
  EXPECT_LT(green, 90) << std::hex << c;
  EXPECT_LT(blue, 90) << std::hex << c;
  e2e::RemoveTree(dir);
}

// The frame at which a scenario that waits for a 1 s music file shows the
// bridge, with the driver alone or sharing one core with busy loops.
int FrameAfterMusic(const std::string& dir, bool busy) {
  std::string captures;
  for (int f = 40; f <= 120; ++f) captures += " --capture " + std::to_string(f) + ":.run/m" + std::to_string(f) + ".png";
  std::vector<pid_t> loops;
  if (busy) {
    for (int i = 0; i < 2; ++i) {
      pid_t p = fork();
      if (p == 0) {
        execlp("taskset", "taskset", "-c", "0", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
        _exit(99);
      }
      loops.push_back(p);
    }
  }
  std::string cmd = e2e::DriverCommand(dir, "--scene 7 --frames 120" + captures, dir + "/.run", dir + "/.run/log",
                                       busy ? "taskset -c 0" : "");
  int code = ExitCode(std::system(cmd.c_str()));
  for (pid_t p : loops) {
    kill(p, SIGKILL);
    waitpid(p, nullptr, 0);
  }
  if (code != 0) return -code;
  for (int f = 40; f <= 120; ++f) {
    e2e::Picture p;
    if (p.Read(dir + "/.run/m" + std::to_string(f) + ".png") && !p.AllBlack()) return f;
  }
  return 0;
}

TEST(Driver, ScriptWaitingForMusicGoesOnAtTheSameFrameOnABusyCore) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  std::vector<int16_t> second(44100 * 2, 0);
  for (size_t i = 0; i < second.size(); ++i) second[i] = int16_t(3000 * std::sin(double(i / 2) * 0.05));
  std::vector<uint8_t> wav = kit::Pcm16Wav(2, 44100, second);
  {
    std::ofstream out(dir + "/bgm/01.wav", std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
  }
  ASSERT_TRUE(e2e::ReplaceScenario(dir,
                                   "        OP 35 1 0               ; music 01 once\n"
                                   "        OP 37                   ; wait for its end\n"
                                   "        OP 11 \"bg001\"\n"
                                   "        OP 12 1 0 1\n"
                                   "        OP 29 4294967295\n"
                                   "        ENDSCN\n"));
  int idle = FrameAfterMusic(dir, false);
  int busy = FrameAfterMusic(dir, true);
  // One second of sound is 60 frames of 735 samples.
  EXPECT_GE(idle, 60) << busy;
  EXPECT_LE(idle, 75);
  EXPECT_EQ(busy, idle);
  std::printf("the bridge shows at frame %d\n", idle);
  e2e::RemoveTree(dir);
}

TEST(Driver, TwoRunsInTwoFoldersDoNotBlockEachOther) {
  std::string a = e2e::FreshInstallation(), b = e2e::FreshInstallation();
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  // One lock folder for both, as two test runs of one user have.
  std::string locks = a + "/.run";
  std::string cmd = "(" + e2e::DriverCommand(a, "--frames 90 --capture 80:.run/a.png", locks, a + "/.run/log") +
                    ") & first=$!; (" +
                    e2e::DriverCommand(b, "--frames 90 --capture 80:.run/b.png", locks, b + "/.run/log") +
                    "); echo $? > '" + b + "/.run/code'; wait $first";
  EXPECT_EQ(ExitCode(std::system(cmd.c_str())), 0) << e2e::ReadText(a + "/.run/log");
  EXPECT_EQ(e2e::ReadText(b + "/.run/code"), "0\n") << e2e::ReadText(b + "/.run/log");
  e2e::Picture p;
  EXPECT_TRUE(p.Read(a + "/.run/a.png"));
  EXPECT_TRUE(p.Read(b + "/.run/b.png"));
  e2e::RemoveTree(a);
  e2e::RemoveTree(b);
}

TEST(Driver, ARunBesideTheGameInItsFolderIsRefusedWithAMessage) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  pid_t game = fork();
  ASSERT_GE(game, 0);
  if (game == 0) {
    std::string runDir = dir + "/.run";
    setenv("XDG_RUNTIME_DIR", runDir.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (chdir(dir.c_str()) != 0) _exit(99);
    if (!freopen("/dev/null", "w", stderr)) _exit(97);
    std::string exe = e2e::BinDir() + "/varrow";
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(98);
  }
  bool started = false;
  for (int i = 0; i < 400 && !started; ++i) {
    started = e2e::FileSize(dir + "/save/syslog") == 2;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_TRUE(started);
  std::string other = dir + "/.run";
  std::string log = dir + "/.run/refused.log";
  int code = ExitCode(std::system(e2e::DriverCommand(dir, "--frames 30 --capture 10:.run/x.png", other, log).c_str()));
  std::string out = e2e::ReadText(log);
  EXPECT_EQ(code, 4) << out;
  EXPECT_NE(out.find("another run of the game uses"), std::string::npos) << out;
  EXPECT_EQ(e2e::FileSize(dir + "/.run/x.png"), -1);
  // Without captures asked for it ends quietly with 0, as the game does.
  code = ExitCode(std::system(e2e::DriverCommand(dir, "--frames 30", other, log).c_str()));
  EXPECT_EQ(code, 0);
  kill(game, SIGKILL);
  waitpid(game, nullptr, 0);
  e2e::RemoveTree(dir);
}

TEST(Driver, BadArgumentsExitTwo) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  for (const char* args : {"--frames -5", "--frames abc", "--frames", "--scene 99", "--scene 2", "--scene x",
                           "--capture 10", "--capture x:y.png", "--unknown"}) {
    auto start = std::chrono::steady_clock::now();
    e2e::RunResult r = e2e::RunDriver(dir, args);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exitCode, 2) << args << "\n" << r.out;
    EXPECT_LT(seconds, 5.0) << args;
    EXPECT_EQ(r.out.find("Texture Size"), std::string::npos) << args;  // no game was started
  }
  e2e::RemoveTree(dir);
}

TEST(Driver, ASaveFolderThatIsAFileIsReportedOnceAndLeftAlone) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  const std::string content = "not a folder\n";
  { std::ofstream(dir + "/save") << content; }
  std::string listing = dir + "/.run/before.txt";
  auto list = [&](const std::string& out) {
    return std::system(("cd '" + dir + "' && find . -path ./.run -prune -o -print | sort > '" + out + "'").c_str());
  };
  ASSERT_EQ(list(listing), 0);
  e2e::RunResult r = e2e::RunDriver(dir, "--scene 7 --frames 300");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::string message = plat::Cp932ToUtf8(plat::SJ("セーブフォルダに書き込めません。"));
  size_t first = r.out.find(message);
  EXPECT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(message, first + 1), std::string::npos) << r.out;
  EXPECT_EQ(e2e::ReadText(dir + "/save"), content);
  ASSERT_EQ(list(dir + "/.run/after.txt"), 0);
  EXPECT_EQ(e2e::ReadText(dir + "/.run/after.txt"), e2e::ReadText(listing));
  e2e::RemoveTree(dir);
}

}  // namespace

// Sections count their frames from the scene's entering, the Nth time.
TEST(Driver, AfterSceneSectionsCountFromTheScenesEntering) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  const std::string shot = dir + "/.run/story.png";
  {
    std::ofstream ev(dir + "/.run/events.txt");
    ev << "after scene 1\n"
          "20 scene 7            # the title asks for the story scene\n"
          "after scene 7 1\n"
          "0 capture " << shot << "\n"
          "15 scene 1\n"
          "after scene 1 2       # the title again\n"
          "7 alt-f4\n";
  }
  e2e::RunResult r = e2e::RunDriver(dir, "--frames 5000 --events .run/events.txt");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto lines = e2e::SceneLines(r.out);
  ASSERT_GE(lines.size(), 4u) << r.out;
  const auto title = lines[1], story = lines[2], again = lines[3];
  EXPECT_EQ(title.second, 1);
  EXPECT_EQ(story, (std::pair{title.first + 20, 7})) << r.out;
  EXPECT_EQ(again, (std::pair{story.first + 15, 1})) << r.out;
  EXPECT_EQ(lines.size(), 4u) << r.out;  // alt-f4 ended the run in the second title
  e2e::Picture p;
  EXPECT_TRUE(p.Read(shot));

  // A section whose scene is never entered (again) fails the run; a bad
  // section line is refused.
  { std::ofstream(dir + "/.run/events.txt") << "after scene 1 2\n0 capture " << shot << "\n"; }
  r = e2e::RunDriver(dir, "--frames 30 --events .run/events.txt");
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_NE(r.out.find("was not entered 2 time(s)"), std::string::npos) << r.out;
  for (const char* bad : {"after scene\n", "after scene x\n", "after scene 1 0\n", "after stage 1\n"}) {
    { std::ofstream(dir + "/.run/events.txt") << bad; }
    EXPECT_EQ(e2e::RunDriver(dir, "--frames 5 --events .run/events.txt").exitCode, 2) << bad;
  }
  e2e::RemoveTree(dir);
}

// Script sections count from the start or the end of the Nth run of a
// story program: a new game's map runs "STOpening.bin" at once; the title
// asked for at its frame 30 ends it, and the story scene follows 7 frames
// after that end.
TEST(Driver, AfterScriptSectionsCountFromTheProgramsStartAndEnd) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  {
    std::ofstream ev(dir + "/.run/events.txt");
    ev << "after script STOpening.bin\n"
          "30 scene 1\n"
          "after script-end stopening.bin 1   # any case\n"
          "7 scene 7\n";
  }
  e2e::RunResult r = e2e::RunDriver(dir, "--scene 8 --frames 200 --events .run/events.txt");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto lines = e2e::SceneLines(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;  // the first scene, then the map
  const auto map = lines[1], title = lines[2], story = lines[3];
  EXPECT_EQ(map.second, 8);
  EXPECT_EQ(title.second, 1);
  EXPECT_GE(title.first, map.first + 30) << r.out;  // the program starts in the map's first frames
  EXPECT_LE(title.first, map.first + 32) << r.out;
  EXPECT_EQ(story, (std::pair{title.first + 7, 7})) << r.out;

  // A second run that never comes fails the run; a section line without
  // a program is refused.
  { std::ofstream(dir + "/.run/events.txt") << "after script-end STOpening.bin 2\n5 alt-f4\n"; }
  r = e2e::RunDriver(dir, "--scene 8 --frames 30 --events .run/events.txt");
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_NE(r.out.find("stopening.bin did not end 2 time(s)"), std::string::npos) << r.out;
  for (const char* bad : {"after script\n", "after script-end\n", "after script x.bin 0\n"}) {
    { std::ofstream(dir + "/.run/events.txt") << bad; }
    EXPECT_EQ(e2e::RunDriver(dir, "--frames 5 --events .run/events.txt").exitCode, 2) << bad;
  }
  e2e::RemoveTree(dir);
}

// --missing: the members and files asked for and not found, once each,
// with their archive; nothing of the save folder.
TEST(Driver, MissingNamesWhatTheRunAskedForAndDidNotFind) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  const std::string report = dir + "/.run/missing.txt";
  e2e::RunResult r = e2e::RunDriver(dir, "--frames 90 --missing " + report);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(e2e::ReadText(report), "") << "the sample holds all the opening asks for";

  ASSERT_EQ(std::remove((dir + "/data/movie/mv000.mpg").c_str()), 0);
  ASSERT_TRUE(e2e::ReplaceScenario(dir,
                                   "        OP 11 \"bg999\"\n"
                                   "        OP 11 \"bg999\"\n"
                                   "        OP 11 \"bg001\"\n"
                                   "        ENDSCN\n"));
  r = e2e::RunDriver(dir, "--frames 90 --missing .run/missing.txt");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(e2e::ReadText(report), "data\\movie\\mv000.mpg\n");
  r = e2e::RunDriver(dir, "--scene 7 --frames 60 --missing .run/missing.txt");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(e2e::ReadText(report), "data\\data.vlt bg\\bg999.png\n");
  e2e::RemoveTree(dir);
}
