/*
 * Runs a pull-down bar with two leave buttons and four two-value settings, plus a confirmation box
 * for leaving. FrameMove is the outer state machine: it builds the pictures, waits for the opening
 * key or the top screen edge, slides the bar in, hands control to RunMenu, then slides it out.
 * RunMenu is a second step machine inside the open state, and it calls a third, RunLeaveConfirm,
 * when a leave button is chosen. The panels share one tween clock, so StartTween has to come
 * before SlideAll, which passes the same start time to the buttons. Setting 0 is edited in a held
 * copy and stored only when the menu has closed; the others are stored at once.
 */
#include "ui/system_menu.h"

#include <new>

#include "gamedata/game_settings.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/input.h"
#include "engine/movie.h"
#include "engine/sprite.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "ui/ui_context.h"

namespace {

// What GetSetting reports as long as no settings object has been attached.
constexpr uint32_t kDefaultSetting[kSettingCount] = {0, 0, 1, 1};
// Also the height of the bar, so RunMenu uses it as the limit below which the cursor counts as
// having left. A button closed at y -62 opens at -62 + 90 = 28.
constexpr float kSlide = 90;  // open places are this much lower
constexpr uint32_t kDimmerColour = 0x80000000;
constexpr uint32_t kSeMenu = 3, kSeBoxClose = 4;

// step is the distance on the sheet from one look to the next: button 0 takes its three looks at y
// 90, 120 and 150, button 14 at 330, 367 and 404. The order of the table matters, because setting
// i owns entries 2 + 3i to 4 + 3i; setting 2, for example, has its label at 8 and its values at 9
// and 10.
struct ButtonPlace {
  float w, h, sheetX, sheetY, step, x, y, z;
};
// Closed places (the buttons are made there); looks 1 and 2 lie below look 0.
constexpr ButtonPlace kButtons[kMenuButtons] = {
    {150, 30, 0, 90, 30, 89, -62, 0.992f},        // 0 quit
    {150, 30, 0, 0, 30, 89, -28, 0.992f},         // 1 back to the title
    {93, 30, 522, 90, 30, 413.5f, -62, 0.992f},   // 2 label of setting 0
    {93, 30, 708, 90, 30, 470.5f, -62, 0.993f},   // 3 setting 0, value 0
    {93, 30, 615, 90, 30, 470.5f, -62, 0.993f},   // 4 setting 0, value 1
    {93, 30, 429, 90, 30, 413.5f, -28, 0.992f},   // 5 label of setting 1
    {93, 30, 336, 90, 30, 470.5f, -28, 0.993f},   // 6
    {93, 30, 243, 90, 30, 470.5f, -28, 0.993f},   // 7
    {93, 30, 150, 90, 30, 661.5f, -62, 0.992f},   // 8 label of setting 2
    {93, 30, 336, 90, 30, 718.5f, -62, 0.993f},   // 9
    {93, 30, 243, 90, 30, 718.5f, -62, 0.993f},   // 10
    {93, 30, 801, 90, 30, 661.5f, -28, 0.992f},   // 11 label of setting 3
    {93, 30, 336, 90, 30, 718.5f, -28, 0.993f},   // 12
    {93, 30, 243, 90, 30, 718.5f, -28, 0.993f},   // 13
    {98, 37, 392, 330, 37, 317, 338.5f, 0.995f},  // 14 confirm
    {98, 37, 196, 330, 37, 481, 338.5f, 0.995f},  // 15 refuse
};
// These two stay out of SlideAll, so their table places are where they are shown. RunLeaveConfirm
// lists them in this order, which makes answer 0 confirm and answer 1 refuse.
constexpr uint32_t kConfirm = 14, kRefuse = 15;

struct PanelPlace {
  float w, h, sheetX, sheetY, x, y, z;
  bool textured;
};
// The order must match the enum below, which indexes both this table and m_Panel. The bar starts
// at y -90, exactly its own height above the screen.
constexpr PanelPlace kPanels[4] = {
    {800, 90, 150, 0, 0, -90, 0.991f, true},     // bar
    {312, 150, 0, 180, 243, 234, 0.994f, true},  // back-to-the-title box
    {312, 150, 312, 180, 243, 234, 0.994f, true},  // quit box
    {800, 600, 0, 0, 0, 0, 0.99f, false},        // dimmer
};
enum { kBar = 0, kTitleBox = 1, kQuitBox = 2, kDimmer = 3 };

// Items 0 quit, 1 title, 2 to 5 settings 0 to 3; {up, down, left, right}.
constexpr int32_t kNavigation[6][4] = {{0, 1, 0, 2}, {0, 1, 1, 3}, {2, 3, 0, 4},
                                       {2, 3, 1, 5}, {4, 5, 2, 4}, {4, 5, 3, 5}};

bool Pressed(uint8_t key) { return NQ_GetKey(key, kInputPressed); }

SpriteFrame FrameOf(const SpriteSheet& sheet, float w, float h, float x, float y) {
  SpriteFrame f;
  f.pTexture = sheet.pTexture;
  RectCorners(sheet.size, UiRect{w, h, x, y}, f.uv);
  return f;
}

}  // namespace

SystemMenu* CreateSystemMenu(GraphicsSystem* owner) { return new (std::nothrow) SystemMenu(owner); }

void DestroySystemMenu(SystemMenu* menu) { delete menu; }

// The check boxes were made around buttons that m_pButton also holds, so they go first, while
// those buttons still exist. m_pLeave only repeats the first two buttons and needs no release of
// its own.
SystemMenu::~SystemMenu() {
  for (CheckBox*& cb : m_pCheck) {
    DestroyCheckBox(cb);
    cb = nullptr;
  }
  for (Button*& b : m_pButton) {
    DestroyButton(b);
    b = nullptr;
  }
  for (Panel& p : m_Panel) {
    delete p.pSprite;
    p.pSprite = nullptr;
  }
}

// ---- Settings ----

uint32_t SystemMenu::SetSettings(GameSettings* settings) {
  // The pointer itself is kept, so the object must outlive its use here. A null is refused and
  // leaves the former object attached.
  if (!settings) return plat::kFail;
  m_pSettings = settings;
  return 0;
}

uint32_t SystemMenu::GetSetting(uint32_t i) const {
  if (i >= kSettingCount) return 0;
  return m_pSettings ? m_pSettings->setting[i] : kDefaultSetting[i];
}

uint32_t SystemMenu::SetSetting(uint32_t i, uint32_t value) {
  if (i >= kSettingCount || !m_pSettings) return plat::kFail;
  m_pSettings->setting[i] = value;
  return 0;
}

// Reads the stored value, not the held copy, so a change made in the open menu shows up here only
// after the closing slide has ended.
uint32_t SystemMenu::IsSetting0On(uint32_t* out) const {
  if (!out) return plat::kFail;
  *out = GetSetting(0) == 1 ? 1 : 0;
  return 0;
}

// Refused from the moment the menu is triggered until its closing slide ends, so the permission
// can't change under an open menu.
bool SystemMenu::Allow(uint32_t flag) {
  if (m_bOpen) return false;
  m_bAllowed = flag;
  return true;
}

// The edge also needs the permission set by Allow, since the closed state tests that one first.
bool SystemMenu::AllowTopEdge(uint32_t flag) {
  if (m_bOpen) return false;
  m_bEdgeAllowed = flag;
  return true;
}

// ---- Device phases ----

#define MENU_PHASE(call)                                 \
  for (Panel& p : m_Panel)                               \
    if (p.pSprite) {                                     \
      uint32_t hr = p.pSprite->call;                     \
      if (plat::Failed(hr)) return hr;                   \
    }                                                    \
  for (Button* b : m_pButton)                            \
    if (b) {                                             \
      uint32_t hr = b->call;                             \
      if (plat::Failed(hr)) return hr;                   \
    }                                                    \
  return 0;

// Written out because the buttons take the device here and the sprites don't, while MENU_PHASE
// makes the same call on both. Empty slots are skipped, so it can run before Build; the first
// failure ends the pass.
uint32_t SystemMenu::InitDeviceObjects(plat::Device* device) {
  for (Panel& p : m_Panel)
    if (p.pSprite) {
      uint32_t hr = p.pSprite->InitDeviceObjects();
      if (plat::Failed(hr)) return hr;
    }
  for (Button* b : m_pButton)
    if (b) {
      uint32_t hr = b->InitDeviceObjects(device);
      if (plat::Failed(hr)) return hr;
    }
  return 0;
}
uint32_t SystemMenu::RestoreDeviceObjects() { MENU_PHASE(RestoreDeviceObjects()) }
uint32_t SystemMenu::InvalidateDeviceObjects() { MENU_PHASE(InvalidateDeviceObjects()) }
uint32_t SystemMenu::DeleteDeviceObjects() { MENU_PHASE(DeleteDeviceObjects()) }
#undef MENU_PHASE

// Unlike the device phases, a failed draw doesn't stop the rest; it only turns the result into a
// failure.
uint32_t SystemMenu::Render() {
  uint32_t result = 0;
  for (Panel& p : m_Panel)
    if (p.pSprite && plat::Failed(p.pSprite->Render())) result = plat::kFail;
  for (Button* b : m_pButton)
    if (b && plat::Failed(b->Render())) result = plat::kFail;
  return result;
}

// ---- Build ----

uint32_t SystemMenu::Build() {
  // Can be called again after a failure: filled slots are skipped, so a retry goes on where the
  // last one stopped and nothing is made twice.
  if (!m_pOwner) return plat::kFail;
  const SpriteSheet sheet = UiSheet(kMenuSheet);
  for (uint32_t i = 0; i < 4; ++i) {
    Panel& p = m_Panel[i];
    if (p.pSprite) continue;
    const PanelPlace& place = kPanels[i];
    auto* s = new (std::nothrow) Sprite(m_pOwner, place.w, place.h, 0, 0);
    if (!s) return plat::kFail;
    // The sprite isn't in m_Panel yet, so the destructor would not find it and it has to be
    // deleted here.
    if (!s->GetQuad()) {
      delete s;
      return plat::kFail;
    }
    // Borrowed (the dimmer borrows none: it draws its colour).
    s->SetTexture(place.textured ? sheet.pTexture : nullptr);
    Point2 uv[4] = {};
    if (place.textured) RectCorners(sheet.size, UiRect{place.w, place.h, place.sheetX, place.sheetY}, uv);
    s->SetUV(uv[0].x, uv[0].y, uv[1].x, uv[1].y, uv[2].x, uv[2].y, uv[3].x, uv[3].y);
    s->SetColour(0xFFFFFFFF);
    s->SetPosition(place.x, place.y, place.z);
    s->Show(0);
    p = Panel{s, kStill, place.x, place.y, place.x, place.y, place.z};
  }
  for (uint32_t i = 0; i < kMenuButtons; ++i) {
    if (m_pButton[i]) continue;
    const ButtonPlace& b = kButtons[i];
    SpriteFrame looks[3];
    for (int k = 0; k < 3; ++k) looks[k] = FrameOf(sheet, b.w, b.h, b.sheetX, b.sheetY + b.step * float(k));
    // Both picture groups show the same pictures.
    Button* button = CreateButtonWithLooks(m_pOwner, looks, b.x, b.y, b.z, b.w, b.h);
    if (!button) return plat::kFail;
    m_pButton[i] = button;
  }
  m_pLeave[0] = m_pButton[0];
  m_pLeave[1] = m_pButton[1];
  for (uint32_t i = 0; i < kSettingCount; ++i) {
    // Label and values are existing buttons from the table; for setting 1 they are 5, 6 and 7.
    if (m_pCheck[i]) continue;
    Button* values[2] = {m_pButton[3 + 3 * i], m_pButton[4 + 3 * i]};
    m_pCheck[i] = CreateCheckBox(m_pButton[2 + 3 * i], values, 2);
    if (!m_pCheck[i]) return plat::kFail;
  }
  return 0;
}

// ---- Helpers ----

void SystemMenu::StartTween() {
  // A single start time and duration serve the panels, so starting a new tween replaces the one in
  // progress.
  m_bTweening = 1;
  m_TweenStart = plat::ClockMs();
  m_TweenDuration = kMenuTweenMs;
}

// Moves the panels along the shared tween. When time runs out or a decision key is pressed, t
// stays 1, the exact end place or colour is written once, and the panel goes still. Halfway
// through opening, the bar is at -90 + 90 * 0.5 = -45, and a fade in has alpha 127. It runs after
// the state switch in FrameMove, so a tween that ends here is noticed by the states one frame
// later.
void SystemMenu::StepTween() {
  float t = 1;
  if (m_bTweening) {
    // Unsigned subtraction gives the right elapsed time even when the millisecond clock wraps.
    uint32_t elapsed = plat::ClockMs() - m_TweenStart;
    if (IsDecisionKey() || elapsed >= m_TweenDuration) m_bTweening = 0;
    else t = float(elapsed) / float(m_TweenDuration);
  }
  for (Panel& p : m_Panel) {
    if (!p.pSprite || p.mode == kStill) continue;
    if (p.mode == kMove) {
      if (m_bTweening) p.pSprite->SetPosition(p.fromX + (p.toX - p.fromX) * t, p.fromY + (p.toY - p.fromY) * t, p.z);
      else p.pSprite->SetPosition(p.toX, p.toY, p.z);
    } else {
      bool in = p.mode == kFadeIn;
      if (m_bTweening) {
        uint32_t alpha = in ? uint32_t(255 * t) : uint32_t(255 - 255 * t);
        p.pSprite->SetColour(alpha << 24 | 0x00FFFFFF);
      } else {
        p.pSprite->SetColour(in ? 0xFFFFFFFF : 0x00FFFFFF);
      }
    }
    if (!m_bTweening) p.mode = kStill;
  }
}

// The leave buttons and check boxes slide between their closed and open places.
void SystemMenu::SlideAll(bool open, uint32_t ms) {
  // Opening adds 90 to the closed y, so the two rows at -62 and -28 come to rest at 28 and 62.
  // Callers pass 0 ms to finish a slide that was cut short.
  float dy = open ? kSlide : 0;
  for (int i = 0; i < 2; ++i) m_pLeave[i]->SlideTo(kButtons[i].x, kButtons[i].y + dy, m_TweenStart, ms);
  for (uint32_t i = 0; i < kSettingCount; ++i) {
    const ButtonPlace& label = kButtons[2 + 3 * i];
    const ButtonPlace& value = kButtons[3 + 3 * i];
    SlideCheckBox(m_pCheck[i], label.x, label.y + dy, value.x, value.y + dy, ms, m_TweenStart);
  }
}

void SystemMenu::PutCursorOn(const Button* b) {
  if (b) NQ_SetMousePos(int32_t(b->m_X), int32_t(b->m_Y), 1);
}

void SystemMenu::RestoreCursor() { UiShowCursor(m_bCursorWasShown != 0); }

// ---- Frame ----

uint32_t SystemMenu::FrameMove() {
  switch (m_State) {
    case kMenuBuild:
      if (plat::Failed(Build())) return plat::kFail;  // retried next frame
      m_State = kMenuClosed;
      break;

    case kMenuClosed: {
      // A playing movie blocks both ways of opening.
      if (!m_bAllowed || NQ_IsMoviePlaying()) break;
      int32_t y = 1;
      bool edge = m_bEdgeAllowed && NQ_GetMousePos(nullptr, &y, 1) && y <= 0;
      bool key = Pressed(dik::kF11);
      if (edge || key) {
        // Remembered because only a menu opened by key moves the cursor for the player; the key
        // wins if both triggers fall in one frame.
        m_bOpenedByKey = key ? 1 : 0;
        m_bOpen = 1;
        m_State = kMenuOpenStart;
      }
      break;
    }

    case kMenuOpenStart: {
      // Must come first: SlideAll below reads m_TweenStart.
      StartTween();
      Panel& bar = m_Panel[kBar];
      bar.pSprite->Show(1);
      bar.mode = kMove;
      bar.fromX = 0, bar.fromY = -kSlide, bar.toX = 0, bar.toY = 0;
      ShowButtons(m_pLeave, 2, 0);
      m_pLeave[0]->Show(1);
      m_pLeave[1]->Show(1);
      for (uint32_t i = 0; i < kSettingCount; ++i) {
        SelectCheckBoxValue(m_pCheck[i], GetSetting(i));
        ShowCheckBox(m_pCheck[i], 1);
      }
      SlideAll(true, kMenuTweenMs);
      Panel& dim = m_Panel[kDimmer];
      // The top byte is alpha, so this is black at about half strength. It is set at each opening,
      // as Build leaves the sprite white.
      dim.pSprite->SetColour(kDimmerColour);
      dim.pSprite->Show(1);
      UiPlaySE(kSeMenu);
      // Has to be read before the cursor is forced on, or RestoreCursor would have the wrong state
      // to go back to.
      m_bCursorWasShown = UiCursorShown() ? 1 : 0;
      UiShowCursor(true);
      m_State = kMenuOpening;
      break;
    }

    case kMenuOpening:
      // A second press of the opening key skips the slide: the buttons get a duration of 0, and
      // StepTween puts the bar at its end place in this same frame.
      if (Pressed(dik::kF11) && m_bTweening) {
        m_bTweening = 0;
        SlideAll(true, 0);
      }
      if (!m_bTweening) {
        m_HeldSetting0 = GetSetting(0);
        // The target lies inside the bar. A cursor left below it would start the timer in RunMenu
        // that closes the menu.
        if (m_bOpenedByKey) PutCursorOn(m_pCheck[0]->pValues[0]);
        m_State = kMenuOpen;
      }
      break;

    case kMenuOpen:
      // RunMenu gives 0 just once, at its last step, with the outcome in m_Result: 0 quit, 1
      // title, -1 neither.
      if (RunMenu() == 0) {
        StartTween();
        Panel& bar = m_Panel[kBar];
        bar.mode = kMove;
        bar.fromX = 0, bar.fromY = 0, bar.toX = 0, bar.toY = -kSlide;
        SelectCheckBoxValue(m_pCheck[0], m_HeldSetting0);
        ShowCheckBox(m_pCheck[0], 1);
        SlideAll(false, kMenuTweenMs);
        if (m_Result != 0 && m_Result != 1) UiPlaySE(kSeMenu);
        m_State = kMenuClosing;
      }
      break;

    case kMenuClosing:
      if (Pressed(dik::kEscape) && m_bTweening) {
        m_bTweening = 0;
        SlideAll(false, 0);
      }
      if (!m_bTweening) {
        m_bOpen = 0;
        // The held copy is stored only now, after the slide, so a change to setting 0 takes effect
        // once the bar has gone.
        SetSetting(0, m_HeldSetting0);
        m_State = kMenuRestore;
      }
      break;

    case kMenuRestore:
      m_Panel[kDimmer].pSprite->Show(0);
      m_bOpenedByKey = 0;
      RestoreCursor();
      m_State = kMenuClosed;
      break;

    default:
      break;
  }
  if (m_State == kMenuBuild) return 0;

  StepTween();
  for (Panel& p : m_Panel)
    if (p.pSprite) p.pSprite->FrameMove();
  for (Button* b : m_pButton)
    if (b) b->FrameMove();
  return 0;
}

// Closing by Esc, a click outside or the cursor below the bar.
void SystemMenu::CloseMenuInput() {
  // With selection -1, step 2 has nothing to wait for and step 3 goes straight to step 5, which
  // ends the menu.
  m_Selection = -1;
  m_MenuStep = 2;
  DeactivateButtons(m_pButton, kMenuButtons, -1);
  DeactivateCheckBoxes(m_pCheck, kSettingCount, -1);
}

// Step 0 enables the controls, 1 waits for input, 2 lets the chosen control finish its animation,
// 3 acts on it, 4 runs the confirmation box and 5 reports the result. m_Selection is 0 or 1 for
// the leave buttons, 2 to 5 for settings 0 to 3, and -1 for none. Returns -1 while the menu goes
// on.
int32_t SystemMenu::RunMenu() {
  switch (m_MenuStep) {
    case 0:
      ShowButtons(m_pLeave, 2, 1);
      for (uint32_t i = 0; i < kSettingCount; ++i) {
        // Setting 0 comes from the held copy, because the stored value is still the old one when
        // this step is repeated after a cancelled box.
        SelectCheckBoxValue(m_pCheck[i], i == 0 ? m_HeldSetting0 : GetSetting(i));
        ActivateCheckBox(m_pCheck[i]);
      }
      m_Selection = -1;
      m_bBelowTiming = 0;
      m_MenuStep = 1;
      break;

    case 1: {
      int32_t leave = FindClickedButton(m_pLeave, 2);
      if (leave >= 0) {
        // Keeps the other leave button from answering while the clicked one finishes its
        // animation.
        m_pLeave[1 - leave]->m_State = kButtonInert;
        DeactivateCheckBoxes(m_pCheck, kSettingCount, -1);
        m_Selection = leave;
        m_MenuStep = 2;
        break;
      }
      int32_t clicked = FindClickedCheckBox(m_pCheck, kSettingCount);
      if (clicked >= 0) {
        DeactivateButtons(m_pLeave, 2, -1);
        DeactivateCheckBoxes(m_pCheck, kSettingCount, clicked);
        SetCheckBoxLook(m_pCheck[clicked], kLookPressed);
        m_Selection = 2 + clicked;
        m_MenuStep = 2;
        break;
      }
      int32_t item = FindHoveredButton(m_pLeave, 2);
      int32_t box = FindHoveredCheckBox(m_pCheck, kSettingCount);
      if (box >= 0) item = 2 + box;
      static const uint8_t kArrows[4] = {dik::kUp, dik::kDown, dik::kLeft, dik::kRight};
      for (int dir = 0; dir < 4; ++dir) {
        if (!Pressed(kArrows[dir])) continue;
        // With nothing under the cursor, an arrow goes to setting 0. From setting 1 (item 3), up
        // gives 2, which is setting 0, and left gives 1, the title button.
        int32_t target = item < 0 ? 2 : kNavigation[item][dir];
        if (target < 2) PutCursorOn(m_pLeave[target]);
        else FocusCheckBox(m_pCheck[target - 2]);
        // Only one arrow is handled per frame, and the closing tests below are left for the next
        // frame, after the cursor has been moved.
        return -1;
      }
      int32_t y = 0;
      NQ_GetMousePos(nullptr, &y, 1);
      // The cursor must stay below the bar for longer than kMenuTweenMs to close the menu; going
      // back up clears the timing, so a short slip does nothing.
      if (y > int32_t(kSlide)) {
        if (!m_bBelowTiming) {
          m_bBelowTiming = 1;
          m_BelowTimer = plat::ClockMs();
        }
      } else {
        m_bBelowTiming = 0;
      }
      bool below = m_bBelowTiming && plat::ClockMs() - m_BelowTimer > kMenuTweenMs;
      bool clickOutside = NQ_GetMouseButton(0, kInputPressed) && !NQ_IsMouseInRect(0, 0, 800, 90, 1);
      if (Pressed(dik::kEscape) || clickOutside || below) CloseMenuInput();
      break;
    }

    case 2:
      if (m_Selection == 0 || m_Selection == 1) {
        if (m_pLeave[m_Selection]->m_bBusy) break;
      } else if (m_Selection >= 2) {
        if (AnimateCheckBox(m_pCheck[m_Selection - 2])) break;
      }
      m_MenuStep = 3;
      break;

    case 3:
      if (m_Selection == 0 || m_Selection == 1) {
        // Box 2 asks about quitting and box 1 about the title, the reverse of the selection
        // numbers 0 and 1.
        m_Box = m_Selection == 0 ? 2 : 1;
        m_BoxStep = 0;
        m_MenuStep = 4;
      } else if (m_Selection >= 2) {
        uint32_t i = uint32_t(m_Selection - 2);
        uint32_t value;
        // A nonzero value turns to 0 and 0 turns to 1. Setting 0 changes only in the held copy.
        // The menu then returns to step 1, so several settings can be changed in one visit.
        if (i == 0) {
          m_HeldSetting0 = m_HeldSetting0 ? 0 : 1;
          value = m_HeldSetting0;
        } else {
          value = GetSetting(i) ? 0 : 1;
          SetSetting(i, value);
        }
        SelectCheckBoxValue(m_pCheck[i], value);
        ActivateCheckBoxes(m_pCheck, kSettingCount);
        SetCheckBoxLook(m_pCheck[i], kLookLit);
        ActivateButtons(m_pLeave, 2);
        m_Selection = -1;
        m_MenuStep = 1;
      } else {
        m_MenuStep = 5;
      }
      break;

    case 4:
      if (RunLeaveConfirm()) break;
      // Esc in the box (-1) returns to the menu. Refusing (1) clears the selection and closes the
      // menu with no result, and confirming (0) closes it with the selection kept.
      if (m_Answer == -1) {
        // The box had put the cursor on its refuse button, at y 338, well below the bar; it is
        // brought back so that the closing timer doesn't start.
        if (m_bOpenedByKey) PutCursorOn(m_pCheck[1]->pValues[0]);
        m_Selection = -1;
        m_MenuStep = 0;
      } else {
        if (m_Answer == 1) m_Selection = -1;
        m_MenuStep = 5;
      }
      break;

    case 5:
      m_Result = m_Selection;
      m_MenuStep = 0;
      // Going to the title restores the cursor here, before the closing slide; the restore state
      // does it again later.
      if (m_Result == 1) RestoreCursor();
      return 0;

    default:
      m_MenuStep = 0;
      break;
  }
  return -1;
}

// Returns 1 while the box is up and 0 once it has gone. Steps 0 and 1 fade it in, 2 waits for an
// answer, 3 lets the button animation end, 4 and 5 fade it out, and 6 hides it and resets the step
// for the next use.
uint32_t SystemMenu::RunLeaveConfirm() {
  Button* box[2] = {m_pButton[kConfirm], m_pButton[kRefuse]};
  Panel& panel = m_Panel[m_Box == 1 ? kTitleBox : kQuitBox];
  switch (m_BoxStep) {
    case 0:
      StartTween();
      // Fully transparent before it is shown, so that the box doesn't appear at full strength
      // ahead of the fade.
      panel.pSprite->SetColour(0x00FFFFFF);
      panel.pSprite->Show(1);
      panel.mode = kFadeIn;
      ShowButtons(box, 2, 0);
      UiPlaySE(kSeMenu);
      m_Answer = -1;
      m_BoxStep = 1;
      break;

    case 1:
      if (m_bTweening) break;
      ShowButtons(box, 2, 1);
      // The cursor starts on refuse, so leaving takes a deliberate move to the other button.
      PutCursorOn(box[1]);
      m_BoxStep = 2;
      break;

    case 2: {
      int32_t clicked = FindClickedButton(box, 2);
      if (clicked >= 0) {
        box[1 - clicked]->m_State = kButtonInert;
        m_Answer = clicked;
        m_BoxStep = 3;
        break;
      }
      int32_t hovered = FindHoveredButton(box, 2);
      // Hovering writes m_Answer too, but only a click or Esc leaves this step, and both set it
      // afresh.
      if (hovered >= 0) m_Answer = hovered;
      if (Pressed(dik::kLeft)) PutCursorOn(hovered >= 0 ? box[0] : box[1]);
      else if (Pressed(dik::kRight)) PutCursorOn(box[1]);
      else if (Pressed(dik::kEscape)) {
        DeactivateButtons(box, 2, -1);
        m_Answer = -1;
        m_BoxStep = 3;
      }
      break;
    }

    case 3:
      // Esc skips the fade: the call to itself runs step 6 at once and returns 0 in the same
      // frame. This test must also stay ahead of the indexing below, which -1 would take out of
      // the array.
      if (m_Answer == -1) {
        UiPlaySE(kSeBoxClose);
        m_BoxStep = 6;
        return RunLeaveConfirm();
      }
      if (box[m_Answer]->m_bBusy) break;
      m_BoxStep = 4;
      break;

    case 4:
      // The buttons vanish at once while the panel fades out; StepTween drives that fade and step
      // 5 waits for its end.
      StartTween();
      panel.mode = kFadeOut;
      for (Button* b : box) b->Show(0);
      UiPlaySE(kSeBoxClose);
      m_BoxStep = 5;
      break;

    case 5:
      if (!m_bTweening) m_BoxStep = 6;
      break;

    case 6:
      // Reached both after the fade and directly from Esc, when the panel and buttons are still
      // showing, so it hides them itself.
      ShowButtons(box, 2, 0);
      panel.pSprite->Show(0);
      panel.mode = kStill;
      m_BoxStep = 0;
      return 0;

    default:
      m_BoxStep = 0;
      return 0;
  }
  return 1;
}
