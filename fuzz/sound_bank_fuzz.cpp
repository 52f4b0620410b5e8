// A sound-effect bank from the fuzzer: member lookups by index and loads
// of the members into a channel of the service on the offline mixer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/sound_bank.h"
#include "engine/sound_system.h"
#include "platform/audio_mixer.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir = [] {
    char tmpl[] = "/tmp/qvmg-fuzz-XXXXXX";
    std::string d = mkdtemp(tmpl);
    plat::SetBaseFolder(d);
    plat::MainAudio().OpenOffline();
    NQ_CreateSoundSystem(nullptr, "");
    return d;
  }();
  FILE* f = std::fopen((dir + "/se.qvm").c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (uint32_t i : {0u, 1u, 2u, 7u, 0xFFFFFFFFu}) {
    BankMember m;
    if (FindBankMember("se.qvm", i, &m) && (m.offset >= size || m.end > size || m.end <= m.offset)) std::abort();
    if (NQ_LoadBankSound(i % 5, "se.qvm", i)) NQ_PlaySound(i % 5, 0, 0);
  }
  int16_t out[2 * 128];
  plat::MainAudio().Render(out, 128);
  NQ_UnloadAllSounds();
  return 0;
}
