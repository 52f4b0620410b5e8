// Three small slide objects that bring controls in and out with the same
// 250 ms linear tween, ended at once by a decision key: the side menu
// (header and up to four buttons at the top-left corner), a group of
// sprites, paired sprites and buttons, and a bare two-value timer. None of
// them owns what it moves; the owner makes, steps, draws and destroys it.
#pragma once
#include <cstdint>
#include <initializer_list>

class Button;
class Sprite;

constexpr uint32_t kSlideMs = 250;
constexpr uint32_t kSlideMenuPlaces = 4;
constexpr float kSlideMenuHeaderOutX = -127, kSlideMenuHeaderInX = 0;
constexpr float kSlideMenuButtonOutX = -78, kSlideMenuButtonInX = 49;
constexpr float kSlideMenuButtonY0 = 61.5f, kSlideMenuButtonStep = 41;

struct SlideMenuDesc {
  Sprite* pHeader = nullptr;
  Sprite* pAltHeader = nullptr;          // null when there is none
  Button* pButtons[kSlideMenuPlaces] = {};  // null for an empty place
  uint32_t count = 0;                     // the owners' own count; the menu walks all places
};

struct SlideMenu {
  uint32_t animating = 0;
  uint32_t shown = 0;
  uint32_t start = 0;
  uint32_t duration = kSlideMs;
  SlideMenuDesc desc;
  float depth = 0;
};

// The places of one member of a group.
struct SlidePos {
  float outX, outY, inX, inY, z;
};

struct SlideGroupDesc {
  Sprite* const* pSprites = nullptr;
  Sprite* const* pPairA = nullptr;  // variant shown while setting 0 is 0
  Sprite* const* pPairB = nullptr;  // variant shown while setting 0 is 1
  Button* const* pButtons = nullptr;
  const SlidePos* pSpritePos = nullptr;
  const SlidePos* pPairPos = nullptr;
  const SlidePos* pButtonPos = nullptr;
  uint32_t spriteCount = 0, pairCount = 0, buttonCount = 0;
};

struct SlideGroup {
  uint32_t animating = 0;
  uint32_t direction = 1;  // 1 in, 0 out
  uint32_t start = 0;
  uint32_t duration = kSlideMs;
  float dx = 0, dy = 0;
  Sprite** pSprites = nullptr;
  Sprite** pPairA = nullptr;
  Sprite** pPairB = nullptr;
  Button** pButtons = nullptr;
  SlidePos* pSpritePos = nullptr;
  SlidePos* pPairPos = nullptr;
  SlidePos* pButtonPos = nullptr;
  uint32_t spriteCount = 0, pairCount = 0, buttonCount = 0;
};

// An offset growing linearly from (0, 0) to (dx, dy).
struct SlideTimer {
  uint32_t running = 0;
  uint32_t start = 0;
  uint32_t duration = 0;
  float dx = 0, dy = 0;
};

// Start times of 0 mean "now"; owners that move several widgets in step
// read the clock once and pass the same value to each.

// Null for a null description, a busy button, or no memory. The menu
// starts out and still; its owner frees it with DestroySlideMenu (or delete).
SlideMenu* CreateSlideMenu(const SlideMenuDesc* desc, float depth);
// The description of a side menu: its header, the header's variant for the
// other look (or null), and its buttons in the first places; extra
// buttons beyond the places are left out.
SlideMenuDesc SlideMenuOf(Sprite* header, Sprite* altHeader, std::initializer_list<Button*> buttons);
void DestroySlideMenu(SlideMenu* menu);
uint32_t ToggleSlideMenu(SlideMenu* menu, uint32_t start);
uint32_t AnimateSlideMenu(SlideMenu* menu, uint32_t keepBusy);
uint32_t ReplaceSlideMenuButtons(SlideMenu* menu, const SlideMenuDesc* desc, uint32_t activate);

// Null for a null description, arrays missing for a non-zero count, a
// null entry, a busy button, or no memory. The group copies the arrays.
SlideGroup* CreateSlideGroup(const SlideGroupDesc* desc);
void DestroySlideGroup(SlideGroup* group);
uint32_t ToggleSlideGroup(SlideGroup* group, uint32_t direction, float dx, float dy, uint32_t start);
uint32_t AnimateSlideGroup(SlideGroup* group);

void StartSlideTimer(SlideTimer* timer, float dx, float dy, uint32_t start, uint32_t duration);
// The running flag after this step; the offset where a pointer is given.
uint32_t StepSlideTimer(SlideTimer* timer, float* x, float* y);
