// Placeholder pictures for the shared sprite sheets of every scene: each
// sheet shows its name and the outline of every rectangle the screens cut
// from it, labelled, so that a screen drawn from the sample shows where
// each piece lands.
#include <string>
#include <vector>

#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"

namespace {

struct Cut {
  int x, y, w, h;
  std::string label;
};

constexpr uint32_t kPanel = 0xC0283850;
constexpr uint32_t kEdge = 0xFFE0E0E0;
constexpr uint32_t kInk = 0xFFFFFFFF;

// Looks stacked under each other: normal, lit, pressed.
void AddLooks(std::vector<Cut>& cuts, int x, int y, int w, int h, int step, const std::string& label) {
  static const char* const kLook[] = {"", "+", "-"};
  for (int i = 0; i < 3; ++i) cuts.push_back({x, y + step * i, w, h, label + kLook[i]});
}

void Draw(kit::Canvas& c, const std::vector<Cut>& cuts, uint32_t fill = kPanel) {
  for (const Cut& r : cuts) {
    c.Fill(r.x, r.y, r.w, r.h, fill);
    c.Outline(r.x, r.y, r.w, r.h, kEdge);
  }
  for (const Cut& r : cuts) {
    if (r.label.empty()) continue;
    int scale = (r.h >= 24 && kit::Canvas::TextWidth(r.label, 2) + 4 <= r.w) ? 2 : 1;
    int tw = kit::Canvas::TextWidth(r.label, scale) - scale;
    if (tw + 2 > r.w || 5 * scale + 2 > r.h) continue;
    c.Text(r.x + (r.w - tw) / 2, r.y + (r.h - 5 * scale) / 2, r.label, kInk, scale);
  }
}

// Sheet 0: the message window's frames, cursor, pips, panels, arrows.
std::vector<uint8_t> MessageSheet() {
  kit::Canvas c(1024, 512);
  std::vector<Cut> cuts = {{604, 172, 32, 32, "0"},       {636, 172, 64, 64, "PIP"},
                           {0, 0, 604, 160, "FRAME 0"},   {0, 160, 604, 160, "FRAME 2"},
                           {0, 320, 543, 132, "FRAME 1"}, {604, 0, 360, 86, "STATUS 1"},
                           {604, 86, 360, 86, "STATUS 2"}};
  for (int n = 0; n < 6; ++n) cuts.push_back({48 * n, 452, 48, 32, "NEXT" + std::to_string(n + 1)});
  static const char* const kLook[] = {"UP", "UP+", "UP-"};
  static const char* const kLookDn[] = {"DN", "DN+", "DN-"};
  for (int n = 0; n < 3; ++n) {
    cuts.push_back({700 + 40 * n, 172, 40, 20, kLook[n]});
    cuts.push_back({700 + 40 * n, 192, 40, 20, kLookDn[n]});
  }
  Draw(c, cuts);
  c.Text(560, 470, "SYS\\MSG.PNG", kInk, 2);
  return c.Png();
}

// Sheet 1: the interface atlas with its alternates.
std::vector<uint8_t> AtlasSheet() {
  kit::Canvas c(512, 512);
  std::vector<Cut> cuts = {{300, 200, 40, 8, ""}, {300, 208, 40, 8, ""}};
  const char* const kPanels[] = {"SHIP PANEL", "SHIP PANEL (FOE)", "CHARA PANEL", "CHARA PANEL (FOE)"};
  const int kPanelY[] = {256, 384, 0, 128};
  for (int i = 0; i < 4; ++i) {
    cuts.push_back({0, kPanelY[i], 300, 64, kPanels[i]});
    cuts.push_back({0, kPanelY[i] + 64, 300, 64, std::string(kPanels[i]) + " ALT"});
  }
  const char* const kLabels[] = {"RANK LOW", "RANK MID", "RANK HIGH", "PARTNER"};
  for (int i = 0; i < 4; ++i) {
    cuts.push_back({300, 50 * i, 110, 25, kLabels[i]});
    cuts.push_back({300, 50 * i + 25, 110, 25, std::string(kLabels[i]) + " ALT"});
  }
  for (int k = 0; k < 12; ++k) cuts.push_back({300, 264 + 19 * k, 110, 19, "MARK " + std::to_string(k / 2) + (k % 2 ? " ALT" : "")});
  Draw(c, cuts);
  c.Fill(300, 200, 40, 8, 0xFF20C040);  // gauge fills
  c.Fill(300, 208, 40, 8, 0xFFC0A020);
  // Digit fonts: four rows of 0-9 and a blank.
  const int kDigitRows[] = {216, 228, 240, 252};
  const uint32_t kDigitInk[] = {0xFFFFFFFF, 0xFFFFE080, 0xFF80E0FF, 0xFFFF9090};
  for (int r = 0; r < 4; ++r)
    for (int d = 0; d < 10; ++d) c.Text(300 + 9 * d + 1, kDigitRows[r] + 1, std::string(1, char('0' + d)), kDigitInk[r], 2);
  c.Text(416, 4, "SYS\\SST&STG.PNG", kInk, 1);
  return c.Png();
}

// Sheet 8: the system menu and the confirmation dialog.
std::vector<uint8_t> DialogSheet() {
  kit::Canvas c(1024, 512);
  std::vector<Cut> cuts = {{150, 0, 800, 90, "SYSTEM MENU"},
                           {0, 180, 312, 150, "BACK TO THE TITLE?"},
                           {312, 180, 312, 150, "QUIT THE GAME?"},
                           {624, 180, 320, 83, "CONFIRM"}};
  AddLooks(cuts, 0, 90, 150, 30, 30, "QUIT");
  AddLooks(cuts, 0, 0, 150, 30, 30, "TITLE");
  const struct {
    int x;
    const char* label;
  } kSmall[] = {{522, "DISPLAY"}, {708, "STD"}, {615, "ALT"},   {429, "SKIP READ"},
                {336, "OFF"},     {243, "ON"},  {150, "CLIPS"}, {801, "CAMERA"}};
  for (const auto& s : kSmall) AddLooks(cuts, s.x, 90, 93, 30, 30, s.label);
  const struct {
    int x;
    const char* label;
  } kBox[] = {{0, "YES"}, {98, "YES ALT"}, {196, "NO"}, {294, "NO ALT"}, {392, "OK"}, {490, "OK ALT"}};
  for (const auto& s : kBox) AddLooks(cuts, s.x, 330, 98, 37, 37, s.label);
  Draw(c, cuts);
  c.Text(640, 460, "SYS\\CNFDLG.PNG", kInk, 2);
  return c.Png();
}

// Sheets 2 to 7: the emblems of the six own units.
std::vector<uint8_t> Emblem(int n) {
  static const uint32_t kColours[] = {0xFF8A2020, 0xFF20608A, 0xFF208A40, 0xFF8A7A20, 0xFF6A208A, 0xFF208A8A};
  kit::Canvas c(64, 64, 0x00000000);
  c.Fill(4, 4, 56, 56, kColours[n % 6]);
  c.Outline(4, 4, 56, 56, kEdge);
  c.Text(23, 12, std::to_string(n + 1), kInk, 6);
  c.Text(10, 52, "FE0" + std::to_string(n + 1), kInk, 1);
  return c.Png();
}

}  // namespace

SAMPLE_STEP(pictures) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  data.Add("sys\\msg.png", MessageSheet());
  data.Add("sys\\sst&stg.png", AtlasSheet());
  for (int n = 0; n < 6; ++n) data.Add("sys\\fe0" + std::to_string(n + 1) + ".png", Emblem(n));
  data.Add("sys\\cnfdlg.png", DialogSheet());
}
