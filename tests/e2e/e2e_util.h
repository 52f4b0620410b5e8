// Helpers of the end-to-end tests: fresh copies of the sample
// installation and runs of the headless driver.
#pragma once
#include <cstdint>
#include <string>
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
std::string ReadText(const std::string& path);
long FileSize(const std::string& path);
void RemoveTree(const std::string& dir);
// Reads an RGB PNG the driver wrote; false when it does not read.
bool ReadRgb(const std::string& path, std::vector<uint8_t>& rgb, uint32_t& w, uint32_t& h);

}  // namespace e2e
