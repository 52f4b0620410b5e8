// Placeholder pictures of the battle's HUD: one sheet per HUD texture,
// each of the power-of-two size its frames are measured in, with every
// frame of the battle's frame table filled, outlined and numbered. Digit
// frames show their digit, the ruler tiles repeat without a seam, and the
// alternate picture set is the same layout in another tint.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/battle_catalogue.h"
#include "gamedata/game_data.h"
#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"

namespace {

using battle::BattleFrame;
using battle::GetBattleFrame;

constexpr uint32_t kEdge = 0xFFE8E8E8, kInk = 0xFFFFFFFF, kDigitBack = 0xFF101820;

struct SheetSpec {
  uint32_t slot;
  const char* member;
  uint32_t width, height;
  uint32_t fill;
};

// What a frame is, for its label (the number is always there).
std::string Role(uint32_t f) {
  switch (f) {
    case 2: case 3: case 4: case 5: case 6: return "CUR";
    case 21: return "";
    case 23: return "RADAR";
    case 24: return "TIME";
    case 25: return "PAUSE";
    case 47: case 48: return "OWN";
    case 57: case 58: return "OTHER";
    case 59: return "JOIN";
    case 60: return "ENGAGE";
    case 49: return "SPREAD";
    case 61: return "CLOSE";
    case 50: return "AM OK";
    case 62: return "AM LOW";
    case 51: return "AUTO OFF";
    case 63: return "AUTO ON";
    case 64: return "LAUNCH";
    case 65: return "COUNTING";
    case 53: return "GAUGE";
    case 66: case 67: return "COMMAND";
    case 68: return "TITLE";
    case 69: return "ARMS COUNT";
    case 70: return "MOVE";
    case 71: return "ARMS";
    case 154: return "HOLD";
    default: break;
  }
  if (f >= 72 && f <= 74) return "MOVE";
  if (f >= 81 && f <= 83) return "ARMS";
  if (f >= 84 && f <= 86) return "ORG";
  if (f >= 87 && f <= 89) return "LAUNCH";
  if (f >= 90 && f <= 92) return "CANCEL";
  if (f >= 93 && f <= 95) return "+";
  if (f >= 96 && f <= 98) return "-";
  if (f >= 75 && f <= 77) return "CLOSE";
  if (f >= 78 && f <= 80) return "AUTO";
  // Close formation's values are off and on; auto-intercept's value 1 is off.
  if (f >= 99 && f <= 104) return f >= 102 ? "ON" : "OFF";
  if (f >= 105 && f <= 110) return f >= 108 ? "OFF" : "ON";
  if (f >= 143 && f <= 153) return "STANCE";
  return "";
}

int DigitOf(uint32_t f) {
  if (f >= 11 && f <= 20) return int(f - 11);
  if (f >= 29 && f <= 38) return int(f - 29);
  return -1;
}

// The frame's pixel rectangle on a sheet of this size (mirrored frames
// give the same rectangle).
void PixelRect(const BattleFrame& f, uint32_t w, uint32_t h, int r[4]) {
  float l = f.left, t = f.top, rr = f.right, b = f.bottom;
  if (l > rr) std::swap(l, rr);
  if (t > b) std::swap(t, b);
  r[0] = int(l * float(w) + 0.5f);
  r[1] = int(t * float(h) + 0.5f);
  r[2] = int(rr * float(w) + 0.5f) - r[0];
  r[3] = int(b * float(h) + 0.5f) - r[1];
}

void Label(kit::Canvas& c, const int r[4], const std::string& text) {
  for (int scale : {2, 1}) {
    const int tw = kit::Canvas::TextWidth(text, scale) - scale;
    if (tw + 2 > r[2] || 5 * scale + 2 > r[3]) continue;
    c.Text(r[0] + (r[2] - tw) / 2, r[1] + (r[3] - 5 * scale) / 2, text, kInk, scale);
    return;
  }
}

std::vector<uint8_t> Sheet(const SheetSpec& s, uint32_t tint) {
  kit::Canvas c(s.width, s.height, 0);
  std::vector<std::array<int, 4>> drawn;
  for (uint32_t n = 0; n < battle::kFrameCount; ++n) {
    const BattleFrame& f = GetBattleFrame(n);
    if (f.texture != s.slot) continue;
    std::array<int, 4> r;
    PixelRect(f, s.width, s.height, r.data());
    // Mirrored frames share their picture with the first frame drawn there.
    if (std::find(drawn.begin(), drawn.end(), r) != drawn.end()) continue;
    drawn.push_back(r);
    const int digit = DigitOf(n);
    if (digit >= 0) {
      // The glyph itself, as large as the frame allows.
      c.Fill(r[0], r[1], r[2], r[3], kDigitBack);
      c.Text(r[0] + (r[2] - 6) / 2, r[1] + (r[3] - 10) / 2, std::to_string(digit), kInk, 2);
      continue;
    }
    c.Fill(r[0], r[1], r[2], r[3], n == 21 ? 0xFFFFFFFF : n == 22 ? 0xFFFFD040 : tint);
    if (n == 53) c.Fill(r[0], r[1], r[2] / 2, r[3] / 2, 0xFF60C060);  // a corner shows how it is turned
    c.Outline(r[0], r[1], r[2], r[3], kEdge);
    const std::string role = Role(n);
    const std::string both = role.empty() ? std::to_string(n) : role + " " + std::to_string(n);
    if (kit::Canvas::TextWidth(both) + 2 <= r[2]) Label(c, r.data(), both);
    else Label(c, r.data(), std::to_string(n));
  }
  return c.Png();
}

// A ruler tile: a baseline with a long tick at the tile's start and a short
// one half way, so that repeated tiles read as one scale.
std::vector<uint8_t> RulerTile(bool horizontal) {
  const uint32_t w = horizontal ? 32 : 16, h = horizontal ? 16 : 32;
  kit::Canvas c(w, h, 0);
  const uint32_t ink = 0xFFC0E0FF;
  if (horizontal) {
    c.Fill(0, 0, 32, 2, ink);
    c.Fill(0, 0, 2, 13, ink);
    c.Fill(16, 0, 1, 7, ink);
  } else {
    c.Fill(11, 0, 2, 32, ink);
    c.Fill(0, 0, 13, 2, ink);
    c.Fill(6, 16, 7, 1, ink);
  }
  return c.Png();
}

std::vector<uint8_t> Labelled(uint32_t w, uint32_t h, const std::string& text, uint32_t fill) {
  kit::Canvas c(w, h, 0);
  c.Fill(0, 0, int(w), int(h), fill);
  c.Outline(0, 0, int(w), int(h), kEdge);
  const int r[4] = {0, 0, int(w), int(h)};
  Label(c, r, text);
  return c.Png();
}

// An explosion sheet: 4 x 4 numbered cells that grow and fade.
std::vector<uint8_t> ExplosionSheet(uint32_t base) {
  kit::Canvas c(128, 128, 0);
  for (int k = 0; k < 16; ++k) {
    const int x = 32 * (k % 4), y = 32 * (k / 4), s = 4 + k;
    const uint32_t a = uint32_t(255 - 12 * k);
    c.Fill(x + 16 - s / 2 - 4, y + 16 - s / 2 - 4, s + 8, s + 8, (a << 24) | base);
    c.Outline(x, y, 32, 32, 0x80FFFFFF);
    c.Text(x + 2, y + 2, std::to_string(k), kInk);
  }
  return c.Png();
}

}  // namespace

SAMPLE_STEP(battle_pictures) {
  kit::VltWriter& vlt = b.Archive("data\\quorvel.vlt");
  const SheetSpec sheets[] = {
      {0, "osp999.png", 1024, 512, 0xC0283848}, {1, "tcm999.png", 512, 256, 0xC0303850},
      {3, "bcm999.png", 512, 128, 0xC0403028},  {16, "tmp400.png", 512, 128, 0xC0284030},
      {4, "obj10.png", 128, 128, 0x80A0E0A0},
  };
  for (const SheetSpec& s : sheets) vlt.Add(s.member, Sheet(s, s.fill));
  // The alternate set: the same frames in another tint.
  const SheetSpec alternates[] = {
      {0, "osp999av.png", 1024, 512, 0xC0482838}, {3, "bcm999av.png", 512, 128, 0xC0284048},
      {16, "tmp400av.png", 512, 128, 0xC0483028},
  };
  for (const SheetSpec& s : alternates) vlt.Add(s.member, Sheet(s, s.fill));
  vlt.Add("scl100_.png", RulerTile(true));
  vlt.Add("scl000_.png", RulerTile(false));
  for (uint32_t e = 0; e < kEnemyUnitCount; ++e) {
    char member[16], text[8];
    std::snprintf(member, sizeof member, "ee%02u.png", e);
    std::snprintf(text, sizeof text, "EE%02u", e);
    vlt.Add(member, Labelled(64, 64, text, 0xE0A03030));
  }
  vlt.Add("ge00.png", Labelled(64, 64, "GE00", 0xE03050A0));
  vlt.Add("ge01.png", Labelled(64, 64, "GE01", 0xE0A05030));
  vlt.Add("effect01.png", ExplosionSheet(0xFFA040));
  vlt.Add("effect02.png", ExplosionSheet(0x60C0FF));
}
