// The registration rules on plain records: what registering writes into
// the campaign, the custom clan's held arrows frame by frame, and where
// the arrow keys send the cursor.
#include "frontend/registration_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "frontend/clan_table.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"

namespace {

// Each test gets a zeroed GameData of its own, bound as the current record for the length of the
// test. TearDown runs before the unique_ptr frees it, so the binding is dropped while the record
// still exists.
class CommitTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::memset(gd.get(), 0, sizeof(GameData));
    BindGameData(gd.get());
  }
  void TearDown() override { BindGameData(nullptr); }
  std::unique_ptr<GameData> gd = std::make_unique<GameData>();
};

// Scaling is expected to truncate, not round. The float nearest 1.3 lies just below it, so 10 x
// 1.3f is 12.9999995 and gives 12; 10 x 0.7f likewise gives 6, while 1.1f lies just above 1.1 and
// gives 11. Results are capped at 99: 60 x 2.0 is 120 and is stored as 99. The products must keep
// more than float precision, since rounded to a float they would become 13 and 7.
TEST_F(CommitTest, FactorsScaleTheOthersAndStayInRange) {
  struct Case {
    uint8_t before;
    float factor;
    uint8_t after;
  } cases[] = {{10, 1.3f, 12}, {10, 0.7f, 6}, {10, 1.1f, 11}, {10, 1.2f, 12},
               {10, 2.0f, 20}, {99, 1.4f, 99}, {60, 2.0f, 99}, {0, 2.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.before) << " x " << c.factor);
    // The previous case's commit wrote into this record, so it is zeroed again before the next
    // one.
    std::memset(gd.get(), 0, sizeof(GameData));
    // Every character gets the start value, also those past kPlayerCharaCount, so that a loop
    // running too far would show up in the checks below.
    for (uint32_t i = 0; i < kCharaCount; ++i) gd->chara[i].morale = gd->chara[i].affection = c.before;
    // A copy of the row, so that changing the factors leaves ClanTable as it is for the other
    // tests.
    ClanRecord rec = ClanTable[kOwnClan];
    rec.moraleFactor = c.factor;
    rec.affectionFactor = c.factor;
    CommitRegistration(*gd, kOwnClan, rec, "\x82\xa0", 0);
    // Reading raw bytes pins the stored layout as well as the values: 56 bytes per character from
    // offset 972, morale at 38 and affection at 39 within each. For character 2 the morale byte is
    // 972 + 112 + 38 = 1122.
    const auto* bytes = reinterpret_cast<const uint8_t*>(gd.get());
    // Starts at 2 because characters 0 and 1 follow rules of their own, checked after the loop.
    for (uint32_t i = 2; i < kPlayerCharaCount; ++i) {
      EXPECT_EQ(bytes[972 + 56 * i + 38], c.after) << "morale of " << i;
      EXPECT_EQ(bytes[972 + 56 * i + 39], c.after) << "affection of " << i;
    }
    EXPECT_EQ(gd->chara[1].morale, c.before) << "character 1 untouched";
    EXPECT_EQ(gd->chara[1].affection, c.before);
    EXPECT_EQ(gd->chara[kPlayerCharaCount].morale, c.before) << "only the player's characters";
    // Character 0 gets a fixed morale, whatever value it had before and whatever the factor is.
    EXPECT_EQ(gd->chara[0].morale, kClanMorale);
  }
}

// Checks the fields at their byte offsets, so moving a GameData member breaks this test even when
// the code still agrees with itself.
TEST_F(CommitTest, ClanThreeAsStoredBytes) {
  CommitRegistration(*gd, 3, ClanTable[3], "\x82\xa0\x82\xa2", 0);
  const auto* b = reinterpret_cast<const uint8_t*>(gd.get());
  uint32_t clan = 0;
  int32_t funds = 0;
  float buy = 0, aff = 0, mor = 0;
  uint16_t space = 0, operation = 0;
  // memcpy reads the values without any demand on alignment or type at these offsets.
  std::memcpy(&clan, b + 412, 4);
  std::memcpy(&funds, b + 4, 4);
  std::memcpy(&buy, b + 400, 4);
  std::memcpy(&aff, b + 404, 4);
  std::memcpy(&mor, b + 408, 4);
  // Character 0's record starts at 972 and holds the clan's space at 34, its operation at 36 and
  // the entered name at 8.
  std::memcpy(&space, b + 972 + 34, 2);
  std::memcpy(&operation, b + 972 + 36, 2);
  EXPECT_EQ(clan, 3u);
  EXPECT_EQ(funds, 220);
  // Exact float comparison is right here: the factors are stored as the table has them, with no
  // arithmetic in between.
  EXPECT_EQ(buy, 1.2f);
  EXPECT_EQ(aff, 0.8f);
  EXPECT_EQ(mor, 1.4f);
  EXPECT_EQ(space, 180);
  EXPECT_EQ(operation, 280);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 972 + 8), "\x82\xa0\x82\xa2");
  // With 0 as the last argument no bonus item is given; the next test passes 1 and gets one.
  EXPECT_EQ(gd->items[31], 0u);
}

// Both commits go into the same record without zeroing it between them, so the second has to clear
// the first one's flags and paths itself.
TEST_F(CommitTest, PicturesOnlyWithTheOwnClanAndTheBonusItemOnce) {
  ClanRecord own = ClanTable[kOwnClan];
  std::strcpy(own.smallPicture, "save\\face\\0905142707103.BMP");
  std::strcpy(own.largePicture, "save\\face\\1005142707103.png");
  CommitRegistration(*gd, kOwnClan, own, "x", 0);
  EXPECT_EQ(gd->smallPictureImported, 1u);
  EXPECT_EQ(gd->largePictureImported, 1u);
  EXPECT_STREQ(gd->smallPicturePath, own.smallPicture);
  EXPECT_STREQ(gd->largePicturePath, own.largePicture);
  // A fixed clan taken afterwards clears what the imports left.
  CommitRegistration(*gd, 5, ClanTable[5], "x", 1);
  EXPECT_EQ(gd->smallPictureImported, 0u);
  EXPECT_EQ(gd->largePictureImported, 0u);
  EXPECT_EQ(gd->smallPicturePath[0], 0);
  EXPECT_EQ(gd->largePicturePath[0], 0);
  EXPECT_EQ(gd->items[31], 1u) << "one item 31 from a completed record";
  EXPECT_EQ(gd->clan, 5u);
}

TEST(ClanTable, RowsAsWritten) {
  // The valid indices are 0 to 28, so an added or lost row is noticed here first.
  ASSERT_EQ(std::size(ClanTable), 29u);
  for (const ClanRecord& r : ClanTable) {
    EXPECT_EQ(r.morale, 50);
    EXPECT_EQ(r.smallPicture[0], 0);
    EXPECT_EQ(r.largePicture[0], 0);
  }
  const ClanRecord& own = ClanTable[kOwnClan];
  // The three point fields of the custom clan add up to 700, the total that the arrow tests below
  // expect to stay constant. Fixed clans have totals of their own, such as 800 and 640.
  EXPECT_EQ(own.space + own.operation + own.funds, 700);
  EXPECT_EQ(ClanTable[1].space + ClanTable[1].operation + ClanTable[1].funds, 800);
  EXPECT_EQ(ClanTable[10].space + ClanTable[10].operation + ClanTable[10].funds, 640);
  EXPECT_EQ(ClanTable[12].affectionFactor, 1.3f);
  EXPECT_EQ(ClanTable[25].funds, 360);
  // An index outside the table falls back to the custom clan's row instead of reading past the
  // end.
  EXPECT_EQ(&GetClanRecord(99), &ClanTable[kOwnClan]);
}

// Funds start at 200. Frame 1 takes 1, frames 2 to 30 take nothing, 31 to 120 take 1 each (199 -
// 90 = 109), 121 to 140 take 4 each (down to 29), and from 141 the step is 8: 21, 13, 5. Frame 144
// moves just the last 5.
TEST(ClanPoints, HoldingSpaceUpFollowsTheFramesToTheEnd) {
  // The count behind the click sound lives outside the record and lasts between calls, so it has
  // to be reset or an earlier test would shift the clicks.
  ResetClanPointsCounter();
  ClanRecord r = ClanTable[kOwnClan];
  struct Mark {
    uint32_t frame, funds;
  } marks[] = {{1, 199}, {2, 199}, {30, 199}, {31, 198}, {120, 109}, {121, 105},
               {140, 29}, {141, 21}, {142, 13}, {143, 5},  {144, 0},   {150, 0}};
  size_t next = 0;
  uint32_t clicks = 0, moves = 0;
  for (uint32_t h = 1; h <= 150; ++h) {
    // One frame count per arrow, 0 meaning not held. Index 0 raises space, 1 lowers it, 2 raises
    // operation and 3 lowers it.
    const uint32_t hold[kClanArrows] = {h, 0, 0, 0};
    const uint16_t before = r.funds;
    clicks += StepClanPoints(r, hold);
    // The move on the first frame is left out of the count. Frames 31 to 144 make 114 moves, so
    // 114 / 6 = 19 clicks are expected.
    if (h > 1 && r.funds != before) ++moves;
    // Points just change place between the three fields, so the sum must hold after each frame,
    // including the one that empties the funds.
    EXPECT_EQ(r.space + r.operation + r.funds, 700) << h;
    if (next < std::size(marks) && marks[next].frame == h) {
      EXPECT_EQ(r.funds, marks[next].funds) << "frame " << h;
      ++next;
    }
  }
  EXPECT_EQ(r.space, 450);
  EXPECT_EQ(r.operation, 250);
  EXPECT_EQ(clicks, moves / 6) << "a click every sixth move";
}

TEST(ClanPoints, StepsAndTheLastFewPoints) {
  struct Case {
    uint32_t hold;
    uint32_t step;
  } steps[] = {{0, 0}, {1, 1}, {2, 0}, {30, 0}, {31, 1}, {120, 1}, {121, 4}, {140, 4}, {141, 8}, {5000, 8}};
  for (const Case& c : steps) EXPECT_EQ(ClanPointStep(c.hold), c.step) << c.hold;

  ResetClanPointsCounter();
  ClanRecord r = ClanTable[kOwnClan];
  // 3 + 250 + 447 keeps the total at 700 while leaving fewer points than the step of 4 that a hold
  // of 125 frames gives; the 3 left are moved and the funds stop at 0.
  r.funds = 3;
  r.space = 250;
  r.operation = 447;
  const uint32_t step4[kClanArrows] = {0, 0, 125, 0};
  StepClanPoints(r, step4);
  EXPECT_EQ(r.funds, 0);
  EXPECT_EQ(r.operation, 450);
  StepClanPoints(r, step4);
  EXPECT_EQ(r.operation, 450) << "nothing left to move";
  // Down arrows give back into the funds; all four in one frame.
  const uint32_t all[kClanArrows] = {1, 1, 1, 1};
  // The arrows act in index order. Space up finds no funds, space down gives 1 back (249),
  // operation up spends it (451) and operation down returns it (450), which leaves 1 in the funds.
  // Another order would give other numbers.
  StepClanPoints(r, all);
  EXPECT_EQ(r.space + r.operation + r.funds, 700);
  EXPECT_EQ(r.space, 249);
  EXPECT_EQ(r.operation, 450);
  EXPECT_EQ(r.funds, 1);
}

TEST(RegistrationMoves, HoveredAndKeyToTarget) {
  using T = RegTarget;
  struct Case {
    const char* name;
    RegMoveInput in;
    T to;
  };
  // Fills the three common fields and leaves the rest at their defaults; -1 means that no button
  // is hovered.
  auto in = [](int32_t hovered, bool fwd, bool back) {
    RegMoveInput i;
    i.hovered = hovered;
    i.forward = fwd;
    i.backward = back;
    return i;
  };
  RegMoveInput noBack = in(kRegButtonRegister, true, false);
  noBack.backEnabled = false;
  RegMoveInput onKey = in(-1, true, false);
  onKey.onKey = true;
  RegMoveInput upTop = in(-1, false, true);
  upTop.upFromTopRow = true;
  RegMoveInput clanEnter = in(-1, false, false);
  clanEnter.inClanArea = clanEnter.decision = true;
  RegMoveInput clanBack = in(-1, false, true);
  clanBack.inClanArea = true;
  RegMoveInput clanBackNoBack = clanBack;
  clanBackNoBack.backEnabled = false;
  RegMoveInput clanFwd = in(-1, true, false);
  clanFwd.inClanArea = true;
  // arrowPressed is separate from forward: without it a direction alone, as in repeatOnly, must
  // not pull the cursor in from elsewhere.
  RegMoveInput outside = in(-1, true, false);
  outside.arrowPressed = true;
  RegMoveInput inKeys = outside;
  inKeys.inKeyboard = true;
  RegMoveInput repeatOnly = in(-1, true, false);
  Case cases[] = {
      {"register down", in(kRegButtonRegister, true, false), T::Back},
      {"register down, back disabled", noBack, T::ClanCentre},
      {"register up", in(kRegButtonRegister, false, true), T::None},
      {"back up", in(kRegButtonBack, false, true), T::Register},
      {"back down", in(kRegButtonBack, true, false), T::ClanCentre},
      {"custom up", in(kRegButtonCustom, false, true), T::ClanCentre},
      {"custom down", in(kRegButtonCustom, true, false), T::Keyboard},
      {"on a key", onKey, T::None},
      {"up from the top row", upTop, T::Custom},
      {"clan area, Enter", clanEnter, T::OpenList},
      {"clan area, up", clanBack, T::Back},
      {"clan area, up, back disabled", clanBackNoBack, T::Register},
      {"clan area, down", clanFwd, T::Custom},
      {"elsewhere, arrow pressed", outside, T::ClanCentre},
      {"in the keyboard, arrow pressed", inKeys, T::Keyboard},
      {"elsewhere, only a repeat", repeatOnly, T::None},
  };
  for (const Case& c : cases) EXPECT_EQ(RegistrationMove(c.in), c.to) << c.name;
}

// In spite of the name the order has two ends: forward from the last arrow leads to the keyboard,
// and backward from OK gives -1, no move. No direction, or nothing hovered, gives -1 too.
TEST(RegistrationMoves, EditorRing) {
  struct Case {
    int32_t hovered;
    bool forward, backward;
    int32_t to;
  } cases[] = {
      {kEditorOk, true, false, kEditorBack},
      {kEditorBack, true, false, kEditorLarge},
      {kEditorLarge, true, false, kEditorSmall},
      {kEditorSmall, true, false, kEditorSpaceUp},
      {kEditorSpaceUp, true, false, kEditorSpaceDown},
      {kEditorSpaceDown, true, false, kEditorOperationUp},
      {kEditorOperationUp, true, false, kEditorOperationDown},
      {kEditorOperationDown, true, false, kEditorToKeyboard},
      {kEditorOk, false, true, -1},
      {kEditorBack, false, true, kEditorOk},
      {kEditorSmall, false, true, kEditorLarge},
      {kEditorSpaceUp, false, true, kEditorSmall},
      {kEditorOperationDown, false, true, kEditorOperationUp},
      {kEditorSpaceDown, false, false, -1},
      {-1, true, false, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EditorRingMove(c.hovered, c.forward, c.backward), c.to) << c.hovered << " " << c.forward;
}

}  // namespace
