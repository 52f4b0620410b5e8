// The save/load panel's picture sheet, every rectangle the panel cuts
// outlined and labelled ("+" the lit look, "-" the pressed one, "ALT" the
// second picture group), and the glyph scroll's source: a committed text
// of invented story lines in CP932 with CR LF line ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sjis.h"
#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"

namespace {

constexpr uint32_t kEdge = 0xFFE0E0E0, kInk = 0xFFFFFFFF;
constexpr size_t kGlyphSourceBytes = 10796;

// atTop: the label stands near the top edge (the headers, whose middle the
// back button covers on the screen).
void Cell(kit::Canvas& c, int x, int y, int w, int h, uint32_t fill, const std::string& label, bool atTop = false) {
  c.Fill(x, y, w, h, fill);
  c.Outline(x, y, w, h, kEdge);
  const int scale = kit::Canvas::TextWidth(label, 2) + 6 <= w && h >= 16 ? 2 : 1;
  const int ty = atTop ? y + 8 : y + (h - 5 * scale) / 2;
  c.Text(x + (w - kit::Canvas::TextWidth(label, scale)) / 2, ty, label, kInk, scale);
}

// Three looks of a button, one under the other.
void Looks(kit::Canvas& c, int x, int y, int w, int h, uint32_t fill, const std::string& name) {
  static const char* const kMark[3] = {"", " +", " -"};
  for (int k = 0; k < 3; ++k) Cell(c, x, y + h * k, w, h, fill + uint32_t(k) * 0x181818, name + kMark[k]);
}

std::vector<uint8_t> SaveLoadSheet() {
  kit::Canvas c(512, 512, 0);
  Looks(c, 0, 0, 150, 30, 0xFF204060, "SAVE");
  Looks(c, 0, 90, 150, 30, 0xFF402060, "SAVE ALT");
  Looks(c, 150, 0, 150, 30, 0xFF604020, "CANCEL");
  Looks(c, 150, 90, 150, 30, 0xFF602040, "CANCEL ALT");
  Looks(c, 0, 180, 150, 30, 0xFF602020, "DELETE");
  Looks(c, 0, 270, 150, 30, 0xFF402020, "DELETE ALT");
  Looks(c, 150, 180, 150, 30, 0xFF206040, "LOAD");
  Looks(c, 150, 270, 150, 30, 0xFF204020, "LOAD ALT");
  Looks(c, 0, 360, 98, 37, 0xFF404040, "BACK");
  Looks(c, 98, 360, 98, 37, 0xFF303050, "BACK ALT");
  Cell(c, 300, 0, 190, 111, 0x6080C0FF, "HIGHLIGHT");
  Cell(c, 300, 111, 127, 94, 0xE0204060, "SAVE HEADER", true);
  Cell(c, 300, 205, 127, 94, 0xE0402060, "SAVE HDR ALT", true);
  Cell(c, 300, 299, 127, 94, 0xE0206040, "LOAD HEADER", true);
  Cell(c, 300, 393, 127, 94, 0xE0204020, "LOAD HDR ALT", true);
  return c.Png();
}

}  // namespace

SAMPLE_STEP(saveload) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  data.Add("sys\\saveload.png", SaveLoadSheet());
  std::string text = b.ReadSource("saveload/random_qel.txt");
  std::string crlf;
  for (char ch : text) {
    if (ch == '\r') continue;
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  const std::string cp932 = plat::Utf8ToCp932(crlf);
  if (cp932.size() != kGlyphSourceBytes) {
    std::fprintf(stderr, "mksample: saveload/random_qel.txt gives %zu bytes, not %zu\n", cp932.size(),
                 kGlyphSourceBytes);
    std::exit(1);
  }
  data.Add("sys\\RandomQel.dat", std::vector<uint8_t>(cp932.begin(), cp932.end()));
}
