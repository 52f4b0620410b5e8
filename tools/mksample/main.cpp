// Builds the sample installation from the committed sources:
//   mksample <tools/sample folder> <output folder>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/mksample/sample_builder.h"

namespace sample {
namespace {

// The map is built on the first call, so a step registered during static initialisation finds it
// ready. Its keys also fix the run order: by name, whatever the link order.
std::map<std::string, Step>& Steps() {
  static std::map<std::string, Step> steps;
  return steps;
}

// With base "out", "data\\data.vlt" becomes "out/data/data.vlt".
std::string HostOf(const std::string& base, const std::string& gamePath) {
  std::string p = gamePath;
  for (char& c : p)
    if (c == '\\') c = '/';
  return base + "/" + p;
}

// For "out/data/data.vlt" this makes "out", then "out/data"; the file name itself has no slash
// after it. Results are ignored because a folder often exists already.
void MakeParents(const std::string& hostPath) {
  for (size_t i = 1; i < hostPath.size(); ++i)
    if (hostPath[i] == '/') ::mkdir(hostPath.substr(0, i).c_str(), 0755);
}

}  // namespace

// A second step under the same name replaces the first.
bool RegisterStep(const char* name, Step step) {
  Steps()[name] = std::move(step);
  return true;
}

std::map<std::string, Step>& LateSteps() {
  static std::map<std::string, Step> steps;
  return steps;
}

bool RegisterLateStep(const char* name, Step step) {
  LateSteps()[name] = std::move(step);
  return true;
}

std::string Builder::ReadSource(const std::string& relPath) const {
  std::ifstream in(m_src + "/" + relPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mksample: missing source %s\n", relPath.c_str());
    std::exit(1);
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The first request for a path creates its archive and later ones share it, so several steps can
// fill one. The reference holds until ClearWritten.
kit::VltWriter& Builder::Archive(const std::string& gamePath) { return m_archives[gamePath]; }

void Builder::AddFile(const std::string& gamePath, const std::vector<uint8_t>& bytes) { m_files[gamePath] = bytes; }

void Builder::AddFile(const std::string& gamePath, const std::string& text) {
  m_files[gamePath] = std::vector<uint8_t>(text.begin(), text.end());
}

void Builder::ClearWritten() {
  m_archives.clear();
  m_files.clear();
}

// A failed write doesn't stop the loops; the rest is still tried and the result is false.
bool Builder::Finish() {
  bool ok = true;
  ::mkdir(m_out.c_str(), 0755);
  for (auto& [path, archive] : m_archives) {
    std::string host = HostOf(m_out, path);
    MakeParents(host);
    if (!archive.WriteTo(host)) {
      std::fprintf(stderr, "mksample: cannot write %s\n", host.c_str());
      ok = false;
    }
  }
  for (auto& [path, bytes] : m_files) {
    std::string host = HostOf(m_out, path);
    MakeParents(host);
    FILE* f = std::fopen(host.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ok = false;
    if (f) std::fclose(f);
  }
  return ok;
}

}  // namespace sample

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mksample <sample source folder> <output folder>\n");
    return 2;
  }
  sample::Builder builder(argv[1], argv[2]);
  for (auto& [name, step] : sample::Steps()) step(builder);
  // Runs before Finish, so a failed check leaves the output folder untouched.
  if (!sample::CheckReferences(builder)) return 1;
  if (!builder.Finish()) return 1;
  if (sample::LateSteps().empty()) return 0;
  // Late steps may read the installation just written; emptying the builder keeps the second
  // Finish to their output alone.
  builder.ClearWritten();
  for (auto& [name, step] : sample::LateSteps()) step(builder);
  return builder.Finish() ? 0 : 1;
}
