// The sample campaign's road, replayed through the headless driver on a
// fresh sample installation, one event section per step: the title's
// prompt and New game; registration (a name typed, a clan from the list,
// Register, Yes); the opening of stage 1a with its page, briefing and
// guidance, the organisation assistant, FINISH and the map; the unit moved
// onto the raiders' hex and the battle fought by keys until both raiders
// sink; a save into slot 0 (F6) in the supply phase after it; back to the
// title through the system menu, Load of slot 0 and a save of the loaded
// campaign into slot 2; the week finished, the stage won, its ending, the
// save scene's save into slot 1 and stage 2a's opening. The run must
// follow the road, ask for nothing the sample lacks, and give the same
// captures and save files when it is run again. Short replays play the branches: the stage lost at its week limit,
// and a completed record loaded from the title.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/csv_table.h"
#include "gamedata/game_data.h"
#include "gamedata/stage_table.h"
#include "tests/e2e/e2e_util.h"
#include "tests/e2e/stage_save.h"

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
  Section& Move(int frame, int x, int y) {
    m_out << frame << " mouse move " << x << " " << y << "\n";
    return *this;
  }
  // The left button pressed where the mouse stands.
  Section& Press(int frame) {
    m_out << frame << " mouse down 0\n" << frame + 1 << " mouse up 0\n";
    return *this;
  }
  Section& Hold(int frame, int dik) {
    m_out << frame << " key down " << dik << "\n";
    return *this;
  }
  Section& Release(int frame, int dik) {
    m_out << frame << " key up " << dik << "\n";
    return *this;
  }
  Section& Capture(int frame, const std::string& path) {
    m_out << frame << " capture " << path << "\n";
    return *this;
  }

private:
  std::ostream& m_out;
};

constexpr int kEnter = 0x1C, kLeft = 0xCB, kEsc = 0x01, kF6 = 0x40;
// The battle's keys: keypad 1 and 7 select own fleet 0 and enemy fleet 0,
// F4 gives the move order, Ctrl held hurries the exchanges of fire.
constexpr int kPad1 = 0x4F, kPad7 = 0x47, kF4 = 0x3E, kCtrl = 0x1D;

// Save/load panel: slot n's row and its save (or load) button beside it.
constexpr int kSlotX = 526, kActionX = 147;
int SlotY(int slot) { return 83 + 84 * slot; }
int ActionY(int slot) { return SlotY(slot) - 39; }
// Yes of a question box.
constexpr int kYesX = 317, kYesY = 339;

// The strategic map's hexes: odd columns half a hex lower.
int HexX(int x) { return 112 + 46 * x + 30; }
int HexY(int x, int y) { return 36 + 45 * y + (x % 2 ? 22 : 0) + 20; }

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
  // Stage 1a's opening on the map: its page, the briefing and the
  // organisation's guidance read, then the assistant asked and confirmed.
  Section s(ev, 8);
  s.Capture(40, run + "opening.png");
  for (int f = 100; f <= 550; f += 50) s.Key(f, kEnter);
  s.Click(650, 50, 62).Key(750, kLeft).Key(760, kEnter).Capture(950, run + "organisation.png");
  // FINISH and Yes: the organisation is accepted and the map shows with
  // the movement notice, which Enter closes.
  s.Click(1000, 50, 102).Key(1050, kLeft).Key(1060, kEnter).Capture(1400, run + "map.png").Key(1450, kEnter);
  // 2. Battle: the selected unit's target is the raiders' hex next to the
  // start (4, 4); the move button (Enter) and Yes; the encounter notice.
  s.Click(1500, HexX(4), HexY(4, 4)).Move(1520, 790, 590).Key(1540, kEnter).Click(1640, kYesX - 1, kYesY);
  s.Move(1646, 790, 590).Capture(1890, run + "encounter.png").Key(1900, kEnter);
  // The battle: Enter ends the tour and the opening line. The raiders
  // besiege the depot; between its first exchanges with them the fleet is
  // selected (keypad 1), ordered to move (F4) after the raiders (keypad 7,
  // then the left button). Ctrl, held, hurries the exchanges.
  Section(ev, 9)
      .Key(70, kEnter)
      .Key(250, kEnter)
      .Key(900, kPad1)
      .Key(915, kF4)
      .Key(930, kPad7)
      .Press(945)
      .Hold(960, kCtrl)
      .Capture(2250, run + "field.png");
  // 3. Save: back on the map (supply follows the battle): F6, slot 0, Save
  // (an empty slot is written at once), Esc.
  Section m(ev, 8, 2);
  m.Release(1, kCtrl).Capture(60, run + "after.png");
  m.Key(250, kEnter).Key(300, kEnter).Key(400, kF6).Click(550, kSlotX, SlotY(0)).Click(600, kActionX, ActionY(0)).Capture(650, run + "saved.png");
  m.Key(700, kEsc);
  // 4. Load: back to the title through the system menu (the top edge,
  // back to the title, confirm) ...
  m.Move(800, 400, 0).Click(850, 89, 62).Click(900, 317, 338);
  // ... the prompt, Load, slot 0, Load, Yes, and the glyph scroll ...
  Section(ev, 1, 2)
      .Key(300, kEnter)
      .Click(460, 407, 286)
      .Click(560, kSlotX, SlotY(0))
      .Click(600, kActionX, ActionY(0))
      .Click(680, kYesX, kYesY)
      .Capture(790, run + "glyphs.png");
  // ... the map at the saved week, where the supply phase asks again for
  // its level (Enter reads its notice), and F6 into slot 2.
  Section(ev, 8, 3)
      .Capture(60, run + "loaded.png")
      .Key(150, kEnter)
      .Key(200, kEnter)
      .Key(300, kF6)
      .Click(450, kSlotX, SlotY(2))
      .Click(500, kActionX, ActionY(2))
      .Key(600, kEsc);
  // 5. End: the week finished: a supply level (LEVEL 1) and Yes, the
  // enemy side and the week end find the stage won; Enter reads the
  // ending's pages.
  Section e(ev, 8, 3);
  e.Click(900, 50, 102).Click(1060, kYesX, kYesY).Move(1070, 790, 590);
  for (int f = 1300; f <= 1940; f += 40) e.Key(f, kEnter);
  // The save scene: slot 1, Save (written at once with the operation-ended
  // mark), Esc; then stage 2a opens.
  Section(ev, 6)
      .Click(150, kSlotX, SlotY(1))
      .Click(200, kActionX, ActionY(1))
      .Capture(300, run + "ended.png")
      .Key(350, kEsc);
  Section(ev, 8, 4).Capture(40, run + "stage2a.png");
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
  r.run = e2e::RunDriver(r.dir, "--frames 11000 --events .run/events.txt --missing .run/missing.txt --save 5");
  return r;
}

// A save file without its date (bytes 2-6) and file stamps (12-27).
std::string WithoutStamps(std::string bytes) {
  for (size_t i : {2, 3, 4, 5, 6})
    if (i < bytes.size()) bytes[i] = 0;
  for (size_t i = 12; i < 28 && i < bytes.size(); ++i) bytes[i] = 0;
  return bytes;
}

// The campaign of a slot file (the caller checked its size).
GameData CampaignOf(const std::string& slot) {
  GameData d;
  std::memcpy(&d, slot.data() + e2e::kSlotGameDataAt, sizeof d);
  return d;
}

// The title of a stage table of the installation, as the map reads it.
std::string StageTitle(const std::string& dir, const std::string& stage) {
  const std::string folder = dir + "/", name = "stg" + stage + ".csv";
  CsvTable t(folder.c_str(), name.c_str(), "data\\setting.vlt", "csv\\");
  GameData d;
  std::memset(&d, 0, sizeof d);
  StageHex hexes[kMapCells];
  StageSettings settings;
  if (ReadStageSettings(t, d, hexes, settings) != 0) return "";
  return std::string(d.mapState.stageTitle, strnlen(d.mapState.stageTitle, sizeof d.mapState.stageTitle));
}

// Pixels of a box that pass a colour test.
template <class Test>
int Count(const e2e::Picture& p, int x0, int y0, int x1, int y1, Test test) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t c = p.At(x, y);
      n += test(int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF));
    }
  return n;
}
bool Red(int r, int g, int b) { return r > 180 && g < 110 && b < 110; }
bool Blue(int r, int g, int b) { return b > 180 && r < 120 && g < 120; }
bool Dark(int r, int g, int b) { return r < 80 && g < 80 && b < 80; }
bool Light(int r, int g, int b) { return r > 190 && g > 190 && b > 190; }

// Near-white pixels of a box (the save list's texts on its dark rows).
int Ink(const e2e::Picture& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t c = p.At(x, y);
      n += (c >> 16) > 200 && (c >> 8 & 0xFF) > 200 && (c & 0xFF) > 200;
    }
  return n;
}

constexpr size_t kSlotSize = 346624;
constexpr size_t kNameAt = 2460, kWeekAt = 346308, kTitleAt = 346312, kSunkAt = 1488, kStageAt = 346432;

// The captures that must repeat byte for byte (the save list shows the
// date of saving, so its capture is left out).
const char* const kCaptures[] = {"prompt.png",    "menu.png",  "registration.png", "opening.png",
                                 "organisation.png", "map.png", "encounter.png",    "field.png",
                                 "after.png",     "glyphs.png", "loaded.png", "stage2a.png"};
const char* const kSlots[] = {"user00", "user01", "user02", "user05"};

TEST(SampleRoad, FirstOperationTwiceTheSame) {
  // Two runs side by side, each in its own installation.
  Road a, b;
  std::thread second([&b] { b = PlayRoad(); });
  a = PlayRoad();
  second.join();
  ASSERT_FALSE(a.dir.empty());
  ASSERT_EQ(a.run.exitCode, 0) << a.run.out;
  // Start-up, the title, registration, the map; back to the title and the
  // loaded map.
  EXPECT_EQ(e2e::Switches(a.run.out), (std::vector<int>{0, 1, 3, 8, 9, 8, 1, 8, 6, 8})) << a.run.out;
  EXPECT_EQ(e2e::ReadText(a.dir + "/.run/missing.txt"), "") << "the road asked for what the sample lacks";

  e2e::Picture menu, reg, opening, organisation, map, encounter, field, after, saved, glyphs, loaded;
  for (auto [pic, name] : {std::pair{&menu, "menu"}, {&reg, "registration"}, {&opening, "opening"},
                           {&organisation, "organisation"}, {&map, "map"}, {&encounter, "encounter"},
                           {&field, "field"}, {&after, "after"}, {&saved, "saved"}, {&glyphs, "glyphs"},
                           {&loaded, "loaded"}})
    ASSERT_TRUE(pic->Read(a.dir + "/.run/" + name + ".png")) << name;
  EXPECT_FALSE(menu.AllBlack());
  EXPECT_FALSE(reg.AllBlack());
  EXPECT_NE(opening.At(400, 560), 0u) << "the opening page in the message window";
  EXPECT_NE(organisation.At(20, 170), organisation.At(20, 140)) << "the assistant filled the unit's panels";
  EXPECT_NE(map.rgb, organisation.rgb) << "the organisation was left";
  // The encounter notice: the message window over the map, with its text.
  EXPECT_GT(Count(encounter, 200, 470, 700, 560, Light), 20000) << "the message window";
  EXPECT_GT(Count(encounter, 200, 470, 700, 560, Dark), 500) << "the notice's text";
  // The battle field: the radar shows the own fleet (blue) beside the
  // raiders (red) it has caught up with.
  EXPECT_GT(Count(field, 0, 460, 280, 600, Red), 50) << "the raiders on the radar";
  EXPECT_GT(Count(field, 0, 460, 280, 600, Blue), 10) << "the own fleet on the radar";
  EXPECT_NE(after.rgb, field.rgb);
  EXPECT_FALSE(after.AllBlack()) << "the map after the battle";
  EXPECT_GT(Ink(saved, 340, 85, 520, 110), 100) << "slot 0's row shows the name and the stage";
  EXPECT_EQ(Ink(saved, 340, 85 + 84, 520, 110 + 84), 0) << "slot 1 stays empty";
  int blue = 0;
  for (uint32_t y = 0; y < glyphs.h; ++y)
    for (uint32_t x = 100; x < 720; ++x) {
      const uint32_t c = glyphs.At(int(x), int(y));
      blue += (c & 0xFF) > 170 && (c >> 16) < 50 && (c >> 8 & 0xFF) < 50;
    }
  EXPECT_GT(blue, 500) << "the glyph scroll after the load";

  // 3. The saved campaign: slot 0 in use, no operation-ended mark, the
  // typed name (CP932), stage 1a's title and the week.
  const std::string user00 = e2e::ReadText(a.dir + "/save/user00");
  ASSERT_EQ(user00.size(), kSlotSize);
  EXPECT_EQ(user00[0], 1);
  EXPECT_EQ(uint8_t(user00[7]), 255);
  EXPECT_EQ(std::memcmp(user00.data() + kNameAt, "\x82\xa0\x82\xa2", 5), 0);
  const std::string title = StageTitle(a.dir, "1a");
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(std::string(user00.c_str() + kTitleAt), title);
  EXPECT_EQ(user00[kWeekAt], 0) << "the first week";
  uint16_t sunk = 0;
  std::memcpy(&sunk, user00.data() + kSunkAt, sizeof sunk);
  EXPECT_EQ(sunk, 2) << "both raiders sunk";

  // 4. Slot 2, saved after the load: the same campaign.
  const std::string user02 = e2e::ReadText(a.dir + "/save/user02");
  ASSERT_EQ(user02.size(), kSlotSize);
  const GameData was = CampaignOf(user00), now = CampaignOf(user02);
  EXPECT_EQ(std::memcmp(&was.ownUnits, &now.ownUnits, sizeof was.ownUnits), 0) << "units";
  EXPECT_EQ(std::memcmp(&was.ownShips, &now.ownShips, sizeof was.ownShips), 0) << "ships";
  EXPECT_EQ(std::memcmp(&was.chara, &now.chara, sizeof was.chara), 0) << "characters";
  EXPECT_EQ(was.mapState.week, now.mapState.week);
  EXPECT_EQ(was.funds, now.funds);
  EXPECT_EQ(std::string(user02.c_str() + kNameAt), std::string(user00.c_str() + kNameAt));

  // 5. Slot 1, saved by the save scene between the operations: stage 1a's
  // title with the operation-ended mark (shown as "作戦終了"), and the next
  // stage, 2a, in its stage byte.
  const std::string user01 = e2e::ReadText(a.dir + "/save/user01");
  ASSERT_EQ(user01.size(), kSlotSize);
  EXPECT_EQ(user01[0], 1);
  EXPECT_NE(uint8_t(user01[7]), 255) << "the operation-ended mark";
  EXPECT_EQ(std::string(user01.c_str() + kTitleAt), title);
  EXPECT_EQ(user01[kStageAt], 1) << "stage 2a";
  e2e::Picture ended, stage2a;
  ASSERT_TRUE(ended.Read(a.dir + "/.run/ended.png"));
  ASSERT_TRUE(stage2a.Read(a.dir + "/.run/stage2a.png"));
  EXPECT_GT(Ink(ended, 340, 85 + 84, 520, 110 + 84), 100) << "slot 1's row shows the stage";
  EXPECT_GT(Count(stage2a, 100, 430, 700, 590, Light), 20000) << "stage 2a's opening page";

  // The second run: the same captures and save files but for their stamps.
  ASSERT_FALSE(b.dir.empty());
  ASSERT_EQ(b.run.exitCode, 0) << b.run.out;
  EXPECT_EQ(e2e::Switches(b.run.out), e2e::Switches(a.run.out)) << b.run.out;
  for (const char* c : kCaptures)
    EXPECT_EQ(e2e::ReadText(a.dir + "/.run/" + c), e2e::ReadText(b.dir + "/.run/" + c)) << c;
  for (const char* slot : kSlots) {
    const std::string x = e2e::ReadText(a.dir + "/save/" + slot), y = e2e::ReadText(b.dir + "/save/" + slot);
    EXPECT_EQ(x.size(), kSlotSize) << slot;
    EXPECT_TRUE(WithoutStamps(x) == WithoutStamps(y)) << slot;
  }
  e2e::RemoveTree(a.dir);
  e2e::RemoveTree(b.dir);
}

// Branch: stage 1a lost. The campaign saved at the end of week 3 of the
// sample's own stage 1a (week limit 4) ends its week: the limit is
// reached, "GameOver.bin" tells of it, the game-over picture follows and
// a key brings the title back.
TEST(SampleRoad, StageLostAtTheWeekLimitGoesThroughTheGameOverPictureToTheTitle) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(e2e::WriteStageSave(dir, nullptr, [](GameData& d) {
    d.stage = 0;
    d.mapState.phase = 10;  // the week end
    d.mapState.subStep = 0;
    d.mapState.week = 3;    // the fourth week: the limit
    d.mapState.outcome = 0;
  }));
  const std::string run = dir + "/.run/";
  {
    std::ostringstream ev;
    Section s(ev, 8);
    for (int f = 150; f <= 300; f += 15) s.Key(f, kEnter);  // the game-over program's page
    Section(ev, 10).Capture(80, run + "over.png").Key(120, kEnter).Key(200, kEnter).Key(280, kEnter);
    Section(ev, 1).Capture(300, run + "title.png");
    std::ofstream(run + "events.txt") << ev.str();
  }
  const e2e::RunResult r =
      e2e::RunDriver(dir, "--load 0 --scene 8 --frames 1400 --events .run/events.txt --missing .run/missing.txt");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(e2e::Switches(r.out), (std::vector<int>{0, 8, 10, 1})) << r.out;
  EXPECT_EQ(e2e::ReadText(run + "missing.txt"), "");
  e2e::Picture over, title;
  ASSERT_TRUE(over.Read(run + "over.png"));
  ASSERT_TRUE(title.Read(run + "title.png"));
  EXPECT_FALSE(over.AllBlack());
  EXPECT_FALSE(title.AllBlack());
  EXPECT_NE(over.rgb, title.rgb);
  e2e::RemoveTree(dir);
}

// Branch: a completed campaign loaded from the title starts a new game:
// Load, slot 0 (a completed record of the sample's campaign), Yes, the
// glyph scroll, and registration opens.
TEST(SampleRoad, ACompletedRecordLoadedFromTheTitleLeadsToRegistration) {
  const std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(e2e::WriteStageSave(dir, nullptr, [](GameData&) {}));
  std::string slot = e2e::ReadText(dir + "/save/user00");
  ASSERT_EQ(slot.size(), kSlotSize);
  slot[0] = 1;                      // used
  slot[1] = 1;                      // completed
  slot[7] = char(255);              // no operation-ended mark
  const int32_t rank = 3;
  std::memcpy(&slot[8], &rank, sizeof rank);
  { std::ofstream(dir + "/save/user00", std::ios::binary | std::ios::trunc).write(slot.data(), std::streamsize(slot.size())); }
  const std::string run = dir + "/.run/";
  {
    std::ostringstream ev;
    Section(ev, 1)
        .Key(300, kEnter)
        .Click(460, 407, 286)
        .Capture(555, run + "list.png")
        .Click(560, kSlotX, SlotY(0))
        .Click(600, kActionX, ActionY(0))
        .Click(680, kYesX, kYesY);
    Section(ev, 3).Capture(150, run + "registration.png");
    std::ofstream(run + "events.txt") << ev.str();
  }
  const e2e::RunResult r =
      e2e::RunDriver(dir, "--frames 1300 --events .run/events.txt --missing .run/missing.txt");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(e2e::Switches(r.out), (std::vector<int>{0, 1, 3})) << r.out;
  EXPECT_EQ(e2e::ReadText(run + "missing.txt"), "");
  e2e::Picture list, reg;
  ASSERT_TRUE(list.Read(run + "list.png"));
  ASSERT_TRUE(reg.Read(run + "registration.png"));
  EXPECT_GT(Ink(list, 290, 55, 700, 110), 100) << "slot 0's row: the name and the completed operation";
  EXPECT_FALSE(reg.AllBlack());
  e2e::RemoveTree(dir);
}

}  // namespace
