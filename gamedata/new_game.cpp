/*
 * Builds the starting campaign record and, between operations, switches on the characters and
 * ships that a stage setup table names. BuildNewGame clears the whole record, then fills it from
 * the master tables, so it suits only a fresh campaign. The setup functions just clear notJoined
 * and absent flags, so tables applied one after another add up and their order does not matter.
 * The variants without a record argument work on CampaignData() and do nothing when it is null.
 */
#include "gamedata/new_game.h"

#include <cstdio>
#include <cstring>

#include "gamedata/game_data_access.h"
#include "gamedata/shop_prices.h"
#include "gamedata/stage_table.h"
#include "engine/csv_table.h"
#include "engine/nq_diag.h"
#include "platform/sjis.h"

namespace {
constexpr uint32_t kFirstCharaRow = 5;
constexpr uint32_t kFirstSetupRow = 3, kLastSetupRow = 22;
// Has the form LoadShopPricesInto builds for stage 0 and facility 2, but its prices go into
// merchant 0 here.
constexpr const char* kNewGameShopTable = "buy01ag02.csv";

// A missing number counts as 0, not as the all-ones value.
uint32_t Number(const CsvTable& t, uint32_t column, uint32_t row) {
  uint32_t v = t.GetNumber(column, row);
  return v == kCsvMissing ? 0 : v;
}

// The length GetText returns counts the terminator, so an empty cell gives 1 and one character
// gives 2.
bool HasText(const CsvTable& t, uint32_t column, uint32_t row) { return t.GetText(column, row, nullptr, 0) >= 2; }

}  // namespace

bool ReadCharaTable(GameData& d) {
  CsvTable t("data\\", "chara.csv", "setting.vlt", "csv\\");
  if (t.HasError()) {
    NQ_ErrorMessage("%s", plat::SJ("chara.csv がロードできません。修正してください"));
    return false;
  }
  for (uint32_t i = 0; i < kCharaCount; ++i) {
    CharaWork& c = d.chara[i];
    uint32_t row = kFirstCharaRow + i;
    c.notJoined = 1;
    // A failed read only costs the name; the numbers of the row are still taken.
    if (t.GetText(4, row, c.name, kNameSize) < 0) plat::SjisCopy(c.name, kNameSize, plat::SJ("取得失敗"));
    c.space = uint16_t(Number(t, 6, row));
    c.operation = uint16_t(Number(t, 7, row));
    c.morale = uint8_t(Number(t, 8, row));
    c.affection = uint8_t(Number(t, 9, row));
    c.breakUpLevel = uint8_t(Number(t, 11, row));
    c.loverChance = uint8_t(Number(t, 12, row));
  }
  return true;
}

void BuildNewGame(GameData& d, const UnitTablesBlock& tables) {
  std::memset(&d, 0, sizeof d);
  d.buyPriceFactor = d.affectionFactor = d.moraleFactor = 1.0f;
  plat::SjisCopy(d.clanName, kNameSize, plat::SJ("ネスタ"));
  d.mapState.supplyLevel = 1;
  d.epithet = 9;

  for (uint32_t i = 0; i < kOwnShipCount; ++i) {
    const ShipListEntry& e = tables.ships.rows[i];
    ShipData& s = d.ownShips[i];
    plat::SjisCopy(s.name, kNameSize, e.name, kNameSize);
    s.captain = kNone;
    s.portrait = uint8_t(i);
    s.absent = 1;
    // A class row beyond the table leaves the ship's values zero.
    if (e.classRow < kClassCount) CopyClassStats(s.stats, tables.classes.rows[e.classRow].stats, false);
  }
  for (uint32_t u = 0; u < kOwnUnitCount; ++u) {
    UnitRecord& r = d.ownUnits[u];
    // Slots hold ship indices and 0 is a real ship, so the zeros of the first memset would put
    // ship 0 into every slot.
    std::memset(r.ships, kNone, sizeof r.ships);
    r.absent = 1;
    plat::SjisCopy(r.name, kNameSize, tables.unitNames[u], kNameSize);
    r.emblem = uint8_t(u + 1);
  }
  for (UnitRecord& r : d.enemyUnits) std::memset(r.ships, kNone, sizeof r.ships);

  // A table that cannot be read is reported inside; the records keep their defaults.
  (void)ReadCharaTable(d);

  for (TradeRecord& m : d.merchants) m.noPrices = 1;
  // Both readers take the same price columns of this one table; the buy reader also takes the
  // stock, and the two ladders differ in which rung is best.
  if (!ReadSellTable(d.merchants[0], kNewGameShopTable))
    NQ_ErrorMessage(plat::SJ("%s の売値が読めません"), kNewGameShopTable);
  if (!ReadBuyTable(d.merchants[0], kNewGameShopTable))
    NQ_ErrorMessage(plat::SJ("%s の買値が読めません"), kNewGameShopTable);
  // The week-start copy has to follow both reads, or it would hold empty ladders.
  std::memcpy(d.merchantsWeekStart, d.merchants, sizeof d.merchants);
}

void LoadStageSetupInto(GameData& d, const char* name) {
  CsvTable t("data\\", name, "setting.vlt", "csv\\");
  if (t.HasError()) {
    NQ_ErrorMessage(plat::SJ("%s がロードできません。\n修正してください"), name ? name : "");
    return;
  }
  for (uint32_t row = kFirstSetupRow; row <= kLastSetupRow; ++row) {
    if (!HasText(t, 2, row)) continue;
    uint16_t code = uint16_t(t.GetNumber(2, row));
    uint32_t index = CharaCodeToIndex(code);
    if (index >= kPlayerCharaCount) continue;
    d.chara[index].notJoined = 0;
    // Code 0 releases two characters: the one it maps to and record 1.
    if (code == 0) d.chara[1].notJoined = 0;
  }
  for (uint32_t row = kFirstSetupRow; row <= kLastSetupRow; ++row) {
    if (!HasText(t, 4, row)) continue;
    uint32_t ship = t.GetNumber(4, row) & 0xFF;
    if (ship < kOwnShipCount) d.ownShips[ship].absent = 0;
  }
}

void SelectStageSetupFor(GameData& d) {
  const char* stage = StageName(d.stage);
  if (!stage) {
    NQ_Trace("%s", plat::SJ("※注意※　存在しないマップ指定です"));
    return;
  }
  char member[32];
  // Stage 1 with setupMap 3 gives "spl2a3.csv".
  std::snprintf(member, sizeof member, "spl%s%u.csv", stage, unsigned(d.setupMap));
  LoadStageSetupInto(d, member);
  // Stages 1 and 2 are "2a" and "2b" and share one event table, which only adds releases to those
  // already applied.
  if ((d.stage == 1 || d.stage == 2) && d.events0[0] != 0) LoadStageSetupInto(d, "spl2ev.csv");
  if ((d.stage == 3 || d.stage == 4) && d.events0[10] != 0) LoadStageSetupInto(d, "spl3ev.csv");
}

void LoadStageSetup(const char* name) {
  if (GameData* d = CampaignData()) LoadStageSetupInto(*d, name);
}
void SelectStageSetup() {
  if (GameData* d = CampaignData()) SelectStageSetupFor(*d);
}
