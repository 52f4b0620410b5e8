// A WAV file from the fuzzer, read plain and as an image at an offset,
// then made into a sound buffer on the offline mixer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/sound_device.h"
#include "engine/wave_reader.h"
#include "platform/audio_mixer.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir = [] {
    char tmpl[] = "/tmp/wave-fuzz-XXXXXX";
    std::string d = mkdtemp(tmpl);
    plat::SetBaseFolder(d);
    plat::MainAudio().OpenOffline();
    return d;
  }();
  FILE* f = std::fopen((dir + "/a.wav").c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  // The first pass reads the file from its start without a limit. The second starts at byte 16
  // with half the size plus 16 as its limit, so a 10-byte file gets 21, more than it holds.
  for (uint32_t offset : {0u, 16u}) {
    WaveReader r;
    if (r.Open("a.wav", offset, offset ? uint32_t(size / 2 + 16) : WaveReader::kNoLimit) != plat::kOk) continue;
    std::vector<uint8_t> buf(4096);
    uint32_t got = 0, total = 0;
    while (r.Read(buf.data(), uint32_t(buf.size()), &got) == plat::kOk && got > 0) total += got;
    // The chunks of up to 4096 bytes must add up to the size the reader reports. A mismatch
    // aborts, which the fuzzer records as a crash.
    if (total != r.PcmSize()) std::abort();
    r.Rewind();
  }
  SoundDevice dev;
  if (dev.Init(nullptr, SoundDevice::kPriorityLevel, 2, 44100, 16, true) == plat::kOk) {
    std::unique_ptr<SoundBuffer> b;
    if (dev.CreateSound(&b, "a.wav", 0, 0, 0, 0) == plat::kOk) {
      b->Play(0, 1);
      // Room for 256 stereo frames, two samples each.
      int16_t out[2 * 256];
      plat::MainAudio().Render(out, 256);
      b->Stop();
    }
  }
  return 0;
}
