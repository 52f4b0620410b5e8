/*
 * Tests the soft keyboard from the bottom up: the key tables, then the text state of at most
 * twelve characters, then the whole keyboard driven by a simulated cursor, mouse and keys.
 * Literals are UTF-8 and pass through SJ or Code, because the tables and the text hold CP932
 * bytes. In the KeyboardTest fixture, Step reads input for a chosen number of milliseconds and
 * then moves the keyboard one frame, and the other helpers are built on it. Open has to bring the
 * keyboard to its input state before a key or tab can be clicked. The last tests load the two
 * pictures, once from a sample archive and once from an empty folder.
 */
#include "ui/soft_keyboard.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/sprite.h"
#include "platform/sjis.h"
#include "engine/texture_table.h"
#include "platform/files.h"
#include "tests/kit/temp_dir.h"
#include "tests/ui/ui_fixture.h"
#include "ui/button.h"

namespace {

using plat::SJ;
using uitest::UiFixture;

// Packs one two-byte character with its lead byte high, the way the tables store it: あ is 82 A0 in
// CP932 and gives 0x82A0. Anything that is not exactly two bytes long gives 0. The casts to
// uint8_t keep bytes above 0x7F from being sign-extended.
uint16_t Code(const char* utf8) {
  std::string s = plat::Utf8ToCp932(utf8);
  return s.size() == 2 ? uint16_t(uint8_t(s[0]) << 8 | uint8_t(s[1])) : 0;
}

// The key has to be below the page's own count, since pages differ in length.
const SoftKeyEntry& Row(uint32_t page, uint32_t key) {
  uint32_t n = 0;
  const SoftKeyEntry* t = GetSoftKeyTable(page, &n);
  EXPECT_LT(key, n);
  return t[key];
}

// Key index of a character on a page (by its code).
uint32_t KeyOf(uint32_t page, const char* utf8) {
  uint32_t n = 0;
  const SoftKeyEntry* t = GetSoftKeyTable(page, &n);
  const uint16_t c = Code(utf8);
  for (uint32_t k = 0; k < n; ++k)
    if (t[k].code == c) return k;
  // A missing character marks the test as failed but lets it go on with key 0.
  ADD_FAILURE() << "no key for " << utf8;
  return 0;
}

// ---- Tables ----

TEST(SoftKeyTables, KanaAndLettersRoundTripThroughCp932) {
  // Page 3 is left out because its codes, from 0xF040 up, are checked by number in the next test.
  for (uint32_t p = 0; p < 3; ++p) {
    uint32_t n = 0;
    const SoftKeyEntry* t = GetSoftKeyTable(p, &n);
    ASSERT_EQ(n, kSoftKeyCounts[p]);
    for (uint32_t k = 0; k < n; ++k) {
      const uint16_t codes[3] = {t[k].code, t[k].voiced, t[k].semiVoiced};
      for (uint16_t c : codes) {
        // Zero in voiced or semiVoiced means the key has no such variant; the key's own code must
        // not be zero, which is checked after this loop.
        if (c == 0) continue;
        const char bytes[3] = {char(c >> 8), char(c & 0xFF), 0};
        if (c == kSoftKeyVoicedMark || c == kSoftKeySemiVoicedMark) continue;
        std::string utf8 = plat::Cp932ToUtf8(bytes);
        EXPECT_NE(utf8, "?") << p << " " << k;
        // Going back to the same bytes catches a code that converts to some character but not to
        // its own.
        EXPECT_EQ(plat::Utf8ToCp932(utf8), std::string(bytes)) << p << " " << k;
      }
      EXPECT_NE(t[k].code, 0) << p << " " << k;
    }
  }
  EXPECT_EQ(GetSoftKeyTable(4, nullptr), nullptr);
}

TEST(SoftKeyTables, RowsHoldTheirCharactersMarksAndVariants) {
  // A null voiced or semi expects a zero in the row. The glyph number is listed apart from the key
  // because it does not simply follow it: key 36 on page 0 has glyph 45, and ＿ has glyph 65 on
  // three pages.
  struct Case {
    uint32_t page, key;
    const char* ch;
    const char* voiced;
    const char* semi;
    uint32_t glyph;
  } cases[] = {
      {0, 0, "あ", nullptr, nullptr, 1},    {0, 5, "か", "が", nullptr, 6},   {0, 19, "と", "ど", nullptr, 20},
      {0, 25, "は", "ば", "ぱ", 26},        {0, 36, "ゐ", nullptr, nullptr, 45}, {0, 47, "ん", nullptr, nullptr, 48},
      {0, 52, "ー", nullptr, nullptr, 62},  {0, 63, "っ", nullptr, nullptr, 57}, {0, 64, "＿", nullptr, nullptr, 65},
      {1, 2, "ウ", "ヴ", nullptr, 103},     {1, 29, "ホ", "ボ", "ポ", 130},   {1, 38, "ヱ", nullptr, nullptr, 146},
      {2, 0, "Ａ", nullptr, nullptr, 201},  {2, 51, "ｚ", nullptr, nullptr, 252}, {2, 52, "０", nullptr, nullptr, 253},
      {2, 65, "！", nullptr, nullptr, 266}, {2, 83, "＞", nullptr, nullptr, 284}, {2, 84, "＿", nullptr, nullptr, 65},
      {3, 38, "＿", nullptr, nullptr, 65},
  };
  for (const Case& c : cases) {
    const SoftKeyEntry& r = Row(c.page, c.key);
    EXPECT_EQ(r.code, Code(c.ch)) << c.ch;
    EXPECT_EQ(r.voiced, c.voiced ? Code(c.voiced) : 0) << c.ch;
    EXPECT_EQ(r.semiVoiced, c.semi ? Code(c.semi) : 0) << c.ch;
    EXPECT_EQ(r.glyph, c.glyph) << c.ch;
  }
  EXPECT_EQ(Row(0, 2).voiced, 0) << "no voiced hiragana u";
  EXPECT_EQ(Row(0, 50).code, kSoftKeyVoicedMark);
  EXPECT_EQ(Row(1, 51).code, kSoftKeySemiVoicedMark);
  // Code and glyph both run in step with the key, so key 37 has code 0xF065 and glyph 338.
  for (uint32_t k = 0; k < kSoftKeyGlyphCount; ++k) {
    EXPECT_EQ(Row(3, k).code, 0xF040 + k);
    EXPECT_EQ(Row(3, k).glyph, 301 + k);
  }
}

TEST(SoftKeyTables, GlyphCellsAndKeyPlaces) {
  // Glyph numbers have gaps which the cells of the sheet close up: 157 lies in cell 119 and 201 in
  // cell 120, 284 in 203 and 301 in 204.
  const uint32_t cells[][2] = {{1, 0}, {62, 61}, {65, 62}, {66, 63}, {101, 63}, {157, 119}, {201, 120},
                               {284, 203}, {301, 204}, {338, 241}};
  for (auto& c : cells) EXPECT_EQ(SoftKeyGlyphCell(c[0]), c[1]) << c[0];
  EXPECT_EQ(SoftKeyGlyphCell(5000), 0u) << "out of the sheet";
  struct Place {
    uint32_t page, key;
    float x, y;
  } places[] = {{0, 0, 104, 380}, {0, 29, 326 + 148, 380}, {0, 64, 696, 454}, {1, 24, 252, 528},
                {2, 84, 400, 565}, {2, 12, 622, 343},      {3, 27, 640.5f, 454}, {3, 28, 159.5f, 528},
                {3, 38, 566.5f, 528}};
  // Positions are key centres in whole or half pixels, which a float holds exactly, so they can be
  // compared without a tolerance.
  for (const Place& p : places) {
    float x = 0, y = 0;
    ASSERT_TRUE(GetSoftKeyPosition(p.page, p.key, &x, &y));
    EXPECT_EQ(x, p.x) << p.page << " " << p.key;
    EXPECT_EQ(y, p.y) << p.page << " " << p.key;
  }
  // Page 0 has 65 keys, so 65 is the first index past its end. A refused lookup accepts null
  // outputs.
  EXPECT_FALSE(GetSoftKeyPosition(0, 65, nullptr, nullptr));
  EXPECT_FALSE(GetSoftKeyPosition(4, 0, nullptr, nullptr));
}

// ---- Text state ----

std::string Text(const SoftKeyText& t) { return std::string(t.text); }

TEST(SoftKeyTextState, PresetTextsAreCutToTwelveWholeCharactersAndRecorded) {
  struct Case {
    const char* preset;  // UTF-8
    const char* expect;
    uint32_t length;
  } cases[] = {
      {"", "", 0},
      {"かな", "かな", 2},
      {"ABあい", "ABあい", 4},
      {"あいうえおかきくけこさしすせそ", "あいうえおかきくけこさし", 12},      // 15 two-byte characters
      {"ABCDEFGHIJあいう", "ABCDEFGHIJあい", 12},                             // mixed, cut by characters
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKL", 12},           // longer than the field
      {"ｱｲｳ漢字", "ｱｲｳ漢字", 5},
  };
  for (const Case& c : cases) {
    SoftKeyText t;
    // The state is filled with junk first to show that setting a text does not depend on what was
    // there before.
    std::memset(&t, 0xCC, sizeof t);
    SetSoftKeyboardText(SJ(c.preset), &t);
    EXPECT_EQ(Text(t), SJ(c.expect)) << c.preset;
    EXPECT_EQ(t.length, c.length) << c.preset;
    // Twelve two-byte characters take 24 bytes, the longest text possible.
    EXPECT_LE(std::strlen(t.text), 24u);
  }
  SoftKeyText t;
  SetSoftKeyboardText(SJ("がば、＿漢A"), &t);
  // A voiced character is recorded under its plain key, so が gives key 5, the key of か. Characters
  // without a key, here 漢 and A, get kSoftKeyNoPage.
  const SoftKeyRecord want[6] = {{0, 5}, {0, 25}, {0, 48}, {0, 64}, {kSoftKeyNoPage, 0}, {kSoftKeyNoPage, 0}};
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(t.record[i].page, want[i].page) << i;
    EXPECT_EQ(t.record[i].key, want[i].key) << i;
  }
  // A null text is treated as an empty one.
  SetSoftKeyboardText(nullptr, &t);
  EXPECT_EQ(t.length, 0u);
  EXPECT_EQ(t.text[0], 0);
}

TEST(SoftKeyTextState, TwelveCharacterLimitCountsOneAndTwoByteCharactersAlike) {
  SoftKeyText t;
  SetSoftKeyboardText(SJ("ABCDEあいうえおか"), &t);  // 11 characters, 17 bytes
  ASSERT_EQ(t.length, 11u);
  // The twelfth character brings the text to 19 bytes. The next one is refused although 24 bytes
  // would fit, because the limit counts characters.
  EXPECT_EQ(AppendSoftKeyChar(&t, Code("き"), 0, 6), 1u);
  EXPECT_EQ(t.length, 12u);
  EXPECT_EQ(AppendSoftKeyChar(&t, Code("く"), 0, 7), 0u);
  EXPECT_EQ(Text(t), SJ("ABCDEあいうえおかき"));
  // Marks still change the last character of a full text.
  EXPECT_EQ(MarkSoftKeyChar(&t, kSoftKeyVoicedMark), 1u);
  EXPECT_EQ(Text(t), SJ("ABCDEあいうえおかぎ"));

  SetSoftKeyboardText(SJ("あいうえおかきくけこさし"), &t);  // 24 bytes, full
  EXPECT_EQ(AppendSoftKeyChar(&t, Code("す"), 0, 12), 0u);
  EXPECT_EQ(std::strlen(t.text), 24u);
  EXPECT_EQ(t.text[24], 0);

  // Codes that are not one whole two-byte character are never appended.
  SoftKeyText e{};
  // In order: a zero trail byte, a zero lead byte, a trail of 0x7F, a trail above 0xFC, and a lead
  // of 0xA0. Two-byte CP932 characters use none of these.
  for (uint16_t bad : {uint16_t(0x8100), uint16_t(0x0041), uint16_t(0x827F), uint16_t(0x82FD), uint16_t(0xA0A0)})
    EXPECT_EQ(AppendSoftKeyChar(&e, bad, 0, 0), 0u) << std::hex << bad;
  EXPECT_EQ(e.length, 0u);
  EXPECT_EQ(e.text[0], 0);
}

TEST(SoftKeyTextState, DeleteTakesTheWholeLastCharacter) {
  SoftKeyText t;
  SetSoftKeyboardText(SJ("Aが\\ソ"), &t);  // ソ has '\\' as its trail byte
  ASSERT_EQ(t.length, 4u);
  // The text is six bytes for four characters. Judged by its last byte alone, ソ would look like a
  // one-byte backslash and leave half a character behind.
  EXPECT_EQ(DeleteSoftKeyChar(&t), 1u);
  EXPECT_EQ(Text(t), SJ("Aが\\"));
  EXPECT_EQ(DeleteSoftKeyChar(&t), 1u);
  EXPECT_EQ(DeleteSoftKeyChar(&t), 1u);
  EXPECT_EQ(Text(t), "A");
  EXPECT_EQ(t.length, 1u);
  EXPECT_EQ(DeleteSoftKeyChar(&t), 1u);
  EXPECT_EQ(DeleteSoftKeyChar(&t), 0u);
  EXPECT_EQ(t.length, 0u);
  // Deleting clears the bytes it removes, so no remains are left behind the terminator.
  for (char c : t.text) EXPECT_EQ(c, 0);
}

TEST(SoftKeyTextState, MarksActOnlyOnRecordsThatNameTheLastCharacter) {
  SoftKeyText t;
  SetSoftKeyboardText(SJ("ば"), &t);  // recorded as は
  // The record leads to the row of は, which holds both variants, so a mark can swap ば for ぱ and
  // back without the plain character being typed again.
  EXPECT_EQ(MarkSoftKeyChar(&t, kSoftKeySemiVoicedMark), 1u);
  EXPECT_EQ(Text(t), SJ("ぱ"));
  EXPECT_EQ(MarkSoftKeyChar(&t, kSoftKeyVoicedMark), 1u);
  EXPECT_EQ(Text(t), SJ("ば"));
  SetSoftKeyboardText(SJ("漢"), &t);
  EXPECT_EQ(MarkSoftKeyChar(&t, kSoftKeyVoicedMark), 0u);
  SoftKeyText empty{};
  EXPECT_EQ(MarkSoftKeyChar(&empty, kSoftKeyVoicedMark), 0u);

  // A state copied in with records and a length from nowhere.
  SetSoftKeyboardText(SJ("かA"), &t);
  // Page and key both lie outside the tables, so they must be checked before a row is looked up.
  t.record[1] = {9, 999};
  EXPECT_EQ(MarkSoftKeyChar(&t, kSoftKeyVoicedMark), 0u);
  // The row is valid here, but none of its forms is the last character. Applying the mark would
  // write a two-byte character over a one-byte one.
  t.record[1] = {0, 5};  // names か, but the last character is 'A'
  EXPECT_EQ(MarkSoftKeyChar(&t, kSoftKeyVoicedMark), 0u);
  EXPECT_EQ(Text(t), SJ("かA"));
  t.length = 200;
  std::memset(t.text, 'x', sizeof t.text);  // no terminator at all
  // The length is counted afresh from the bytes, and the text is cut to twelve characters and
  // terminated, whatever the old length said.
  NormaliseSoftKeyText(&t);
  EXPECT_EQ(t.length, 12u);
  EXPECT_EQ(Text(t), "xxxxxxxxxxxx");
  // A lead byte without its trail byte is dropped, so nothing joins it.
  SetSoftKeyboardText("A", &t);
  t.text[1] = char(0x82);
  NormaliseSoftKeyText(&t);
  EXPECT_EQ(Text(t), "A");
}

// ---- The keyboard ----

class KeyboardTest : public UiFixture {
protected:
  void SetUp() override {
    UiFixture::SetUp();
    // The sheets have sizes but no textures, so the keyboard can be laid out without pictures or a
    // device.
    for (SpriteSheet& s : sheets) s.size = {1024, 1024, 1024.0f, 1024.0f};
    kb = CreateSoftKeyboard(&bigGraph, sheets);
    ASSERT_NE(kb, nullptr);
    kb->SetCaret(100, 200, 0.5f, 1);
    // The cursor starts above the keyboard, whose top edge rests at y 232, so nothing is hovered
    // when a test begins.
    Cursor(400, 100);
    Step();
  }
  void TearDown() override {
    // The keyboard goes first because its sprites come from bigGraph, which lives until the
    // fixture object is destroyed. The pointer may be null if SetUp failed, and that is accepted.
    DestroySoftKeyboard(kb);
    UiFixture::TearDown();
  }
  // Input is read before the keyboard moves, so a change made to the cursor or a key just before
  // Step is seen in that same frame.
  void Step(uint32_t ms = 16) {
    Read(ms);
    kb->FrameMove();
  }
  void Open() {
    kb->m_bActive = 1;
    // Forty frames of 16 ms are well over the slide's 250 ms; the bound ends the loop if the
    // keyboard never opens.
    for (int i = 0; i < 40 && kb->m_State != kSoftKeyInput; ++i) Step();
    ASSERT_EQ(kb->m_State, kSoftKeyInput);
    Step();
  }
  // Moving, pressing and releasing take a frame each, so the target is hovered before the button
  // goes down.
  void ClickAt(int32_t x, int32_t y) {
    Cursor(x, y);
    Step();
    Mouse(true);
    Step();
    Mouse(false);
    Step();
  }
  // Clicks a key of the current page and waits out its click.
  void Type(uint32_t key) {
    float x = 0, y = 0;
    ASSERT_TRUE(GetSoftKeyPosition(kb->m_Page, key, &x, &y));
    ClickAt(int32_t(x), int32_t(y));
    Step(420);
  }
  void TypeChar(const char* utf8) { Type(KeyOf(kb->m_Page, utf8)); }
  // The release gets its own frame, so that a second tap counts as a new press.
  void Tap(uint8_t key) {
    Key(key, true);
    Step();
    Key(key, false);
    Step();
  }
  // Tabs begin at x 78 and repeat every 185 pixels; tab 2 is clicked at 78 + 370 + 40 = 488.
  void ClickTab(uint32_t t) { ClickAt(int32_t(78 + 185 * t + 40), 270); }
  void ToPage(uint32_t p) {
    ClickTab(p);
    // The longest glide, over three pages, takes 498 ms, so 600 ms ends any of them. The Step
    // after it is the first frame that takes input on the new page.
    Step(600);
    Step();
    ASSERT_EQ(kb->m_State, kSoftKeyInput);
    ASSERT_EQ(kb->m_Page, p);
  }
  std::string Typed() const { return kb->m_Text.text; }
  uint32_t VisibleKeys(uint32_t page) {
    uint32_t n = 0, shown = 0;
    Button** keys = kb->GetPageKeys(page, &n);
    // A key that could not be made is null and counts as not shown.
    for (uint32_t k = 0; k < n; ++k) shown += keys[k] && keys[k]->m_bVisible;
    return shown;
  }
  float FrameY() {
    float x = 0, y = 0, z = 0;
    kb->m_pFrame[0]->GetPosition(&x, &y, &z);
    return y;
  }

  GraphicsSystem bigGraph{1024};
  SpriteSheet sheets[2];
  SoftKeyboard* kb = nullptr;
};

TEST_F(KeyboardTest, BuildsEveryKeyClosedAndInactive) {
  for (uint32_t p = 0; p < kSoftKeyPages; ++p) {
    uint32_t n = 0;
    Button** keys = kb->GetPageKeys(p, &n);
    for (uint32_t k = 0; k < n; ++k) {
      ASSERT_NE(keys[k], nullptr) << p << " " << k;
      EXPECT_EQ(keys[k]->m_bRepeatable, 1u);
      EXPECT_EQ(keys[k]->m_GroupMask, 0u);
    }
  }
  ASSERT_NE(kb->m_pDelete, nullptr);
  EXPECT_EQ(kb->m_pDelete->m_X, 680);
  EXPECT_EQ(kb->m_State, kSoftKeyClosed);
  EXPECT_EQ(kb->m_bOwnsSheets, 0u);
  // iSelectBtn is -1 for no key and -2 for the delete key; other values are key indices on the
  // current page.
  EXPECT_EQ(kb->iSelectBtn, -1);
  EXPECT_EQ(kb->GetPageKeys(7, nullptr), nullptr);
  EXPECT_EQ(kb->ChangePage(1), 0u) << "no page change while closed";
}

TEST_F(KeyboardTest, OpensBySlidingUpThenShowsPageZero) {
  kb->m_bActive = 1;
  Step();
  EXPECT_EQ(kb->m_State, kSoftKeySlidingIn);
  EXPECT_EQ(kb->m_bBusy, 1u);
  // The slide starts with the frame just below the 600-pixel screen.
  EXPECT_EQ(FrameY(), 600);
  EXPECT_EQ(VisibleKeys(0), 0u);
  Step(125);
  // Half of the 250 ms has passed, so the frame has covered 184 of the 368 pixels between 600 and
  // 232.
  EXPECT_NEAR(FrameY(), 232 + 184, 1e-3);
  // This makes 265 ms in all, past the end of the slide, and the frame must stop exactly at 232.
  Step(140);
  EXPECT_EQ(kb->m_State, kSoftKeyInput);
  EXPECT_EQ(kb->m_bBusy, 0u);
  EXPECT_EQ(FrameY(), 232);
  // Page 0 has 65 keys, of which 53 and 54 stay hidden.
  EXPECT_EQ(VisibleKeys(0), 63u);
  EXPECT_EQ(kb->m_pKeys0[53]->m_bVisible, 0u);
  EXPECT_EQ(kb->m_pKeys0[54]->m_bVisible, 0u);
  EXPECT_EQ(VisibleKeys(1) + VisibleKeys(2) + VisibleKeys(3), 0u);
  EXPECT_EQ(kb->m_pDelete->m_bVisible, 1u);
  // Sprite 0 is the frame. Tab t has its unlit look in sprite 1 + 2t and its lit look in 2 + 2t,
  // and sprite 9 is the highlight.
  EXPECT_TRUE(kb->m_pFrame[2]->IsShown()) << "tab 0 lit";
  EXPECT_FALSE(kb->m_pFrame[1]->IsShown());
  EXPECT_TRUE(kb->m_pFrame[9]->IsShown()) << "highlight";
}

TEST_F(KeyboardTest, DecisionKeyEndsTheOpeningSlide) {
  kb->m_bActive = 1;
  Step();
  Key(dik::kSpace, true);
  Step();
  EXPECT_EQ(kb->m_State, kSoftKeyInput);
  // The key press skips the rest of the slide, so the frame stands at its final height after one
  // short frame.
  EXPECT_EQ(FrameY(), 232);
}

TEST_F(KeyboardTest, TypesOnEveryPageWithMarks) {
  Open();
  TypeChar("か");
  Type(50);  // voiced
  EXPECT_EQ(Typed(), SJ("が"));
  Type(51);  // semi-voiced: か has none
  EXPECT_EQ(Typed(), SJ("が"));
  TypeChar("は");
  Type(50);
  Type(51);
  EXPECT_EQ(Typed(), SJ("がぱ"));
  TypeChar("う");
  // Hiragana う has no voiced form and stays as it is, while katakana ウ on the next page turns into
  // ヴ.
  Type(50);
  EXPECT_EQ(Typed(), SJ("がぱう"));
  ToPage(1);
  TypeChar("ウ");
  Type(50);
  TypeChar("ン");
  EXPECT_EQ(Typed(), SJ("がぱうヴン"));
  ToPage(2);
  TypeChar("Ｚ");
  TypeChar("９");
  TypeChar("＠");
  ToPage(3);
  Type(0);
  Type(37);
  Type(38);
  // The codes of page 3 are written as raw bytes because the test does not send them through
  // UTF-8.
  EXPECT_EQ(Typed(), std::string(SJ("がぱうヴンＺ９＠")) + "\xF0\x40\xF0\x65" + SJ("＿"));
  EXPECT_EQ(kb->m_Text.length, 11u);
  // Eight characters come before page 3, so its first one has record index 8 and key 37 has index
  // 9.
  EXPECT_EQ(kb->m_Text.record[8].page, 3u);
  EXPECT_EQ(kb->m_Text.record[9].key, 37u);
}

TEST_F(KeyboardTest, AMarkFirstTypesNothing) {
  Open();
  Type(50);
  Type(51);
  EXPECT_EQ(Typed(), "");
  EXPECT_EQ(kb->m_Text.length, 0u);
}

TEST_F(KeyboardTest, RefusesTheThirteenthCharacterAndHidesTheCaretWhenFull) {
  SetSoftKeyboardText(SJ("ABCあいうえおかきく"), &kb->m_Text);  // 11
  Open();
  EXPECT_TRUE(kb->m_pCaret->IsShown());
  float x = 0, y = 0, z = 0;
  kb->m_pCaret->GetPosition(&x, &y, &z);
  // The caret moves 12 pixels for a byte, not for a character: three one-byte and eight two-byte
  // characters are 19 bytes, which gives x 331.
  EXPECT_EQ(x, 100 + 12 * 19 + 3);
  EXPECT_EQ(y, 203);
  TypeChar("け");
  TypeChar("こ");
  EXPECT_EQ(Typed(), SJ("ABCあいうえおかきくけ"));
  EXPECT_EQ(kb->m_Text.length, 12u);
  EXPECT_FALSE(kb->m_pCaret->IsShown());
  Type(50);  // a mark still acts on the last one
  EXPECT_EQ(Typed(), SJ("ABCあいうえおかきくげ"));
}

TEST_F(KeyboardTest, CaretFadesOverAQuarterSecondThenStaysSolid) {
  Open();
  // Milliseconds into a 500 ms cycle and the colour expected there. Alpha falls from 0xFF to 0 by
  // 250 ms, with 0x80 at the middle, and jumps back to solid at 251.
  const uint32_t cases[][2] = {{0, 0xFFFFFFFF}, {125, 0x80FFFFFF}, {250, 0x00FFFFFF}, {251, 0xFFFFFFFF},
                               {499, 0xFFFFFFFF}};
  for (auto& c : cases) {
    // The 16 ms that Step adds are taken off beforehand, so the frame lands exactly on the wanted
    // point of the next cycle.
    clock.ms = (clock.ms / 500 + 1) * 500 + c[0] - 16;
    Step();
    uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    kb->m_pCaret->GetColours(&c0, &c1, &c2, &c3);
    EXPECT_EQ(c0, c[1]) << c[0];
  }
}

TEST_F(KeyboardTest, DeleteKeyRemovesTheLastTwoByteCharacterAndBackspaceOnlyAims) {
  SetSoftKeyboardText(SJ("Aが"), &kb->m_Text);
  Open();
  ClickAt(680, 528);
  Step(420);
  EXPECT_EQ(Typed(), "A");
  EXPECT_EQ(kb->m_RememberedKey, -2);

  TypeChar("そ");
  Cursor(300, 400);
  Step();
  // Backspace moves the cursor onto the delete key; it takes Return, pressed there, to remove the
  // character.
  Tap(kDikBackspace);
  EXPECT_EQ(Typed(), SJ("Aそ")) << "Backspace deletes nothing";
  EXPECT_EQ(plat::Input().cursorX, 680);
  EXPECT_EQ(plat::Input().cursorY, 528);
  Step();
  Tap(dik::kReturn);
  EXPECT_EQ(Typed(), "A");

  // Off the keyboard Backspace leaves the cursor alone.
  Step(420);
  Cursor(400, 100);
  Step();
  Tap(kDikBackspace);
  EXPECT_EQ(plat::Input().cursorY, 100);
}

TEST_F(KeyboardTest, TabKeyCyclesThePagesAndAChangeGlidesAt166msAPage) {
  Open();
  // The last press starts on page 3 and wraps round to page 0.
  for (uint32_t expect : {1u, 2u, 3u, 0u}) {
    Tap(kDikTab);
    Step(600);
    Step();
    EXPECT_EQ(kb->m_Page, expect);
    EXPECT_EQ(kb->m_State, kSoftKeyInput);
  }
  EXPECT_EQ(CountSound(5), 4u);

  ClickTab(3);  // the press was two frames ago
  ASSERT_EQ(kb->m_State, kSoftKeyPageChange);
  // Three pages at 166 ms each.
  EXPECT_EQ(kb->m_ChangeDuration, 498u);
  EXPECT_EQ(VisibleKeys(0), 0u);
  EXPECT_EQ(kb->m_pDelete->m_bVisible, 0u);
  clock.ms = kb->m_ChangeStart + 249 - 16;
  Step();
  // At 249 of 498 ms the highlight is halfway along the 555 pixels between tab 0 and tab 3, at x
  // 355.5.
  EXPECT_NEAR(kb->HighlightX(), 78 + 555 * 0.5f, 1e-3);
  // One millisecond before the end the change is still running; the Step(1) below reaches 498 and
  // ends it.
  clock.ms = kb->m_ChangeStart + 497 - 16;
  Step();
  EXPECT_EQ(kb->m_State, kSoftKeyPageChange);
  Step(1);
  EXPECT_EQ(kb->m_State, kSoftKeyInput);
  EXPECT_EQ(kb->m_Page, 3u);
  EXPECT_EQ(kb->HighlightX(), 633);
  EXPECT_EQ(VisibleKeys(3), 39u);
  EXPECT_EQ(kb->m_pDelete->m_bVisible, 1u);
  EXPECT_EQ(kb->iSelectBtn, 0);
  // A page that does not exist and the page already shown are both refused.
  EXPECT_EQ(kb->ChangePage(4), 0u);
  EXPECT_EQ(kb->ChangePage(3), 0u);
}

TEST_F(KeyboardTest, ClickOnAnotherTabDuringAChangeEndsItThere) {
  Open();
  ClickTab(3);
  ASSERT_EQ(kb->m_State, kSoftKeyPageChange);
  ClickTab(1);
  EXPECT_EQ(kb->m_State, kSoftKeyInput);
  // The second click decides the page, not the target of the change it interrupted.
  EXPECT_EQ(kb->m_Page, 1u);
  EXPECT_EQ(VisibleKeys(1), 63u);
  EXPECT_EQ(VisibleKeys(3), 0u);
  // Tab during a change ends it at once on its target.
  Tap(kDikTab);
  ASSERT_EQ(kb->m_State, kSoftKeyPageChange);
  Tap(kDikTab);
  EXPECT_EQ(kb->m_State, kSoftKeyInput);
  EXPECT_EQ(kb->m_Page, 2u);
}

TEST_F(KeyboardTest, TabHoverSoundPlaysOncePerTab) {
  Open();
  uitest::Sounds().clear();
  auto onTab = [&](uint32_t t) {
    Cursor(int32_t(78 + 185 * t + 10), 260);
    // Staying on the tab for several frames shows that the sound belongs to entering it, not to
    // each frame spent there.
    for (int i = 0; i < 5; ++i) Step();
  };
  onTab(1);
  EXPECT_EQ(CountSound(0), 1u);
  EXPECT_TRUE(kb->m_pFrame[4]->IsShown()) << "hovered tab lit";
  onTab(2);
  EXPECT_EQ(CountSound(0), 2u);
  EXPECT_FALSE(kb->m_pFrame[4]->IsShown());
  Cursor(400, 100);
  Step();
  EXPECT_EQ(kb->m_HoveredTab, -1);
  onTab(2);
  EXPECT_EQ(CountSound(0), 3u);
  // A click on the hovered tab counts as leaving it: once the change has
  // ended, the cursor still on that tab hovers it anew.
  Mouse(true);
  Step();
  Mouse(false);
  // Sixty frames are 960 ms, enough for the 332 ms glide from page 0 to page 2 and for the frames
  // after it.
  for (int i = 0; i < 60; ++i) Step();
  EXPECT_EQ(kb->m_Page, 2u);
  EXPECT_EQ(CountSound(0), 4u);
  EXPECT_EQ(CountSound(5), 1u);
}

// Tab looks frame by frame: the page being left keeps its lit tab through
// the glide. A clicked tab is unlit until the change has ended (it counts
// as not hovered on the frame of the click); a Tab-key target is lit beside
// the old one. The first input frame after the change lights the new page
// and hovers a tab still under the cursor, with its sound.
TEST_F(KeyboardTest, TabLooksFollowTheCurrentPageThroughAChange) {
  Open();
  uitest::Sounds().clear();
  // Writes one digit per tab, tab 0 first, with 1 for lit; "1010" means tabs 0 and 2 are lit. It
  // also checks that a tab shows exactly one of its two looks.
  auto lit = [&] {
    std::string looks;
    for (uint32_t t = 0; t < kSoftKeyPages; ++t) {
      const bool on = kb->m_pFrame[2 + 2 * t]->IsShown();
      EXPECT_NE(on, kb->m_pFrame[1 + 2 * t]->IsShown()) << "tab " << t << " shows one look";
      looks += on ? '1' : '0';
    }
    return looks;
  };
  // A click on tab 2 (332 ms of glide).
  Cursor(78 + 185 * 2 + 40, 270);
  Step();
  EXPECT_EQ(lit(), "1010");  // page 0 and the hovered tab
  EXPECT_EQ(CountSound(0), 1u);
  Mouse(true);
  Step();
  Mouse(false);
  ASSERT_EQ(kb->m_State, kSoftKeyPageChange);
  EXPECT_EQ(kb->m_HoveredTab, -1);
  EXPECT_EQ(lit(), "1000");
  for (int f = 0; kb->m_State == kSoftKeyPageChange; ++f) {
    // A glide of 332 ms takes about 21 frames, so reaching 40 means it is stuck.
    ASSERT_LT(f, 40);
    EXPECT_EQ(lit(), "1000") << "glide frame " << f;
    Step();
  }
  EXPECT_EQ(kb->m_Page, 2u);
  EXPECT_EQ(lit(), "1000");  // the frame the change ends
  EXPECT_EQ(CountSound(0), 1u);
  Step();
  EXPECT_EQ(lit(), "0010");
  EXPECT_EQ(CountSound(0), 2u);  // the tab under the cursor is hovered again
  Step();
  EXPECT_EQ(CountSound(0), 2u);

  // The Tab key from page 2 to page 3, with the cursor off the tabs.
  Cursor(400, 100);
  Step();
  Key(kDikTab, true);
  Step();
  Key(kDikTab, false);
  ASSERT_EQ(kb->m_State, kSoftKeyPageChange);
  EXPECT_EQ(lit(), "0011");
  for (int f = 0; kb->m_State == kSoftKeyPageChange; ++f) {
    ASSERT_LT(f, 40);
    EXPECT_EQ(lit(), "0011") << "glide frame " << f;
    Step();
  }
  EXPECT_EQ(kb->m_Page, 3u);
  EXPECT_EQ(lit(), "0011");
  Step();
  EXPECT_EQ(lit(), "0001");
  // The cursor is away from the tabs, so this change adds no hover sound.
  EXPECT_EQ(CountSound(0), 2u);
  EXPECT_EQ(CountSound(5), 2u);
}

TEST_F(KeyboardTest, ArrowKeysMoveTheCursorBetweenKeys) {
  Open();
  struct Case {
    uint32_t page, from;
    uint8_t arrow;
    int32_t to;  // -2 the delete key, -1 no move
  } cases[] = {
      {0, 4, dik::kRight, 25}, {0, 44, dik::kRight, -2}, {0, 25, dik::kLeft, 4},  {0, 7, dik::kDown, 12},
      {0, 62, dik::kDown, -2}, {0, 58, dik::kUp, -1},    {0, 52, dik::kRight, -1}, {2, 77, dik::kRight, -2},
      {2, 20, dik::kUp, 7},    {2, 78, dik::kDown, -1},  {3, 25, dik::kDown, 38}, {3, 38, dik::kUp, 25},
      {3, 13, dik::kRight, -1},
  };
  for (const Case& c : cases) {
    // The cases are grouped by page, which keeps page changes few.
    if (kb->m_Page != c.page) ToPage(c.page);
    float x = 0, y = 0;
    GetSoftKeyPosition(c.page, c.from, &x, &y);
    Cursor(int32_t(x), int32_t(y));
    // Two frames pass before the arrow is pressed, so that the key under the cursor has become the
    // selected one.
    Step();
    Step();
    ASSERT_EQ(kb->iSelectBtn, int32_t(c.from));
    Tap(c.arrow);
    // For -1 the target stays at the starting point, so the check proves the cursor did not move.
    float tx = x, ty = y;
    if (c.to == -2) tx = 680, ty = 528;
    else if (c.to >= 0) GetSoftKeyPosition(c.page, uint32_t(c.to), &tx, &ty);
    // Keys on page 3 have centres such as 566.5; both sides are cut to whole pixels in the same
    // way, here to 566.
    EXPECT_EQ(plat::Input().cursorX, int32_t(tx)) << c.page << " " << c.from;
    EXPECT_EQ(plat::Input().cursorY, int32_t(ty)) << c.page << " " << c.from;
  }
}

TEST_F(KeyboardTest, UpOnTheTopRowHandsTheCursorToTheOwner) {
  Open();
  Cursor(104 + 37, 380);
  Step();
  Step();
  EXPECT_EQ(kb->m_bKeyHovered, 1u);
  // The key is held instead of tapped because the flags are read on the frame of the press.
  Key(dik::kUp, true);
  Step();
  EXPECT_EQ(kb->m_bUpFromTopRow, 1u);
  EXPECT_EQ(kb->m_bKeyHovered, 0u);
  Key(dik::kUp, false);
  // From the delete key Left goes to key 49 on the kana pages.
  Cursor(680, 528);
  Step();
  Step();
  EXPECT_EQ(kb->iSelectBtn, -2);
  Tap(dik::kLeft);
  float x = 0, y = 0;
  GetSoftKeyPosition(0, 49, &x, &y);
  EXPECT_EQ(plat::Input().cursorX, int32_t(x));
  // PlaceCursor brings the cursor back to the remembered key.
  kb->m_RememberedKey = 200;
  // Key 200 does not exist on this page, so the cursor goes to key 0 at (104, 380).
  kb->PlaceCursor();
  EXPECT_EQ(plat::Input().cursorX, 104);
  EXPECT_EQ(plat::Input().cursorY, 380);
}

TEST_F(KeyboardTest, PauseFreezesAndCloseSlidesOutKeepingTheText) {
  Open();
  TypeChar("あ");
  // Clearing m_bActive pauses the keyboard without closing it: the caret hides and clicks type
  // nothing.
  kb->m_bActive = 0;
  Step();
  EXPECT_FALSE(kb->m_pCaret->IsShown());
  TypeChar("い");
  EXPECT_EQ(Typed(), SJ("あ"));
  kb->m_bActive = 1;
  // The keyboard is active again when the close request is made, and the next frame starts the
  // slide out.
  kb->m_bCloseRequest = 1;
  Step();
  EXPECT_EQ(kb->m_State, kSoftKeySlidingOut);
  EXPECT_EQ(kb->m_bBusy, 1u);
  EXPECT_EQ(VisibleKeys(0), 0u);
  Step(300);
  // When the slide is over the keyboard clears its own busy, active and request flags; the text
  // stays for whoever opened it.
  EXPECT_EQ(kb->m_bBusy, 0u);
  EXPECT_EQ(kb->m_bActive, 0u);
  EXPECT_EQ(kb->m_bCloseRequest, 0u);
  EXPECT_EQ(kb->m_State, kSoftKeyClosed);
  EXPECT_FALSE(kb->m_pFrame[0]->IsShown());
  EXPECT_EQ(Typed(), SJ("あ"));
}

TEST_F(KeyboardTest, KeysAndSpritesThatCouldNotBeMadeAreSkipped) {
  // Without a sprite system no key, delete key or sprite can be made.
  SoftKeyboard* k = CreateSoftKeyboard(nullptr, sheets);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->m_pKeys0[0], nullptr);
  EXPECT_EQ(k->m_pDelete, nullptr);
  EXPECT_EQ(k->m_pCaret, nullptr);
  k->m_bActive = 1;
  // Step would move the fixture's keyboard, so this one is driven by hand. Its states must follow
  // the clock as usual although there is nothing to draw.
  for (int i = 0; i < 30; ++i) {
    Read(16);
    EXPECT_EQ(k->FrameMove(), 0u);
    k->Render();
  }
  EXPECT_EQ(k->m_State, kSoftKeyInput);
  Key(kDikTab, true);
  Read(16);
  k->FrameMove();
  EXPECT_EQ(k->m_State, kSoftKeyPageChange);
  // Backspace aims at a delete key that is null here, and PlaceCursor later looks for keys that
  // are null too.
  Key(kDikBackspace, true);
  Cursor(300, 400);
  Read(600);
  k->FrameMove();
  k->FrameMove();
  k->PlaceCursor();
  EXPECT_EQ(k->InitDeviceObjects(nullptr), 0u);
  EXPECT_EQ(k->RestoreDeviceObjects(), 0u);
  DestroySoftKeyboard(k);
  DestroySoftKeyboard(nullptr);
}

}  // namespace

namespace {

TEST(SoftKeyboardPictures, SampleHoldsBothSheetsOfTheirSizes) {
  const char* sample = std::getenv("VARROW_SAMPLE_DIR");
  // The test fails at once unless the environment names a folder with the sample archive.
  ASSERT_TRUE(sample);
  plat::SetBaseFolder(sample);
  uint32_t w = 0, h = 0;
  float tw = 0, th = 0;
  EXPECT_EQ(GetPngSize("data\\data.vlt", "softkey\\key.png", &w, &h, &tw, &th), 0u);
  EXPECT_EQ(w, 1008u);
  EXPECT_EQ(h, 972u);
  // The picture is 1008 pixels wide but its texture is 1024, the next power of two.
  EXPECT_EQ(tw, 1024);
  // The texture size outputs may be null when only the picture size is wanted.
  EXPECT_EQ(GetPngSize("data\\data.vlt", "softkey\\softkey.png", &w, &h, nullptr, nullptr), 0u);
  EXPECT_EQ(w, 800u);
  EXPECT_EQ(h, 435u);
  plat::SetBaseFolder("");
}

TEST(SoftKeyboardPictures, MissingPicturesLeaveNullTexturesAndAWorkingKeyboard) {
  // The new, empty folder becomes the base folder, so neither picture can be found.
  kit::TempDir dir(kit::TempDir::AsBase, "softkey-missing");
  SpriteSheet sheets[2];
  // A leftover width shows that loading clears the size even when the picture is missing.
  sheets[0].size.width = 7;
  // Missing pictures do not count as an error: the call returns 0 and leaves null textures, which
  // the release below accepts.
  EXPECT_EQ(LoadSoftKeyboardTextures(sheets), 0u);
  EXPECT_EQ(sheets[0].pTexture, nullptr);
  EXPECT_EQ(sheets[0].size.width, 0u);
  EXPECT_EQ(sheets[1].pTexture, nullptr);
  EXPECT_EQ(ReleaseSoftKeyboardTextures(sheets), 0u);
  GraphicsSystem graph(1024);
  SoftKeyboard* kb = CreateSoftKeyboard(&graph, nullptr);
  ASSERT_NE(kb, nullptr);
  // Given no sheets, the keyboard loads its own and owns them, even if both textures stay null.
  EXPECT_EQ(kb->m_bOwnsSheets, 1u);
  EXPECT_NE(kb->m_pKeys2[84], nullptr);
  DestroySoftKeyboard(kb);
}

}  // namespace
