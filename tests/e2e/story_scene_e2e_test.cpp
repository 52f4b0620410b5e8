// The sample's story scene through the headless driver: scene 7 runs
// start.bin, which shows the bridge, a character, a face and a page of
// messages; Enter completes and ends the page, the wait for a key and the
// effect follow, and the scene ends with the window closed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"

namespace {

struct Frame {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  // Distinct colours inside a rectangle: text over the window's frame
  // gives many (glyph edges are blended).
  size_t Colours(int x0, int y0, int x1, int y1) const {
    std::vector<uint32_t> seen;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        uint32_t c = At(x, y);
        bool known = false;
        for (uint32_t s : seen) known = known || s == c;
        if (!known && seen.size() < 64) seen.push_back(c);
      }
    return seen.size();
  }
  bool AllBlack(int x0, int y0, int x1, int y1) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) != 0) return false;
    return true;
  }
};

TEST(StoryScene, SampleScenarioShowsTheMessageWindowWithTextAndEndsOnEnter) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  {
    std::ofstream ev(dir + "/.run/events.txt");
    ev << "200 key down 0x1C\n202 key up 0x1C\n"   // ends the page
          "240 key down 0x1C\n242 key up 0x1C\n"   // ends the wait for a key
          "280 key down 0x1C\n282 key up 0x1C\n";
  }
  const std::string text = dir + "/.run/text.png", before = dir + "/.run/before.png", after = dir + "/.run/after.png";
  e2e::RunResult r = e2e::RunDriver(
      dir, "--scene 7 --frames 400 --events .run/events.txt --capture 5:" + before + " --capture 190:" + text +
               " --capture 390:" + after);
  ASSERT_EQ(r.exitCode, 0) << r.out;

  Frame f;
  ASSERT_TRUE(e2e::ReadRgb(text, f.rgb, f.w, f.h));
  ASSERT_EQ(f.w, 800u);
  // The message lines lie from (208, 464) on; the window around them is lit
  // and holds the text's glyphs.
  EXPECT_FALSE(f.AllBlack(208, 460, 500, 540));
  EXPECT_GT(f.Colours(208, 476, 360, 560), 8u);  // left of the frame's label
  // The face at (111, 468) and the background above the window.
  EXPECT_FALSE(f.AllBlack(111, 470, 200, 570));
  EXPECT_NE(f.At(600, 200), 0u);

  // Before anything was loaded the screen is black; after the end the
  // window and the characters are gone and the bridge alone is left.
  Frame b, a;
  ASSERT_TRUE(e2e::ReadRgb(before, b.rgb, b.w, b.h));
  EXPECT_TRUE(b.AllBlack(0, 0, 800, 600));
  ASSERT_TRUE(e2e::ReadRgb(after, a.rgb, a.w, a.h));
  EXPECT_LE(a.Colours(208, 476, 360, 560), 2u);
  EXPECT_EQ(a.At(100, 300), a.At(600, 300));  // no character at the left
  // The scenario's end wrote the read history.
  EXPECT_EQ(e2e::FileSize(dir + "/save/log"), 900000);
  e2e::RemoveTree(dir);
}

// Relative luminance of an sRGB colour 0xRRGGBB.
double Luminance(uint32_t c) {
  auto lin = [](uint32_t v) {
    double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c >> 16 & 0xFF) + 0.7152 * lin(c >> 8 & 0xFF) + 0.0722 * lin(c & 0xFF);
}

TEST(StoryScene, BlackTextStandsOutFromTheSampleFrame) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  const std::string shot = dir + "/.run/page.png";
  e2e::RunResult r = e2e::RunDriver(dir, "--scene 7 --frames 200 --capture 195:" + shot);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Frame f;
  ASSERT_TRUE(e2e::ReadRgb(shot, f.rgb, f.w, f.h));
  // The lines of the page: the frame behind them is the commonest colour,
  // the text the darkest.
  std::map<uint32_t, int> counts;
  double darkest = 1.0;
  int textPixels = 0;
  for (int y = 476; y < 575; ++y)
    for (int x = 208; x < 690; ++x) {
      uint32_t c = f.At(x, y);
      ++counts[c];
      darkest = std::min(darkest, Luminance(c));
      textPixels += Luminance(c) < 0.05;
    }
  uint32_t frame = 0;
  int most = 0;
  for (auto& [c, n] : counts)
    if (n > most) most = n, frame = c;
  EXPECT_GT(textPixels, 500);
  double contrast = (Luminance(frame) + 0.05) / (darkest + 0.05);
  EXPECT_GE(contrast, 4.5) << std::hex << frame;
  e2e::RemoveTree(dir);
}

}  // namespace
