/*
 * Reads a stage table in two passes and places the enemy units on the map. The first pass,
 * ReadStageCsv, rebuilds facilities, enemy units and enemy ships, then puts the units on their
 * start hexes. The second, ReadStageSettings, fills the hexes and the settings; it relies on the
 * first, since it looks up the units' modes and counts the ships in the same GameData, and it
 * gives the facilities their positions. Helpers for numbers, texts and class codes replace missing
 * or out-of-range cells, so one bad cell does not stop a pass.
 */
#include "gamedata/stage_table.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/csv_table.h"
#include "engine/nq_diag.h"
#include "gamedata/shop_prices.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/sjis.h"

namespace {

constexpr uint32_t kFail = 0x80004005;
// Rows of the class table, not codes: 14 is the row of code 200 and 8 that of code 100.
constexpr uint32_t kFallbackFacilityRow = 14, kFallbackShipRow = 8;
constexpr uint32_t kMaxAlert = 4;
// Random draws of a range start before every cell is tried in order.
constexpr uint32_t kRangeDraws = 8;
constexpr const char* kFallbackName = "取得失敗";
constexpr uint32_t kTitleBytes = 24;

// A missing cell reads as 0, not as the all-ones value.
uint32_t Number(const CsvTable& t, uint32_t column, uint32_t row) {
  uint32_t v = t.GetNumber(column, row);
  return v == kCsvMissing ? 0 : v;
}
// Clamps instead of wrapping: 300 becomes 255, where a plain cast would give 44.
uint8_t Byte(const CsvTable& t, uint32_t column, uint32_t row) {
  uint32_t v = Number(t, column, row);
  return uint8_t(v > 255 ? 255 : v);
}
uint8_t Alert(const CsvTable& t, uint32_t column, uint32_t row) {
  uint32_t v = Number(t, column, row);
  return uint8_t(v > kMaxAlert ? kMaxAlert : v);
}
// Field length, or -1 when the cell is missing.
int32_t TextLength(const CsvTable& t, uint32_t column, uint32_t row) {
  // GetText counts the terminator, so an empty cell is 1 there and 0 here, which keeps it apart
  // from a missing one.
  int32_t n = t.GetText(column, row, nullptr, 0);
  return n < 0 ? -1 : n - 1;
}
// The cell's number, or `none` for an empty or missing cell.
uint32_t NumberOrNone(const CsvTable& t, uint32_t column, uint32_t row, uint32_t none) {
  return TextLength(t, column, row) > 0 ? Number(t, column, row) : none;
}
// A text field into buf[size]; false (buf holding the fallback) when the
// cell is missing or does not fit.
bool ReadName(const CsvTable& t, uint32_t column, uint32_t row, char* buf, uint32_t size) {
  if (t.GetText(column, row, buf, size) >= 0) return true;
  plat::SjisCopy(buf, size, plat::SJ(kFallbackName));
  return false;
}

// The result points into tables, so it is valid only as long as they are. The fallback is used as
// an index without a check and must be a real row.
const ClassStats& ClassRow(const UnitTablesBlock& tables, const CsvTable& t, uint32_t column, uint32_t row,
                           uint32_t fallback, const char* report, const char* name) {
  int32_t r = ClassRowOfCode(Number(t, column, row));
  if (r < 0) {
    NQ_ErrorMessage(plat::SJ(report), name);
    r = int32_t(fallback);
  }
  return tables.classes.rows[r].stats;
}

EnemyMode ModeOf(const CsvTable& t, uint32_t column, uint32_t row) {
  char buf[8] = {};
  // 3 is two letters and the terminator; any other length counts as no mode.
  if (t.GetText(column, row, buf, sizeof buf) != 3) return EnemyMode::kNone;
  // The cast to uint8_t matters: tolower is undefined for negative values, which bytes of
  // double-byte text can be where char is signed.
  const char a = char(std::tolower(uint8_t(buf[0]))), b = char(std::tolower(uint8_t(buf[1])));
  if (a == 's' && b == 't') return EnemyMode::kStay;
  if (a == 'y' && b == 'g') return EnemyMode::kAdvance;
  if (a == 'l' && b == 'v') return EnemyMode::kGoTo;
  return EnemyMode::kNone;
}

uint32_t UnitsOnHex(const GameData& d, uint32_t self, uint8_t x, uint8_t y) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i) {
    const UnitRecord& u = d.enemyUnits[i];
    // The unit itself is left out so that its own position never counts against it. Absent units
    // take no room, so a reinforcement does not reserve its hex.
    if (i != self && u.absent != 1 && u.hexX == x && u.hexY == y) ++n;
  }
  return n;
}

void ReportOverfull(uint8_t x, uint8_t y) {
  NQ_ErrorMessage(plat::SJ("敵部隊初期位置指定で単一ヘックス指定で\n６部隊を超えて指定されました。\n修正してください。\n Hex=(%d,%d)"),
                  int(x), int(y));
}

// The stage's table, or null (reported) when it cannot be read; a stage
// beyond the seven has none.
std::unique_ptr<CsvTable> OpenStageTable(uint32_t stage) {
  char name[32];
  if (!StageTableName(stage, name, sizeof name)) {
    NQ_ErrorMessage(plat::SJ("%s がロードできません。\n修正してください"), "stg.csv");
    return nullptr;
  }
  auto t = std::make_unique<CsvTable>("data\\", name, "setting.vlt", "csv\\");
  if (t->HasError()) {
    NQ_ErrorMessage(plat::SJ("%s がロードできません。\n修正してください"), name);
    return nullptr;
  }
  return t;
}

void ReadFacilities(const CsvTable& t, GameData& d, const UnitTablesBlock& tables) {
  std::memset(d.facilities, 0, sizeof d.facilities);
  for (uint32_t f = 0; f < kFacilityCount; ++f) {
    FacilityRecord& r = d.facilities[f];
    const uint32_t row = kFacilityFirstRow + f;
    // The position is not in the facility's row; it stays kNone until ReadStageSettings finds a
    // hex naming this facility.
    r.hexX = r.hexY = kNone;
    // Covers a missing name (negative) and an empty one (1). Such a facility keeps zeros apart
    // from its absent mark and its unset position.
    if (t.GetText(3, row, r.battleName, kNameSize) <= 1) {
      std::memset(r.battleName, 0, sizeof r.battleName);
      r.absent = 1;
      continue;
    }
    ReadName(t, 4, row, r.mapName, kNameSize);
    CopyClassStats(r.stats, ClassRow(tables, t, 5, row, kFallbackFacilityRow, "%s 門の種類に間違いがあります。\n修正してください",
                                r.battleName),
              true);
    // Only zero or not zero counts. A cell of 5 gives owner 0 and a garrison at the full strength
    // of the class, so the stats must be copied before this.
    const uint32_t garrison = Number(t, 6, row);
    r.owner = garrison == 0 ? 1 : 0;
    r.initialOwner = r.owner;
    r.garrison = garrison == 0 ? 0 : r.stats.strength.max;
    r.surrenderPercent = Byte(t, 7, row);
    r.port = Number(t, 8, row) != 0;
    r.winMark = Byte(t, 9, row);
    r.keyMark = Byte(t, 10, row);
  }
}

// Puts every unit, ship and start into its empty state first, so that an early continue below
// leaves a complete, absent record.
void ReadEnemies(const CsvTable& t, GameData& d, const UnitTablesBlock& tables, EnemyStart starts[]) {
  std::memset(d.enemyUnits, 0, sizeof d.enemyUnits);
  std::memset(d.enemyShips, 0, sizeof d.enemyShips);
  for (UnitRecord& u : d.enemyUnits) {
    u.absent = 1;
    std::memset(u.ships, kNone, sizeof u.ships);
    u.hexX = u.hexY = u.targetX = u.targetY = kNone;
  }
  for (ShipData& s : d.enemyShips) {
    s.absent = 1;
    s.captain = kEnemyCaptain;
  }
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i) starts[i] = EnemyStart{};

  for (uint32_t i = 0; i < kEnemyUnitCount; ++i) {
    UnitRecord& u = d.enemyUnits[i];
    const uint32_t row = kEnemyFirstRow + kEnemyRows * i;
    // An empty name leaves the unit out; a missing or overlong one is
    // replaced and the unit read on.
    if (TextLength(t, 3, row) == 0) continue;
    ReadName(t, 3, row, u.name, kNameSize);

    bool arrives = false;
    // A 1 in any of these three cells makes the unit a reinforcement, absent at the start.
    // ReadStageSettings reads the same cells to learn which alert levels bring one.
    for (uint32_t k = 0; k < 3; ++k) arrives |= Number(t, 5 + k, row + 2) == 1;
    u.absent = arrives ? 1 : 0;

    EnemyMode previous = EnemyMode::kNone;
    for (uint32_t level = 0; level < kAlertLevels; ++level) {
      EnemyMode m = ModeOf(t, 4 + level, row);
      if (level == 0 && m == EnemyMode::kNone) u.absent = 1;
      // A level without a mode takes over the one before: "st", "", "yg", "" gives 1, 1, 2, 2. The
      // first level has nothing to inherit, so a unit without a mode there is absent.
      if (level > 0 && m == EnemyMode::kNone) m = previous;
      u.aiModeByAlert[level] = uint8_t(m);
      previous = m;
    }
    u.aiMode = u.aiModeByAlert[0];

    EnemyStart& s = starts[i];
    // Absent reinforcements are parsed too, so the caller has their start later. On a bad start
    // the ships are skipped and the slots stay kNone.
    if (!ReadEnemyStart(t, row, s)) {
      NQ_ErrorMessage(plat::SJ("%s 敵初期位置に間違いがあります。\n修正してください"), u.name);
      u.absent = 1;
      continue;
    }
    // Must come after ReadEnemyStart, which clears the whole start when it fails.
    s.toPlace = u.absent != 1;

    for (uint32_t k = 0; k < kUnitShipSlots; ++k) {
      const uint32_t shipRow = row + k;
      // An empty or missing index, or one beyond the enemy's ships,
      // leaves the slot empty.
      const uint32_t index = NumberOrNone(t, 11, shipRow, kEnemyShipCount);
      if (index >= kEnemyShipCount) continue;
      u.ships[k] = uint8_t(index);
      // Two slots naming the same index share this record, and the later row overwrites name,
      // portrait and stats.
      ShipData& ship = d.enemyShips[index];
      ship.absent = 0;
      ReadName(t, 13, shipRow, ship.name, kNameSize);
      ship.portrait = Byte(t, 12, shipRow);
      CopyClassStats(ship.stats,
                ClassRow(tables, t, 10, shipRow, kFallbackShipRow, "%s 敵艦種に間違いがあります。修正してください", u.name),
                false);
    }
  }
}

}  // namespace

// Takes only the maxima of the source and uses each for both values of a pair, because the class
// table fills in nothing else. The target is cleared before the source is read, so the two must be
// different records.
void CopyClassStats(ClassStats& to, const ClassStats& from, bool production) {
  to = ClassStats{};
  to.classIndex = from.classIndex;
  to.strength = {from.strength.max, from.strength.max};
  to.attackMaterial = {from.attackMaterial.max, from.attackMaterial.max};
  to.arms = {from.arms.max, from.arms.max};
  to.size = from.size;
  to.firepower = from.firepower;
  to.antiArmsFire = from.antiArmsFire;
  for (int k = 0; k < 3; ++k) to.cargo[k] = {from.cargo[k].max, from.cargo[k].max};
  if (production)
    for (int k = 0; k < 3; ++k) to.production[k] = from.production[k];
}

// "C07" gives row 2 from the letter and column 7 from the digits. Text after the third character
// is ignored, so callers check the exact length.
bool ParseStageHex(const char* text, size_t length, uint8_t* x, uint8_t* y) {
  if (!text || length < 3) return false;
  const int letter = std::toupper(uint8_t(text[0]));
  if (letter < 'A' || letter >= 'A' + int(kMapSize)) return false;
  if (!std::isdigit(uint8_t(text[1])) || !std::isdigit(uint8_t(text[2]))) return false;
  const int column = (text[1] - '0') * 10 + (text[2] - '0');
  if (column >= int(kMapSize)) return false;
  if (x) *x = uint8_t(column);
  if (y) *y = uint8_t(letter - 'A');
  return true;
}

// Needs a fresh start from the caller: a range does not touch the single mark, so an old 1 there
// would survive.
bool ReadEnemyStart(const CsvTable& t, uint32_t row, EnemyStart& start) {
  char text[128] = {};
  const int32_t got = t.GetText(8, row, text, sizeof text);
  // Takes the terminator off the count: "C07" returns 4 and has length 3.
  const size_t len = got > 0 ? size_t(got - 1) : 0;
  bool ok = false;
  if (len == 3) {
    ok = ParseStageHex(text, len, &start.x, &start.y);
    start.x2 = start.x;
    start.y2 = start.y;
    start.single = 1;
  } else if (len == 7) {
    ok = ParseStageRange(text, len, &start.x, &start.y, &start.x2, &start.y2);
  }
  if (!ok) start = EnemyStart{};
  return ok;
}

// "C07-A03" gives columns 3 to 7 and rows 0 to 2. The separator may be any character.
bool ParseStageRange(const char* text, size_t length, uint8_t* x1, uint8_t* y1, uint8_t* x2, uint8_t* y2) {
  uint8_t ax, ay, bx, by;
  if (!text || length != 7 || !ParseStageHex(text, 3, &ax, &ay) || !ParseStageHex(text + 4, 3, &bx, &by))
    return false;
  // Columns and rows are sorted separately, so any two opposite corners will do; PlaceEnemyStart
  // relies on this order for its differences.
  if (x1) *x1 = ax < bx ? ax : bx;
  if (x2) *x2 = ax < bx ? bx : ax;
  if (y1) *y1 = ay < by ? ay : by;
  if (y2) *y2 = ay < by ? by : ay;
  return true;
}

// Closes the gaps between the code groups: 105 becomes 13, 203 becomes 17, and 8 to 99 belong to
// no class.
int32_t ClassRowOfCode(uint32_t code) {
  if (code <= 7) return int32_t(code);
  if (code >= 100 && code <= 105) return int32_t(code - 100 + 8);
  if (code >= 200 && code <= 206) return int32_t(code - 200 + 14);
  if (code == 300) return 21;
  return -1;
}

bool StageTableName(uint32_t stage, char* out, size_t size) {
  const char* name = StageName(stage);
  if (!name || !out) return false;
  // snprintf returns the length it needed, so a result of size or more means the name was cut.
  return std::snprintf(out, size, "stg%s.csv", name) < int(size);
}

// Success sets only the position and leaves the absent mark alone; each failure for a valid unit
// number sets that mark.
bool PlaceEnemyStart(GameData& d, uint32_t unit, const EnemyStart& s) {
  if (unit >= kEnemyUnitCount) return false;
  UnitRecord& u = d.enemyUnits[unit];
  // The target is set to the same hex, so a placed unit has nowhere to go yet.
  auto put = [&](uint8_t x, uint8_t y) {
    u.hexX = u.targetX = x;
    u.hexY = u.targetY = y;
  };
  if (s.x >= kMapSize || s.y >= kMapSize || s.x2 >= kMapSize || s.y2 >= kMapSize) {
    u.absent = 1;
    return false;
  }
  if (s.single) {
    if (UnitsOnHex(d, unit, s.x, s.y) < kMaxUnitsInHex) {
      put(s.x, s.y);
      return true;
    }
    ReportOverfull(s.x, s.y);
    u.absent = 1;
    return false;
  }
  // The second corner's column and row are drawn only when equal to the
  // first's.
  const uint8_t xEnd = s.x2 > s.x ? s.x2 : uint8_t(s.x + 1);
  const uint8_t yEnd = s.y2 > s.y ? s.y2 : uint8_t(s.y + 1);
  for (uint32_t draw = 0; draw < kRangeDraws; ++draw) {
    // The test for equal columns also prevents a modulo by zero.
    const uint8_t x = s.x2 != s.x ? uint8_t(s.x + plat::Rand() % (s.x2 - s.x)) : s.x;
    const uint8_t y = s.y2 != s.y ? uint8_t(s.y + plat::Rand() % (s.y2 - s.y)) : s.y;
    if (UnitsOnHex(d, unit, x, y) < kMaxUnitsInHex) {
      put(x, y);
      return true;
    }
  }
  // The draws may all have hit full hexes, so this scan decides whether the range has any room
  // left.
  for (uint8_t y = s.y; y < yEnd; ++y)
    for (uint8_t x = s.x; x < xEnd; ++x)
      if (UnitsOnHex(d, unit, x, y) < kMaxUnitsInHex) {
        put(x, y);
        return true;
      }
  ReportOverfull(s.x, s.y);
  u.absent = 1;
  return false;
}

uint32_t ReadStageCsv(const CsvTable& t, GameData& d, const UnitTablesBlock& tables, EnemyStart starts[]) {
  if (t.HasError()) return kFail;
  ReadFacilities(t, d, tables);
  ReadEnemies(t, d, tables, starts);

  // Single hexes go first because those units have no other choice; a range unit placed earlier
  // could take the last of the six places.
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i)
    if (starts[i].toPlace && starts[i].single) PlaceEnemyStart(d, i, starts[i]);
  // Seeded from the clock so that range placements can differ between loads.
  plat::Srand(plat::ClockMs());
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i)
    if (starts[i].toPlace && !starts[i].single) PlaceEnemyStart(d, i, starts[i]);

  char start[8] = {};
  uint8_t x = 11, y = 11;
  const int32_t got = t.GetText(4, 9, start, sizeof start);
  // An empty cell gives length 0 and fails to parse, so it ends at (11, 11) like a missing or
  // malformed one.
  if (got < 0 || !ParseStageHex(start, size_t(got - 1), &x, &y)) x = y = 11;
  d.mapState.startX = x;
  d.mapState.startY = y;

  d.mapState.week = 0;
  d.mapState.alertLevel = 1;
  d.mapState.cursorX = d.mapState.cursorY = kNone;
  return 0;
}

uint32_t LoadStageCsvInto(GameData& d, const UnitTablesBlock& tables, uint32_t stage, EnemyStart starts[]) {
  std::unique_ptr<CsvTable> t = OpenStageTable(stage);
  if (!t) return kFail;
  // The result can be dropped: an unreadable table is the only failure, and OpenStageTable has
  // ruled it out.
  ReadStageCsv(*t, d, tables, starts);
  // Has to follow the table, because the port marks of the facilities decide which merchants get
  // prices.
  LoadShopPricesInto(d, stage);
  return 0;
}

uint32_t ReadStageSettings(const CsvTable& t, GameData& d, StageHex hexes[], StageSettings& s) {
  if (t.HasError()) return kFail;
  for (uint32_t y = 0; y < kMapSize; ++y)
    for (uint32_t x = 0; x < kMapSize; ++x) {
      StageHex& h = hexes[y * kMapSize + x];
      // Hex (2, 3) is column 7, rows 36 to 40.
      const uint32_t column = x + kHexFirstColumn, row = kHexFirstRow + 5 * y;
      const uint32_t tile = Number(t, column, row);
      h.tile = uint8_t(tile < kTileKinds ? tile : 0);
      // An empty cell must not read as 0, which is a real facility.
      const uint32_t f = NumberOrNone(t, column, row + 1, kNone);
      h.facility = f < kFacilityCount ? uint8_t(f) : kNone;
      if (h.facility != kNone) {
        // When several hexes name one facility, the last in row order gives its position.
        d.facilities[h.facility].hexX = uint8_t(x);
        d.facilities[h.facility].hexY = uint8_t(y);
      }
      const uint32_t e = NumberOrNone(t, column, row + 2, kNone);
      h.event = uint8_t(e < kNone ? e : kNone);
      h.alert = Alert(t, column, row + 3);
      h.goal = Byte(t, column, row + 4);
    }

  char title[256] = {};
  if (t.GetText(4, 3, title, sizeof title) < 0) plat::SjisCopy(title, sizeof title, plat::SJ(kFallbackName));
  const size_t len = plat::SjisCutLength(title, kTitleBytes);
  std::memset(d.mapState.stageTitle, 0, sizeof d.mapState.stageTitle);
  std::memcpy(d.mapState.stageTitle, title, len);
  // Centres the title in steps of half the unused bytes, rounded down: 24 bytes start at 254, 10
  // bytes at 7 * 24 + 254 = 422. The length must not exceed 24, or the unsigned difference would
  // wrap.
  s.titleX = float((kTitleBytes - len) / 2 * 24 + 254);
  s.titleY = 3;

  s.weekLimit = Byte(t, 4, 4);
  s.goalWeek = Byte(t, 4, 5);
  s.enemyLossGoal = Byte(t, 4, 6);

  uint32_t present = 0, lost = 0;
  for (const ShipData& ship : d.enemyShips)
    if (ship.absent != 1) {
      ++present;
      lost += ship.lost == 1;
    }
  s.enemyShipsAtLoad = uint8_t(present > 255 ? 255 : present);
  // The fraction is dropped: 3 lost of 8 is 37.5 and gives 37. With no ship present the result is
  // 0, which avoids dividing by zero.
  s.enemyLostPercent = present ? uint8_t(double(float(lost) / float(present)) * 100.0) : 0;

  for (uint32_t k = 0; k < kStageTriggers; ++k) {
    s.lossTriggers[k] = {Byte(t, 3 + k, 11), Alert(t, 3 + k, 12)};
    s.weekTriggers[k] = {Byte(t, 3 + k, 14), Alert(t, 3 + k, 15)};
  }
  s.winAny = s.winAll = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t v = Number(t, 3 + k, 18);
    // One bit for each condition: cells 1, 2, 0, 1 give winAny 9 and winAll 2.
    if (v == 1) s.winAny |= uint8_t(1u << k);
    if (v == 2) s.winAll |= uint8_t(1u << k);
  }

  std::memset(s.destinations, kNone, sizeof s.destinations);
  for (uint32_t i = 0; i < kEnemyUnitCount; ++i) {
    const uint32_t row = kEnemyFirstRow + kEnemyRows * i;
    for (uint32_t level = 0; level < kAlertLevels; ++level) {
      // The mode may be inherited from the level before, but the destination is read from this
      // level's own cell.
      if (d.enemyUnits[i].aiModeByAlert[level] != uint8_t(EnemyMode::kGoTo)) continue;
      char hex[8] = {};
      uint8_t x, y;
      // A destination off the grid is none.
      if (t.GetText(4 + level, row + 1, hex, sizeof hex) == 4 && ParseStageHex(hex, 3, &x, &y)) {
        s.destinations[i][level][0] = x;
        s.destinations[i][level][1] = y;
      }
    }
    for (uint32_t k = 0; k < 3; ++k)
      if (Number(t, 5 + k, row + 2) == 1) s.reinforcement[k] = 1;
  }
  return 0;
}

uint32_t LoadStageSettingsInto(GameData& d, uint32_t stage, StageHex hexes[], StageSettings& s) {
  std::unique_ptr<CsvTable> t = OpenStageTable(stage);
  return t ? ReadStageSettings(*t, d, hexes, s) : kFail;
}

// Run it after ships were lost or removed; it only marks units absent and never brings one back.
void RemoveEmptyUnitsIn(GameData& d) {
  auto empty = [](const UnitRecord& u, const ShipData* ships, uint32_t count) {
    for (uint8_t k : u.ships)
      if (k < count && ships[k].absent != 1 && ships[k].lost != 1) return false;
    return true;
  };
  for (UnitRecord& u : d.ownUnits)
    if (u.absent != 1 && empty(u, d.ownShips, kOwnShipCount)) u.absent = 1;
  for (UnitRecord& u : d.enemyUnits)
    if (u.absent != 1 && empty(u, d.enemyShips, kEnemyShipCount)) u.absent = 1;
}

// For callers that run the reading passes themselves on one open table.
std::unique_ptr<CsvTable> OpenStageCsv(uint32_t stage) { return OpenStageTable(stage); }
