// Sound tests run on the offline mixer (no device, samples rendered into
// memory) with a manual clock and a fixture folder as the installation.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <memory>

#include "engine/sound_system.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/kit/temp_dir.h"

class SoundFixture : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "varrow-sound");
    dir = m_tmp->Path();
    ASSERT_FALSE(dir.empty());
    plat::SetClockSource(&clock);
    ASSERT_TRUE(plat::MainAudio().OpenOffline());
  }
  void TearDown() override {
    NQ_DestroySoundSystem();
    plat::MainAudio().Close();
    EXPECT_FALSE(plat::MainAudio().IsOpen());
    plat::SetClockSource(nullptr);
    m_tmp.reset();
  }

  void Write(const std::string& gamePath, const std::vector<uint8_t>& bytes) {
    std::string host = plat::HostPath(gamePath);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    FILE* f = std::fopen(host.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }

  std::vector<int16_t> Render(uint32_t frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    plat::MainAudio().Render(out.data(), frames);
    return out;
  }

  static int MaxAbs(const std::vector<int16_t>& s) {
    int m = 0;
    for (int16_t v : s) m = std::max(m, std::abs(int(v)));
    return m;
  }

  // The service on the offline mixer; channels, CD and mixer parts.
  SoundSystem* Start() {
    SoundSystem* s = NQ_CreateSoundSystem(nullptr, "D:\\");
    EXPECT_NE(s, nullptr);
    return s;
  }

  plat::ManualClock clock;
  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
};
