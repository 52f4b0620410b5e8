// The item-use window end to end from the sample's save slot: the port
// call left at once, the week's pages read into the next movement phase,
// then F7: the window over bg101 with the held items' rows, a pick of the
// first row, yes, "STResult.bin" read, the list with one row fewer, the
// close button; the dumped campaign holds one item fewer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/game_data.h"
#include "tests/e2e/e2e_util.h"

namespace {

struct Shot {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  uint32_t At(int x, int y) const {
    const size_t i = (size_t(y) * w + size_t(x)) * 3;
    return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
  }
};

bool Near(uint32_t a, uint32_t b, int tolerance = 8) {
  for (int s = 0; s < 24; s += 8) {
    const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

std::string Events() {
  std::string e =
      "10 mouse move 790 590\n"
      "200 key down 0x1C\n201 key up 0x1C\n215 key down 0x1C\n216 key up 0x1C\n"  // the greeting
      "260 mouse move 49 144\n262 mouse down 0\n264 mouse up 0\n266 mouse move 790 590\n"  // leave
      "320 key down 0x1C\n321 key up 0x1C\n335 key down 0x1C\n336 key up 0x1C\n";
  // The week's event (an officer of the player's unit): its page and its
  // last wait, counted from the program's start.
  e += "after script STChara.bin\n"
       "240 key down 0x39\n242 key up 0x39\n270 key down 0x39\n272 key up 0x39\n";
  // From its end: the week end and the movement notice, then the window.
  e += "after script-end STChara.bin\n"
       "170 key down 0x39\n172 key up 0x39\n"
       "230 key down 0x41\n232 key up 0x41\n"                                            // F7
       "330 capture .run/open.png\n"
       "340 mouse move 400 140\n342 mouse down 0\n344 mouse up 0\n346 mouse move 790 590\n"  // the first row
       "400 key down 0x1C\n401 key up 0x1C\n"                                            // yes
       "470 key down 0x1C\n471 key up 0x1C\n485 key down 0x1C\n486 key up 0x1C\n"        // the result page
       "560 capture .run/back.png\n"
       "570 mouse move 49 62\n572 mouse down 0\n574 mouse up 0\n576 mouse move 790 590\n"  // close
       "710 capture .run/after.png\n";
  return e;
}

TEST(ItemUseE2e, F7DuringMovementUsesAnItemAndCloses) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "/save' && cp '" + e2e::SampleDir() + "/save/user00' '" + dir +
                         "/save/'").c_str()),
            0);
  std::ofstream(dir + "/.run/events.txt") << Events();
  const std::string open = dir + "/.run/open.png", back = dir + "/.run/back.png", after = dir + "/.run/after.png";
  const std::string dump = dir + "/.run/gamedata.bin";
  const e2e::RunResult r = e2e::RunDriver(dir, "--load 0 --scene 8 --frames 1600 --events .run/events.txt --dump 8:" + dump);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Shot a, b, c;
  ASSERT_TRUE(e2e::ReadRgb(open, a.rgb, a.w, a.h));
  ASSERT_TRUE(e2e::ReadRgb(back, b.rgb, b.w, b.h));
  ASSERT_TRUE(e2e::ReadRgb(after, c.rgb, c.w, c.h));
  // bg101's fill beside the list, and the rows of the held items.
  EXPECT_TRUE(Near(a.At(700, 300), 0x182830)) << std::hex << a.At(700, 300);
  EXPECT_FALSE(Near(a.At(400, 150), 0x182830));
  EXPECT_FALSE(Near(a.At(400, 400), 0x182830));
  // Back at the list after the result: still over bg101.
  EXPECT_TRUE(Near(b.At(700, 300), 0x182830));
  // Closed: the map again.
  EXPECT_FALSE(Near(c.At(700, 300), 0x182830));

  std::ifstream in(dump, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), sizeof(GameData));
  const GameData& d = *reinterpret_cast<const GameData*>(bytes.data());
  EXPECT_EQ(d.items[0], 2u);  // the sample save holds three
  EXPECT_EQ(d.items[1], 2u);
  EXPECT_EQ(d.mapState.phase, 5);
}

}  // namespace
