// The settings file "system" from the fuzzer, read by the application:
// whatever the file holds, the settings come out in range, and a file
// that was taken writes back and reads again to the same settings.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/game_app.h"
#include "scene/frontend_flags.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GameApp* app = [] {
    char tmpl[] = "/tmp/system-file-fuzz-XXXXXX";
    plat::SetBaseFolder(mkdtemp(tmpl));
    plat::MakeDirectory("save");
    return new GameApp;
  }();
  // A plain write: the atomic writer's flush would dominate the run.
  if (FILE* f = std::fopen(plat::HostPath("save\\system").c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const uint32_t read = app->LoadSystemFile();
  const GameSettings s = app->m_Settings;
  for (uint32_t v : s.setting)
    if (v > 1) __builtin_trap();
  if (s.lastSlot < kNoSaveSlot || s.lastSlot >= kSaveSlotCount) __builtin_trap();
  if (GetLastSaveSlot() != s.lastSlot) __builtin_trap();
  if (read != 0 && size == sizeof(GameSettings)) __builtin_trap();  // a whole file is taken
  if (read == 0 && (data[0] & 1)) {
    if (app->SaveSystemFile() != 0) __builtin_trap();
    if (app->LoadSystemFile() != 0 || std::memcmp(&app->m_Settings, &s, sizeof s) != 0) __builtin_trap();
  }
  return 0;
}
