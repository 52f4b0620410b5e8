// Placeholders as one table of cases: every key of the table, keys that
// are not in it, texts whose bytes look like a quote only when read byte
// by byte (0x5C and 0x81 trail bytes, half-width letters), names that do
// not fit the buffer, and the masking of the annotation line.
#include "script/text_placeholders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "platform/sjis.h"
#include "platform/result.h"

namespace {

using plat::kFail;

std::string S(const char* utf8) { return plat::SJ(utf8); }

class PlaceholderTest : public ::testing::Test {
protected:
  void SetUp() override {
    data = std::make_unique<GameData>();
    std::memset(data.get(), 0, sizeof(GameData));
    for (auto& s : data->ownShips) s.captain = kNone;
    for (auto& u : data->ownUnits) std::memset(u.ships, kNone, sizeof u.ships);
    std::strcpy(data->chara[0].name, plat::SJ("アルド"));
    Ship(0, 0, "ソード号");  // ソ ends in 0x5C
    Ship(1, 5, "表示艦");    // so does 表
    Ship(2, 2, "ＡＢ");
    Ship(3, 8, "八号");
    data->ownUnits[0].ships[0] = 1;
    std::strcpy(data->ownUnits[0].name, plat::SJ("第一艦隊"));
    data->currentChara = 5;
    BindGameData(data.get());
  }
  void TearDown() override { BindGameData(nullptr); }
  void Ship(uint32_t i, uint8_t captain, const char* name) {
    data->ownShips[i].captain = captain;
    std::strcpy(data->ownShips[i].name, plat::SJ(name));
  }
  std::unique_ptr<GameData> data;
};

std::string ShipKey(uint32_t chara) {
  static const char* const kDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  uint32_t code = CharaIndexToCode(chara);
  std::string k = std::string("“ｃｈ") + kDigits[code / 100 % 10] + kDigits[code / 10 % 10] + kDigits[code % 10] + "の艦”";
  return plat::Utf8ToCp932(k);
}

TEST_F(PlaceholderTest, KeysAreReplacedOnceAndOnlyWhereAWholeCharacterStartsAQuote) {
  struct Case {
    const char* what;
    std::string text;
    uint32_t result;
    std::string expected;  // the text afterwards
    uint32_t pos, keyLen, nameLen;
  };
  const std::string player = S("“プレイヤー”");
  const std::string trail81 = "\x88\x81";  // a kanji whose trail byte is 0x81
  const Case cases[] = {
      {"player", player + S("は来た"), 0, S("アルドは来た"), 0, 14, 6},
      {"player's ship after a space", " " + S("“プレイヤー艦”発進"), 0, " " + S("ソード号発進"), 1, 16, 8},
      {"current character's unit", S("“キャラクター在籍部隊”"), 0, S("第一艦隊"), 0, 24, 8},
      {"current character's ship", S("ああ“キャラクター搭乗戦艦”"), 0, S("ああ表示艦"), 4, 24, 6},
      {"ship of character 5", ShipKey(5), 0, S("表示艦"), 0, 18, 6},
      {"ship of character 2", ShipKey(2) + S("へ"), 0, S("ＡＢへ"), 0, 18, 4},
      {"ship of character 8", ShipKey(8), 0, S("八号"), 0, 18, 4},
      {"only the first key", player + S("と") + player, 0, S("アルドと") + player, 0, 14, 6},
      {"after a 0x5C trail byte", S("ソ") + player, 0, S("ソアルド"), 2, 14, 6},
      {"after a half-width letter", "a" + player, 0, "a" + S("アルド"), 1, 14, 6},
      {"a quoted word that is no key", S("“だれか”です"), kFail, S("“だれか”です"), 0, 0, 0},
      {"no quote", S("こんにちは"), kFail, S("こんにちは"), 0, 0, 0},
      {"no closing quote", S("“プレイヤー"), kFail, S("“プレイヤー"), 0, 0, 0},
      {"quote bytes across two characters", trail81 + "g" + S("プレイヤー”"), kFail, trail81 + "g" + S("プレイヤー”"), 0, 0, 0},
      {"character without a ship", ShipKey(17), kFail, ShipKey(17), 0, 0, 0},
      {"empty", "", kFail, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char buf[256] = {};
    std::memcpy(buf, c.text.data(), c.text.size());
    uint32_t pos = 99, keyLen = 99, nameLen = 99;
    EXPECT_EQ(ReplacePlaceholder(buf, sizeof buf, &pos, &keyLen, &nameLen), c.result);
    EXPECT_EQ(std::string(buf), c.expected);
    if (c.result == 0) {
      EXPECT_EQ(pos, c.pos);
      EXPECT_EQ(keyLen, c.keyLen);
      EXPECT_EQ(nameLen, c.nameLen);
    }
  }
  EXPECT_EQ(ReplacePlaceholder(nullptr, 256, nullptr, nullptr, nullptr), kFail);
  // Row 10 repeats row 7's key.
  EXPECT_STREQ(PlaceholderKeyText(10), PlaceholderKeyText(7));
  EXPECT_EQ(std::string(PlaceholderKeyText(1)), S("“プレイヤー艦”"));
}

TEST_F(PlaceholderTest, ResultsThatDoNotFitAreCutOnACharacterBoundary) {
  // A name of 12 full-width characters in its 25-byte field, the last byte
  // a lead byte with no trail.
  std::memset(data->chara[0].name, 0, kNameSize);
  std::string name;
  for (int i = 0; i < 12; ++i) name += S("名");
  std::memcpy(data->chara[0].name, name.data(), 24);
  data->chara[0].name[24] = char(0x82);

  std::string tail;
  for (int i = 0; i < 120; ++i) tail += S("あ");
  const std::string text = S("“プレイヤー”") + tail;  // 254 bytes
  char buf[256] = {};
  std::memcpy(buf, text.data(), text.size());
  uint32_t nameLen = 0;
  ASSERT_EQ(ReplacePlaceholder(buf, sizeof buf, nullptr, nullptr, &nameLen), 0u);
  EXPECT_EQ(nameLen, 24u);  // the half character of the field is dropped
  const std::string out = buf;
  EXPECT_EQ(out.size(), 254u);  // 255 would split a character
  EXPECT_EQ(out.substr(0, 24), name);
  EXPECT_EQ(out.substr(24), tail.substr(0, 230));

  // A small buffer cuts the name itself.
  char small[12] = {};
  std::memcpy(small, S("“プレイヤー”").data(), 10);  // no room for the key: not a key
  EXPECT_EQ(ReplacePlaceholder(small, sizeof small, nullptr, nullptr, nullptr), kFail);
  std::strcpy(data->chara[0].name, plat::SJ("アルド"));
  char room[16] = {};
  const std::string key = S("“プレイヤー”");
  std::memcpy(room, key.data(), key.size());
  room[14] = 'x';
  ASSERT_EQ(ReplacePlaceholder(room, sizeof room, nullptr, nullptr, &nameLen), 0u);
  EXPECT_EQ(std::string(room), S("アルド") + "x");
  // Unterminated within the buffer: refused.
  char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(ReplacePlaceholder(full, sizeof full, nullptr, nullptr, nullptr), kFail);
}

TEST(PlaceholderMask, AnnotationIsBlankedOverTheNamesWidth) {
  struct Case {
    const char* what;
    std::string text;
    uint32_t pos, keyLen, nameLen;
    uint32_t result;
    std::string expected;
  };
  std::string spaces6, spaces8;
  for (int i = 0; i < 6; ++i) spaces6 += S("　");
  for (int i = 0; i < 8; ++i) spaces8 += S("　");
  const Case cases[] = {
      // A key of 10 bytes at byte 4 and a name of 6 bytes: 8 bytes kept,
      // 12 bytes of spaces, then the bytes from 28 on.
      {"long annotation", S("ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔ"), 4, 10, 6, 0, S("ａｂｃｄ") + spaces6 + S("ｏｐｑｒｓｔ")},
      {"short annotation padded to 28 bytes", S("ああ"), 4, 10, 6, 0, S("ああ") + spaces8},
      {"odd length padded", "abc", 1, 1, 1, 0, "ab" + S("　")},
      {"half-width letter before the cut", "a" + S("あいうえお"), 1, 2, 1, 0, "a" + S("　") + S("えお")},
      {"0x5C trail bytes", S("ソソソソソ"), 1, 1, 2, 0, S("ソ") + S("　　") + S("ソソソ")},
      {"empty", "", 1, 1, 1, kFail, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char buf[256] = {};
    std::memcpy(buf, c.text.data(), c.text.size());
    EXPECT_EQ(MaskPlaceholder(buf, sizeof buf, c.pos, c.keyLen, c.nameLen), c.result);
    EXPECT_EQ(std::string(buf), c.expected);
  }
  EXPECT_EQ(MaskPlaceholder(nullptr, 256, 0, 0, 0), kFail);
  // Positions far past the buffer stay inside it.
  char buf[32] = "ab";
  EXPECT_EQ(MaskPlaceholder(buf, sizeof buf, 200, 40, 60), 0u);
  EXPECT_LT(std::strlen(buf), sizeof buf);
}

TEST_F(PlaceholderTest, PlayerMarkerBecomesThePlayersName) {
  char buf[64] = {};
  const std::string text = S("ソ“プレイヤキャラクタ”よ");
  std::memcpy(buf, text.data(), text.size());
  EXPECT_EQ(ReplacePlayerMarker(buf, sizeof buf), 0u);
  EXPECT_EQ(std::string(buf), S("ソアルドよ"));
  EXPECT_EQ(ReplacePlayerMarker(nullptr, 64), kFail);
}

}  // namespace
