// The system menu driven with the mouse through the headless driver: open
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
    ev << "10 mouse move 400 0\n"     // the top edge opens the menu
          "40 mouse move 413 62\n"    // setting 1 (skip read messages)
          "45 mouse down 0\n"
          "47 mouse up 0\n"
          "80 mouse move 89 28\n"     // quit
          "85 mouse down 0\n"
          "87 mouse up 0\n"
          "140 mouse move 317 338\n"  // yes
          "145 mouse down 0\n"
          "147 mouse up 0\n";
  }
  std::string open = dir + "/.run/open.png", late = dir + "/.run/late.png";
  e2e::RunResult r = e2e::RunDriver(
      dir, "--frames 1000 --events .run/events.txt --capture 35:" + open + " --capture 600:" + late);
  // The game ended by itself long before frame 600: that capture was not
  // written, which the driver reports with its exit code.
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_NE(r.out.find("frame 600 was not shown"), std::string::npos) << r.out;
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
  // scene is black.
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(e2e::ReadRgb(open, rgb, w, h));
  ASSERT_EQ(w, 800u);
  ASSERT_EQ(h, 600u);
  auto at = [&](int x, int y) {
    const uint8_t* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
    return int(p[0]) + p[1] + p[2];
  };
  int barLit = 0;
  for (int x = 0; x < 800; x += 10) barLit += at(x, 5) > 0;
  EXPECT_GT(barLit, 60);
  EXPECT_EQ(at(400, 300), 0);
  EXPECT_EQ(at(10, 590), 0);
  e2e::RemoveTree(dir);
}

}  // namespace
