// The title's pictures and the training lessons as labelled placeholders:
// the title sheet (strip, prompt, the three menu buttons in their six
// looks), the title picture, the training background and sheet, and the
// lesson script "Tovari.bin" with its six lesson scenarios.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/kit/canvas.h"
#include "tests/kit/script_asm.h"
#include "tools/mksample/sample_builder.h"

namespace {

constexpr uint32_t kEdge = 0xFFE0E0E0, kInk = 0xFFFFFFFF;

void Cut(kit::Canvas& c, int x, int y, int w, int h, uint32_t fill, const std::string& label) {
  c.Fill(x, y, w, h, fill);
  c.Outline(x, y, w, h, kEdge);
  int scale = (h >= 24 && kit::Canvas::TextWidth(label, 2) + 4 <= w) ? 2 : 1;
  int tw = kit::Canvas::TextWidth(label, scale) - scale;
  c.Text(x + (w - tw) / 2, y + (h - 5 * scale) / 2, label, kInk, scale);
}

std::vector<uint8_t> Labelled(int w, int h, uint32_t fill, const std::string& label, int scale) {
  kit::Canvas c(w, h, fill);
  c.Outline(0, 0, w, h, kEdge);
  c.Outline(40, 40, w - 80, h - 80, 0xFF808080);
  int tw = kit::Canvas::TextWidth(label, scale);
  c.Text((w - tw) / 2, (h - 5 * scale) / 2, label, kInk, scale);
  return c.Png();
}

// Normal, lit, pressed; then the alternate group.
const char* const kLookMarks[6] = {"", " +", " -", " ALT", " ALT+", " ALT-"};
const uint32_t kLookFills[6] = {0xFF304870, 0xFF5078B0, 0xFF203050, 0xFF704830, 0xFFB07850, 0xFF503020};

std::vector<uint8_t> TitleSheet() {
  kit::Canvas c(1024, 512);
  const char* const names[3] = {"NEW GAME", "LOAD", "TRAINING"};
  for (int i = 0; i < 3; ++i)
    for (int look = 0; look < 6; ++look)
      Cut(c, 240 * i, 60 * look, 240, 60, kLookFills[look], std::string(names[i]) + kLookMarks[look]);
  Cut(c, 0, 360, 210, 35, 0xFF20A060, "PRESS ANY KEY");
  Cut(c, 0, 395, 244, 29, 0xFF8040A0, "STRIP");
  return c.Png();
}

std::vector<uint8_t> TrainingSheet() {
  kit::Canvas c(1024, 512);
  for (int course = 0; course < 6; ++course) {
    const int x = 240 * (course / 2), y = 180 * (course % 2);
    for (int look = 0; look < 3; ++look)
      Cut(c, x, y + 60 * look, 240, 60, kLookFills[look], "COURSE " + std::to_string(course + 1) + kLookMarks[look]);
  }
  // The header's label sits at its top: the back button covers its middle.
  c.Fill(720, 0, 127, 94, 0xFF606020);
  c.Outline(720, 0, 127, 94, kEdge);
  c.Text(720 + (127 - kit::Canvas::TextWidth("TRAINING", 2)) / 2, 12, "TRAINING", kInk, 2);
  for (int look = 0; look < 3; ++look) Cut(c, 720, 94 + 37 * look, 98, 37, kLookFills[look], std::string("BACK") + kLookMarks[look]);
  return c.Png();
}

// tovari.txt holds the program and its scenarios, each after a line
// ";== MEMBER" (a member ending in ".bin" is a program).
void AddLessons(sample::Builder& b) {
  std::istringstream in(b.ReadSource("scripts/tovari.txt"));
  std::string line, member, text;
  auto flush = [&] {
    if (member.empty()) return;
    const bool program = member.size() > 4 && member.compare(member.size() - 4, 4, ".bin") == 0;
    b.Archive("data\\script.vlt")
        .Add(member, kit::AssembleOrDie(text, program ? kit::ScriptKind::Program : kit::ScriptKind::Scenario));
  };
  while (std::getline(in, line)) {
    if (line.rfind(";== ", 0) == 0) {
      flush();
      member = line.substr(4);
      while (!member.empty() && (member.back() == ' ' || member.back() == '\r')) member.pop_back();
      text.clear();
      continue;
    }
    text += line + "\n";
  }
  flush();
}

}  // namespace

SAMPLE_STEP(title) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  data.Add("sys\\title.png", TitleSheet());
  data.Add("bg\\sys002.png", Labelled(800, 600, 0xFF102040, "SYS002 TITLE", 6));
  data.Add("bg\\bg005.png", Labelled(800, 600, 0xFF203020, "BG005 TRAINING", 4));
  data.Add("training\\training.png", TrainingSheet());
  AddLessons(b);
}
