// A battle in a GameData: the player's and the enemy's units with their
// ships and captains, AI modes, the battle hex's links and facility and
// its tile, filled into the BattleRequest the battle reads. Also gives the
// 346,624-byte save record (empty script state) that holds it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/game_data.h"

namespace kit {

struct FixtureShip {
  uint16_t strength = 100;
  uint16_t maxStrength = 0;  // 0: the same as strength
  uint16_t attackMaterial = 20;
  uint16_t maxAttackMaterial = 0;
  uint16_t arms = 0;
  uint16_t maxArms = 0;
  float size = 125;
  uint16_t firepower = 10;
  uint16_t antiArmsFire = 0;
  uint8_t classRow = 0;
  uint8_t captain = kNone;  // own ships: the character in command
};

struct FixtureCaptain {
  uint16_t space = 100;
  uint16_t operation = 100;
  uint8_t morale = 50;
  uint8_t affection = 0;
  uint32_t partner = 0;
};

struct FixtureFacility {
  uint32_t owner = 0;  // 1 the player's
  uint8_t classRow = 14;
  uint16_t strength = 500;
  uint16_t attackMaterial = 50;
  uint16_t arms = 0;
  uint16_t firepower = 20;
  uint16_t antiArmsFire = 0;
  uint16_t garrison = 500;
  uint8_t surrenderPercent = 0;
  uint8_t keyMark = 0;
  const char* name = "Base";
};

class BattleFixture {
public:
  // Every link exists, characters 0..9 have joined (character 0 the
  // player), no units take part yet.
  BattleFixture();
  GameData& Data() { return *m_data; }

  FixtureCaptain& Captain(uint32_t chara);  // the record's values are written by Finish
  // Own unit `unit` (0..5) in the next free request slot; ships take the
  // next free own ship indices. Returns the request slot.
  uint32_t AddOwnUnit(uint32_t unit, const std::vector<FixtureShip>& ships, uint8_t lastLink = 0,
                      const char* name = nullptr);
  // The next enemy unit record in the next request slot.
  uint32_t AddEnemyUnit(const std::vector<FixtureShip>& ships, uint8_t aiMode = 2, uint8_t lastLink = 0,
                        uint8_t retreatLink = 0, const char* name = nullptr);
  void SetFacility(const FixtureFacility& f, uint32_t index = 0);
  void SetLink(uint32_t link, uint32_t exists);
  void SetEnemyTargets(uint32_t link, uint8_t count);
  void SetTile(uint8_t tile) { m_data->battle.tileType = tile; }
  // The own ship index of (unit, slot), or 255.
  uint8_t OwnShip(uint32_t unit, uint32_t slot) const { return m_data->ownUnits[unit].ships[slot]; }
  uint8_t EnemyUnitIndex(uint32_t requestSlot) const { return m_enemyUnitOf[requestSlot]; }

  // Writes the captains into the characters; the GameData is then ready.
  GameData& Finish();
  std::vector<uint8_t> SaveRecord();
  bool WriteSaveRecord(const std::string& path);

private:
  std::unique_ptr<GameData> m_data;
  FixtureCaptain m_captains[kPlayerCharaCount];
  uint32_t m_nextOwnShip = 0, m_nextEnemyShip = 0, m_nextEnemyUnit = 0;
  uint32_t m_ownSlots = 0, m_enemySlots = 0;
  uint8_t m_enemyUnitOf[6] = {255, 255, 255, 255, 255, 255};
};

}  // namespace kit
