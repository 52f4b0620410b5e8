// The stage opening of a fresh campaign in scene 8: the opening page, the
// adviser's guidance, the organisation assistant, a rename with a badge
// imported through the file chooser, and a finish that the validation
// refuses because one character of the sample roster has no ship.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/game_data.h"
#include "panels/save_slot.h"
#include "platform/sjis.h"
#include "tests/e2e/e2e_util.h"
#include "tests/kit/csv_writer.h"
#include "tests/kit/png_writer.h"
#include "ui/soft_keyboard.h"

namespace {

void Key(std::ofstream& ev, int frame, int dik) {
  ev << frame << " key down " << dik << "\n" << frame + 1 << " key up " << dik << "\n";
}
void Click(std::ofstream& ev, int frame, int x, int y) {
  ev << frame << " mouse move " << x << " " << y << "\n" << frame + 2 << " mouse down 0\n" << frame + 3 << " mouse up 0\n";
}
// A question's first button by key: the cursor onto it, then Enter.
void Yes(std::ofstream& ev, int frame) {
  Key(ev, frame, 0xCB);
  Key(ev, frame + 10, 0x1C);
}

// A 64 x 64 RGB gradient with a blue of 200, written where the chooser
// will answer.
std::vector<uint8_t> WriteBadge(const std::string& path) {
  std::vector<uint32_t> px(64 * 64);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t((i % 64) * 4) << 16 | uint32_t((i / 64) * 4) << 8 | 200;
  const std::vector<uint8_t> badge = kit::WritePng(64, 64, px, kit::PngKind::Rgb);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(badge.data()), std::streamsize(badge.size()));
  return badge;
}

// The centre of a hiragana key of the soft keyboard.
void HiraganaKey(std::ofstream& ev, int frame, const char* utf8) {
  const std::string code = plat::Utf8ToCp932(utf8);
  ASSERT_EQ(code.size(), 2u);
  uint32_t count = 0;
  const SoftKeyEntry* table = GetSoftKeyTable(0, &count);
  ASSERT_NE(table, nullptr);
  const uint16_t want = uint16_t(uint8_t(code[0]) << 8 | uint8_t(code[1]));
  for (uint32_t k = 0; k < count; ++k)
    if (table[k].code == want) {
      float x = 0, y = 0;
      ASSERT_TRUE(GetSoftKeyPosition(0, k, &x, &y));
      Click(ev, frame, int(x), int(y));
      return;
    }
  FAIL() << "no key for " << utf8;
}

TEST(FleetOrganizerE2e, OpeningAssistantBadgeAndRefusedFinish) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  // A stage 1a roster of seven: the assistant seats six in the first unit
  // and finds no unit for the two cruisers, so one officer stays unseated.
  ASSERT_TRUE(e2e::ReplaceMember(dir + "/data/setting.vlt", "csv\\spl1a0.csv",
                                 kit::ScrambleCsv(kit::CsvFromSource("# roster\n# row,code,chara,ship,name\n"
                                                                     ",0,,0,\n,100,,1,\n,101,,2,\n,200,,4,\n"
                                                                     ",201,,5,\n,202,,11,\n,300,,12,\n,,,16,\n"))));
  const std::string run = dir + "/.run/";
  std::vector<uint32_t> px(64 * 64);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t((i % 64) * 4) << 16 | uint32_t((i / 64) * 4) << 8 | 200;
  const std::vector<uint8_t> badge = kit::WritePng(64, 64, px, kit::PngKind::Rgb);
  {
    std::ofstream f(run + "My Badge.png", std::ios::binary);
    f.write(reinterpret_cast<const char*>(badge.data()), std::streamsize(badge.size()));
  }
  {
    std::ofstream ev(run + "events.txt");
    Key(ev, 100, 0x1C);  // the opening page
    // The mission briefing over the map comes before the organisation:
    // its page, then the slide and the fades; everything after it is D
    // frames later.
    const int D = 220;
    Key(ev, 220, 0x1C);
    Key(ev, 240, 0x1C);
    for (int f = 200; f <= 500; f += 100) Key(ev, f + D, 0x1C);  // the guidance
    Click(ev, 600 + D, 50, 62);                                  // the assistant
    Yes(ev, 700 + D);
    Click(ev, 920 + D, 690, 116);                                // rename the unit
    ev << 950 + D << " pick " << run << "My Badge.png\n";
    Click(ev, 980 + D, 426, 124);                                // change badge: the chooser answers
    Yes(ev, 1030 + D);                                           // import it
    Click(ev, 1100 + D, 106, 78);                                // decide
    Yes(ev, 1150 + D);
    Click(ev, 1240 + D, 50, 102);                                // finish
    Yes(ev, 1290 + D);
    Key(ev, 1375 + D, 0xCB);                                     // the notice's OK
    Key(ev, 1385 + D, 0x1C);
  }
  e2e::RunResult r = e2e::RunDriver(
      dir, "--scene 8 --frames 1690 --events .run/events.txt --dump 8:.run/data.bin --capture 40:" + run +
               "page.png --capture 1119:" + run + "assistant.png --capture 1318:" + run + "badge.png --capture 1585:" +
               run + "notice.png --capture 1680:" + run + "end.png");
  ASSERT_EQ(r.exitCode, 0) << r.out;

  e2e::Picture page, assistant, imported, notice, end;
  ASSERT_TRUE(page.Read(run + "page.png"));
  ASSERT_TRUE(assistant.Read(run + "assistant.png"));
  ASSERT_TRUE(imported.Read(run + "badge.png"));
  ASSERT_TRUE(notice.Read(run + "notice.png"));
  ASSERT_TRUE(end.Read(run + "end.png"));
  // The opening page: the message window at the bottom, the rest black.
  EXPECT_NE(page.At(400, 560), 0u);
  EXPECT_EQ(page.At(400, 200), 0u);
  // After the assistant the six status panels of unit 0 are filled.
  EXPECT_NE(assistant.At(20, 170), assistant.At(20, 140));
  // The rename panel shows the imported picture (its top-left texel).
  EXPECT_EQ(imported.At(303, 76), 0x0000C8u);
  // The refusal notice covers the middle of the screen.
  EXPECT_NE(notice.At(400, 337), end.At(400, 337));
  // The badge stays on the main screen after the panel closed.
  EXPECT_EQ(end.At(371, 149), 0x0000C8u);

  const std::string data = e2e::ReadText(run + "data.bin");
  ASSERT_EQ(data.size(), sizeof(GameData));
  GameData d;
  std::memcpy(&d, data.data(), sizeof d);
  const UnitRecord& unit = d.ownUnits[0];
  EXPECT_EQ(unit.emblem, kImportedPicture);
  ASSERT_EQ(std::strncmp(unit.badgePath, "save\\badge\\", 11), 0) << unit.badgePath;
  std::string copy = unit.badgePath;
  for (char& c : copy)
    if (c == '\\') c = '/';
  EXPECT_EQ(copy.substr(copy.size() - 4), ".png");
  const std::string copied = e2e::ReadText(dir + "/" + copy);
  EXPECT_EQ(copied, std::string(badge.begin(), badge.end()));
  // Refused: nothing of the organisation was written, and the opening goes on.
  EXPECT_EQ(d.mapState.phase, 1);
  if (!testing::Test::HasFailure()) e2e::RemoveTree(dir);
}

// The whole opening: the assistant leaves one character unseated, so the
// first finish is refused (kind 0); the player seats her by hand on a
// cruiser in unit 1, renames unit 0 and gives it a badge, and the second
// finish commits; the map fades in and the run is saved to slot 1.
TEST(FleetOrganizerE2e, ManualSeatRenameBadgeAndCommittedFinish) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  // The same roster of seven as above: one officer left for the hand.
  ASSERT_TRUE(e2e::ReplaceMember(dir + "/data/setting.vlt", "csv\\spl1a0.csv",
                                 kit::ScrambleCsv(kit::CsvFromSource("# roster\n# row,code,chara,ship,name\n"
                                                                     ",0,,0,\n,100,,1,\n,101,,2,\n,200,,4,\n"
                                                                     ",201,,5,\n,202,,11,\n,300,,12,\n,,,16,\n"))));
  const std::string run = dir + "/.run/";
  const std::vector<uint8_t> badge = WriteBadge(run + "My Badge.png");
  // The mission briefing over the map comes before the organisation, its
  // pages turned by Enter; everything after it is D frames later.
  const int D = 620;
  {
    std::ofstream ev(run + "events.txt");
    Key(ev, 100, 0x1C);  // the opening page
    for (int f : {220, 240, 420, 520, 620}) Key(ev, f, 0x1C);
    for (int f = 200; f <= 500; f += 100) Key(ev, f + D, 0x1C);  // the guidance
    Click(ev, 600 + D, 50, 62);                                  // the assistant
    Yes(ev, 700 + D);
    Click(ev, 920 + D, 50, 102);  // finish: one character has no ship
    Yes(ev, 970 + D);
    Key(ev, 1055 + D, 0xCB);  // the notice's OK
    Key(ev, 1065 + D, 0x1C);
    Click(ev, 1150 + D, 275, 42);   // unit 1's tab
    Click(ev, 1200 + D, 153, 559);  // slot 0's ship half: the ship list
    Click(ev, 1300 + D, 569, 278);  // the cruiser category (1)
    ev << 1340 + D << " mouse move 150 494\n";  // the first cruiser: its class picture
    Click(ev, 1370 + D, 150, 494);
    Click(ev, 1450 + D, 153, 493);  // slot 0's character half: the character list
    Click(ev, 1560 + D, 150, 167);  // row 1, the one unseated
    Click(ev, 1650 + D, 165, 42);   // back to unit 0
    Click(ev, 1700 + D, 690, 116);  // rename
    for (int i = 0; i < 3; ++i) Click(ev, 1780 + D + 20 * i, int(kSoftKeyDeleteX), int(kSoftKeyDeleteY));
    HiraganaKey(ev, 1840 + D, "ほ");
    HiraganaKey(ev, 1860 + D, "し");
    ev << 1880 + D << " pick " << run << "My Badge.png\n";
    Click(ev, 1890 + D, 426, 124);  // change badge: the chooser answers
    Yes(ev, 1940 + D);              // import it
    Click(ev, 2020 + D, 106, 78);   // decide
    Yes(ev, 2070 + D);
    Click(ev, 2160 + D, 50, 102);  // finish
    Yes(ev, 2210 + D);
  }
  e2e::RunResult r = e2e::RunDriver(
      dir, "--scene 8 --frames " + std::to_string(2520 + D) + " --events .run/events.txt --save 1 --capture " +
               std::to_string(899 + D) + ":" + run + "assistant.png --capture " + std::to_string(1365 + D) + ":" + run +
               "ships.png --capture " + std::to_string(2015 + D) + ":" + run + "rename.png --capture " +
               std::to_string(2510 + D) + ":" + run + "map.png");
  ASSERT_EQ(r.exitCode, 0) << r.out;

  e2e::Picture assistant, ships, rename, map;
  ASSERT_TRUE(assistant.Read(run + "assistant.png"));
  ASSERT_TRUE(ships.Read(run + "ships.png"));
  ASSERT_TRUE(rename.Read(run + "rename.png"));
  ASSERT_TRUE(map.Read(run + "map.png"));
  // After the assistant the six status panels of unit 0 are filled.
  EXPECT_NE(assistant.At(20, 170), assistant.At(20, 140));
  // The ship list: the category frame with its six tabs at base x 500, the
  // highlighted cruiser's class picture to its right of the list (x 304).
  EXPECT_NE(ships.At(525, 230), ships.At(525, 205)) << "category tab 0";
  EXPECT_NE(ships.At(400, 520), ships.At(400, 592)) << "class picture";
  // The rename panel shows the imported picture (its top-left texel).
  EXPECT_EQ(rename.At(303, 76), 0x0000C8u);
  // After the fade the map shows with the unit selection panel: the first
  // unit's card shows the new badge.
  EXPECT_NE(map.At(400, 300), 0u);
  bool badgeShown = false;
  for (int y = 120; y < 210 && !badgeShown; ++y)
    for (int x = 690; x < 800 && !badgeShown; ++x) {
      const uint32_t p = map.At(x, y);
      badgeShown = (p >> 16) < 16 && ((p >> 8) & 0xFF) < 16 && (p & 0xFF) > 180 && (p & 0xFF) < 220;
    }
  EXPECT_TRUE(badgeShown);

  const std::string bytes = e2e::ReadText(dir + "/save/user01");
  auto rec = std::make_unique<SaveRecord>();
  ASSERT_TRUE(ParseSaveRecord(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), *rec));
  const GameData& d = rec->game;
  // Unit 0 as the assistant made it, unit 1 with the cruiser and the
  // character seated by hand, the others absent.
  uint32_t seatedShips = 0;
  bool seatedChara[256] = {};
  bool inUnit[kOwnShipCount] = {};
  for (uint32_t u = 0; u < kOwnUnitCount; ++u) {
    const UnitRecord& unit = d.ownUnits[u];
    uint32_t ships = 0;
    for (uint8_t s : unit.ships) {
      if (s == kNone) continue;
      ASSERT_LT(s, kOwnShipCount);
      ++ships;
      inUnit[s] = true;
      EXPECT_EQ(d.ownShips[s].absent, 0u);
      const uint8_t c = d.ownShips[s].captain;
      ASSERT_NE(c, kNone) << "ship " << int(s);
      EXPECT_FALSE(seatedChara[c]) << "character " << int(c) << " seated twice";
      seatedChara[c] = true;
    }
    seatedShips += ships;
    EXPECT_EQ(ships, u == 0 ? 6u : u == 1 ? 1u : 0u) << "unit " << u;
    EXPECT_EQ(unit.absent, ships ? 0u : 1u) << "unit " << u;
  }
  EXPECT_EQ(seatedShips, 7u);
  EXPECT_EQ(d.ownUnits[1].ships[0], 4);  // the first cruiser
  EXPECT_EQ(d.ownShips[4].captain, 2);   // the character the assistant left out
  for (uint32_t s = 0; s < kOwnShipCount; ++s)
    if (!inUnit[s]) {
      EXPECT_EQ(d.ownShips[s].captain, kNone) << "ship " << s << " in no unit";
    }
  // The new name, the imported badge and its copy.
  EXPECT_EQ(std::string(d.ownUnits[0].name), plat::Utf8ToCp932("第一ほし"));
  EXPECT_EQ(d.ownUnits[0].emblem, kImportedPicture);
  const UnitRecord& unit = d.ownUnits[0];
  ASSERT_EQ(std::strncmp(unit.badgePath, "save\\badge\\", 11), 0) << unit.badgePath;
  std::string copy = unit.badgePath;
  for (char& c : copy)
    if (c == '\\') c = '/';
  EXPECT_EQ(e2e::ReadText(dir + "/" + copy), std::string(badge.begin(), badge.end()));
  // The opening went on past the organisation: the present units stand
  // on one start hex, fresh.
  EXPECT_NE(d.mapState.phase, 1);
  for (uint32_t u : {0u, 1u}) {
    EXPECT_EQ(d.ownUnits[u].hexX, d.ownUnits[0].hexX);
    EXPECT_EQ(d.ownUnits[u].hexY, d.ownUnits[0].hexY);
    EXPECT_EQ(d.ownUnits[u].lastLink, 0);
    EXPECT_EQ(d.ownUnits[u].withdrew, 0u);
  }
  if (!testing::Test::HasFailure()) e2e::RemoveTree(dir);
}

}  // namespace
