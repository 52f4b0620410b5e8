// What the rows of each kind of list show: the save-slot and clan records
// their owners hand in, the item texts, and the clan sheets every clan list
// borrows. The builders and painters themselves are ListWindow's.
#pragma once
#include <cstdint>

#include "engine/input.h"
#include "engine/sprite.h"

constexpr uint32_t kSlotTextSize = 25;

// One save slot as the save/load panel shows it.
struct SlotInfo {
  uint32_t loadMode;  // 1 when the panel offers the slots for loading
  uint32_t used;
  int32_t resultIndex;  // emblem 0..6 of a completed campaign, -1 none
  char name[kSlotTextSize];
  char operation[kSlotTextSize];
  char date[kSlotTextSize];
  char progress[kSlotTextSize];
};

// The registration screen puts a clan's (stat B, stat A, funds) here.
struct ClanListRow {
  uint16_t first, second, third;
};

constexpr uint32_t kItemTextCount = 32;
constexpr uint32_t kItemTextLine = 256;
// The item's name; its two description lines follow at 256-byte steps.
// Null for 32 and above.
const char* GetItemText(uint32_t item);
// Column and row of the item's 64 x 64 icon cell; false beyond item 31.
bool GetItemIconCell(uint32_t item, uint32_t* column, uint32_t* row);

// The strip sheet (three 465 x 64 strips: normal, alternate, highlight)
// and the picture sheet (64 x 64 clan cells, eight to a row) shared by
// every clan list. Null leaves a sheet empty.
void SetClanListSheets(const SpriteSheet* strips, const SpriteSheet* pictures);
const SpriteSheet& ClanStripSheet();
const SpriteSheet& ClanPictureSheet();

// Sprite parts of list rows. A hidden sprite of w x h with the given
// texture (or none) and corners; null when it cannot be made.
class Sprite;
class GraphicsSystem;
Sprite* MakeListSprite(GraphicsSystem* owner, float w, float h, bool centred, plat::Texture* texture,
                       const Point2 uv[4]);
// Show or hide only when the flag differs; null does nothing.
void ShowPart(Sprite* sprite, uint32_t flag);
void PlacePart(Sprite* sprite, float x, float y, float z);
