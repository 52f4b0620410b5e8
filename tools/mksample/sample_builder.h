// The sample-installation builder. Each area of the game registers a step
// that adds the archive members and loose files it needs; main() runs the
// steps in name order and writes the archives at the end.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/kit/vlt_writer.h"

namespace sample {

class Builder {
public:
  Builder(std::string sourceDir, std::string outDir) : m_src(std::move(sourceDir)), m_out(std::move(outDir)) {}

  // Committed sources under tools/sample/.
  const std::string& SourceDir() const { return m_src; }
  std::string ReadSource(const std::string& relPath) const;  // aborts when missing
  // The archive "data\\data.vlt" and the others, by their game path.
  kit::VltWriter& Archive(const std::string& gamePath);
  // A loose file of the installation (game path, '\\' separators).
  void AddFile(const std::string& gamePath, const std::vector<uint8_t>& bytes);
  void AddFile(const std::string& gamePath, const std::string& text);
  const std::string& OutDir() const { return m_out; }
  // Writes everything under the output folder; false on failure. Files
  // added after it (by the late steps) are written by the next call.
  bool Finish();
  // Forgets what Finish has written.
  void ClearWritten();
  const std::map<std::string, kit::VltWriter>& Archives() const { return m_archives; }
  const std::map<std::string, std::vector<uint8_t>>& Files() const { return m_files; }

private:
  std::string m_src, m_out;
  std::map<std::string, kit::VltWriter> m_archives;
  std::map<std::string, std::vector<uint8_t>> m_files;
};

// False (after naming each on stderr) when a script or table of the
// sample names a member or file the sample does not hold.
bool CheckReferences(const Builder& b);

using Step = std::function<void(Builder&)>;
// Registers a step; steps run in name order.
bool RegisterStep(const char* name, Step step);
// A step that reads the written installation (through the game's own
// readers) and adds loose files; late steps run after the first Finish.
bool RegisterLateStep(const char* name, Step step);

}  // namespace sample

#define SAMPLE_LATE_STEP(name)                                              \
  static void SampleStep_##name(sample::Builder&);                          \
  static const bool kSampleStepRegistered_##name =                          \
      sample::RegisterLateStep(#name, SampleStep_##name);                   \
  static void SampleStep_##name(sample::Builder& b)

#define SAMPLE_STEP(name)                                                   \
  static void SampleStep_##name(sample::Builder&);                          \
  static const bool kSampleStepRegistered_##name =                          \
      sample::RegisterStep(#name, SampleStep_##name);                       \
  static void SampleStep_##name(sample::Builder& b)
