// The registration screen's placeholder pictures: the panel sheet (side
// panel, top panel and the custom clan editor's panel in two looks each,
// and the 24 numbered button strips), the three clan strips, the 28
// fixed clans' faces and the greeting officer's face. Each piece is
// outlined and labelled, with its labels clear of where the screen puts
// its own texts and digits.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"

namespace {

constexpr uint32_t kEdge = 0xFFE0E0E0, kInk = 0xFFFFFFFF, kDim = 0xFFA0B0C0;

void Box(kit::Canvas& c, int x, int y, int w, int h, uint32_t fill, const std::string& label, int scale = 1) {
  c.Fill(x, y, w, h, fill);
  c.Outline(x, y, w, h, kEdge);
  if (!label.empty()) c.Text(x + 3, y + 3, label, kInk, scale);
}

// A top panel (691 x 224): the clan strip sits at (59, 69), the name line
// at (142, 158) of it.
void TopPanel(kit::Canvas& c, int x, int y, uint32_t fill, const char* look) {
  Box(c, x, y, 691, 224, fill, std::string("REGISTRATION ") + look, 2);
  c.Text(x + 59, y + 140, "COMMANDER NAME", kDim, 1);
  c.Outline(x + 130, y + 152, 300, 26, kEdge);
}

// The editor panel (800 x 243, drawn at (0, -2)).
void EditorPanel(kit::Canvas& c, int x, int y, uint32_t fill, const char* look) {
  Box(c, x, y, 800, 243, fill, "", 1);
  c.Text(x + 180, y + 8, std::string("CUSTOM CLAN ") + look, kInk, 2);
  c.Text(x + 320, y + 60, "SMALL", kDim, 1);
  c.Text(x + 150, y + 40, "LARGE", kDim, 1);
  c.Text(x + 235, y + 168, "CLAN NAME", kDim, 1);
  c.Outline(x + 226, y + 176, 300, 26, kEdge);
  c.Text(x + 660, y + 95, "SPACE", kDim, 1);
  c.Text(x + 660, y + 176, "OPER", kDim, 1);
  c.Text(x + 560, y + 136, "FUNDS", kDim, 1);
}

std::vector<uint8_t> PanelSheet() {
  kit::Canvas c(1024, 1024);
  static const char* const kNames[4] = {"REGISTER", "BACK", "CUSTOM", "PICTURE"};
  static const char* const kLooks[6] = {"", " LIT", " DOWN", " B", " B LIT", " B DOWN"};
  static const uint32_t kFill[6] = {0xFF304060, 0xFF5070A0, 0xFF203050, 0xFF406030, 0xFF60A050, 0xFF305020};
  for (int n = 6; n <= 29; ++n) {
    const int k = n - 6;
    const std::string label = std::to_string(n) + " " + kNames[k / 6] + kLooks[k % 6];
    c.Fill(0, 37 * k, 98, 37, kFill[k % 6]);
    c.Outline(0, 37 * k, 98, 37, kEdge);
    c.Text(4, 37 * k + 4, std::to_string(n), kDim, 1);
    c.Text(4, 37 * k + 18, std::string(kNames[k / 6]) + kLooks[k % 6], kInk, 1);
    (void)label;
  }
  EditorPanel(c, 98, 0, 0xE0283848, "A");
  EditorPanel(c, 98, 243, 0xE0382838, "B");
  TopPanel(c, 98, 486, 0xC0203040, "A");
  TopPanel(c, 98, 710, 0xC0302030, "B");
  Box(c, 789, 486, 127, 130, 0xE0304050, "SIDE A", 1);
  Box(c, 789, 616, 127, 130, 0xE0403050, "SIDE B", 1);
  return c.Png();
}

std::vector<uint8_t> ClanStrips() {
  kit::Canvas c(465, 192);
  static const char* const kLabels[3] = {"CLAN A", "CLAN B", ""};
  static const uint32_t kFill[3] = {0xE0102840, 0xE0281040, 0x3080C0FF};
  for (int i = 0; i < 3; ++i) {
    Box(c, 0, 64 * i, 465, 64, kFill[i], "", 1);
    c.Text(400, 64 * i + 4, kLabels[i], kDim, 1);
    if (i < 2) {
      c.Text(300, 64 * i + 24, "SP", kDim, 1);
      c.Text(376, 64 * i + 24, "OP", kDim, 1);
      c.Text(320, 64 * i + 52, "FUNDS", kDim, 1);
    }
  }
  return c.Png();
}

std::vector<uint8_t> FaceCells() {
  kit::Canvas c(512, 256);
  for (int i = 0; i < 28; ++i) {
    const int x = 64 * (i % 8), y = 64 * (i / 8);
    Box(c, x, y, 64, 64, 0xFF305060 + uint32_t(i * 0x050301), "", 1);
    c.Text(x + 8, y + 20, "CL" + std::to_string(i), kInk, 2);
  }
  return c.Png();
}

}  // namespace

SAMPLE_STEP(registration) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  data.Add("newregist\\newregist.png", PanelSheet());
  data.Add("newregist\\clanlist.png", ClanStrips());
  data.Add("face\\plfxxs.png", FaceCells());
  kit::Canvas officer(90, 110, 0xFF406080);
  officer.Outline(0, 0, 90, 110, kEdge);
  officer.Text(6, 40, "CHF510", kInk, 2);
  officer.Text(6, 60, "OFFICER", kInk, 1);
  data.Add("face\\chf510_00.png", officer.Png());
}
