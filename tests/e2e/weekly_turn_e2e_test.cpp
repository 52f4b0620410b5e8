// The weekly turn in the real game on the sample installation, as the
// headless driver runs it from a save of the sample's campaign set to a
// phase: a stage opening up to the movement notice and the first moves,
// and a week end with the week limit reached, which ends on the game-over
// picture. The stage tables are the test's own (the sample's may change).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/game_data.h"
#include "tests/e2e/e2e_util.h"
#include "tests/e2e/stage_save.h"
#include "tests/kit/stage_table_writer.h"

namespace {

struct Frame {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  uint32_t At(int x, int y) const {
    const size_t i = (size_t(y) * w + size_t(x)) * 3;
    return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
  }
  uint32_t Count(int x0, int y0, int x1, int y1, uint32_t colour, int tolerance) const {
    uint32_t n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t c = At(x, y);
        bool near = true;
        for (int s = 0; s < 24; s += 8) {
          const int d = int((c >> s) & 0xFF) - int((colour >> s) & 0xFF);
          near = near && d <= tolerance && d >= -tolerance;
        }
        n += near;
      }
    return n;
  }
};

kit::StageTableWriter Table() {
  kit::StageTableWriter t;
  t.Title("週間試験").WeekLimit(3).GoalWeek(50).AllTiles(4).PlayerStart("E03");
  return t;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}



TEST(WeeklyTurn, AWeekEndAtTheWeekLimitEndsOnTheGameOverPicture) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(e2e::ReplaceMember(dir + "/data/setting.vlt", "csv\\stg1a.csv", Table().Member()));
  ASSERT_TRUE(e2e::WriteStageSave(dir, nullptr, [](GameData& d) {
    d.stage = 0;
    d.mapState.phase = 10;  // the week end
    d.mapState.subStep = 0;
    d.mapState.week = 2;    // becomes 3: the limit
    d.mapState.outcome = 0;
  }));
  {
    std::ofstream ev(dir + "/.run/events.txt");
    // Read the game-over program's page.
    for (int f = 150; f <= 240; f += 15) ev << f << " key down 0x1C\n" << f + 2 << " key up 0x1C\n";
  }
  const std::string dump = dir + "/.run/gamedata.bin", pic = dir + "/.run/over.png";
  const e2e::RunResult r = e2e::RunDriver(
      dir, "--load 0 --scene 8 --frames 340 --events .run/events.txt --dump 8:" + dump + " --capture 330:" + pic);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::vector<uint8_t> d = ReadFile(dump);
  ASSERT_EQ(d.size(), sizeof(GameData));
  GameData g;
  std::memcpy(&g, d.data(), sizeof g);
  EXPECT_EQ(g.mapState.week, 3);
  EXPECT_EQ(g.mapState.phase, 12) << "game over";
  EXPECT_NE(r.out.find(" scene 10\n"), std::string::npos) << r.out;
  Frame f;
  ASSERT_TRUE(e2e::ReadRgb(pic, f.rgb, f.w, f.h));
  ASSERT_EQ(f.w, 800u);
  // The game-over picture: its dark red field and its white label.
  EXPECT_GT(f.Count(60, 60, 740, 240, 0x200808, 12), 50000u) << std::hex << f.At(100, 100) << r.out;
}

TEST(WeeklyTurn, AStageOpensThroughTheBriefingToTheFleetOrganisation) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  kit::StageTableWriter t = Table();
  t.WeekLimit(10);
  ASSERT_TRUE(e2e::ReplaceMember(dir + "/data/setting.vlt", "csv\\stg1a.csv", t.Member()));
  ASSERT_TRUE(e2e::WriteStageSave(dir, nullptr, [](GameData& d) {
    d.stage = 0;
    d.mapState.phase = 1;  // the opening
    d.mapState.subStep = 0;
  }));
  {
    std::ofstream ev(dir + "/.run/events.txt");
    // The opening's page and the briefing's page, each with its last wait,
    // counted from the program's start; the organiser after the briefing.
    ev << "after script STOpening.bin\n200 key down 0x39\n201 key up 0x39\n230 key down 0x39\n231 key up 0x39\n"
          "after script STMission.bin\n180 key down 0x39\n181 key up 0x39\n210 key down 0x39\n211 key up 0x39\n"
          "after script-end STMission.bin\n150 capture .run/fleet.png\n";
  }
  const std::string dump = dir + "/.run/gamedata.bin", fleet = dir + "/.run/fleet.png";
  const e2e::RunResult r =
      e2e::RunDriver(dir, "--load 0 --scene 8 --frames 1200 --events .run/events.txt --dump 8:" + dump);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::vector<uint8_t> d = ReadFile(dump);
  ASSERT_EQ(d.size(), sizeof(GameData));
  GameData g;
  std::memcpy(&g, d.data(), sizeof g);
  EXPECT_EQ(g.mapState.phase, 1);
  EXPECT_EQ(g.mapState.subStep, 83) << "the fleet organisation, after the briefing";
  EXPECT_EQ(g.mapState.startX, 3) << "the stage table was read";
  EXPECT_EQ(g.mapState.startY, 4);
  Frame f;
  ASSERT_TRUE(e2e::ReadRgb(fleet, f.rgb, f.w, f.h));
  // The organiser's screen has faded in over the black.
  EXPECT_LT(f.Count(0, 0, 800, 600, 0x000000, 0), 400000u);
}

// Cell geometry of the map: odd columns half a hex lower.
int Left(int x) { return 112 + 46 * x; }
int Top(int x, int y) { return 36 + 45 * y + (x % 2 ? 22 : 0); }

TEST(WeeklyTurn, AMoveOntoAnEnemyHexLeadsToTheEncounterNotice) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  kit::StageTableWriter t = Table();
  t.WeekLimit(10);
  kit::StageEnemy e;
  e.name = "敵";
  e.modes[0] = "st";
  e.start = "E04";  // (4, 4), next to the start (3, 4)
  e.ships = {{100, "0", 0, "艦"}};
  t.Enemy(0, e);
  ASSERT_TRUE(e2e::ReplaceMember(dir + "/data/setting.vlt", "csv\\stg1a.csv", t.Member()));
  // Past the opening: the map start of the first week.
  ASSERT_TRUE(e2e::WriteStageSave(dir, &t, [](GameData& d) {
    d.stage = 0;
    d.mapState.phase = 3;
    d.mapState.subStep = 0;
    for (UnitRecord& u : d.ownUnits) {
      u.hexX = u.targetX = 3;
      u.hexY = u.targetY = 4;
      u.lastLink = 0;
    }
  }));
  {
    std::ofstream ev(dir + "/.run/events.txt");
    for (int f = 100; f <= 250; f += 15) ev << f << " key down 0x39\n" << f + 1 << " key up 0x39\n";  // the notice
    const int at = 300;
    ev << at << " mouse move " << Left(4) + 30 << " " << Top(4, 4) + 20 << "\n"
       << at + 10 << " mouse down 0\n" << at + 12 << " mouse up 0\n"
       << at + 20 << " mouse move 790 590\n"
       << at + 40 << " key down 0x1C\n" << at + 42 << " key up 0x1C\n"  // the move button
       << at + 100 << " mouse move 316 339\n" << at + 102 << " mouse down 0\n" << at + 104 << " mouse up 0\n"  // yes
       << at + 106 << " mouse move 790 590\n";
  }
  const std::string dump = dir + "/.run/gamedata.bin";
  const e2e::RunResult r = e2e::RunDriver(dir, "--load 0 --scene 8 --frames 600 --events .run/events.txt --dump 8:" +
                                                   dump + " --capture 330:.run/route.png --capture 590:.run/notice.png");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::vector<uint8_t> d = ReadFile(dump);
  ASSERT_EQ(d.size(), sizeof(GameData));
  GameData g;
  std::memcpy(&g, d.data(), sizeof g);
  EXPECT_EQ(g.mapState.phase, 6) << "the encounters";
  EXPECT_EQ(g.mapState.cursorX, 4);
  EXPECT_EQ(g.mapState.cursorY, 4);
  EXPECT_EQ(g.mapState.subStep, 13) << "the notice waits";
  bool moved = false;
  for (const UnitRecord& u : g.ownUnits) moved |= u.absent != 1 && u.hexX == 4 && u.hexY == 4;
  EXPECT_TRUE(moved);
}

}  // namespace
