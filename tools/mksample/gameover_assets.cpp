// The lost campaign's full-screen picture, as a labelled placeholder.
#include "tests/kit/canvas.h"
#include "tools/mksample/sample_builder.h"

SAMPLE_STEP(gameover) {
  kit::Canvas c(800, 600, 0xFF200808);
  c.Outline(0, 0, 800, 600, 0xFFE0E0E0);
  c.Outline(40, 40, 720, 520, 0xFF804040);
  const char* const label = "GAME OVER";
  // At scale 8 the title is 40 pixels high and ends at 300, leaving 40 pixels above the smaller
  // name at 340; both are centred by measured width.
  c.Text((800 - kit::Canvas::TextWidth(label, 8)) / 2, 260, label, 0xFFFFFFFF, 8);
  const char* const name = "BG216";
  c.Text((800 - kit::Canvas::TextWidth(name, 3)) / 2, 340, name, 0xFFC0A0A0, 3);
  b.Archive("data\\data.vlt").Add("bg\\bg216.png", c.Png());
}
