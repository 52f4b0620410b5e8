// Traces and error messages on stderr: VARROW_LOG picks the categories,
// error messages always write, every line is one line of UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/nq_diag.h"
#include "engine/texture_table.h"
#include "platform/sjis.h"
#include "tests/engine/picture_fixture.h"

namespace {

// The environment variable and the log categories belong to the whole process, so each test puts
// both back for the tests that run after it.
class DiagTest : public PictureFixture {
protected:
  void SetUp() override {
    PictureFixture::SetUp();
    const char* old = std::getenv("VARROW_LOG");
    m_hadLog = old != nullptr;
    // The text is copied because a later setenv may invalidate the pointer from getenv. m_hadLog
    // is kept apart from it, since a variable set to empty text is not the same as one that is
    // unset.
    if (old) m_oldLog = old;
  }
  void TearDown() override {
    if (m_hadLog) {
      setenv("VARROW_LOG", m_oldLog.c_str(), 1);
    } else {
      unsetenv("VARROW_LOG");
    }
    // This reads the variable again, so it has to come after the variable is restored. In the
    // other order the categories of this test would stay in force.
    NQ_SetLogCategories(nullptr);
    PictureFixture::TearDown();
  }
  // Sets the variable and has the diagnostics read it again.
  static void Log(const char* value) {
    if (value) {
      setenv("VARROW_LOG", value, 1);
    } else {
      unsetenv("VARROW_LOG");
    }
    NQ_SetLogCategories(nullptr);
  }
  // What loading a member the archive lacks writes to stderr.
  std::string LoadMissingMember() {
    // A member that does exist gives the archive real content, so the load fails over the absent
    // name and not over an empty archive.
    archive.Add("sys\\present.png", kit::SolidPng(2, 2, 0xFF000000));
    WriteArchive();
    // Capturing starts after the archive is written, so the returned text holds what the load
    // itself wrote.
    testing::internal::CaptureStderr();
    EXPECT_EQ(EntryTexture("sys\\absent.png", "data\\data.vlt"), nullptr);
    return testing::internal::GetCapturedStderr();
  }

  bool m_hadLog = false;
  std::string m_oldLog;
};

TEST_F(DiagTest, EngineTraceNamesTheMissingPictureMember) {
  Log("engine");
  const std::string out = LoadMissingMember();
  EXPECT_NE(out.find("sys\\absent.png"), std::string::npos) << out;
  EXPECT_NE(out.find("] engine: "), std::string::npos) << out;
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
}

// Names must match whole, so "engines" does not switch on "engine". Blanks around a name are
// ignored, as "ui, engine" and " engine " show.
TEST_F(DiagTest, TracesAreSilentUnlessTheirCategoryOrAllIsNamed) {
  struct Case {
    const char* log;
    bool written;
  };
  const Case cases[] = {{nullptr, false}, {"", false},         {"ui,script", false}, {"engines", false},
                        {"all", true},    {"ui, engine", true}, {" engine ", true}};
  for (const Case& c : cases) {
    Log(c.log);
    EXPECT_EQ(!LoadMissingMember().empty(), c.written) << (c.log ? c.log : "(unset)");
    // The textures are dropped and the table made again so that every case starts its load from
    // the same state.
    NQ_ReleaseAllTextures();
    ASSERT_TRUE(NQ_CreateTextureTable(512));
  }
}

// With the variable unset the message is still written. The frame is noted before NQ_CountFrame,
// so the line must show that number plus one. The line break inside the message becomes a blank,
// which keeps the output on one line.
TEST_F(DiagTest, ErrorMessagesAlwaysWriteOneUtf8LineWithTheFrame) {
  Log(nullptr);
  const uint32_t frame = NQ_FrameCount();
  NQ_CountFrame();
  testing::internal::CaptureStderr();
  NQ_ErrorMessage(plat::SJ("%s がロードできません。\n修正してください"), "unit.csv");
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "[" + std::to_string(frame + 1) + "] engine error: unit.csv がロードできません。 修正してください\n");
}

// Folder names are compared whole and with either kind of slash: "engineroom" does not count as
// "engine". Folders that are no category are passed over, so "/work/battle/tools/a.cpp" gives
// "battle". A path without a category folder falls back to "game".
TEST(DiagCategory, TheInnermostCategoryFolderOfThePathNamesTheCategory) {
  const std::pair<const char*, const char*> cases[] = {
      {"/src/engine/movie.cpp", "engine"},         {"ui/button.cpp", "ui"},
      {"/work/app/x/script/vm.cpp", "script"},     {"/work/battle/tools/a.cpp", "battle"},
      {"gamedata\\new_game.cpp", "gamedata"},      {"main.cpp", "game"},
      {"/tmp/engineroom/x.cpp", "game"},           {"", "game"},
  };
  for (const auto& [path, category] : cases) EXPECT_STREQ(NQ_TraceCategory(path), category) << path;
}

}  // namespace
