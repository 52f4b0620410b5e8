// Quoted keys in message texts (“プレイヤー”, “プレイヤー艦”, a character's
// ship or unit) replaced by the campaign's current names, and the
// blanking of the small annotation line above a replaced key, which was
// written for the key's width.
//
// Texts are Shift-JIS and changed in place inside a buffer of capacity
// bytes (terminator included); a result that would not fit is cut on a
// character boundary.
#pragma once
#include <cstdint>

struct PlaceholderKey {
  const char* key;  // UTF-8 here; compared in CP932
  uint8_t chara;    // 1 = the current character
  uint8_t kind;     // 0 ship name, 1 unit name, 2 character name
};
constexpr uint32_t kPlaceholderKeys = 13;
constexpr uint8_t kPlaceholderCurrentChara = 1;
const PlaceholderKey& PlaceholderKeyRow(uint32_t row);  // row 0 for a bad row
// The key of a row in CP932 (stable pointer).
const char* PlaceholderKeyText(uint32_t row);

// 0 when the first quoted key of the table was replaced (its byte
// position, the key's length and the name's length written out, each
// pointer optional); E_FAIL for a null text or no key of the table.
uint32_t ReplacePlaceholder(char* text, uint32_t capacity, uint32_t* pos, uint32_t* keyLen, uint32_t* nameLen);
// The annotation under a replaced main line: its first 2 pos bytes, then
// nameLen full-width spaces, then its bytes from 2 (pos + keyLen) on
// (padded with full-width spaces when shorter). E_FAIL for a null or
// empty text.
uint32_t MaskPlaceholder(char* text, uint32_t capacity, uint32_t pos, uint32_t keyLen, uint32_t nameLen);
// The first “プレイヤキャラクタ” becomes the player's name; E_FAIL for null.
uint32_t ReplacePlayerMarker(char* text, uint32_t capacity);
