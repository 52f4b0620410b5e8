// The ending's pictures as labelled placeholders: the staff roll's
// background, strips and gallery, the rank display and the save
// background.
#include <cstdio>
#include <string>

#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"

namespace {

// Fills the whole canvas with an ARGB colour and centres the label by its measured width and a
// glyph height of 5 * scale: at scale 4 on a 600-pixel height the text starts at (600 - 20) / 2 =
// 290.
std::vector<uint8_t> Labelled(int w, int h, uint32_t fill, const std::string& label, int scale) {
  kit::Canvas c(w, h, fill);
  c.Outline(0, 0, w, h, 0xFFE0E0E0);
  int tw = kit::Canvas::TextWidth(label, scale);
  c.Text((w - tw) / 2, (h - 5 * scale) / 2, label, 0xFFFFFFFF, scale);
  return c.Png();
}

}  // namespace

SAMPLE_STEP(ending) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  data.Add("bg\\sys200.png", Labelled(800, 600, 0xFF101830, "SYS200 RANK", 4));
  // "bg\\bg000.png", the save background, is the map's (strategy_assets.cpp).
  data.Add("bg\\bg007.png", Labelled(800, 600, 0xFF080818, "BG007 STAFF ROLL", 4));
  data.Add("ending\\end000.png", Labelled(300, 350, 0xC0203048, "END000", 2));
  for (int r = 0; r < 7; ++r) {
    char name[32];
    std::snprintf(name, sizeof name, "sys\\eev0%d.png", r);
    data.Add(name, Labelled(64, 80, 0xFF604010, "RANK" + std::to_string(r), 2));
  }
  // The numbers are listed because they jump from 206 to 212 and then to 300, so a plain counter
  // could not form the member names.
  static const char* const kGallery[15] = {"201", "202", "203", "204", "205", "206", "212", "300",
                                           "301", "302", "303", "304", "305", "306", "307"};
  for (const char* g : kGallery)
    data.Add(std::string("ending\\srbg") + g + ".png", Labelled(240, 300, 0xFF303040, std::string("SRBG") + g, 3));
  // Members count from 0 but labels from 1: srbg400.png reads STAFF 1 and srbg404.png reads STAFF
  // 5.
  for (int k = 0; k < 5; ++k)
    data.Add("ending\\srbg40" + std::to_string(k) + ".png",
             Labelled(512, 512, 0x40202020, "STAFF " + std::to_string(k + 1), 4));
}
