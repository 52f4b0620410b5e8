// The movie clips the built screens play, each a short MPEG-1 clip of its
// own colour and tone: the title's attract movie and the battle clips.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/kit/mpeg_writer.h"
#include "tools/mksample/sample_builder.h"

namespace {

// A bright colour from a hue in 0..1.
uint32_t Hue(double h) {
  double r = std::fabs(h * 6 - 3) - 1, g = 2 - std::fabs(h * 6 - 2), b = 2 - std::fabs(h * 6 - 4);
  auto c = [](double v) { return uint32_t(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 200 + 30)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

void AddClip(sample::Builder& b, const char* name, int index, int frames) {
  kit::MpegClip clip;
  clip.frames = frames;
  clip.colour = Hue(std::fmod(index * 0.137, 1.0));
  clip.toneHz = 330.0 * std::pow(2.0, (index % 12) / 12.0);
  clip.toneLevel = 0.25;
  std::vector<uint8_t> bytes = kit::WriteMpeg(clip);
  if (bytes.empty()) {
    std::fprintf(stderr, "mksample: cannot encode movie %s\n", name);
    std::exit(1);
  }
  b.AddFile(std::string("data\\movie\\") + name + ".mpg", bytes);
}

}  // namespace

SAMPLE_STEP(movies) {
  AddClip(b, "mv000", 0, 75);  // the title's attract movie, 3 s
  int index = 1;
  char name[16];
  for (int group : {100, 200})
    for (int i = 0; i < 8; ++i) {
      std::snprintf(name, sizeof name, "mv%03d", group + i);
      AddClip(b, name, index++, 25);  // battle clips, 1 s
    }
  for (int i = 303; i <= 305; ++i) {
    std::snprintf(name, sizeof name, "mv%03d", i);
    AddClip(b, name, index++, 25);
  }
}
