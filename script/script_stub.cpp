// Stand-in until the script engine lands.
#include "script/script_logs.h"
#include "script/script_vm.h"
void RequestScriptClear() {}
void ResetScriptVM() {}
void LoadScriptLogs() {}
void SaveScriptLogs() {}
