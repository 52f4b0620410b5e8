// Placeholder pictures of the story layers: backgrounds, characters,
// faces (with the player's portrait for every clan and the noise grain)
// and clips, each filled, outlined and labelled so a scene drawn from the
// sample shows which picture lands where. The list is
// tools/sample/story/pictures.txt.
#include <cstdio>
#include <sstream>
#include <string>

#include <cstdlib>
#include <cstring>
#include <set>

#include "gamedata/game_data_access.h"
#include "script/face_window.h"
#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"

namespace {

constexpr uint32_t kEdge = 0xFFFFFFFF, kInk = 0xFFFFFFFF;

std::vector<uint8_t> Labelled(int w, int h, uint32_t fill, const std::string& label) {
  kit::Canvas c(uint32_t(w), uint32_t(h), fill);
  c.Outline(0, 0, w, h, kEdge);
  // Large and centred on the big pictures, in the top corner of the faces.
  // A background's label keeps to its top margin, clear of the characters'
  // labels standing over it.
  int scale = w >= 200 ? 6 : 2;
  while (scale > 1 && kit::Canvas::TextWidth(label, scale) + 8 > w) --scale;
  bool background = w >= 800;
  if (background) scale = 4;
  int x = w >= 200 ? (w - kit::Canvas::TextWidth(label, scale)) / 2 : 4;
  int y = background ? 12 : w >= 200 ? h / 3 : 4;
  c.Text(x, y, label, kInk, scale);
  return c.Png();
}

// Grey grain for the face window's noise overlay.
std::vector<uint8_t> Grain() {
  kit::Canvas c(128, 128);
  uint32_t state = 12345;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      state = state * 214013u + 2531011u;
      uint32_t v = (state >> 16) & 0xFF;
      c.Set(x, y, 0xFF000000u | v << 16 | v << 8 | v);
    }
  return c.Png();
}

}  // namespace

SAMPLE_STEP(story) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  std::istringstream list(b.ReadSource("story/pictures.txt"));
  std::string line;
  std::set<std::string> listed;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string member, fill, word, label;
    int w = 0, h = 0;
    if (!(fields >> member >> w >> h >> fill) || w <= 0 || h <= 0) continue;
    while (fields >> word) label += (label.empty() ? "" : " ") + word;
    data.Add(member, Labelled(w, h, uint32_t(std::stoul(fill, nullptr, 16)), label));
    listed.insert(member);
  }
  // Every speaker of the face table the list leaves out, labelled with its
  // picture's number (chf105_00 shows "F105 0"), in a hue of its group.
  for (uint32_t row = 1; row < kFaceTableRows; ++row) {
    const std::string picture = FaceTableEntry(row).picture;
    const std::string member = "face\\" + picture + ".png";
    if (picture == "NULL" || picture.size() < 9 || listed.count(member)) continue;
    listed.insert(member);
    static const uint32_t kGroup[7] = {0xFFC08080, 0xFF8080C0, 0xFF80C080, 0xFFC0A060, 0xFF60A0C0, 0xFFA060C0, 0xFFA0A0A0};
    const int group = picture[3] >= '0' && picture[3] <= '6' ? picture[3] - '0' : 6;
    const std::string label = "F" + picture.substr(3, 3) + " " + std::to_string(std::atoi(picture.substr(7).c_str()));
    data.Add(member, Labelled(90, 110, kGroup[group], label));
  }
  // The player's portrait, one per clan.
  for (uint32_t clan = 0; clan < kClanCount; ++clan) {
    char member[32];
    std::snprintf(member, sizeof member, "face\\plf%02u.png", clan);
    data.Add(member, Labelled(90, 110, 0xFF506070, "PL" + std::to_string(clan)));
  }
  data.Add("face\\face_noise.png", Grain());
}
