// The campaign's fixed texts: clan names and descriptions, epithets and
// the names the player may not give to a unit or ship. Written here in
// UTF-8 and converted once to Shift-JIS.
#include <cstring>

#include "gamedata/game_data_access.h"
#include "platform/sjis.h"

namespace {
// Clans 0..27 have fixed names. Index 28 is the house the player founds: its name comes from the
// campaign data, while its description is the last row of the table below.
constexpr uint32_t kTableClans = 28;
constexpr uint32_t kDescriptionField = 32;
constexpr uint32_t kEpithetCount = 10;

// The position in the table is the clan index, so inserting or reordering rows would give existing
// indices other names.
const char* const kClanNames[kTableClans] = {
    "ヴァルド家", "アルセア家", "ミルディン家", "カザール家", "ロウェナ家", "セルヴァン家", "オルテア家",
    "ディアス家", "フェンリス家", "グラナート家", "イシュタル家", "ベルガ家",   "トラヴィス家", "ルミエル家",
    "ザハード家", "エルノア家", "クレイン家",   "マーカス家", "ソレイユ家", "ハーヴェル家", "ノルデン家",
    "リヒト家",   "ヴェスパ家", "アステル家",   "ガロウ家",   "シエナ家",   "ユーリス家",   "コルヴォ家"};

const char* const kClanDescriptions[kClanCount][2] = {
    {"北辺の古い武門。", "艦隊戦に強い。"},       {"交易で栄えた家。", "商人に顔が利く。"},
    {"学者を多く出す家。", "作戦に優れる。"},     {"辺境の傭兵の家。", "士気が高い。"},
    {"女系の名門。", "人望が厚い。"},             {"造船所を持つ家。", "艦の扱いに長ける。"},
    {"信仰の厚い家。", "団結が固い。"},           {"没落した旧家。", "再興を願う。"},
    {"狼を紋とする家。", "勇猛で知られる。"},     {"鉱山を治める家。", "資金に恵まれる。"},
    {"星を読む家。", "航法に通じる。"},           {"山岳の小さな家。", "粘り強い。"},
    {"港町の顔役。", "補給に明るい。"},           {"光を紋とする家。", "品位を重んじる。"},
    {"砂漠の戦士の家。", "攻めに強い。"},         {"森の奥の家。", "慎重で堅実。"},
    {"鶴を紋とする家。", "外交に長ける。"},       {"新興の商家。", "損得に聡い。"},
    {"太陽を仰ぐ家。", "明るい気風。"},           {"騎士の血筋。", "忠義に厚い。"},
    {"北海の漁師の家。", "嵐に動じない。"},       {"技師の家系。", "機械に強い。"},
    {"蜂を紋とする家。", "統率が取れる。"},       {"天文の家。", "遠くを見通す。"},
    {"荒野の一族。", "生き延びる術に長ける。"},   {"花を愛でる家。", "穏やかな気風。"},
    {"流れ者の家。", "身軽で機敏。"},             {"烏を紋とする家。", "情報に通じる。"},
    {"あなたが興した家。", "その名はまだ無い。"}};

const char* const kEpithets[kEpithetCount] = {"銀河の英雄", "不敗の提督", "星海の覇者", "歴戦の名将", "富める司令",
                                              "撃沈王",     "若き勇者",   "苦難の指揮官", "商人の友",   "新任の指揮官"};

// An initializer shorter than kReservedNameCount would still compile and leave null pointers at
// the end for ReservedName to convert, so keep the list and the count in step.
const char* const kReservedNames[kReservedNameCount] = {
    "アルドレン", "ヴァロウ",   "クォーヴェル", "ネスタ",     "リーゼ",     "ミレア",     "カイル",     "ソフィア",
    "エリオ",     "ノエル",     "セラ",       "ユーリ",     "ラウル",     "フィオナ",   "ガイウス",   "イリス",
    "オスカー",   "マリエル",   "レオン",     "シオン",     "アデル",     "ベアトリス", "ダリオ",     "エマ",
    "グレン",     "ハンナ",     "イザーク",   "ジーナ",     "ケイン",     "ルカ",       "モニカ",     "ニコ",
    "オルガ",     "パウル",     "ロザリー",   "サイラス",   "テオ",       "ウルスラ",   "ヴィクター", "ザラ",
    "アストラ",   "ベルン",     "セレスタ",   "ドラグナ",   "エオス",     "フォルティア", "ガラティア", "ヘリオス",
    "イオタ",     "ユピテル",   "カリスト",   "ルナリア",   "メリディア"};

// Descriptions live in fixed 32-byte fields, as the callers read them.
const char* DescriptionField(uint32_t clan, uint32_t line) {
  // Static storage keeps the returned pointers valid for the rest of the run, and callers must not
  // free them. The longest line, eleven double-byte characters, needs 22 bytes plus its
  // terminator.
  static char fields[kClanCount][2][kDescriptionField];
  static bool filled = false;
  if (!filled) {
    // The first call converts both lines of every clan, and later calls only index into the
    // result.
    for (uint32_t c = 0; c < kClanCount; ++c)
      for (uint32_t l = 0; l < 2; ++l) plat::SjisCopy(fields[c][l], kDescriptionField, plat::SJ(kClanDescriptions[c][l]));
    filled = true;
  }
  return fields[clan][line];
}
}  // namespace

// Index 28 returns a pointer into the live campaign data, so its text changes when that data does.
// It gives null while no campaign exists, as does any index above 28.
const char* GetClanName(uint32_t clan) {
  if (clan < kTableClans) return plat::SJ(kClanNames[clan]);
  if (clan == kTableClans) {
    GameData* d = CampaignData();
    return d ? d->clanName : nullptr;
  }
  return nullptr;
}

const char* GetClanDescription(uint32_t clan, uint32_t line) {
  return clan < kClanCount && line < 2 ? DescriptionField(clan, line) : nullptr;
}

const char* EpithetText(uint32_t epithet) { return epithet < kEpithetCount ? plat::SJ(kEpithets[epithet]) : nullptr; }

const char* ReservedName(uint32_t i) { return i < kReservedNameCount ? plat::SJ(kReservedNames[i]) : nullptr; }
