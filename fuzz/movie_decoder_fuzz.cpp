// A movie file from the fuzzer, opened by the decoder with its sound on
// the offline mixer and played on a made-up clock until its end or ten
// seconds; the picture on show is read after every step.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio_mixer.h"
#include "platform/files.h"
#include "platform/video_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir = [] {
    char tmpl[] = "/tmp/movie-fuzz-XXXXXX";
    std::string d = mkdtemp(tmpl);
    plat::SetBaseFolder(d);
    plat::MainAudio().OpenOffline();
    return d;
  }();
  FILE* f = std::fopen((dir + "/a.mpg").c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  plat::MixerMovieAudio out(plat::MainAudio());
  plat::VideoDecoder d;
  if (!d.Open("a.mpg", &out)) return 0;
  if (d.Width() <= 0 || d.Height() <= 0 || d.Width() > plat::VideoDecoder::kMaxSide) std::abort();
  d.Run(0);
  int16_t pcm[512 * 2];
  for (uint32_t t = 0; t <= 10000; t += 50) {
    d.Tick(t);
    uint32_t serial = 0;
    const uint32_t* px = d.LockFrame(&serial);
    volatile uint32_t sink = px ? px[size_t(d.Width()) * d.Height() - 1] : 0;
    (void)sink;
    d.UnlockFrame();
    plat::MainAudio().Render(pcm, 512);
    if (t == 500) d.Rewind(t);
    if (d.TakeCompletion()) break;
  }
  d.Close();
  return 0;
}
