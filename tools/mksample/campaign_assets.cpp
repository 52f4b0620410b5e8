// The sample campaign's own story programs (tools/sample/campaign/): the
// weekly events of the map, each operation's end (which names the next
// operation) and the ending's epilogue, each a program that reads the
// variable or stage its caller set and runs one scenario of the cast.
// Programs are named as the game asks for them; every other file of the
// folder is a scenario of its own name.
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/kit/script_asm.h"
#include "tools/mksample/sample_builder.h"

SAMPLE_STEP(campaign) {
  static const struct {
    const char* member;
    const char* source;
  } kPrograms[] = {
      {"STHex.bin", "sthex"},       {"STItem.bin", "stitem"},     {"STLover.bin", "stlover"},
      {"STChara.bin", "stchara"},   {"STCommon.bin", "stcommon"}, {"STEnding.bin", "stending"},
      {"Ending.bin", "ending"},
  };
  kit::VltWriter& archive = b.Archive("data\\script.vlt");
  std::vector<std::string> scenarios;
  const std::string folder = b.SourceDir() + "/campaign/scripts";
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 6 && name.compare(0, 2, "c_") == 0 && name.compare(name.size() - 4, 4, ".txt") == 0)
        scenarios.push_back(name.substr(0, name.size() - 4));
    }
    closedir(d);
  }
  std::sort(scenarios.begin(), scenarios.end());  // the same archive on every file system
  for (const auto& p : kPrograms)
    archive.Add(p.member, kit::AssembleOrDie(b.ReadSource(std::string("campaign/scripts/") + p.source + ".txt"),
                                             kit::ScriptKind::Program));
  for (const std::string& s : scenarios)
    archive.Add(s + ".scn", kit::AssembleOrDie(b.ReadSource("campaign/scripts/" + s + ".txt"), kit::ScriptKind::Scenario));
}
