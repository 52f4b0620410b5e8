// Helpers of the end-to-end tests: fresh copies of the sample
// installation and runs of the headless driver.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct RunResult {
  int exitCode = -1;
  std::string out;  // stdout and stderr together
};

std::string BinDir();
std::string SampleDir();
// A fresh copy of the sample installation in a new temporary folder.
std::string FreshInstallation();
// Runs the driver in the installation folder with the given arguments.
RunResult RunDriver(const std::string& installDir, const std::string& args);
// The shell command RunDriver runs, with the lock folder and a command
// put before the driver (taskset ...) given; output goes to log.
std::string DriverCommand(const std::string& installDir, const std::string& args, const std::string& lockDir,
                          const std::string& log, const std::string& prefix = "");
std::string ReadText(const std::string& path);
// The "FRAME scene ID" lines of the driver's output, as (frame, id) pairs,
// and as the ids in order.
std::vector<std::pair<int, int>> SceneLines(const std::string& out);
std::vector<int> Switches(const std::string& out);
long FileSize(const std::string& path);
void RemoveTree(const std::string& dir);
// Reads an RGB PNG the driver wrote; false when it does not read.
bool ReadRgb(const std::string& path, std::vector<uint8_t>& rgb, uint32_t& w, uint32_t& h);

// Rewrites a VLT archive of an installation (host path) with one member
// replaced (or added); false when the archive does not read.
bool ReplaceMember(const std::string& archive, const std::string& member, const std::vector<uint8_t>& bytes);
// The bytes of a member; empty when missing.
std::vector<uint8_t> ReadMember(const std::string& archive, const std::string& member);
// Replaces the sample's scenario "sample.scn" (run by scene 7) with the
// assembled text.
bool ReplaceScenario(const std::string& installDir, const std::string& text);

struct Picture {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  bool Read(const std::string& path) { return ReadRgb(path, rgb, w, h); }
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  bool AllBlack() const {
    for (uint8_t v : rgb)
      if (v) return false;
    return true;
  }
};

}  // namespace e2e
