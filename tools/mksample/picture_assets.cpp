// Placeholder pictures for the shared sprite sheets of every scene (the
// message and atlas sheets are the widgets', in ui_assets.cpp): each
// sheet shows its name and the outline of every rectangle the screens cut
// from it, labelled, so that a screen drawn from the sample shows where
// each piece lands.
#include <string>
#include <vector>

#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"

namespace {

// Where a piece's label goes: centred, or small at the left edge (the
// game draws a value over the rest), or small in the bottom right corner.
enum class Place { Centre, Left, Corner };

struct Cut {
  int x, y, w, h;
  std::string label;
  Place place = Place::Centre;
};

constexpr uint32_t kPanel = 0xC0283850;
constexpr uint32_t kEdge = 0xFFE0E0E0;
constexpr uint32_t kInk = 0xFFFFFFFF;

// Looks stacked under each other: normal, lit, pressed.
void AddLooks(std::vector<Cut>& cuts, int x, int y, int w, int h, int step, const std::string& label,
              Place place = Place::Centre) {
  static const char* const kLook[] = {"", "+", "-"};
  for (int i = 0; i < 3; ++i) cuts.push_back({x, y + step * i, w, h, label + kLook[i], place});
}

void Draw(kit::Canvas& c, const std::vector<Cut>& cuts, uint32_t fill = kPanel) {
  for (const Cut& r : cuts) {
    c.Fill(r.x, r.y, r.w, r.h, fill);
    c.Outline(r.x, r.y, r.w, r.h, kEdge);
  }
  for (const Cut& r : cuts) {
    if (r.label.empty()) continue;
    if (r.place == Place::Left) {
      c.Text(r.x + 4, r.y + (r.h - 5) / 2, r.label, kInk);
      continue;
    }
    if (r.place == Place::Corner) {
      c.Text(r.x + r.w - 4 - kit::Canvas::TextWidth(r.label), r.y + r.h - 8, r.label, kInk);
      continue;
    }
    int scale = (r.h >= 24 && kit::Canvas::TextWidth(r.label, 2) + 4 <= r.w) ? 2 : 1;
    int tw = kit::Canvas::TextWidth(r.label, scale) - scale;
    if (tw + 2 > r.w || 5 * scale + 2 > r.h) continue;
    c.Text(r.x + (r.w - tw) / 2, r.y + (r.h - 5 * scale) / 2, r.label, kInk, scale);
  }
}

// Sheet 8: the system menu and the confirmation dialog.
std::vector<uint8_t> DialogSheet() {
  kit::Canvas c(1024, 512);
  std::vector<Cut> cuts = {{150, 0, 800, 90, "SYSTEM MENU", Place::Corner},
                           {0, 180, 312, 150, "BACK TO THE TITLE?"},
                           {312, 180, 312, 150, "QUIT THE GAME?"},
                           {624, 180, 320, 83, "CONFIRM"}};
  AddLooks(cuts, 0, 90, 150, 30, 30, "QUIT");
  AddLooks(cuts, 0, 0, 150, 30, 30, "TITLE");
  // The settings' names; the menu draws each value over their right half.
  const struct {
    int x;
    const char* label;
    Place place;
  } kSmall[] = {{522, "DISPLAY", Place::Left}, {708, "STD", Place::Centre},  {615, "ALT", Place::Centre},
                {429, "SKIP READ", Place::Left}, {336, "OFF", Place::Centre}, {243, "ON", Place::Centre},
                {150, "CLIPS", Place::Left},   {801, "CAMERA", Place::Left}};
  for (const auto& s : kSmall) AddLooks(cuts, s.x, 90, 93, 30, 30, s.label, s.place);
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
  for (int n = 0; n < 6; ++n) data.Add("sys\\fe0" + std::to_string(n + 1) + ".png", Emblem(n));
  data.Add("sys\\cnfdlg.png", DialogSheet());
}
