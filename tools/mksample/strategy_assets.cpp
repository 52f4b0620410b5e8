// The strategic map's pictures and stage tables: the strategy atlas
// "sys\\strategy.png" with every rectangle the map cuts from it filled,
// outlined and labelled (the ten tile kinds in their own colours, lit
// bright and base dark), the map background "bg\\bg000.png" (also the
// title menu's and the save scene's), and the seven stage tables
// stg1a..stg4b, made with the kit's stage table writer from the invented
// stages below.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/kit/canvas.h"
#include "tests/kit/stage_table_writer.h"
#include "tools/mksample/sample_builder.h"

namespace {

constexpr uint32_t kEdge = 0xFFE0E0E0, kInk = 0xFFFFFFFF, kPanel = 0xC0283850, kAltPanel = 0xC0503828;

// Ten tile kinds, one hue each.
constexpr uint32_t kTileRgb[10] = {0x304070, 0x207050, 0x705020, 0x602060, 0x206070,
                                   0x707020, 0x702828, 0x404040, 0x205030, 0x503070};

uint32_t Shade(uint32_t rgb, int percent) {
  uint32_t out = 0xFF000000;
  for (int s = 0; s < 24; s += 8) {
    int v = int((rgb >> s) & 0xFF) * percent / 100;
    out |= uint32_t(v > 255 ? 255 : v) << s;
  }
  return out;
}

// Whether (dx, dy) of a 60 x 45 cell lies inside the hex it shows.
bool InHex(int dx, int dy) {
  const float y = float(dy) - 22;
  const float halfWidth = 30 - 15 * std::fabs(y) / 22;
  return dy >= 0 && dy < 45 && std::fabs(float(dx) - 29.5f) <= halfWidth;
}

void HexShape(kit::Canvas& c, int x, int y, uint32_t fill, uint32_t edge) {
  for (int dy = 0; dy < 45; ++dy)
    for (int dx = 0; dx < 60; ++dx) {
      if (!InHex(dx, dy)) continue;
      const bool border = !InHex(dx - 1, dy) || !InHex(dx + 1, dy) || !InHex(dx, dy - 1) || !InHex(dx, dy + 1);
      if (fill || border) c.Set(x + dx, y + dy, border ? edge : fill);
    }
}

void Label(kit::Canvas& c, int x, int y, int w, int h, const std::string& text, uint32_t ink = kInk) {
  int scale = (h >= 24 && kit::Canvas::TextWidth(text, 2) + 4 <= w) ? 2 : 1;
  int tw = kit::Canvas::TextWidth(text, scale) - scale;
  if (tw + 2 > w) return;
  c.Text(x + (w - tw) / 2, y + (h - 5 * scale) / 2, text, ink, scale);
}

void Box(kit::Canvas& c, int x, int y, int w, int h, uint32_t fill, const std::string& text) {
  c.Fill(x, y, w, h, fill);
  c.Outline(x, y, w, h, kEdge);
  Label(c, x, y, w, h, text);
}

// Normal, lit and pressed, 37 px apart.
void Looks(kit::Canvas& c, int x, int y, int w, uint32_t fill, const std::string& text) {
  static const char* const kLook[3] = {"", "+", "-"};
  static const int kLight[3] = {100, 170, 60};
  for (int i = 0; i < 3; ++i) {
    uint32_t f = (fill & 0xFF000000) | (Shade(fill & 0xFFFFFF, kLight[i]) & 0xFFFFFF);
    Box(c, x, y + 37 * i, w, 37, f, text + kLook[i]);
  }
}

std::vector<uint8_t> StrategyAtlas() {
  kit::Canvas c(1024, 512, 0x00000000);
  for (int i = 0; i < 20; ++i) {
    const int kind = i % 10, x = 60 * (i % 4), y = 45 * (i / 4);
    const bool lit = i < 10;
    HexShape(c, x, y, Shade(kTileRgb[kind], lit ? 260 : 100), lit ? 0xFFFFFFFF : 0xFF909090);
    Label(c, x + 8, y + 8, 44, 29, (lit ? "LIT " : "T") + std::to_string(kind), lit ? 0xFF000000 : kInk);
  }
  HexShape(c, 0, 225, 0, 0xFFFFE040);  // the cursor: a yellow frame
  HexShape(c, 1, 226, 0, 0xFFFFE040);
  c.Fill(60, 225, 15, 15, 0xFF3070FF);  // own unit symbol and target marker
  c.Outline(60, 225, 15, 15, kInk);
  c.Text(63, 230, "U", kInk);
  c.Fill(60, 240, 15, 15, 0xFFFF3030);  // enemy unit symbol
  c.Outline(60, 240, 15, 15, kInk);
  c.Text(63, 245, "E", kInk);
  c.Outline(120, 225, 60, 45, 0xFF60A0FF);  // facility marks, own and enemy
  c.Outline(122, 227, 56, 41, 0xFF60A0FF);
  Label(c, 120, 247, 60, 20, "OWN FAC", 0xFF60A0FF);
  c.Outline(180, 225, 60, 45, 0xFFFF6060);
  c.Outline(182, 227, 56, 41, 0xFFFF6060);
  Label(c, 180, 247, 60, 20, "FOE FAC", 0xFFFF6060);

  Box(c, 240, 0, 127, 208, kPanel, "SUPPLY HEAD");
  Box(c, 367, 0, 127, 208, kAltPanel, "SUPPLY ALT");
  Box(c, 240, 208, 127, 94, kPanel, "MOVE HEAD");
  Box(c, 367, 208, 127, 94, kAltPanel, "MOVE ALT");
  Box(c, 240, 302, 127, 34, kPanel, "BRIEF HEAD");
  Box(c, 367, 302, 127, 34, kAltPanel, "BRIEF ALT");
  for (int k = 0; k < 4; ++k) {
    Looks(c, 494, 111 * k, 98, 0xE0305880, "LEVEL " + std::to_string(k));
    Looks(c, 592, 111 * k, 98, 0xE0805830, "LV ALT " + std::to_string(k));
  }
  Looks(c, 690, 0, 98, 0xE0306040, "MOVE");
  Looks(c, 690, 111, 98, 0xE0604030, "MOVE ALT");
  Box(c, 690, 222, 98, 37, 0xE0A08020, "SUPPLY");
  static const char* const kSide[4] = {"SAVE F6", "ORGAN F3", "ITEMS F7", "BRIEF F8"};
  for (int k = 0; k < 4; ++k) {
    Looks(c, 788, 111 * k, 102, 0xE0304870, kSide[k]);
    Looks(c, 890, 111 * k, 102, 0xE0704830, std::string(kSide[k]) + " ALT");
  }
  Box(c, 0, 444, 670, 34, 0xE0182848, "");
  c.Text(8, 456, "TOP BAR", kInk, 2);
  c.Text(700, 480, "SYS\\STRATEGY.PNG", kInk, 2);
  return c.Png();
}

// A dark green starfield with a few faint nebulae, labelled in a corner
// (the title's menu and the save scene show it too: green stays their cue).
std::vector<uint8_t> MapBackground() {
  kit::Canvas c(800, 600, 0xFF081410);
  uint32_t seed = 12345;
  auto next = [&]() { return (seed = seed * 214013u + 2531011u) >> 16 & 0x7FFF; };
  for (int i = 0; i < 40; ++i) {
    const int cx = int(next() % 800), cy = int(next() % 600), r = 30 + int(next() % 60);
    const uint32_t tint = i % 2 ? 0xFF102818 : 0xFF142414;
    for (int y = cy - r; y < cy + r; y += 2)
      for (int x = cx - r; x < cx + r; x += 2)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) c.Set(x, y, tint);
  }
  for (int i = 0; i < 500; ++i) {
    const uint32_t v = 0x60 + next() % 0x9F;
    c.Set(int(next() % 800), int(next() % 600), 0xFF000000 | (v * 3 / 4) << 16 | v << 8 | (v * 3 / 4));
  }
  c.Outline(0, 0, 800, 600, 0xFF406048);
  c.Text(12, 580, "BG000 MAP", 0xFF80B090, 2);
  return c.Png();
}

struct StageShape {
  const char* title;
  int weekLimit, goalWeek, lossGoal;
  const char* playerStart;
  int tileSeed;
};
constexpr StageShape kStages[7] = {
    {"第一次ヴァルロ星域会戦", 12, 0, 50, "E03", 1},  {"アルデン回廊突破作戦", 14, 10, 0, "F02", 2},
    {"辺境航路防衛戦", 14, 0, 60, "E03", 3},          {"ネスタ宙域奪還作戦", 16, 12, 0, "G03", 4},
    {"要塞攻略作戦", 16, 0, 70, "E02", 5},            {"最終防衛線突破", 18, 14, 0, "E03", 6},
    {"決戦・ヴァルロ本星", 20, 0, 80, "F03", 7}};

// The player holds the left of the map (its main port at (3, 4), where the
// sample save's own unit stands), the enemy the right; the enemy's units
// start round its facilities and come on at alert levels 2 to 4.
kit::StageTableWriter StageTable(int stage) {
  const StageShape& s = kStages[stage];
  kit::StageTableWriter w;
  w.Title(s.title).WeekLimit(s.weekLimit).GoalWeek(s.goalWeek).LossGoal(s.lossGoal).PlayerStart(s.playerStart);
  w.LossTrigger(0, 20, 2).LossTrigger(1, 40, 3).LossTrigger(2, 60, 4).LossTrigger(3, 0, 0);
  w.WeekTrigger(0, 3, 2).WeekTrigger(1, 6, 3).WeekTrigger(2, 9, 4).WeekTrigger(3, 0, 0);
  w.Win(0, s.goalWeek ? 1 : 0).Win(1, s.lossGoal ? 1 : 0).Win(2, 1).Win(3, 2);

  // Tiles: bands of kinds that shift with the stage.
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 12; ++x) {
      const int tile = int((x * 3 + y * 5 + uint32_t(s.tileSeed) * 7 + (x * y) % 4) % 10);
      w.Hex(x, y, tile);
    }
  struct Place {
    uint32_t x, y;
    kit::StageFacility f;
  };
  const Place places[] = {
      {3, 4, {"ネスタ基地", "ネスタ基地", 206, 0, 30, 1, 0, 1}},
      {1, 9, {"第二補給港", "第二補給港", 202, 0, 30, 1, 0, 0}},
      {9, 1, {"ヴァルロ要塞", "ヴァルロ要塞", 200, 5, 40, 0, 1, 0}},
      {8, 4, {"前線基地ガルム", "前線基地ガルム", 201, 3, 40, 0, 1, 0}},
      {10, 7, {"敵宇宙港", "敵宇宙港", 202, 2, 50, 1, 0, 0}},
      {6, 9, {"観測所", "観測所", 204, 1, 60, 0, 0, 0}},
  };
  uint32_t f = 0;
  for (const Place& p : places) {
    w.Facility(f, p.f);
    w.Hex(p.x, p.y, 9, f);
    ++f;
  }
  // Event hexes, alert hexes (levels 2 to 4) and two goal hexes.
  w.Hex(5, 6, 3, -1, 0, 0, 0).Hex(6, 2, 5, -1, 1, 2, 0).Hex(7, 6, 6, -1, -1, 3, 0);
  w.Hex(10, 3, 4, -1, -1, 4, 0).Hex(11, 0, 2, -1, -1, 0, 1).Hex(9, 1, 9, 2, -1, 0, 2);

  auto ships = [&](uint32_t first, uint32_t n, int64_t code) {
    std::vector<kit::StageShip> out;
    for (uint32_t k = 0; k < n; ++k)
      out.push_back({100 + (code - 100 + int64_t(k % 3)) % 6, std::to_string(first + k), int64_t(k),
                     "敵艦" + std::to_string(first + k)});
    return out;
  };
  // Single and range starts, destinations per level, reinforcements.
  w.Enemy(0, {"第一戦隊", {"st", "yg", "", ""}, "B09", {"", "", "", ""}, {0, 0, 0}, ships(0, 6, 100)});
  w.Enemy(1, {"第二戦隊", {"yg", "", "lv", ""}, "E08", {"", "", "D03", "E03"}, {0, 0, 0}, ships(6, 4, 101)});
  w.Enemy(2, {"哨戒隊", {"st", "", "", ""}, "A08?C11", {"", "", "", ""}, {0, 0, 0}, ships(10, 2, 102)});
  w.Enemy(3, {"突撃隊", {"lv", "", "", ""}, "F07?H09", {"F05", "", "", ""}, {0, 0, 0}, ships(12, 3, 103)});
  w.Enemy(4, {"母艦隊", {"st", "yg", "", ""}, "B09", {"", "", "", ""}, {0, 0, 0}, ships(15, 1, 104)});
  w.Enemy(5, {"輸送隊", {"st", "", "", ""}, "H10", {"", "", "", ""}, {0, 0, 0}, ships(16, 2, 105)});
  w.Enemy(6, {"増援第一陣", {"yg", "", "", ""}, "A10?B11", {"", "", "", ""}, {1, 0, 0}, ships(18, 3, 100)});
  w.Enemy(7, {"増援第二陣", {"yg", "", "", ""}, "E11", {"", "", "", ""}, {0, 1, 0}, ships(21, 3, 101)});
  w.Enemy(8, {"最終増援", {"lv", "", "", ""}, "K11", {"E03", "", "", ""}, {0, 0, 1}, ships(24, 4, 100)});
  if (stage == 0) {
    // The first stage's first weeks: a scout next to the start that
    // advances on the player (a battle in week 1), and a story event on
    // the start hex (the main port, where the port call trades).
    w.Enemy(9, {"前衛哨戒隊", {"yg", "", "", ""}, "F04", {"", "", "", ""}, {0, 0, 0}, ships(28, 2, 100)});
    w.Hex(3, 4, 9, 0, 5, 0, 0);
  }
  return w;
}

}  // namespace

SAMPLE_STEP(strategy) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  data.Add("sys\\strategy.png", StrategyAtlas());
  data.Add("bg\\bg000.png", MapBackground());
  static const char* const kNames[7] = {"1a", "2a", "2b", "3a", "3b", "4a", "4b"};
  kit::VltWriter& setting = b.Archive("data\\setting.vlt");
  for (int s = 0; s < 7; ++s) setting.Add(std::string("csv\\stg") + kNames[s] + ".csv", StageTable(s).Member());
}
