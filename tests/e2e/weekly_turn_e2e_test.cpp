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
#include "tests/kit/stage_table_writer.h"

namespace {

constexpr size_t kGameDataAt = 28 + 1452;  // header and interpreter state before the campaign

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

// The sample's save slot 0, its campaign changed by edit, as slot 0 of
// the installation.
template <class Edit>
bool WriteSave(const std::string& dir, Edit edit) {
  std::ifstream in(e2e::SampleDir() + "/save/user00", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < kGameDataAt + sizeof(GameData)) return false;
  GameData d;
  std::memcpy(&d, bytes.data() + kGameDataAt, sizeof d);
  edit(d);
  std::memcpy(bytes.data() + kGameDataAt, &d, sizeof d);
  if (std::system(("mkdir -p '" + dir + "/save'").c_str()) != 0) return false;
  std::ofstream out(dir + "/save/user00", std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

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
  ASSERT_TRUE(WriteSave(dir, [](GameData& d) {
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

TEST(WeeklyTurn, AStageOpensAndTheFirstWeekRuns) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  kit::StageTableWriter t = Table();
  t.WeekLimit(10);
  ASSERT_TRUE(e2e::ReplaceMember(dir + "/data/setting.vlt", "csv\\stg1a.csv", t.Member()));
  ASSERT_TRUE(WriteSave(dir, [](GameData& d) {
    d.stage = 0;
    d.mapState.phase = 1;  // the opening
    d.mapState.subStep = 0;
  }));
  {
    std::ofstream ev(dir + "/.run/events.txt");
    // Pages of the opening and the briefing; the movement notice.
    for (int f = 40; f < 900; f += 30) ev << f << " key down 0x39\n" << f + 2 << " key up 0x39\n";
  }
  const std::string dump = dir + "/.run/gamedata.bin", map = dir + "/.run/map.png";
  const e2e::RunResult r = e2e::RunDriver(
      dir, "--load 0 --scene 8 --frames 1000 --events .run/events.txt --dump 8:" + dump + " --capture 990:" + map);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::vector<uint8_t> d = ReadFile(dump);
  ASSERT_EQ(d.size(), sizeof(GameData));
  GameData g;
  std::memcpy(&g, d.data(), sizeof g);
  EXPECT_EQ(g.mapState.phase, 5) << "setting moves in the first week";
  EXPECT_EQ(g.mapState.week, 0);
  EXPECT_EQ(g.mapState.startX, 3);
  EXPECT_EQ(g.mapState.startY, 4);
  for (const UnitRecord& u : g.ownUnits)
    if (u.absent != 1) {
      EXPECT_EQ(u.hexX, 3);
      EXPECT_EQ(u.hexY, 4);
    }
  Frame f;
  ASSERT_TRUE(e2e::ReadRgb(map, f.rgb, f.w, f.h));
  // The map faded in: the hexes' tile colour over the grid.
  EXPECT_GT(f.Count(112, 36, 660, 560, 0x206070, 8), 20000u) << std::hex << f.At(150, 60);
}

}  // namespace
