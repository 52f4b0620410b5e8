// The open-file chooser: queued answers, a real child process standing in
// for zenity, and the cancels when nothing can be shown.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/file_chooser.h"
#include "platform/sjis.h"
#include "tests/kit/temp_dir.h"

namespace {

// Sleeps a millisecond between polls, so the default limit is about five seconds; after that the
// result is still Open, which fails the caller's comparison.
plat::ChooserPoll PollUntilDone(std::string* out, int maxPolls = 5000) {
  plat::ChooserPoll p = plat::ChooserPoll::Open;
  for (int i = 0; i < maxPolls && p == plat::ChooserPoll::Open; ++i) {
    p = plat::PollFileChooser(out);
    if (p == plat::ChooserPoll::Open) usleep(1000);
  }
  return p;
}

// Sets or removes a variable for the length of a scope and puts the earlier state back, so that
// one test's PATH or display does not reach the next.
class EnvGuard {
public:
  EnvGuard(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    // The value is copied before the variable is changed, because the pointer from getenv may not
    // outlive setenv.
    if (old) m_old = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvGuard() {
    // m_had keeps a variable that was set but empty apart from one that was not set at all.
    if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
    else unsetenv(m_name.c_str());
  }

private:
  std::string m_name, m_old;
  bool m_had = false;
};

// The text goes in through SJ, while the expected arguments below are compared with the plain
// literal, so ChooserArguments has to convert it back.
const char* Filter() { return plat::SJ("画像ファイル(*.bmp;*.png)"); }

TEST(FileChooser, QueuedAnswersInOrder) {
  // The queue is shared by the whole process, so answers left by another test must go first.
  plat::ClearChooserAnswers();
  plat::QueueChooserPath("/tmp/a.png");
  plat::QueueChooserCancel();
  plat::QueueChooserPath(std::string(plat::kMaxChosenPath, 'x'));  // too long: none
  plat::QueueChooserPath(std::string(plat::kMaxChosenPath - 1, 'y'));
  // The path that is too long still holds its place in the queue; it comes out later as a cancel
  // and does not shift the answers after it.
  EXPECT_EQ(plat::QueuedChooserAnswers(), 4u);
  std::string path;
  ASSERT_TRUE(plat::BeginFileChooser(Filter(), "*.bmp;*.png"));
  // The refused call must not use up an answer: the poll below still gets the first path.
  EXPECT_FALSE(plat::BeginFileChooser(Filter(), "*.bmp;*.png"));  // one at a time
  EXPECT_TRUE(plat::IsFileChooserOpen());
  EXPECT_EQ(plat::PollFileChooser(&path), plat::ChooserPoll::Chosen);
  EXPECT_EQ(path, "/tmp/a.png");
  EXPECT_FALSE(plat::IsFileChooserOpen());
  ASSERT_TRUE(plat::BeginFileChooser(Filter(), "*.bmp;*.png"));
  EXPECT_EQ(plat::PollFileChooser(&path), plat::ChooserPoll::Cancelled);
  ASSERT_TRUE(plat::BeginFileChooser(Filter(), "*.bmp;*.png"));
  EXPECT_EQ(plat::PollFileChooser(&path), plat::ChooserPoll::Cancelled);
  ASSERT_TRUE(plat::BeginFileChooser(Filter(), "*.bmp;*.png"));
  EXPECT_EQ(plat::PollFileChooser(&path), plat::ChooserPoll::Chosen);
  EXPECT_EQ(path.size(), plat::kMaxChosenPath - 1);
  // A path longer than a short string keeps its bytes through the poll.
  EXPECT_EQ(path, std::string(plat::kMaxChosenPath - 1, 'y'));
  EXPECT_EQ(plat::PollFileChooser(&path), plat::ChooserPoll::Cancelled);  // none open
}

TEST(FileChooser, HeadlessWithNothingQueuedCancels) {
  plat::ClearChooserAnswers();
  EnvGuard drv("SDL_VIDEODRIVER", "offscreen");
  std::string path = "kept";
  ASSERT_TRUE(plat::BeginFileChooser(Filter(), "*.bmp;*.png"));
  EXPECT_EQ(plat::PollFileChooser(&path), plat::ChooserPoll::Cancelled);
  // A cancel leaves the caller's string as it was.
  EXPECT_EQ(path, "kept");
}

TEST(FileChooser, ArgumentVectors) {
  auto z = plat::ChooserArguments("zenity", Filter(), "*.bmp;*.png");
  ASSERT_EQ(z.size(), 4u);
  EXPECT_EQ(z[0], "zenity");
  EXPECT_EQ(z[1], "--file-selection");
  // Each letter of an extension becomes a bracket pair, so *.bmp also matches BMP and Bmp. Here
  // the name comes before the patterns; the kdialog form below has them the other way round.
  EXPECT_EQ(z[3], "--file-filter=画像ファイル(*.bmp;*.png) | *.[bB][mM][pP] *.[pP][nN][gG]");
  auto k = plat::ChooserArguments("kdialog", Filter(), "*.bmp;*.png");
  ASSERT_FALSE(k.empty());
  EXPECT_EQ(k.back(), "*.[bB][mM][pP] *.[pP][nN][gG]|画像ファイル(*.bmp;*.png)");
  // A program the chooser has no argument form for gives an empty vector instead of a guess.
  EXPECT_TRUE(plat::ChooserArguments("xdg-open", Filter(), "*.bmp").empty());
}

// A stand-in zenity on PATH: it records its arguments and answers.
void WriteFakeZenity(const std::string& dir, const std::string& body) {
  std::string path = dir + "/zenity";
  std::ofstream f(path);
  f << "#!/bin/sh\n" << body << "\n";
  // The script is closed before it can be run, since its text must be on disk and a file open for
  // writing cannot be executed. A later call overwrites the earlier script.
  f.close();
  chmod(path.c_str(), 0755);
}

TEST(FileChooser, ChildProcessAnswerIsPolled) {
  plat::ClearChooserAnswers();
  kit::TempDir dir;
  // The arguments are written beside the script, found through $0, and the short sleep keeps the
  // child alive for the first poll. The echo ends with a newline that must not become part of the
  // path.
  WriteFakeZenity(dir.Path(), "for a in \"$@\"; do echo \"$a\" >> \"$(dirname \"$0\")/args\"; done\n"
                              "sleep 0.2\necho '/home/p/My Badge.PNG'\n");
  // The temporary directory comes first, so this script is found before an installed zenity; the
  // system directories stay for dirname and sleep.
  EnvGuard path("PATH", (dir.Path() + ":/usr/bin:/bin").c_str());
  // The driver name and the display number are there for the chooser to believe in a screen; the
  // script itself opens no window.
  EnvGuard drv("SDL_VIDEODRIVER", "x11");
  EnvGuard disp("DISPLAY", ":77");
  ASSERT_TRUE(plat::BeginFileChooser(Filter(), "*.bmp;*.png"));
  std::string chosen;
  // Begun, not blocking: the first poll finds the child still running.
  EXPECT_EQ(plat::PollFileChooser(&chosen), plat::ChooserPoll::Open);
  EXPECT_EQ(PollUntilDone(&chosen), plat::ChooserPoll::Chosen);
  EXPECT_EQ(chosen, "/home/p/My Badge.PNG");
  // Read only after the answer has arrived, when the script has finished writing its arguments.
  std::ifstream args(dir / "args");
  std::string line, all;
  while (std::getline(args, line)) all += line + "\n";
  EXPECT_NE(all.find("--file-filter=画像ファイル(*.bmp;*.png) | *.[bB][mM][pP] *.[pP][nN][gG]\n"), std::string::npos)
      << all;
}

TEST(FileChooser, ChildCancelAndLongPathAndClose) {
  plat::ClearChooserAnswers();
  kit::TempDir dir;
  EnvGuard path("PATH", (dir.Path() + ":/usr/bin:/bin").c_str());
  EnvGuard drv("SDL_VIDEODRIVER", "x11");
  EnvGuard disp("DISPLAY", ":77");
  std::string chosen = "kept";
  WriteFakeZenity(dir.Path(), "exit 1");
  ASSERT_TRUE(plat::BeginFileChooser(Filter(), "*.bmp;*.png"));
  EXPECT_EQ(PollUntilDone(&chosen), plat::ChooserPoll::Cancelled);
  // This prints a slash, 300 digits and .png, 305 characters in all, which is over the limit and
  // so counts as a cancel.
  WriteFakeZenity(dir.Path(), "printf '/%0300d.png\\n' 0");
  ASSERT_TRUE(plat::BeginFileChooser(Filter(), "*.bmp;*.png"));
  EXPECT_EQ(PollUntilDone(&chosen), plat::ChooserPoll::Cancelled);
  EXPECT_EQ(chosen, "kept");
  // The sleep is far longer than the test may take, so the close below has to end the child and
  // not wait for it.
  WriteFakeZenity(dir.Path(), "sleep 30");
  ASSERT_TRUE(plat::BeginFileChooser(Filter(), "*.bmp;*.png"));
  EXPECT_EQ(plat::PollFileChooser(&chosen), plat::ChooserPoll::Open);
  plat::CloseFileChooser();  // ends the child at once
  EXPECT_FALSE(plat::IsFileChooserOpen());
}

TEST(FileChooser, NoProgramCancelsAndSaysSoOnce) {
  plat::ClearChooserAnswers();
  kit::TempDir dir;
  // PATH holds nothing but an empty directory, so no chooser program can be found. Beginning still
  // succeeds and the first poll cancels, so callers need no separate failure path.
  EnvGuard path("PATH", dir.Path().c_str());
  EnvGuard drv("SDL_VIDEODRIVER", "x11");
  EnvGuard disp("DISPLAY", ":77");
  std::string chosen;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(plat::BeginFileChooser(Filter(), "*.bmp;*.png"));
    EXPECT_EQ(plat::PollFileChooser(&chosen), plat::ChooserPoll::Cancelled);
  }
  std::string err = testing::internal::GetCapturedStderr();
  // Two choosers were begun, and the second search must not find the message again.
  size_t first = err.find("no file chooser");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("no file chooser", first + 1), std::string::npos) << err;
}

}  // namespace
