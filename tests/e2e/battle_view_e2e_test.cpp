// The battle's 3D field and exchange window in the real game: the
// "exchange" preset (one fleet against one on the seven-part tile) played
// through the tour into its first exchange, captured and checked on the
// sample's placeholder pictures and the side colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"

namespace {

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fputs(text.c_str(), f);
  return std::fclose(f) == 0;
}

int R(uint32_t c) { return int(c >> 16 & 0xFF); }
int G(uint32_t c) { return int(c >> 8 & 0xFF); }
int B(uint32_t c) { return int(c & 0xFF); }

// Lit ship pixels of a side in the box around the screen centre: the own
// side colour (0.3, 0.3, 0.9) keeps red and green level under a far larger
// blue, the enemy's (0.9, 0.3, 0.3) the mirror.
int ShipPixels(const e2e::Picture& p, bool own) {
  int n = 0;
  for (int y = 255; y < 345; ++y)
    for (int x = 355; x < 445; ++x) {
      const uint32_t c = p.At(x, y);
      if (own) n += std::abs(R(c) - G(c)) < 20 && B(c) > 2 * R(c) + 30 && B(c) > 70;
      else n += std::abs(G(c) - B(c)) < 20 && R(c) > 2 * G(c) + 30 && R(c) > 70;
    }
  return n;
}

int Differ(const e2e::Picture& a, const e2e::Picture& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

// The explosion sheets' cells: the sample fills them with 0x60C0FF (a shot)
// and 0xFFA040 (a sinking).
int ExplosionPixels(const e2e::Picture& p) {
  int n = 0;
  for (int y = 130; y < 440; ++y)
    for (int x = 20; x < 780; ++x) {
      const uint32_t c = p.At(x, y);
      n += (std::abs(R(c) - 0x60) < 20 && std::abs(G(c) - 0xC0) < 20 && B(c) > 235) ||
           (R(c) > 235 && std::abs(G(c) - 0xA0) < 20 && std::abs(B(c) - 0x40) < 20);
    }
  return n;
}

struct Capture {
  int frame;
  e2e::Picture pic;
};

// Runs the preset with the events and captures every `step` frames of each
// [first, last] range; false (with a failure) when the run or a capture fails.
bool RunPreset(const std::string& dir, const std::string& events, int frames, std::vector<std::vector<int>> ranges,
         std::vector<Capture>& out) {
  std::string args = "--load battles/exchange.sav --scene 9 --frames " + std::to_string(frames);
  if (!events.empty()) {
    EXPECT_TRUE(WriteText(dir + "/keys.txt", events));
    args += " --events keys.txt";
  }
  std::vector<int> list;
  for (const auto& r : ranges)
    for (int f = r[0]; f <= r[1]; f += r[2]) list.push_back(f);
  for (int f : list) args += " --capture " + std::to_string(f) + ":c" + std::to_string(f) + ".png";
  const e2e::RunResult r = e2e::RunDriver(dir, args);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  if (r.exitCode != 0) return false;
  for (int f : list) {
    Capture c{f, {}};
    if (!c.pic.Read(dir + "/c" + std::to_string(f) + ".png") || c.pic.w != 800) {
      ADD_FAILURE() << "capture " << f;
      return false;
    }
    out.push_back(std::move(c));
  }
  return true;
}

const e2e::Picture* At(const std::vector<Capture>& caps, int frame) {
  for (const Capture& c : caps)
    if (c.frame == frame) return &c.pic;
  return nullptr;
}

// The exchange view's ship places (layout 0: both preset fleets keep stance 0).
struct Place {
  int x, y;
};
const Place kSlotPlaces[12] = {{580, 339}, {550, 275}, {520, 211}, {708, 339}, {678, 275}, {648, 211},
                               {280, 339}, {250, 275}, {220, 211}, {152, 339}, {122, 275}, {92, 211}};

}  // namespace

TEST(BattleView, TourOpeningAndTurnsOfTheFirstExchange) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  std::vector<Capture> caps;
  ASSERT_TRUE(RunPreset(dir, "", 1480, {{100, 340, 20}, {1230, 1275, 1}, {1276, 1480, 2}}, caps));

  // The tour follows each unit: its ship models stand at the screen centre.
  int own = 0, enemy = 0;
  for (int f = 100; f <= 340; f += 20) {
    own = std::max(own, ShipPixels(*At(caps, f), true));
    enemy = std::max(enemy, ShipPixels(*At(caps, f), false));
  }
  EXPECT_GE(own, 15);
  EXPECT_GE(enemy, 15);

  // The opening: at its frame 10 a band some 566 wide and 12 high around
  // y = 302 (sy about 0.025), at frame 20 the whole 800 x 480 window.
  const e2e::Picture& before = *At(caps, 1230);
  // The field's centre animates, so the band is measured beside it.
  int tenth = -1;
  for (int f = 1231; f <= 1265 && tenth < 0; ++f) {
    const e2e::Picture& p = *At(caps, f);
    const int width = Differ(p, before, 0, 302, 800, 303);
    const int rows = Differ(p, before, 250, 280, 251, 330);
    if (width > 540 && width < 600 && rows >= 6 && rows <= 16) tenth = f;
  }
  ASSERT_GT(tenth, 0) << "no thin band at the window's opening";
  const e2e::Picture& full = *At(caps, tenth + 10);
  EXPECT_GT(Differ(full, before, 0, 124, 800, 126), 600);
  EXPECT_GT(Differ(full, before, 0, 590, 800, 592), 600);
  EXPECT_EQ(Differ(full, before, 0, 110, 800, 118), 0);  // nothing above its top edge (122)
  EXPECT_LT(Differ(*At(caps, tenth - 2), before, 0, 302, 800, 303), 500);

  // The turns: the twelve ship frames at their layout places (below their
  // icons), an explosion cell and a damage number.
  const e2e::Picture& turn = *At(caps, tenth + 14);
  for (const Place& s : kSlotPlaces) EXPECT_GT(Differ(turn, before, s.x - 40, s.y + 12, s.x + 40, s.y + 24), 300) << s.x;
  bool blast = false, number = false;
  for (int f = 1276; f <= 1480; f += 2) {
    const e2e::Picture& p = *At(caps, f);
    if (ExplosionPixels(p) < 20) continue;
    blast = true;
    // A damage digit: white ink where a ship's number stands (its base is
    // 30 beyond the frames' on both sides, 12 lower; the ones digit 18 on).
    for (int k = 0; k < 12 && !number; ++k) {
      const int nx = kSlotPlaces[k].x + 30 + 18, ny = kSlotPlaces[k].y + 12;
      int ink = 0;
      for (int y = ny - 12; y < ny + 12; ++y)
        for (int x = nx - 2; x < nx + 8; ++x) ink += R(p.At(x, y)) > 230 && G(p.At(x, y)) > 230 && B(p.At(x, y)) > 230;
      number = ink >= 4;
    }
  }
  EXPECT_TRUE(blast);
  EXPECT_TRUE(number);
  e2e::RemoveTree(dir);
}

TEST(BattleView, SpaceHoldsTheExchangeAndDownLightsStanceOne) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  std::vector<Capture> caps;
  const std::string keys =
      "1290 key down 0x39\n1291 key up 0x39\n1500 key down 0x39\n1501 key up 0x39\n1520 key down 0xD0\n1521 key up "
      "0xD0\n";
  ASSERT_TRUE(RunPreset(dir, keys, 1530, {{1270, 1288, 2}, {1300, 1496, 4}, {1510, 1516, 2}, {1528, 1528, 1}}, caps));
  // The hold sign (204 x 62 around (400, 270)): its left edge is lighter
  // than the field beside it. Its alpha pulses, so take the peak.
  auto edge = [](const e2e::Picture& p) {
    int n = 0;
    for (int y = 242; y < 298; ++y) n += R(p.At(298, y)) > R(p.At(296, y)) + 0x30;
    return n;
  };
  int before = 0, held = 0, after = 0;
  for (int f = 1270; f <= 1288; f += 2) before = std::max(before, edge(*At(caps, f)));
  for (int f = 1300; f <= 1496; f += 4) held = std::max(held, edge(*At(caps, f)));
  for (int f = 1510; f <= 1516; f += 2) after = std::max(after, edge(*At(caps, f)));
  EXPECT_LT(before, 10);
  EXPECT_GE(held, 45);
  EXPECT_LT(after, 10);
  // Down lights stance button 1 (the placeholder's lit look differs in its
  // number); button 0 keeps the cursor.
  const e2e::Picture& unlit = *At(caps, 1510);
  const e2e::Picture& lit = *At(caps, 1528);
  EXPECT_GE(Differ(lit, unlit, 618, 480, 656, 500), 20);
  EXPECT_EQ(Differ(lit, unlit, 618, 440, 656, 460), 0);
  e2e::RemoveTree(dir);
}
