// The on-screen keyboard for names: slides up into the lower part of the
// screen, four pages of keys (hiragana, katakana, full-width letters and
// signs, the invented script's 38 user-defined codes) chosen by tabs, a
// voiced and a semi-voiced mark that change the last character, a delete
// key, and a blinking caret after the text, which its owner draws.
// Texts are Shift-JIS, at most 12 characters.
#pragma once
#include <cstdint>

#include "engine/input.h"
#include "engine/sprite.h"
#include "ui/slide_panel.h"

class Button;
class Sprite;
struct SpriteFrame;
namespace plat { class Device; }

constexpr uint32_t kSoftKeyPages = 4;
constexpr uint32_t kSoftKeyCounts[kSoftKeyPages] = {65, 65, 85, 39};
constexpr uint32_t kSoftKeyMaxChars = 12;
constexpr uint32_t kSoftKeyTextBytes = 28;
constexpr uint32_t kSoftKeyNoPage = 4;  // record of a character found on no page
constexpr uint16_t kSoftKeyVoicedMark = 0x814A, kSoftKeySemiVoicedMark = 0x818B;
constexpr uint16_t kSoftKeyGlyphCode = 0xF040;  // first user-defined code of the fonts
constexpr uint32_t kSoftKeyGlyphCount = 38;
constexpr float kSoftKeySlide = 368;
constexpr uint32_t kSoftKeyPageChangeMs = 166;  // per page travelled
constexpr uint8_t kDikTab = 0x0F, kDikBackspace = 0x0E;
constexpr float kSoftKeyDeleteX = 680, kSoftKeyDeleteY = 528;

struct SoftKeyEntry {
  uint16_t code;        // Shift-JIS
  uint16_t glyph;       // picture number on the key sheet
  uint16_t voiced;      // code with the voiced mark, or 0
  uint16_t semiVoiced;  // code with the semi-voiced mark, or 0
};

struct SoftKeyRecord {
  uint32_t page, key;
};

// The text state; owners copy it whole to save, restore or preset it.
struct SoftKeyText {
  SoftKeyRecord record[kSoftKeyMaxChars];  // the key that typed each character
  char text[kSoftKeyTextBytes];            // Shift-JIS, NUL-terminated
  uint32_t length;                         // characters, 0 to 12
};
static_assert(sizeof(SoftKeyText) == 128);

// A page's table (null for a page out of range) and its row count.
const SoftKeyEntry* GetSoftKeyTable(uint32_t page, uint32_t* count);
// Cell of the key sheet that holds a glyph.
uint32_t SoftKeyGlyphCell(uint32_t glyph);
// Centre of a key on its page; false for a key out of range.
bool GetSoftKeyPosition(uint32_t page, uint32_t key, float* x, float* y);

// Text editing, also used by the keyboard. Each first repairs a state that
// was copied in: the text cut to 12 whole characters (a trailing lone lead
// byte dropped) and the length recounted.
void NormaliseSoftKeyText(SoftKeyText* t);
// 1 when the code was appended (0 when 12 characters are there already).
uint32_t AppendSoftKeyChar(SoftKeyText* t, uint16_t code, uint32_t page, uint32_t key);
// A voiced or semi-voiced mark on the last character: 1 when it changed.
uint32_t MarkSoftKeyChar(SoftKeyText* t, uint16_t mark);
// 1 when the last character (one or two bytes) was removed.
uint32_t DeleteSoftKeyChar(SoftKeyText* t);
// Fills out for a preset text (null is empty); 0.
uint32_t SetSoftKeyboardText(const char* text, SoftKeyText* out);

enum : uint32_t {
  kSoftKeyClosed = 0,
  kSoftKeySlidingIn = 1,
  kSoftKeyInput = 2,
  kSoftKeyPageChange = 3,
  kSoftKeyClosing = 4,
  kSoftKeySlidingOut = 5,
};

class SoftKeyboard {
public:
  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();
  void PlaceCursor();
  bool IsMouseInKeyboard() const;
  uint32_t SetCaret(float x, float y, float z, uint32_t on);
  // Starts a change to page p from the input state; 1 when started.
  uint32_t ChangePage(uint32_t p);

  // Pointers to a page's keys and their count (none for a page out of range).
  Button** GetPageKeys(uint32_t page, uint32_t* count);
  void SetTabLook(uint32_t tab, uint32_t lit);
  uint32_t GetKeyFrame(SpriteFrame* out, uint32_t glyph, uint32_t look) const;
  // Where the highlight stands now (it glides during a page change).
  float HighlightX() const { return m_HighlightX; }

  GraphicsSystem* m_pOwner = nullptr;
  Button* m_pKeys0[65] = {};
  Button* m_pKeys1[65] = {};
  Button* m_pKeys2[85] = {};
  Button* m_pKeys3[39] = {};
  Button* m_pDelete = nullptr;
  Sprite* m_pFrame[10] = {};
  Sprite* m_pCaret = nullptr;
  SpriteSheet m_KeySheet;
  SpriteSheet m_FrameSheet;
  uint32_t m_bOwnsSheets = 0;
  uint32_t m_bBusy = 0;
  uint32_t m_bActive = 0;
  uint32_t m_bKeyHovered = 0;
  uint32_t m_bUpFromTopRow = 0;
  uint32_t m_State = kSoftKeyClosed;
  uint32_t m_Page = 0;
  SoftKeyText m_Text{};
  uint32_t m_bBusyCursor = 0;
  uint32_t m_ChangeFrom = 0, m_ChangeTo = 0;
  uint32_t m_ChangeStart = 0, m_ChangeDuration = 0;
  SlideTimer m_Slide;
  uint32_t m_bCloseRequest = 0;
  int32_t iSelectBtn = -1;
  int32_t m_HoveredTab = -1;
  float m_CaretX = 0, m_CaretY = 0, m_CaretZ = 0;
  uint32_t m_bCaretOn = 0;
  int32_t m_RememberedKey = 0;

private:
  friend SoftKeyboard* CreateSoftKeyboard(GraphicsSystem*, const SpriteSheet*);
  friend void DestroySoftKeyboard(SoftKeyboard*);
  void SetTextures(const SpriteSheet* sheets);
  void BuildPage(uint32_t page);
  void BuildHiraganaPage() { BuildPage(0); }
  void BuildKatakanaPage() { BuildPage(1); }
  void BuildLatinPage() { BuildPage(2); }
  void BuildGlyphPage() { BuildPage(3); }
  void BuildDeleteKey();
  Sprite* CreateFrameSprite(uint32_t cell, uint32_t centred);
  void BuildFrame();
  float StepState();
  void Input();
  void StepPageChange();
  void NavigateKeys(uint32_t page, Button** keys, uint32_t count);
  void ShowPageKeys(uint32_t page, uint32_t flag);
  void PlaceFrame(float slide);
  void PlaceCaret();

  float m_HighlightX = 78;
};

// Sheets: the key and frame pictures shared with the owner, or null to
// load them here. Null when memory runs out.
SoftKeyboard* CreateSoftKeyboard(GraphicsSystem* owner, const SpriteSheet* sheets);
void DestroySoftKeyboard(SoftKeyboard* keyboard);
// "softkey\\key.png" and "softkey\\softkey.png"; failed loads leave null
// textures. 0.
uint32_t LoadSoftKeyboardTextures(SpriteSheet out[2]);
uint32_t ReleaseSoftKeyboardTextures(SpriteSheet sheets[2]);
