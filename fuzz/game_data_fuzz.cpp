// A GameData from the fuzzer (as a save slot would give it) read through
// every access function, for every index one past each table and both
// sides, then changed through the adjusters, items, partners and story
// counters. Input: a mode byte, then either the record's first bytes
// (mode bit 0 clear) or patches of (u24 offset, u8 length, bytes) laid
// on a record of zeros (mode bit 1 clear) or of 0xFF bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/game_data_input.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"

namespace {

// Traps when no zero byte lies within the first cap bytes. With a cap of 33, 32 characters and
// their zero pass, while 33 non-zero bytes trap. A null pointer passes, so a getter may return
// null for an index it refuses.
void Text(const char* s, size_t cap) {
  if (s && strnlen(s, cap) >= cap) __builtin_trap();
}

// Most results are dropped: the calls themselves are the test, and traps cover only text
// termination and list counts. Side 2 and the <= bounds feed the getters arguments outside the
// tables.
void ReadEverything(GameData& d) {
  for (uint32_t side : {0u, 1u, 2u}) {
    for (uint32_t i = 0; i <= kCharaCount; ++i) {
      GetCharaWork(i, side);
      // The lookup's result goes straight into the reverse lookup, including whatever it returns
      // for the index past the end.
      CharaWorkToIndex(GetCharaWork(i, side), side);
      FindShipIndexOfChara(i, side);
      GetShipOfChara(i, side);
      LookupShipOfChara(i, side);
      GetUnitIndexOfChara(i, side);
      GetUnitOfChara(i, side);
      GetShipClassOfChara(i, side);
      Text(GetUnitNameOfChara(i, side), kNameSize);
    }
    for (uint32_t i = 0; i <= kEnemyShipCount; ++i) {
      ShipData* s = GetShipData(i, side);
      ShipDataToIndex(s, side);
      GetCaptainIndex(i, side);
      GetCaptainOfShipIndex(i, side);
      GetCaptainOfShip(s, side);
      GetCaptainIndexOfShip(s, side);
      GetUnitIndexOfShip(i, side);
      GetUnitOfShip(i, side);
      if (s) Text(s->name, kNameSize), IsSavedPicturePath(s->picturePath, kPathSize);
    }
    for (uint32_t i = 0; i <= kEnemyUnitCount; ++i) {
      UnitRecord* u = GetUnitRecord(i, side);
      UnitRecordToIndex(u, side);
      if (u) Text(u->name, kNameSize), IsSavedPicturePath(u->badgePath, kPathSize);
    }
  }
  for (uint32_t i = 0; i <= kFacilityCount; ++i) FacilityRecordToIndex(GetFacilityRecord(i));
  for (uint32_t i = 0; i <= kCharaCount; ++i) {
    Text(GetCharaName(i), kNameSize);
    IsCharaPresent(i);
    IsCurrentPartner(i);
    IsFormerPartner(i);
    CharaIndexToCode(i);
    for (uint32_t j = 0; j <= kCharaCount; j += 7) AreCharasTogether(i, j);
  }
  // The counter is wider than the 16-bit code, which could never reach 0x10000 and end the loop.
  // Steps of 97 try 676 codes, the last being 65475.
  for (uint32_t code = 0; code < 0x10000; code += 97) CharaCodeToIndex(uint16_t(code));
  FindCurrentPartner();
  PickPartnerCandidate();
  GetLostCharaCount();
  GetCurrentChara();
  // Each array has exactly the maximum its getter may report, so a larger count means entries
  // beyond the array.
  uint8_t charas[kMaxAvailableCharas], partners[kMaxAvailablePartners], ships[kMaxAvailableShips];
  if (GetAvailableCharas(charas) > kMaxAvailableCharas) __builtin_trap();
  if (GetAvailablePartnerCharas(partners) > kMaxAvailablePartners) __builtin_trap();
  for (uint32_t category = 0; category < 6; ++category)
    if (GetAvailableShips(category, ships) > kMaxAvailableShips) __builtin_trap();
  for (uint32_t a = 0; a <= kEventArrayCount; ++a)
    for (uint32_t e = 0; e <= 45; ++e) GetEventCounter(a, e), TestEventCounter(a, e);
  for (uint32_t c = 0; c <= kClanCount; ++c) {
    Text(GetClanName(c), 256);
    for (uint32_t line = 0; line < 4; ++line) Text(GetClanDescription(c, line), 33);
  }
  for (uint32_t e = 0; e < 300; e += 13) Text(EpithetText(e), 256);
  Text(GetEpithetText(), 256);
  for (uint32_t i = 0; i <= kReservedNameCount; ++i) Text(ReservedName(i), 256);
  Text(d.clanName, kNameSize);
  IsNameInUse(d.clanName, nullptr);
  IsNameInUse(d.chara[0].name, d.chara[0].name);
  IsSavedPicturePath(d.smallPicturePath, kPathSize);
  IsSavedPicturePath(d.largePicturePath, kPathSize);
  uint32_t seen[kGalleryCount], count = 0;
  GetSeenPictures(seen, &count);
  if (count > kGalleryCount) __builtin_trap();
  uint32_t items[256];
  if (ExpandItemCounts(d.items, items, 256) > 256) __builtin_trap();
}

void ChangeEverything(GameData& d) {
  for (uint32_t i = 0; i <= kCharaCount; i += 3) {
    AdjustCharaStats(i, 100, -100, 7, -7);
    JoinChara(i);
    // As i moves in threes, its low bit alternates: 0, 3, 6 pass 0, 1, 0.
    SetPartner(i, i & 1);
    ClearFormerPartner(i);
    SetCurrentChara(i);
  }
  EndPartnershipIfLow();
  for (uint32_t i = 0; i <= kOwnShipCount; i += 5) AdjustShipValues(i, 1000, -1000, 3);
  // The cast keeps the comparison signed; against an unsigned bound, -2 would become 4294967294
  // and the loop would never run.
  for (int32_t trade = -2; trade <= int32_t(kMerchantCount); ++trade)
    for (uint32_t item = 0; item <= kItemKinds; item += 3) AddItem(item, trade), RemoveItem(item, trade, item & 1);
  for (uint32_t a = 0; a <= kEventArrayCount; ++a)
    for (uint32_t e = 0; e <= 45; e += 4) IncEventCounter(a, e), ClearEventCounter(a, e + 1);
  MarkPictureSeen(d.smallPicturePath);
  MarkPictureSeen("pict\\cg01.png");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Kept between runs; any non-empty input overwrites the whole record, so no earlier state
  // carries over.
  static std::unique_ptr<GameData> d(new GameData);
  if (size == 0) return 0;
  (void)fuzz::GameDataFromInput(data, size, *d);
  // Must precede the reads, since raw input can fill a name field without a zero and Text would
  // trap on it.
  TerminateGameDataTexts(*d);
  BindGameData(d.get());
  ReadEverything(*d);
  ChangeEverything(*d);
  // The second pass checks that the changes left texts terminated and list counts within bounds.
  ReadEverything(*d);
  BindGameData(nullptr);
  return 0;
}
