// The battle (scene 9) in the real game on the sample installation: the
// presets loaded with --load, captures and the GameData --dump writes
// when the battle scene is left.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "gamedata/game_data.h"
#include "tests/e2e/e2e_util.h"

namespace {

constexpr size_t kGameDataInRecord = 1480;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteText(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fputs(text, f);
  return std::fclose(f) == 0;
}

const GameData& AsGameData(const std::vector<uint8_t>& bytes, size_t at = 0) {
  return *reinterpret_cast<const GameData*>(bytes.data() + at);
}

// These runs need the driver's --load and --dump; a driver built without
// them (its usage line does not name them) skips the tests.
bool DriverLoadsSlots() {
  static const bool has = [] {
    const std::string dir = e2e::FreshInstallation();
    const e2e::RunResult r = e2e::RunDriver(dir, "--no-such-option");
    e2e::RemoveTree(dir);
    return r.out.find("--load") != std::string::npos && r.out.find("--dump") != std::string::npos;
  }();
  return has;
}

#define NEEDS_SLOT_OPTIONS() \
  if (!DriverLoadsSlots()) GTEST_SKIP() << "the driver has no --load/--dump"

// Pixels of a box unlike the colour at (bx, by).
int Unlike(const std::vector<uint8_t>& rgb, uint32_t w, int x0, int y0, int x1, int y1, int bx, int by) {
  auto px = [&](int x, int y) {
    const size_t i = (size_t(y) * w + size_t(x)) * 3;
    return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
  };
  const uint32_t back = px(bx, by);
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += px(x, y) != back;
  return n;
}

TEST(BattleScene, EmptyPresetShowsTheOpeningLineAndChangesOnlyAffection) {
  NEEDS_SLOT_OPTIONS();
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  // Enter during the tour cuts it short; the line is up a little later.
  ASSERT_TRUE(WriteText(dir + "/keys.txt", "70 key down 0x1C\n71 key up 0x1C\n"));
  const e2e::RunResult r = e2e::RunDriver(
      dir, "--load battles/empty.sav --scene 9 --frames 900 --events keys.txt --capture 110:before.png "
           "--capture 200:line.png --dump 9:dump.bin");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(e2e::ReadRgb(dir + "/line.png", rgb, w, h));
  ASSERT_EQ(w, 800u);
  // The message window's line: the text stands out from the window's fill.
  EXPECT_GT(Unlike(rgb, w, 200, 478, 600, 502, 150, 540), 300);
  const std::vector<uint8_t> preset = ReadBytes(dir + "/battles/empty.sav");
  const std::vector<uint8_t> dump = ReadBytes(dir + "/dump.bin");
  ASSERT_EQ(dump.size(), sizeof(GameData));
  ASSERT_GE(preset.size(), kGameDataInRecord + sizeof(GameData));
  int affection = 0;
  for (size_t i = 0; i < sizeof(GameData); ++i) {
    if (preset[kGameDataInRecord + i] == dump[i]) continue;
    const size_t c = (i - offsetof(GameData, chara)) / sizeof(CharaWork);
    const bool isAffection = i >= offsetof(GameData, chara) && c < kCharaCount &&
                             i == offsetof(GameData, chara) + c * sizeof(CharaWork) + offsetof(CharaWork, affection);
    affection += isAffection;
    EXPECT_TRUE(isAffection || i == offsetof(GameData, currentChara)) << "byte " << i;
  }
  EXPECT_GT(affection, 0);
  EXPECT_EQ(AsGameData(dump).currentChara, 2);  // the partner on board
  e2e::RemoveTree(dir);
}

TEST(BattleScene, LastStandEndsOnTheGameOverPicture) {
  NEEDS_SLOT_OPTIONS();
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  const e2e::RunResult r =
      e2e::RunDriver(dir, "--load battles/last-stand.sav --scene 9 --frames 1900 --capture 1800:end.png --dump 9:dump.bin");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::vector<uint8_t> dump = ReadBytes(dir + "/dump.bin");
  ASSERT_EQ(dump.size(), sizeof(GameData));
  EXPECT_EQ(AsGameData(dump).chara[0].lost, 1u);
  EXPECT_GE(AsGameData(dump).charasLost, 1);
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(e2e::ReadRgb(dir + "/end.png", rgb, w, h));
  // The game-over picture: its lettering across the middle on a dark field.
  EXPECT_GT(Unlike(rgb, w, 250, 255, 550, 305, 100, 100), 1000);
  e2e::RemoveTree(dir);
}

TEST(BattleScene, TwoIdenticalRunsGiveIdenticalDumps) {
  NEEDS_SLOT_OPTIONS();
  std::vector<uint8_t> dumps[2];
  for (auto& d : dumps) {
    const std::string dir = e2e::FreshInstallation();
    ASSERT_FALSE(dir.empty());
    const e2e::RunResult r = e2e::RunDriver(dir, "--load battles/skirmish.sav --scene 9 --frames 1500 --dump 9:dump.bin");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    d = ReadBytes(dir + "/dump.bin");
    e2e::RemoveTree(dir);
  }
  ASSERT_EQ(dumps[0].size(), sizeof(GameData));
  EXPECT_TRUE(dumps[0] == dumps[1]);
}

}  // namespace

// ---- The HUD and a withdrawal ordered through the command menu ----

uint32_t Pixel(const std::vector<uint8_t>& rgb, uint32_t w, int x, int y) {
  const size_t i = (size_t(y) * w + size_t(x)) * 3;
  return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
}

// A placeholder's fill: not black, and blue over red as the battle sheets are tinted.
bool SheetFill(uint32_t p) {
  const uint32_t r = p >> 16 & 0xFF, b = p & 0xFF;
  return p != 0 && b > r;
}

// Pixels of the own blip colour (the white blip picture tinted 0x4C4CE6) in a box.
int BlipPixels(const std::vector<uint8_t>& rgb, uint32_t w, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Pixel(rgb, w, x, y) == 0x4C4CE6;
  return n;
}

TEST(BattleScene, AWithdrawalOrderedThroughTheMenu) {
  NEEDS_SLOT_OPTIONS();
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  // Enter cuts the tour short and closes the opening line; keypad 1 takes
  // fleet 0; Enter opens the menu; "move"; two upward drags of 25 pixels
  // put the centre one field unit above the fleet, beyond the top edge; the
  // withdrawal's line, closed by Enter, and the fleet is gone (about frame
  // 715). The run ends in the closing fade, before the end of the battle
  // changes the characters again.
  ASSERT_TRUE(WriteText(dir + "/keys.txt",
                        "70 key down 0x1C\n71 key up 0x1C\n250 key down 0x1C\n251 key up 0x1C\n"
                        "400 key down 0x4F\n401 key up 0x4F\n420 key down 0x1C\n421 key up 0x1C\n"
                        "430 mouse move 522 282\n440 mouse down 0\n441 mouse up 0\n"
                        "460 mouse move 522 257\n461 mouse move 522 232\n470 mouse down 0\n471 mouse up 0\n"
                        "610 key down 0x1C\n611 key up 0x1C\n"));
  const e2e::RunResult r = e2e::RunDriver(
      dir, "--load battles/withdraw.sav --scene 9 --frames 750 --events keys.txt --capture 410:fleet.png "
           "--capture 425:menu.png --capture 600:line.png --dump 9:dump.bin");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  // Fleet 0 selected: the camera on it, the own-unit panels, the clock.
  ASSERT_TRUE(e2e::ReadRgb(dir + "/fleet.png", rgb, w, h));
  ASSERT_EQ(w, 800u);
  // The fleet starts in the strip below the top edge: its blip 478-493 down,
  // 7.5 pixels a field unit from the radar's centre (84, 530).
  EXPECT_GT(BlipPixels(rgb, w, 54, 470, 114, 501), 60);
  EXPECT_EQ(BlipPixels(rgb, w, 0, 505, 280, 600), 0);
  EXPECT_TRUE(SheetFill(Pixel(rgb, w, 20, 130)));   // info panel, left
  EXPECT_TRUE(SheetFill(Pixel(rgb, w, 780, 130)));  // info panel, right
  // The clock's digits: white strokes on their dark cells.
  int ink = 0;
  for (int y = 552; y < 564; ++y)
    for (int x = 157; x < 209; ++x) ink += Pixel(rgb, w, x, y) == 0xFFFFFF;
  EXPECT_GT(ink, 40);
  // The menu: both halves of the command window around the buttons.
  const uint32_t fieldBeside = Pixel(rgb, w, 150, 290);
  ASSERT_TRUE(e2e::ReadRgb(dir + "/menu.png", rgb, w, h));
  EXPECT_TRUE(SheetFill(Pixel(rgb, w, 375, 290)));
  EXPECT_TRUE(SheetFill(Pixel(rgb, w, 595, 335)));
  // Beyond the window the field shows as it did before the menu.
  EXPECT_EQ(Pixel(rgb, w, 150, 290), fieldBeside);
  // The withdrawal event's line.
  ASSERT_TRUE(e2e::ReadRgb(dir + "/line.png", rgb, w, h));
  EXPECT_GT(Unlike(rgb, w, 200, 478, 600, 502, 150, 540), 300);
  // The fleet withdrew through link 1, its captains a little downcast.
  const std::vector<uint8_t> preset = ReadBytes(dir + "/battles/withdraw.sav");
  const std::vector<uint8_t> dump = ReadBytes(dir + "/dump.bin");
  ASSERT_EQ(dump.size(), sizeof(GameData));
  ASSERT_GE(preset.size(), kGameDataInRecord + sizeof(GameData));
  const GameData& before = AsGameData(preset, kGameDataInRecord);
  const GameData& after = AsGameData(dump);
  EXPECT_EQ(after.ownUnits[0].withdrew, 1u);
  EXPECT_EQ(after.ownUnits[0].lastLink, 1);
  for (uint32_t c : {0u, 2u, 3u}) EXPECT_EQ(after.chara[c].morale, before.chara[c].morale - 5) << c;
  e2e::RemoveTree(dir);
}
