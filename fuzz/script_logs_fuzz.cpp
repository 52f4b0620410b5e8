// The script engine's save-folder files from the fuzzer: "logh", "log",
// "syslog" and "Savedata1" written as given (or left out), loaded, then
// the history, flags, save line and state restore read over them.
// Input: a byte of present files (bit 0 logh, 1 log, 2 syslog, 3
// Savedata1), then per present file a u16 length and its bytes; the rest
// is pairs of (history row, u16 page id) recorded as reads.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "script/script_logs.h"
#include "script/script_vm.h"

namespace {
const char* const kFiles[] = {"save\\logh", "save\\log", "save\\syslog", "save\\Savedata1"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    char tmpl[] = "/tmp/script-logs-fuzz-XXXXXX";
    plat::SetBaseFolder(mkdtemp(tmpl));
    plat::MakeDirectory("save");
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  const uint8_t present = data[0];
  ++data;
  --size;
  for (int f = 0; f < 4; ++f) {
    if (!(present & (1u << f))) {
      plat::RemoveFile(kFiles[f]);
      continue;
    }
    size_t n = 0;
    if (size >= 2) {
      n = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
      data += 2;
      size -= 2;
    }
    // A plain write: the atomic writer's flush would dominate the run.
    if (FILE* out = std::fopen(plat::HostPath(kFiles[f]).c_str(), "wb")) {
      if (n) std::fwrite(data, 1, n, out);
      std::fclose(out);
    }
    data += n;
    size -= n;
  }

  LoadScriptLogs();
  const ReadHistory& history = GetReadHistory();
  while (size >= 3) {
    char name[kHistoryNameSize + 1];
    std::memcpy(name, history.names[data[0] % kHistoryRows], kHistoryNameSize);
    name[kHistoryNameSize] = '\0';
    SelectReadHistorySlot(name);
    RecordMessageRead(uint32_t(data[1]) | uint32_t(data[2]) << 8);
    if (ReadHistoryCursor() >= kHistoryRows * kHistorySlotEntries) __builtin_trap();
    data += 3;
    size -= 3;
  }
  for (uint32_t i = 0; i < 10; ++i) TestPictureFlag(i);
  TestClearedFlag();

  char line[128];
  GetScriptSaveLine(1, line, sizeof(line));
  if (!std::memchr(line, '\0', sizeof(line))) __builtin_trap();

  ResetScriptVM();
  SetScriptStateSlot(1);
  if (LoadScriptState()) {
    for (int frame = 0; frame < 4; ++frame) {
      const uint32_t r = StepScript();
      if (r == kStepEnded || r == kStepError) break;
    }
    ORB_UpdatePlayTime(&GetScriptState());
  }
  return 0;
}
