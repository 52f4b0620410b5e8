// The save scene through the headless driver in a fresh sample
// installation: the picture fades in, the panel slides in, slot 0 is
// saved and saved over, slot 1 saved and deleted, Esc closes the panel
// and the scene fades out to the map. What the save folder holds after.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"

namespace {

struct Shot {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  uint32_t Brightness(int x, int y) const {
    const uint32_t c = At(x, y);
    return (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF);
  }
  // Pixels of a rectangle that differ from another shot's.
  size_t Differing(const Shot& o, int x0, int y0, int x1, int y1) const {
    size_t n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) != o.At(x, y);
    return n;
  }
};

// Frame, then the mouse moves there, goes down two frames later and up one after.
void Click(std::ofstream& ev, int frame, int x, int y) {
  ev << frame << " mouse move " << x << " " << y << "\n"
     << frame + 2 << " mouse down 0\n"
     << frame + 3 << " mouse up 0\n";
}

TEST(SaveSceneE2e, SaveOverwriteDeleteAndLeaveToTheMap) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  {
    std::ofstream ev(dir + "/.run/events.txt");
    // Rows lie 84 pixels apart from y 83 at x 526; the action buttons
    // stand at x 147 beside the picked row (save at row y - 39, delete 37
    // lower); Yes of a question at (317, 339).
    Click(ev, 120, 526, 83);   // slot 0
    Click(ev, 150, 147, 44);   // Save: an empty slot is written at once
    Click(ev, 230, 526, 83);   // slot 0 again
    Click(ev, 260, 147, 44);   // Save: the overwrite question
    Click(ev, 340, 317, 339);  // Yes
    Click(ev, 430, 526, 167);  // slot 1
    Click(ev, 460, 147, 128);  // Save
    Click(ev, 540, 526, 167);  // slot 1 again
    Click(ev, 570, 147, 165);  // Delete
    Click(ev, 650, 317, 339);  // Yes
    ev << "740 key down 0x01\n742 key up 0x01\n";  // Esc in the list closes the panel
  }
  const std::string run = dir + "/.run/";
  e2e::RunResult r = e2e::RunDriver(
      dir, "--scene 6 --frames 920 --events .run/events.txt --capture 30:" + run + "in.png --capture 100:" + run +
               "slid.png --capture 145:" + run + "list.png --capture 330:" + run + "question.png --capture 770:" +
               run + "closed.png --capture 815:" + run + "out.png --capture 915:" + run + "end.png");
  ASSERT_EQ(r.exitCode, 0) << r.out;

  Shot in, slid, list, question, closed, out, end;
  for (auto [shot, name] : {std::pair{&in, "in"}, {&slid, "slid"}, {&list, "list"}, {&question, "question"},
                            {&closed, "closed"}, {&out, "out"}, {&end, "end"}})
    ASSERT_TRUE(e2e::ReadRgb(run + name + ".png", shot->rgb, shot->w, shot->h)) << name;

  // The picture fades in: dimmer half way than once the panel is gone.
  EXPECT_LT(in.Brightness(100, 580), closed.Brightness(100, 580));
  EXPECT_GT(in.Brightness(100, 580), 0u);
  // The header has slid in at the top-left corner.
  EXPECT_GT(slid.Differing(closed, 0, 0, 127, 94), 5000u);
  // The list with the picked row's highlight beside it and the action buttons.
  EXPECT_GT(list.Differing(slid, 68, 25, 246, 136), 5000u);
  EXPECT_NE(list.At(600, 100), list.At(600, 184)) << "the picked row is lit, the others grey";
  // The overwrite question: the dialog panel and the message window.
  EXPECT_GT(question.Differing(list, 240, 296, 560, 379), 10000u);
  EXPECT_GT(question.Differing(list, 100, 430, 700, 590), 10000u);
  // Panel closed, then the picture fades out and the screen goes black
  // (the map's stage opening then opens its message window below).
  EXPECT_LT(out.Brightness(100, 580), closed.Brightness(100, 580));
  EXPECT_EQ(end.At(50, 580), 0u);
  EXPECT_EQ(end.At(400, 300), 0u);

  // Slot 0 saved (and saved over), slot 1 deleted: a full-size record
  // with used 0; the settings file written at exit remembers slot 2.
  const std::string user00 = e2e::ReadText(dir + "/save/user00");
  const std::string user01 = e2e::ReadText(dir + "/save/user01");
  ASSERT_EQ(user00.size(), 346624u);
  EXPECT_EQ(user00[0], 1);
  ASSERT_EQ(user01.size(), 346624u);
  EXPECT_EQ(user01[0], 0);
  const std::string system = e2e::ReadText(dir + "/save/system");
  ASSERT_EQ(system.size(), 20u);
  int32_t slot = -1;
  std::memcpy(&slot, system.data() + 16, 4);
  EXPECT_EQ(slot, 2);
  e2e::RemoveTree(dir);
}

}  // namespace
