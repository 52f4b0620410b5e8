// A script state from the fuzzer (as a "Savedata" file would give it),
// restored and stepped over a small program; the rest of the input is
// the read history's names and page ids.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "script/script_logs.h"
#include "script/script_vm.h"

namespace {
// BLOCK, IF v1 == 1, BLOCK, END, END: a small program for the restored positions.
const uint8_t kProgram[] = {4, 0, 0, 0, 3, 0, 4, 36, 0, 0, 0, 4, 1, 0, 20, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                            1, 0, 0, 0, 1, 0, 0, 0, 20, 3, 0, 4, 44, 0, 0, 0, 4, 4, 0, 4, 36, 0, 0, 0, 4};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    char tmpl[] = "/tmp/script-state-fuzz-XXXXXX";
    plat::SetBaseFolder(mkdtemp(tmpl));
    plat::MakeDirectory("save");
    LoadScriptLogs();
    return true;
  }();
  (void)ready;
  ScriptState state;
  std::memset(&state, 0, sizeof(state));
  const size_t n = std::min(size, sizeof(state));
  std::memcpy(&state, data, n);
  data += n;
  size -= n;

  ResetScriptVM();
  if (RestoreScriptState(state)) {
    std::memcpy(ScriptProgramBuffer(), kProgram, sizeof(kProgram));
    std::memcpy(ScriptScenarioBuffer(), kProgram + 4, sizeof(kProgram) - 4);
    SetScriptBufferSizes(sizeof(kProgram), sizeof(kProgram) - 4);
    for (int frame = 0; frame < 4; ++frame) {
      const uint32_t r = StepScript();
      if (r == kStepEnded || r == kStepError) break;
    }
    ORB_UpdatePlayTime(&GetScriptState());
  }

  // History: 20-byte names then 2-byte page ids, in turns.
  while (size >= 22) {
    char name[21];
    std::memcpy(name, data, 20);
    name[20] = '\0';
    SelectReadHistorySlot(name);
    RecordMessageRead(uint32_t(data[20]) | uint32_t(data[21]) << 8);
    data += 22;
    size -= 22;
  }
  return 0;
}
