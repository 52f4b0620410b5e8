// A temporary installation folder with a "data\\data.vlt" of pictures, a
// recording device wired into the texture table, and a manual clock.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <memory>

#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/recording_device.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/vlt_writer.h"
#include "tests/kit/temp_dir.h"

class PictureFixture : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "picture-test");
    dir = m_tmp->Path();
    ASSERT_FALSE(dir.empty());
    std::string cmd = "mkdir -p '" + dir + "/data'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    plat::SetClockSource(&clock);
    clock.ms = 1000;
    ASSERT_TRUE(NQ_CreateTextureTable(512));
    NQ_SetTextureDevice(&dev);
  }
  void TearDown() override {
    NQ_ReleaseAllTextures();
    NQ_SetTextureDevice(nullptr);
    plat::SetClockSource(nullptr);
    m_tmp.reset();
  }
  // Writes the archive with the members added so far.
  void WriteArchive() { ASSERT_TRUE(archive.WriteTo(dir + "/data/data.vlt")); }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    ASSERT_TRUE(f);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  // The texel at (x, y) of a 32-bit texture.
  static uint32_t Texel(plat::Texture* t, uint32_t x, uint32_t y) {
    void* bits = nullptr;
    uint32_t pitch = 0;
    if (plat::Failed(t->Lock(&bits, &pitch))) return 0xDEADBEEF;
    uint32_t v = static_cast<uint32_t*>(bits)[(y * pitch) / 4 + x];
    t->Unlock();
    return v;
  }

  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
  plat::RecordingDevice dev;
  plat::ManualClock clock;
  kit::VltWriter archive;
};
