// The three bitmap fonts, rendered from IPA Gothic at 12, 18 and 24 pixels.
#include "tests/kit/qvf_writer.h"
#include "tools/mksample/sample_builder.h"

#include <cstdio>
#include <cstdlib>

SAMPLE_STEP(font) {
  for (auto [name, px] : {std::pair{"font\\font12.qvf", 12u}, {"font\\font18.qvf", 18u}, {"font\\font24.qvf", 24u}}) {
    std::vector<uint8_t> bytes = kit::MakeIpaQvf(px);
    if (bytes.empty()) {
      std::fprintf(stderr, "mksample: cannot render fonts from %s\n", kit::IpaGothicPath());
      std::exit(1);
    }
    b.Archive("data\\data.vlt").Add(name, std::move(bytes));
  }
}
