// The fleet organisation screen's pictures: its atlas with every one of
// the 99 rectangles outlined and numbered (tabs, buttons, frames, class
// icons, the category frame), the screen background with the places of
// the six status panels and the formation diagram marked, the rename
// panel's two backgrounds and the class pictures beside the ship list.
#include <cstdio>
#include <string>

#include "campaign/fleet_layout.h"
#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"

namespace {

constexpr uint32_t kEdge = 0xFFE0E0E0, kInk = 0xFFFFFFFF;

// Centres the text in the rectangle; a glyph is 5 * scale pixels high.
void Label(kit::Canvas& c, int x, int y, int w, int h, const std::string& text, int scale) {
  c.Text(x + (w - kit::Canvas::TextWidth(text, scale)) / 2, y + (h - 5 * scale) / 2, text, kInk, scale);
}

// What each rectangle is, so that a capture shows which look is drawn.
std::string Name(uint32_t i) {
  static const char* const kButtons[] = {"DECIDE", "LEAVE", "FINISH", "AUTO", "RENAME"};
  static const char* const kLooks[] = {"", "ALT", "+", "+ALT", "-", "-ALT"};
  // Five buttons of six looks fill 0 to 29: 15 gives 15 / 6 = 2 and 15 % 6 = 3, so "FINISH +ALT".
  if (i <= 29) return std::string(kButtons[i / 6]) + " " + kLooks[i % 6];
  if (i == 30) return "FLEET MENU";
  if (i == 31) return "FLEET MENU ALT";
  if (i == 32) return "SLOT";
  if (i == 33) return "SLOT LIT";
  if (i >= 34 && i <= 57) {
    static const char* const kTab[] = {"", " ALT", " SEL", " SEL ALT"};
    // Six units of four looks, counted from 1: 45 is 11 past the start, so "UNIT 3 SEL ALT".
    return "UNIT " + std::to_string((i - 34) / 4 + 1) + kTab[(i - 34) % 4];
  }
  if (i >= 58 && i <= 81) {
    static const char* const kTab[] = {"", " ALT", " SEL", " SEL ALT"};
    // The same four looks, but categories count from 0: 63 becomes "CAT 1 ALT".
    return "CAT " + std::to_string((i - 58) / 4) + kTab[(i - 58) % 4];
  }
  if (i == 82) return "MARKER";
  if (i == 83) return "EMPTY";
  if (i >= 84 && i <= 91) return "CLASS " + std::to_string(i - 84);
  if (i == 92) return "CATEGORIES";
  return std::string("BADGE ") + kLooks[(i - 93) % 6];
}

uint32_t Fill(uint32_t i) {
  // The shade repeats every three indices, so looks 0 and 3 of a button share a colour and the
  // label tells them apart.
  if (i <= 29) return 0xFF204060 + (i % 3) * 0x181818;
  // One test serves both tab groups because 58 - 34 = 24 is a multiple of 4, which keeps the looks
  // in step; remainders 2 and 3 are the selected ones.
  if (i >= 34 && i <= 81) return ((i - 34) % 4 >= 2) ? 0xFF805020 : 0xFF304050;
  if (i >= 84 && i <= 91) return 0xFF406040;
  if (i == 33) return 0xC0C08040;
  return 0xC0304048;
}

std::vector<uint8_t> Atlas() {
  kit::Canvas c(1024, 512, 0);
  for (uint32_t i = 0; i < kFleetAtlasCount; ++i) {
    const UiRect& r = FleetAtlas[i];
    int x = int(r.x), y = int(r.y), w = int(r.width), h = int(r.height);
    c.Fill(x, y, w, h, Fill(i));
    c.Outline(x, y, w, h, kEdge);
    c.Text(x + 3, y + 3, std::to_string(i), kInk, 1);
    // The name's area starts 4 pixels lower to leave room for the index in the corner. The name is
    // drawn at scale 2 only if it fits the width with 6 pixels to spare.
    Label(c, x, y + 4, w, h - 4, Name(i), kit::Canvas::TextWidth(Name(i), 2) + 6 <= w ? 2 : 1);
  }
  return c.Png();
}

std::vector<uint8_t> Background() {
  kit::Canvas c(800, 600, 0xFF101820);
  c.Text(260, 80, "FLEET ORGANISATION FST00", 0xFF8090A0, 2);
  for (uint32_t k = 0; k < kFleetSlots; ++k) {
    // The outlines take their positions from the layout table, so moving a panel there moves its
    // mark here too.
    const FleetSlotPlace& p = kFleetSlotPlaces[k];
    c.Outline(int(p.panelX), int(p.panelY), 300, 130, 0xFF405060);
    c.Text(int(p.panelX) + 240, int(p.panelY) + 4, "SLOT " + std::to_string(k), 0xFF607080, 1);
  }
  c.Outline(262, 250, 290, 220, 0xFF304050);
  c.Text(350, 476, "FORMATION", 0xFF607080, 2);
  return c.Png();
}

std::vector<uint8_t> Panel(const std::string& text, uint32_t fill) {
  kit::Canvas c(800, 243, fill);
  c.Outline(0, 0, 800, 243, kEdge);
  c.Text(20, 220, text, kInk, 2);
  return c.Png();
}

}  // namespace

SAMPLE_STEP(fleet) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  data.Add("organize\\organize.png", Atlas());
  data.Add("organize\\fst00.png", Background());
  data.Add("organize\\wev101.png", Panel("RENAME WEV101", 0xE0203040));
  data.Add("organize\\wev101av.png", Panel("RENAME WEV101AV", 0xE0302040));
  for (int n = 0; n < 8; ++n) {
    kit::Canvas c(196, 128, 0xFF283848);
    c.Outline(0, 0, 196, 128, kEdge);
    char name[16];
    // The buffer first holds the label and is then reused for the member name, so the label must
    // be drawn in between. "sig\\sig000.png" takes 15 of the 16 bytes with its terminator.
    std::snprintf(name, sizeof name, "SIG%03d", n);
    Label(c, 0, 0, 196, 128, name, 3);
    std::snprintf(name, sizeof name, "sig\\sig%03d.png", n);
    data.Add(name, c.Png());
  }
}
