// Placeholder picture of the message window's choice buttons
// ("sys\\dts.png"): three 385 x 126 looks stacked, normal, lit and
// pressed, each filled, outlined and labelled.
#include <vector>

#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"

namespace {

std::vector<uint8_t> ChoiceSheet() {
  constexpr int kW = 385, kH = 126;
  static const char* const kLook[3] = {"CHOICE NORMAL", "CHOICE LIT", "CHOICE PRESSED"};
  static const uint32_t kFill[3] = {0xE0283850, 0xE0406890, 0xE0182030};
  kit::Canvas c(kW, 3 * kH);
  for (int k = 0; k < 3; ++k) {
    c.Fill(0, k * kH, kW, kH, kFill[k]);
    c.Outline(0, k * kH, kW, kH, 0xFFE0E0E0);
    c.Outline(2, k * kH + 2, kW - 4, kH - 4, 0xFF808080);
    c.Text(kW - 4 - kit::Canvas::TextWidth(kLook[k], 1), k * kH + kH - 10, kLook[k], 0xFFFFFFFF, 1);
  }
  return c.Png();
}

}  // namespace

SAMPLE_STEP(message) { b.Archive("data\\data.vlt").Add("sys\\dts.png", ChoiceSheet()); }
