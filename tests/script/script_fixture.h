// A temporary installation with a script archive built by the kit, and
// helpers that run programs through the interpreter frame by frame.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <memory>

#include "platform/files.h"
#include "script/script_logs.h"
#include "script/script_vm.h"
#include "tests/kit/script_asm.h"
#include "tests/kit/vlt_writer.h"
#include "tests/kit/temp_dir.h"

namespace scripttest {

class ScriptFixture : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "script-test");
    m_dir = m_tmp->Path();
    plat::MakeDirectory("data");
    plat::MakeDirectory("save");
    RequestScriptClear();
    ResetScriptVM();
    LoadScriptLogs();
    SetScriptArchive("data\\script.vlt");
  }
  void TearDown() override {
    m_tmp.reset();
  }

  // Adds a member (assembled text or raw bytes) and rewrites the archive.
  void AddProgram(const std::string& name, const std::string& text) {
    m_members[name] = kit::AssembleOrDie(text, kit::ScriptKind::Program);
    WriteArchive();
  }
  void AddScenario(const std::string& name, const std::string& text) {
    m_members[name] = kit::AssembleOrDie(text, kit::ScriptKind::Scenario);
    WriteArchive();
  }
  void AddRaw(const std::string& name, std::vector<uint8_t> bytes) {
    m_members[name] = std::move(bytes);
    WriteArchive();
  }
  void WriteArchive() {
    kit::VltWriter w;
    for (auto& [name, bytes] : m_members) w.Add(name, bytes);
    ASSERT_TRUE(w.WriteTo(plat::HostPath("data\\script.vlt")));
  }

  // Loads and starts a program as the scene base's driver does.
  void Start(const std::string& name) {
    ResetScriptVM();
    SetScriptArchive("data\\script.vlt");
    LoadScriptProgram(name.c_str());
    StartScriptProgram();
  }
  void RunText(const std::string& text) {
    AddProgram("test.bin", text);
    Start("test.bin");
  }
  // Steps until the result is 3 or 4 (or the frame limit); returns every result.
  std::vector<uint32_t> Frames(int limit = 50) {
    std::vector<uint32_t> results;
    for (int i = 0; i < limit; ++i) {
      results.push_back(StepScript());
      if (results.back() == kStepEnded || results.back() == kStepError) break;
    }
    return results;
  }
  uint32_t Last(int limit = 50) { return Frames(limit).back(); }

  std::string m_dir;
  std::unique_ptr<kit::TempDir> m_tmp;
  std::map<std::string, std::vector<uint8_t>> m_members;
};

}  // namespace scripttest
