// Script history and system-flag files of the save folder.
#pragma once

void LoadScriptLogs();
void SaveScriptLogs();
