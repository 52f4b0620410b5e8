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
  const char* playerStart;  // where the base stands too
  uint32_t baseX, baseY;
  const char* enemyStart;
  int tileSeed;
};
// Stage 1a's start is the base at (3, 4), where the sample save's own unit
// stands; the others are small operations of one base and one enemy unit.
constexpr StageShape kStages[7] = {
    {"第一次ヴァルロ星域会戦", 4, 0, 100, "E03", 3, 4, "E04", 1},
    {"アルデン回廊突破作戦", 14, 10, 0, "F02", 2, 5, "F05", 2},
    {"辺境航路防衛戦", 14, 0, 60, "E03", 3, 4, "D06", 3},
    {"ネスタ宙域奪還作戦", 16, 12, 0, "G03", 3, 6, "G07", 4},
    {"要塞攻略作戦", 16, 0, 70, "E02", 2, 4, "C05", 5},
    {"最終防衛線突破", 18, 14, 0, "E03", 3, 4, "E07", 6},
    {"決戦・ヴァルロ本星", 20, 0, 80, "F03", 3, 5, "D07", 7}};

// Two weak raiders, enemy ships first and first + 1.
std::vector<kit::StageShip> Raiders(uint32_t first) {
  return {{102, std::to_string(first), 0, "ゼーレ哨戒艇" + std::to_string(first + 1)},
          {103, std::to_string(first + 1), 1, "ゼーレ突撃艇" + std::to_string(first + 2)}};
}

// Stage 1a, the first operation, can be won in its first week: the
// raiders hold the outpost next to the base; a unit moved onto their hex
// fights them there beside the depot, whose stocks then supply the
// unit and refill its supply ship. The port stands off that road, and
// the depot holds the stage's one hex event.
void FirstOperation(kit::StageTableWriter& w) {
  // Never surrenders (100 %): it stands until the unit arrives.
  w.Facility(1, {"ネスタ補給基地", "ネスタ補給基地", 203, 0, 100, 0, 0, 0});
  w.Hex(4, 4, 9, 1, 0, 0, 0);
  w.Facility(2, {"第二補給港", "第二補給港", 202, 0, 30, 1, 0, 0});
  w.Hex(1, 9, 9, 2);
  w.Enemy(0, {"ゼーレ先遣隊", {"st", "", "", ""}, "E04", {"", "", "", ""}, {0, 0, 0}, Raiders(0)});
}

// The later operations: the base and one enemy unit a few hexes away.
kit::StageTableWriter StageTable(int stage) {
  const StageShape& s = kStages[stage];
  kit::StageTableWriter w;
  w.Title(s.title).WeekLimit(s.weekLimit).GoalWeek(s.goalWeek).LossGoal(s.lossGoal).PlayerStart(s.playerStart);
  w.LossTrigger(0, 0, 0).LossTrigger(1, 0, 0).LossTrigger(2, 0, 0).LossTrigger(3, 0, 0);
  w.WeekTrigger(0, 0, 0).WeekTrigger(1, 0, 0).WeekTrigger(2, 0, 0).WeekTrigger(3, 0, 0);
  // Any of: the goal week held, or the enemy's losses.
  w.Win(0, s.goalWeek ? 1 : 0).Win(1, s.lossGoal ? 1 : 0).Win(2, 0).Win(3, 0);

  // Tiles: bands of kinds that shift with the stage.
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 12; ++x) {
      const int tile = int((x * 3 + y * 5 + uint32_t(s.tileSeed) * 7 + (x * y) % 4) % 10);
      w.Hex(x, y, tile);
    }
  // The base: losing it loses the stage.
  w.Facility(0, {"ネスタ基地", "ネスタ基地", 206, 0, 30, 0, 0, 1});
  w.Hex(s.baseX, s.baseY, 9, 0);
  if (stage == 0) {
    FirstOperation(w);
  } else {
    w.Enemy(0, {"ゼーレ警備隊", {"st", "", "", ""}, s.enemyStart, {"", "", "", ""}, {0, 0, 0}, Raiders(0)});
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
