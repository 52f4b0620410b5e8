// The battle screen's numbered pieces as data: the frame table (which part
// of which HUD texture each picture is), the layout of the 182 HUD sprites
// and the 13 command buttons. The HUD builds from it and the core reads the
// stance buttons' rectangles from the same rows; nothing here draws.
#pragma once
#include <cstdint>

namespace battle {

constexpr uint32_t kHudTextureCount = 20;
constexpr uint32_t kFrameCount = 155;
constexpr uint32_t kHudSpriteCount = 182;
constexpr uint32_t kCommandButtonCount = 13;
constexpr uint32_t kBillboardCount = 41;
constexpr uint32_t kModelCount = 17;

// One picture: its HUD texture slot, texture coordinates as fractions of
// the power-of-two texture (left > right or top > bottom mirrors it), its
// pixel size and the power-of-two size it needs.
struct BattleFrame {
  uint32_t texture;
  float left, top, right, bottom;
  float width, height;
  float texWidth, texHeight;
};
const BattleFrame& GetBattleFrame(uint32_t frame);  // frame 0 for any number past the table

// Where a HUD sprite stands (its depth is z + 0.2), its size and centre,
// and what it first shows.
struct HudSpriteLayout {
  float x, y, z;
  float width, height, centreX, centreY;
  uint32_t frame;
  uint32_t colour;
};
const HudSpriteLayout& GetHudSpriteLayout(uint32_t sprite);  // sprite 0 past the roster

struct CommandButtonLayout {
  float x, y, z;
  float width, height;
  uint32_t looks[3];  // normal, lit, pressed
};
const CommandButtonLayout& GetCommandButtonLayout(uint32_t button);

// HUD sprites and buttons by role.
enum : uint32_t {
  kSpriteCursor = 2, kSpriteRulerPointerV = 3, kSpriteRulerPointerH = 4, kSpriteRulerH = 5, kSpriteRulerV = 6,
  kSpriteRulerLabelsH = 7, kSpriteRulerLabelsV = 16, kSpriteRadar = 25, kSpriteOwnBlips = 26, kSpriteEnemyBlips = 32,
  kSpriteFacilityMark = 38, kSpriteClockLabel = 39, kSpriteClockTotal = 40, kSpriteClockTens = 41,
  kSpriteClockDigits = 44, kSpriteInfoLeft = 49, kSpriteInfoRight = 50, kSpriteCommandLeft = 59,
  kSpriteCommandTitle = 61, kSpriteArmsWindow = 62, kSpriteSlideLabel = 63, kSpriteArmsCount = 64,
  kSpriteArmsAvailable = 68, kSpriteExchangeWindow = 72, kSpriteStanceButtons = 157, kSpriteStanceCursor = 162,
  kSpriteDamageDigits = 163, kSpriteHoldSign = 181,
};
enum : uint32_t {
  kButtonMove = 0, kButtonArms = 1, kButtonOrganize = 2, kButtonLaunch = 3, kButtonCancel = 4, kButtonMore = 5,
  kButtonLess = 6,
};
enum : uint32_t { kFrameSmallDigits = 11, kFrameLargeDigits = 29, kFrameEmblems = 39 };

// The stance buttons of the exchange view (stance 4 withdraws): left, top,
// right, bottom in screen pixels, from their sprites' rows.
void GetStanceRect(uint32_t stance, int32_t rect[4]);

}  // namespace battle
