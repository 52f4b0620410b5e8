// The new game and the stage setup tables that release characters and
// ships to the player between operations.
#pragma once
#include <cstdint>

#include "gamedata/unit_tables.h"
#include "gamedata/game_data.h"

// A fresh campaign from the master tables, "chara.csv" and merchant 0's
// price table (what GameApp::InitGameData does on its own record).
void BuildNewGame(GameData& data, const UnitTablesBlock& tables);
// Characters 0..61 from "chara.csv"; false when it cannot be read.
[[nodiscard]] bool ReadCharaTable(GameData& data);

// Applies one stage setup table (member name in "csv\\") to the current
// GameData, or to the given one.
void LoadStageSetup(const char* name);
void LoadStageSetupInto(GameData& data, const char* name);
// The tables of the current stage and map number, with the event
// variants of stages 1 to 4.
void SelectStageSetup();
void SelectStageSetupFor(GameData& data);
