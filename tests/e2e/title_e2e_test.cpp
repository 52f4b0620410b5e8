// The title through the headless driver on a fresh sample installation:
// the opening, the prompt, the main menu, a training lesson and back, and
// a new game; and a load that reaches the live game. The scene switches
// the driver prints show the road taken.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "tests/e2e/e2e_util.h"

namespace {

struct Frame {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  bool Read(const std::string& path) { return e2e::ReadRgb(path, rgb, w, h) && w == 800 && h == 600; }
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  // Pixels in the rectangle brighter than `level` in every channel.
  int Bright(int x0, int y0, int x1, int y1, int level) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t c = At(x, y);
        n += int(c >> 16) > level && int(c >> 8 & 0xFF) > level && int(c & 0xFF) > level;
      }
    return n;
  }
};

int R(uint32_t c) { return int(c >> 16); }
int G(uint32_t c) { return int(c >> 8 & 0xFF); }
int B(uint32_t c) { return int(c & 0xFF); }

TEST(TitleE2e, PromptMenuTrainingLessonAndNewGame) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  const std::string movie = dir + "/.run/movie.png", prompt = dir + "/.run/prompt.png", menu = dir + "/.run/menu.png",
                    lesson = dir + "/.run/lesson.png", back = dir + "/.run/back.png";
  {
    std::ofstream ev(dir + "/.run/events.txt");
    ev << "60 capture " << movie << "\n"   // the opening movie
       << "290 capture " << prompt << "\n"
       << "300 key down 0x1C\n"   // a key at the prompt
          "302 key up 0x1C\n"
       << "480 capture " << menu << "\n"
       << "490 key down 0xD0\n"   // Down, Down (the cursor starts on LOAD), Enter
          "491 key up 0xD0\n"
          "495 key down 0xD0\n"
          "496 key up 0xD0\n"
          "505 key down 0x1C\n"
          "506 key up 0x1C\n"
          "705 mouse move 276 182\n"  // course 1
          "710 key down 0x1C\n"
          "711 key up 0x1C\n"
       << "840 capture " << lesson << "\n"
       << "850 key down 0x01\n"   // Esc leaves the lesson
          "851 key up 0x01\n"
          "920 key down 0x01\n"   // Esc: the cursor goes to back
          "921 key up 0x01\n"
          "930 key down 0x01\n"   // Esc on back leaves the training menu
          "931 key up 0x01\n"
       << "1120 capture " << back << "\n"
       << "1130 mouse move 407 203\n"  // new game
          "1135 key down 0x1C\n"
          "1136 key up 0x1C\n";
  }
  e2e::RunResult r = e2e::RunDriver(dir, "--frames 1260 --events .run/events.txt");
  ASSERT_EQ(r.exitCode, 0) << r.out;

  // The opening: the clip's colour fills its 320 x 240 rectangle in the
  // middle of the screen, black around it.
  Frame f;
  ASSERT_TRUE(f.Read(movie));
  for (auto [x, y] : {std::pair{245, 200}, {400, 300}, {555, 415}, {245, 415}}) {
    const uint32_t c = f.At(x, y);
    EXPECT_GT(R(c), 180) << x << "," << y << " " << std::hex << c;
    EXPECT_LT(G(c), 80) << x << "," << y;
    EXPECT_LT(B(c), 80) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{235, 300}, {565, 300}, {400, 175}, {400, 425}}) EXPECT_EQ(f.At(x, y), 0u) << x << "," << y;

  // The prompt: the title picture with the strip and the blinking prompt.
  ASSERT_TRUE(f.Read(prompt));
  const uint32_t strip = f.At(290, 565), words = f.At(302, 515), picture = f.At(400, 150);
  EXPECT_GT(R(strip), G(strip)) << std::hex << strip;  // the purple strip
  EXPECT_GT(B(strip), G(strip)) << std::hex << strip;
  EXPECT_GT(G(words), R(words)) << std::hex << words;  // the green prompt
  EXPECT_GT(G(words), B(words)) << std::hex << words;
  EXPECT_GT(B(picture), R(picture)) << std::hex << picture;  // SYS002, dark blue
  EXPECT_NE(picture, strip);

  // The menu: three buttons on BG000.
  ASSERT_TRUE(f.Read(menu));
  const uint32_t ground = f.At(100, 500);
  EXPECT_GT(G(ground), B(ground)) << std::hex << ground;  // BG000 is greenish dark
  for (int y : {203, 286, 368}) {
    const uint32_t c = f.At(340, y);
    EXPECT_GT(B(c), R(c) + 20) << y << " " << std::hex << c;
    EXPECT_NE(c, ground) << y;
  }
  EXPECT_GT(f.Bright(287, 193, 527, 213, 200), 20);  // NEW GAME's label

  // The lesson: its text in the message window.
  ASSERT_TRUE(f.Read(lesson));
  EXPECT_GT(f.Bright(200, 470, 700, 560, 160), 150);

  // Back on the title's menu.
  ASSERT_TRUE(f.Read(back));
  for (int y : {203, 286, 368}) EXPECT_GT(B(f.At(340, y)), R(f.At(340, y)) + 20) << y;

  // The road: first scene, title, and the new game's registration.
  const std::vector<int> road = e2e::Switches(r.out);
  EXPECT_EQ(road, (std::vector<int>{0, 1, 3})) << r.out;
  e2e::RemoveTree(dir);
}

// Frame, then the mouse moves there, goes down two frames later and up one after.
void Click(std::ofstream& ev, int frame, int x, int y) {
  ev << frame << " mouse move " << x << " " << y << "\n"
     << frame + 2 << " mouse down 0\n"
     << frame + 3 << " mouse up 0\n";
}

// The glyph scroll's pixels (its colour is 0xFF0000E1): how many, and
// their mean height.
struct Glyphs {
  int count = 0;
  double meanY = 0;
};
Glyphs BlueGlyphs(const Frame& f) {
  Glyphs g;
  double sum = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 100; x < 720; ++x) {
      const uint32_t c = f.At(x, y);
      if (B(c) > 170 && R(c) < 50 && G(c) < 50) {
        ++g.count;
        sum += y;
      }
    }
  if (g.count) g.meanY = sum / g.count;
  return g;
}

// File offsets of the record's player name and funds.
constexpr size_t kNameAt = 2460, kFundsAt = 1484;

TEST(TitleE2e, LoadReachesTheLiveGame) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  // Slot 0 written by the save scene (the sample's own slot 0 goes first),
  // then changed behind the game's back.
  std::remove((dir + "/save/user00").c_str());
  ASSERT_EQ(e2e::FileSize(dir + "/save/user00"), -1);
  {
    std::ofstream ev(dir + "/.run/save.txt");
    Click(ev, 120, 526, 83);   // slot 0
    Click(ev, 150, 147, 44);   // Save: an empty slot is written at once
    ev << "240 key down 0x01\n242 key up 0x01\n";
  }
  e2e::RunResult saved = e2e::RunDriver(dir, "--scene 6 --frames 400 --events .run/save.txt");
  ASSERT_EQ(saved.exitCode, 0) << saved.out;
  std::string user00 = e2e::ReadText(dir + "/save/user00");
  ASSERT_EQ(user00.size(), 346624u);
  const std::string name = plat::SJ("試験艦長");
  const int32_t funds = 77777;
  std::memcpy(&user00[kNameAt], name.c_str(), name.size() + 1);
  std::memcpy(&user00[kFundsAt], &funds, sizeof funds);
  {
    std::ofstream out(dir + "/save/user00", std::ios::binary | std::ios::trunc);
    out.write(user00.data(), std::streamsize(user00.size()));
  }

  // The title's Load, slot 0, Yes; the glyph scroll; the map; then the
  // save scene saves into slot 1.
  const std::string g1 = dir + "/.run/g1.png", g2 = dir + "/.run/g2.png";
  {
    std::ofstream ev(dir + "/.run/load.txt");
    ev << "300 key down 0x1C\n302 key up 0x1C\n";  // the prompt
    Click(ev, 460, 407, 286);   // Load
    Click(ev, 560, 526, 83);    // slot 0
    Click(ev, 600, 147, 44);    // Load
    Click(ev, 680, 317, 339);   // Yes
    ev << "790 capture " << g1 << "\n"
       << "800 capture " << g2 << "\n"
       << "1080 scene 6\n";
    Click(ev, 1200, 526, 167);  // slot 1
    Click(ev, 1230, 147, 128);  // Save
    ev << "1320 key down 0x01\n1322 key up 0x01\n";
  }
  e2e::RunResult r = e2e::RunDriver(dir, "--frames 1500 --events .run/load.txt");
  ASSERT_EQ(r.exitCode, 0) << r.out;

  // The glyphs rise in their blue.
  Frame f1, f2;
  ASSERT_TRUE(f1.Read(g1));
  ASSERT_TRUE(f2.Read(g2));
  const Glyphs a = BlueGlyphs(f1), b = BlueGlyphs(f2);
  EXPECT_GT(a.count, 500);
  EXPECT_GT(b.count, 500);
  EXPECT_LT(b.meanY, a.meanY - 20);

  // Title, the map after the load, the save scene, the map again.
  EXPECT_EQ(e2e::Switches(r.out), (std::vector<int>{0, 1, 8, 6, 8})) << r.out;

  // The save from the loaded game holds the changed name and funds.
  const std::string user01 = e2e::ReadText(dir + "/save/user01");
  ASSERT_EQ(user01.size(), 346624u);
  EXPECT_EQ(user01[0], 1);
  EXPECT_EQ(std::string(user01.c_str() + kNameAt), name);
  int32_t got = 0;
  std::memcpy(&got, user01.data() + kFundsAt, sizeof got);
  EXPECT_EQ(got, funds);
  e2e::RemoveTree(dir);
}

}  // namespace
