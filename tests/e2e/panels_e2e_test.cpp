// The campaign panels on the sample's save slot 0 (stage 1a at its port
// call) through the headless driver: the trade (greeting, sell, the first
// row, the board, one next-row move, accept, leave), then keypad 1, F3,
// a drag of slot 0's ship onto slot 4, confirm and yes; slot 1 must hold
// the result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "panels/save_slot.h"
#include "tests/e2e/e2e_util.h"

namespace {

struct Frame {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  bool Yellow(int x, int y) const {
    const uint32_t c = At(x, y);
    return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 180 && (c & 0xFF) < 140;
  }
  size_t Colours(int x0, int y0, int x1, int y1) const {
    std::vector<uint32_t> seen;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t c = At(x, y);
        bool known = false;
        for (uint32_t s : seen) known = known || s == c;
        if (!known && seen.size() < 64) seen.push_back(c);
      }
    return seen.size();
  }
};

std::unique_ptr<SaveRecord> ReadSlot(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto r = std::make_unique<SaveRecord>();
  if (!ParseSaveRecord(bytes.data(), bytes.size(), *r)) return nullptr;
  return r;
}

const char* const kEvents =
    "10 mouse move 790 590\n"
    "200 key down 0x1C\n201 key up 0x1C\n215 key down 0x1C\n216 key up 0x1C\n"  // the greeting
    "250 mouse move 49 62\n252 mouse down 0\n254 mouse up 0\n256 mouse move 790 590\n"  // sell
    "340 mouse move 400 95\n342 mouse down 0\n344 mouse up 0\n346 mouse move 790 590\n"  // the first row
    "380 key down 0x1C\n381 key up 0x1C\n395 key down 0x1C\n396 key up 0x1C\n"
    "460 mouse move 404 357\n462 mouse down 0\n464 mouse up 0\n466 mouse move 790 590\n"  // next row
    "540 key down 0x1C\n541 key up 0x1C\n555 key down 0x1C\n556 key up 0x1C\n"
    "600 mouse move 617 310\n602 mouse down 0\n604 mouse up 0\n606 mouse move 790 590\n"  // accept
    "660 key down 0x1C\n661 key up 0x1C\n675 key down 0x1C\n676 key up 0x1C\n"
    "760 mouse move 49 144\n762 mouse down 0\n764 mouse up 0\n766 mouse move 790 590\n"  // leave
    "820 key down 0x1C\n821 key up 0x1C\n835 key down 0x1C\n836 key up 0x1C\n"
    // The week's event (an officer of the player's unit, whose page and
    // its last wait are read with Space), counted from the program's start.
    "after script STChara.bin\n"
    "240 key down 0x39\n242 key up 0x39\n270 key down 0x39\n272 key up 0x39\n"
    // After it: the week end and the next week's movement notice, read
    // with Space, then the unit organisation, counted from its end.
    "after script-end STChara.bin\n"
    "170 key down 0x39\n172 key up 0x39\n"
    "230 key down 0x4F\n232 key up 0x4F\n"  // keypad 1: unit 0
    "250 key down 0x3D\n252 key up 0x3D\n"  // F3
    "300 capture .run/org.png\n"
    "310 mouse move 366 339\n314 mouse down 0\n318 mouse move 420 300\n322 mouse move 464 275\n326 mouse up 0\n"
    "330 mouse move 790 590\n"
    "340 mouse move 615 508\n342 mouse down 0\n344 mouse up 0\n"  // confirm
    "410 mouse move 316 339\n412 mouse down 0\n414 mouse up 0\n";  // yes

TEST(CampaignPanels, TradeAndUnitOrganisationFromTheSampleSave) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  // The fresh copy starts without a save folder: slot 0 comes from the sample as built.
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "/save' && cp '" + e2e::SampleDir() + "/save/user00' '" + dir +
                         "/save/'").c_str()),
            0);
  std::ofstream(dir + "/.run/events.txt") << kEvents;
  const std::string board = dir + "/.run/board.png", lamps = dir + "/.run/lamps.png", org = dir + "/.run/org.png";
  const std::string dump = dir + "/.run/gamedata.bin";
  e2e::RunResult r = e2e::RunDriver(dir, "--load 0 --scene 8 --frames 1800 --events .run/events.txt --save 1 --dump 8:" +
                                             dump + " --capture 450:" + board + " --capture 580:" + lamps);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(e2e::FileSize(dump), 345140);

  auto before = ReadSlot(dir + "/save/user00");
  auto after = ReadSlot(dir + "/save/user01");
  ASSERT_TRUE(before && after);
  const GameData& a = before->game;
  const GameData& b = after->game;
  // Kind 0 is the first row of the sell list; one next-row move: rung (1, 0).
  EXPECT_EQ(b.items[0], a.items[0] - 1);
  EXPECT_EQ(b.itemsWeekStart[0], a.itemsWeekStart[0] - 1);
  const uint32_t price = a.merchants[0].sell[0][1][0].price;
  EXPECT_GT(price, 0u);
  EXPECT_EQ(b.funds, a.funds + int32_t(price));
  EXPECT_EQ(b.trades, a.trades + 1);
  EXPECT_EQ(after->script.vars[10], before->script.vars[10] - 1) << "one next-row move";
  EXPECT_EQ(b.ownUnits[0].ships[0], a.ownUnits[0].ships[4]);
  EXPECT_EQ(b.ownUnits[0].ships[4], a.ownUnits[0].ships[0]);
  for (int s : {1, 2, 3, 5}) EXPECT_EQ(b.ownUnits[0].ships[s], a.ownUnits[0].ships[s]);
  // The port call ran once; the week went on to the next week's moves.
  EXPECT_EQ(b.mapState.phase, 5);
  EXPECT_EQ(b.mapState.week, a.mapState.week + 1);

  Frame f;
  ASSERT_TRUE(e2e::ReadRgb(board, f.rgb, f.w, f.h));
  for (int x : {293, 364, 436, 505}) EXPECT_TRUE(f.Yellow(x, 306)) << "lamp at " << x;
  EXPECT_GT(f.Colours(560, 140, 790, 180), 8u) << "the card with its price";
  EXPECT_GT(f.Colours(110, 200, 690, 420), 8u) << "the board";
  Frame l;
  ASSERT_TRUE(e2e::ReadRgb(lamps, l.rgb, l.w, l.h));
  EXPECT_FALSE(l.Yellow(505, 306)) << "lamp 3 is gone after the first move";
  for (int x : {293, 364, 436}) EXPECT_TRUE(l.Yellow(x, 306)) << "lamp at " << x;
  Frame o;
  ASSERT_TRUE(e2e::ReadRgb(org, o.rgb, o.w, o.h));
  // Six slots with class pictures and gauges, and the status panel with its class picture.
  const int slots[6][2] = {{366, 339}, {336, 275}, {306, 211}, {494, 339}, {464, 275}, {434, 211}};
  for (const auto& s : slots) EXPECT_GT(o.Colours(s[0] - 45, s[1] - 50, s[0] + 45, s[1] + 10), 4u);
  EXPECT_GE(o.Colours(330, 448, 520, 570), 2u) << "the status panel's class picture: its fill and label";
  EXPECT_GT(o.Colours(20, 445, 320, 575), 8u) << "the status panel";
  e2e::RemoveTree(dir);
}

}  // namespace

namespace {

TEST(CampaignPanels, DriverRefusesBadSlotOptions) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  struct Case {
    const char* args;
    int code;
  };
  const Case cases[] = {
      {"--load 5 --frames 2", 2},           // no such slot file
      {"--load .run/missing --frames 2", 2},
      {"--save 64 --frames 2", 2},
      {"--dump 8 --frames 2", 2},
      {"--dump 99:x.bin --frames 2", 2},
      {"--frames 3 --save 2 --dump 1:.run/d.bin", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(e2e::RunDriver(dir, c.args).exitCode, c.code);
  }
  EXPECT_EQ(e2e::FileSize(dir + "/save/user02"), 346624);
  EXPECT_EQ(e2e::FileSize(dir + "/.run/d.bin"), 345140) << "written when the run leaves scene 1";
  // A slot file given by path loads; the written slot is sound.
  EXPECT_EQ(e2e::RunDriver(dir, "--load save/user02 --frames 2").exitCode, 0);
  EXPECT_EQ(e2e::RunDriver(dir, "--load 2 --frames 2").exitCode, 0);
  e2e::RemoveTree(dir);
}

}  // namespace
