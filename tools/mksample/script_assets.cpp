// Script programs and scenarios assembled from tools/sample/scripts/ into "data\\script.vlt".
#include "tests/kit/script_asm.h"
#include "tools/mksample/sample_builder.h"

// Assembles four script texts into one archive, two as programs and two as scenarios. Each
// extension must agree with the assembled kind, because the reference check chooses its command
// numbering by .bin or .scn.
SAMPLE_STEP(script) {
  b.Archive("data\\script.vlt").Add("start.bin", kit::AssembleOrDie(b.ReadSource("scripts/start.txt"), kit::ScriptKind::Program));
  b.Archive("data\\script.vlt").Add("sample.scn", kit::AssembleOrDie(b.ReadSource("scripts/sample.txt"), kit::ScriptKind::Scenario));
  b.Archive("data\\script.vlt").Add("STOpening.bin", kit::AssembleOrDie(b.ReadSource("scripts/st_opening.txt"), kit::ScriptKind::Program));
  b.Archive("data\\script.vlt").Add("STOpening.scn", kit::AssembleOrDie(b.ReadSource("scripts/st_opening_scn.txt"), kit::ScriptKind::Scenario));
}
