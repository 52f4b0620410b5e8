// Save-folder files and the settings file "system".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "engine/save_files.h"
#include "frontend/scene_creators.h"
#include "platform/files.h"
#include "tests/kit/temp_dir.h"

namespace {

// Checks the settings file and the slot files against real files in a temporary folder. Each test
// gets a fresh folder as its base, so relative paths such as "save\\system" land there. Put and
// Get use the platform file calls directly, which lets a test prepare and inspect bytes without
// the functions it is testing. The last save slot lives outside the application object, so it is
// set back to -1 after each test.
class SaveFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "save-test");
    dir = m_tmp->Path();
  }
  void TearDown() override {
    m_tmp.reset();
    SetLastSaveSlot(-1);
  }
  void Put(const char* gamePath, const std::vector<uint8_t>& bytes) {
    // The result is ignored, so Put can be called again once the folder exists.
    plat::MakeDirectory("save");
    ASSERT_TRUE(plat::WriteFileAtomic(gamePath, bytes.data(), bytes.size()));
  }
  std::vector<uint8_t> Get(const char* gamePath) {
    std::vector<uint8_t> b;
    (void)plat::ReadFileBytes(gamePath, b);  // a missing file reads as empty
    return b;
  }
  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
};

// Builds the file image by copying the struct: four 4-byte settings and a 4-byte slot, 20 bytes in
// all. A change to GameSettings therefore changes the file format these tests expect.
std::vector<uint8_t> SettingsBytes(uint32_t s0, uint32_t s1, uint32_t s2, uint32_t s3, int32_t slot) {
  GameSettings s{{s0, s1, s2, s3}, slot};
  std::vector<uint8_t> b(sizeof s);
  std::memcpy(b.data(), &s, sizeof s);
  return b;
}

TEST_F(SaveFilesTest, SettingsFileCases) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;  // empty: no file
    uint32_t result;
    GameSettings expect;
  };
  // The values differ from the defaults 0, 0, 1, 1 and -1, so a file of the wrong length that was
  // partly taken over would be noticed.
  std::vector<uint8_t> short19 = SettingsBytes(1, 1, 0, 0, 5), long21 = SettingsBytes(1, 1, 0, 0, 5);
  short19.pop_back();
  long21.push_back(0);
  const Case cases[] = {
      {"no file", {}, 0x80004005, {{0, 0, 1, 1}, -1}},
      {"19 bytes", short19, 0x80004005, {{0, 0, 1, 1}, -1}},
      {"21 bytes", long21, 0x80004005, {{0, 0, 1, 1}, -1}},
      {"20 bytes", SettingsBytes(1, 1, 0, 0, 63), 0, {{1, 1, 0, 0}, 63}},
      {"a setting of 2 takes its default", SettingsBytes(2, 1, 7, 0, 3), 0, {{0, 1, 1, 0}, 3}},
      {"slot 64 takes -1", SettingsBytes(1, 0, 1, 0, 64), 0, {{1, 0, 1, 0}, -1}},
      {"slot -2 takes -1", SettingsBytes(1, 0, 1, 0, -2), 0, {{1, 0, 1, 0}, -1}},
  };
  // A wrong length rejects the whole file and yields the defaults with an error. At the right
  // length each field is judged alone and the load succeeds: 2, 1, 7, 0 becomes 0, 1, 1, 0, with
  // only the 2 and the 7 replaced. Slot 63 is the highest kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Keeps a case without a file from reading the one the previous case wrote.
    plat::RemoveFile("save\\system");
    if (!c.file.empty()) Put("save\\system", c.file);
    auto app = std::make_unique<GameApp>();
    EXPECT_EQ(app->LoadSystemFile(), c.result);
    EXPECT_EQ(std::memcmp(&app->m_Settings, &c.expect, sizeof c.expect), 0);
    EXPECT_EQ(GetLastSaveSlot(), c.expect.lastSlot);
  }
}

TEST_F(SaveFilesTest, ShutDownCreatesTheSaveFolderAndWrites20Bytes) {
  auto app = std::make_unique<GameApp>();
  // Fails because there is no file, but fills in the defaults that the saved bytes below consist
  // of.
  app->LoadSystemFile();
  // Set after loading, which would overwrite it. The save takes the slot from here.
  SetLastSaveSlot(12);
  ASSERT_FALSE(plat::IsDirectory("save"));
  EXPECT_EQ(app->SaveSystemFile(), 0u);
  EXPECT_EQ(Get("save\\system"), SettingsBytes(0, 0, 1, 1, 12));
}

TEST_F(SaveFilesTest, OrbFunctionsNeedTheSaveFolder) {
  const char data[] = "slot";
  // Unlike SaveSystemFile, these functions do not create the folder; they return the number of
  // bytes written, so 0 means failure.
  EXPECT_EQ(ORB_WriteSaveFile("user00", data, 4), 0u);
  EXPECT_EQ(ORB_CreateSaveFile("user00", data, 4), 0u);
  plat::MakeDirectory("save");
  EXPECT_EQ(ORB_CreateSaveFile("user00", data, 4), 4u);
  EXPECT_EQ(ORB_CreateSaveFile("user00", "XXXX", 4), 0u);  // exists: nothing written
  char buf[8] = {};
  EXPECT_EQ(ORB_ReadSaveFile("user00", buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(buf, 4), "slot");
  // Replaces the four bytes already there, where ORB_CreateSaveFile refused to touch an existing
  // file.
  EXPECT_EQ(ORB_WriteSaveFile("user00", "ab", 2), 2u);
  EXPECT_EQ(ORB_ReadSaveFile("user00", buf, 1), 1u);  // at most size bytes
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(ORB_ReadSaveFile("missing", buf, sizeof buf), 0u);
  Put("save\\empty", {});
  // An empty file gives the same 0 as a missing one, so the result can't tell them apart.
  EXPECT_EQ(ORB_ReadSaveFile("empty", buf, sizeof buf), 0u);
}

TEST_F(SaveFilesTest, WholeFileReadNeedsTheExactSize) {
  EXPECT_EQ(ReadWholeFile("save\\system", 0), nullptr);
  EXPECT_EQ(ReadWholeFile(nullptr, 20), nullptr);
  Put("save\\f", {1, 2, 3});
  // The file holds 3 bytes: asking for fewer fails just as asking for more does, with no partial
  // read.
  EXPECT_EQ(ReadWholeFile("save\\f", 2), nullptr);
  EXPECT_EQ(ReadWholeFile("save\\f", 4), nullptr);
  // The caller owns the returned array and must release it with delete[].
  std::unique_ptr<uint8_t[]> b(ReadWholeFile("save\\f", 3));
  ASSERT_TRUE(b);
  EXPECT_EQ(b[2], 3);
  EXPECT_EQ(WriteWholeFile(nullptr, "save\\f", 3), 0x80004005u);
  EXPECT_EQ(WriteWholeFile("x", "save\\f", 0), 0x80004005u);
  EXPECT_EQ(WriteWholeFile("x", "a\\b\\f", 1), 0x80004005u);  // one folder level only
}

TEST_F(SaveFilesTest, AWriteThatFailsMidwayKeepsTheOldFile) {
  auto app = std::make_unique<GameApp>();
  Put("save\\system", SettingsBytes(1, 1, 1, 1, 7));
  plat::MakeDirectory("save");
  Put("save\\user01", std::vector<uint8_t>(64, 0xAA));
  // A file size limit makes the write stop after 10 bytes.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered, so the process may raise it again. With SIGXFSZ ignored, a
  // write past the limit returns an error instead of ending the process.
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  SetLastSaveSlot(3);
  // Both writes, 20 and 64 bytes, exceed the limit. Their results are kept and checked only after
  // it is lifted, since it applies to every file the process writes, including redirected test
  // output.
  uint32_t settings = app->SaveSystemFile();
  uint32_t slot = ORB_WriteSaveFile("user01", std::vector<uint8_t>(64, 0x55).data(), 64);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(settings, 0x80004005u);
  EXPECT_EQ(slot, 0u);
  // The old contents must survive whole, so the target may not be truncated or overwritten until
  // the new bytes are completely written.
  EXPECT_EQ(Get("save\\system"), SettingsBytes(1, 1, 1, 1, 7));
  EXPECT_EQ(Get("save\\user01"), std::vector<uint8_t>(64, 0xAA));
}

}  // namespace
