/*
 * Builds, paints and updates the rows of a list window: items, save slots, clans, characters or
 * ships. The Build functions fill the sprite slots of each ListCell once. The Draw functions then
 * place those sprites around the row's centre on each draw and queue the texts anew. Portraits,
 * faces, emblems and icons are loaded into records of the window and shared by its rows. A part
 * that could not be made is a null slot, which ShowPart and PlacePart pass over. The row
 * operations change the record arrays, and the next draw shows the result.
 */
#include "ui/list_rows.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/save_files.h"
#include "gamedata/game_data_access.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/gfx_device.h"
#include "platform/sjis.h"
#include "ui/list_window.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

namespace {

constexpr const char* kDataArchive = "data\\data.vlt";
// Depth steps that layer the parts of a row: the back lies at c.z, pictures and texts one step on,
// overlay and digits two. They need a small z: at 16 a float is so coarse that both steps round to
// the same value.
constexpr float kDz1 = 0.000001f, kDz2 = 0.000002f;
// Atlas entries. From kMarkFirst on each unit has two, one per look: unit 5 takes 72 and 73.
constexpr uint32_t kGauge = 0, kCargoGauge = 1, kDigit = 10, kPartnerLabel = 9, kMarkFirst = 62;
constexpr uint32_t kLevelLabel[3] = {6, 7, 8};
constexpr uint32_t kEmblemCells = 7;
// Rows 0 to 27 take their picture from the shared sheet. Row 28, the first number past it, is the
// player's clan with a picture of its own.
constexpr uint32_t kClanPictures = 28, kPlayerClan = 28;
constexpr float kClanW = 465, kClanH = 64;

// Slots of a row's parts.
enum : uint32_t {
  // One sprite array serves all five kinds, so the ranges must not overlap. Characters use digits
  // 9 to 14; ships use gauges 15 to 20 and digits 21 to 47; saves use 48 and 49; clans use 50 to
  // 63. A longer range means moving the ones after it.
  kBack = 0, kPicture = 1, kOverlay = 2, kMark0 = 3, kMark1 = 4,
  kSpaceGauge = 5, kOperationGauge = 6, kLevel = 7, kPartner = 8, kSpaceDigits = 9, kOperationDigits = 12,
  kShipGauges = 15, kShipDigits = 21,
  kSlotDigits = 48, kClanAlt = 50, kClanDigits = 51, kClanGauges = 62,
};

// ---- Item texts ----

struct ItemTexts {
  // The three lines of an item lie kItemTextLine bytes apart, so a pointer to the first also
  // reaches the other two.
  char line[kItemTextCount][3][kItemTextLine] = {};
  ItemTexts() {
    static const char* const kText[kItemTextCount][3] = {
        {"補給物資", "艦隊の物資を補充する。", "攻撃資材が全快する。"},
        {"修理資材", "艦の損傷を修理する。", "耐久が回復する。"},
        {"装甲板", "艦の装甲を補強する。", "耐久の最大値が上がる。"},
        {"弾薬箱", "予備の弾薬。", "兵装が全快する。"},
        {"燃料槽", "予備の燃料。", "移動力が回復する。"},
        {"通信機", "遠くの味方と連絡する。", "増援を呼べることがある。"},
        {"探査機", "周囲の宙域を探る。", "敵の位置が分かる。"},
        {"記念品", "思い出の品。", "親密度が上がる。"},
        {"花束", "美しい花。", "親密度が上がる。"},
        {"菓子", "甘い菓子。", "親密度が上がる。"},
        {"書物", "古い書物。", "親密度が上がる。"},
        {"装飾品", "小さな装飾品。", "親密度が上がる。"},
        {"酒", "上等な酒。", "親密度が上がる。"},
        {"香水", "よい香り。", "親密度が上がる。"},
        {"勲章", "功績の証。", "士気が上がる。"},
        {"軍旗", "部隊の旗。", "士気が上がる。"},
        {"戦術書", "戦術の手引き。", "運用が上がる。"},
        {"航法書", "航法の手引き。", "空間が上がる。"},
        {"医療品", "傷を癒す薬。", "士気が回復する。"},
        {"食糧", "乗員の食糧。", "士気が下がらない。"},
        {"工作機", "簡単な工作を行う。", "生産が上がる。"},
        {"鉱石", "希少な鉱石。", "高く売れる。"},
        {"宝石", "美しい宝石。", "高く売れる。"},
        {"古代遺物", "古い時代の遺物。", "高く売れる。"},
        {"星図", "未知の宙域の地図。", "高く売れる。"},
        {"機密文書", "敵の機密。", "高く売れる。"},
        {"推進器", "改良された推進器。", "移動力が上がる。"},
        {"照準器", "改良された照準器。", "火力が上がる。"},
        {"防御盾", "改良された防御盾。", "対兵装が上がる。"},
        {"格納庫", "増設の格納庫。", "積載量が上がる。"},
        {"旗艦章", "旗艦の印。", "部隊の士気が上がる。"},
        {"秘宝", "失われた秘宝。", "何かが起こる。"},
    };
    // Each text is converted and then cut to its field on a character boundary, so a long one
    // cannot run into the next line.
    for (uint32_t i = 0; i < kItemTextCount; ++i)
      for (uint32_t l = 0; l < 3; ++l) plat::SjisCopy(line[i][l], kItemTextLine, plat::SJ(kText[i][l]));
  }
};

// The table is built on the first call and lives until the program ends, so pointers into it stay
// good.
const ItemTexts& Items() {
  static const ItemTexts texts;
  return texts;
}

// Both stay without a texture until SetClanListSheets fills them, and CellSprite makes no sprite
// from such a sheet.
SpriteSheet g_ClanStrips, g_ClanPictures;

// A text field of a record, cut on a character boundary inside its field.
struct FieldText {
  // Holds the cut copy for as long as the object lives. As a temporary in a QueueRowText call, it
  // is gone when that statement ends.
  char text[64];
  FieldText(const char* field, size_t cap) { plat::SjisCopy(text, sizeof text, field ? field : "", cap); }
};

void QueueRowText(uint32_t font, const char* text, float x, float y, float z) {
  if (!text || !*text) return;
  if (UiHost* scene = UiScene()) scene->QueueText(font, text, x, y, z);
}

// Share of a gauge that is filled, held to 0..1: 300 of 400 gives 0.75, 500 of 400 gives 1. A zero
// maximum gives 0 before the division is reached.
float Fraction(uint32_t value, uint32_t max) {
  if (max == 0 || value == 0) return 0;
  if (value >= max) return 1;
  return float(value) / float(max);
}

// Scales the width alone; the height stays full.
void SetGauge(Sprite* s, float f) {
  if (s) s->SetScale(f, 1);
}

// Takes over the new sprite and deletes the old one. When making it failed the slot becomes null,
// not the old look.
void Remake(Sprite*& slot, Sprite* made) {
  delete slot;
  slot = made;
}

// A hidden part keeps its old place, so it has to pass through here again when it is shown.
void ShowAndPlace(Sprite* s, uint32_t shown, float x, float y, float z) {
  ShowPart(s, shown);
  if (shown) PlacePart(s, x, y, z);
}

// Cuts a w by h cell out of a sheet and makes a centred sprite of the same size. The corner x, y
// is in sheet pixels, and UiRect takes the size before the corner.
Sprite* CellSprite(GraphicsSystem* owner, const SpriteSheet& sheet, float w, float h, float x, float y) {
  if (!sheet.pTexture) return nullptr;
  Point2 uv[4];
  RectCorners(sheet.size, UiRect{w, h, x, y}, uv);
  return MakeListSprite(owner, w, h, true, sheet.pTexture, uv);
}

Sprite* DigitSprite(GraphicsSystem* owner) { return CreateAtlasSprite(owner, kDigit, 0); }

// The imported small picture of the player, 64 x 64; false without one.
bool LoadImportedSmallPicture(SpriteSheet& record) {
  GameData* d = CampaignData();
  // The record is left untouched here, so the caller can load a default picture into it.
  if (!d || d->smallPictureImported != 1) return false;
  char path[kPathSize];
  plat::SjisCopy(path, sizeof path, d->smallPicturePath, sizeof d->smallPicturePath);
  // The path comes from the campaign record, so it is opened only when it passes as a saved
  // picture. When it does not, the function still returns true with no new texture: true means
  // that a picture was imported, not that it was loaded.
  if (IsSavedPicturePath(path, sizeof path)) record.pTexture = EntryTexture(path);
  record.size = {64, 64, 64.0f, 64.0f};
  return true;
}

// When the size cannot be read, the record keeps the one it had.
void LoadMember(SpriteSheet& record, const char* member) {
  record.pTexture = EntryTexture(member, kDataArchive);
  PictureSize size;
  if (GetPngSize(kDataArchive, member, &size.width, &size.height, &size.texWidth, &size.texHeight) == 0)
    record.size = size;
}

}  // namespace

// ---- Free functions ----

const char* GetItemText(uint32_t item) {
  // Being unsigned, a negative number passed in lands beyond the table too and gives null.
  if (item >= kItemTextCount) return nullptr;
  // Gives the first of three lines; DrawItemRow steps to the others by kItemTextLine.
  return Items().line[item][0];
}

// Maps an item to its cell in the icon sheet. Items 0 to 5 have their own cells, 6 to 13 share
// column 6, and from 14 on the rows hold eight: item 17 gives column 3, row 1, which is pixel 192,
// 64. Either pointer may be null, and on false neither is written.
bool GetItemIconCell(uint32_t item, uint32_t* column, uint32_t* row) {
  uint32_t c = 0, r = 0;
  if (item <= 6) c = item;
  else if (item <= 13) c = 6;
  else if (item <= 21) c = item - 14, r = 1;
  else if (item <= 29) c = item - 22, r = 2;
  else if (item <= 31) c = item - 30, r = 3;
  else return false;
  if (column) *column = c;
  if (row) *row = r;
  return true;
}

// Null empties a sheet. Call this before the clan rows are built: BuildClanRows reads the sheets
// once, and later changes do not reach sprites already made.
void SetClanListSheets(const SpriteSheet* strips, const SpriteSheet* pictures) {
  g_ClanStrips = strips ? *strips : SpriteSheet{};
  g_ClanPictures = pictures ? *pictures : SpriteSheet{};
}
const SpriteSheet& ClanStripSheet() { return g_ClanStrips; }
const SpriteSheet& ClanPictureSheet() { return g_ClanPictures; }

// Makes a hidden sprite that the caller owns, or null. The uv points go top left, bottom left, top
// right, bottom right. A centred sprite has its origin in the middle, which is why the painters
// place parts by their centre.
Sprite* MakeListSprite(GraphicsSystem* owner, float w, float h, bool centred, plat::Texture* texture,
                       const Point2 uv[4]) {
  if (!owner) return nullptr;
  auto* s = new (std::nothrow) Sprite(owner, w, h, centred ? w / 2 : 0, centred ? h / 2 : 0);
  if (!s) return nullptr;
  // A sprite without its quad is of no use, so it is given up here and callers need to test for
  // null alone.
  if (!s->GetQuad()) {
    delete s;
    return nullptr;
  }
  s->SetTexture(texture);
  s->SetUV(uv[0].x, uv[0].y, uv[1].x, uv[1].y, uv[2].x, uv[2].y, uv[3].x, uv[3].y);
  s->Show(0);
  return s;
}

// Calls Show only on a change. Both sides are reduced to yes or no first, so any nonzero flag
// counts as shown.
void ShowPart(Sprite* sprite, uint32_t flag) {
  if (sprite && (sprite->IsShown() != 0) != (flag != 0)) sprite->Show(flag ? 1 : 0);
}

void PlacePart(Sprite* sprite, float x, float y, float z) {
  if (sprite) sprite->SetPosition(x, y, z);
}

// ---- Builders ----

void ListWindow::BuildRows() {
  // Any kind not named here is built as a ship list.
  switch (m_Kind) {
    case kListItems: BuildItemRows(); break;
    case kListSaves: BuildSaveRows(); break;
    case kListClans: BuildClanRows(); break;
    case kListCharas: BuildCharaRows(); break;
    default: BuildShipRows(); break;
  }
  // The clan builder gives the row size only now.
  UpdateListRect();
}

// Makes the side records that the kind needs; items have none. An empty list still gets one
// record, so a null pointer always means that there is no array. The old pointers are overwritten
// without being freed, so call this while they hold nothing.
void ListWindow::MakeRowRecords() {
  uint32_t n = m_Count ? m_Count : 1;
  if (m_Kind == kListSaves) {
    m_pSlots = new (std::nothrow) SlotInfo[n]();
    // Zeroed memory would read as emblem 0, so each slot starts at -1, which shows no emblem.
    if (m_pSlots)
      for (uint32_t r = 0; r < n; ++r) m_pSlots[r].resultIndex = -1;
  } else if (m_Kind == kListClans) {
    m_pClans = new (std::nothrow) ClanListRow[n]();
  } else if (m_Kind == kListCharas || m_Kind == kListShips) {
    m_pMarks = new (std::nothrow) uint8_t[n];
    if (m_pMarks) std::memset(m_pMarks, kNoUnitMark, n);
  }
}

// The slots of the cells must be empty, as these assignments delete nothing. The same holds for
// the other row builders, apart from the parts they set through Remake.
uint32_t ListWindow::BuildItemRows() {
  if (!m_ItemIcons.pTexture) LoadMember(m_ItemIcons, "item\\item.png");
  for (uint32_t r = 0; r < m_Count; ++r) {
    ListCell& c = m_Cell[r];
    c.sprite[kBack] = CreateSpriteFromRect(m_pOwner, m_Picture[0].pTexture, &m_Picture[0].size, 1);
    uint32_t col = 0, row = 0;
    // An item number beyond the tables gets no icon.
    if (GetItemIconCell(c.id, &col, &row))
      c.sprite[kPicture] = CellSprite(m_pOwner, m_ItemIcons, 64, 64, 64.0f * float(col), 64.0f * float(row));
    c.sprite[kOverlay] = CreateSpriteFromRect(m_pOwner, m_Picture[2].pTexture, &m_Picture[2].size, 1);
    // Only x and z are set while building; y is not, and the painters read it as the row's centre.
    c.x = m_X;
    c.z = m_Z;
  }
  return 0;
}

// Puts the emblem for the cell's id into the picture slot: id 3 starts at pixel 192. An old sprite
// is not deleted here, so the slot must be empty on entry.
void ListWindow::MakeEmblemSprite(uint32_t row) {
  ListCell& c = m_Cell[row];
  // Read as signed, since a slot without a result carries -1 in the unsigned id.
  int32_t id = int32_t(c.id);
  // Seven emblem cells; any other id shows none.
  if (id < 0 || uint32_t(id) >= kEmblemCells) return;
  c.sprite[kPicture] = CellSprite(m_pOwner, m_Emblems, 64, 64, 64.0f * float(id), 0);
}

uint32_t ListWindow::BuildSaveRows() {
  if (!m_Emblems.pTexture) LoadMember(m_Emblems, "sys\\emblem.png");
  for (uint32_t r = 0; r < m_Count; ++r) {
    ListCell& c = m_Cell[r];
    // The sheet stacks strips 84 high: the row's back is the first, the grey overlay the third, at
    // 168.
    c.sprite[kBack] = CellSprite(m_pOwner, m_Picture[0], 560, 84, 0, 0);
    c.sprite[kOverlay] = CellSprite(m_pOwner, m_Picture[0], 560, 84, 0, 168);
    MakeEmblemSprite(r);
    c.sprite[kSlotDigits] = DigitSprite(m_pOwner);
    c.sprite[kSlotDigits + 1] = DigitSprite(m_pOwner);
    // Slots are numbered from 1 on screen, so row 0 shows 1.
    SetNumberDigits(&c.sprite[kSlotDigits], r + 1, 2, 0);
    c.x = m_X;
    c.z = m_Z;
  }
  return 0;
}

uint32_t ListWindow::BuildClanRows() {
  if (!m_PlayerClan.pTexture && !LoadImportedSmallPicture(m_PlayerClan)) LoadMember(m_PlayerClan, "face\\plf28s.png");
  // Leaves before any row is made, so a list that fails here has no sprites in its cells.
  if (!m_PlayerClan.pTexture) return plat::kFail;
  const SpriteSheet& strips = ClanStripSheet();
  const SpriteSheet& pictures = ClanPictureSheet();
  Remake(m_pFrame[0], CellSprite(m_pOwner, strips, kClanW, kClanH, 0, 128));
  // The painters take the row's left and top edges from this size, as the strips come from a sheet
  // and not from m_Picture[0].
  m_Picture[0].size = {uint32_t(kClanW), uint32_t(kClanH), 0, 0};
  for (uint32_t r = 0; r < m_Count; ++r) {
    ListCell& c = m_Cell[r];
    if (r == kPlayerClan) {
      // Starts with the whole texture, which is kept when the texture size is unknown.
      Point2 uv[4] = {Point2(0, 0), Point2(0, 1), Point2(1, 0), Point2(1, 1)};
      const PictureSize& s = m_PlayerClan.size;
      if (s.texWidth > 0 && s.texHeight > 0) {
        // A picture may fill just part of its texture: 64 wide in a texture of 128 gives u = 0.5,
        // which leaves out the unused part.
        float u = float(s.width) / s.texWidth, v = float(s.height) / s.texHeight;
        uv[1] = Point2(0, v), uv[2] = Point2(u, 0), uv[3] = Point2(u, v);
      }
      c.sprite[kPicture] = MakeListSprite(m_pOwner, 64, 64, true, m_PlayerClan.pTexture, uv);
    } else if (r < kClanPictures) {
      // Eight pictures to a line: row 10 is cut at pixel 128, 64. Rows past the player's clan get
      // no picture.
      c.sprite[kPicture] = CellSprite(m_pOwner, pictures, 64, 64, 64.0f * float(r % 8), 64.0f * float(r / 8));
    }
    c.sprite[kBack] = CellSprite(m_pOwner, strips, kClanW, kClanH, 0, 0);
    c.sprite[kClanAlt] = CellSprite(m_pOwner, strips, kClanW, kClanH, 0, 64);
    // Eleven digits make three numbers of 3, 3 and 5 places. They start at zero, and DrawClanRow
    // writes the real values.
    for (uint32_t i = 0; i < 11; ++i) c.sprite[kClanDigits + i] = DigitSprite(m_pOwner);
    SetNumberDigits(&c.sprite[kClanDigits], 0, 3, 0);
    SetNumberDigits(&c.sprite[kClanDigits + 3], 0, 3, 0);
    SetNumberDigits(&c.sprite[kClanDigits + 6], 0, 5, 0);
    c.sprite[kClanGauges] = CreateAtlasSprite(m_pOwner, kGauge, 0);
    c.sprite[kClanGauges + 1] = CreateAtlasSprite(m_pOwner, kGauge, 0);
    c.x = m_X;
    c.z = m_Z;
  }
  return 0;
}

void ListWindow::LoadFaceRecord(uint32_t chara) {
  if (chara >= kListFaceRecords) return;
  SpriteSheet& rec = m_Face[chara];
  // Loaded once per character. After a failed load the texture is still null, so the next call
  // tries again.
  if (rec.pTexture) return;
  char member[64];
  // Character 0 is the player: an imported picture goes first, else the one of the player's clan,
  // so clan 5 loads plf05s.png.
  if (chara == 0) {
    if (LoadImportedSmallPicture(rec)) return;
    GameData* d = CampaignData();
    uint32_t clan = d ? d->clan : 0;
    if (clan >= kClanCount) return;  // a clan number from a saved record
    std::snprintf(member, sizeof member, "%splf%02us.png", "face\\", clan);
  } else {
    uint16_t code = CharaIndexToCode(chara);
    // 0xFFFF means that the character has no code and so no picture file; the record stays empty.
    if (code == 0xFFFF) return;
    std::snprintf(member, sizeof member, "%schi%03u.png", "sface\\", uint32_t(code));
  }
  LoadMember(rec, member);
}

// Makes the parts that DrawCharaRow has to replace when the setting changes. Going through Remake,
// it can run on a new row or a finished one.
void ListWindow::MakeCharaLooks(uint32_t row, bool partnerToo) {
  ListCell& c = m_Cell[row];
  Remake(c.sprite[kBack], CreateAtlasSprite(m_pOwner, 4, 1));
  const CharaWork* w = GetCharaWork(c.id, 1);
  if (!w) return;
  // Three morale bands: 39 gives the first label, 40 to 69 the second, 70 and up the third.
  uint32_t level = w->morale < 40 ? 0 : w->morale < 70 ? 1 : 2;
  Remake(c.sprite[kLevel], CreateAtlasSprite(m_pOwner, kLevelLabel[level], 0));
  if (partnerToo && w->currentPartner) Remake(c.sprite[kPartner], CreateAtlasSprite(m_pOwner, kPartnerLabel, 0));
}

uint32_t ListWindow::BuildCharaRows() {
  for (uint32_t r = 0; r < m_Count; ++r) {
    ListCell& c = m_Cell[r];
    LoadFaceRecord(c.id);
    MakeCharaLooks(r, true);
    // A character index beyond the own characters gets no face.
    if (c.id < kListFaceRecords)
      c.sprite[kPicture] = CreateSpriteFromRect(m_pOwner, m_Face[c.id].pTexture, &m_Face[c.id].size, 1);
    c.sprite[kOverlay] = CreateSpriteFromRect(m_pOwner, m_Picture[2].pTexture, &m_Picture[2].size, 1);
    // The gauge lengths are set here, with 999 as full, and DrawCharaRow just places them. The
    // digits are read from the record again at each draw.
    if (const CharaWork* w = GetCharaWork(c.id, 1)) {
      c.sprite[kSpaceGauge] = CreateAtlasSprite(m_pOwner, kGauge, 0);
      c.sprite[kOperationGauge] = CreateAtlasSprite(m_pOwner, kGauge, 0);
      SetGauge(c.sprite[kSpaceGauge], Fraction(w->space, 999));
      SetGauge(c.sprite[kOperationGauge], Fraction(w->operation, 999));
    }
    // Six in one run, as the operation digits follow directly on the space digits.
    for (uint32_t i = 0; i < 6; ++i) c.sprite[kSpaceDigits + i] = DigitSprite(m_pOwner);
    c.x = m_X;
    c.z = m_Z;
  }
  return 0;
}

uint32_t ListWindow::BuildShipRows() {
  for (uint32_t r = 0; r < m_Count; ++r) {
    ListCell& c = m_Cell[r];
    bool known = c.id < kOwnShipCount;
    // The portrait is kept per ship, not per row, so rows of the same ship share one texture.
    // ReloadShipPortrait relies on this.
    if (known && !m_Portrait[c.id].pTexture) {
      PortraitSize size{};
      m_Portrait[c.id].pTexture = GetShipPortrait(c.id, &size);
      m_Portrait[c.id].size = {size.width, size.height, size.texWidth, size.texHeight};
    }
    c.sprite[kBack] = CreateAtlasSprite(m_pOwner, 2, 1);
    if (known)
      c.sprite[kPicture] = CreateSpriteFromRect(m_pOwner, m_Portrait[c.id].pTexture, &m_Portrait[c.id].size, 1);
    c.sprite[kOverlay] = CreateSpriteFromRect(m_pOwner, m_Picture[2].pTexture, &m_Picture[2].size, 1);
    if (const ShipData* s = GetShipData(c.id, 1)) {
      const ClassStats& st = s->stats;
      // The upper gauges show these three pairs in this order, the lower ones the cargo pairs.
      // DrawShipRow puts gauge i of both sets in column i.
      const U16Pair value[3] = {st.strength, st.attackMaterial, st.arms};
      for (uint32_t i = 0; i < 3; ++i) {
        c.sprite[kShipGauges + i] = CreateAtlasSprite(m_pOwner, kGauge, 0);
        SetGauge(c.sprite[kShipGauges + i], Fraction(value[i].cur, value[i].max));
        c.sprite[kShipGauges + 3 + i] = CreateAtlasSprite(m_pOwner, kCargoGauge, 0);
        SetGauge(c.sprite[kShipGauges + 3 + i], Fraction(st.cargo[i].cur, st.cargo[i].max));
      }
    }
    // Nine numbers of three digits. Number n starts at kShipDigits + 3 * n, the order in which
    // DrawShipRow writes them.
    for (uint32_t i = 0; i < 27; ++i) c.sprite[kShipDigits + i] = DigitSprite(m_pOwner);
    c.x = m_X;
    c.z = m_Z;
  }
  return 0;
}

// ---- Painters ----

uint32_t ListWindow::DrawItemRow(uint32_t row, uint32_t shown) {
  ListCell& c = m_Cell[row];
  c.shown = shown;
  // c.x and c.y are the centre of the row; the parts are laid out from its left and top edges.
  const float left = c.x - float(m_Picture[0].size.width) / 2, top = c.y - float(m_Picture[0].size.height) / 2;
  ShowAndPlace(c.sprite[kBack], shown, c.x, c.y, c.z);
  ShowAndPlace(c.sprite[kPicture], shown, left + 32, c.y, c.z + kDz1);
  if (!c.enabled) ShowAndPlace(c.sprite[kOverlay], shown, c.x, c.y, c.z + kDz2);
  // Texts are queued again at each draw and have no hidden state, so a hidden row must queue none.
  // The lines lie 4, 22 and 40 below the top.
  if (shown)
    if (const char* text = GetItemText(c.id))
      for (uint32_t l = 0; l < 3; ++l)
        QueueRowText(1, text + l * kItemTextLine, c.x - 80, top + 4 + 18.0f * float(l), c.z + kDz1);
  return 0;
}

uint32_t ListWindow::DrawSaveRow(uint32_t row, uint32_t shown) {
  ListCell& c = m_Cell[row];
  c.shown = shown;
  ShowAndPlace(c.sprite[kBack], shown, c.x, c.y, c.z);
  const SlotInfo* info = SaveRecord(row);
  Sprite* grey = c.sprite[kOverlay];
  if (!shown) {
    ShowPart(grey, 0);
  } else {
    // The order decides. An unused slot in load mode is grey whatever is picked. Otherwise a row
    // is clear when nothing is picked or it is the picked one, and the rest turn grey once the
    // window is inactive: with row 2 picked, row 3 greys and row 2 does not. In an active window
    // those other rows keep the state they had.
    if (info && info->loadMode == 1 && info->used == 0) ShowPart(grey, 1);
    else if (m_Pick == -1 || m_Pick == int32_t(row)) ShowPart(grey, 0);
    else if (!m_bActive) ShowPart(grey, 1);
    // Placed even while hidden, and farther along z than the row's picture, digits and texts.
    PlacePart(grey, c.x, c.y, c.z + 0.0000041f);
  }
  // The arrows belong to the window, not to a row. Each row drawn sets the same colour again.
  const uint32_t arrowColour = m_bActive ? 0xFFFFFFFF : 0xFF808080;
  if (m_pFrame[1]) m_pFrame[1]->SetColour(arrowColour);
  if (m_pFrame[4]) m_pFrame[4]->SetColour(arrowColour);
  // The parts of a save row stand at fixed x positions; just the height follows the row.
  ShowAndPlace(c.sprite[kPicture], shown, 740, c.y - 2, c.z + kDz1);
  ShowPart(c.sprite[kSlotDigits], shown);
  ShowPart(c.sprite[kSlotDigits + 1], shown);
  if (shown) PlaceDigits(&c.sprite[kSlotDigits], 258, c.y - 31, c.z + kDz1, 2);
  if (shown && info) {
    QueueRowText(1, FieldText(info->name, kSlotTextSize).text, 301, c.y - 26, c.z + kDz1);
    QueueRowText(1, FieldText(info->operation, kSlotTextSize).text, 301, c.y + 5, c.z + kDz1);
    QueueRowText(0, FieldText(info->date, kSlotTextSize).text, 570, c.y - 24, c.z + kDz1);
    QueueRowText(0, FieldText(info->progress, kSlotTextSize).text, 630, c.y + 8, c.z + kDz1);
  }
  return 0;
}

uint32_t ListWindow::DrawClanRow(uint32_t row, uint32_t shown) {
  ListCell& c = m_Cell[row];
  c.shown = shown;
  const uint32_t setting = UiSetting0();
  const float left = c.x - float(m_Picture[0].size.width) / 2, top = c.y - float(m_Picture[0].size.height) / 2;
  // Both backs exist from the build on, and the setting picks one, so a change of setting needs no
  // new sprites here.
  ShowAndPlace(c.sprite[kBack], shown && setting == 0, c.x, c.y, c.z);
  ShowAndPlace(c.sprite[kClanAlt], shown && setting == 1, c.x, c.y, c.z);
  ShowAndPlace(c.sprite[kPicture], shown, left + 40, c.y, c.z + kDz1);
  if (shown) {
    QueueRowText(1, FieldText(GetClanName(row), kNameSize).text, left + 79, top + 1, c.z + kDz1);
    QueueRowText(1, FieldText(GetClanDescription(row, 0), 32).text, left + 79, top + 22, c.z + kDz1);
    QueueRowText(1, FieldText(GetClanDescription(row, 1), 32).text, left + 79, top + 43, c.z + kDz1);
  }
  // Works on a copy. Without a record the row shows zeros and empty gauges.
  const ClanListRow rec = m_pClans && row < m_Count ? m_pClans[row] : ClanListRow{};
  for (uint32_t i = 0; i < 11; ++i) ShowPart(c.sprite[kClanDigits + i], shown);
  ShowPart(c.sprite[kClanGauges], shown);
  ShowPart(c.sprite[kClanGauges + 1], shown);
  if (shown) {
    Sprite** d = &c.sprite[kClanDigits];
    if (d[0] && d[3] && d[6]) {
      SetNumberDigits(d, rec.first, 3, 0);
      SetNumberDigits(d + 3, rec.second, 3, 0);
      SetNumberDigits(d + 6, rec.third, 5, 0);
      PlaceDigits(d, 586, c.y - 11, c.z + kDz1, 3);
      PlaceDigits(d + 3, 510, c.y - 11, c.z + kDz1, 3);
      PlaceDigits(d + 6, 530, c.y + 17, c.z + kDz1, 5);
    }
    SetGauge(c.sprite[kClanGauges], Fraction(rec.first, 999));
    SetGauge(c.sprite[kClanGauges + 1], Fraction(rec.second, 999));
    // Nearer to the back than the digits are, so gauge and number keep a fixed order where they
    // overlap.
    PlacePart(c.sprite[kClanGauges], 586, c.y - 9, c.z + 0.0000001f);
    PlacePart(c.sprite[kClanGauges + 1], 510, c.y - 9, c.z + 0.0000001f);
  }
  return 0;
}

// Call after the row painter has set c.shown and handled the overlay: a marked row shows its
// overlay even when enabled, and this step overrides what the painter chose.
void ListWindow::PaintUnitMark(uint32_t row) {
  ListCell& c = m_Cell[row];
  const uint8_t mark = UnitMark(row);
  const uint32_t setting = UiSetting0();
  // SetRowEmblems makes both looks of a mark. The setting picks one, and the other is hidden in
  // case the setting has just changed.
  Sprite* on = c.sprite[setting == 0 ? kMark0 : kMark1];
  Sprite* off = c.sprite[setting == 0 ? kMark1 : kMark0];
  ShowPart(off, 0);
  if (mark == kNoUnitMark) {
    ShowPart(on, 0);
    // A plain row again once its mark is gone.
    if (c.enabled) ShowPart(c.sprite[kOverlay], 0);
    return;
  }
  const float left = c.x - float(m_Picture[0].size.width) / 2;
  const float h0 = float(m_Picture[0].size.height);
  // The mark's centre sits 9.5 above the lower edge. Its depth is beyond that of the overlay
  // below, which is moved past the row's other parts.
  ShowAndPlace(on, c.shown, left + 55, c.y + h0 / 2 - 9.5f, c.z + 0.000004f);
  ShowAndPlace(c.sprite[kOverlay], c.shown, c.x, c.y, c.z + 0.000003f);
}

uint32_t ListWindow::DrawCharaRow(uint32_t row, uint32_t shown) {
  ListCell& c = m_Cell[row];
  c.shown = shown;
  // Runs before the parts are placed, since the new sprites have no position yet. The remembered
  // setting is compared but not updated here; otherwise the rows drawn after this one would miss
  // the change.
  if (UiSetting0() != m_RememberedSetting) MakeCharaLooks(row, true);
  const float left = c.x - float(m_Picture[0].size.width) / 2, top = c.y - float(m_Picture[0].size.height) / 2;
  ShowAndPlace(c.sprite[kBack], shown, c.x, c.y, c.z);
  Sprite* face = c.sprite[kPicture];
  // The sprite is centred, so half its width plus 6 leaves a margin of 6 at the left, whatever the
  // picture's width.
  ShowAndPlace(face, shown, left + (face ? face->Width() / 2 : 0) + 6, c.y, c.z + kDz1);
  if (!c.enabled) ShowAndPlace(c.sprite[kOverlay], shown, c.x, c.y, c.z + kDz2);
  const float dz = kDz1;
  ShowAndPlace(c.sprite[kSpaceGauge], shown, left + 102, top + 23, c.z + dz);
  ShowAndPlace(c.sprite[kOperationGauge], shown, left + 178, top + 23, c.z + dz);
  ShowAndPlace(c.sprite[kLevel], shown, left + 76, top + 37, c.z + dz);
  ShowAndPlace(c.sprite[kPartner], shown, left + 183, top + 37, c.z + dz);
  const CharaWork* w = GetCharaWork(c.id, 1);
  for (uint32_t i = 0; i < 3; ++i) {
    ShowAndPlace(c.sprite[kSpaceDigits + i], shown, left + 102 + 9.0f * float(i), top + 21, c.z + kDz2);
    ShowAndPlace(c.sprite[kOperationDigits + i], shown, left + 178 + 9.0f * float(i), top + 21, c.z + kDz2);
  }
  // 1000 does not fit three digits and stands for no value when the character has no record.
  SetDigits3(&c.sprite[kSpaceDigits], 0, w ? w->space : 1000);
  SetDigits3(&c.sprite[kOperationDigits], 0, w ? w->operation : 1000);
  PaintUnitMark(row);
  if (shown && w) QueueRowText(1, FieldText(w->name, kNameSize).text, left + 74, top + 1, c.z + kDz1);
  return 0;
}

uint32_t ListWindow::DrawShipRow(uint32_t row, uint32_t shown) {
  ListCell& c = m_Cell[row];
  c.shown = shown;
  if (UiSetting0() != m_RememberedSetting) Remake(c.sprite[kBack], CreateAtlasSprite(m_pOwner, 2, 1));
  const float left = c.x - float(m_Picture[0].size.width) / 2, top = c.y - float(m_Picture[0].size.height) / 2;
  ShowAndPlace(c.sprite[kBack], shown, c.x, c.y, c.z);
  Sprite* portrait = c.sprite[kPicture];
  ShowAndPlace(portrait, shown, left + (portrait ? portrait->Width() / 2 : 0) + 6, c.y, c.z + kDz1);
  if (!c.enabled) ShowAndPlace(c.sprite[kOverlay], shown, c.x, c.y, c.z + kDz2);
  static constexpr float kColumn[3] = {102, 178, 254};
  // Each column holds two gauges and three numbers. The digit slots run line by line: column 1,
  // digit 2 is slot 26 in the first line, 35 in the second and 44 in the third.
  for (uint32_t i = 0; i < 3; ++i) {
    ShowAndPlace(c.sprite[kShipGauges + i], shown, left + kColumn[i], top + 23, c.z + kDz1);
    ShowAndPlace(c.sprite[kShipGauges + 3 + i], shown, left + kColumn[i], top + 51, c.z + kDz1);
    for (uint32_t k = 0; k < 3; ++k) {
      float x = left + kColumn[i] + 9.0f * float(k);
      ShowAndPlace(c.sprite[kShipDigits + 3 * i + k], shown, x, top + 21, c.z + kDz2);
      ShowAndPlace(c.sprite[kShipDigits + 9 + 3 * i + k], shown, x, top + 34, c.z + kDz2);
      ShowAndPlace(c.sprite[kShipDigits + 18 + 3 * i + k], shown, x, top + 49, c.z + kDz2);
    }
  }
  const ShipData* s = GetShipData(c.id, 1);
  // Stays at 1000, which shows as blanks, when the ship has no record.
  uint32_t value[9] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  if (s) {
    const ClassStats& st = s->stats;
    // The size is a float of the record: anything but a small number shows blanks.
    float size = st.size;
    // The range is tested before the cast, as converting a negative or huge float to unsigned is
    // undefined. A NaN fails both comparisons and gives blanks too; 12.7 shows as 12.
    uint32_t whole = (size >= 0 && size < 1000) ? uint32_t(size) : 1000;
    const uint32_t v[9] = {st.strength.cur, st.attackMaterial.cur, st.arms.cur, whole, st.firepower,
                           st.antiArmsFire, st.cargo[0].cur, st.cargo[1].cur, st.cargo[2].cur};
    for (uint32_t i = 0; i < 9; ++i) value[i] = v[i];
  }
  for (uint32_t i = 0; i < 9; ++i) SetDigits3(&c.sprite[kShipDigits + 3 * i], i >= 6 ? 1 : 0, value[i]);
  PaintUnitMark(row);
  if (shown && s) QueueRowText(1, FieldText(s->name, kNameSize).text, left + 74, top + 1, c.z + kDz1);
  return 0;
}

// ---- Row operations ----

uint32_t ListWindow::SetClanRow(ClanListRow record, uint32_t row) {
  // The array exists in a clan list alone, so any other kind fails here.
  if (row >= m_Count || !m_pClans) return plat::kFail;
  m_pClans[row] = record;
  return 0;
}

uint32_t ListWindow::SetSaveRowRecord(SlotInfo record, uint32_t row) {
  if (row >= m_Count || !m_pSlots) return plat::kFail;
  // Copies all fields first; SetSaveRowTexts then writes the four texts again, cut to their
  // fields.
  m_pSlots[row] = record;
  return SetSaveRowTexts(record, row);
}

uint32_t ListWindow::UpdateSaveRow(SlotInfo record, uint32_t row) {
  if (row >= m_Count) return plat::kFail;
  // Other kinds have no save records; the call counts as done.
  if (m_Kind != kListSaves) return 0;
  SetSaveRowRecord(record, row);
  ListCell& c = m_Cell[row];
  // The emblem is made again only when the result changed. The old sprite goes first, because
  // MakeEmblemSprite does not delete it, and the id is set before the call, because it is read
  // there.
  if (int32_t(c.id) != record.resultIndex) {
    delete c.sprite[kPicture];
    c.sprite[kPicture] = nullptr;
    c.id = uint32_t(record.resultIndex);
    MakeEmblemSprite(row);
  }
  return 0;
}

uint32_t ListWindow::UpdateSaveRows(const SlotInfo* records, uint32_t n) {
  // The count is tested before the first row is written, so too many records change nothing. With
  // fewer than m_Count the remaining rows keep theirs.
  if (!records || n > m_Count) return plat::kFail;
  for (uint32_t r = 0; r < n; ++r)
    if (UpdateSaveRow(records[r], r)) return plat::kFail;
  return 0;
}

uint32_t ListWindow::SetSaveRowTexts(SlotInfo record, uint32_t row) {
  if (row >= m_Count || !m_pSlots) return plat::kFail;
  // Each text stays inside its field, cut on a character boundary.
  SlotInfo& s = m_pSlots[row];
  plat::SjisCopy(s.name, kSlotTextSize, record.name, kSlotTextSize);
  plat::SjisCopy(s.operation, kSlotTextSize, record.operation, kSlotTextSize);
  plat::SjisCopy(s.date, kSlotTextSize, record.date, kSlotTextSize);
  plat::SjisCopy(s.progress, kSlotTextSize, record.progress, kSlotTextSize);
  return 0;
}

uint32_t ListWindow::RewriteSaveRows(uint32_t n) {
  if (n > m_Count || !m_pSlots) return plat::kFail;
  // The record is passed by value, so each text is copied from a separate object and not onto
  // itself.
  for (uint32_t r = 0; r < n; ++r) SetSaveRowTexts(m_pSlots[r], r);
  return 0;
}

// Takes one byte per row, so marks must hold m_Count of them. The sprites of a mark that has gone
// stay in their slots, and PaintUnitMark hides them.
uint32_t ListWindow::SetRowEmblems(const uint8_t* marks) {
  if (!m_pMarks || !marks) return plat::kFail;
  for (uint32_t r = 0; r < m_Count; ++r) {
    int32_t m = int8_t(marks[r]);
    // Units 0 to 5; anything else is no mark.
    if (m > 5 || m < 0) m = -1;
    m_pMarks[r] = uint8_t(m);
    if (m >= 0) {
      // Both looks are made at once, so PaintUnitMark can switch between them: unit 2 takes atlas
      // entries 66 and 67.
      Remake(m_Cell[r].sprite[kMark0], CreateAtlasSprite(m_pOwner, kMarkFirst + 2 * uint32_t(m), 1));
      Remake(m_Cell[r].sprite[kMark1], CreateAtlasSprite(m_pOwner, kMarkFirst + 2 * uint32_t(m) + 1, 1));
    }
  }
  return 0;
}

uint32_t ListWindow::ReloadShipPortrait(uint32_t row) {
  if (m_Kind != kListShips || row >= m_Count) return 0;
  const uint32_t ship = m_Cell[row].id;
  // Another kind, a row out of range, a row without a portrait or an unknown ship all count as
  // nothing to do, not as a failure.
  if (!m_Cell[row].sprite[kPicture] || ship >= kOwnShipCount) return 0;
  SpriteSheet& rec = m_Portrait[ship];
  // Kept until the end: the sprites still point to it while the new portrait is fetched.
  plat::Texture* old = rec.pTexture;
  PortraitSize size{};
  rec.pTexture = GetShipPortrait(ship, &size);
  rec.size = {size.width, size.height, size.texWidth, size.texHeight};
  // Every row of the same ship shares the record: none keeps the old texture.
  for (uint32_t r = 0; r < m_Count; ++r)
    if (m_Cell[r].id == ship && m_Cell[r].sprite[kPicture]) m_Cell[r].sprite[kPicture]->SetTexture(rec.pTexture);
  // Released last, after the rows of this ship have been given the new texture; earlier, their
  // sprites would hold a texture already let go.
  if (old) NQ_ReleaseTexture(old);
  return 0;
}
