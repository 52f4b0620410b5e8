// A table from the fuzzer, opened as a plain file and as an archive member
// (unscrambled on load); every cell of it (and one past each edge) read as
// text into buffers of exactly the asked size, and as a number.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/csv_table.h"
#include "platform/files.h"
#include "tests/kit/vlt_writer.h"

namespace {

// A plain write: the atomic writer's flush would dominate the run.
void Put(const std::string& hostPath, const uint8_t* data, size_t size) {
  if (FILE* f = std::fopen(hostPath.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

void ReadAll(const CsvTable& t) {
  if (t.HasError()) return;
  uint32_t cells = 0;
  for (uint32_t row = 0; row <= t.LineCount() && cells < 20000; ++row) {
    for (uint32_t column = 0; column < 64 && cells < 20000; ++column, ++cells) {
      const int32_t need = t.GetText(column, row, nullptr, 0);
      t.GetNumber(column, row);
      if (need < 0) {
        if (column > 1) break;  // past the row's last cell
        continue;
      }
      // Exactly the size it asked for, then one short: a heap copy each so
      // a write past the end is caught.
      std::vector<char> fits(static_cast<size_t>(need));
      if (t.GetText(column, row, fits.data(), uint32_t(fits.size())) != need) __builtin_trap();
      if (fits.back() != '\0') __builtin_trap();
      std::vector<char> short_(static_cast<size_t>(need - 1));
      if (t.GetText(column, row, short_.empty() ? nullptr : short_.data(), uint32_t(short_.size())) != -1 &&
          !short_.empty())
        __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir = [] {
    char tmpl[] = "/tmp/csv-fuzz-XXXXXX";
    std::string d = mkdtemp(tmpl);
    plat::SetBaseFolder(d);
    return d;
  }();
  Put(dir + "/table.csv", data, size);
  {
    CsvTable t("", "table.csv", "", "");
    ReadAll(t);
  }
  kit::VltWriter w;
  w.Add("csv\\table.csv", std::vector<uint8_t>(data, data + size));
  const std::vector<uint8_t> archive = w.Build();
  Put(dir + "/tables.vlt", archive.data(), archive.size());
  {
    CsvTable t("", "table.csv", "tables.vlt", "csv\\");
    ReadAll(t);
  }
  return 0;
}
