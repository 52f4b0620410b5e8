// The battle's event scripts (from tools/sample/scripts/battle.txt) and the
// battle presets "battles\\*.sav": save records of a campaign standing
// just before a battle, for the driver's --load.
#include <sstream>

#include "tests/kit/battle_fixture.h"
#include "tests/kit/script_asm.h"
#include "tools/mksample/sample_builder.h"

namespace {

// One line in the message window, shown until a key or 1.5 s.
std::string EventScenario(const std::string& line) {
  return "        OP 53 208 476\n"
         "        OP 9 1\n"
         "        PAGESETUP 1 20 1\n"
         "        MESSAGE \"" + line + "\"\n"
         "        MESSAGE \"\"\n"
         "        OP 29 1500\n"
         "        OP 10\n"
         "        ENDSCN\n";
}

kit::FixtureShip Ship(uint16_t strength, uint8_t captain, uint8_t classRow = 0) {
  kit::FixtureShip s;
  s.strength = strength;
  s.captain = captain;
  s.classRow = classRow;
  s.attackMaterial = 30;
  s.arms = 20;
  s.firepower = 40;
  s.antiArmsFire = 10;
  s.size = 95;
  return s;
}

kit::FixtureShip Foe(uint16_t strength, uint16_t firepower = 30) {
  kit::FixtureShip s = Ship(strength, kNone, 8);
  s.firepower = firepower;
  return s;
}

void Preset(sample::Builder& b, const char* name, kit::BattleFixture& fx) {
  b.AddFile(std::string("battles\\") + name, fx.SaveRecord());
}

}  // namespace

SAMPLE_STEP(battle) {
  kit::VltWriter& vlt = b.Archive("data\\script.vlt");
  std::istringstream in(b.ReadSource("scripts/battle.txt"));
  std::string row;
  while (std::getline(in, row)) {
    if (row.empty() || row[0] == ';') continue;
    const size_t space = row.find(' ');
    const std::string program = row.substr(0, space), line = row.substr(space + 1);
    std::string scenario = program;
    for (char& c : scenario) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    vlt.Add(program + ".bin", kit::AssembleOrDie("        BLOCK\n        SCENARIO \"" + scenario + "\"\n        END\n",
                                                 kit::ScriptKind::Program));
    vlt.Add(scenario + ".scn", kit::AssembleOrDie(EventScenario(line), kit::ScriptKind::Scenario));
  }

  // Only the player's fleet: the opening event, then the end.
  kit::BattleFixture empty;
  empty.AddOwnUnit(0, {Ship(600, 0), Ship(500, 2), Ship(500, 3)}, 4);
  empty.Captain(2).partner = 1;
  Preset(b, "empty.sav", empty);

  kit::BattleFixture skirmish;
  skirmish.AddOwnUnit(0, {Ship(600, 0), Ship(500, 2), Ship(500, 3)}, 4);
  skirmish.AddOwnUnit(1, {Ship(400, 4), Ship(400, 5)}, 5);
  skirmish.AddEnemyUnit({Foe(300), Foe(300), Foe(300)}, 2, 1, 1);
  skirmish.AddEnemyUnit({Foe(250), Foe(250)}, 3, 2, 2);
  Preset(b, "skirmish.sav", skirmish);

  kit::BattleFixture fortress;
  fortress.AddOwnUnit(0, {Ship(600, 0), Ship(500, 2), Ship(500, 3)}, 4);
  fortress.AddEnemyUnit({Foe(300), Foe(300)}, 1, 0, 3);
  kit::FixtureFacility base;
  base.classRow = 15;
  base.strength = 900;
  base.garrison = 900;
  base.surrenderPercent = 40;
  base.name = "Fortress";
  fortress.SetFacility(base);
  Preset(b, "fortress.sav", fortress);

  // One fleet against one on the seven-part tile: they meet soon after the
  // tour, for the 3D view and the exchange window.
  kit::BattleFixture exchange;
  exchange.SetTile(1);
  exchange.AddOwnUnit(0, {Ship(600, 0), Ship(500, 2), Ship(500, 3)}, 4);
  exchange.AddEnemyUnit({Foe(300), Foe(300), Foe(300)}, 2, 1, 1);
  Preset(b, "exchange.sav", exchange);

  // A fleet at the top edge and an enemy coming from the far one: time to
  // order a withdrawal before they meet.
  kit::BattleFixture withdraw;
  withdraw.AddOwnUnit(0, {Ship(600, 0), Ship(500, 2), Ship(500, 3)}, 4);
  withdraw.AddEnemyUnit({Foe(300), Foe(300)}, 2, 1, 4);
  Preset(b, "withdraw.sav", withdraw);

  // The player's ship alone against six: he is lost in the first exchange.
  kit::BattleFixture last;
  last.AddOwnUnit(0, {Ship(1, 0)}, 0);
  std::vector<kit::FixtureShip> six(6, Foe(900, 200));
  last.AddEnemyUnit(six, 2, 0, 1);
  Preset(b, "last-stand.sav", last);
}
