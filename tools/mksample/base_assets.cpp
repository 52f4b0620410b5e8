// The archives every installation has, so the game finds them even before
// other steps add members.
#include "tools/mksample/sample_builder.h"

SAMPLE_STEP(a_base) {
  b.Archive("data\\data.vlt");
  b.Archive("data\\script.vlt");
  b.Archive("data\\setting.vlt");
  b.Archive("data\\quorvel.vlt");
}
