// The fleet organisation's rules: reading the stored organisation, the
// assistant's placement, validation and the commit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/game_app.h"
#include "gamedata/fleet_plan.h"
#include "gamedata/game_data_access.h"
#include "gamedata/new_game.h"
#include "platform/files.h"
#include "platform/random.h"

namespace {

using Pos = std::pair<int, int>;

struct Roster {
  std::unique_ptr<GameData> data = std::make_unique<GameData>();
  Roster(uint32_t charas, const std::vector<uint8_t>& shipClasses) {
    std::memset(data.get(), 0, sizeof(GameData));
    for (auto& c : data->chara) c.notJoined = 1;
    for (auto& s : data->ownShips) {
      s.absent = 1;
      s.captain = kNone;
    }
    for (auto& u : data->ownUnits) {
      std::memset(u.ships, kNone, sizeof u.ships);
      u.absent = 1;
    }
    // Character 1 never counts: fill 0, 2, 3, ...
    for (uint32_t i = 0, c = 0; i < charas; ++c) {
      if (c == 1) continue;
      data->chara[c].notJoined = 0;
      ++i;
    }
    for (size_t i = 0; i < shipClasses.size(); ++i) {
      data->ownShips[i].absent = 0;
      data->ownShips[i].stats.classIndex = shipClasses[i];
    }
  }
  GameData& d() { return *data; }
};

int Zero() { return 0; }

std::vector<Pos> ShipPositions(const FleetPlan& plan, uint32_t shipCount) {
  std::vector<Pos> out(shipCount, Pos{-1, -1});
  for (int u = 0; u < 6; ++u)
    for (int s = 0; s < 6; ++s)
      if (plan.slots[u][s].ship < shipCount) out[plan.slots[u][s].ship] = Pos{u, s};
  return out;
}

uint32_t SeatedShips(const FleetPlan& plan) {
  uint32_t n = 0;
  for (auto& u : plan.slots)
    for (auto& s : u) n += s.ship != kNone;
  return n;
}

void ExpectInvariants(const FleetPlan& plan) {
  std::set<int> ships, charas;
  for (auto& u : plan.slots)
    for (auto& s : u) {
      if (s.ship != kNone) {
        EXPECT_TRUE(ships.insert(s.ship).second) << "ship twice " << +s.ship;
      }
      if (s.character != kNone) {
        EXPECT_TRUE(charas.insert(s.character).second) << "chara twice " << +s.character;
      }
    }
}

TEST(AutoOrganize, RostersToSlots) {
  struct Case {
    const char* name;
    uint32_t charas;
    std::vector<uint8_t> classes;
    std::vector<Pos> want;  // slot of each ship, (-1, -1) unplaced
  };
  std::vector<Case> cases = {
      {"six class-4 ships, 10 characters", 10, {4, 4, 4, 4, 4, 4}, {{0, 4}, {0, 1}, {0, 2}, {0, 0}, {0, 5}, {0, 3}}},
      {"only the player: the flagship and nothing else", 1, {4, 4, 5}, {{0, 4}, {-1, -1}, {-1, -1}}},
      {"flagship class 3 with 6 more: 3 join unit 0, a block of 3 in unit 1", 10, {3, 3, 3, 3, 3, 3, 3},
       {{0, 4}, {0, 1}, {0, 2}, {0, 0}, {1, 1}, {1, 2}, {1, 0}}},
      {"no ships: only the player seated", 5, {}, {}},
      {"class 2 only: the support pass ends", 8, {2, 2, 2}, {{0, 4}, {0, 3}, {-1, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Roster r(c.charas, c.classes);
    FleetPlan plan;
    AutoOrganize(r.d(), plan, Zero);
    EXPECT_EQ(ShipPositions(plan, uint32_t(c.classes.size())), c.want);
    EXPECT_EQ(plan.slots[0][4].character, 0);
    ExpectInvariants(plan);
  }
}

TEST(AutoOrganize, BlocksOfMainClasses) {
  // Class 4 with 6 ships and class 3 with 4: the flagship and an escort
  // of 3 in unit 0, then the 6 left (class 3 appended) as one block.
  {
    Roster r(30, {4, 4, 4, 4, 4, 4, 3, 3, 3, 3});
    FleetPlan plan;
    AutoOrganize(r.d(), plan, Zero);
    EXPECT_EQ(SeatedShips(plan), 10u);
    uint32_t inUnit0 = 0;
    for (auto& s : plan.slots[0]) inUnit0 += s.ship != kNone;
    EXPECT_EQ(inUnit0, 4u);
    for (auto& s : plan.slots[1]) EXPECT_NE(s.ship, kNone);
  }
  // Class 0 with 20 ships (class 1 included) and no flagship class above:
  // the flagship is class 0, escorts join, blocks of the rest, fall-back fill.
  {
    std::vector<uint8_t> classes(20, 0);
    for (int i = 10; i < 20; ++i) classes[size_t(i)] = 1;
    Roster r(40, classes);
    FleetPlan plan;
    AutoOrganize(r.d(), plan, Zero);
    EXPECT_EQ(SeatedShips(plan), 20u);
    ExpectInvariants(plan);
  }
  // 36 characters and plenty of ships: 35 besides the player get ships.
  {
    std::vector<uint8_t> classes(55);
    for (size_t i = 0; i < classes.size(); ++i) classes[i] = uint8_t(i % 8);
    Roster r(39, classes);
    FleetPlan plan;
    AutoOrganize(r.d(), plan, plat::Rand);
    EXPECT_EQ(SeatedShips(plan), 36u);
    ExpectInvariants(plan);
  }
}

TEST(AutoOrganize, CaptainsStrongestFirstEqualSumsKeepOrder) {
  // Flagship class 4 at (0,4); a class-0 ship and a class-6 ship: the
  // priority puts the first seated character onto the class-0 ship.
  Roster r(3, {4, 0, 6});
  GameData& d = r.d();
  d.chara[2].space = 10;
  d.chara[2].operation = 10;
  d.chara[3].space = 5;
  d.chara[3].operation = 15;  // the same sum: 2 comes first
  FleetPlan plan;
  AutoOrganize(d, plan, Zero);
  auto pos = ShipPositions(plan, 3);
  EXPECT_EQ(plan.slots[pos[1].first][pos[1].second].character, 2);
  EXPECT_EQ(plan.slots[pos[2].first][pos[2].second].character, 3);
  // A stronger 3 takes the class-0 ship instead.
  d.chara[3].operation = 16;
  AutoOrganize(d, plan, Zero);
  EXPECT_EQ(plan.slots[pos[1].first][pos[1].second].character, 3);
}

// A new game on the sample installation with its first stage's setup
// table applied, as the stage opening leaves it.
void LoadSampleSetup(std::unique_ptr<GameApp>& app) {
  const char* sample = std::getenv("VARROW_SAMPLE_DIR");
  ASSERT_TRUE(sample);
  plat::SetBaseFolder(sample);
  app = std::make_unique<GameApp>();
  ASSERT_EQ(app->LoadUnitTables(), 0u);
  ASSERT_EQ(app->InitGameData(), 0u);
  BindGameData(&app->m_GameData);
  SelectStageSetup();
  BindGameData(nullptr);
  plat::SetBaseFolder("");
}

TEST(AutoOrganize, SampleRosterReturnsWithOneCharacterUnseated) {
  std::unique_ptr<GameApp> app;
  ASSERT_NO_FATAL_FAILURE(LoadSampleSetup(app));
  GameData& d = app->m_GameData;
  // The sample's six are seated whole; a seventh officer leaves the two
  // cruisers without a unit that takes them.
  d.chara[21].notJoined = 0;
  uint8_t avail[40];
  uint32_t n = AvailableCharas(d, avail);
  FleetPlan plan;
  plat::Srand(1);
  AutoOrganize(d, plan, plat::Rand);  // returns: the support step ends
  std::set<int> seated;
  for (auto& u : plan.slots)
    for (auto& s : u)
      if (s.character != kNone) seated.insert(s.character);
  EXPECT_EQ(seated.size() + 1, n);
  FleetCheck check;
  EXPECT_NE(ValidateFleetPlan(d, plan, &check), 0u);
  EXPECT_EQ(check.kind, FleetFailure::UnseatedChara);
}

// The sample's stage 1a roster, as a new player meets it: the assistant
// seats every officer, so the organisation can be finished.
TEST(AutoOrganize, SampleRosterIsSeatedWhole) {
  std::unique_ptr<GameApp> app;
  ASSERT_NO_FATAL_FAILURE(LoadSampleSetup(app));
  GameData& d = app->m_GameData;
  for (int seed : {1, 2, 3}) {
    FleetPlan plan;
    plat::Srand(uint32_t(seed));
    AutoOrganize(d, plan, plat::Rand);
    FleetCheck check;
    EXPECT_EQ(ValidateFleetPlan(d, plan, &check), 0u) << seed;
  }
}

TEST(FleetPlan, ReadKeepsLivingCaptainOfLostShip) {
  Roster r(4, {4, 5, 0});
  GameData& d = r.d();
  d.ownUnits[2].ships[3] = 1;
  d.ownShips[1].captain = 3;
  d.ownShips[1].lost = 1;  // the ship is lost, its captain lives
  d.ownUnits[0].ships[0] = 0;
  d.ownShips[0].captain = 0;
  d.ownUnits[0].ships[1] = 2;
  d.ownShips[2].captain = 2;
  d.chara[2].lost = 1;  // the captain is lost
  d.ownUnits[1].ships[0] = 0;  // the same ship twice: seated once
  FleetPlan plan;
  ReadFleetPlan(d, plan);
  EXPECT_EQ(plan.slots[2][3].ship, kNone);
  EXPECT_EQ(plan.slots[2][3].character, 3);
  EXPECT_EQ(plan.slots[0][1].ship, 2);
  EXPECT_EQ(plan.slots[0][1].character, kNone);
  EXPECT_EQ(plan.slots[1][0].ship, kNone);
  FleetCheck check;
  EXPECT_NE(ValidateFleetPlan(d, plan, &check), 0u);
  EXPECT_EQ(check.kind, FleetFailure::UnseatedChara);  // 4 available, 2 seated
  // Seat the others: then the half-filled slots name unit 0 first.
  plan.slots[3][0] = FleetSlot{2, kNone};
  plan.slots[3][1] = FleetSlot{4, kNone};
  d.chara[2].lost = 0;
  EXPECT_NE(ValidateFleetPlan(d, plan, &check), 0u);
  EXPECT_EQ(check.kind, FleetFailure::HalfSlot);
  EXPECT_EQ(check.unit, 0);
  plan.slots[0][1].character = 5;  // not available, still a full slot
  EXPECT_NE(ValidateFleetPlan(d, plan, &check), 0u);
  EXPECT_EQ(check.unit, 2);  // the lost ship's captain
}

TEST(FleetPlan, ThirtySixOfThirtySevenAreEnough) {
  Roster r(37, {});
  FleetPlan plan;
  uint8_t avail[40];
  uint32_t n = AvailableCharas(r.d(), avail);
  ASSERT_EQ(n, 37u);
  for (uint32_t i = 0; i < 36; ++i) plan.slots[i / 6][i % 6] = FleetSlot{avail[i], uint8_t(i)};
  FleetCheck check;
  EXPECT_EQ(ValidateFleetPlan(r.d(), plan, &check), 0u);
  EXPECT_EQ(check.kind, FleetFailure::None);
  plan.slots[5][5] = FleetSlot{};
  EXPECT_NE(ValidateFleetPlan(r.d(), plan, &check), 0u);
}

TEST(FleetPlan, CommitBytesWithBothMends) {
  Roster r(3, {4, 5, 0, 6});
  GameData& d = r.d();
  // Stored: ship 3 in unit 1 captained by 3; ship 2 absent in unit 4.
  d.ownUnits[1].ships[0] = 3;
  d.ownUnits[1].absent = 0;
  d.ownShips[3].captain = 3;
  d.ownUnits[4].absent = 0;
  d.ownUnits[4].ships[2] = 2;
  d.ownShips[2].absent = 1;
  FleetPlan plan;
  plan.slots[0][4] = FleetSlot{0, 0};
  plan.slots[0][0] = FleetSlot{3, 1};
  plan.slots[2][5] = FleetSlot{2, 2};
  CommitFleetPlan(d, plan);
  const uint8_t want0[6] = {1, 255, 255, 255, 0, 255};
  EXPECT_EQ(std::memcmp(d.ownUnits[0].ships, want0, 6), 0);
  EXPECT_EQ(d.ownUnits[0].absent, 0u);
  EXPECT_EQ(d.ownUnits[2].absent, 0u);
  EXPECT_EQ(d.ownUnits[2].ships[5], 2);
  EXPECT_EQ(d.ownShips[2].absent, 0u);
  EXPECT_EQ(d.ownShips[0].captain, 0);
  EXPECT_EQ(d.ownShips[1].captain, 3);
  EXPECT_EQ(d.ownShips[2].captain, 2);
  // Mends: ship 3 is in no unit, so no captain; units 1 and 4 have none.
  EXPECT_EQ(d.ownShips[3].captain, kNone);
  EXPECT_EQ(d.ownUnits[1].absent, 1u);
  EXPECT_EQ(d.ownUnits[4].absent, 1u);
  BindGameData(&d);
  EXPECT_EQ(GetUnitIndexOfChara(3, 1), 0u);
  BindGameData(nullptr);
}

}  // namespace
