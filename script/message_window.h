// The talk and narration window of every scene: six text lines (three
// main lines, each with a small annotation line above it) that fade in
// glyph by glyph, three frame pictures (type 2 flips open and shut), a
// blinking next-page cursor, the page wait (key, mouse, forcing flag or
// auto-advance timer), up to three choice buttons with point costs, and
// the status panel with points, epithet and rolling funds.
//
// Texts reach the screen through the scene's text queue at depth 0.9, the
// depth of the speaker's name, so they lie above every story layer.
#pragma once
#include <cstdint>

class GraphicsSystem;
class Sprite;
class UiHost;
class TextTexture;
class Button;
class SystemMenu;
namespace plat { class Device; class Texture; }

class MessageWindow {
public:
  static constexpr uint32_t kLines = 6;
  static constexpr uint32_t kPairs = 3;
  static constexpr uint32_t kLineBytes = 256;  // a text of 256 bytes or more is refused
  static constexpr uint32_t kFrameTypes = 3;
  static constexpr uint32_t kCursorFrames = 6;
  static constexpr uint32_t kChoices = 3;
  static constexpr uint32_t kPanelSprites = 22;
  static constexpr uint32_t kAnimMs = 500;
  static constexpr uint32_t kPanelSlideMs = 500;
  static constexpr uint32_t kAutoDelayMs = 3000;
  static constexpr uint32_t kFadeStepMs = 6;
  static constexpr uint32_t kCursorStepMs = 59;
  static constexpr uint32_t kRollStepMs = 199;
  static constexpr uint32_t kPointsVar = 10;      // script variable of the points
  static constexpr uint32_t kPageChannel = 2;     // page advance sound
  static constexpr uint32_t kRollChannel = 3;     // rolling funds loop
  static constexpr uint32_t kPageSE = 1, kRollSE = 6;
  static constexpr float kTextDepth = 0.9f;
  static constexpr float kFrameDepth = 0.49f;
  static constexpr float kCursorDepth = 0.491f;
  static constexpr float kType1Shift = 46;        // frame type 1 draws text this far left
  static constexpr float kDefaultX = 208, kDefaultY = 476;
  static constexpr float kChoiceZ = 0.491f;       // status panel depth under a choice

  struct Glyph {
    char text[4];  // one or two bytes of a Shift-JIS character and a zero
    float alpha;
    float x;
  };
  struct Line {
    uint32_t font;
    float x, y;
    uint32_t speed;
    char text[kLineBytes];
    uint32_t glyphCount;
    Glyph glyphs[kLineBytes];
  };
  struct PanelPlace {
    float x, y, z;
  };

  // Null when memory runs out. text holds the scene's three renderers
  // (copied); null entries are allowed.
  static MessageWindow* Create(GraphicsSystem* system, TextTexture* const* text);
  static void Release(MessageWindow* window);  // null allowed

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  // Lines. E_FAIL (0x80004005) for a line of 6 or more, a font of 3 or
  // more, or a text of 256 bytes or more; nothing changes then.
  uint32_t SetLine(uint32_t line, uint32_t font, float x, float y, uint32_t speed);
  // Main lines 0, 2, 4 in font 2 at (x, y + 36 i), speed 2; annotation
  // lines 1, 3, 5 in font 0 twelve pixels above them, speed 1.
  uint32_t SetMessageLayout(float x, float y);
  uint32_t SetDefaultMessageLayout() { return SetMessageLayout(kDefaultX, kDefaultY); }
  uint32_t SetText(const char* text, uint32_t line);
  uint32_t ClearText();
  uint32_t ShowAllText();
  // The next SetText shows its page at once.
  void SetShowAllNext(uint32_t flag) { m_bShowAllNext = flag; }

  // 1 once the player has advanced a fully shown page, else 0. The first
  // advance completes an unfinished page. Call once a frame.
  uint32_t WaitAdvance(uint32_t force);

  // Frames.
  uint32_t OpenWindow(uint32_t frameType);
  uint32_t CloseWindow();
  // 0 refused (3 or more, or already current), 1 switched while a frame
  // was shown, 2 stored while hidden.
  uint32_t SetFrameType(uint32_t frameType);
  uint32_t GetFrameType() const { return m_FrameType; }
  uint32_t IsAnimating() const { return m_bAnimating; }
  uint32_t IsClosing() const { return m_bClosing; }
  uint32_t IsFrameShown() const;

  // Choices: labels may be null for unused slots; costs holds count
  // values (count is cut to 3). Points are script variable 10.
  uint32_t ShowChoices(const char* t0, const char* t1, const char* t2, const uint32_t* costs, uint32_t count);
  // E_FAIL while a choice is active; otherwise 0 and chosen index + 1.
  uint32_t GetChoice(uint32_t* index) const;
  uint32_t IsChoiceActive() const { return m_bChoiceActive; }

  // Status panel and the funds roll.
  uint32_t OpenStatusPanel(float z);
  uint32_t CloseStatusPanel();
  uint32_t StartFundsRoll();
  uint32_t IsStatusPanelOpen() const { return m_Panel.bOpen; }

  uint32_t HideNextCursor();

  // Scenario commands switch auto-advance on and off.
  void SetAutoAdvance(uint32_t on) { m_bAutoAdvance = on ? 1 : 0; }
  // Backlog pages are drawn grey.
  void SetBacklogMode(uint32_t on) { m_bBacklog = on ? 1 : 0; }
  // The scene whose text queue, sound and settings the window uses; null
  // is the current scene.
  void SetScene(UiHost* scene) { m_pScene = scene; }

  // For owners and tests.
  uint32_t IsShown() const { return m_bShown; }
  uint32_t RevealedPairs() const { return m_RevealedPairs; }
  int32_t CursorFrame() const { return m_CursorFrame; }
  const Line& GetLine(uint32_t i) const { return m_Line[i < kLines ? i : 0]; }
  Sprite* FrameSprite(uint32_t type) const { return type < kFrameTypes ? m_pFrame[type] : nullptr; }
  Sprite* CursorSprite(uint32_t i) const { return i < kCursorFrames ? m_pCursor[i] : nullptr; }
  Sprite* PanelSprite(uint32_t i) const { return i < kPanelSprites ? m_Panel.pSprite[i] : nullptr; }
  Button* ChoiceButton(uint32_t i) const { return i < kChoices ? m_pChoice[i] : nullptr; }
  void PanelPosition(float* x, float* y) const;
  // The five two-byte digits of the funds as shown (with a terminator).
  const char* ShownFunds() const { return m_szFunds; }

  // Fields polled by the owner and set by scenario commands.
  GraphicsSystem* m_pGraph = nullptr;
  Sprite* m_pFrame[kFrameTypes] = {};
  uint32_t m_FrameType = 0;
  uint32_t m_bAnimating = 0;
  uint32_t m_bClosing = 0;
  uint32_t m_AnimStart = 0;
  uint32_t m_AnimDuration = 0;
  Line m_Line[kLines] = {};
  uint32_t m_RevealedPairs = 0;
  uint32_t m_LastFadeStep = 0;
  uint32_t m_bShown = 0;
  uint32_t m_bShowAllNext = 0;
  uint32_t m_ChoiceCost[kChoices] = {};
  Button* m_pChoice[kChoices] = {};
  plat::Texture* m_pChoiceTexture = nullptr;
  uint32_t m_bChoiceActive = 0;
  uint32_t m_ChoiceCount = 0;
  uint32_t m_Chosen = 0;
  uint32_t m_ChoiceStep = 0;
  struct StatusPanel {
    Sprite* pSprite[kPanelSprites] = {};
    float startX = 0, startY = 0, targetX = 0, targetY = 0, x = 0, y = 0;
    PanelPlace place[kPanelSprites] = {};
    uint32_t slideStart = 0, slideDuration = 0;
    uint32_t mode = 0;  // 0 opening, 1 closing
    uint32_t bSliding = 0, bOpen = 0, bRolling = 0;
    uint32_t rollDigits = 0;
    uint32_t lastRoll = 0;
    uint32_t displayedFunds = 0;
    float z = 0;
  } m_Panel;
  Sprite* m_pCursor[kCursorFrames] = {};
  uint32_t m_LastCursorStep = 0;
  int32_t m_CursorFrame = -1;
  uint32_t m_CursorDir = 0;  // 0 rising, 1 falling
  TextTexture* m_pText[3] = {};
  uint32_t m_bAutoAdvance = 0;
  uint32_t m_bAutoTimer = 0;
  uint32_t m_AutoStart = 0;
  uint32_t m_AutoDelay = kAutoDelayMs;
  uint32_t m_bBacklog = 0;

private:
  explicit MessageWindow(GraphicsSystem* system, TextTexture* const* text);
  ~MessageWindow();
  void MakeSprites();
  void StepFade();
  void QueueLines();
  void StepAnimation();
  void StartAnimation(uint32_t show, uint32_t animate);
  void StepChoices();
  void StepPanel();
  void PlacePanelSprites();
  void DestroyPanelSprites();
  void DestroyChoices();
  void UpdateFundsText();
  void StepCursor(uint32_t waiting);
  UiHost* Scene() const;
  uint32_t Setting(uint32_t i) const;
  void QueueText(uint32_t font, uint32_t argb, const char* text, float x, float y, float z) const;

  UiHost* m_pScene = nullptr;
  uint32_t m_bAnimShow = 0;
  uint32_t m_bAnimAnimated = 0;
  char m_szFunds[11] = {};
  uint8_t m_RollDigit[5] = {};
};

// The page wait's forcing flag: game setting 1 (skip messages already
// read) is on in the menu and the page shown was in the read history.
uint32_t SkipReadForce(const SystemMenu* menu);
// Tests hear the window's own sounds (effect, channel); null stops.
void MessageWindowSoundListener(void (*listener)(uint32_t effect, uint32_t channel));
