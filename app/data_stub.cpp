// Stand-in until the data files and tables land.
#include "app/game_app.h"
uint32_t GameApp::LoadSystemFile() { return 0; }
uint32_t GameApp::SaveSystemFile() { return 0; }
uint32_t GameApp::LoadUnitTables() { return 0; }
uint32_t GameApp::InitGameData() { return 0; }
