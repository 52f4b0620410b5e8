// The clans a new commander may join: each gives the commander's starting
// Space, Operation and Morale, the starting funds and three factors kept
// for the campaign (buy prices; the other characters' affection and
// Morale, scaled once at registration). Row 28 is the player's own clan;
// its values here are only the defaults the registration screen starts
// from.
#pragma once
#include <cstdint>

#include "gamedata/game_data.h"

constexpr uint32_t kClanRows = 29;
constexpr uint32_t kOwnClan = 28;
constexpr uint8_t kClanMorale = 50;

struct ClanRecord {
  uint16_t space;
  uint16_t operation;
  uint8_t morale;
  uint16_t funds;
  float buyFactor;
  float affectionFactor;
  float moraleFactor;
  char smallPicture[kPathSize];  // game path of an imported 64 x 64 picture; empty: the default
  char largePicture[kPathSize];  // likewise 90 x 110
};

extern const ClanRecord ClanTable[kClanRows];

// The row of a clan; row 28 for anything past the table.
const ClanRecord& GetClanRecord(uint32_t clan);
