// Placeholder pictures of the campaign panels (ship status, unit
// organisation, unit selection, trade), every cut rectangle outlined and
// labelled, and the sample save slot "save\\user00": a campaign of stage
// 1a at its port call, built from the sample's own tables.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/game_data.h"
#include "gamedata/new_game.h"
#include "gamedata/shop_prices.h"
#include "gamedata/stage_table.h"
#include "gamedata/unit_tables.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/kit/canvas.h"
#include "tests/kit/save_writer.h"
#include "tools/mksample/sample_builder.h"

namespace {

constexpr uint32_t kFill = 0xC0304858, kEdge = 0xFFE8E8E8, kInk = 0xFFFFFFFF;

struct Piece {
  int x, y, w, h;
  std::string label;
  uint32_t fill = kFill;
  bool outline = true;
};

void Paint(kit::Canvas& c, const std::vector<Piece>& pieces) {
  for (const Piece& p : pieces) {
    c.Fill(p.x, p.y, p.w, p.h, p.fill);
    if (p.outline) c.Outline(p.x, p.y, p.w, p.h, kEdge);
  }
  for (const Piece& p : pieces) {
    if (p.label.empty()) continue;
    const int scale = (p.h >= 24 && kit::Canvas::TextWidth(p.label, 2) + 4 <= p.w) ? 2 : 1;
    const int tw = kit::Canvas::TextWidth(p.label, scale) - scale;
    if (tw + 2 > p.w || 5 * scale + 2 > p.h) continue;
    c.Text(p.x + (p.w - tw) / 2, p.y + (p.h - 5 * scale) / 2, p.label, kInk, scale);
  }
}

std::vector<uint8_t> Sheet(int w, int h, const std::vector<Piece>& pieces) {
  kit::Canvas c{uint32_t(w), uint32_t(h)};
  Paint(c, pieces);
  return c.Png();
}

std::vector<uint8_t> Labelled(int w, int h, const std::string& label, uint32_t fill = kFill) {
  return Sheet(w, h, {{0, 0, w, h, label, fill}});
}

// "ssb999.png": class pictures, slot frames, gauges and the three buttons.
std::vector<uint8_t> OrganizeSheet() {
  std::vector<Piece> p;
  for (int k = 0; k <= 20; ++k) p.push_back({90 * (k % 5), 60 * (k / 5), 90, 60, "CLASS " + std::to_string(k), 0xC0405830});
  const char* frames[4] = {"SLOT", "SLOT+", "FOE SLOT", "FOE SLOT+"};
  for (int i = 0; i < 4; ++i) p.push_back({90 + 102 * i, 240, 102, 52, frames[i]});
  p.push_back({450, 60, 50, 5, "", 0xFF40C040});
  p.push_back({450, 65, 50, 5, "", 0xFFC08030});
  // The battle's own: the missile and the bar back of its exchange view.
  p.push_back({450, 0, 32, 20, "", 0xFFF0F0A0});
  p.push_back({450, 75, 50, 5, "", 0xFF404040});
  const char* looks[3] = {"", "+", "-"};
  for (int k = 0; k < 3; ++k) {
    p.push_back({98 * k, 300, 98, 37, std::string("CONFIRM") + looks[k]});
    p.push_back({98 * k, 374, 98, 37, std::string("CONFIRM") + looks[k] + "2"});
    p.push_back({98 * k, 337, 98, 37, std::string("CANCEL") + looks[k]});
    p.push_back({98 * k, 411, 98, 37, std::string("CANCEL") + looks[k] + "2"});
    p.push_back({294, 300 + 37 * k, 98, 37, std::string("CLOSE") + looks[k]});
    p.push_back({392, 300 + 37 * k, 98, 37, std::string("CLOSE") + looks[k] + "2"});
  }
  return Sheet(512, 512, p);
}

// "sci99.png": slot frames, the cursor, labels, the veil column and gauges.
std::vector<uint8_t> UnitPanelSheet() {
  std::vector<Piece> p = {{0, 0, 108, 77, "UNIT"}, {0, 77, 108, 77, "UNIT+", 0xC0506878},
                          {108, 154, 120, 77, "CURSOR", 0x60E0C040}};
  for (int j = 0; j < 12; ++j) {
    const std::string n = (j < 6 ? "U" : "V") + std::to_string(j % 6 + 1);
    p.push_back({108 + 26 * (j % 4), 20 * (j / 4), 26, 20, n});
    p.push_back({108 + 26 * (j % 4), 77 + 20 * (j / 4), 26, 20, n + "+", 0xC0506878});
  }
  p.push_back({0, 154, 1, 77, "", 0xA0202020, false});  // the veil, stretched
  p.push_back({228, 154, 5, 50, "", 0xFF40C040});
  p.push_back({233, 154, 5, 50, "", 0xFFC08030});
  return Sheet(256, 256, p);
}

// The trade sheets, with the frame table of the panel.
std::vector<uint8_t> ShopSheet() {
  std::vector<Piece> p;
  // What each frame is a look of, then its number.
  auto role = [](int n) -> std::string {
    if (n <= 5) return "SELL ";
    if (n <= 11) return "BUY ";
    if (n <= 17) return "LEAVE ";
    if (n <= 23) return "NEXT COLUMN ";
    if (n <= 29) return "ACCEPT ";
    if (n <= 35) return "WALK AWAY ";
    if (n <= 41) return "NEXT ROW ";
    return n == 44 || n == 45 ? "MENU HEADER " : "";
  };
  auto frame = [&](int n, int w, int h, int x, int y) { p.push_back({x, y, w, h, role(n) + "F" + std::to_string(n)}); };
  for (int n = 0; n <= 12; ++n) frame(n, 98, 37, 646, 37 * n);
  for (int n = 13; n <= 17; ++n) frame(n, 98, 37, 744, 37 * (n - 13));
  for (int n = 18; n <= 23; ++n) frame(n, 323, 41, 0, 236 + 41 * (n - 18));
  for (int n = 24; n <= 31; ++n) frame(n, 98, 37, 744, 185 + 37 * (n - 24));
  for (int n = 32; n <= 35; ++n) frame(n, 98, 37, 842, 37 * (n - 32));
  for (int n = 36; n <= 41; ++n) frame(n, 323, 41, 323, 236 + 41 * (n - 36));
  p.push_back({940, 0, 33, 13, "", 0xFFFFE060});
  p.push_back({0, 0, 590, 236, "PRICE BOARD F43", 0xE0203040});
  frame(44, 127, 172, 842, 148);
  frame(45, 127, 172, 842, 320);
  return Sheet(973, 492, p);
}

std::vector<uint8_t> ShopSheet2() {
  std::vector<Piece> p;
  for (int n = 0; n <= 4; ++n) p.push_back({98 * n, 49, 98, 37, "BACK B" + std::to_string(n)});
  p.push_back({0, 86, 98, 37, "BACK B5"});
  p.push_back({0, 0, 247, 49, "PRICE CARD", 0xE0402020});
  p.push_back({247, 0, 247, 49, "PRICE CARD ALT", 0xE0402040});
  return Sheet(494, 123, p);
}

}  // namespace

SAMPLE_STEP(panels) {
  kit::VltWriter& quorvel = b.Archive("data\\quorvel.vlt");
  quorvel.Add("sys001.png", Labelled(800, 480, "UNIT ORGANISATION SYS001", 0xC0182430));
  quorvel.Add("ssb999.png", OrganizeSheet());
  quorvel.Add("sci99.png", UnitPanelSheet());
  const struct {
    int first, count;
  } kClassCodes[] = {{0, 8}, {100, 6}, {200, 7}};
  for (const auto& g : kClassCodes)
    for (int i = 0; i < g.count; ++i) {
      char member[16];
      std::snprintf(member, sizeof member, "sig%03d.png", g.first + i);
      kit::Canvas c(256, 128);
      Paint(c, {{0, 0, 196, 128, std::string("SIG") + (member + 3)}});
      quorvel.Add(member, c.Png());
    }
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  for (int i = 0; i <= 54; ++i) {
    char member[24];
    std::snprintf(member, sizeof member, "sys\\fs%03d.png", i);
    data.Add(member, Labelled(64, 64, "FS" + std::to_string(i), 0xFF305848));
  }
  data.Add("sys\\ge00.png", Labelled(64, 64, "GE00", 0xFF384860));
  data.Add("sys\\ge01.png", Labelled(64, 64, "GE01", 0xFF603838));
  data.Add("shop\\shop.png", ShopSheet());
  data.Add("shop\\shop2.png", ShopSheet2());
  data.Add("bg\\bg102.png", Labelled(800, 600, "SHOP BG102", 0xFF283020));
  for (int i = 0; i <= 4; ++i) {
    char member[32];
    std::snprintf(member, sizeof member, "face\\chf600_%02d.png", i);
    data.Add(member, Labelled(90, 110, "MERCHANT " + std::to_string(i), 0xFF605030));
  }
}

// Built from the written installation: the new game, the stage 1a roster
// and the shop tables of its ports are the game's own readings.
SAMPLE_LATE_STEP(save_user00) {
  plat::SetBaseFolder(b.OutDir());
  auto tables = std::make_unique<UnitTablesBlock>();
  LoadUnitTablesInto(*tables);
  auto g = std::make_unique<GameData>();
  std::memset(g.get(), 0, sizeof *g);
  BuildNewGame(*g, *tables);
  g->stage = 0;
  LoadStageSetupInto(*g, "spl1a0.csv");
  {
    // The stage table's first pass, as the stage opening reads it: the
    // facilities and the enemy's units. Its range starts draw from the
    // clock: a fixed one keeps the sample the same from build to build.
    plat::ManualClock clock;
    plat::SetClockSource(&clock);
    EnemyStart starts[kEnemyUnitCount];
    LoadStageCsvInto(*g, *tables, g->stage, starts);
    plat::SetClockSource(nullptr);
  }
  std::snprintf(g->chara[0].name, kNameSize, "%s", "SAMPLE");
  g->clan = 3;

  // The joined characters take the present ships in order; units 0 and 1 hold them.
  std::vector<uint32_t> charas, ships;
  for (uint32_t c = 0; c < kPlayerCharaCount; ++c)
    if (!g->chara[c].notJoined && c != 1) charas.push_back(c);
  for (uint32_t s = 0; s < kOwnShipCount; ++s)
    if (!g->ownShips[s].absent) ships.push_back(s);
  for (ShipData& s : g->ownShips) s.captain = kNone;
  for (size_t i = 0; i < ships.size() && i < charas.size(); ++i) g->ownShips[ships[i]].captain = uint8_t(charas[i]);
  for (uint32_t u = 0; u < kOwnUnitCount; ++u) {
    UnitRecord& unit = g->ownUnits[u];
    std::memset(unit.ships, kNone, sizeof unit.ships);
    unit.absent = u < 2 ? 0 : 1;
    unit.withdrew = 0;
    unit.emblem = uint8_t(u);
    std::snprintf(unit.name, kNameSize, "UNIT %u", u + 1);
  }
  for (size_t i = 0; i < ships.size() && i < 12; ++i) g->ownUnits[i / 6].ships[i % 6] = uint8_t(ships[i]);
  g->ownUnits[0].hexX = g->ownUnits[0].targetX = 3;  // standing, no move ordered
  g->ownUnits[0].hexY = g->ownUnits[0].targetY = 4;
  g->ownUnits[1].hexX = g->ownUnits[1].targetX = 6;
  g->ownUnits[1].hexY = g->ownUnits[1].targetY = 5;

  // The player's unit stands on an intact player port, facility 0 (the
  // stage's base, made a port here: the table keeps ports off the road).
  FacilityRecord& port = g->facilities[0];
  port.absent = 0;
  port.owner = port.initialOwner = 1;
  port.lost = 0;
  port.port = 1;
  port.hexX = 3;
  port.hexY = 4;
  std::snprintf(port.mapName, kNameSize, "%s", "SAMPLE PORT");
  port.stats.classIndex = 14;
  port.stats.strength = {800, 1000};
  port.stats.attackMaterial = {300, 400};
  LoadShopPricesInto(*g, g->stage);

  const uint32_t held[][2] = {{0, 3}, {1, 2}, {5, 4}, {9, 1}, {19, 1}};
  for (const auto& h : held) g->items[h[0]] = h[1];
  std::memcpy(g->itemsWeekStart, g->items, sizeof g->items);
  std::memcpy(g->merchantsWeekStart, g->merchants, sizeof g->merchants);
  g->funds = 2000;
  g->buyPriceFactor = g->buyPriceFactor > 0 ? g->buyPriceFactor : 1.0f;
  g->mapState.phase = 8;
  g->mapState.subStep = 0;
  g->mapState.week = 2;

  kit::SaveSlotContent content;
  content.vars[10] = 10;  // the player's points
  content.gameData.assign(reinterpret_cast<const uint8_t*>(g.get()),
                          reinterpret_cast<const uint8_t*>(g.get()) + sizeof(GameData));
  b.AddFile("save\\user00", kit::SaveSlotBytes(content));
}
