// The weekly turn's story programs, each running one scenario page from
// tools/sample/turn/ into "data\\script.vlt": the briefing, the ending,
// the game over and the five weekly events (each counting its own story
// counter). The stage opening's program comes with the fleet organiser's
// sample (script_assets.cpp).
#include <string>

#include "tests/kit/script_asm.h"
#include "tools/mksample/sample_builder.h"

SAMPLE_STEP(turn) {
  static const struct {
    const char* program;
    const char* scenario;
  } kPrograms[] = {
      {"STMission.bin", "stmission"}, {"STEnding.bin", "stending"},
      {"GameOver.bin", "gameover"},   {"STHex.bin", "sthex"},         {"STItem.bin", "stitem"},
      {"STLover.bin", "stlover"},     {"STChara.bin", "stchara"},     {"STCommon.bin", "stcommon"},
  };
  kit::VltWriter& archive = b.Archive("data\\script.vlt");
  for (const auto& p : kPrograms) {
    const std::string name = p.scenario;
    archive.Add(p.program, kit::AssembleOrDie("        BLOCK\n        SCENARIO \"" + name + "\"\n        END\n", kit::ScriptKind::Program));
    archive.Add(name + ".scn", kit::AssembleOrDie(b.ReadSource("turn/" + name + ".txt"), kit::ScriptKind::Scenario));
  }
}
