// Placeholder pictures for the two sheets the widgets cut up: every
// rectangle of the interface atlas ("sys\\sst&stg.png") and of the message
// icons ("sys\\msg.png") is filled, outlined and labelled with its entry
// number, so a screen drawn from the sample shows which entry lands where.
// The rectangles come from the tables the game uses.
#include <string>
#include <vector>

#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"
#include "ui/ui_atlas.h"

namespace {

constexpr uint32_t kFill = 0xC0283850, kAltFill = 0xC0503828, kEdge = 0xFFE0E0E0, kInk = 0xFFFFFFFF;

void Cut(kit::Canvas& c, const UiRect& r, uint32_t fill, const std::string& label) {
  int x = int(r.x), y = int(r.y), w = int(r.width), h = int(r.height);
  c.Fill(x, y, w, h, fill);
  c.Outline(x, y, w, h, kEdge);
  int scale = (h >= 24 && kit::Canvas::TextWidth(label, 2) + 4 <= w) ? 2 : 1;
  std::string text = label;
  while (!text.empty() && kit::Canvas::TextWidth(text, scale) + 2 > w) text.pop_back();
  if (text.empty() || 5 * scale + 2 > h) return;
  int tw = kit::Canvas::TextWidth(text, scale) - scale;
  c.Text(x + (w - tw) / 2, y + (h - 5 * scale) / 2, text, kInk, scale);
}

std::string AtlasName(uint32_t e) {
  static const char* const kPanel[4] = {"SHIP", "SHIP FOE", "CHARA", "CHARA FOE"};
  static const char* const kLabel[4] = {"RANK LOW", "RANK MID", "RANK HIGH", "PARTNER"};
  if (e < 2) return "";
  if (e < 6) return kPanel[e - 2];
  if (e < 10) return kLabel[e - 6];
  if (e >= 32 && e < 36) return std::string(kPanel[e - 32]) + " ALT";
  if (e >= 36 && e < 40) return std::string(kLabel[e - 36]) + " ALT";
  if (e >= 62) return "MARK " + std::to_string((e - 62) / 2) + ((e - 62) % 2 ? " ALT" : "");
  return "";
}

std::vector<uint8_t> AtlasSheet() {
  kit::Canvas c(512, 512);
  for (uint32_t e = 0; e < kUiAtlasCount; ++e) {
    const UiRect& r = UiAtlas[e];
    bool digit = (e >= 10 && e <= 31) || (e >= 40 && e <= 61);
    bool alt = (e >= 32 && e <= 61) || (e >= 62 && (e - 62) % 2 == 1);
    if (digit) {
      // Digit cells carry their digit (the blank stays blank), the rows
      // in their own colours so that the alternates can be told apart.
      uint32_t d = (e >= 40 ? e - 40 : e - 10) % 11;
      static const uint32_t kRowInk[4] = {0xFFFFFFFF, 0xFFFFE080, 0xFF80E0FF, 0xFFFF9090};
      uint32_t row = e < 21 ? 0 : e < 32 ? 2 : e < 51 ? 1 : 3;
      c.Fill(int(r.x), int(r.y), int(r.width), int(r.height), 0xFF101018);
      if (d < 10) c.Text(int(r.x) + 2, int(r.y) + 1, std::string(1, char('0' + d)), kRowInk[row], 2);
      continue;
    }
    Cut(c, r, alt ? kAltFill : kFill, std::to_string(e) + " " + AtlasName(e));
  }
  c.Fill(300, 200, 40, 8, 0xFF20C040);  // the two gauge bars
  c.Fill(300, 208, 40, 8, 0xFFC0A020);
  c.Fill(412, 0, 100, 12, 0xFF101018);
  c.Text(416, 4, "SYS\\SST&STG.PNG", kInk, 1);
  return c.Png();
}

// A message frame: text is drawn over the whole middle, so the label
// sits small in the top right corner, above the first line. The frames
// of types 0 and 1 carry black text and are light; type 2 carries white.
void Frame(kit::Canvas& c, const UiRect& r, bool light, const std::string& label) {
  int x = int(r.x), y = int(r.y), w = int(r.width), h = int(r.height);
  c.Fill(x, y, w, h, light ? 0xF0E4E0D4 : 0xE0283850);
  c.Outline(x, y, w, h, light ? 0xFF606060 : kEdge);
  c.Text(x + w - 4 - kit::Canvas::TextWidth(label), y + 3, label, light ? 0xFF404040 : kInk);
}

// A page-cursor frame: it stands under the last line, so it draws only
// a small arrow in its lower half, moving down frame by frame, and its
// number in the bottom corner.
void PageCursor(kit::Canvas& c, const UiRect& r, int frame) {
  int x = int(r.x), y = int(r.y), w = int(r.width), h = int(r.height);
  int top = y + h / 2 + frame % 3;
  for (int row = 0; row < 6; ++row) c.Fill(x + w / 2 - 6 + row, top + row, 12 - 2 * row, 1, 0xFFF0C040);
  c.Text(x + w - 5, y + h - 6, std::to_string(frame), 0xFFF0C040);
}

std::vector<uint8_t> MessageSheet() {
  static const char* const kName[kMsgIconCount] = {
      "PIP", "BIG PIP", "FRAME 0", "FRAME 2", "FRAME 1", "NEXT", "NEXT", "NEXT", "NEXT", "NEXT", "NEXT",
      "STATUS 1", "STATUS 2", "UP", "UP+", "UP-", "DN", "DN+", "DN-"};
  kit::Canvas c(1024, 512);
  for (uint32_t e = 0; e < kMsgIconCount; ++e) {
    std::string label = std::to_string(e) + " " + kName[e];
    if (e >= 2 && e <= 4) Frame(c, MsgIconTable[e], e != 3, label);
    else if (e >= 5 && e <= 10) PageCursor(c, MsgIconTable[e], int(e - 5));
    else Cut(c, MsgIconTable[e], kFill, label);
  }
  c.Fill(556, 466, 100, 18, 0xFF101018);
  c.Text(560, 470, "SYS\\MSG.PNG", kInk, 2);
  return c.Png();
}

}  // namespace

SAMPLE_STEP(ui) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  data.Add("sys\\msg.png", MessageSheet());
  data.Add("sys\\sst&stg.png", AtlasSheet());
}
