// The sample campaign's road, replayed through the headless driver on a
// fresh sample installation, one event section per step: the title's
// prompt and New game, registration (a name typed, a clan from the list,
// Register, Yes), the opening of stage 1a with its page and guidance, and
// the organisation assistant, FINISH, and the map. The run must follow the road, ask for
// nothing the sample lacks, and give the same captures and save file when
// it is run again.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_util.h"

namespace {

// One step's section of the event file, frames counted from its scene.
class Section {
public:
  Section(std::ostream& out, int scene, int nth = 1) : m_out(out) {
    m_out << "after scene " << scene << " " << nth << "\n";
  }
  Section& Key(int frame, int dik) {
    m_out << frame << " key down " << dik << "\n" << frame + 1 << " key up " << dik << "\n";
    return *this;
  }
  Section& Click(int frame, int x, int y) {
    m_out << frame << " mouse move " << x << " " << y << "\n"
          << frame + 2 << " mouse down 0\n"
          << frame + 3 << " mouse up 0\n";
    return *this;
  }
  Section& Capture(int frame, const std::string& path) {
    m_out << frame << " capture " << path << "\n";
    return *this;
  }

private:
  std::ostream& m_out;
};

constexpr int kEnter = 0x1C, kLeft = 0xCB;

// The road's event file; captures go to the run folder.
std::string RoadEvents(const std::string& run) {
  std::ostringstream ev;
  // 1. The title: the prompt, then New game on the main menu.
  Section(ev, 1).Capture(290, run + "prompt.png").Key(300, kEnter).Capture(480, run + "menu.png").Click(490, 407, 203);
  // Registration: the greeting read, "あい" typed on the hiragana keys,
  // clan 3 from the list, Register and Yes.
  Section(ev, 3)
      .Key(150, kEnter)
      .Key(170, kEnter)
      .Click(200, 104, 380)
      .Click(215, 141, 380)
      .Capture(230, run + "registration.png")
      .Click(235, 400, 106)
      .Click(300, 400, 300)
      .Click(340, 49, 62)
      .Click(440, 316, 340);
  // Stage 1a's opening on the map: its page and the guidance read, then
  // the organisation assistant asked and confirmed.
  Section s(ev, 8);
  s.Capture(40, run + "opening.png");
  for (int f = 100; f <= 500; f += 100) s.Key(f, kEnter);
  s.Click(600, 50, 62).Key(700, kLeft).Key(710, kEnter).Capture(899, run + "organisation.png");
  // FINISH and Yes: the organisation is accepted and the map shows.
  s.Click(1240, 50, 102).Key(1290, kLeft).Key(1300, kEnter).Capture(1600, run + "map.png");
  return ev.str();
}

struct Road {
  e2e::RunResult run;
  std::string dir;
};

Road PlayRoad() {
  Road r;
  r.dir = e2e::FreshInstallation();
  if (r.dir.empty()) return r;
  const std::string run = r.dir + "/.run/";
  { std::ofstream(run + "events.txt") << RoadEvents(run); }
  r.run = e2e::RunDriver(r.dir, "--frames 2800 --events .run/events.txt --missing .run/missing.txt --save 5");
  return r;
}

std::vector<int> Switches(const std::string& out) {
  std::vector<int> ids;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    int frame = -1, id = -1;
    std::string word;
    if (ls >> frame >> word >> id && word == "scene") ids.push_back(id);
  }
  return ids;
}

// A save file without its date (bytes 2-6) and file stamps (12-27).
std::string WithoutStamps(std::string bytes) {
  for (size_t i : {2, 3, 4, 5, 6})
    if (i < bytes.size()) bytes[i] = 0;
  for (size_t i = 12; i < 28 && i < bytes.size(); ++i) bytes[i] = 0;
  return bytes;
}

const char* const kCaptures[] = {"prompt.png", "menu.png", "registration.png", "opening.png", "organisation.png", "map.png"};

TEST(SampleRoad, NewGameToTheMapTwiceTheSame) {
  Road a = PlayRoad();
  ASSERT_FALSE(a.dir.empty());
  ASSERT_EQ(a.run.exitCode, 0) << a.run.out;
  // Start-up, the title, registration, the map.
  EXPECT_EQ(Switches(a.run.out), (std::vector<int>{0, 1, 3, 8})) << a.run.out;
  EXPECT_EQ(e2e::ReadText(a.dir + "/.run/missing.txt"), "") << "the road asked for what the sample lacks";

  e2e::Picture menu, reg, opening, organisation;
  ASSERT_TRUE(menu.Read(a.dir + "/.run/menu.png"));
  ASSERT_TRUE(reg.Read(a.dir + "/.run/registration.png"));
  ASSERT_TRUE(opening.Read(a.dir + "/.run/opening.png"));
  ASSERT_TRUE(organisation.Read(a.dir + "/.run/organisation.png"));
  EXPECT_FALSE(menu.AllBlack());
  EXPECT_FALSE(reg.AllBlack());
  EXPECT_NE(opening.At(400, 560), 0u) << "the opening page in the message window";
  EXPECT_NE(organisation.At(20, 170), organisation.At(20, 140)) << "the assistant filled the unit's panels";
  e2e::Picture map;
  ASSERT_TRUE(map.Read(a.dir + "/.run/map.png"));
  EXPECT_NE(map.rgb, organisation.rgb) << "the organisation was left";

  // The typed name (CP932) and the week of the live campaign.
  const std::string slot = e2e::ReadText(a.dir + "/save/user05");
  ASSERT_EQ(slot.size(), 346624u);
  EXPECT_EQ(std::memcmp(slot.data() + 2460, "\x82\xa0\x82\xa2", 5), 0);

  // Run again: the same captures and the same save file but for its stamps.
  Road b = PlayRoad();
  ASSERT_FALSE(b.dir.empty());
  ASSERT_EQ(b.run.exitCode, 0) << b.run.out;
  for (const char* c : kCaptures)
    EXPECT_EQ(e2e::ReadText(a.dir + "/.run/" + c), e2e::ReadText(b.dir + "/.run/" + c)) << c;
  EXPECT_EQ(WithoutStamps(slot), WithoutStamps(e2e::ReadText(b.dir + "/save/user05")));
  e2e::RemoveTree(a.dir);
  e2e::RemoveTree(b.dir);
}

}  // namespace
