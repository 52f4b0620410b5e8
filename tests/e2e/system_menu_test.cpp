// The system menu driven with the mouse through the headless driver: on
// the title's main menu (the opening movie forbids the system menu), open
// it at the top edge, switch a setting, quit and confirm.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"

namespace {

TEST(SystemMenu, OpenSwitchASettingQuitAndConfirm) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  {
    std::ofstream ev(dir + "/.run/events.txt");
    ev << "300 key down 0x1C\n"      // the prompt: on to the main menu
          "302 key up 0x1C\n"
          "500 mouse move 400 0\n"    // the top edge opens the menu
          "530 mouse move 413 62\n"   // setting 1 (skip read messages)
          "535 mouse down 0\n"
          "537 mouse up 0\n"
          "570 mouse move 89 28\n"    // quit
          "575 mouse down 0\n"
          "577 mouse up 0\n"
          "630 mouse move 317 338\n"  // yes
          "635 mouse down 0\n"
          "637 mouse up 0\n";
  }
  std::string before = dir + "/.run/before.png", open = dir + "/.run/open.png", late = dir + "/.run/late.png";
  e2e::RunResult r = e2e::RunDriver(dir, "--frames 1500 --events .run/events.txt --capture 495:" + before +
                                             " --capture 525:" + open + " --capture 1100:" + late);
  // The game ended by itself long before frame 1100: that capture was not
  // written, which the driver reports with its exit code.
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_NE(r.out.find("frame 1100 was not shown"), std::string::npos) << r.out;
  EXPECT_EQ(e2e::FileSize(late), -1);

  // "system" holds the defaults with setting 1 switched on.
  std::string sys = e2e::ReadText(dir + "/save/system");
  ASSERT_EQ(sys.size(), 20u);
  int32_t v[5];
  std::memcpy(v, sys.data(), sizeof v);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 1);
  EXPECT_EQ(v[3], 1);
  EXPECT_EQ(v[4], -1);

  // With the menu open the bar covers the top of the screen; below it the
  // scene shows through, dimmed, as it was before the menu opened.
  std::vector<uint8_t> rgb, under;
  uint32_t w = 0, h = 0, uw = 0, uh = 0;
  ASSERT_TRUE(e2e::ReadRgb(open, rgb, w, h));
  ASSERT_TRUE(e2e::ReadRgb(before, under, uw, uh));
  ASSERT_EQ(w, 800u);
  ASSERT_EQ(h, 600u);
  ASSERT_EQ(uw, w);
  ASSERT_EQ(uh, h);
  auto at = [&](const std::vector<uint8_t>& px, int x, int y) {
    const uint8_t* p = &px[(size_t(y) * w + size_t(x)) * 3];
    return int(p[0]) << 16 | int(p[1]) << 8 | p[2];
  };
  int barLit = 0;
  for (int x = 0; x < 800; x += 10) barLit += at(rgb, x, 5) != at(under, x, 5);
  EXPECT_GT(barLit, 60);
  for (auto [x, y] : {std::pair{700, 300}, {10, 590}, {100, 450}}) {
    for (int shift : {16, 8, 0}) {
      const int now = at(rgb, x, y) >> shift & 0xFF, was = at(under, x, y) >> shift & 0xFF;
      EXPECT_LE(now, was) << x << "," << y;
      if (was > 2) {
        EXPECT_GT(now, 0) << x << "," << y;
      }
    }
  }
  e2e::RemoveTree(dir);
}

}  // namespace
