// The stage opening of a fresh campaign in scene 8: the opening page, the
// adviser's guidance, the organisation assistant, a rename with a badge
// imported through the file chooser, and a finish that the validation
// refuses because one character of the sample roster has no ship.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/game_data.h"
#include "tests/e2e/e2e_util.h"
#include "tests/kit/png_writer.h"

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

TEST(FleetOrganizerE2e, OpeningAssistantBadgeAndRefusedFinish) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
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

}  // namespace
