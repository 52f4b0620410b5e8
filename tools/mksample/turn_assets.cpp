// The weekly turn's story programs, each running one scenario page from
// tools/sample/turn/ into "data\\script.vlt": the briefing and the game
// over. The weekly events and the operation's end are the campaign's
// (campaign_assets.cpp); the stage opening's program comes with the fleet
// organiser's sample (script_assets.cpp).
#include <string>

#include "tests/kit/script_asm.h"
#include "tools/mksample/sample_builder.h"

SAMPLE_STEP(turn) {
  static const struct {
    const char* program;
    const char* scenario;
  } kPrograms[] = {
      {"STMission.bin", "stmission"},
      {"GameOver.bin", "gameover"},
  };
  kit::VltWriter& archive = b.Archive("data\\script.vlt");
  for (const auto& p : kPrograms) {
    const std::string name = p.scenario;
    archive.Add(p.program, kit::AssembleOrDie("        BLOCK\n        SCENARIO \"" + name + "\"\n        END\n", kit::ScriptKind::Program));
    archive.Add(name + ".scn", kit::AssembleOrDie(b.ReadSource("turn/" + name + ".txt"), kit::ScriptKind::Scenario));
  }
}
