// The registration screen's rules, apart from its pictures: what
// registering writes into the campaign, the custom clan's point transfers
// while an arrow is held, and where the arrow keys put the cursor.
#pragma once
#include <cstdint>

#include "frontend/clan_table.h"

struct GameData;

// Writes the registered clan and commander into the campaign: rec is the
// player's own working record for clan 28, else the clan's row. The
// other characters' Morale and affection (2..39) are scaled by the
// clan's factors and kept in 0..99. With fromCompleted one item 31 is
// added (through the campaign data access, so gd must be that data).
void CommitRegistration(GameData& gd, uint32_t clan, const ClanRecord& rec, const char* playerName,
                        uint32_t fromCompleted);

// The custom clan's arrows, in the order Space up, Space down, Operation
// up, Operation down.
enum : uint32_t { kArrowSpaceUp = 0, kArrowSpaceDown = 1, kArrowOperationUp = 2, kArrowOperationDown = 3 };
constexpr uint32_t kClanArrows = 4;
// One frame of transfers for the arrows' hold counts (0 not held, 1 the
// first counted frame): between funds and Space or Operation, never below
// 0, the sum kept. The number of clicks due this frame (a click every
// sixth stepped move, counted across calls) is returned.
uint32_t StepClanPoints(ClanRecord& edit, const uint32_t hold[kClanArrows]);
// The step a hold count moves (0, 1, 4 or 8; h = 1 moves 1 too).
uint32_t ClanPointStep(uint32_t hold);
// The click counter shared by every editor (tests start it at 0).
void ResetClanPointsCounter();

// Where an arrow key or Enter sends the cursor on the main screen.
enum class RegTarget : uint8_t { None, Register, Back, Custom, ClanCentre, Keyboard, OpenList };
enum : int32_t { kRegButtonRegister = 0, kRegButtonBack = 1, kRegButtonCustom = 2 };
struct RegMoveInput {
  int32_t hovered = -1;     // main button under the cursor, -1 none
  bool backEnabled = true;
  bool onKey = false;       // the keyboard reports the cursor on a key
  bool upFromTopRow = false;
  bool inClanArea = false;
  bool decision = false;    // Enter, keypad Enter or the left button pressed
  bool backward = false;    // Left or Up triggered
  bool forward = false;     // Right or Down triggered
  bool arrowPressed = false;  // an arrow key newly pressed (not repeated)
  bool inKeyboard = false;  // the cursor inside the keyboard's area
};
RegTarget RegistrationMove(const RegMoveInput& in);

// The custom clan editor's ring: OK, Back, Large picture, Small picture,
// Space up, Space down, Operation up, Operation down, then the keyboard.
// Buttons are numbered as the editor's table (OK 0, Back 1, Small 2,
// Large 3, the arrows 4..7); the result is a button, kEditorToKeyboard,
// or -1 for no move.
enum : int32_t {
  kEditorOk = 0, kEditorBack = 1, kEditorSmall = 2, kEditorLarge = 3,
  kEditorSpaceUp = 4, kEditorSpaceDown = 5, kEditorOperationUp = 6, kEditorOperationDown = 7,
  kEditorButtons = 8, kEditorToKeyboard = 8,
};
int32_t EditorRingMove(int32_t hovered, bool forward, bool backward);
