// Script programs assembled from tools/sample/scripts/ into "data\\script.vlt".
#include "tests/kit/script_asm.h"
#include "tools/mksample/sample_builder.h"

SAMPLE_STEP(script) {
  b.Archive("data\\script.vlt").Add("start.bin", kit::AssembleOrDie(b.ReadSource("scripts/start.txt"), kit::ScriptKind::Program));
}
