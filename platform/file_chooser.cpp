/*
 * Runs one file dialog at a time as a child process and reads its answer from a pipe without
 * holding up the caller. Beginning a chooser either takes a queued answer or spawns the program;
 * each poll then drains the pipe, and once the output has ended and the child has exited, the text
 * becomes a path or a cancel. All functions share one static state and one static answer queue,
 * neither of which is locked, so they belong on one thread.
 */
#include "platform/file_chooser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>

#include "platform/message_box.h"
#include "platform/sjis.h"

extern char** environ;

namespace plat {
namespace {

struct Answer {
  bool chosen = false;
  std::string path;
};

// While open is set, either pending holds the answer or child and out describe a running program.
// An out or child of -1 means there is nothing to close or wait for.
struct ChooserState {
  bool open = false;
  std::optional<Answer> pending;  // a queued answer taken at Begin
  pid_t child = -1;
  int out = -1;  // read end of the child's stdout
  std::string text;
  bool toldMissing = false;
};

ChooserState& State() {
  static ChooserState s;
  return s;
}

std::deque<Answer>& Queue() {
  static std::deque<Answer> q;
  return q;
}

std::string FindOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string all = path;
  size_t start = 0;
  // The <= also visits an empty entry after a final colon: "/bin:" tries /bin and then the current
  // folder.
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string full = dir + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
    start = end + 1;
  }
  return {};
}

// "*.bmp;*.png" -> {"bmp", "png"}
std::vector<std::string> Extensions(const char* patterns) {
  std::vector<std::string> out;
  std::string all = patterns ? patterns : "";
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    std::string p = all.substr(start, end - start);
    if (p.rfind("*.", 0) == 0) p = p.substr(2);
    if (!p.empty()) out.push_back(p);
    start = end + 1;
  }
  return out;
}

// "bmp" -> "*.[bB][mM][pP]", a glob that takes either letter case.
std::string CaselessGlob(const std::string& ext) {
  std::string g = "*.";
  for (char c : ext) {
    unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      g += '[';
      g += char(std::tolower(u));
      g += char(std::toupper(u));
      g += ']';
    } else {
      g += c;
    }
  }
  return g;
}

// Closes the pipe and waits until the child has gone, so no zombie stays behind. Both fields are
// reset, which makes a second call harmless.
void EndChild(ChooserState& s, bool kill) {
  if (s.out >= 0) close(s.out);
  s.out = -1;
  if (s.child > 0) {
    if (kill) ::kill(s.child, SIGTERM);
    int status = 0;
    waitpid(s.child, &status, 0);
  }
  s.child = -1;
}

bool StartChild(ChooserState& s, const char* filterNameCp932, const char* patterns) {
  std::string program;
  for (const char* name : {"zenity", "kdialog"}) {
    std::string found = FindOnPath(name);
    if (!found.empty()) {
      program = found;
      break;
    }
  }
  if (program.empty()) {
    if (!s.toldMissing) {
      std::fprintf(stderr, "no file chooser: neither zenity nor kdialog is installed; choosing a file cancels\n");
      std::fflush(stderr);
      s.toldMissing = true;
    }
    return false;
  }
  std::string base = program.substr(program.rfind('/') + 1);
  std::vector<std::string> args = ChooserArguments(base, filterNameCp932, patterns);
  if (args.empty()) return false;
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until the spawn returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  // Close-on-exec keeps both pipe ends out of the new program; the copy that adddup2 makes on its
  // stdout does not carry the flag and stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or read() would never report the end of the output after
  // the child exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return false;
  }
  // Non-blocking reads let a poll return at once while the player is still choosing.
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  s.child = pid;
  s.out = fds[0];
  s.text.clear();
  return true;
}

// The answer is taken by value: it may be the pending one reset here.
ChooserPoll Finish(ChooserState& s, Answer a, std::string* out) {
  s.open = false;
  s.pending.reset();
  // A path of 259 bytes passes; an empty one or one of 260 bytes cancels, and the caller's string
  // is left untouched.
  if (!a.chosen || a.path.empty() || a.path.size() >= kMaxChosenPath) return ChooserPoll::Cancelled;
  if (out) *out = a.path;
  return ChooserPoll::Chosen;
}

}  // namespace

std::vector<std::string> ChooserArguments(const std::string& program, const char* filterNameCp932,
                                          const char* patterns) {
  std::string name = Cp932ToUtf8(filterNameCp932 ? filterNameCp932 : "");
  std::vector<std::string> globs;
  for (auto& e : Extensions(patterns)) globs.push_back(CaselessGlob(e));
  std::string joined;
  // Globs are joined by spaces: "*.bmp;*.png" gives "*.[bB][mM][pP] *.[pP][nN][gG]".
  for (auto& g : globs) joined += (joined.empty() ? "" : " ") + g;
  if (program == "zenity")
    return {"zenity", "--file-selection", "--title=" + std::string(kGameTitle), "--file-filter=" + name + " | " + joined};
  if (program == "kdialog")
    return {"kdialog", "--title", kGameTitle, "--getopenfilename", ".", joined + "|" + name};
  return {};
}

bool BeginFileChooser(const char* filterNameCp932, const char* patterns) {
  ChooserState& s = State();
  if (s.open) return false;
  s.open = true;
  s.pending.reset();
  if (!Queue().empty()) {
    s.pending = Queue().front();
    Queue().pop_front();
    return true;
  }
  // A chooser that cannot be shown still counts as open, with a cancel pending, so the caller
  // learns of it from its first poll and not from the return value.
  if (!HasDisplay() || !StartChild(s, filterNameCp932, patterns)) s.pending = Answer{};
  return true;
}

ChooserPoll PollFileChooser(std::string* chosenHostPath) {
  ChooserState& s = State();
  if (!s.open) return ChooserPoll::Cancelled;
  if (s.pending) return Finish(s, *s.pending, chosenHostPath);
  char buf[512];
  for (;;) {
    ssize_t n = read(s.out, buf, sizeof buf);
    // Reading goes on past the limit so that the child cannot stall on a full pipe; only the
    // storing stops.
    if (n > 0) {
      // More than a path can hold is an answer the game refuses anyway.
      if (s.text.size() < 4 * kMaxChosenPath) s.text.append(buf, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ChooserPoll::Open;
    break;  // end of the child's output
  }
  int status = 0;
  pid_t r = waitpid(s.child, &status, WNOHANG);
  // The output can end shortly before the process does. The chooser then stays open, and the next
  // poll reads the end again and asks once more.
  if (r == 0) return ChooserPoll::Open;
  // The child is already reaped here, so its id is cleared first; EndChild then only closes the
  // pipe and does not wait on an id that may have been reused.
  s.child = -1;
  EndChild(s, false);
  Answer a;
  a.chosen = r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  a.path = s.text;
  while (!a.path.empty() && (a.path.back() == '\n' || a.path.back() == '\r')) a.path.pop_back();
  // A line break left inside the text means more than one line was printed, which is not taken as
  // a path.
  if (a.path.find('\n') != std::string::npos) a.chosen = false;
  return Finish(s, a, chosenHostPath);
}

void CloseFileChooser() {
  ChooserState& s = State();
  // Ends the child with SIGTERM and waits for it. Queued answers stay for later choosers.
  EndChild(s, true);
  s.open = false;
  s.pending.reset();
}

bool IsFileChooserOpen() { return State().open; }

void QueueChooserPath(std::string hostPath) { Queue().push_back(Answer{true, std::move(hostPath)}); }
void QueueChooserCancel() { Queue().push_back(Answer{}); }
void ClearChooserAnswers() { Queue().clear(); }
size_t QueuedChooserAnswers() { return Queue().size(); }

}  // namespace plat
