// One interpreter frame of 10,000 instructions: an endless outer loop
// whose every frame runs an inner counting loop, then ends at FRAME.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "script/script_vm.h"
#include "tests/kit/script_asm.h"

namespace {
// Each inner pass is five instructions (WHILE, BLOCK, two LETs, END).
constexpr uint32_t kInnerPasses = 2000;

bool Load(uint32_t passes) {
  const std::string text = "BLOCK\nWHILE v0 == #0\nBLOCK\nLET v3 = 0\nWHILE v3 < #" + std::to_string(passes) +
                           "\nBLOCK\nLET v3 = v3 1 +\nLET v5 = v5 2 +\nEND\nFRAME\nEND\nEND\n";
  const kit::ScriptAsmResult r = kit::AssembleScript(text, kit::ScriptKind::Program);
  if (!r.ok || r.bytes.size() > kScriptCodeSize) return false;
  RequestScriptClear();
  ResetScriptVM();
  std::memcpy(ScriptProgramBuffer(), r.bytes.data(), r.bytes.size());
  SetScriptBufferSizes(uint32_t(r.bytes.size()), 0);
  StartScriptProgram();
  return StepScript() == kStepFrameDone;
}
}  // namespace

static void BM_ScriptFrame10000Instructions(benchmark::State& state) {
  if (!Load(kInnerPasses)) {
    state.SkipWithError("program did not run a frame");
    return;
  }
  for (auto _ : state) {
    if (StepScript() != kStepFrameDone) {
      state.SkipWithError("frame did not end at FRAME");
      break;
    }
  }
  state.counters["instructions"] = double(kInnerPasses) * 5;
  ResetScriptVM();
}
BENCHMARK(BM_ScriptFrame10000Instructions)->Unit(benchmark::kMicrosecond);
