// Looking up the last of 2,000 members with the directory cached.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/vlt.h"
#include "platform/files.h"
#include "tests/kit/vlt_writer.h"

static void BM_ArchiveLookupLastOf2000(benchmark::State& state) {
  char tmpl[] = "/tmp/vlt-bench-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  plat::SetBaseFolder(dir);
  kit::VltWriter w;
  for (int i = 0; i < 2000; ++i) w.Add("pict\\member" + std::to_string(i) + ".png", std::string("x"));
  w.WriteTo(dir + "/a.vlt");
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  // An untimed first load reads the archive's directory, so that the loop measures lookups in the
  // cached one and not the first read. Its handle is freed at once.
  VLT_Free(VLT_Load("a.vlt", "pict\\member1999.png", &size, &bytes, nullptr));
  for (auto _ : state) {
    VltHandle* h = VLT_Load("a.vlt", "pict\\member1999.png", &size, &bytes, nullptr);
    benchmark::DoNotOptimize(h);
    // Every load needs its own free, so the timing covers both; without it the loop would leak a
    // handle per iteration.
    VLT_Free(h);
  }
  std::string cmd = "rm -rf '" + dir + "'";
  (void)std::system(cmd.c_str());
  plat::SetBaseFolder("");
}
BENCHMARK(BM_ArchiveLookupLastOf2000)->Unit(benchmark::kMicrosecond);
