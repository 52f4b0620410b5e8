// The CSV tables of "data\\setting.vlt": the committed tables of
// tools/sample/csv/ (UTF-8, converted to Shift-JIS), and the shop tables
// of every stage and facility made from the item list there.
#include <cstdio>
#include <sstream>

#include "tests/kit/csv_writer.h"
#include "tools/mksample/sample_builder.h"

namespace {
const char* const kTables[] = {"unit.csv",   "s_list.csv", "chara.csv",  "spl1a0.csv", "spl2a0.csv",
                               "spl2b0.csv", "spl3a0.csv", "spl3b0.csv", "spl4a0.csv", "spl4b0.csv",
                               "spl2ev.csv", "spl3ev.csv"};
const char* const kStages[] = {"1a", "2a", "2b", "3a", "3b", "4a", "4b"};

struct Item {
  std::string name;
  int price = 0, stock = 0;
};

// Rows "kind,name,base price,stock" after two header rows.
std::vector<Item> ParseItems(const std::string& src) {
  std::vector<Item> items;
  std::istringstream in(src);
  std::string line;
  int row = 0;
  while (std::getline(in, line)) {
    if (++row <= 2 || line.empty()) continue;
    std::vector<std::string> cells;
    std::stringstream ls(line);
    std::string cell;
    while (std::getline(ls, cell, ',')) cells.push_back(cell);
    if (cells.size() < 4) continue;
    items.push_back({cells[1], std::stoi(cells[2]), std::stoi(cells[3])});
  }
  return items;
}

// One shop table: prices move with the stage and the port; the last rungs
// of some ladders are empty, and some ports do not sell every kind.
kit::CsvWriter ShopTable(const std::vector<Item>& items, int stage, int facility, bool buy) {
  kit::CsvWriter w;
  w.Set(1, 1, buy ? "# 販売価格表" : "# 買取価格表");
  w.Set(1, 2, "# 番号").Set(2, 2, "品名").Set(3, 2, "基準").Set(4, 2, "在庫");
  for (int k = 0; k < int(items.size()) && k < 32; ++k) {
    uint32_t row = uint32_t(3 + k);
    const Item& it = items[size_t(k)];
    int seed = (stage * 31 + facility * 17 + k * 7) % 23;
    int stock = buy ? ((seed % 5 == 4) ? 0 : it.stock + seed % 4) : 0;
    w.SetNumber(1, row, k).Set(2, row, it.name).SetNumber(3, row, it.price).SetNumber(4, row, stock);
    int base = it.price * (buy ? 110 + seed : 60 + seed) / 100;
    int empty = seed % 3;  // rungs left empty at the end of the ladder
    for (int i = 0; i < 15; ++i) {
      int step = buy ? -(i * base / 40) : i * base / 50;
      int price = (i >= 15 - empty) ? 0 : base + step + ((i * 13 + seed) % 5) * (base / 100 + 1);
      w.SetNumber(uint32_t(5 + i), row, price < 1 ? 1 : price);
      if (i >= 15 - empty) w.SetNumber(uint32_t(5 + i), row, 0);
    }
  }
  return w;
}
}  // namespace

SAMPLE_STEP(csv) {
  kit::VltWriter& vlt = b.Archive("data\\setting.vlt");
  for (const char* t : kTables)
    vlt.Add(std::string("csv\\") + t, kit::ScrambleCsv(kit::CsvFromSource(b.ReadSource(std::string("csv/") + t))));
  std::vector<Item> items = ParseItems(b.ReadSource("csv/shop_items.csv"));
  for (int s = 0; s < 7; ++s)
    for (int f = 0; f < 10; ++f) {
      char sell[32], buy[32];
      std::snprintf(sell, sizeof sell, "sell0%sg0%d.csv", kStages[s], f);
      std::snprintf(buy, sizeof buy, "buy0%sg0%d.csv", kStages[s], f);
      vlt.Add(std::string("csv\\") + sell, ShopTable(items, s, f, false).Member());
      vlt.Add(std::string("csv\\") + buy, ShopTable(items, s, f, true).Member());
    }
}
