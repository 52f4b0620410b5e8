#include "script/text_placeholders.h"

#include <cstring>
#include <string>

#include "gamedata/game_data_access.h"
#include "platform/sjis.h"
#include "platform/result.h"

namespace {

using plat::kFail;
constexpr uint32_t kPlayerSide = 1;
constexpr char kOpenQuote[2] = {char(0x81), char(0x67)};
constexpr char kFullSpace[2] = {char(0x81), char(0x40)};

// Characters whose ship rows 4 to 12 name (row 10 repeats row 7's key).
constexpr uint8_t kShipKeyCharas[9] = {5, 2, 17, 4, 8, 12, 4, 3, 7};

constexpr PlaceholderKey kFixedRows[4] = {
    {"“プレイヤー”", 0, 2},
    {"“プレイヤー艦”", 0, 0},
    {"“キャラクター在籍部隊”", kPlaceholderCurrentChara, 1},
    {"“キャラクター搭乗戦艦”", kPlaceholderCurrentChara, 0},
};

struct KeyTable {
  PlaceholderKey rows[kPlaceholderKeys];
  std::string cp932[kPlaceholderKeys];
  std::string utf8[kPlaceholderKeys];
  KeyTable() {
    for (uint32_t i = 0; i < 4; ++i) {
      rows[i] = kFixedRows[i];
      cp932[i] = plat::Utf8ToCp932(rows[i].key);
    }
    static const char* const kDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    for (uint32_t k = 0; k < 9; ++k) {
      const uint32_t row = 4 + k;
      const uint32_t code = CharaIndexToCode(kShipKeyCharas[k]) % 1000;
      utf8[row] = std::string("“ｃｈ") + kDigits[code / 100] + kDigits[code / 10 % 10] + kDigits[code % 10] + "の艦”";
      rows[row] = {utf8[row].c_str(), kShipKeyCharas[k], 0};
      cp932[row] = plat::Utf8ToCp932(utf8[row]);
    }
  }
};

const KeyTable& Keys() {
  static const KeyTable table;
  return table;
}

// The name a row stands for, bounded by its record field; null when the
// campaign has none.
const char* RowName(const PlaceholderKey& row, size_t* len) {
  const uint32_t chara = row.chara == kPlaceholderCurrentChara ? GetCurrentChara() : row.chara;
  const char* name = nullptr;
  switch (row.kind) {
    case 0:
      if (ShipData* ship = GetShipOfChara(chara, kPlayerSide)) name = ship->name;
      break;
    case 1: name = GetUnitNameOfChara(chara, kPlayerSide); break;
    default: name = GetCharaName(chara); break;
  }
  if (!name) return nullptr;
  // A field from a file may end inside a character: drop the half, which
  // would take the first byte after the name as its trail.
  const size_t n = plat::BoundedLen(name, kNameSize);
  size_t i = 0;
  while (i < n) {
    if (!plat::IsSjisLead(uint8_t(name[i]))) {
      ++i;
    } else if (i + 1 < n) {
      i += 2;
    } else {
      break;
    }
  }
  *len = i;
  return name;
}

// Byte position of the first character equal to the two bytes at or after
// from, walking whole characters; npos when none.
size_t FindChar(const char* text, size_t len, size_t from, const char pair[2]) {
  for (size_t i = 0; i < len;) {
    const size_t n = plat::SjisCharLen(text, i, len);
    if (i >= from && n == 2 && text[i] == pair[0] && text[i + 1] == pair[1]) return i;
    i += n;
  }
  return std::string::npos;
}

// Boundary helpers on a text of len bytes.
size_t BoundaryAtOrBefore(const char* text, size_t len, size_t pos) {
  size_t i = 0;
  while (i < len) {
    const size_t n = plat::SjisCharLen(text, i, len);
    if (i + n > pos) break;
    i += n;
  }
  return i < pos ? i : pos;
}
size_t BoundaryAtOrAfter(const char* text, size_t len, size_t pos) {
  size_t i = 0;
  while (i < len && i < pos) i += plat::SjisCharLen(text, i, len);
  return i;
}

// text[0, keep) + insert + text[from, len), cut to capacity - 1 bytes on
// character boundaries; insertLen is what was inserted.
void Splice(char* text, size_t len, uint32_t capacity, size_t keep, const char* insert, size_t* insertLen,
            size_t from) {
  const size_t room = capacity - 1;
  size_t ins = *insertLen;
  if (keep + ins > room) {
    ins = room > keep ? room - keep : 0;
    if (insert) ins = plat::SjisCutLength(std::string_view(insert, *insertLen), ins);
    else ins &= ~size_t(1);  // full-width fill comes in pairs
  }
  size_t tail = from < len ? len - from : 0;
  if (keep + ins + tail > room) tail = plat::SjisCutLength(std::string_view(text + from, tail), room - keep - ins);
  std::memmove(text + keep + ins, text + from, tail);
  if (insert) {
    std::memcpy(text + keep, insert, ins);
  } else {
    for (size_t i = 0; i + 1 < ins; i += 2) {
      text[keep + i] = kFullSpace[0];
      text[keep + i + 1] = kFullSpace[1];
    }
  }
  text[keep + ins + tail] = 0;
  *insertLen = ins;
}

}  // namespace

const PlaceholderKey& PlaceholderKeyRow(uint32_t row) { return Keys().rows[row < kPlaceholderKeys ? row : 0]; }
const char* PlaceholderKeyText(uint32_t row) { return Keys().cp932[row < kPlaceholderKeys ? row : 0].c_str(); }

uint32_t ReplacePlaceholder(char* text, uint32_t capacity, uint32_t* pos, uint32_t* keyLen, uint32_t* nameLen) {
  if (!text || capacity == 0) return kFail;
  const size_t len = plat::BoundedLen(text, capacity);
  if (len >= capacity) return kFail;  // no terminator inside the buffer
  const size_t p = FindChar(text, len, 0, kOpenQuote);
  if (p == std::string::npos) return kFail;
  constexpr char kCloseQuote[2] = {char(0x81), char(0x68)};
  if (FindChar(text, len, p, kCloseQuote) == std::string::npos) return kFail;
  const KeyTable& keys = Keys();
  for (uint32_t row = 0; row < kPlaceholderKeys; ++row) {
    const std::string& key = keys.cp932[row];
    if (p + key.size() > len || std::memcmp(text + p, key.data(), key.size()) != 0) continue;
    size_t n = 0;
    const char* name = RowName(keys.rows[row], &n);
    if (!name) return kFail;
    Splice(text, len, capacity, p, name, &n, p + key.size());
    if (pos) *pos = uint32_t(p);
    if (keyLen) *keyLen = uint32_t(key.size());
    if (nameLen) *nameLen = uint32_t(n);
    return 0;
  }
  return kFail;
}

uint32_t MaskPlaceholder(char* text, uint32_t capacity, uint32_t pos, uint32_t keyLen, uint32_t nameLen) {
  if (!text || capacity == 0 || text[0] == 0) return kFail;
  size_t len = plat::BoundedLen(text, capacity);
  if (len >= capacity) return kFail;
  const size_t room = capacity - 1;
  // Annotation lines use a font of half the width: main-line bytes count
  // twice here.
  const size_t start = 2 * size_t(pos), end = 2 * (size_t(pos) + keyLen);
  if (len < end) {
    // Padding keeps the pairs aligned: an odd gap starts with a half-width space.
    const size_t target = end < room ? end : room;
    if ((target - len) % 2 == 1 && len < target) text[len++] = ' ';
    while (len + 2 <= target) {
      text[len++] = kFullSpace[0];
      text[len++] = kFullSpace[1];
    }
    text[len] = 0;
  }
  // Never cut a character of the annotation in two.
  const size_t keep = BoundaryAtOrBefore(text, len, start);
  const size_t from = BoundaryAtOrAfter(text, len, end);
  size_t fill = 2 * size_t(nameLen);
  Splice(text, len, capacity, keep, nullptr, &fill, from);
  return 0;
}

uint32_t ReplacePlayerMarker(char* text, uint32_t capacity) {
  if (!text || capacity == 0) return kFail;
  const size_t len = plat::BoundedLen(text, capacity);
  if (len >= capacity) return kFail;
  const char* marker = plat::SJ("“プレイヤキャラクタ”");
  const size_t m = std::strlen(marker);
  for (size_t i = 0; i + m <= len;) {
    if (std::memcmp(text + i, marker, m) == 0) {
      size_t n = 0;
      PlaceholderKey player{nullptr, 0, 2};
      const char* name = RowName(player, &n);
      if (name) Splice(text, len, capacity, i, name, &n, i + m);
      return 0;
    }
    i += plat::SjisCharLen(text, i, len);
  }
  return 0;
}
