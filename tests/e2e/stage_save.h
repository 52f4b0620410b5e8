// A save slot for the end-to-end runs of the map: the sample's campaign
// (save slot 0) with a stage table of the test's own read into it as the
// stage opening reads it (facilities, enemy units, start hex, week and
// alert), then edited, so that a run can start past the opening (whose
// fleet organisation waits for the player). Header only.
#pragma once
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/csv_table.h"
#include "gamedata/game_data.h"
#include "gamedata/stage_table.h"
#include "gamedata/unit_tables.h"
#include "tests/e2e/e2e_util.h"
#include "tests/kit/stage_table_writer.h"

namespace e2e {

constexpr size_t kSlotGameDataAt = 28 + 1452;  // header and interpreter state before the campaign

// Writes save/user00 of the installation; false when something fails.
template <class Edit>
bool WriteStageSave(const std::string& dir, const kit::StageTableWriter* table, Edit edit) {
  std::ifstream in(SampleDir() + "/save/user00", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < kSlotGameDataAt + sizeof(GameData)) return false;
  GameData d;
  std::memcpy(&d, bytes.data() + kSlotGameDataAt, sizeof d);
  if (table) {
    std::ofstream(dir + "/.run/stage.csv", std::ios::binary) << table->Text();
    CsvTable t((dir + "/.run/").c_str(), "stage.csv", "", "");
    UnitTablesBlock tables;
    std::memset(&tables, 0, sizeof tables);
    EnemyStart starts[kEnemyUnitCount];
    if (ReadStageCsv(t, d, tables, starts) != 0) return false;
  }
  edit(d);
  std::memcpy(bytes.data() + kSlotGameDataAt, &d, sizeof d);
  if (std::system(("mkdir -p '" + dir + "/save'").c_str()) != 0) return false;
  std::ofstream out(dir + "/save/user00", std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace e2e
