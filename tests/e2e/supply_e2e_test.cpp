// The supply phase in the real game through the headless driver, on a
// stage table and a save of the test's own (the sample's stage may
// change): a unit at half strength with a supply ship beside it on the
// player's base, an enemy unit short and carrying on the enemy's base.
// The panel slides in with its marker, the notice is read, a level is
// chosen by a click or by the cursor keys and Enter, the marker slides,
// the question is answered, the unit panel's gauge grows a unit a frame,
// the refill question comes; after a load in it the refill runs, the
// enemy is supplied and the week goes on. A save during the question
// slides the panel out and back and asks again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/game_data.h"
#include "tests/e2e/e2e_util.h"
#include "tests/e2e/stage_save.h"
#include "tests/kit/stage_table_writer.h"

namespace {

constexpr int kMarkerX = 10;  // inside the level buttons and the marker over them
// Rows of the four level buttons (their centres).
constexpr int kLevelY[4] = {61, 102, 143, 184};

kit::StageTableWriter Table() {
  kit::StageTableWriter t;
  t.Title("補給試験").WeekLimit(10).GoalWeek(50).AllTiles(4).PlayerStart("D03");
  t.Facility(0, {"味方基地", "味方基地", 206, 0, 30, 0, 0, 0}).Hex(3, 3, 4, 0);
  t.Facility(1, {"敵基地", "敵基地", 200, 5, 40, 0, 0, 0}).Hex(9, 9, 4, 1);
  kit::StageEnemy e;
  e.name = "敵隊";
  for (std::string& m : e.modes) m = "st";
  e.start = "J09";  // (9, 9)
  e.ships = {{100, "0", 0, "艦"}};
  t.Enemy(0, e);
  return t;
}

// Full of everything, no cargo and nothing produced over the week.
void Full(ClassStats& s) {
  s.strength.cur = s.strength.max;
  s.attackMaterial.cur = s.attackMaterial.max;
  s.arms.cur = s.arms.max;
  for (U16Pair& c : s.cargo) c = {0, 0};
  for (uint16_t& p : s.production) p = 0;
}

// The supply phase's start with unit 0 of two ships alone on the
// player's base at (3, 3): ship 0 at 50 of 100 strength, ship 1 carrying
// 100 of 1,000 strength material (an offer of 100) with an empty
// attack-material hold of 101; the base stocks 500 attack material. The
// enemy's ship at (9, 9): 10 of 100 strength, carrying 500 of 500, an
// empty arms hold of 40 beside a base stocking 100 arms.
void SupplyCase(GameData& d) {
  d.stage = 0;
  d.mapState.phase = 7;
  d.mapState.subStep = 0;
  d.mapState.supplyLevel = 0;
  for (UnitRecord& u : d.ownUnits) u.absent = 1;
  UnitRecord& u = d.ownUnits[0];
  u.absent = 0;
  u.withdrew = 0;
  u.hexX = u.targetX = 3;
  u.hexY = u.targetY = 3;
  std::memset(u.ships, kNone, sizeof u.ships);
  for (uint8_t i = 0; i < 2; ++i) {
    ShipData& s = d.ownShips[i];
    s.absent = 0;
    s.lost = 0;
    s.stats.strength = {100, 100};
    s.stats.attackMaterial = {40, 40};
    s.stats.arms = {10, 10};
    Full(s.stats);
    u.ships[i] = i;
  }
  d.ownShips[0].stats.strength.cur = 50;
  d.ownShips[1].stats.cargo[0] = {100, 1000};
  d.ownShips[1].stats.cargo[1] = {0, 101};
  FacilityRecord& base = d.facilities[0];
  Full(base.stats);
  base.absent = 0;
  base.lost = 0;
  base.owner = 1;
  base.port = 0;
  base.stats.cargo[1] = {500, 1000};
  Full(d.facilities[1].stats);
  d.facilities[1].stats.cargo[2] = {100, 100};
  ShipData& es = d.enemyShips[d.enemyUnits[0].ships[0]];
  Full(es.stats);
  es.stats.strength = {10, 100};
  es.stats.cargo[0] = {500, 500};
  es.stats.cargo[2] = {0, 40};
}

std::string Installation() {
  const std::string dir = e2e::FreshInstallation();
  if (dir.empty()) return dir;
  const kit::StageTableWriter t = Table();
  if (!e2e::ReplaceMember(dir + "/data/setting.vlt", "csv\\stg1a.csv", t.Member())) return "";
  if (!e2e::WriteStageSave(dir, &t, SupplyCase)) return "";
  return dir;
}

struct Events {
  std::string text = "5 mouse move 790 590\n";
  Events& Key(int frame, int code) {
    text += std::to_string(frame) + " key down " + std::to_string(code) + "\n" + std::to_string(frame + 1) +
            " key up " + std::to_string(code) + "\n";
    return *this;
  }
  // The pointer there, pressed two frames later, released, then away.
  Events& Click(int frame, int x, int y) {
    text += std::to_string(frame) + " mouse move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
            std::to_string(frame + 2) + " mouse down 0\n" + std::to_string(frame + 3) + " mouse up 0\n" +
            std::to_string(frame + 5) + " mouse move 790 590\n";
    return *this;
  }
};

constexpr int kEnter = 0x1C, kSpace = 0x39, kEsc = 0x01, kUp = 0xC8, kDown = 0xD0, kF6 = 0x40;
constexpr int kYesX = 317, kYesY = 339;

// The panel's slide and the notice, read with Enter.
Events Notice() {
  Events e;
  e.Key(200, kEnter).Key(215, kEnter);
  return e;
}

bool ReadGameData(const std::string& path, GameData& d, size_t at = 0) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < at + sizeof d) return false;
  std::memcpy(&d, bytes.data() + at, sizeof d);
  return true;
}

bool Near(uint32_t a, uint32_t b, int tolerance = 6) {
  for (int s = 0; s < 24; s += 8) {
    const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// Pixels of unit slot 0's strength gauge (a green bar, also under the
// slot's flashing tint).
int GaugePixels(const e2e::Picture& p) {
  int n = 0;
  for (int x = 697; x <= 701; ++x)
    for (int y = 125; y < 205; ++y) {
      const uint32_t c = p.At(x, y);
      n += ((c >> 8) & 0xFF) > 0xA0 && ((c >> 16) & 0xFF) < 0xA0 && (c & 0xFF) < 0x60;
    }
  return n;
}

// The marker's top row over the panel, -1 when it is not there.
int MarkerTop(const e2e::Picture& p, uint32_t marker) {
  for (int y = 30; y < 220; ++y)
    if (Near(p.At(kMarkerX, y), marker)) return y;
  return -1;
}


}  // namespace

TEST(SupplyE2e, ALevelClickedIsSuppliedAUnitAFrameThenTheRefillAndTheWeekGoesOn) {
  const std::string dir = Installation();
  ASSERT_FALSE(dir.empty());
  const std::string run = dir + "/.run/";
  Events e = Notice();
  e.Click(240, 49, kLevelY[1])   // level 1: below 60 %
      .Click(340, kYesX, kYesY)  // yes
      .Key(400, kEnter)
      .Key(415, kEnter);  // "補給を実行します。"
  std::ofstream(run + "events.txt") << e.text;
  const int kBefore = 40, kIn = 80, kNotice = 190, kSliding = 250, kAsked = 330, kGrowing = 430, kGrown = 460,
            kRefill = 590;
  std::string caps;
  for (int f : {kBefore, kIn, kNotice, kSliding, kAsked, kGrowing, kGrown, kRefill})
    caps += " --capture " + std::to_string(f) + ":" + run + std::to_string(f) + ".png";
  e2e::RunResult r = e2e::RunDriver(
      dir, "--load 0 --scene 8 --frames 600 --events .run/events.txt --save 1 --dump 8:" + run + "asked.bin" + caps);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  e2e::Picture before, in, notice, sliding, asked, growing, grown, refill;
  for (auto [p, f] : {std::pair{&before, kBefore}, {&in, kIn}, {&notice, kNotice}, {&sliding, kSliding},
                      {&asked, kAsked}, {&growing, kGrowing}, {&grown, kGrown}, {&refill, kRefill}})
    ASSERT_TRUE(p->Read(run + std::to_string(f) + ".png")) << f;

  // The panel has slid in over the map's left edge, the marker on level
  // 0's button (the stage's start level) and the others plain.
  const uint32_t marker = in.At(kMarkerX, kLevelY[0]), plain = in.At(kMarkerX, kLevelY[1]);
  EXPECT_NE(before.At(kMarkerX, kLevelY[1]), plain);
  EXPECT_FALSE(Near(marker, plain, 30)) << std::hex << marker << " " << plain;
  EXPECT_TRUE(Near(in.At(kMarkerX, kLevelY[2]), plain));
  EXPECT_TRUE(Near(in.At(kMarkerX, kLevelY[3]), plain));
  // The notice in the message window.
  EXPECT_FALSE(Near(notice.At(400, 520), in.At(400, 520), 20));
  // The marker on its way from level 0 to level 1, then on level 1 while
  // the question is asked.
  const int top0 = MarkerTop(in, marker), top = MarkerTop(sliding, marker), top1 = MarkerTop(asked, marker);
  EXPECT_GT(top0, 30);
  EXPECT_GT(top, top0 + 4) << top0 << " " << top << " " << top1;
  EXPECT_LT(top, top1 - 4);
  EXPECT_EQ(top1 - top0, kLevelY[1] - kLevelY[0]) << "one button lower";
  EXPECT_TRUE(Near(asked.At(kMarkerX, kLevelY[1]), marker));
  EXPECT_TRUE(Near(asked.At(kMarkerX, kLevelY[0]), plain));
  EXPECT_FALSE(Near(asked.At(300, 320), in.At(300, 320), 20)) << "the dialog";
  // The gauge of unit 0's strength grows over the frames of the transfer.
  const int g0 = GaugePixels(asked), g1 = GaugePixels(growing), g2 = GaugePixels(grown), g3 = GaugePixels(refill);
  EXPECT_LT(g0, g1);
  EXPECT_LT(g1, g2);
  EXPECT_LE(g2, g3);
  EXPECT_GT(g3, g0 + 30) << g0 << " " << g1 << " " << g2 << " " << g3;
  // The refill question: the panel has slid out, the dialog is up.
  for (int y : kLevelY) {
    EXPECT_FALSE(Near(refill.At(kMarkerX, y), marker, 20)) << y;
    EXPECT_FALSE(Near(refill.At(kMarkerX, y), plain, 20)) << y;
  }
  EXPECT_FALSE(Near(refill.At(300, 320), before.At(300, 320), 20));

  GameData d;
  ASSERT_TRUE(ReadGameData(run + "asked.bin", d));
  EXPECT_EQ(d.mapState.phase, 7);
  EXPECT_EQ(d.mapState.subStep, 15) << "the refill question";
  EXPECT_EQ(d.mapState.supplyLevel, 1);
  EXPECT_EQ(d.ownShips[0].stats.strength.cur, 100) << "served in full";
  EXPECT_EQ(d.ownShips[1].stats.cargo[0].cur, 50) << "what it gave";
  EXPECT_EQ(d.ownShips[1].stats.cargo[1].cur, 0) << "not refilled yet";
  const ShipData& es0 = d.enemyShips[d.enemyUnits[0].ships[0]];
  EXPECT_EQ(es0.stats.strength.cur, 10) << "the enemy comes after the refill";

  // Loaded in the refill question (the save of the run above): asked
  // again, yes, the refill, the enemy side, and the week's pages read
  // into the next week's movement.
  Events e2;
  e2.Click(130, kYesX, kYesY);
  for (int f = 300; f < 1400; f += 20) e2.Key(f, kSpace);
  std::ofstream(run + "events2.txt") << e2.text;
  r = e2e::RunDriver(dir, "--load 1 --scene 8 --frames 1500 --events .run/events2.txt --dump 8:" + run +
                              "week.bin --capture 110:" + run + "again.png");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  e2e::Picture again;
  ASSERT_TRUE(again.Read(run + "again.png"));
  EXPECT_TRUE(Near(again.At(300, 320), refill.At(300, 320), 20)) << "the refill question again";
  ASSERT_TRUE(ReadGameData(run + "week.bin", d));
  EXPECT_EQ(d.ownShips[1].stats.cargo[1].cur, 50) << "half its hold of 101";
  EXPECT_EQ(d.facilities[0].stats.cargo[1].cur, 450);
  EXPECT_EQ(d.ownShips[0].stats.strength.cur, 100);
  const ShipData& es = d.enemyShips[d.enemyUnits[0].ships[0]];
  EXPECT_EQ(es.stats.strength.cur, 60) << "a tenth of the enemy's hold";
  EXPECT_EQ(es.stats.cargo[0].cur, 450);
  EXPECT_EQ(es.stats.cargo[2].cur, 20) << "half its arms hold";
  EXPECT_EQ(d.facilities[1].stats.cargo[2].cur, 80);
  EXPECT_EQ(d.mapState.week, 1);
  EXPECT_EQ(d.mapState.phase, 5) << "the next week's movement";
  EXPECT_EQ(d.mapState.supplyLevel, 1) << "the level stays";
  e2e::RemoveTree(dir);
}

TEST(SupplyE2e, TheCursorKeysMoveThePointerOverTheLevelsAndEnterChoosesOne) {
  const std::string dir = Installation();
  ASSERT_FALSE(dir.empty());
  const std::string run = dir + "/.run/";
  // Up from no button: the current level's (0); Up again wraps to 3;
  // Down wraps back to 0; Down to 1; Enter chooses it.
  Events e = Notice();
  e.Key(236, kUp).Key(246, kUp).Key(256, kDown).Key(266, kDown).Key(276, kEnter);
  e.Click(380, kYesX, kYesY).Key(440, kEnter).Key(455, kEnter);
  std::ofstream(run + "events.txt") << e.text;
  std::string caps;
  for (int f : {230, 250, 260, 270}) caps += " --capture " + std::to_string(f) + ":" + run + std::to_string(f) + ".png";
  const e2e::RunResult r =
      e2e::RunDriver(dir, "--load 0 --scene 8 --frames 640 --events .run/events.txt --dump 8:" + run + "d.bin" + caps);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  e2e::Picture none, three, zero, one;
  ASSERT_TRUE(none.Read(run + "230.png"));
  ASSERT_TRUE(three.Read(run + "250.png"));
  ASSERT_TRUE(zero.Read(run + "260.png"));
  ASSERT_TRUE(one.Read(run + "270.png"));
  // The button under the pointer is lit.
  const uint32_t plain = none.At(kMarkerX, kLevelY[2]);
  EXPECT_TRUE(Near(none.At(kMarkerX, kLevelY[3]), plain));
  EXPECT_FALSE(Near(three.At(kMarkerX, kLevelY[3]), plain, 20)) << "level 3 lit";
  EXPECT_TRUE(Near(three.At(kMarkerX, kLevelY[1]), plain));
  EXPECT_TRUE(Near(zero.At(kMarkerX, kLevelY[3]), plain));
  EXPECT_TRUE(Near(zero.At(kMarkerX, kLevelY[1]), plain));
  EXPECT_FALSE(Near(one.At(kMarkerX, kLevelY[1]), plain, 20)) << "level 1 lit";
  EXPECT_TRUE(Near(one.At(kMarkerX, kLevelY[1]), three.At(kMarkerX, kLevelY[3])));
  GameData d;
  ASSERT_TRUE(ReadGameData(run + "d.bin", d));
  EXPECT_EQ(d.mapState.supplyLevel, 1);
  EXPECT_EQ(d.mapState.subStep, 15);
  EXPECT_EQ(d.ownShips[0].stats.strength.cur, 100);
  e2e::RemoveTree(dir);
}

TEST(SupplyE2e, ASaveDuringTheQuestionSlidesThePanelOutAndAsksAgain) {
  const std::string dir = Installation();
  ASSERT_FALSE(dir.empty());
  const std::string run = dir + "/.run/";
  // F6 while the question waits; in the save panel slot 2 (empty), Save,
  // then Esc.
  Events e = Notice();
  e.Click(240, 49, kLevelY[1]).Key(330, kF6).Click(440, 526, 167).Click(470, 147, 128).Key(540, kEsc);
  std::ofstream(run + "events.txt") << e.text;
  std::string caps;
  for (int f : {325, 390, 480, 700})
    caps += " --capture " + std::to_string(f) + ":" + run + std::to_string(f) + ".png";
  const e2e::RunResult r =
      e2e::RunDriver(dir, "--load 0 --scene 8 --frames 720 --events .run/events.txt --dump 8:" + run + "d.bin" + caps);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  e2e::Picture asked, out, saving, again;
  ASSERT_TRUE(asked.Read(run + "325.png"));
  ASSERT_TRUE(out.Read(run + "390.png"));
  ASSERT_TRUE(saving.Read(run + "480.png"));
  ASSERT_TRUE(again.Read(run + "700.png"));
  const uint32_t marker = asked.At(kMarkerX, kLevelY[1]), plain = asked.At(kMarkerX, kLevelY[2]);
  ASSERT_FALSE(Near(marker, plain, 30));
  // Slid out, marker and all, before the save panel comes; the question
  // is gone.
  for (int y : kLevelY) EXPECT_FALSE(Near(out.At(kMarkerX, y), marker, 20)) << y;
  EXPECT_FALSE(Near(out.At(kMarkerX, kLevelY[2]), plain, 20));
  EXPECT_FALSE(Near(out.At(300, 320), asked.At(300, 320), 20)) << "the dialog closed";
  EXPECT_FALSE(Near(saving.At(600, 300), asked.At(600, 300), 20)) << "the save panel's rows";
  // Back: the panel with its marker on level 1, and the question again.
  EXPECT_TRUE(Near(again.At(kMarkerX, kLevelY[1]), marker));
  EXPECT_TRUE(Near(again.At(kMarkerX, kLevelY[2]), plain));
  EXPECT_TRUE(Near(again.At(300, 320), asked.At(300, 320), 20));
  GameData d;
  ASSERT_TRUE(ReadGameData(run + "d.bin", d));
  EXPECT_EQ(d.mapState.phase, 7);
  EXPECT_EQ(d.mapState.subStep, 13) << "asking again";
  EXPECT_EQ(d.ownShips[0].stats.strength.cur, 50) << "nothing supplied yet";
  // The slot holds the phase stepped back before the question, with the
  // chosen level.
  GameData saved;
  ASSERT_TRUE(ReadGameData(dir + "/save/user01", saved, e2e::kSlotGameDataAt));
  EXPECT_EQ(saved.mapState.phase, 7);
  EXPECT_EQ(saved.mapState.subStep, 12);
  EXPECT_EQ(saved.mapState.supplyLevel, 1);
  e2e::RemoveTree(dir);
}
