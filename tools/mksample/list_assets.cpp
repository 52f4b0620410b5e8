// Placeholder pictures of the list window's rows: the item row strip, the
// highlight bar and the disabled overlay, the three save-slot strips, the
// item icons, the seven emblems, the player's small faces per clan and the
// characters' small faces. Each cell is outlined and labelled so that a
// list drawn from the sample shows which picture lands where.
#include <cstdio>
#include <string>
#include <vector>

#include "gamedata/game_data_access.h"
#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"

namespace {

constexpr uint32_t kEdge = 0xFFE0E0E0, kInk = 0xFFFFFFFF;

void Cell(kit::Canvas& c, int x, int y, int w, int h, uint32_t fill, const std::string& label) {
  c.Fill(x, y, w, h, fill);
  c.Outline(x, y, w, h, kEdge);
  int scale = h >= 24 && kit::Canvas::TextWidth(label, 2) + 4 <= w ? 2 : 1;
  std::string text = label;
  while (!text.empty() && kit::Canvas::TextWidth(text, scale) + 2 > w) text.pop_back();
  c.Text(x + 2, y + 2, text, kInk, scale);
}

std::vector<uint8_t> Strip(int w, int h, uint32_t fill, const std::string& label) {
  kit::Canvas c{uint32_t(w), uint32_t(h)};
  Cell(c, 0, 0, w, h, fill, label);
  return c.Png();
}

std::vector<uint8_t> SaveStrips() {
  kit::Canvas c(560, 252);
  Cell(c, 0, 0, 560, 84, 0xE0203048, "SAVE ROW");
  Cell(c, 0, 84, 560, 84, 0x80A0C0FF, "SAVE HIGHLIGHT");
  Cell(c, 0, 168, 560, 84, 0xA0000000, "SAVE GREY");
  return c.Png();
}

std::vector<uint8_t> Cells(int columns, int rows, uint32_t fill, const char* prefix, int count) {
  kit::Canvas c(uint32_t(64 * columns), uint32_t(64 * rows));
  for (int i = 0; i < count; ++i)
    Cell(c, 64 * (i % columns), 64 * (i / columns), 64, 64, fill, prefix + std::to_string(i));
  return c.Png();
}

}  // namespace

SAMPLE_STEP(list) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  data.Add("item\\ist00.png", Strip(300, 64, 0xE0304030, "ITEM ROW"));
  data.Add("sys\\sst60.png", Strip(300, 64, 0x6080C0FF, "HIGHLIGHT"));
  data.Add("sys\\sst01.png", Strip(300, 64, 0xA0000000, "DISABLED"));
  data.Add("sys\\svlist.png", SaveStrips());
  data.Add("item\\item.png", Cells(8, 4, 0xFF405060, "I", 32));
  data.Add("sys\\emblem.png", Cells(7, 1, 0xFF604030, "E", 7));
  for (uint32_t clan = 0; clan < kClanCount; ++clan) {
    char member[32];
    std::snprintf(member, sizeof member, "face\\plf%02us.png", clan);
    data.Add(member, Strip(64, 64, 0xFF305060, "PL" + std::to_string(clan)));
  }
  for (uint32_t chara = 1; chara < 40; ++chara) {
    char member[32];
    uint32_t code = CharaIndexToCode(chara);
    std::snprintf(member, sizeof member, "sface\\chi%03u.png", code);
    data.Add(member, Strip(64, 64, 0xFF503060, "C" + std::to_string(code)));
  }
}
