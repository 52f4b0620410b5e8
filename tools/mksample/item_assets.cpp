// The item-use window's pictures and its result program: the header
// "sys\\ith00.png" (127 x 94 drawn on a 128 x 128 texture) and the close
// button's normal, lit and pressed looks "sys\\ecm010.png" to
// "sys\\ecm012.png" (98 x 37 on 128 x 64), each with its "av" variant,
// the background "bg\\bg101.png", all labelled; and "STResult.bin", which
// reads script variable 17 and shows one page per outcome (0 nothing held,
// item + 1, 33 nobody to use it on).
#include <cstdio>
#include <string>

#include "tests/kit/canvas.h"
#include "tests/kit/script_asm.h"
#include "tools/mksample/sample_builder.h"

namespace {

constexpr uint32_t kEdge = 0xFFE0E0E0, kInk = 0xFFFFFFFF;

std::vector<uint8_t> Picture(uint32_t tw, uint32_t th, int w, int h, uint32_t fill, const std::string& text) {
  kit::Canvas c(tw, th, 0);
  c.Fill(0, 0, w, h, fill);
  c.Outline(0, 0, w, h, kEdge);
  const int scale = kit::Canvas::TextWidth(text, 2) + 4 <= w ? 2 : 1;
  c.Text((w - kit::Canvas::TextWidth(text, scale)) / 2, (h - 5 * scale) / 2, text, kInk, scale);
  return c.Png();
}

std::string ResultPage(uint32_t outcome) {
  char line[128];
  if (outcome == 0)
    std::snprintf(line, sizeof line, "使えるアイテムがありません。");
  else if (outcome == 33)
    std::snprintf(line, sizeof line, "使える相手がいません。");
  else
    std::snprintf(line, sizeof line, "アイテム %u を使用しました。", outcome - 1);
  return std::string(
             "        OP 53 208 476\n"
             "        OP 9 1\n"
             "        PAGESETUP 3 20 1\n"
             "        MESSAGE \"") +
         line +
         "\"\n        MESSAGE \"\"\n        MESSAGE \"（STResult）\"\n        MESSAGE \"\"\n"
         "        OP 29 4294967295\n"
         "        CLEARPAGE\n"
         "        OP 10\n"
         "        ENDSCN\n";
}

}  // namespace

SAMPLE_STEP(items) {
  kit::VltWriter& data = b.Archive("data\\data.vlt");
  data.Add("sys\\ith00.png", Picture(128, 128, 127, 94, 0xE0284838, "ITEMS"));
  data.Add("sys\\ith00av.png", Picture(128, 128, 127, 94, 0xE0483828, "ITEMS AV"));
  static const char* const kLooks[3] = {"CLOSE", "CLOSE+", "CLOSE-"};
  static const uint32_t kFill[3] = {0xFF305070, 0xFF5080B0, 0xFF203040};
  for (int i = 0; i < 3; ++i) {
    char member[32];
    std::snprintf(member, sizeof member, "sys\\ecm01%d.png", i);
    data.Add(member, Picture(128, 64, 98, 37, kFill[i], kLooks[i]));
    std::snprintf(member, sizeof member, "sys\\ecm01%dav.png", i);
    data.Add(member, Picture(128, 64, 98, 37, kFill[i] ^ 0x00301000, std::string(kLooks[i]) + " AV"));
  }
  data.Add("bg\\bg101.png", Picture(800, 600, 800, 600, 0xFF182830, "BG101 ITEM USE"));

  kit::VltWriter& scripts = b.Archive("data\\script.vlt");
  std::string program = "        BLOCK\n";
  for (uint32_t n = 0; n <= 33; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "stresult%02u", n);
    program += "        IF v17 == #" + std::to_string(n) + "\n        BLOCK\n          SCENARIO \"" + name +
               "\"\n        END\n";
    scripts.Add(std::string(name) + ".scn", kit::AssembleOrDie(ResultPage(n), kit::ScriptKind::Scenario));
  }
  program += "        END\n";
  scripts.Add("STResult.bin", kit::AssembleOrDie(program, kit::ScriptKind::Program));
}
