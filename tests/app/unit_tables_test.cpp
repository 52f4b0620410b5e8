// The class table and ship list read from kit-written CSV archives.
// Fields of packed records are compared as values (+x): a reference to one
// may be misaligned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "gamedata/unit_tables.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "tests/kit/csv_writer.h"
#include "tests/kit/vlt_writer.h"
#include "tests/kit/temp_dir.h"

namespace {

// Gives each test a temporary base folder, an archive writer and a zeroed result block. A test
// fills sheets cell by cell, adds them to vlt as CSV members, calls Install to write setting.vlt,
// and only then calls LoadUnitTablesInto and compares the block. The loader finds the archive
// through the base folder, so that folder has to exist before Install and last until the load is
// done.
class UnitTablesTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_tmp = std::make_unique<kit::TempDir>(kit::TempDir::AsBase, "units-test");
    dir = m_tmp->Path();
    plat::MakeDirectory("data");
  }
  void TearDown() override {
    m_tmp.reset();
  }
  void Install() { ASSERT_TRUE(vlt.WriteTo(plat::HostPath("data\\setting.vlt"))); }
  std::string dir;
  std::unique_ptr<kit::TempDir> m_tmp;
  kit::VltWriter vlt;
  std::unique_ptr<UnitTablesBlock> block = std::make_unique<UnitTablesBlock>();
};

// Column 1 holds the class number, column 2 the name and columns 3 to 14 the values. For class 0
// each value equals its column number, so an expected 9 for the first cargo entry means it was
// read from column 9.
TEST_F(UnitTablesTest, ClassRowsFromUnitCsv) {
  kit::CsvWriter unit;
  unit.Rows(3);
  // Only classes 0..2 (rows 4..6); class 1 has a 30-byte name.
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t row = 4 + i;
    unit.SetNumber(1, row, i).Set(2, row, i == 1 ? std::string(30, 'N') : "戦艦" + std::to_string(i));
    for (uint32_t c = 3; c <= 14; ++c) unit.SetNumber(c, row, 100 * i + c);
  }
  unit.SetNumber(3, 6, 70000);  // u16 fields keep the low 16 bits
  vlt.Add("csv\\unit.csv", unit.Member());
  Install();
  LoadUnitTablesInto(*block);

  const UnitClass& c0 = block->classes.rows[0];
  EXPECT_STREQ(c0.name, plat::SJ("戦艦0"));
  // Unary + copies a packed field: the assertions bind references, which must be aligned.
  EXPECT_EQ(+c0.stats.classIndex, 0);
  EXPECT_EQ(+c0.stats.strength.max, 3);
  // The table gives only the maximum; the current value stays zero.
  EXPECT_EQ(+c0.stats.strength.cur, 0);
  EXPECT_EQ(+c0.stats.attackMaterial.max, 4);
  EXPECT_EQ(+c0.stats.arms.max, 5);
  EXPECT_EQ(+c0.stats.size, 6.0f);
  EXPECT_EQ(+c0.stats.firepower, 7);
  EXPECT_EQ(+c0.stats.antiArmsFire, 8);
  EXPECT_EQ(+c0.stats.cargo[0].max, 9);
  EXPECT_EQ(+c0.stats.cargo[2].max, 11);
  EXPECT_EQ(+c0.stats.production[0], 12);
  EXPECT_EQ(+c0.stats.production[2], 14);
  // The name is cut from 30 to 24 bytes and still ends with a terminator.
  EXPECT_EQ(std::string(block->classes.rows[1].name), std::string(24, 'N'));
  // 70000 - 65536 = 4464 is what remains.
  EXPECT_EQ(+block->classes.rows[2].stats.strength.max, uint16_t(70000));
  EXPECT_EQ(+block->classes.rows[2].stats.classIndex, 2);
  // Classes without a row get the placeholder name and zero values, but still carry their own
  // index.
  for (uint32_t i = 3; i < kClassCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(block->classes.rows[i].name, plat::SJ("取得失敗"));
    EXPECT_EQ(+block->classes.rows[i].stats.classIndex, i);
    EXPECT_EQ(+block->classes.rows[i].stats.strength.max, 0);
    EXPECT_EQ(+block->classes.rows[i].stats.size, 0.0f);
  }
}

// Rows 4 to 63 are 60 rows, and five of them are separators, which leaves 55 ships. The ships are
// stored without gaps: row 19 is ship 15, row 20 is skipped, and row 21 becomes ship 16. The six
// unit names come from rows 66 to 71.
TEST_F(UnitTablesTest, ShipListSkipsItsSeparatorRows) {
  kit::CsvWriter list;
  for (uint32_t row = 4; row <= 63; ++row) list.SetNumber(2, row, row % 8).Set(5, row, "艦" + std::to_string(row));
  // Filled with values of their own, so a separator read as a ship would shift every later
  // comparison.
  for (uint32_t row : {20u, 27u, 41u, 53u, 58u}) list.SetNumber(2, row, 99).Set(5, row, "区切り");
  for (uint32_t u = 0; u < 6; ++u) list.Set(3, 66 + u, "部隊" + std::to_string(u));
  vlt.Add("csv\\s_list.csv", list.Member());
  Install();
  LoadUnitTablesInto(*block);

  uint32_t ship = 0;
  for (uint32_t row = 4; row <= 63; ++row) {
    if (row == 20 || row == 27 || row == 41 || row == 53 || row == 58) continue;
    SCOPED_TRACE(row);
    EXPECT_EQ(+block->ships.rows[ship].classRow, row % 8);
    EXPECT_STREQ(block->ships.rows[ship].name, plat::Utf8ToCp932("艦" + std::to_string(row)).c_str());
    ++ship;
  }
  EXPECT_EQ(ship, kOwnShipCount);
  for (uint32_t u = 0; u < 6; ++u) EXPECT_STREQ(block->unitNames[u], plat::Utf8ToCp932("部隊" + std::to_string(u)).c_str());
  // unit.csv is missing: the class table stays zero.
  EXPECT_EQ(+block->classes.rows[5].name[0], 0);
  EXPECT_EQ(+block->classes.rows[5].stats.classIndex, 0);
}

TEST_F(UnitTablesTest, MissingArchiveLeavesTheBlockZero) {
  // The block is filled with a nonzero pattern first; otherwise a loader that did nothing would
  // pass too.
  std::memset(block.get(), 0xEE, sizeof *block);
  LoadUnitTablesInto(*block);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(block.get());
  for (size_t i = 0; i < sizeof *block; ++i) ASSERT_EQ(+b[i], 0) << i;
}

// Needs VARROW_SAMPLE_DIR to name an installation; without it the test fails and is not skipped.
TEST(UnitTablesSample, SampleInstallationFillsEveryRow) {
  const char* sample = std::getenv("VARROW_SAMPLE_DIR");
  ASSERT_TRUE(sample);
  plat::SetBaseFolder(sample);
  auto block = std::make_unique<UnitTablesBlock>();
  LoadUnitTablesInto(*block);
  // The base folder is process-wide, so it is changed back as soon as the load is done, before any
  // check.
  plat::SetBaseFolder("");
  for (uint32_t i = 0; i < kClassCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STRNE(block->classes.rows[i].name, plat::SJ("取得失敗"));
    EXPECT_GT(+block->classes.rows[i].stats.strength.max, 0);
  }
  for (uint32_t i = 0; i < kOwnShipCount; ++i) {
    EXPECT_LT(+block->ships.rows[i].classRow, 8);
    EXPECT_GT(std::strlen(block->ships.rows[i].name), 0u);
    EXPECT_STRNE(block->ships.rows[i].name, plat::SJ("取得失敗"));
  }
  for (const auto& n : block->unitNames) EXPECT_STRNE(n, plat::SJ("取得失敗"));
}

}  // namespace
