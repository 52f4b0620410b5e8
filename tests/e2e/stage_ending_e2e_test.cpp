// Each operation's end on the sample installation, through the headless
// driver from the sample's save set to the stage ending: "STEnding.bin"
// names the operation that follows (stage 1a leads to 2a, each a route to
// its next), and the save scene follows; after the last operations the
// campaign's ending follows instead.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/game_data.h"
#include "tests/e2e/e2e_util.h"
#include "tests/e2e/stage_save.h"

namespace {

TEST(StageEnding, EachOperationNamesTheNextAndTheSaveSceneFollows) {
  const struct {
    uint8_t stage, next;
    int scene;
  } cases[] = {{0, 1, 6}, {1, 3, 6}, {2, 4, 6}, {3, 5, 6}, {4, 6, 6}, {5, 5, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    const std::string dir = e2e::FreshInstallation();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(e2e::WriteStageSave(dir, nullptr, [&](GameData& d) {
      d.stage = c.stage;
      d.nextStage = 0;
      d.mapState.phase = 2;  // the stage ending
      d.mapState.subStep = 0;
    }));
    {
      // Both pages of the operation's end, each with its last wait.
      std::ofstream ev(dir + "/.run/events.txt");
      ev << "after script STEnding.bin\n";
      for (int f = 240; f <= 480; f += 30) ev << f << " key down 0x39\n" << f + 2 << " key up 0x39\n";
    }
    const std::string dump = dir + "/.run/gamedata.bin";
    const e2e::RunResult r =
        e2e::RunDriver(dir, "--load 0 --scene 8 --frames 620 --events .run/events.txt --dump 8:" + dump);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find(" scene " + std::to_string(c.scene) + "\n"), std::string::npos) << r.out;
    std::ifstream in(dump, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), sizeof(GameData));
    GameData g;
    std::memcpy(&g, bytes.data(), sizeof g);
    EXPECT_EQ(g.stage, c.next);
    EXPECT_EQ(g.mapState.phase, 0) << "a new stage is due";
    e2e::RemoveTree(dir);
  }
}

}  // namespace
