// The script interpreter's entry points used by the application.
#pragma once

void RequestScriptClear();
void ResetScriptVM();
