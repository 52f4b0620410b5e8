/*
 * Runs an on-screen keyboard with two kana pages, a full-width Latin page and a page of special
 * glyphs, and edits a Shift-JIS text of at most 12 characters. FrameMove drives it: a state
 * machine slides the frame in, takes input, glides between pages and slides out again, after which
 * the frame, caret and keys are placed and stepped. One index links a key's table entry, screen
 * position and button, so these must stay in the same order. Each typed character also keeps a
 * record of its page and key, which the voiced-mark keys use to find its other forms.
 */
#include "ui/soft_keyboard.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/input.h"
#include "engine/nq_diag.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/sjis.h"
#include "ui/button.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

namespace {

// ---- Key tables ----

constexpr uint16_t kLowLineGlyph = 65;

// 85 entries fit the Latin page, the longest one; the shorter pages leave zeros behind their last
// key.
struct Tables {
  SoftKeyEntry page[kSoftKeyPages][85] = {};
};

// Shift-JIS code of one UTF-8 character; 0 when it is not one two-byte
// character in CP932.
uint16_t CodeOf(const std::string& utf8) {
  // A conversion that gives one byte, nothing or several characters becomes 0, which the editing
  // functions refuse to type.
  std::string s = plat::Utf8ToCp932(utf8);
  if (s.size() != 2 || !plat::IsSjisLead(uint8_t(s[0]))) return 0;
  return uint16_t(uint8_t(s[0]) << 8 | uint8_t(s[1]));
}

// Splits a UTF-8 text into its characters' codes.
void Codes(const char* utf8, uint16_t* out, uint32_t max, uint32_t* n) {
  *n = 0;
  for (const char* p = utf8; *p && *n < max;) {
    size_t len = 1;
    uint8_t c = uint8_t(*p);
    // The lead byte alone tells the character's length in UTF-8: 0xE3, the start of a kana, gives
    // 3.
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    size_t avail = std::strlen(p);
    // A character cut off by the end of the string is shortened, so the pointer cannot step past
    // the terminator.
    if (len > avail) len = avail;
    out[(*n)++] = CodeOf(std::string(p, len));
    p += len;
  }
}

// Lays out one kana page: keys 0 to 35 follow the glyph numbers, 36 to 47 bring their own, 48 to
// 54 are punctuation and marks, 55 to 63 small kana and 64 the low line. The navigation and the
// position formula depend on these indices.
void FillKana(SoftKeyEntry* t, const char* first36, uint16_t firstGlyph, const char* const* nextChars,
              const uint16_t* nextGlyphs, const char* small, uint16_t smallGlyph) {
  uint16_t codes[40];
  uint32_t n = 0;
  Codes(first36, codes, 36, &n);
  for (uint32_t k = 0; k < 36; ++k) t[k] = {k < n ? codes[k] : uint16_t(0), uint16_t(firstGlyph + k), 0, 0};
  // These glyphs are not in key order, hence the separate list: on the hiragana page key 36 uses
  // glyph 45, while key 37 uses 37.
  for (uint32_t k = 0; k < 12; ++k) t[36 + k] = {CodeOf(nextChars[k]), nextGlyphs[k], 0, 0};
  const uint16_t comma = CodeOf("、"), stop = CodeOf("。");
  t[48] = {comma, 58, 0, 0};
  t[49] = {stop, 59, 0, 0};
  t[50] = {kSoftKeyVoicedMark, 60, 0, 0};
  t[51] = {kSoftKeySemiVoicedMark, 61, 0, 0};
  t[52] = {CodeOf("ー"), 62, 0, 0};
  t[53] = {comma, 58, 0, 0};  // never shown
  t[54] = {stop, 59, 0, 0};
  Codes(small, codes, 9, &n);
  for (uint32_t k = 0; k < 9; ++k) t[55 + k] = {k < n ? codes[k] : uint16_t(0), uint16_t(smallGlyph + k), 0, 0};
  t[64] = {CodeOf("＿"), kLowLineGlyph, 0, 0};
  // The k, s and t rows take the voiced mark; the h row both marks.
  for (uint32_t k = 5; k <= 19; ++k) t[k].voiced = uint16_t(t[k].code + 1);
  // Shift-JIS puts the plain, voiced and semi-voiced kana of this row side by side: 0x82CD, 0x82CE
  // and 0x82CF for the first one. Adding 1 or 2 is therefore enough, without a second table.
  for (uint32_t k = 25; k <= 29; ++k) {
    t[k].voiced = uint16_t(t[k].code + 1);
    t[k].semiVoiced = uint16_t(t[k].code + 2);
  }
}

Tables BuildTables() {
  Tables tb;
  static const char* const kHiraNext[12] = {"ゐ", "ゆ", "ゑ", "よ", "ら", "り", "る", "れ", "ろ", "わ", "を", "ん"};
  static const uint16_t kHiraGlyph[12] = {45, 37, 46, 38, 39, 40, 41, 42, 43, 44, 47, 48};
  FillKana(tb.page[0], "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもや", 1, kHiraNext,
           kHiraGlyph, "ぁぃぅぇぉゃゅょっ", 49);
  static const char* const kKataNext[12] = {"ヰ", "ユ", "ヱ", "ヨ", "ラ", "リ", "ル", "レ", "ロ", "ワ", "ヲ", "ン"};
  static const uint16_t kKataGlyph[12] = {145, 137, 146, 138, 139, 140, 141, 142, 143, 144, 147, 148};
  FillKana(tb.page[1], "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤ", 101, kKataNext,
           kKataGlyph, "ァィゥェォャュョッ", 149);
  // Key 2 is the katakana u. Its voiced form is not the next code, so it is set by hand after
  // FillKana.
  tb.page[1][2].voiced = CodeOf("ヴ");

  uint16_t codes[84];
  uint32_t n = 0;
  Codes("ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ"
        "０１２３４５６７８９、．・！”＃＄％＆’（）＝＠＋－＊／；：＜＞",
        codes, 84, &n);
  // The text above holds 52 letters, 10 digits and 22 signs, which fill keys 0 to 83 with glyphs
  // 201 to 284.
  for (uint32_t k = 0; k < 84; ++k) tb.page[2][k] = {k < n ? codes[k] : uint16_t(0), uint16_t(201 + k), 0, 0};
  tb.page[2][84] = {CodeOf("＿"), kLowLineGlyph, 0, 0};

  for (uint32_t k = 0; k < kSoftKeyGlyphCount; ++k)
    tb.page[3][k] = {uint16_t(kSoftKeyGlyphCode + k), uint16_t(301 + k), 0, 0};
  // The low line ends each page and shares one picture, so its glyph breaks the page's own
  // numbering.
  tb.page[3][38] = {CodeOf("＿"), kLowLineGlyph, 0, 0};
  return tb;
}

const Tables& KeyTables() {
  // Built on the first call and kept until the program ends, so pointers into the tables stay
  // valid.
  static const Tables tables = BuildTables();
  return tables;
}

// ---- Pictures ----

constexpr const char* kArchive = "data\\data.vlt";
constexpr const char* kKeyMember = "softkey\\key.png";
constexpr const char* kFrameMember = "softkey\\softkey.png";
constexpr float kKeySize = 36, kKeyZ = 0.455f, kDeleteW = 66;
constexpr uint32_t kCellsPerRow = 28, kCellRows = 9;
// A band is 9 rows of 36, so 324 high: normal pictures start at 0, pressed ones at 324 and lit
// ones at 648.
constexpr float kBandLit = 648, kBandPressed = 324;
// The delete key lies in the ninth row of a band (8 * 36 = 288), from column 18 on (18 * 36 =
// 648).
constexpr float kDeleteSheetX = 648, kDeleteSheetY = 288;

// softkey.png cells: width, height, x, y.
constexpr UiRect kFrameCells[11] = {
    {98, 37, 392, 361}, {24, 24, 490, 361}, {98, 37, 0, 361},   {98, 37, 0, 398},
    {98, 37, 98, 361},  {98, 37, 98, 398},  {98, 37, 196, 361}, {98, 37, 196, 398},
    {98, 37, 294, 361}, {98, 37, 294, 398}, {800, 361, 0, 0},
};
struct FramePlace {
  uint32_t cell;
  float x, y, z;
};
// Order matters: the body first, then a normal and a lit sprite for each tab, then the highlight.
// TabNormalSprite and TabLitSprite compute indices from it, so tab 2 has sprites 5 and 6. The x
// values repeat what TabX gives: 78, 263, 448 and 633.
constexpr FramePlace kFramePlaces[10] = {
    {10, 0, 232, 0.45f},   {2, 78, 254, 0.451f},  {3, 78, 254, 0.451f},  {4, 263, 254, 0.451f},
    {5, 263, 254, 0.451f}, {6, 448, 254, 0.451f}, {7, 448, 254, 0.451f}, {8, 633, 254, 0.451f},
    {9, 633, 254, 0.451f}, {0, 78, 254, 0.452f},
};
constexpr uint32_t kFrameBody = 0, kHighlight = 9;
constexpr float kTabX0 = 78, kTabStep = 185, kTabY = 254;
constexpr uint32_t kCaretCell = 1;
constexpr float kCaretZ = 0.9f;

uint32_t TabNormalSprite(uint32_t t) { return 1 + 2 * t; }
uint32_t TabLitSprite(uint32_t t) { return 2 + 2 * t; }
float TabX(uint32_t t) { return kTabX0 + kTabStep * float(t); }

// The hit area has the 98 by 37 size of a tab's cell.
bool MouseOnTab(uint32_t t) {
  int32_t x = int32_t(TabX(t));
  return NQ_IsMouseInRect(x, int32_t(kTabY), x + 98, int32_t(kTabY) + 37, 1);
}

void SetShown(Sprite* s, bool show) {
  if (s && (s->IsShown() != 0) != show) s->Show(show ? 1 : 0);
}

// Arrow keys steer by moving the mouse itself; a later hover test then finds the key under it. A
// missing button leaves the cursor where it is.
void MoveCursorTo(const Button* b) {
  if (b) NQ_SetMousePos(int32_t(b->m_X), int32_t(b->m_Y), 1);
}

// ---- Text scanning ----

// The text's byte length and the start of its last character, reading at
// most 12 characters and 24 bytes; the character count is returned.
uint32_t Scan(const char* text, size_t* bytes, size_t* lastStart) {
  // Stops at the first limit it meets. A one-byte character followed by a two-byte one gives 2
  // characters, 3 bytes and a last start of 1; an empty text gives 0 for all three.
  const size_t n = plat::BoundedLen(text, kSoftKeyTextBytes - 1);
  size_t i = 0, last = 0;
  uint32_t chars = 0;
  while (i < n && chars < kSoftKeyMaxChars) {
    size_t len = plat::SjisCharLen(text, i, n);
    if (len == 1 && plat::IsSjisLead(uint8_t(text[i]))) break;  // a lead byte without its trail
    // A character that would cross byte 24 is left out whole, not split.
    if (i + len > 2 * kSoftKeyMaxChars) break;
    last = i;
    i += len;
    ++chars;
  }
  if (bytes) *bytes = i;
  if (lastStart) *lastStart = last;
  return chars;
}

// Reads two bytes, so the caller must know that a two-byte character starts at i.
uint16_t CodeAt(const char* text, size_t i) { return uint16_t(uint8_t(text[i]) << 8 | uint8_t(text[i + 1])); }

// Also ends the text after the new character, which needs room for three bytes from at.
void WriteCode(char* text, size_t at, uint16_t code) {
  text[at] = char(code >> 8);
  text[at + 1] = char(code & 0xFF);
  text[at + 2] = 0;
}

bool IsMark(uint16_t code) { return code == kSoftKeyVoicedMark || code == kSoftKeySemiVoicedMark; }

// A lead byte and a trail byte: anything else would leave half a character.
bool IsTwoByteCode(uint16_t code) {
  // Zero fails here too. The tables use 0 for a form that does not exist, so callers can pass such
  // a value on without a test of their own.
  const uint8_t trail = uint8_t(code & 0xFF);
  return plat::IsSjisLead(uint8_t(code >> 8)) && trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
}

}  // namespace

// ---- Tables and places ----

const SoftKeyEntry* GetSoftKeyTable(uint32_t page, uint32_t* count) {
  // Records of characters without a key carry a page outside the range and end up here, which
  // gives the caller a null table.
  if (page >= kSoftKeyPages) {
    if (count) *count = 0;
    return nullptr;
  }
  if (count) *count = kSoftKeyCounts[page];
  return KeyTables().page[page];
}

// Closes the gaps between the number ranges, so the pictures lie in one run: 62 gives cell 61, 65
// gives 62, 101 gives 63, 201 gives 120 and 301 gives 204. A number whose cell lies beyond the
// sheet falls back to cell 0.
uint32_t SoftKeyGlyphCell(uint32_t g) {
  uint32_t c;
  if (g == 65) c = 62;
  else if (g == 66) c = 63;
  else if (g < 100) c = g ? g - 1 : 0;
  else if (g < 200) c = g - 38;
  else if (g < 300) c = g - 81;
  else c = g - 97;
  return c < kCellsPerRow * kCellRows ? c : 0;
}

bool GetSoftKeyPosition(uint32_t page, uint32_t k, float* x, float* y) {
  if (page >= kSoftKeyPages || k >= kSoftKeyCounts[page]) return false;
  float px, py;
  if (page < 2) {
    // Kana keys stand in blocks of 5 by 5 with one column free between them. Key 37 is in block 1,
    // row 2, column 2, so at (400, 454).
    uint32_t b = k / 25, r = (k % 25) / 5, c = k % 5;
    px = 104 + 222 * float(b) + 37 * float(c);
    py = 380 + 37 * float(r);
  } else if (page == 2) {
    px = 178 + 37 * float(k % 13);
    py = 343 + 37 * float(k / 13);
  } else {
    // Key 38 is pushed one column to the right, which puts it straight below key 25; both have x
    // 566.5. Keys from 28 on also skip a row, so key 38 has y 528.
    px = 159.5f + 37 * float(k % 14) + (k == 38 ? 37.0f : 0.0f);
    py = 417 + 37 * float(k / 14) + 37 * float(k / 28);
  }
  if (x) *x = px;
  if (y) *y = py;
  return true;
}

// ---- Text editing ----

void NormaliseSoftKeyText(SoftKeyText* t) {
  if (!t) return;
  size_t bytes = 0;
  // The length is worked out from the bytes and not believed, because an owner can write the text
  // directly. Clearing the rest removes half characters and ends the string.
  t->length = Scan(t->text, &bytes, nullptr);
  std::memset(t->text + bytes, 0, kSoftKeyTextBytes - bytes);
}

// Returns 1 only when the character went in. A full text or a code that is not two-byte changes no
// characters.
uint32_t AppendSoftKeyChar(SoftKeyText* t, uint16_t code, uint32_t page, uint32_t key) {
  if (!t || !IsTwoByteCode(code)) return 0;
  NormaliseSoftKeyText(t);
  if (t->length >= kSoftKeyMaxChars) return 0;
  size_t bytes = 0;
  Scan(t->text, &bytes, nullptr);
  WriteCode(t->text, bytes, code);  // at most 22 + 3 bytes
  // The record is stored at the old length, so it must be written before the length grows.
  t->record[t->length] = {page, key};
  ++t->length;
  return 1;
}

// Turns the last character into its voiced or semi-voiced form instead of adding one. Its record
// names the key, and that key's entry holds the forms. From the ha key, one mark gives ba and the
// other then gives pa, since both are taken from the entry and not from the present character.
uint32_t MarkSoftKeyChar(SoftKeyText* t, uint16_t mark) {
  if (!t || !IsMark(mark)) return 0;
  NormaliseSoftKeyText(t);
  if (t->length == 0) return 0;
  size_t bytes = 0, last = 0;
  Scan(t->text, &bytes, &last);
  const SoftKeyRecord rec = t->record[t->length - 1];
  uint32_t count = 0;
  const SoftKeyEntry* table = GetSoftKeyTable(rec.page, &count);
  // Refuses characters that are on no page, and one-byte characters, which have no such forms.
  if (!table || rec.key >= count || bytes - last != 2) return 0;
  const SoftKeyEntry& row = table[rec.key];
  // A record copied in that does not name the character changes nothing.
  const uint16_t now = CodeAt(t->text, last);
  if (now != row.code && now != row.voiced && now != row.semiVoiced) return 0;
  const uint16_t next = mark == kSoftKeyVoicedMark ? row.voiced : row.semiVoiced;
  // A key without this form has 0 here, for example ka with the semi-voiced mark, and the text
  // stays as it is.
  if (!IsTwoByteCode(next)) return 0;
  WriteCode(t->text, last, next);
  return 1;
}

uint32_t DeleteSoftKeyChar(SoftKeyText* t) {
  if (!t) return 0;
  NormaliseSoftKeyText(t);
  if (t->length == 0) return 0;
  size_t bytes = 0, last = 0;
  Scan(t->text, &bytes, &last);
  // Clears from the start of the last character, so one or two bytes go at once and the text stays
  // terminated.
  std::memset(t->text + last, 0, kSoftKeyTextBytes - last);
  --t->length;
  t->record[t->length] = {0, 0};
  return 1;
}

// Replaces the whole text and finds a key for each character, so that marks also work on text that
// was not typed here. It returns 0 in each case; out->length tells how much was kept.
uint32_t SetSoftKeyboardText(const char* text, SoftKeyText* out) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  if (!text) return 0;
  // Cut to the field on a character boundary; Scan then keeps 12 characters.
  plat::SjisCopy(out->text, 2 * kSoftKeyMaxChars + 1, text);
  NormaliseSoftKeyText(out);
  size_t i = 0;
  const size_t n = std::strlen(out->text);
  for (uint32_t c = 0; c < out->length && i < n; ++c) {
    const size_t len = plat::SjisCharLen(out->text, i, n);
    // Set before the search, so a character found on no page keeps it and MarkSoftKeyChar leaves
    // it alone.
    out->record[c] = {kSoftKeyNoPage, 0};
    if (len == 2) {
      const uint16_t code = CodeAt(out->text, i);
      bool found = false;
      // The first page with a match wins, so the low line, present on all pages, is recorded on
      // page 0.
      for (uint32_t p = 0; p < kSoftKeyPages && !found; ++p) {
        uint32_t count = 0;
        const SoftKeyEntry* table = GetSoftKeyTable(p, &count);
        for (uint32_t k = 0; k < count; ++k) {
          const SoftKeyEntry& r = table[k];
          // The voiced forms count as their plain key: ga is recorded under the ka key.
          if (r.code == code || (r.voiced && r.voiced == code) || (r.semiVoiced && r.semiVoiced == code)) {
            out->record[c] = {p, k};
            found = true;
            break;
          }
        }
      }
    }
    i += len;
  }
  return 0;
}

// ---- Pictures ----

uint32_t LoadSoftKeyboardTextures(SpriteSheet out[2]) {
  if (!out) return 0;
  const char* const members[2] = {kKeyMember, kFrameMember};
  for (uint32_t i = 0; i < 2; ++i) {
    out[i] = SpriteSheet{};
    out[i].pTexture = EntryTexture(members[i], kArchive);
    // The sizes are needed to turn cells into texture coordinates. A failure is traced and loading
    // goes on; the function still returns 0.
    if (GetPngSize(kArchive, members[i], &out[i].size.width, &out[i].size.height, &out[i].size.texWidth,
                   &out[i].size.texHeight) != 0)
      NQ_Trace("SoftKeyboard: no size for %s", members[i]);
  }
  return 0;
}

uint32_t ReleaseSoftKeyboardTextures(SpriteSheet sheets[2]) {
  if (!sheets) return 0;
  for (uint32_t i = 0; i < 2; ++i)
    if (sheets[i].pTexture) {
      NQ_ReleaseTexture(sheets[i].pTexture);
      // Cleared so that a second call on the same sheets releases nothing twice.
      sheets[i].pTexture = nullptr;
    }
  return 0;
}

// ---- Construction ----

SoftKeyboard* CreateSoftKeyboard(GraphicsSystem* owner, const SpriteSheet* sheets) {
  auto* kb = new (std::nothrow) SoftKeyboard;
  if (!kb) return nullptr;
  kb->m_pOwner = owner;
  // Without sheets from the caller the keyboard loads its own pair and must release it; given
  // sheets stay the caller's to release.
  kb->m_bOwnsSheets = sheets ? 0 : 1;
  // Has to come before the pages and frame, which take their pictures from these sheets.
  kb->SetTextures(sheets);
  kb->BuildHiraganaPage();
  kb->BuildKatakanaPage();
  kb->BuildLatinPage();
  kb->BuildGlyphPage();
  kb->BuildDeleteKey();
  kb->BuildFrame();
  return kb;
}

void DestroySoftKeyboard(SoftKeyboard* kb) {
  if (!kb) return;
  for (uint32_t p = 0; p < kSoftKeyPages; ++p) {
    uint32_t n = 0;
    Button** keys = kb->GetPageKeys(p, &n);
    for (uint32_t k = 0; k < n; ++k) {
      DestroyButton(keys[k]);
      keys[k] = nullptr;
    }
  }
  DestroyButton(kb->m_pDelete);
  for (Sprite*& s : kb->m_pFrame) {
    delete s;
    s = nullptr;
  }
  delete kb->m_pCaret;
  // Textures go last, after the buttons and sprites that draw with them.
  if (kb->m_bOwnsSheets) {
    SpriteSheet sheets[2] = {kb->m_KeySheet, kb->m_FrameSheet};
    ReleaseSoftKeyboardTextures(sheets);
  }
  delete kb;
}

// Copies the two sheet descriptions but not the textures, so those passed in must outlive the
// keyboard. The ownership flag is left to CreateSoftKeyboard.
void SoftKeyboard::SetTextures(const SpriteSheet* sheets) {
  if (sheets) {
    m_KeySheet = sheets[0];
    m_FrameSheet = sheets[1];
    return;
  }
  SpriteSheet loaded[2];
  LoadSoftKeyboardTextures(loaded);
  m_KeySheet = loaded[0];
  m_FrameSheet = loaded[1];
}

// Glyph 101 is cell 63, so column 7 and row 2: the picture starts at (252, 72), and in the lit
// band at (252, 720). A look other than lit or pressed gives the normal band.
uint32_t SoftKeyboard::GetKeyFrame(SpriteFrame* out, uint32_t glyph, uint32_t look) const {
  if (!out) return plat::kFail;
  const uint32_t c = SoftKeyGlyphCell(glyph);
  const float band = look == kLookLit ? kBandLit : look == kLookPressed ? kBandPressed : 0;
  out->pTexture = m_KeySheet.pTexture;
  RectCorners(m_KeySheet.size,
              UiRect{kKeySize, kKeySize, kKeySize * float(c % kCellsPerRow), kKeySize * float(c / kCellsPerRow) + band},
              out->uv);
  return 0;
}

void SoftKeyboard::BuildPage(uint32_t page) {
  uint32_t count = 0;
  Button** keys = GetPageKeys(page, &count);
  const SoftKeyEntry* table = GetSoftKeyTable(page, nullptr);
  if (!keys || !table) return;
  for (uint32_t k = 0; k < count; ++k) {
    float x = 0, y = 0;
    GetSoftKeyPosition(page, k, &x, &y);
    SpriteFrame lit, normal, pressed;
    GetKeyFrame(&lit, table[k].glyph, kLookLit);
    GetKeyFrame(&normal, table[k].glyph, kLookNormal);
    GetKeyFrame(&pressed, table[k].glyph, kLookPressed);
    // The lit picture goes in with the button itself; the other two looks are added afterwards.
    Button* b = CreateButton(m_pOwner, &lit, x, y, kKeyZ, kKeySize, kKeySize);
    if (!b) return;  // the page ends at its first missing key
    b->SetLook(0, kLookNormal, &normal, kKeySize, kKeySize);
    b->SetLook(0, kLookPressed, &pressed, kKeySize, kKeySize);
    // Held keys type again on the auto-repeat, and keep their pictures
    // whatever the alternate setting says.
    b->m_bRepeatable = 1;
    b->m_GroupMask = 0;
    keys[k] = b;
  }
}

void SoftKeyboard::BuildDeleteKey() {
  auto frame = [&](float y) {
    SpriteFrame f;
    f.pTexture = m_KeySheet.pTexture;
    RectCorners(m_KeySheet.size, UiRect{kDeleteW, kKeySize, kDeleteSheetX, y}, f.uv);
    return f;
  };
  // The three pictures lie at y 936, 288 and 612, the same row in each band.
  const SpriteFrame lit = frame(kDeleteSheetY + kBandLit), normal = frame(kDeleteSheetY),
                    pressed = frame(kDeleteSheetY + kBandPressed);
  m_pDelete = CreateButton(m_pOwner, &lit, kSoftKeyDeleteX, kSoftKeyDeleteY, kKeyZ, kDeleteW, kKeySize);
  if (!m_pDelete) return;
  m_pDelete->SetLook(0, kLookNormal, &normal, kDeleteW, kKeySize);
  m_pDelete->SetLook(0, kLookPressed, &pressed, kDeleteW, kKeySize);
  m_pDelete->m_bRepeatable = 1;
  m_pDelete->m_GroupMask = 0;
  ShowButtons(&m_pDelete, 1, 1);
}

// Cuts one cell out of the frame sheet. With centred set, half the size, rounded down, becomes the
// sprite's centre: 12 and 12 for the 24 by 24 caret. Returns null without an owner, for a cell
// outside the table, or when the sprite has no quad, and the callers go on without it.
Sprite* SoftKeyboard::CreateFrameSprite(uint32_t cell, uint32_t centred) {
  if (!m_pOwner || cell >= 11) return nullptr;
  const UiRect& r = kFrameCells[cell];
  const float cx = centred ? float(uint32_t(r.width) / 2) : 0, cy = centred ? float(uint32_t(r.height) / 2) : 0;
  auto* s = new (std::nothrow) Sprite(m_pOwner, r.width, r.height, cx, cy);
  if (!s) return nullptr;
  if (!s->GetQuad()) {
    delete s;
    return nullptr;
  }
  Point2 uv[4];
  RectCorners(m_FrameSheet.size, r, uv);
  s->SetTexture(m_FrameSheet.pTexture);
  s->SetUV(uv[0].x, uv[0].y, uv[1].x, uv[1].y, uv[2].x, uv[2].y, uv[3].x, uv[3].y);
  return s;
}

void SoftKeyboard::BuildFrame() {
  for (uint32_t i = 0; i < 10; ++i) {
    m_pFrame[i] = CreateFrameSprite(kFramePlaces[i].cell, 0);
    if (m_pFrame[i]) m_pFrame[i]->SetPosition(kFramePlaces[i].x, kFramePlaces[i].y, kFramePlaces[i].z);
  }
  m_pCaret = CreateFrameSprite(kCaretCell, 1);
  if (m_pCaret) m_pCaret->SetPosition(0, 0, kCaretZ);
}

// ---- Small operations ----

Button** SoftKeyboard::GetPageKeys(uint32_t page, uint32_t* count) {
  Button** const keys[kSoftKeyPages] = {m_pKeys0, m_pKeys1, m_pKeys2, m_pKeys3};
  if (page >= kSoftKeyPages) {
    if (count) *count = 0;
    return nullptr;
  }
  if (count) *count = kSoftKeyCounts[page];
  return keys[page];
}

// Swaps the tab's two sprites, so one hides as the other shows. Any value but 1 means unlit.
void SoftKeyboard::SetTabLook(uint32_t tab, uint32_t lit) {
  if (tab >= kSoftKeyPages) return;
  SetShown(m_pFrame[TabLitSprite(tab)], lit == 1);
  SetShown(m_pFrame[TabNormalSprite(tab)], lit != 1);
}

// Takes the place where the text starts; PlaceCaret adds the width of the text on later frames.
// The caret shows only for an on value of 1.
uint32_t SoftKeyboard::SetCaret(float x, float y, float z, uint32_t on) {
  m_CaretX = x;
  m_CaretY = y;
  m_CaretZ = z;
  m_bCaretOn = on;
  return 0;
}

bool SoftKeyboard::IsMouseInKeyboard() const { return NQ_IsMouseInRect(0, 232, 800, 600, 1); }

// Puts the mouse back on the key used last, with -2 standing for the delete key. An index too
// large for the present page falls back to key 0.
void SoftKeyboard::PlaceCursor() {
  uint32_t count = 0;
  Button** keys = GetPageKeys(m_Page, &count);
  if (m_RememberedKey == -2) {
    MoveCursorTo(m_pDelete);
    return;
  }
  if (m_RememberedKey < 0 || uint32_t(m_RememberedKey) >= count) m_RememberedKey = 0;
  if (keys) MoveCursorTo(keys[m_RememberedKey]);
}

// Shows (1) or hides (0) a page's keys; the kana pages' second comma and
// stop never show.
void SoftKeyboard::ShowPageKeys(uint32_t page, uint32_t flag) {
  uint32_t count = 0;
  Button** keys = GetPageKeys(page, &count);
  if (!keys) return;
  ShowButtons(keys, count, flag);
  if (flag == 1 && page < 2) ShowButtons(keys + 53, 2, 0);
}

uint32_t SoftKeyboard::ChangePage(uint32_t p) {
  // Only from input (or a running change): a change started while the
  // keyboard slides would leave it in the wrong state.
  if (p >= kSoftKeyPages || p == m_Page) return 0;
  if (m_State != kSoftKeyInput && m_State != kSoftKeyPageChange) return 0;
  uint32_t count = 0;
  Button** keys = GetPageKeys(m_Page, &count);
  // The old keys vanish at once, while the new ones appear when StepPageChange finishes. Until
  // then m_Page still names the page being left.
  ShowButtons(keys, count, 0);
  if (m_pDelete) m_pDelete->Show(0);
  SetTabLook(m_Page, 0);
  iSelectBtn = -1;
  // Keeps Input from reading keys in this same frame and lets StepPageChange run the glide.
  m_bBusyCursor = 1;
  m_ChangeFrom = m_Page;
  m_ChangeTo = p;
  m_ChangeStart = plat::ClockMs();
  // The time grows with the distance, so the highlight keeps one speed: from page 0 to page 3
  // takes three times as long as to page 1.
  m_ChangeDuration = kSoftKeyPageChangeMs * (p > m_Page ? p - m_Page : m_Page - p);
  m_State = kSoftKeyPageChange;
  UiPlaySE(5);
  return 1;
}

// ---- Device phases and drawing ----

#define SOFTKEY_PHASE(keyCall, spriteCall)                 \
  for (uint32_t p = 0; p < kSoftKeyPages; ++p) {          \
    uint32_t n = 0;                                        \
    Button** keys = GetPageKeys(p, &n);                    \
    for (uint32_t k = 0; k < n; ++k)                       \
      if (keys[k]) {                                       \
        uint32_t hr = keys[k]->keyCall;                    \
        if (plat::Failed(hr)) return hr;                   \
      }                                                    \
  }                                                        \
  if (m_pDelete) {                                         \
    uint32_t hr = m_pDelete->keyCall;                      \
    if (plat::Failed(hr)) return hr;                       \
  }                                                        \
  for (Sprite* s : m_pFrame)                               \
    if (s) {                                               \
      uint32_t hr = s->spriteCall;                         \
      if (plat::Failed(hr)) return hr;                     \
    }                                                      \
  if (m_pCaret) {                                          \
    uint32_t hr = m_pCaret->spriteCall;                    \
    if (plat::Failed(hr)) return hr;                       \
  }                                                        \
  return 0;

// The phases visit keys, delete key, frame and caret in that order and return at the first
// failure, so the objects after it are not reached.
uint32_t SoftKeyboard::InitDeviceObjects(plat::Device* device) {
  SOFTKEY_PHASE(InitDeviceObjects(device), InitDeviceObjects())
}
uint32_t SoftKeyboard::RestoreDeviceObjects() { SOFTKEY_PHASE(RestoreDeviceObjects(), RestoreDeviceObjects()) }
uint32_t SoftKeyboard::DeleteDeviceObjects() { SOFTKEY_PHASE(DeleteDeviceObjects(), DeleteDeviceObjects()) }
uint32_t SoftKeyboard::InvalidateDeviceObjects() {
  SOFTKEY_PHASE(InvalidateDeviceObjects(), InvalidateDeviceObjects())
}
#undef SOFTKEY_PHASE

uint32_t SoftKeyboard::Render() {
  for (uint32_t p = 0; p < kSoftKeyPages; ++p) {
    uint32_t n = 0;
    Button** keys = GetPageKeys(p, &n);
    for (uint32_t k = 0; k < n; ++k)
      if (keys[k]) keys[k]->Render();
  }
  if (m_pDelete) m_pDelete->Render();
  for (Sprite* s : m_pFrame)
    if (s) s->Render();
  if (m_pCaret) m_pCaret->Render();
  NQ_DrawDebugText(8, 2, 150, "iSelectBtn :%d", iSelectBtn);
  NQ_DrawDebugText(8, 2, 170, "m_bBusy:%01d m_bBusyCursor:%01d m_bActive:%01d", m_bBusy, m_bBusyCursor, m_bActive);
  return 0;
}

// ---- The frame ----

uint32_t SoftKeyboard::FrameMove() {
  // The request stays set until the slide out ends, so this runs on each frame in between. The
  // test on the state keeps it from starting the slide again, and setting m_bActive lets the
  // closing run even if the owner has cleared it.
  if (m_bCloseRequest) {
    m_bActive = 1;
    if (m_State != kSoftKeySlidingOut) m_State = kSoftKeyClosing;
  }
  // A sleeping keyboard steps neither its state nor its keys.
  if (!m_bActive) {
    SetShown(m_pCaret, false);
    return 0;
  }
  // StepState goes first: it sets the busy flag that PlaceFrame reads, and text typed in it moves
  // the caret in the same frame.
  const float slide = StepState();
  PlaceFrame(slide);
  PlaceCaret();

  uint32_t result = 0;
  // Remembers the first failure but lets all the other objects take their step.
  auto keep = [&](uint32_t hr) {
    if (result == 0 && plat::Failed(hr)) result = hr;
  };
  for (uint32_t p = 0; p < kSoftKeyPages; ++p) {
    uint32_t n = 0;
    Button** keys = GetPageKeys(p, &n);
    for (uint32_t k = 0; k < n; ++k)
      if (keys[k]) keep(keys[k]->FrameMove());
  }
  if (m_pDelete) keep(m_pDelete->FrameMove());
  for (Sprite* s : m_pFrame)
    if (s) keep(s->FrameMove());
  if (m_pCaret) keep(m_pCaret->FrameMove());
  return result;
}

void SoftKeyboard::PlaceFrame(float slide) {
  // Outside the two slides the offset is ignored and the frame stands at its own place.
  const float dy = m_bBusy ? slide : 0;
  for (uint32_t i = 0; i < 10; ++i) {
    if (!m_pFrame[i]) continue;
    const float x = i == kHighlight ? TabX(m_Page) : kFramePlaces[i].x;
    m_pFrame[i]->SetPosition(x, kFramePlaces[i].y + dy, kFramePlaces[i].z);
  }
  if (!m_bBusy && m_pFrame[kHighlight]) {
    // During a page change the highlight follows the glide; otherwise it sits on the current tab.
    const float hx = m_State == kSoftKeyPageChange ? m_HighlightX : TabX(m_Page);
    m_pFrame[kHighlight]->SetPosition(hx, kTabY, kFramePlaces[kHighlight].z);
  }
}

void SoftKeyboard::PlaceCaret() {
  if (!m_pCaret) return;
  NormaliseSoftKeyText(&m_Text);
  // The caret disappears once the text is full (12 characters).
  if (m_bBusy || !m_bActive || m_bCaretOn != 1 || m_Text.length >= kSoftKeyMaxChars) {
    SetShown(m_pCaret, false);
    return;
  }
  size_t bytes = 0;
  Scan(m_Text.text, &bytes, nullptr);
  // A byte is 12 units wide, so a two-byte character takes 24. Five of them put the caret 123 to
  // the right of m_CaretX.
  m_pCaret->SetPosition(m_CaretX + 12 * float(bytes) + 3, m_CaretY + 3, m_CaretZ);
  const uint32_t t = plat::ClockMs() % 500;
  // Blinks in a 500 ms cycle: alpha falls from 255 to 0 during the first 250 ms (128 at 125 ms),
  // then jumps back to full for the rest.
  const uint32_t alpha = t <= 250 ? 255 - (255 * t) / 250 : 255;
  m_pCaret->SetColour(alpha << 24 | 0x00FFFFFF);
  SetShown(m_pCaret, true);
}

float SoftKeyboard::StepState() {
  float slide = 0;
  switch (m_State) {
    // An active keyboard passes through here on one frame: this is the start of opening. Keys stay
    // hidden during the slide, since only the frame is moved by the offset.
    case kSoftKeyClosed: {
      // The keyboard always opens on its first page.
      m_Page = 0;
      m_HighlightX = TabX(0);
      SetShown(m_pFrame[kFrameBody], true);
      for (uint32_t t = 0; t < kSoftKeyPages; ++t) {
        SetShown(m_pFrame[TabNormalSprite(t)], true);
        SetShown(m_pFrame[TabLitSprite(t)], false);
      }
      SetShown(m_pFrame[kHighlight], false);
      for (uint32_t p = 0; p < kSoftKeyPages; ++p) ShowPageKeys(p, 0);
      ShowButtons(&m_pDelete, 1, 0);
      StartSlideTimer(&m_Slide, 0, -kSoftKeySlide, plat::ClockMs(), kSlideMs);
      slide = kSoftKeySlide;
      m_bBusy = 1;
      m_State = kSoftKeySlidingIn;
      break;
    }
    case kSoftKeySlidingIn: {
      float v = 0;
      const uint32_t running = StepSlideTimer(&m_Slide, nullptr, &v);
      // v runs from 0 to -kSoftKeySlide, so the offset shrinks to 0 as the frame reaches its
      // place.
      slide = kSoftKeySlide + v;
      if (!running) {
        m_bBusy = 0;
        ShowPageKeys(m_Page, 1);
        ShowButtons(&m_pDelete, 1, 1);
        SetTabLook(m_Page, 1);
        SetShown(m_pFrame[kHighlight], true);
        m_State = kSoftKeyInput;
      }
      break;
    }
    case kSoftKeyInput:
      Input();
      break;
    case kSoftKeyPageChange:
      StepPageChange();
      break;
    case kSoftKeyClosing: {
      for (uint32_t t = 0; t < kSoftKeyPages; ++t) SetTabLook(t, 0);
      SetShown(m_pFrame[kHighlight], false);
      uint32_t count = 0;
      Button** keys = GetPageKeys(m_Page, &count);
      ShowButtons(keys, count, 0);
      if (m_pDelete) m_pDelete->Show(0);
      StartSlideTimer(&m_Slide, 0, kSoftKeySlide, plat::ClockMs(), kSlideMs);
      slide = 0;
      m_bBusy = 1;
      // Closing can interrupt a page change, so its flag is dropped here.
      m_bBusyCursor = 0;
      m_State = kSoftKeySlidingOut;
      break;
    }
    case kSoftKeySlidingOut: {
      float v = 0;
      const uint32_t running = StepSlideTimer(&m_Slide, nullptr, &v);
      slide = v;
      if (!running && m_bBusy) {
        m_bBusy = 0;
        for (Sprite* s : m_pFrame) SetShown(s, false);
        // Without this, FrameMove would begin another closing on the next frame.
        m_bCloseRequest = 0;
        m_bActive = 0;
        m_State = kSoftKeyClosed;
      }
      break;
    }
    default:
      // An unknown state is treated as closed, so an active keyboard opens afresh on the next
      // frame.
      m_State = kSoftKeyClosed;
      break;
  }
  return slide;
}

void SoftKeyboard::Input() {
  // Tabs: the hover sound plays once when the cursor comes onto a tab. A
  // tab clicked this frame counts as not hovered, so the sound plays again
  // on the first input frame after the change if the cursor stays there.
  int32_t hovered = -1;
  for (uint32_t t = 0; t < kSoftKeyPages; ++t) {
    if (!MouseOnTab(t)) continue;
    if (!NQ_GetMouseButton(0, kInputPressed)) {
      hovered = int32_t(t);
      if (hovered != m_HoveredTab) UiPlaySE(0);
    } else {
      // A click on the current page's tab does nothing, because ChangePage refuses it.
      ChangePage(t);
    }
    break;
  }
  m_HoveredTab = hovered;

  int32_t lit = m_HoveredTab;
  if (NQ_GetKey(kDikTab, kInputPressed)) {
    // Wraps from the last page to the first.
    const uint32_t next = (m_Page + 1) % kSoftKeyPages;
    ChangePage(next);
    lit = int32_t(next);
  }
  // The page stays the one being left until a change ends, so its tab stays
  // lit through the glide; a Tab-key target is lit beside it.
  for (uint32_t t = 0; t < kSoftKeyPages; ++t) SetTabLook(t, (t == m_Page || int32_t(t) == lit) ? 1 : 0);

  // A page change begun above has already hidden these keys, so they must not type any more.
  if (m_bBusyCursor) return;
  uint32_t count = 0;
  Button** keys = GetPageKeys(m_Page, &count);
  const SoftKeyEntry* table = GetSoftKeyTable(m_Page, nullptr);
  if (!keys || !table) return;
  // Navigation reads the hovered key and may move the mouse before the clicks are looked at.
  NavigateKeys(m_Page, keys, count);

  const int32_t k = FindClickedButton(keys, count);
  if (k >= 0) {
    m_RememberedKey = k;
    const uint16_t code = table[k].code;
    // The mark keys change the character before them; other keys add their own code.
    if (IsMark(code)) MarkSoftKeyChar(&m_Text, code);
    else AppendSoftKeyChar(&m_Text, code, m_Page, uint32_t(k));
  }
  if (FindClickedButton(&m_pDelete, 1) == 0) {
    // Tells PlaceCursor to come back to the delete key.
    m_RememberedKey = -2;
    DeleteSoftKeyChar(&m_Text);
  } else if (k < 0 && NQ_GetKey(kDikBackspace, kInputPressed) && IsMouseInKeyboard()) {
    // Backspace only brings the cursor to the delete key.
    MoveCursorTo(m_pDelete);
    m_RememberedKey = -2;
  }
}

void SoftKeyboard::StepPageChange() {
  uint32_t elapsed = plat::ClockMs() - m_ChangeStart;
  if (IsDecisionKey()) {
    elapsed = m_ChangeDuration;
    // A click on another tab during the glide redirects the change and ends it on this step,
    // without a second glide.
    for (uint32_t t = 0; t < kSoftKeyPages; ++t)
      if (MouseOnTab(t) && NQ_GetMouseButton(0, kInputPressed)) {
        if (t != m_ChangeTo) m_ChangeTo = t;
        break;
      }
  }
  if (NQ_GetKey(kDikTab, kInputPressed)) elapsed = m_ChangeDuration;
  if (elapsed < m_ChangeDuration && m_bBusyCursor == 1) {
    // The page numbers become floats before the subtraction, since unsigned ones would wrap on the
    // way left. Half-way from tab 0 to tab 2 this gives 78 + 370 / 2 = 263, the place of tab 1.
    m_HighlightX = TabX(m_ChangeFrom) +
                   kTabStep * (float(m_ChangeTo) - float(m_ChangeFrom)) * float(elapsed) / float(m_ChangeDuration);
    return;
  }
  m_bBusyCursor = 0;
  m_ChangeFrom = m_ChangeTo;
  // Only now does the page change; the lines below show its keys and start again at key 0.
  m_Page = m_ChangeTo < kSoftKeyPages ? m_ChangeTo : 0;
  m_HighlightX = TabX(m_Page);
  m_State = kSoftKeyInput;
  m_RememberedKey = 0;
  ShowPageKeys(m_Page, 1);
  if (m_pDelete) m_pDelete->Show(1);
  iSelectBtn = 0;
}

// ---- Arrow keys ----

void SoftKeyboard::NavigateKeys(uint32_t page, Button** keys, uint32_t count) {
  m_bKeyHovered = 0;
  m_bUpFromTopRow = 0;
  constexpr int32_t kNone = -1, kDelete = -2;
  const bool kana = page < 2;
  auto go = [&](int32_t target) {
    if (target == kDelete) {
      if (!m_pDelete) return;
      iSelectBtn = kDelete;
      MoveCursorTo(m_pDelete);
    } else if (target >= 0 && uint32_t(target) < count && keys[target]) {
      iSelectBtn = target;
      MoveCursorTo(keys[target]);
    }
  };
  // One direction counts per frame, in the order right, left, up, down.
  const bool right = NQ_GetKey(dik::kRight, kInputTriggered);
  const bool left = !right && NQ_GetKey(dik::kLeft, kInputTriggered);
  const bool up = !right && !left && NQ_GetKey(dik::kUp, kInputTriggered);
  const bool down = !right && !left && !up && NQ_GetKey(dik::kDown, kInputTriggered);

  const int32_t h = FindHoveredButton(keys, count);
  if (h < 0) {
    iSelectBtn = -1;
    if (FindHoveredButton(&m_pDelete, 1) == 0) {
      iSelectBtn = kDelete;
      m_bKeyHovered = 1;
      // From the delete key, left leads back to the keys whose right arrow leads to it: 49, 77 or
      // 38.
      if (NQ_GetKey(dik::kLeft, kInputTriggered)) go(kana ? 49 : page == 2 ? 77 : 38);
      else if (kana && NQ_GetKey(dik::kUp, kInputTriggered)) go(64);
    }
    return;
  }
  iSelectBtn = h;
  m_RememberedKey = h;
  m_bKeyHovered = 1;
  const int32_t n = int32_t(count);
  // Going up from the top row moves nothing; it is reported through the two flags.
  auto top = [&] {
    m_bKeyHovered = 0;
    m_bUpFromTopRow = 1;
  };
  int32_t target = kNone;
  if (kana) {
    const int32_t row = (h % 25) / 5;
    if (right) {
      // From the last column of a block, right jumps to the first column of the next block in the
      // same row: key 4 leads to 25, and left undoes it with the same step of 21. Key 52 stops
      // because 53 and 54 beside it are hidden.
      if (h == 44 || h == 49) target = kDelete;
      else if (h == 52 || h + 1 == n) target = kNone;
      else if (h % 5 < 4) target = h + 1;
      else if (h < 40) target = h + 21;
    } else if (left) {
      if (h == 0) target = kNone;
      else if (h % 5 > 0) target = h - 1;
      else if (h >= 25) target = h - 21;
    } else if (up) {
      // The keys above these two are the hidden 53 and 54.
      if (h == 58 || h == 59) target = kNone;
      else if (row == 0) top();
      else target = h - 5;
    } else if (down) {
      // The fifth row has nothing below it. Keys 60 to 64, the lowest row of the third block, lead
      // to the delete key.
      if (row == 4) target = kNone;
      else if (h >= 60) target = kDelete;
      else target = h + 5;
    }
  } else if (page == 2) {
    if (right) {
      if (h == 77) target = kDelete;
      else if (h + 1 < n && h % 13 < 12) target = h + 1;
    } else if (left) {
      if (h % 13 > 0) target = h - 1;
    } else if (up) {
      if (h < 13) top();
      else target = h - 13;
    } else if (down) {
      // The last row has seven keys, 78 to 84, so only 65 to 71 in the row above can go down to
      // it.
      if (h < 72) target = h + 13;
    }
  } else {
    if (right) {
      if (h == 38) target = kDelete;
      else if (h + 1 < n && h % 14 < 13) target = h + 1;
    } else if (left) {
      if (h % 14 > 0) target = h - 1;
    } else if (up) {
      // Key 38 stands one column further right than its index says, so up and down pair it with 25
      // and not with 24.
      if (h == 38) target = 25;
      else if (h < 14) top();
      else target = h - 14;
    } else if (down) {
      if (h == 25) target = 38;
      else if (h < 24) target = h + 14;
    }
  }
  // With no target this does nothing, and the cursor stays on its key.
  go(target);
}
