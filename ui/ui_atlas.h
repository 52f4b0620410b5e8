// The interface atlas on sprite sheet 1 ("sys\\sst&stg.png"), the message
// icons on sheet 0 ("sys\\msg.png"), the 9 x 12 digit rows, and the helper
// that turns a rectangle of any sheet into texture coordinates.
#pragma once
#include <cstdint>

#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/sprite.h"

// A picture on a sheet: its texture and the texture coordinates of its
// corners, top-left, bottom-left, top-right, bottom-right.
struct SpriteFrame {
  plat::Texture* pTexture = nullptr;
  Point2 uv[4];
};

// A rectangle of a sheet in pixels.
struct UiRect {
  float width, height, x, y;
};

constexpr uint32_t kUiAtlasCount = 74;
constexpr uint32_t kMsgIconCount = 19;
constexpr uint32_t kAtlasSheet = 1;
constexpr uint32_t kMsgSheet = 0;
// Entries 2 to 31 have alternates 30 further on, used under setting 0.
constexpr uint32_t kAtlasAltFirst = 2, kAtlasAltLast = 31, kAtlasAltShift = 30;
constexpr uint32_t kDigitBlank = 10;

extern const UiRect (&UiAtlas)[kUiAtlasCount];
extern const UiRect (&MsgIconTable)[kMsgIconCount];

// The four corners of rect on a sheet (pixels over the power-of-two
// texture size; a sheet without a size gives zeros).
void RectCorners(const SheetSize& size, const UiRect& rect, Point2 out[4]);
// A sheet from an archive member, once: a sheet with a texture is kept as
// it is. Fails, leaving the sheet empty, when the picture's size or its
// texture cannot be had.
uint32_t LoadSpriteSheet(SpriteSheet& sheet, const char* archivePath, const char* memberName);

// Rectangle index of a caller's table of count rectangles: out receives
// the four pairs (u0 v0 u1 v1 u2 v2 u3 v3); width, height and frame are
// optional.
uint32_t GetRectUV(const SpriteSheet& sheet, const UiRect* table, uint32_t count, uint32_t index, float* out,
                   uint32_t* width, uint32_t* height, SpriteFrame* frame);

uint32_t GetAtlasUV(uint32_t entry, Point2* tl, Point2* bl, Point2* tr, Point2* br);
uint32_t GetAtlasSize(uint32_t entry, uint32_t* width, uint32_t* height);
// Hidden sprites borrowing the sheet's texture; null for an entry out of range.
Sprite* CreateAtlasSprite(GraphicsSystem* owner, uint32_t entry, uint32_t centred);
Sprite* CreateMsgIconSprite(GraphicsSystem* owner, uint32_t entry, uint32_t centred);
Sprite* CreatePipSprite(GraphicsSystem* owner, uint32_t big);
Sprite* CreateMsgFrameSprite(GraphicsSystem* owner, uint32_t frameType);
Sprite* CreatePageCursorSprite(GraphicsSystem* owner, uint32_t frame);
Sprite* CreateScrollArrowSprite(GraphicsSystem* owner, uint32_t look, uint32_t up);
Sprite* CreateMsgPanelSprite(GraphicsSystem* owner, uint32_t which);

uint32_t GetDigitUV(uint32_t set, uint32_t digit, Point2* tl, Point2* bl, Point2* tr, Point2* br);
uint32_t SetDigits3(Sprite* const* sprites, uint32_t set, uint32_t value);
uint32_t SetNumberDigits(Sprite* const* sprites, uint32_t value, uint32_t n, uint32_t set);
uint32_t PlaceDigits(Sprite* const* sprites, float x, float y, float z, uint32_t n);
