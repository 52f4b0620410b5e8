// The map's panel steps: which facility a port call trades at, and the
// unit organisation and port call machines of a map scene without pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "campaign/strategy_scene.h"
#include "gamedata/game_data_access.h"
#include "panels/trade_panel.h"

namespace {

// Sets up the one arrangement that yields a port call: the player's unit stands on the hex of an
// intact port of its own side. Each case then breaks a single condition.
class PortCallTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::memset(d.get(), 0, sizeof *d);
    BindGameData(d.get());
    // Empty slots have to hold kNone, since a zero left by the clearing would mean ship 0.
    for (UnitRecord& u : d->ownUnits) std::memset(u.ships, kNone, sizeof u.ships);
    d->ownUnits[2].ships[3] = 9;
    d->ownShips[9].captain = 0;  // the player's own unit is unit 2
    d->ownShips[4].captain = 5;
    // Unit 0 comes first but its ship has another captain, so the search has to look past it and
    // reach slot 3 of unit 2.
    d->ownUnits[0].ships[0] = 4;
    d->ownUnits[2].hexX = 3;
    d->ownUnits[2].hexY = 4;
    FacilityRecord& f = d->facilities[6];
    f.owner = 1;
    f.port = 1;
    // The same hex as unit 2. Facility 1 is also a port of that owner but stays at 0, 0.
    f.hexX = 3;
    f.hexY = 4;
    d->facilities[1].owner = 1;  // a port elsewhere
    d->facilities[1].port = 1;
  }
  void TearDown() override { BindGameData(nullptr); }
  std::unique_ptr<GameData> d = std::make_unique<GameData>();
};

TEST_F(PortCallTest, ThePortUnderThePlayersOwnUnit) {
  struct Case {
    const char* what;
    void (*change)(GameData&);
    uint32_t facility;
  };
  // kFacilityCount is one past the last index and stands for no facility.
  const Case cases[] = {
      {"an intact player port", [](GameData&) {}, 6},
      {"lost", [](GameData& g) { g.facilities[6].lost = 1; }, kFacilityCount},
      {"absent", [](GameData& g) { g.facilities[6].absent = 1; }, kFacilityCount},
      {"the enemy's", [](GameData& g) { g.facilities[6].owner = 0; }, kFacilityCount},
      {"not a port", [](GameData& g) { g.facilities[6].port = 0; }, kFacilityCount},
      {"the unit withdrew", [](GameData& g) { g.ownUnits[2].withdrew = 1; }, kFacilityCount},
      {"the unit is absent", [](GameData& g) { g.ownUnits[2].absent = 1; }, kFacilityCount},
      {"off the map", [](GameData& g) { g.ownUnits[2].hexX = 200; }, kFacilityCount},
      {"no own unit", [](GameData& g) { g.ownShips[9].captain = 7; }, kFacilityCount},
      {"a ship index past the table", [](GameData& g) { g.ownUnits[2].ships[3] = 99; }, kFacilityCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the full arrangement, so that each change acts alone.
    SetUp();
    c.change(*d);
    EXPECT_EQ(FindPortCallFacility(*d), c.facility);
  }
}

TEST_F(PortCallTest, WithoutAPortThePhaseEndsAtOnceAndTheOrganisationNeedsAUnit) {
  StrategyScene scene(8);
  // The scene is never started; it only gets the pointers that these two steps work on.
  scene.m_pGameData = d.get();
  scene.m_pMapState = &d->mapState;
  d->facilities[6].lost = 1;
  d->mapState.subStep = 0;
  // A result of 0 means that the phase is done, and 1 that it wants to be called again.
  EXPECT_EQ(scene.RunPortCallPhase(), 0u);
  EXPECT_EQ(d->mapState.subStep, 0);
  EXPECT_EQ(scene.m_pTrade, nullptr);

  // With the port: the blink second, then the trade panel of its merchant.
  d->facilities[6].lost = 0;
  EXPECT_EQ(scene.RunPortCallPhase(), 1u);
  EXPECT_EQ(d->mapState.subStep, 39);
  // The map cursor has been moved to the port's hex.
  EXPECT_EQ(d->mapState.cursorX, 3);
  EXPECT_EQ(scene.m_PortFacility, 6u);

  scene.m_SelectedUnit = 255;
  // The first call still reports work to do; the second finds that 255 is no unit and ends without
  // making a panel.
  EXPECT_EQ(scene.RunUnitOrganisation(), 1u);
  EXPECT_EQ(scene.RunUnitOrganisation(), 0u) << "no selected unit: done";
  EXPECT_EQ(scene.m_pOrganize, nullptr);
  scene.DestroyMapPanels();
}

}  // namespace
