/*
 * Builds a battle by filling one GameData in place, then hands it out directly or packed into a
 * save record. The constructor marks units, ships and facilities absent, and the Add and Set
 * methods bring single ones in, taking the next ship index and request slot from running counters.
 * Captains are kept aside in the fixture, so their values and the units' size totals reach the
 * data only in Finish. SaveRecord calls Finish itself; code that reads the data directly has to
 * call it after the last change.
 */
#include "tests/kit/battle_fixture.h"

#include <cstdio>
#include <cstring>

namespace kit {

namespace {

constexpr size_t kRecordSize = 346624;
constexpr size_t kScriptStateSize = 1452;
// The game data follows 28 header bytes and the script state, so it starts at 28 + 1452 = 1480.
constexpr size_t kGameDataAt = 28 + kScriptStateSize;

// The field is cleared first and at most kNameSize - 1 characters are copied, so a long text is
// cut and the last byte stays 0.
void Name(char* field, const char* text) {
  std::memset(field, 0, kNameSize);
  std::strncpy(field, text, kNameSize - 1);
}

void FillShip(ShipData& s, const FixtureShip& f, const char* name) {
  std::memset(&s, 0, sizeof(s));
  Name(s.name, name);
  s.captain = f.captain;
  ClassStats& c = s.stats;
  c.classIndex = f.classRow;
  // Each pair is the current value and its maximum. A maximum of 0 takes the current value:
  // strength 100 with 0 gives 100 of 100, while 60 with 100 gives a damaged ship.
  c.strength = {f.strength, f.maxStrength ? f.maxStrength : f.strength};
  c.attackMaterial = {f.attackMaterial, f.maxAttackMaterial ? f.maxAttackMaterial : f.attackMaterial};
  c.arms = {f.arms, f.maxArms ? f.maxArms : f.arms};
  c.size = f.size;
  c.firepower = f.firepower;
  c.antiArmsFire = f.antiArmsFire;
}

}  // namespace

BattleFixture::BattleFixture() : m_data(new GameData{}) {
  GameData& d = *m_data;
  std::memset(&d, 0, sizeof(d));
  d.epithet = 9;
  for (uint32_t c = 0; c < kCharaCount; ++c) {
    // The condition covers both tests before the choice: characters 0 to 9 and the enemy captain
    // count as joined, the others do not.
    d.chara[c].notJoined = c < 10 || c == kEnemyCaptain ? 0 : 1;
    char name[16];
    std::snprintf(name, sizeof(name), "Chara%02u", c);
    Name(d.chara[c].name, name);
  }
  for (UnitRecord& u : d.ownUnits) {
    // Every slot must start as kNone, because the 0 left by the memset above would name ship 0.
    std::memset(u.ships, kNone, sizeof(u.ships));
    u.absent = 1;
  }
  for (UnitRecord& u : d.enemyUnits) {
    std::memset(u.ships, kNone, sizeof(u.ships));
    u.absent = 1;
  }
  for (ShipData& s : d.ownShips) s.absent = 1;
  for (ShipData& s : d.enemyShips) s.absent = 1;
  for (FacilityRecord& f : d.facilities) f.absent = 1;
  for (uint32_t& l : d.battle.linkExists) l = 1;
  // Replaces the whole record, including the name given in the loop above, so the captain's values
  // have to be set after it.
  d.chara[kEnemyCaptain] = CharaWork{};
  d.chara[kEnemyCaptain].space = 100;
  d.chara[kEnemyCaptain].operation = 100;
  d.chara[kEnemyCaptain].morale = 50;
}

// A number out of range gives captain 0, so the reference is valid in every case. Changes through
// it show up in the GameData after Finish.
FixtureCaptain& BattleFixture::Captain(uint32_t chara) { return m_captains[chara < kPlayerCharaCount ? chara : 0]; }

uint32_t BattleFixture::AddOwnUnit(uint32_t unit, const std::vector<FixtureShip>& ships, uint8_t lastLink,
                                   const char* name) {
  GameData& d = *m_data;
  UnitRecord& u = d.ownUnits[unit % kOwnUnitCount];
  u.absent = 0;
  u.lastLink = lastLink;
  char text[16];
  std::snprintf(text, sizeof(text), "Fleet%u", unit);
  Name(u.name, name ? name : text);
  // Ends at the shortest of three limits: the list, the unit's slots and the ships left in the
  // player's pool. Ships beyond that are dropped without an error.
  for (size_t k = 0; k < ships.size() && k < kUnitShipSlots && m_nextOwnShip < kOwnShipCount; ++k) {
    std::snprintf(text, sizeof(text), "Ship%02u", m_nextOwnShip);
    FillShip(d.ownShips[m_nextOwnShip], ships[k], text);
    u.ships[k] = uint8_t(m_nextOwnShip++);
  }
  const uint32_t slot = m_ownSlots++;
  // The request counts units from 1, so unit 2 is stored as 3 and an unused slot keeps its 0. From
  // the seventh call on, the slot number is still returned but nothing is entered.
  if (slot < 6) d.battle.playerUnits[slot] = unit % kOwnUnitCount + 1;
  return slot;
}

uint32_t BattleFixture::AddEnemyUnit(const std::vector<FixtureShip>& ships, uint8_t aiMode, uint8_t lastLink,
                                     uint8_t retreatLink, const char* name) {
  GameData& d = *m_data;
  const uint32_t index = m_nextEnemyUnit++ % kEnemyUnitCount;
  UnitRecord& u = d.enemyUnits[index];
  u.absent = 0;
  u.lastLink = lastLink;
  u.aiMode = aiMode;
  u.retreatLink = retreatLink;
  char text[16];
  std::snprintf(text, sizeof(text), "Enemy%u", index);
  Name(u.name, name ? name : text);
  for (size_t k = 0; k < ships.size() && k < kUnitShipSlots && m_nextEnemyShip < kEnemyShipCount; ++k) {
    std::snprintf(text, sizeof(text), "Foe%03u", m_nextEnemyShip);
    // Works on a copy because the caller's list is const; whatever captain it names, an enemy ship
    // gets kEnemyCaptain.
    FixtureShip s = ships[k];
    s.captain = kEnemyCaptain;
    FillShip(d.enemyShips[m_nextEnemyShip], s, text);
    u.ships[k] = uint8_t(m_nextEnemyShip++);
  }
  const uint32_t slot = m_enemySlots++;
  if (slot < 6) {
    d.battle.enemyUnits[slot] = index + 1;
    // The record index is kept counted from 0 for EnemyUnitIndex, unlike the request entry above
    // it.
    m_enemyUnitOf[slot] = uint8_t(index);
  }
  return slot;
}

void BattleFixture::SetFacility(const FixtureFacility& f, uint32_t index) {
  FacilityRecord& r = m_data->facilities[index % kFacilityCount];
  // Clearing the record also resets its absent mark, which is what makes the facility present.
  std::memset(&r, 0, sizeof(r));
  r.owner = f.owner;
  r.initialOwner = f.owner;
  r.garrison = f.garrison;
  r.surrenderPercent = f.surrenderPercent;
  Name(r.mapName, f.name);
  Name(r.battleName, f.name);
  r.stats.classIndex = f.classRow;
  r.stats.strength = {f.strength, f.strength};
  r.stats.attackMaterial = {f.attackMaterial, f.attackMaterial};
  r.stats.arms = {f.arms, f.arms};
  r.stats.size = 700;
  r.stats.firepower = f.firepower;
  r.stats.antiArmsFire = f.antiArmsFire;
  r.keyMark = f.keyMark;
  // Counted from 1 like the units, and there is one such field, so the last facility set is the
  // one in the battle.
  m_data->battle.facility = index % kFacilityCount + 1;
}

void BattleFixture::SetLink(uint32_t link, uint32_t exists) {
  if (link < 7) m_data->battle.linkExists[link] = exists;
}

void BattleFixture::SetEnemyTargets(uint32_t link, uint8_t count) {
  if (link < 7) m_data->battle.enemyTargets[link] = count;
}

GameData& BattleFixture::Finish() {
  // Unit size totals as the map keeps them: the sizes of the ships not lost.
  for (int side = 0; side < 2; ++side) {
    UnitRecord* units = side ? m_data->enemyUnits : m_data->ownUnits;
    const uint32_t count = side ? kEnemyUnitCount : kOwnUnitCount;
    for (uint32_t u = 0; u < count; ++u) {
      if (units[u].absent) continue;
      float sum = 0;
      for (uint8_t s : units[u].ships) {
        // An index past the side's last ship is skipped before it can be used on the array.
        if (s >= (side ? kEnemyShipCount : kOwnShipCount)) continue;
        const ShipData& ship = side ? m_data->enemyShips[s] : m_data->ownShips[s];
        if (!ship.lost) sum += ship.stats.size;
      }
      // The sum starts from 0 and is assigned, not added, so Finish may run again after more
      // changes.
      units[u].sizeTotal = sum;
    }
  }
  for (uint32_t c = 0; c < 10; ++c) {
    CharaWork& w = m_data->chara[c];
    w.space = m_captains[c].space;
    w.operation = m_captains[c].operation;
    w.morale = m_captains[c].morale;
    w.affection = m_captains[c].affection;
    w.currentPartner = m_captains[c].partner;
  }
  return *m_data;
}

std::vector<uint8_t> BattleFixture::SaveRecord() {
  Finish();
  // The zero fill is also what leaves the script state empty; only the header bytes and the game
  // data are written over it.
  std::vector<uint8_t> r(kRecordSize, 0);
  r[0] = 1;        // used
  r[2] = 26;       // 2026
  r[3] = 1;
  r[4] = 1;
  r[7] = 255;      // no ended mark
  const int32_t result = -1;
  std::memcpy(&r[8], &result, 4);
  std::memset(&r[12], 0xFF, 16);  // file times unknown
  std::memcpy(&r[kGameDataAt], m_data.get(), sizeof(GameData));
  return r;
}

bool BattleFixture::WriteSaveRecord(const std::string& path) {
  std::vector<uint8_t> r = SaveRecord();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(r.data(), 1, r.size(), f) == r.size();
  // fclose comes first in the expression so that the file is closed even after a short write. It
  // also reports data that could not be flushed, so both results must be good.
  return std::fclose(f) == 0 && ok;
}

}  // namespace kit
