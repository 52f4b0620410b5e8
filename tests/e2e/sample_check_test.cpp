// mksample refuses a sample whose scripts name what the sample does not
// hold: the build fails with each missing member named, so a run of the
// sample never asks for a missing picture, face, movie, program,
// scenario or stage table.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "battle/battle_hud.h"
#include "tests/e2e/e2e_util.h"

namespace {

std::string Source() {
  const char* d = std::getenv("VARROW_SOURCE_DIR");
  return d ? d : VARROW_BUILD_SOURCE_DIR;
}

struct Build {
  int code = -1;
  std::string out;
};

Build MakeSample(const std::string& src, const std::string& out) {
  const std::string log = out + ".log";
  const std::string cmd = "'" + e2e::BinDir() + "/tools/mksample' '" + src + "' '" + out + "' >'" + log + "' 2>&1";
  Build b;
  const int status = std::system(cmd.c_str());
  b.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  b.out = e2e::ReadText(log);
  return b;
}

TEST(SampleCheck, ScriptsNamingWhatTheSampleLacksFailTheBuild) {
  char tmpl[] = "/tmp/varrow-mksample-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  ASSERT_EQ(std::system(("cp -r '" + Source() + "/tools/sample' '" + dir + "/src'").c_str()), 0);

  // The committed sample builds.
  Build b = MakeSample(dir + "/src", dir + "/out");
  ASSERT_EQ(b.code, 0) << b.out;
  EXPECT_EQ(b.out.find("mksample:"), std::string::npos) << b.out;

  {
    std::ofstream scn(dir + "/src/scripts/sample.txt", std::ios::trunc);
    scn << "        OP 11 \"bg999\"\n"
           "        OP 17 1 \"ch999_00\" 2\n"
           "        OP 25 \"chf999_00\"\n"
           "        OP 25 \"4\"              ; face table row 4 is held\n"
           "        OP 41 \"mv999\"\n"
           "        OP 71 \"clip99\"\n"
           "        OP 77 9\n"
           "        OP 11 \"bg001\"          ; held\n"
           "        ENDSCN\n";
    std::ofstream prg(dir + "/src/scripts/start.txt", std::ios::trunc);
    prg << "        BLOCK\n        SCENARIO \"nosuch\"\n        END\n        GOTO \"NoProgram\"\n";
  }
  b = MakeSample(dir + "/src", dir + "/out2");
  EXPECT_EQ(b.code, 1) << b.out;
  for (const char* named : {"script sample.scn names data\\data.vlt bg\\bg999.png",
                            "script sample.scn names data\\data.vlt chara\\ch999_00.png",
                            "script sample.scn names data\\data.vlt face\\chf999_00.png",
                            "script sample.scn names data\\movie\\mv999.mpg",
                            "script sample.scn names data\\data.vlt clip\\clip99.png",
                            "script sample.scn sets a next stage 9 that does not exist",
                            "script start.bin names data\\script.vlt nosuch.scn",
                            "script start.bin names data\\script.vlt NoProgram.bin"})
    EXPECT_NE(b.out.find(named), std::string::npos) << named << "\n" << b.out;
  EXPECT_EQ(b.out.find("bg001"), std::string::npos) << b.out;
  EXPECT_EQ(b.out.find("chf100_00"), std::string::npos) << b.out;
  e2e::RemoveTree(dir);
}

// A battle's field is made of the meshes of its hex's tile type: the
// sample holds them for every tile type a stage map can give a hex.
TEST(SampleCheck, EveryTileTypeHasItsBattleField) {
  std::vector<std::string> missing;
  for (uint32_t tile = 0; tile < 10; ++tile)
    for (uint32_t part = 0; part < battle::TilePartCount(tile); ++part) {
      char member[16];
      battle::TileMember(tile, part, member);
      if (e2e::ReadMember(e2e::SampleDir() + "/data/quorvel.vlt", member).empty()) missing.push_back(member);
    }
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing, the first " << missing.front();
}

}  // namespace
