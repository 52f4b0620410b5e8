/*
 * Turns plain values into campaign data, point transfers and cursor targets, without drawing or
 * reading input. CommitRegistration overwrites the clan fields but scales the characters in place,
 * so a second call on the same campaign would scale them twice. StepClanPoints is meant for one
 * call a frame and gets each arrow's amount from ClanPointStep. The click counter is the one value
 * kept between calls.
 */
#include "frontend/registration_rules.h"

#include <cstring>

#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"

namespace {

constexpr uint32_t kCompletedBonusItem = 31;
constexpr uint32_t kFirstScaledChara = 2;
constexpr int32_t kMaxStat = 99;

// Kept in 0..99 as every other writer keeps these bytes.
uint8_t Scaled(uint8_t value, float factor) {
  // The fraction is dropped and the limits come before the narrowing: 33 at 1.5 gives 49, and 80
  // at 1.5 gives 120, kept as 99.
  int32_t v = int32_t(double(value) * double(factor));
  if (v < 0) v = 0;
  if (v > kMaxStat) v = kMaxStat;
  return uint8_t(v);
}

void CopyPath(char (&to)[kPathSize], const char* from) {
  // Clearing the whole field first leaves no tail of a longer old path, and copying at most size -
  // 1 bytes keeps the final zero.
  std::memset(to, 0, sizeof to);
  std::memcpy(to, from, strnlen(from, sizeof to - 1));
}

uint8_t g_clickCounter = 0;

}  // namespace

void CommitRegistration(GameData& gd, uint32_t clan, const ClanRecord& rec, const char* playerName,
                        uint32_t fromCompleted) {
  if (clan == kOwnClan) {
    gd.smallPictureImported = rec.smallPicture[0] ? 1 : 0;
    gd.largePictureImported = rec.largePicture[0] ? 1 : 0;
    CopyPath(gd.smallPicturePath, rec.smallPicture);
    CopyPath(gd.largePicturePath, rec.largePicture);
  } else {
    gd.smallPictureImported = 0;
    gd.largePictureImported = 0;
    CopyPath(gd.smallPicturePath, "");
    CopyPath(gd.largePicturePath, "");
  }
  gd.clan = clan;
  gd.funds = int32_t(rec.funds);
  gd.buyPriceFactor = rec.buyFactor;
  gd.affectionFactor = rec.affectionFactor;
  gd.moraleFactor = rec.moraleFactor;
  CharaWork& me = gd.chara[0];
  me.space = rec.space;
  me.operation = rec.operation;
  me.morale = rec.morale;
  std::memset(me.name, 0, sizeof me.name);
  if (playerName) std::memcpy(me.name, playerName, strnlen(playerName, sizeof me.name - 1));
  // Starts at 2, so the commander (0) and character 1 keep their values unscaled.
  for (uint32_t c = kFirstScaledChara; c < kPlayerCharaCount; ++c) {
    gd.chara[c].morale = Scaled(gd.chara[c].morale, rec.moraleFactor);
    gd.chara[c].affection = Scaled(gd.chara[c].affection, rec.affectionFactor);
  }
  if (fromCompleted) (void)AddItem(kCompletedBonusItem, kPlayerTrade);
}

uint32_t ClanPointStep(uint32_t hold) {
  // A tap moves one point, holds of 2 to 30 move nothing, 31 to 120 move 1 a frame, 121 to 140
  // move 4, and from 141 on 8. The larger limits must be tested first.
  if (hold == 1) return 1;
  if (hold >= 141) return 8;
  if (hold >= 121) return 4;
  if (hold >= 31) return 1;
  return 0;
}

void ResetClanPointsCounter() { g_clickCounter = 0; }

uint32_t StepClanPoints(ClanRecord& edit, const uint32_t hold[kClanArrows]) {
  uint16_t* const source[kClanArrows] = {&edit.funds, &edit.space, &edit.funds, &edit.operation};
  uint16_t* const target[kClanArrows] = {&edit.space, &edit.funds, &edit.operation, &edit.funds};
  uint32_t clicks = 0;
  for (uint32_t a = 0; a < kClanArrows; ++a) {
    const uint32_t h = hold[a];
    const uint32_t step = ClanPointStep(h);
    if (step == 0 || *source[a] == 0) continue;
    // Only what the source still has is moved: with 5 funds left and a step of 8, 5 go over and
    // the sum stays the same.
    const uint16_t move = uint16_t(step < *source[a] ? step : *source[a]);
    *source[a] = uint16_t(*source[a] - move);
    *target[a] = uint16_t(*target[a] + move);
    if (h == 1) continue;  // the first frame of a press is silent
    // The sixth counted move gives the click: from a counter of 0, a hold clicks at count 36, then
    // at 42.
    if (++g_clickCounter > 5) {
      ++clicks;
      g_clickCounter = 0;
    }
  }
  return clicks;
}

RegTarget RegistrationMove(const RegMoveInput& in) {
  // A hovered button decides alone. Below it the order matters: a key, then the keyboard's top
  // row, then the clan area, and last a bare arrow press.
  switch (in.hovered) {
    case kRegButtonRegister:
      if (in.forward) return in.backEnabled ? RegTarget::Back : RegTarget::ClanCentre;
      return RegTarget::None;
    case kRegButtonBack:
      if (in.backward) return RegTarget::Register;
      if (in.forward) return RegTarget::ClanCentre;
      return RegTarget::None;
    case kRegButtonCustom:
      if (in.backward) return RegTarget::ClanCentre;
      if (in.forward) return RegTarget::Keyboard;
      return RegTarget::None;
    default:
      break;
  }
  if (in.onKey) return RegTarget::None;
  if (in.upFromTopRow) return RegTarget::Custom;
  if (in.inClanArea) {
    if (in.decision) return RegTarget::OpenList;
    if (in.backward) return in.backEnabled ? RegTarget::Back : RegTarget::Register;
    if (in.forward) return RegTarget::Custom;
    return RegTarget::None;
  }
  if (in.arrowPressed) return in.inKeyboard ? RegTarget::Keyboard : RegTarget::ClanCentre;
  return RegTarget::None;
}

int32_t EditorRingMove(int32_t hovered, bool forward, bool backward) {
  static constexpr int32_t kRing[] = {kEditorOk,      kEditorBack,      kEditorLarge,       kEditorSmall,
                                      kEditorSpaceUp, kEditorSpaceDown, kEditorOperationUp, kEditorOperationDown,
                                      kEditorToKeyboard};
  int32_t at = -1;
  // Searches the first eight entries and not the keyboard's, so at + 1 stays inside the table.
  // Forward from the last arrow gives kEditorToKeyboard; backward from OK gives -1.
  for (int32_t i = 0; i < kEditorButtons; ++i)
    if (kRing[i] == hovered) at = i;
  if (at < 0) return -1;
  if (forward) return kRing[at + 1];
  if (backward) return at > 0 ? kRing[at - 1] : -1;
  return -1;
}
