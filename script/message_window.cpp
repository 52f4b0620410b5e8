/*
 * Runs the story's message window: the frame, pairs of text and annotation lines that fade in
 * glyph by glyph, the page cursor, the choice buttons and a sliding status panel. SetText lays out
 * glyphs with staggered alphas, FrameMove advances fades and animations by the clock and queues
 * the text with the scene, and Render draws only sprites and buttons. WaitAdvance is polled to
 * reveal or turn the page. m_RevealedPairs links these steps: it counts the finished pairs and
 * tells how lines are drawn and whether a page may end. ClearText has to reset it before a new
 * page can fade in.
 */
#include "script/message_window.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/scene_sound.h"
#include "gamedata/game_data_access.h"
#include "engine/input.h"
#include "engine/nq_diag.h"
#include "engine/sprite.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/random.h"
#include "platform/sjis.h"
#include "script/script_logs.h"
#include "script/script_vm.h"
#include "ui/button.h"
#include "ui/system_menu.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

namespace {

using plat::kFail;
constexpr float kPi = 3.14159265358979f;
float SinDeg(float d) { return std::sin(d * kPi / 180.0f); }
float CosDeg(float d) { return std::cos(d * kPi / 180.0f); }

constexpr float kFramePos[3][2] = {{402, 509}, {417.5f, 524}, {400, 506}};
constexpr float kCursorX = 414, kCursorY = 584;
constexpr float kLineGap = 36, kAnnotationRise = 12;
constexpr float kFullAlpha = 255;
// At speed 2 a step adds 25, so a glyph that starts at -85 reaches -10 after three steps and first
// shows at the fourth, with alpha 15.
constexpr float kGlyphDecrement = -85;  // each full-width glyph starts this far below the one before

constexpr const char* kDataArchive = "data\\data.vlt";
constexpr const char* kChoicePicture = "sys\\dts.png";
constexpr float kChoiceW = 385, kChoiceH = 126;
constexpr float kChoiceHomeX = 400, kChoiceHomeY = 250;
// Left, top and right, in the same order as the arrow keys in StepChoices.
constexpr float kChoiceTarget[3][2] = {{200, 300}, {400, 160}, {600, 300}};
constexpr uint32_t kChoiceMoveMs = 300;

constexpr float kPanelOutX = 930, kPanelInX = 430, kPanelY = 5;
constexpr uint32_t kFundsPlaces = 5;
constexpr uint32_t kFundsMax = 99999;

// One listener for the whole program, not per window. It is told of page and roll sounds even when
// there is no scene to play them.
void (*g_pSoundListener)(uint32_t, uint32_t) = nullptr;

// Decides only whether the page sound plays; turning the page goes by IsDecisionKey.
bool NewPress() {
  return NQ_GetMouseButton(0, kInputPressed) || NQ_GetMouseButton(1, kInputPressed) ||
         NQ_GetKey(dik::kReturn, kInputPressed) || NQ_GetKey(dik::kNumpadEnter, kInputPressed) ||
         NQ_GetKey(dik::kSpace, kInputPressed);
}

// Alpha gained per fade step; a speed too slow for a whole step still
// moves, so that a page always reveals itself.
float FadeStep(uint32_t speed) {
  if (speed == 0) return 0;
  // Speed 1 gives 51 and speed 2 gives 25; from speed 52 on the division yields 0 and the result
  // is 1. The product is 64-bit so that a huge speed cannot wrap to a small divisor.
  uint64_t step = 255 / (5 * uint64_t(speed));
  return float(step ? step : 1);
}

// Skips null sprites and, once *hr holds a failure, makes no further calls, so the first error
// survives a whole chain of these.
void Forward(Sprite* s, uint32_t (Sprite::*op)(), uint32_t* hr) {
  if (s && *hr == 0) *hr = (s->*op)();
}

}  // namespace

void MessageWindowSoundListener(void (*listener)(uint32_t effect, uint32_t channel)) { g_pSoundListener = listener; }

// The text renderers are borrowed: the destructor does not delete them, so they must outlive the
// window. SetText accepts a null one and then takes the glyph width as 0.
MessageWindow::MessageWindow(GraphicsSystem* system, TextTexture* const* text) : m_pGraph(system) {
  for (uint32_t i = 0; i < 3; ++i) m_pText[i] = text ? text[i] : nullptr;
}

MessageWindow::~MessageWindow() {
  for (Sprite*& s : m_pFrame) {
    delete s;
    s = nullptr;
  }
  for (Sprite*& s : m_pCursor) {
    delete s;
    s = nullptr;
  }
  DestroyPanelSprites();
  DestroyChoices();
}

MessageWindow* MessageWindow::Create(GraphicsSystem* system, TextTexture* const* text) {
  return new (std::nothrow) MessageWindow(system, text);
}

void MessageWindow::Release(MessageWindow* window) { delete window; }

UiHost* MessageWindow::Scene() const { return m_pScene ? m_pScene : UiScene(); }

// Without a scene or menu a setting reads as 0, which the callers here treat as switched off.
uint32_t MessageWindow::Setting(uint32_t i) const {
  UiHost* scene = Scene();
  SystemMenu* menu = scene ? scene->GetSystemMenu() : nullptr;
  return menu ? menu->GetSetting(i) : 0;
}

void MessageWindow::QueueText(uint32_t font, uint32_t argb, const char* text, float x, float y, float z) const {
  UiHost* scene = Scene();
  if (!scene) return;
  // A colour of 0 means that the font keeps the colour it has; the status panel's texts rely on
  // this.
  if (argb) scene->SetTextColour(font, argb);
  scene->QueueText(font, text, x, y, z);
}

// ---- Sprites and device phases ----

void MessageWindow::MakeSprites() {
  for (uint32_t t = 0; t < kFrameTypes; ++t) {
    // Sprites that exist are kept, so repeated calls do not leak; one that could not be made stays
    // null and is tried again on the next call.
    if (m_pFrame[t]) continue;
    m_pFrame[t] = CreateMsgFrameSprite(m_pGraph, t);
    if (m_pFrame[t]) m_pFrame[t]->SetPosition(kFramePos[t][0], kFramePos[t][1], kFrameDepth);
  }
  for (uint32_t i = 0; i < kCursorFrames; ++i) {
    if (m_pCursor[i]) continue;
    m_pCursor[i] = CreatePageCursorSprite(m_pGraph, i);
    if (m_pCursor[i]) m_pCursor[i]->SetPosition(kCursorX, kCursorY, kCursorDepth);
  }
}

uint32_t MessageWindow::InitDeviceObjects(plat::Device* device) {
  MakeSprites();
  uint32_t hr = 0;
  for (Sprite* s : m_pFrame) Forward(s, &Sprite::InitDeviceObjects, &hr);
  for (Sprite* s : m_Panel.pSprite) Forward(s, &Sprite::InitDeviceObjects, &hr);
  for (Button* b : m_pChoice)
    if (b && hr == 0) hr = b->InitDeviceObjects(device);
  for (Sprite* s : m_pCursor) Forward(s, &Sprite::InitDeviceObjects, &hr);
  return hr;
}

// Defines the three device phases that take no argument. They visit frames, panel, choice buttons
// and cursor in the order of InitDeviceObjects, which is written out because buttons need the
// device there.
#define MW_PHASE(name)                                                      \
  uint32_t MessageWindow::name() {                                          \
    uint32_t hr = 0;                                                        \
    for (Sprite* s : m_pFrame) Forward(s, &Sprite::name, &hr);              \
    for (Sprite* s : m_Panel.pSprite) Forward(s, &Sprite::name, &hr);       \
    for (Button* b : m_pChoice)                                             \
      if (b && hr == 0) hr = b->name();                                     \
    for (Sprite* s : m_pCursor) Forward(s, &Sprite::name, &hr);             \
    return hr;                                                              \
  }
MW_PHASE(RestoreDeviceObjects)
MW_PHASE(DeleteDeviceObjects)
MW_PHASE(InvalidateDeviceObjects)
#undef MW_PHASE

uint32_t MessageWindow::FrameMove() {
  // The fade is stepped before the lines are queued, so they go out with this frame's alphas.
  // Choices and panel are stepped before the calls below because they may destroy their buttons
  // and sprites; the pointers are nulled then, and the loops skip them.
  if (m_bShown) {
    StepFade();
    QueueLines();
  }
  StepAnimation();
  if (m_bChoiceActive) StepChoices();
  StepPanel();
  uint32_t hr = 0;
  for (Sprite* s : m_pFrame) Forward(s, &Sprite::FrameMove, &hr);
  for (Sprite* s : m_Panel.pSprite) Forward(s, &Sprite::FrameMove, &hr);
  for (Button* b : m_pChoice)
    if (b && hr == 0) hr = b->FrameMove();
  for (Sprite* s : m_pCursor) Forward(s, &Sprite::FrameMove, &hr);
  return hr;
}

uint32_t MessageWindow::Render() {
  for (Sprite* s : m_pFrame)
    if (s) s->Render();
  for (Sprite* s : m_Panel.pSprite)
    if (s) s->Render();
  for (Button* b : m_pChoice)
    if (b) b->Render();
  for (Sprite* s : m_pCursor)
    if (s) s->Render();
  return 0;
}

// ---- Lines ----

uint32_t MessageWindow::SetLine(uint32_t line, uint32_t font, float x, float y, uint32_t speed) {
  if (line >= kLines || font >= 3) return kFail;
  Line& l = m_Line[line];
  l.font = font;
  l.x = x;
  l.y = y;
  l.speed = speed;
  std::memset(l.text, 0, sizeof l.text);
  for (Glyph& g : l.glyphs) {
    std::memset(g.text, 0, sizeof g.text);
    g.alpha = 0;
  }
  return 0;
}

uint32_t MessageWindow::SetMessageLayout(float x, float y) {
  for (uint32_t i = 0; i < kPairs; ++i) {
    // Even lines hold the text, odd lines the annotation above it. With y = 500, pair 1 has its
    // text at 536 and its annotation at 524; the annotation fades at speed 1, twice as fast as the
    // text.
    SetLine(2 * i, 2, x, y + kLineGap * float(i), 2);
    SetLine(2 * i + 1, 0, x, y + kLineGap * float(i) - kAnnotationRise, 1);
  }
  return 0;
}

uint32_t MessageWindow::SetText(const char* text, uint32_t line) {
  if (!text || line >= kLines) return kFail;
  const size_t len = plat::BoundedLen(text, kLineBytes);
  // One byte is kept for the terminator, so a text of exactly kLineBytes bytes is refused and the
  // line stays as it was.
  if (len >= kLineBytes) return kFail;
  Line& l = m_Line[line];
  std::memcpy(l.text, text, len);
  std::memset(l.text + len, 0, sizeof l.text - len);
  l.glyphCount = 0;
  const float d = l.speed == 0 ? 0 : kGlyphDecrement;
  TextTexture* renderer = l.font < 3 ? m_pText[l.font] : nullptr;
  const float w = renderer ? float(renderer->m_FullWidth) : 0;
  // Glyph positions are fixed here, so the frame type must be set before the text. QueueLines
  // applies the same shift to whole lines; if the two differed, a line would jump when its fade
  // ends.
  float x = l.x - (m_FrameType == 1 ? kType1Shift : 0);
  float a = 0;
  for (size_t i = 0; i < len && l.glyphCount < kLineBytes;) {
    // At speed 0 each glyph starts fully visible and no stagger is applied.
    if (l.speed == 0) a = kFullAlpha;
    Glyph& g = l.glyphs[l.glyphCount++];
    const size_t n = plat::SjisCharLen(l.text, i, len);
    std::memset(g.text, 0, sizeof g.text);
    std::memcpy(g.text, l.text + i, n);
    g.x = x;
    g.alpha = a;
    // Two-byte characters advance by the full width and one full stagger, single bytes by half of
    // each. Four full-width glyphs start at 0, -85, -170 and -255.
    if (n == 2) {
      x += w;
      a += d;
    } else {
      x += w / 2;
      a += d / 2;
    }
    i += n;
  }
  m_LastFadeStep = plat::ClockMs();
  m_bShown = 1;
  // The flag serves a single call, but ShowAllText also sets m_RevealedPairs to kPairs, so lines
  // set afterwards on the same page are drawn whole too.
  if (m_bShowAllNext) ShowAllText();
  m_bShowAllNext = 0;
  return 0;
}

// Font, position and speed of the lines are kept, so the next page needs no new layout.
uint32_t MessageWindow::ClearText() {
  for (Line& l : m_Line) {
    std::memset(l.text, 0, sizeof l.text);
    for (Glyph& g : l.glyphs) g = Glyph{};
    l.glyphCount = 0;
  }
  m_RevealedPairs = 0;
  m_bShown = 0;
  return 0;
}

uint32_t MessageWindow::ShowAllText() {
  for (Line& l : m_Line)
    for (uint32_t i = 0; i < l.glyphCount && i < kLineBytes; ++i) l.glyphs[i].alpha = kFullAlpha;
  m_RevealedPairs = kPairs;
  return 0;
}

// Fades one pair at a time: a text line and its annotation run together, and the next pair starts
// only when both are done.
void MessageWindow::StepFade() {
  const uint32_t now = plat::ClockMs();
  while (m_RevealedPairs < kPairs) {
    // Unsigned subtraction gives the right interval even when the millisecond clock wraps.
    if (now - m_LastFadeStep < kFadeStepMs) return;
    m_LastFadeStep = now;
    bool fading = false;
    for (uint32_t k = 0; k < 2; ++k) {
      Line& l = m_Line[2 * m_RevealedPairs + k];
      const float step = FadeStep(l.speed);
      for (uint32_t i = 0; i < l.glyphCount && i < kLineBytes; ++i) {
        Glyph& g = l.glyphs[i];
        if (g.alpha >= kFullAlpha) continue;
        fading = true;
        g.alpha += step;
        if (g.alpha > kFullAlpha) g.alpha = kFullAlpha;
      }
    }
    // The pair counts as finished on the step that finds no glyph below full alpha, so an empty
    // pair passes without any fading.
    if (fading) return;
    ++m_RevealedPairs;
  }
  // The delay for auto-advance counts from the moment the page is fully revealed, not from when
  // its text was set.
  if (m_bAutoAdvance && !m_bAutoTimer) {
    m_bAutoTimer = 1;
    m_AutoStart = now;
  }
}

void MessageWindow::QueueLines() {
  uint32_t rgb = m_FrameType == 2 ? 0xFFFFFF : 0x000000;
  // The backlog's grey overrides the white of frame type 2 and the black of the others.
  if (m_bBacklog) rgb = 0x808080;
  const float shift = m_FrameType == 1 ? kType1Shift : 0;
  for (uint32_t li = 0; li < kLines; ++li) {
    const Line& l = m_Line[li];
    if (l.glyphCount == 0 || l.font >= 3) continue;
    // A finished pair goes out as one string per line; only pairs still fading need a call, and a
    // colour, for each glyph.
    if (li < 2 * m_RevealedPairs) {
      QueueText(l.font, 0xFF000000 | rgb, l.text, l.x - shift, l.y, kTextDepth);
      continue;
    }
    for (uint32_t i = 0; i < l.glyphCount && i < kLineBytes; ++i) {
      const Glyph& g = l.glyphs[i];
      // Glyphs whose turn has not come have zero or negative alpha, which must not reach the
      // unsigned conversion below.
      if (g.alpha <= 0) continue;
      const uint32_t alpha = uint32_t(g.alpha) & 0xFF;
      QueueText(l.font, (alpha << 24) | rgb, g.text, g.x, l.y, kTextDepth);
    }
  }
}

// ---- Page wait ----

uint32_t MessageWindow::WaitAdvance(uint32_t force) {
  // Returns 1 when the page may be left. The first advance on an unfinished page only reveals the
  // rest; another one is needed to leave it.
  const uint32_t now = plat::ClockMs();
  const uint32_t decision = IsDecisionKey();
  if (NewPress()) {
    if (g_pSoundListener) g_pSoundListener(kPageSE, kPageChannel);
    if (UiHost* scene = Scene()) scene->Sound().PlaySE(kPageSE, kPageChannel);
  }
  uint32_t advance = (decision || force) ? 1 : 0;
  // The timer is stopped as it fires, so one expiry counts as one advance.
  if (m_bAutoTimer && now - m_AutoStart > m_AutoDelay) {
    m_bAutoTimer = 0;
    advance = 1;
  }
  uint32_t result = 0;
  if (advance) {
    if (m_RevealedPairs < kPairs) {
      ShowAllText();
    } else {
      result = 1;
      m_bAutoTimer = 0;
    }
  }
  // The cursor shows only while a complete page is waiting; otherwise its animation is reset.
  StepCursor(result == 0 && m_RevealedPairs >= kPairs);
  return result;
}

void MessageWindow::StepCursor(uint32_t waiting) {
  const uint32_t now = plat::ClockMs();
  // Frame -1 matches no sprite, so the loop at the end hides them all, and the next wait begins
  // with frame 0.
  if (!waiting) {
    m_CursorFrame = -1;
    m_CursorDir = 0;
  } else if (now - m_LastCursorStep > kCursorStepMs) {
    m_LastCursorStep = now;
    // The frames run back and forth without repeating the end ones: four frames would play 0, 1,
    // 2, 3, 2, 1, 0, 1.
    if (m_CursorDir == 0) {
      if (m_CursorFrame >= int32_t(kCursorFrames) - 1) {
        m_CursorDir = 1;
        m_CursorFrame = int32_t(kCursorFrames) - 2;
      } else {
        ++m_CursorFrame;
      }
    } else {
      if (m_CursorFrame <= 0) {
        m_CursorDir = 0;
        m_CursorFrame = 1;
      } else {
        --m_CursorFrame;
      }
    }
  }
  for (uint32_t i = 0; i < kCursorFrames; ++i)
    if (m_pCursor[i]) m_pCursor[i]->Show(int32_t(i) == m_CursorFrame ? 1 : 0);
}

uint32_t MessageWindow::HideNextCursor() {
  // Only hides the sprites; the animation state stays, so a StepCursor call with a page still
  // waiting can show the cursor again.
  for (Sprite* s : m_pCursor)
    if (s) s->Show(0);
  return 0;
}

// ---- Frames ----

uint32_t MessageWindow::IsFrameShown() const {
  Sprite* s = m_FrameType < kFrameTypes ? m_pFrame[m_FrameType] : nullptr;
  return s ? s->IsShown() : 0;
}

// Returns 0 when nothing changes, including a bad type, 1 when a visible frame was swapped on the
// spot, and 2 when only the type changed because no old frame was showing.
uint32_t MessageWindow::SetFrameType(uint32_t type) {
  if (type >= kFrameTypes || type == m_FrameType) return 0;
  Sprite* old = m_pFrame[m_FrameType];
  if (old && old->IsShown()) {
    old->Show(0);
    m_FrameType = type;
    if (Sprite* s = m_pFrame[type]) {
      s->SetScale(1, 1);
      s->Show(1);
    }
    return 1;
  }
  m_FrameType = type;
  return 2;
}

uint32_t MessageWindow::OpenWindow(uint32_t type) {
  if (type >= kFrameTypes) return kFail;
  const uint32_t animate = type == 2;
  // A visible frame of another type has just been replaced without animation, so there is nothing
  // left to open.
  if (SetFrameType(type) == 1) return 0;
  m_FrameType = type;
  Sprite* s = m_pFrame[type];
  if (!s || !s->IsShown()) StartAnimation(1, animate);
  return 0;
}

uint32_t MessageWindow::CloseWindow() {
  const uint32_t animate = m_FrameType == 2;
  if (IsFrameShown()) StartAnimation(0, animate);
  return 0;
}

void MessageWindow::StartAnimation(uint32_t show, uint32_t animate) {
  // Hides the other frames so that only the current type can show during the animation.
  for (uint32_t t = 0; t < kFrameTypes; ++t)
    if (t != m_FrameType && m_pFrame[t]) m_pFrame[t]->Show(0);
  m_bAnimating = 1;
  m_bClosing = show ? 0 : 1;
  m_bAnimShow = show;
  m_bAnimAnimated = animate;
  m_AnimStart = plat::ClockMs();
  // Only frame type 2 is animated. For the others the duration is 0, and StepAnimation merely
  // clears the busy flag on its next call.
  m_AnimDuration = animate ? kAnimMs : 0;
  Sprite* s = m_pFrame[m_FrameType];
  if (!s) return;
  if (!animate) {
    s->SetScale(1, 1);
    s->Show(show);
  } else if (show) {
    // Opening starts as a line of no width and about 0.035 of full height, the height that
    // StepAnimation holds during its first half.
    s->SetScale(0, SinDeg(2));
    s->Show(1);
  }
}

void MessageWindow::StepAnimation() {
  if (!m_bAnimating) return;
  Sprite* s = m_FrameType < kFrameTypes ? m_pFrame[m_FrameType] : nullptr;
  if (m_AnimDuration == 0) {
    m_bAnimating = 0;
    return;
  }
  uint32_t t = plat::ClockMs() - m_AnimStart;
  // A decision key jumps to the end of the animation.
  if (IsDecisionKey()) t = m_AnimDuration;
  const float h = float(m_AnimDuration) / 2;
  const float ft = float(t);
  if (t >= m_AnimDuration) {
    if (s) {
      s->SetScale(1, 1);
      s->Show(m_bAnimShow);
    }
    m_bAnimating = 0;
    return;
  }
  if (!s) return;
  // Opening widens the thin line in the first half and raises its height in the second. After a
  // quarter of the time the width is sin 45°, about 0.71; after three quarters the height is sin
  // 46°, about 0.72.
  if (m_bAnimShow) {
    if (ft <= h) s->SetScale(SinDeg(90 * ft / h), SinDeg(2));
    else s->SetScale(1, SinDeg(2 + 88 * (ft - h) / h));
  } else {
    // Closing runs the other way round: the height falls to cos 88°, which equals sin 2°, and then
    // the width shrinks to 0, so the two halves join without a jump.
    if (ft <= h) s->SetScale(1, CosDeg(88 * ft / h));
    else s->SetScale(CosDeg(90 * (ft - h) / h), SinDeg(2));
  }
}

// ---- Choices ----

void MessageWindow::DestroyChoices() {
  // The buttons go first, then the texture their looks refer to. Nulling both makes a repeated
  // call harmless.
  for (Button*& b : m_pChoice) {
    DestroyButton(b);
    b = nullptr;
  }
  if (m_pChoiceTexture) NQ_ReleaseTexture(m_pChoiceTexture);
  m_pChoiceTexture = nullptr;
}

uint32_t MessageWindow::ShowChoices(const char* t0, const char* t1, const char* t2, const uint32_t* costs,
                                    uint32_t count) {
  if (count == 0) return kFail;
  if (count > kChoices) count = kChoices;
  // A choice started over a running one replaces it.
  DestroyChoices();
  m_bChoiceActive = 1;
  m_ChoiceCount = count;
  m_Chosen = 0;
  m_ChoiceStep = 0;
  // Missing costs count as 0, which makes a choice free and always affordable.
  for (uint32_t i = 0; i < kChoices; ++i) m_ChoiceCost[i] = (costs && i < count) ? costs[i] : 0;
  m_pChoiceTexture = EntryTexture(kChoicePicture, kDataArchive);
  PictureSize size;
  if (GetPngSize(kDataArchive, kChoicePicture, &size.width, &size.height, &size.texWidth, &size.texHeight) != 0)
    NQ_Trace("ShowChoices: no size for %s", kChoicePicture);
  SpriteFrame looks[3];
  for (uint32_t k = 0; k < 3; ++k) {
    looks[k].pTexture = m_pChoiceTexture;
    // The three looks are stacked in one picture, 126 high each, so look 2 starts at y = 252.
    RectCorners(size, UiRect{kChoiceW, kChoiceH, 0, kChoiceH * float(k)}, looks[k].uv);
  }
  const char* labels[3] = {t0, t1, t2};
  const uint32_t points = GetScriptVar(kPointsVar);
  for (uint32_t i = 0; i < count; ++i) {
    // The buttons start together at the home position, each 0.03 lower in depth than the one
    // before, and then fan out to their targets.
    Button* b = CreateButton(m_pGraph, &looks[kLookLit], kChoiceHomeX, kChoiceHomeY, 0.591f - 0.03f * float(i),
                             kChoiceW, kChoiceH);
    if (!b) continue;
    b->SetLook(0, kLookNormal, &looks[kLookNormal], kChoiceW, kChoiceH);
    b->SetLook(0, kLookPressed, &looks[kLookPressed], kChoiceW, kChoiceH);
    b->SetLabel(labels[i] ? labels[i] : "", 12, 40, 18);
    if (m_ChoiceCost[i]) b->SetPips(m_ChoiceCost[i], 21, 51);
    b->m_GroupMask = 0;
    // A choice that costs more than the points in hand is still shown, but disabled.
    b->m_bEnabled = points >= m_ChoiceCost[i] ? 1 : 0;
    b->Show(1);
    b->MoveTo(kChoiceTarget[i][0], kChoiceTarget[i][1], kChoiceMoveMs);
    m_pChoice[i] = b;
  }
  OpenStatusPanel(kChoiceZ);
  return 0;
}

// Fails while the choice is running. Afterwards the index counts from 1, so the second button
// gives 2.
uint32_t MessageWindow::GetChoice(uint32_t* index) const {
  if (m_bChoiceActive) return kFail;
  if (index) *index = m_Chosen + 1;
  return 0;
}

// Step 0 waits for the buttons to arrive, 1 takes the answer, 2 waits for the chosen button to
// finish and sends them home, and 3 waits for that move and cleans up. The choice stays active
// until the end of step 3, which holds back GetChoice.
void MessageWindow::StepChoices() {
  Button* first = m_pChoice[0];
  switch (m_ChoiceStep) {
    case 0:
      // The buttons move for the same time, so the first one stands for all of them.
      if (first && first->m_bBusy) break;
      ActivateButtons(m_pChoice, m_ChoiceCount);
      m_ChoiceStep = 1;
      break;
    case 1: {
      constexpr uint8_t kKeys[3] = {dik::kLeft, dik::kUp, dik::kRight};
      for (uint32_t i = 0; i < m_ChoiceCount; ++i) {
        Button* b = m_pChoice[i];
        // An arrow key only moves the pointer onto its button if that is enabled; the choice
        // itself still needs a click.
        if (b && b->m_bEnabled && NQ_GetKey(kKeys[i], kInputPressed))
          NQ_SetMousePos(int32_t(b->m_X), int32_t(b->m_Y), 1);
      }
      const int32_t clicked = FindClickedButton(m_pChoice, m_ChoiceCount);
      if (clicked < 0) {
        // Without any button there is nothing to wait for.
        bool any = false;
        for (uint32_t i = 0; i < m_ChoiceCount; ++i) any = any || m_pChoice[i];
        if (any) break;
        m_Chosen = 0;
        m_ChoiceStep = 3;
        break;
      }
      m_Chosen = uint32_t(clicked);
      DeactivateButtons(m_pChoice, m_ChoiceCount, clicked);
      const uint32_t points = GetScriptVar(kPointsVar);
      const uint32_t cost = m_ChoiceCost[m_Chosen];
      // The cost is taken once, as the step changes right after. 7 points and a cost of 3 leave 4;
      // the test keeps the unsigned result from wrapping below 0.
      SetScriptVar(kPointsVar, points > cost ? points - cost : 0);
      m_ChoiceStep = 2;
      break;
    }
    case 2: {
      // Waits for the chosen button alone before the group moves.
      Button* chosen = m_pChoice[m_Chosen < kChoices ? m_Chosen : 0];
      if (chosen && chosen->m_bBusy) break;
      for (uint32_t i = 0; i < m_ChoiceCount; ++i)
        if (m_pChoice[i]) m_pChoice[i]->MoveTo(kChoiceHomeX, kChoiceHomeY, kChoiceMoveMs);
      CloseStatusPanel();
      m_ChoiceStep = 3;
      break;
    }
    default:
      if (first && first->m_bBusy) break;
      m_bChoiceActive = 0;
      DestroyChoices();
      m_ChoiceStep = 0;
      break;
  }
}

// ---- Status panel ----

void MessageWindow::DestroyPanelSprites() {
  for (Sprite*& s : m_Panel.pSprite) {
    delete s;
    s = nullptr;
  }
}

void MessageWindow::PanelPosition(float* x, float* y) const {
  if (x) *x = m_Panel.x;
  if (y) *y = m_Panel.y;
}

void MessageWindow::PlacePanelSprites() {
  // Sprites are placed relative to the panel, so moving the panel's x and y and calling this moves
  // the whole group.
  for (uint32_t i = 0; i < kPanelSprites; ++i)
    if (Sprite* s = m_Panel.pSprite[i])
      s->SetPosition(m_Panel.x + m_Panel.place[i].x, m_Panel.y + m_Panel.place[i].y, m_Panel.place[i].z);
}

uint32_t MessageWindow::OpenStatusPanel(float z) {
  StatusPanel& p = m_Panel;
  // bOpen stays set until a closing slide has ended, so the panel counts as open throughout that
  // slide.
  if (p.bOpen) return 0;
  p.mode = 0;
  p.bOpen = 1;
  p.bSliding = 1;
  p.slideStart = plat::ClockMs();
  p.slideDuration = kPanelSlideMs;
  p.bRolling = 0;
  p.rollDigits = 0;
  p.lastRoll = 0;
  p.displayedFunds = 0;
  p.startX = kPanelOutX;
  p.startY = kPanelY;
  p.targetX = kPanelInX;
  p.targetY = kPanelY;
  p.x = p.startX;
  p.y = p.startY;
  p.z = z;
  for (uint32_t i = 0; i < kPanelSprites; ++i) {
    // Sprites 0 and 1 are the two alternative backgrounds, 2 to 11 the pips for tens, and those
    // from 12 on the pips for ones. The small depth added per index keeps neighbours from sharing
    // a depth.
    if (i < 2) {
      if (!p.pSprite[i]) p.pSprite[i] = CreateMsgPanelSprite(m_pGraph, i);
      p.place[i] = {0, 0, z};
    } else if (i < 12) {
      if (!p.pSprite[i]) p.pSprite[i] = CreatePipSprite(m_pGraph, 1);
      p.place[i] = {20 + 34 * float(i - 2), 21, z + 0.001f + 0.00001f * float(i)};
    } else {
      if (!p.pSprite[i]) p.pSprite[i] = CreatePipSprite(m_pGraph, 0);
      p.place[i] = {22 + 34 * float(i - 12), 52, z + 0.0021f + 0.00001f * float(i)};
    }
  }
  PlacePanelSprites();
  return 0;
}

uint32_t MessageWindow::CloseStatusPanel() {
  StatusPanel& p = m_Panel;
  if (!p.bOpen) return 0;
  // A second close during the closing slide would restart it from the
  // open position.
  if (p.mode == 1 && p.bSliding) return 0;
  // The rolling sound has to be stopped here, because clearing bRolling keeps StepPanel from
  // reaching its own stop.
  if (p.bRolling) {
    if (UiHost* scene = Scene()) scene->Sound().StopSE(kRollChannel, 0);
  }
  // Mode 1 tells StepPanel to destroy the sprites when the slide is over.
  p.mode = 1;
  p.bSliding = 1;
  p.slideStart = plat::ClockMs();
  p.slideDuration = kPanelSlideMs;
  p.startX = kPanelInX;
  p.startY = kPanelY;
  p.targetX = kPanelOutX;
  p.targetY = kPanelY;
  p.bRolling = 0;
  p.rollDigits = 0;
  p.lastRoll = 0;
  p.displayedFunds = 0;
  return 0;
}

uint32_t MessageWindow::StartFundsRoll() {
  StatusPanel& p = m_Panel;
  if (!p.bOpen) return 0;
  p.bRolling = 1;
  // Five places start rolling, and StepPanel settles one per kRollStepMs from the right: the ones
  // place stops first, the ten-thousands last.
  p.rollDigits = kFundsPlaces;
  p.lastRoll = plat::ClockMs();
  p.displayedFunds = 0;
  if (g_pSoundListener) g_pSoundListener(kRollSE, kRollChannel);
  if (UiHost* scene = Scene()) scene->Sound().PlaySEEx(kRollChannel, kRollSE, 0, 1);
  return 0;
}

void MessageWindow::UpdateFundsText() {
  StatusPanel& p = m_Panel;
  GameData* data = CampaignData();
  int32_t funds = data ? data->funds : 0;
  // Five places are shown: beyond them the display stops at 99999.
  uint32_t value = funds < 0 ? 0 : (uint32_t(funds) > kFundsMax ? kFundsMax : uint32_t(funds));
  const uint32_t alt = Setting(0) == 1;
  uint32_t div = 10000;
  for (uint32_t place = 0; place < kFundsPlaces; ++place, div /= 10) {
    uint32_t digit = (value / div) % 10;
    if (p.bRolling && place < p.rollDigits) {
      // r runs from 0 to 8, and values from the previous digit up are raised by one. After a 4,
      // results 0 to 3 stay and 4 to 8 become 5 to 9, so a rolling digit changes on each call.
      uint32_t r = uint32_t(plat::Rand()) % 9;
      digit = r >= m_RollDigit[place] ? r + 1 : r;  // any digit but the one shown before
    }
    m_RollDigit[place] = uint8_t(digit);
    // Each digit is a two-byte Shift-JIS character: 0x82 0x4F is the full-width zero and the other
    // digits follow it. Setting 0 selects another run of ten codes starting at 0xF0 0x5C.
    m_szFunds[2 * place] = char(alt ? 0xF0 : 0x82);
    m_szFunds[2 * place + 1] = char((alt ? 0x5C : 0x4F) + digit);
  }
  m_szFunds[2 * kFundsPlaces] = 0;
  p.displayedFunds = value;
}

void MessageWindow::StepPanel() {
  StatusPanel& p = m_Panel;
  const uint32_t now = plat::ClockMs();
  if (p.bSliding) {
    uint32_t t = now - p.slideStart;
    // A decision key ends the slide at once.
    if (IsDecisionKey()) t = p.slideDuration;
    if (t < p.slideDuration) {
      // The slide is linear: halfway through opening, x is 680 between 930 and 430.
      const float f = float(t) / float(p.slideDuration);
      p.x = p.startX + (p.targetX - p.startX) * f;
      p.y = p.startY + (p.targetY - p.startY) * f;
      PlacePanelSprites();
    } else {
      p.x = p.targetX;
      p.y = p.targetY;
      p.bSliding = 0;
      PlacePanelSprites();
      // Only now does the panel count as closed, so OpenStatusPanel can start it afresh and build
      // new sprites.
      if (p.mode == 1) {
        p.bOpen = 0;
        DestroyPanelSprites();
      }
    }
  }
  if (!p.bOpen) return;
  if (p.bRolling && now - p.lastRoll > kRollStepMs) {
    p.lastRoll = now;
    if (p.rollDigits > 0) --p.rollDigits;
    if (p.rollDigits == 0) {
      p.bRolling = 0;
      if (UiHost* scene = Scene()) scene->Sound().StopSE(kRollChannel, 0);
    }
  }
  const uint32_t alt = Setting(0) == 1;
  if (p.pSprite[0]) p.pSprite[0]->Show(alt ? 0 : 1);
  if (p.pSprite[1]) p.pSprite[1]->Show(alt ? 1 : 0);
  // Pips are hidden and chosen anew on each call, so a change in the points shows at once.
  for (uint32_t i = 2; i < kPanelSprites; ++i)
    if (p.pSprite[i]) p.pSprite[i]->Show(0);
  const uint32_t points = GetScriptVar(kPointsVar);
  // 37 points light three tens pips and seven ones pips. There are ten tens pips, so 120 points
  // light ten, and the ones come from the remainder.
  const uint32_t big = points / 10 > 10 ? 10 : points / 10;
  for (uint32_t i = 0; i < big; ++i)
    if (Sprite* s = p.pSprite[2 + i]) s->Show(1);
  for (uint32_t i = 0; i < points % 10; ++i)
    if (Sprite* s = p.pSprite[12 + i]) s->Show(1);
  if (const char* epithet = GetEpithetText()) QueueText(1, 0, epithet, p.x + 26, p.y + 2, p.z + 0.0001f);
  UpdateFundsText();
  QueueText(0, 0, m_szFunds, p.x + 252, p.y + 5, p.z + 0.0001f);
}

// Gives 1 only when setting 1 is on and the message was read before; a null menu gives 0.
uint32_t SkipReadForce(const SystemMenu* menu) {
  return (menu && menu->GetSetting(1) == 1 && IsMessageRead()) ? 1 : 0;
}
