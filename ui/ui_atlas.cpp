/*
 * Turns entry numbers into sprites and texture coordinates by way of two compile-time tables of
 * pixel rectangles. An entry's rectangle is divided by the texture size of its sheet, and the
 * corners go into a new sprite or, for digits, into sprites the caller already has. Sheets are
 * asked of the current scene at each call, so the scene and its sheets must be there first;
 * otherwise sprites get a null texture and zero coordinates.
 */
#include "ui/ui_atlas.h"

#include <new>

#include "engine/texture_table.h"
#include "platform/gfx_device.h"
#include "ui/ui_context.h"

namespace {

// Cells are 9 pixels apart, so digit 7 starts at x 363 and the blank, number 10, at x 390.
constexpr UiRect Digit(uint32_t d, float y) { return {9, 12, float(300 + 9 * d), y}; }

// The loops fill each normal entry together with its alternate 30 further on, both of the same
// size. AtlasIndex and GetAtlasSize depend on that pairing, so keep it when adding entries.
struct AtlasTable {
  UiRect r[kUiAtlasCount];
  constexpr AtlasTable() : r{} {
    r[0] = {40, 8, 300, 200};
    r[1] = {40, 8, 300, 208};
    const float panelY[4] = {256, 384, 0, 128};
    for (int i = 0; i < 4; ++i) {
      r[2 + i] = {300, 64, 0, panelY[i]};
      r[32 + i] = {300, 64, 0, panelY[i] + 64};
    }
    for (int i = 0; i < 4; ++i) {
      r[6 + i] = {110, 25, 300, float(50 * i)};
      r[36 + i] = {110, 25, 300, float(50 * i + 25)};
    }
    // Runs to 10 inclusive because each row ends in the blank cell. Set 0 starts at entry 10 and
    // set 1 at entry 21, the bases GetDigitUV adds to.
    for (uint32_t d = 0; d <= 10; ++d) {
      r[10 + d] = Digit(d, 216);
      r[40 + d] = Digit(d, 228);
      r[21 + d] = Digit(d, 240);
      r[51 + d] = Digit(d, 252);
    }
    for (int k = 0; k < 12; ++k) r[62 + k] = {110, 19, 300, float(264 + 19 * k)};
  }
};

// The create functions below hard-code these positions: 5 to 10 are the page cursor's frames, 13
// to 15 and 16 to 18 the two arrow rows.
struct IconTable {
  UiRect r[kMsgIconCount];
  constexpr IconTable() : r{} {
    r[0] = {32, 32, 604, 172};
    r[1] = {64, 64, 636, 172};
    r[2] = {604, 160, 0, 0};
    r[3] = {604, 160, 0, 160};
    r[4] = {543, 132, 0, 320};
    for (int n = 0; n < 6; ++n) r[5 + n] = {48, 32, float(48 * n), 452};
    r[11] = {360, 86, 604, 0};
    r[12] = {360, 86, 604, 86};
    for (int n = 0; n < 3; ++n) {
      r[13 + n] = {40, 20, float(700 + 40 * n), 172};
      r[16 + n] = {40, 20, float(700 + 40 * n), 192};
    }
  }
};

constexpr AtlasTable kAtlas;
constexpr IconTable kIcons;

// Entry 15 becomes 45 while setting 0 is exactly 1. The choice is made at the call, so a sprite
// keeps its old look until its coordinates are set again.
uint32_t AtlasIndex(uint32_t entry) {
  if (entry >= kAtlasAltFirst && entry <= kAtlasAltLast && UiSetting0() == 1) return entry + kAtlasAltShift;
  return entry;
}

// The caller owns the returned sprite. The corners in uv must be in the order top-left,
// bottom-left, top-right, bottom-right.
Sprite* SheetSprite(GraphicsSystem* owner, uint32_t sheetIndex, const UiRect& rect, const Point2 uv[4],
                    bool centred) {
  if (!owner) return nullptr;
  uint32_t w = uint32_t(rect.width), h = uint32_t(rect.height);
  // Integer halves keep the centre on a whole pixel: a 110 x 25 picture gets 55, 12.
  float cx = centred ? float(w / 2) : 0, cy = centred ? float(h / 2) : 0;
  auto* sprite = new (std::nothrow) Sprite(owner, float(w), float(h), cx, cy);
  if (!sprite) return nullptr;
  // A sprite that got no quad is useless, so it is deleted and the caller sees null.
  if (!sprite->GetQuad()) {
    delete sprite;
    return nullptr;
  }
  sprite->SetTexture(UiSheet(sheetIndex).pTexture);
  sprite->SetUV(uv[0].x, uv[0].y, uv[1].x, uv[1].y, uv[2].x, uv[2].y, uv[3].x, uv[3].y);
  sprite->SetScale(1, 1);
  return sprite;
}

}  // namespace

const UiRect (&UiAtlas)[kUiAtlasCount] = kAtlas.r;
const UiRect (&MsgIconTable)[kMsgIconCount] = kIcons.r;

uint32_t LoadSpriteSheet(SpriteSheet& sheet, const char* archivePath, const char* memberName) {
  if (sheet.pTexture) return 0;
  uint32_t w = 0, h = 0;
  float tw = 0, th = 0;
  if (GetPngSize(archivePath, memberName, &w, &h, &tw, &th) != 0) return plat::kFail;
  sheet.pTexture = EntryTexture(memberName, archivePath);
  if (!sheet.pTexture) return plat::kFail;
  // Written only once the texture is there, so after a failure the next call tries again.
  sheet.size = {w, h, tw, th};
  return 0;
}

void RectCorners(const SheetSize& size, const UiRect& rect, Point2 out[4]) {
  float tw = size.texWidth, th = size.texHeight;
  // A zero texture size yields 0 instead of a division by zero. On a 512-wide texture, x 300 with
  // width 110 gives u from about 0.586 to 0.801.
  auto uv = [&](float x, float y) { return Point2(tw > 0 ? x / tw : 0, th > 0 ? y / th : 0); };
  out[0] = uv(rect.x, rect.y);
  out[1] = uv(rect.x, rect.y + rect.height);
  out[2] = uv(rect.x + rect.width, rect.y);
  out[3] = uv(rect.x + rect.width, rect.y + rect.height);
}

// Arguments are checked before anything is written, so a failure leaves the outputs untouched; out
// needs room for eight floats.
uint32_t GetRectUV(const SpriteSheet& sheet, const UiRect* table, uint32_t count, uint32_t index, float* out,
                   uint32_t* width, uint32_t* height, SpriteFrame* frame) {
  if (!table || !out || index >= count) return plat::kFail;
  Point2 c[4];
  RectCorners(sheet.size, table[index], c);
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = c[i].x;
    out[2 * i + 1] = c[i].y;
  }
  if (width) *width = uint32_t(table[index].width);
  if (height) *height = uint32_t(table[index].height);
  if (frame) {
    frame->pTexture = sheet.pTexture;
    for (int i = 0; i < 4; ++i) frame->uv[i] = c[i];
  }
  return 0;
}

// The range is checked on the entry as given, before the shift to its alternate, which reaches 61
// at most. Each corner pointer may be null.
uint32_t GetAtlasUV(uint32_t entry, Point2* tl, Point2* bl, Point2* tr, Point2* br) {
  if (entry >= kUiAtlasCount) return plat::kFail;
  Point2 c[4];
  RectCorners(UiSheet(kAtlasSheet).size, kAtlas.r[AtlasIndex(entry)], c);
  if (tl) *tl = c[0];
  if (bl) *bl = c[1];
  if (tr) *tr = c[2];
  if (br) *br = c[3];
  return 0;
}

// Needs no AtlasIndex, since an alternate has the size of its normal entry.
uint32_t GetAtlasSize(uint32_t entry, uint32_t* width, uint32_t* height) {
  if (entry >= kUiAtlasCount) return plat::kFail;
  if (width) *width = uint32_t(kAtlas.r[entry].width);
  if (height) *height = uint32_t(kAtlas.r[entry].height);
  return 0;
}

Sprite* CreateAtlasSprite(GraphicsSystem* owner, uint32_t entry, uint32_t centred) {
  if (entry >= kUiAtlasCount) return nullptr;
  Point2 uv[4];
  GetAtlasUV(entry, &uv[0], &uv[1], &uv[2], &uv[3]);
  return SheetSprite(owner, kAtlasSheet, kAtlas.r[entry], uv, centred != 0);
}

Sprite* CreateMsgIconSprite(GraphicsSystem* owner, uint32_t entry, uint32_t centred) {
  if (entry >= kMsgIconCount) return nullptr;
  Point2 uv[4];
  RectCorners(UiSheet(kMsgSheet).size, kIcons.r[entry], uv);
  return SheetSprite(owner, kMsgSheet, kIcons.r[entry], uv, centred == 1);
}

Sprite* CreatePipSprite(GraphicsSystem* owner, uint32_t big) { return CreateMsgIconSprite(owner, big == 1 ? 1 : 0, 0); }

Sprite* CreateMsgFrameSprite(GraphicsSystem* owner, uint32_t frameType) {
  // Frame types 1 and 2 are swapped against the table order: type 1 takes entry 4, the 543 x 132
  // one, and type 2 entry 3.
  static const uint32_t kEntry[3] = {2, 4, 3};
  return frameType < 3 ? CreateMsgIconSprite(owner, kEntry[frameType], 1) : nullptr;
}

Sprite* CreatePageCursorSprite(GraphicsSystem* owner, uint32_t frame) {
  return frame < 6 ? CreateMsgIconSprite(owner, 5 + frame, 1) : nullptr;
}

Sprite* CreateScrollArrowSprite(GraphicsSystem* owner, uint32_t look, uint32_t up) {
  if (look > 2) return nullptr;
  // Look 2 gives entry 15 when up is 1, otherwise entry 18.
  return CreateMsgIconSprite(owner, (up == 1 ? 13 : 16) + look, 1);
}

Sprite* CreateMsgPanelSprite(GraphicsSystem* owner, uint32_t which) {
  return CreateMsgIconSprite(owner, which == 0 ? 11 : 12, 0);
}

// Cannot fail: digits past 10 are drawn blank, so the highest entry asked for is 31. Going through
// GetAtlasUV makes digits follow setting 0.
uint32_t GetDigitUV(uint32_t set, uint32_t digit, Point2* tl, Point2* bl, Point2* tr, Point2* br) {
  if (digit > kDigitBlank) digit = kDigitBlank;
  GetAtlasUV((set == 0 ? 10 : 21) + digit, tl, bl, tr, br);
  return 0;
}

namespace {
uint32_t SetDigit(Sprite* sprite, uint32_t set, uint32_t digit, plat::Texture* texture, bool retexture) {
  if (!sprite) return plat::kFail;
  if (retexture) sprite->SetTexture(texture);
  Point2 c[4];
  GetDigitUV(set, digit, &c[0], &c[1], &c[2], &c[3]);
  return sprite->SetUV(c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y);
}
}  // namespace

// Leading zeros are shown, so 7 reads 007, while 1000 and above blank all three places. Null
// sprites are skipped and textures left alone.
uint32_t SetDigits3(Sprite* const* sprites, uint32_t set, uint32_t value) {
  if (set > 1 || !sprites) return plat::kFail;
  uint32_t d[3] = {kDigitBlank, kDigitBlank, kDigitBlank};
  if (value < 1000) {
    d[0] = value / 100;
    d[1] = value / 10 % 10;
    d[2] = value % 10;
  }
  for (int i = 0; i < 3; ++i)
    if (sprites[i]) SetDigit(sprites[i], set, d[i], nullptr, false);
  return 0;
}

uint32_t SetNumberDigits(Sprite* const* sprites, uint32_t value, uint32_t n, uint32_t set) {
  if (!sprites) return plat::kFail;
  set = set == 1 ? 1 : 0;
  uint32_t places = n > 5 ? 5 : n;
  uint32_t limit = 1;
  for (uint32_t i = 0; i < places; ++i) limit *= 10;
  // A value too wide for its places is blanked, not cut short. More than five places also counts
  // as overflow, and then only the first five sprites are touched.
  bool overflow = n > 5 || value > limit - 1;
  plat::Texture* texture = UiSheet(kAtlasSheet).pTexture;
  uint32_t rest = value;
  for (uint32_t i = 0; i < places; ++i) {
    uint32_t digit = kDigitBlank;
    if (!overflow) {
      // For 42 in three places limit goes 100, 10, 1 and the digits come out 0, 4, 2.
      limit /= 10;
      digit = rest / limit;
      rest %= limit;
    }
    // Unlike SetDigits3, a null sprite ends the call with a failure, the places before it already
    // changed.
    if (plat::Failed(SetDigit(sprites[i], set, digit, texture, true))) return plat::kFail;
  }
  return 0;
}

uint32_t PlaceDigits(Sprite* const* sprites, float x, float y, float z, uint32_t n) {
  if (!sprites || n > 5) return plat::kFail;
  for (uint32_t k = 0; k < n; ++k) {
    if (!sprites[k]) return plat::kFail;
    // The step equals the digit cell's width, so neighbours touch without a gap.
    sprites[k]->SetPosition(x + 9.0f * float(k), y, z);
  }
  return 0;
}
