// Bytecode from the fuzzer run as a program (first byte even) or as a
// scenario (odd) for a few frames.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "script/script_logs.h"
#include "script/script_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    char tmpl[] = "/tmp/script-fuzz-XXXXXX";
    plat::SetBaseFolder(mkdtemp(tmpl));
    plat::MakeDirectory("save");
    LoadScriptLogs();
    return true;
  }();
  (void)ready;
  // The mode byte is read and taken off the size next, so an empty input has to leave here.
  if (size == 0) return 0;
  const bool scenario = data[0] & 1;
  ++data;
  --size;
  RequestScriptClear();
  ResetScriptVM();
  const uint32_t n = uint32_t(std::min<size_t>(size, kScriptCodeSize));
  uint8_t* buffer = scenario ? ScriptScenarioBuffer() : ScriptProgramBuffer();
  std::memcpy(buffer, data, n);
  // Only the buffer just filled gets a length; the other is declared empty, whatever it holds.
  SetScriptBufferSizes(scenario ? 0 : n, scenario ? n : 0);
  if (scenario) {
    GetScriptState().mode = kScriptScenario;
  } else {
    // Called after the bytes and sizes are in place; a scenario has its mode set directly instead.
    StartScriptProgram();
  }
  // Eight frames at most, as bytecode need not reach an end or an error.
  for (int frame = 0; frame < 8; ++frame) {
    const uint32_t r = StepScript();
    if (r == kStepEnded || r == kStepError) break;
  }
  return 0;
}
