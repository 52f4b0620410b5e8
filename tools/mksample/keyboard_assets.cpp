// Placeholder pictures of the soft keyboard: the key sheet
// ("softkey\\key.png", a 36 x 36 cell per key in three bands: normal,
// pressed, lit) with every key's cell labelled by what it types, and the
// frame sheet ("softkey\\softkey.png": frame, tabs, highlight, caret) with
// each rectangle outlined and named. Cells come from the game's own tables.
#include <string>
#include <vector>

#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"
#include "ui/soft_keyboard.h"

namespace {

constexpr uint32_t kEdge = 0xFFE0E0E0;
constexpr int kCell = 36, kBand = 324;
// Normal, pressed and lit bands; fills per page so kana and katakana differ.
constexpr uint32_t kBandFill[3][4] = {
    {0xFF283850, 0xFF383050, 0xFF284038, 0xFF403828},
    {0xFF141C28, 0xFF1C1828, 0xFF14201C, 0xFF201C14},
    {0xFF5070A0, 0xFF7060A0, 0xFF508070, 0xFF807050},
};
constexpr uint32_t kBandInk[3] = {0xFFFFFFFF, 0xFFA0A0A0, 0xFFFFFF80};

const char* const kKana[65] = {
    "A",  "I",  "U",  "E",  "O",  "KA", "KI", "KU", "KE", "KO", "SA", "SHI", "SU",  "SE",  "SO", "TA",  "CHI",
    "TSU", "TE", "TO", "NA", "NI", "NU", "NE", "NO", "HA", "HI", "FU",  "HE",  "HO",  "MA", "MI",  "MU",
    "ME", "MO", "YA", "WI", "YU", "WE", "YO", "RA", "RI", "RU", "RE",  "RO",  "WA",  "WO", "N",   ",",
    ".",  "DAKU", "HANDAKU", "-", ",", ".", "XA", "XI", "XU", "XE", "XO", "XYA", "XYU", "XYO", "XTU", "_"};
const char* const kSigns[22] = {",",  ".",  "DOT", "!", "DQ", "#", "$", "%", "&", "Q", "(",
                                ")",  "EQ", "AT",  "+", "-",  "*", "/", "SC", ":", "LT", "GT"};

std::string KeyLabel(uint32_t page, uint32_t key) {
  if (page < 2) return kKana[key];
  if (page == 2) {
    if (key < 26) return std::string(1, char('A' + key));
    if (key < 52) return std::string("S") + char('A' + key - 26);  // small letters
    if (key < 62) return std::string(1, char('0' + key - 52));
    if (key < 84) return kSigns[key - 62];
    return "_";
  }
  return key < kSoftKeyGlyphCount ? "G" + std::to_string(key) : "_";
}

void Label(kit::Canvas& c, int x, int y, int w, int h, const std::string& text, uint32_t ink) {
  std::string t = text;
  while (!t.empty() && kit::Canvas::TextWidth(t) + 2 > w) t.pop_back();
  int scale = (kit::Canvas::TextWidth(t, 2) + 4 <= w && h >= 16) ? 2 : 1;
  int tw = kit::Canvas::TextWidth(t, scale) - scale;
  c.Text(x + (w - tw) / 2, y + (h - 5 * scale) / 2, t, ink, scale);
}

std::vector<uint8_t> KeySheet() {
  kit::Canvas c(1008, 3 * kBand);
  const int bandY[3] = {0, kBand, 2 * kBand};  // normal, pressed, lit
  for (uint32_t page = 0; page < kSoftKeyPages; ++page) {
    uint32_t n = 0;
    const SoftKeyEntry* table = GetSoftKeyTable(page, &n);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t cell = SoftKeyGlyphCell(table[k].glyph);
      // Keys shared by both kana pages keep the first page's colours.
      const uint32_t look = page == 1 && k >= 48 && k <= 54 ? 0 : page;
      for (int b = 0; b < 3; ++b) {
        int x = kCell * int(cell % 28), y = kCell * int(cell / 28) + bandY[b];
        c.Fill(x, y, kCell, kCell, kBandFill[b][look]);
        c.Outline(x, y, kCell, kCell, kEdge);
        Label(c, x + (b == 1 ? 2 : 0), y + (b == 1 ? 1 : 0), kCell, kCell, KeyLabel(page, k), kBandInk[b]);
      }
    }
  }
  for (int b = 0; b < 3; ++b) {
    int y = 288 + bandY[b];
    c.Fill(648, y, 66, kCell, kBandFill[b][0]);
    c.Outline(648, y, 66, kCell, kEdge);
    Label(c, 648 + (b == 1 ? 2 : 0), y, 66, kCell, "DEL", kBandInk[b]);
  }
  return c.Png();
}

std::vector<uint8_t> FrameSheet() {
  kit::Canvas c(800, 435);
  // The frame: a panel with the tab row and the key area marked.
  c.Fill(0, 0, 800, 361, 0xE0182030);
  c.Outline(0, 0, 800, 361, kEdge);
  c.Outline(2, 2, 796, 357, 0xFF6080A0);
  c.Text(8, 350, "10 SOFT KEYBOARD", kEdge);
  c.Outline(60, 100, 680, 255, 0xFF406080);  // where the keys stand
  static const char* const kTab[4] = {"HIRAGANA", "KATAKANA", "ALNUM", "GLYPHS"};
  for (int t = 0; t < 4; ++t) {
    for (int lit = 0; lit < 2; ++lit) {
      int x = 98 * t, y = 361 + 37 * lit;
      c.Fill(x, y, 98, 37, lit ? 0xFF5070A0 : 0xFF283850);
      c.Outline(x, y, 98, 37, kEdge);
      Label(c, x, y, 98, 37, std::to_string(2 + 2 * t + lit) + " " + kTab[t], lit ? 0xFFFFFF80 : 0xFFFFFFFF);
    }
  }
  // The highlight lies over a tab: translucent, so the tab's name shows.
  c.Fill(392, 361, 98, 37, 0x40FFFF00);
  c.Outline(392, 361, 98, 37, 0xFFFFFF00);
  c.Outline(393, 362, 96, 35, 0xFFFFFF00);
  c.Text(395, 364, "0", 0xFFFFFF00);
  // The caret: a bar.
  c.Fill(490 + 10, 361 + 2, 4, 20, 0xFFFFFFFF);
  return c.Png();
}

}  // namespace

SAMPLE_STEP(keyboard) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  data.Add("softkey\\key.png", KeySheet());
  data.Add("softkey\\softkey.png", FrameSheet());
}
