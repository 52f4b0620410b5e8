/*
 * These helpers give a test its own copy of the sample installation, run the headless driver in it
 * through the shell, and read back the log, files and pictures it leaves. FreshInstallation comes
 * first: it creates the .run folder where RunDriver puts both the lock folder and the log.
 * SceneLines and Switches then parse the captured output. Archive edits load every member into
 * memory and write the archive anew at the same path, so they belong between the copy and the run.
 */
#include "tests/e2e/e2e_util.h"

#include "tests/kit/script_asm.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace e2e {

std::string BinDir() {
  const char* d = std::getenv("VARROW_BIN_DIR");
  return d ? d : ".";
}

std::string SampleDir() {
  const char* d = std::getenv("VARROW_SAMPLE_DIR");
  return d ? d : BinDir() + "/sample";
}

namespace {

// Installations are copies of the whole sample: a run of the suite would
// leave gigabytes in /tmp. A passing test program removes the ones it made;
// a failing one keeps them to look at, as does VARROW_KEEP_E2E.
class InstallationCleanup : public ::testing::Environment {
public:
  // Tests make installations from more than one thread.
  static void Add(const std::string& dir) {
    std::lock_guard<std::mutex> hold(Lock());
    Made().push_back(dir);
  }
  void TearDown() override {
    // One failed test keeps the folders of the whole program, and the variable counts as set even
    // when its value is empty.
    if (std::getenv("VARROW_KEEP_E2E") || !::testing::UnitTest::GetInstance()->Passed()) return;
    std::lock_guard<std::mutex> hold(Lock());
    for (const std::string& dir : Made()) RemoveTree(dir);
    Made().clear();
  }

private:
  static std::vector<std::string>& Made() {
    // Built on first use, so it does not depend on the order in which globals are initialised.
    static std::vector<std::string> dirs;
    return dirs;
  }
  static std::mutex& Lock() {
    static std::mutex m;
    return m;
  }
};

// Registering during static initialisation puts the environment in place before the tests run;
// GoogleTest owns and deletes the object.
[[maybe_unused]] ::testing::Environment* const g_Cleanup =
    ::testing::AddGlobalTestEnvironment(new InstallationCleanup);

}  // namespace

std::string FreshInstallation() {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char tmpl[] = "/tmp/varrow-e2e-XXXXXX";
  if (!mkdtemp(tmpl)) return "";
  std::string dir = tmpl;
  // Registered before the copy starts, so a half-finished copy is removed too.
  InstallationCleanup::Add(dir);
  std::string cmd = "cp -r '" + SampleDir() + "/.' '" + dir + "/'";
  if (std::system(cmd.c_str()) != 0) return "";
  // A sample folder that was played in has a save folder: start without it.
  RemoveTree(dir + "/save");
  ::mkdir((dir + "/.run").c_str(), 0700);
  return dir;
}

std::string DriverCommand(const std::string& installDir, const std::string& args, const std::string& lockDir,
                          const std::string& log, const std::string& prefix) {
  // The cd makes relative paths in args, such as .run/events.txt, resolve inside the installation.
  // args and prefix stay unquoted so that the shell splits them into words.
  return "cd '" + installDir + "' && XDG_RUNTIME_DIR='" + lockDir + "' " + prefix + " '" + BinDir() +
         "/tools/varrow-headless' " + args + " > '" + log + "' 2>&1";
}

RunResult RunDriver(const std::string& installDir, const std::string& args) {
  RunResult r;
  std::string log = installDir + "/.run/driver.log";
  // Each installation gets its own lock folder, so parallel tests do not
  // see each other as a running instance.
  std::string cmd = DriverCommand(installDir, args, installDir + "/.run", log);
  int status = std::system(cmd.c_str());
  // -1 means that the shell could not be started or did not exit normally.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadText(log);
  return r;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, the same as an empty file.
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

long FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

std::vector<std::pair<int, int>> SceneLines(const std::string& out) {
  std::vector<std::pair<int, int>> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    int frame = -1, id = -1;
    std::string word;
    // "120 scene 8" gives {120, 8}; a line that does not start with a number, or has another
    // second word, is skipped.
    if (ls >> frame >> word >> id && word == "scene") lines.push_back({frame, id});
  }
  return lines;
}

std::vector<int> Switches(const std::string& out) {
  std::vector<int> ids;
  for (const auto& [frame, id] : SceneLines(out)) ids.push_back(id);
  return ids;
}

void RemoveTree(const std::string& dir) { kit::RemoveTree(dir); }

bool ReadRgb(const std::string& path, std::vector<uint8_t>& rgb, uint32_t& w, uint32_t& h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  w = image.width;
  h = image.height;
  // The size depends on the format set above: three bytes a pixel, with rows packed without
  // padding, as Picture::At expects.
  rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

namespace {
uint32_t U32(const std::string& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  // Little-endian: bytes 10 01 00 00 (hex) give 272. The uint8_t casts stop a negative char from
  // spreading its sign into the higher bytes.
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

// The members of an archive the kit wrote (directory offset at 16, count
// at 28; entries of 272 bytes: name at 4, size at 260, offset at 268).
bool ReadArchive(const std::string& path, std::vector<kit::VltMember>& out) {
  std::string b = ReadText(path);
  if (b.size() < 32) return false;
  uint32_t dir = U32(b, 16), count = U32(b, 28);
  // Summed in 64 bits so that a huge count cannot wrap past the check. A directory at 32 with two
  // entries needs 576 bytes.
  if (uint64_t(dir) + uint64_t(count) * 272 > b.size()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = size_t(dir) + size_t(i) * 272;
    std::string name(b.c_str() + e + 4);
    uint32_t size = U32(b, e + 260), offset = U32(b, e + 268);
    if (uint64_t(offset) + size > b.size()) return false;
    out.push_back({name, std::vector<uint8_t>(b.begin() + offset, b.begin() + offset + size)});
  }
  return true;
}
}  // namespace

bool ReplaceMember(const std::string& archive, const std::string& member, const std::vector<uint8_t>& bytes) {
  std::vector<kit::VltMember> members;
  // An archive that does not read is left untouched, since writing starts only after all members
  // are loaded.
  if (!ReadArchive(archive, members)) return false;
  kit::VltWriter w;
  bool replaced = false;
  for (auto& m : members) {
    if (m.name == member) {
      w.Add(m.name, bytes);
      replaced = true;
    } else {
      w.Add(m.name, m.bytes);
    }
  }
  if (!replaced) w.Add(member, bytes);
  return w.WriteTo(archive);
}

std::vector<uint8_t> ReadMember(const std::string& archive, const std::string& member) {
  std::vector<kit::VltMember> members;
  // Empty also stands for an unreadable archive or a member without bytes.
  if (!ReadArchive(archive, members)) return {};
  for (auto& m : members)
    if (m.name == member) return m.bytes;
  return {};
}

bool ReplaceScenario(const std::string& installDir, const std::string& text) {
  return ReplaceMember(installDir + "/data/script.vlt", "sample.scn",
                       kit::AssembleOrDie(text, kit::ScriptKind::Scenario));
}

}  // namespace e2e
