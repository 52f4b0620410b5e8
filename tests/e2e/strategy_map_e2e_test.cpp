// The strategic map (scene 8) in the real game on the sample installation
// with a stage table of the test's own and a campaign loaded in the
// movement phase, as the headless driver captures it: background, hex tiles, facility marks, unit symbols, title and week
// counter; the pointer lighting the hex under it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/csv_table.h"
#include "engine/vlt.h"
#include "gamedata/stage_table.h"
#include "gamedata/unit_tables.h"
#include "platform/files.h"
#include "panels/save_slot.h"
#include "tests/e2e/e2e_util.h"
#include "tests/kit/save_writer.h"
#include "tests/kit/stage_table_writer.h"
#include "tests/kit/vlt_writer.h"

namespace {

// The members of an archive, in directory order.
std::vector<kit::VltMember> ReadMembers(const std::string& path) {
  std::vector<kit::VltMember> out;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < sizeof(VltHeader)) return out;
  VltHeader h;
  std::memcpy(&h, bytes.data(), sizeof h);
  for (uint32_t i = 0; i < h.entryCount; ++i) {
    const size_t at = size_t(h.directoryOffset) + size_t(i) * sizeof(VltEntry);
    if (at + sizeof(VltEntry) > bytes.size()) break;
    VltEntry e;
    std::memcpy(&e, bytes.data() + at, sizeof e);
    e.name[255] = 0;
    if (size_t(e.offset) + e.size > bytes.size()) break;
    out.push_back({e.name, std::vector<uint8_t>(bytes.begin() + e.offset, bytes.begin() + e.offset + e.size)});
  }
  return out;
}

// Puts the test's stage table in front of the sample's: the first match
// of a name wins.
bool UseStageTable(const std::string& dir, const kit::StageTableWriter& table) {
  const std::string path = dir + "/data/setting.vlt";
  std::vector<kit::VltMember> members = ReadMembers(path);
  if (members.empty()) return false;
  kit::VltWriter w;
  w.Add("csv\\stg1a.csv", table.Member());
  for (kit::VltMember& m : members) w.Add(m.name, m.bytes);
  return w.WriteTo(path);
}

struct Frame {
  std::vector<uint8_t> rgb;
  uint32_t w = 0, h = 0;
  uint32_t At(int x, int y) const {
    const size_t i = (size_t(y) * w + size_t(x)) * 3;
    return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
  }
  int Count(int x0, int y0, int x1, int y1, const std::function<bool(uint32_t)>& match) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += match(At(x, y));
    return n;
  }
};

bool Near(uint32_t a, uint32_t b, int tolerance = 6) {
  for (int s = 0; s < 24; s += 8) {
    const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// Cell geometry of the map: odd columns half a hex lower.
int Left(int x) { return 112 + 46 * x; }
int Top(int x, int y) { return 36 + 45 * y + (x % 2 ? 22 : 0); }

// The sample's save slot 0 as a campaign in the movement phase of the
// test's own stage table: the table's first pass read into it (its
// facilities and enemy units), written as a slot file for --load.
bool WriteMovementSlot(const std::string& dir, const kit::StageTableWriter& table, const std::string& slotPath,
                       void (*change)(GameData&)) {
  std::ifstream in(e2e::SampleDir() + "/save/user00", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto record = std::make_unique<SaveRecord>();
  if (!ParseSaveRecord(bytes.data(), bytes.size(), *record)) return false;
  GameData& g = record->game;
  {
    std::ofstream(dir + "/.run/stage.csv", std::ios::binary) << table.Text();
    plat::SetBaseFolder(dir);
    auto tables = std::make_unique<UnitTablesBlock>();
    LoadUnitTablesInto(*tables);
    CsvTable t("", ".run/stage.csv", "", "");
    EnemyStart starts[kEnemyUnitCount];
    const bool ok = ReadStageCsv(t, g, *tables, starts) == 0;
    plat::SetBaseFolder("");
    if (!ok) return false;
  }
  g.mapState.phase = 5;
  g.mapState.subStep = 0;
  if (change) change(g);
  kit::SaveSlotContent content;
  for (uint32_t i = 0; i < 128; ++i) content.vars[i] = record->script.vars[i];
  content.gameData.assign(reinterpret_cast<const uint8_t*>(&g), reinterpret_cast<const uint8_t*>(&g) + sizeof g);
  const std::vector<uint8_t> slot = kit::SaveSlotBytes(content);
  if (slot.size() != kit::kSaveSlotBytes) return false;
  std::ofstream(slotPath, std::ios::binary).write(reinterpret_cast<const char*>(slot.data()), std::streamsize(slot.size()));
  return true;
}

TEST(StrategyMap, TheStageMapWithItsUnitsFacilitiesAndCursor) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  kit::StageTableWriter table;
  table.Title("試験作戦").WeekLimit(10).AllTiles(4);
  table.Facility(0, {"味方基地", "味方基地", 206, 0, 30, 1, 0, 1}).Hex(3, 3, 4, 0);
  table.Facility(1, {"敵要塞", "敵要塞", 200, 5, 40, 0, 1, 0}).Hex(8, 4, 4, 1);
  for (uint32_t i = 0; i < 3; ++i) {
    kit::StageEnemy e;
    e.name = "敵隊";
    e.modes[0] = "st";
    e.start = "C06";
    for (uint32_t k = 0; k < 6; ++k) e.ships.push_back({100, std::to_string(6 * i + k), 0, "艦"});
    table.Enemy(i, e);
  }
  ASSERT_TRUE(UseStageTable(dir, table));
  // The sample campaign's own units out of the way, off the map.
  ASSERT_TRUE(WriteMovementSlot(dir, table, dir + "/.run/map.slot", [](GameData& g) {
    for (UnitRecord& u : g.ownUnits) u.hexX = u.targetX = 255;
  }));
  {
    std::ofstream ev(dir + "/events.txt");
    // The movement notice read with Space; then the pointer over a hex and away.
    for (int f = 100; f <= 250; f += 15) ev << f << " key down 0x39\n" << f + 1 << " key up 0x39\n";
    ev << "300 mouse move " << Left(5) + 30 << " " << Top(5, 7) + 38 << "\n"
       << "320 mouse move 40 300\n";
  }
  const e2e::RunResult r = e2e::RunDriver(
      dir, "--load .run/map.slot --scene 8 --frames 330 --events events.txt --capture 310:lit.png --capture 328:off.png");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Frame lit, off;
  ASSERT_TRUE(e2e::ReadRgb(dir + "/lit.png", lit.rgb, lit.w, lit.h));
  ASSERT_TRUE(e2e::ReadRgb(dir + "/off.png", off.rgb, off.w, off.h));
  ASSERT_EQ(lit.w, 800u);

  // Tile kind 4: base in its own colour, lit much brighter under the pointer.
  const uint32_t base = 0x206070, bright = 0x53F9FF;
  EXPECT_TRUE(Near(off.At(Left(0) + 30, Top(0, 0) + 38), base)) << std::hex << off.At(Left(0) + 30, Top(0, 0) + 38);
  EXPECT_TRUE(Near(off.At(Left(5) + 30, Top(5, 7) + 38), base));
  EXPECT_TRUE(Near(lit.At(Left(5) + 30, Top(5, 7) + 38), bright)) << std::hex << lit.At(Left(5) + 30, Top(5, 7) + 38);
  EXPECT_TRUE(Near(lit.At(Left(6) + 30, Top(6, 7) + 38), base));
  // The cursor's yellow frame on the lit hex only.
  auto yellow = [](uint32_t c) { return (c >> 16) > 0xD0 && ((c >> 8) & 0xFF) > 0xC0 && (c & 0xFF) < 0x80; };
  EXPECT_GT(lit.Count(Left(5), Top(5, 7), Left(5) + 60, Top(5, 7) + 45, yellow), 20);
  EXPECT_EQ(off.Count(112, 36, 800, 600, yellow), 0);

  // Facility marks: the player's blue, the enemy's red, round their hexes.
  EXPECT_TRUE(Near(off.At(Left(3), Top(3, 3) + 10), 0x60A0FF, 10));
  EXPECT_TRUE(Near(off.At(Left(8), Top(8, 4) + 10), 0xFF6060, 10));

  // Three enemy units of six ships on (6, 2), stacked in a column left of
  // the hex's middle: red symbols at three heights.
  auto red = [](uint32_t c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60; };
  const int sx = Left(6) + 22, sy = Top(6, 2) + 15;
  for (int k = 0; k < 3; ++k)
    EXPECT_GT(off.Count(sx - 6, sy + 14 * k - 9, sx + 6, sy + 14 * k + 1, red), 4) << k;

  // The top bar with the title and the week counter in white.
  auto white = [](uint32_t c) { return (c >> 16) > 0xE0 && ((c >> 8) & 0xFF) > 0xE0 && (c & 0xFF) > 0xE0; };
  EXPECT_GT(off.Count(300, 2, 560, 30, white), 40);   // title
  EXPECT_GT(off.Count(596, 6, 690, 30, white), 30);   // 第０１週
  EXPECT_GT(off.Count(690, 6, 800, 30, white), 30);   // 残り１０週
  // The background: a dark starfield left of the grid, not black.
  EXPECT_GT(off.Count(0, 40, 100, 320, [](uint32_t c) { return c != 0; }), 1000);
  e2e::RemoveTree(dir);
}

// The sample's save slot 0 turned into a campaign in the movement phase:
// its two units on one hex, the second withdrawn from a battle; a player
// facility of the test's table beside them.
TEST(StrategyMap, ALoadedCampaignShowsItsUnitsStackedAndAFacilityPanelUnderThePointer) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  std::ifstream in(e2e::SampleDir() + "/save/user00", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto record = std::make_unique<SaveRecord>();
  ASSERT_TRUE(ParseSaveRecord(bytes.data(), bytes.size(), *record));
  GameData& g = record->game;
  ASSERT_EQ(g.ownUnits[0].absent, 0u);
  ASSERT_EQ(g.ownUnits[1].absent, 0u);
  g.mapState.phase = 5;
  g.mapState.subStep = 0;
  for (uint32_t u = 0; u < 2; ++u) {
    g.ownUnits[u].hexX = g.ownUnits[u].targetX = 4;
    g.ownUnits[u].hexY = g.ownUnits[u].targetY = 6;
    g.ownUnits[u].lastLink = 0;
  }
  g.ownUnits[1].withdrew = 1;
  auto size = [&](const UnitRecord& u) {
    float sum = 0;
    for (uint8_t k : u.ships)
      if (k < kOwnShipCount && g.ownShips[k].absent != 1 && g.ownShips[k].lost != 1) sum += g.ownShips[k].stats.size;
    return sum;
  };
  ASSERT_NE(size(g.ownUnits[0]), size(g.ownUnits[1]));
  const bool withdrawnLower = size(g.ownUnits[1]) < size(g.ownUnits[0]);  // the smaller sits lower
  kit::SaveSlotContent content;
  for (uint32_t i = 0; i < 128; ++i) content.vars[i] = record->script.vars[i];
  content.gameData.assign(reinterpret_cast<const uint8_t*>(&g), reinterpret_cast<const uint8_t*>(&g) + sizeof g);
  {
    const std::vector<uint8_t> slot = kit::SaveSlotBytes(content);
    ASSERT_EQ(slot.size(), kit::kSaveSlotBytes);
    std::ofstream(dir + "/.run/map.slot", std::ios::binary).write(reinterpret_cast<const char*>(slot.data()),
                                                                   std::streamsize(slot.size()));
  }

  kit::StageTableWriter table;
  table.Title("読込試験").WeekLimit(8).AllTiles(7);
  table.Facility(0, {"味方港", "味方港", 202, 0, 30, 1, 0, 1}).Hex(7, 3, 7, 0);
  ASSERT_TRUE(UseStageTable(dir, table));
  {
    std::ofstream ev(dir + "/events.txt");
    // The movement notice read with Space, then the pointer on the facility.
    ev << "10 mouse move 40 300\n";
    for (int f = 100; f < 160; f += 12) ev << f << " key down 0x39\n" << f + 2 << " key up 0x39\n";
    ev << "180 mouse move " << Left(7) + 30 << " " << Top(7, 3) + 22 << "\n";
  }
  const std::string dump = dir + "/.run/gamedata.bin";
  const e2e::RunResult r = e2e::RunDriver(dir, "--load .run/map.slot --scene 8 --frames 220 --events events.txt "
                                               "--capture 175:.run/plain.png --capture 215:.run/hover.png --dump 8:" +
                                                   dump);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  Frame plain, hover;
  ASSERT_TRUE(e2e::ReadRgb(dir + "/.run/plain.png", plain.rgb, plain.w, plain.h));
  ASSERT_TRUE(e2e::ReadRgb(dir + "/.run/hover.png", hover.rgb, hover.w, hover.h));

  // Two own symbols in the column right of the hex's middle: 2 px below
  // and 2 px above the middle rows; the withdrawn one at half colour.
  const int x0 = Left(4) + 37, y0 = Top(4, 6) + 15;
  const int lower = y0 + 21 + 2, upper = y0 + 7 - 2;  // bottom edges
  auto full = [](uint32_t c) { return Near(c, 0x3070FF, 12); };
  auto half = [](uint32_t c) { return Near(c, 0x18387F, 12); };
  const int fullLower = plain.Count(x0 - 6, lower - 12, x0 + 7, lower, full);
  const int halfLower = plain.Count(x0 - 6, lower - 12, x0 + 7, lower, half);
  const int fullUpper = plain.Count(x0 - 6, upper - 12, x0 + 7, upper - 4, full);
  const int halfUpper = plain.Count(x0 - 6, upper - 12, x0 + 7, upper - 4, half);
  if (withdrawnLower) {
    EXPECT_GT(halfLower, 3);
    EXPECT_EQ(fullLower, 0);
    EXPECT_GT(fullUpper, 3);
    EXPECT_EQ(halfUpper, 0);
  } else {
    EXPECT_GT(fullLower, 3);
    EXPECT_EQ(halfLower, 0);
    EXPECT_GT(halfUpper, 3);
    EXPECT_EQ(fullUpper, 0);
  }

  // The pointer on the facility: its hex lit, its status panel opened
  // below the hex and to its left (right half, upper half of the map).
  EXPECT_FALSE(Near(hover.At(Left(7) + 30, Top(7, 3) + 38), plain.At(Left(7) + 30, Top(7, 3) + 38)));
  int changed = 0;
  for (int y = Top(7, 3) + 50; y < Top(7, 3) + 150; y += 2)
    for (int x = Left(7) - 230; x < Left(7) + 50; x += 2) changed += hover.At(x, y) != plain.At(x, y);
  EXPECT_GT(changed, 1000);

  // What the run left: the movement phase, the cursor on the facility.
  std::ifstream d(dump, std::ios::binary);
  std::vector<uint8_t> after((std::istreambuf_iterator<char>(d)), std::istreambuf_iterator<char>());
  ASSERT_EQ(after.size(), sizeof(GameData));
  auto out = std::make_unique<GameData>();
  std::memcpy(out.get(), after.data(), sizeof(GameData));
  EXPECT_EQ(out->mapState.phase, 5);
  EXPECT_EQ(out->mapState.cursorX, 7);
  EXPECT_EQ(out->mapState.cursorY, 3);
  EXPECT_EQ(out->facilities[0].hexX, 7);
  e2e::RemoveTree(dir);
}

}  // namespace
