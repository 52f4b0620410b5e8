// A whole archive file from the fuzzer, then lookups of its own names and
// of a few others.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/vlt.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir = [] {
    char tmpl[] = "/tmp/vlt-fuzz-XXXXXX";
    std::string d = mkdtemp(tmpl);
    plat::SetBaseFolder(d);
    return d;
  }();
  // A plain write: the fuzzer needs speed, not crash safety.
  FILE* f = std::fopen((dir + "/a.vlt").c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  const char* names[] = {"m", "sys\\msg.png", "FONT\\FONT12.QVF", ""};
  for (const char* n : names) {
    uint32_t got = 0;
    uint8_t* bytes = nullptr;
    VltHandle* h = VLT_Load("a.vlt", n, &got, &bytes, nullptr);
    if (h) {
      volatile uint8_t sum = 0;
      for (uint32_t i = 0; i < got; ++i) sum = uint8_t(sum + bytes[i]);
      // Look up every name the directory holds, as stored.
      VltEntry e = h->entry;
      e.name[255] = '\0';
      uint32_t again = 0;
      VLT_Free(VLT_Load("a.vlt", e.name, &again, &bytes, nullptr));
    }
    VLT_Free(h);
    uint8_t buf[64];
    (void)ORB_DataMergeLoad("a.vlt", n, buf, sizeof buf);
  }
  return 0;
}
