/*
 * Runs a question box with one or two buttons as a state machine that FrameMove steps once a call.
 * The Open calls only record a request; FrameMove then blocks the system menu, fades the panel in,
 * shows text and buttons, waits for a pick, fades out and publishes the result. Callers poll
 * GetResult until it returns false. Text and face go through a replaceable table of functions, so
 * the dialog can speak through windows other than the scene's own. The pick, the fade fields and
 * the saved menu flag carry over from state to state, so the order of the states matters.
 */
#include "scene/confirm_dialog.h"

#include <cstring>
#include <new>

#include "scene/scene_base.h"
#include "scene/story_target.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/sjis.h"
#include "script/face_window.h"
#include "script/message_window.h"
#include "ui/system_menu.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

namespace {

// The scene's own message window and face window.
MessageWindow* Msg(SceneBase* s) { return s ? s->m_pMessage : nullptr; }
FaceWindow* Face(SceneBase* s) { return s ? s->m_pFace : nullptr; }
// The entries are matched to DialogTalk's fields by position, so their order must follow that
// struct. Each does nothing when the scene or its window is absent.
const DialogTalk kSceneTalk = {
    [](SceneBase* s, uint32_t type) {
      if (MessageWindow* m = Msg(s)) m->OpenWindow(type);
    },
    [](SceneBase* s, uint32_t line, uint32_t font, float x, float y, uint32_t speed) {
      if (MessageWindow* m = Msg(s)) m->SetLine(line, font, x, y, speed);
    },
    [](SceneBase* s) {
      if (MessageWindow* m = Msg(s)) m->ShowAllText();
    },
    [](SceneBase* s) {
      if (MessageWindow* m = Msg(s)) m->ClearText();
    },
    [](SceneBase* s) {
      if (MessageWindow* m = Msg(s)) m->CloseWindow();
    },
    [](SceneBase* s, uint32_t level) {
      if (FaceWindow* f = Face(s)) f->SetFaceNoise(level);
    },
    [](SceneBase* s, uint32_t entry) {
      if (FaceWindow* f = Face(s)) f->LoadFace(nullptr, int32_t(entry));
    },
    [](SceneBase* s, uint32_t show) {
      if (FaceWindow* f = Face(s)) f->ShowFace(show);
    },
};
const DialogTalk* g_pTalk = &kSceneTalk;

constexpr float kPanelW = 320, kPanelH = 83, kPanelSheetX = 624, kPanelSheetY = 180;
// The x of 240 centres a 320-wide panel in the 800-wide picture: (800 - 320) / 2.
constexpr float kPanelX = 240, kPanelY = 296, kPanelZ = 0.7f;
constexpr float kButtonW = 98, kButtonH = 37, kLookStep = 37, kButtonSheetY = 330, kButtonZ = 0.71f;
// Indexed by the face argument, which Open limits to 0 and 1.
constexpr uint32_t kFaceEntry[2] = {1, 67};
constexpr uint32_t kSeOpen = 3, kSeClose = 4;

struct ButtonPlace {
  float group0X, group1X, x, y;
  int32_t result;
};
// The index is the value m_Pick carries, so the order is fixed: 1 refuses, while 0, 2 and 3 all
// end as result 0. Entries 2 and 3 share their art and differ only in x.
constexpr ButtonPlace kButtons[4] = {
    {0, 98, 317, 339.5f, 0},
    {196, 294, 481, 339.5f, 1},
    {392, 490, 400, 339.5f, 0},
    {392, 490, 317, 339.5f, 0},
};
// Per mode: the left button (or the only one) and the right one (-1 none).
constexpr int32_t kModeButtons[3][2] = {{3, 1}, {2, -1}, {0, 1}};

SpriteFrame FrameOf(const SpriteSheet& sheet, float x, float y) {
  SpriteFrame f;
  f.pTexture = sheet.pTexture;
  RectCorners(sheet.size, UiRect{kButtonW, kButtonH, x, y}, f.uv);
  return f;
}

bool Pressed(uint8_t key) { return NQ_GetKey(key, kInputPressed); }

// Null without a scene; callers then carry on as if the menu were allowed.
SystemMenu* Menu() {
  SceneBase* scene = GlueScene();
  return scene ? scene->GetSystemMenu() : nullptr;
}

}  // namespace

// Only the pointer is kept, so the table must outlive its use. Null brings back the scene's own
// windows.
void SetDialogTalk(const DialogTalk* talk) { g_pTalk = talk ? talk : &kSceneTalk; }

// A table may leave entries null; those calls are skipped. The scene is looked up anew at each
// call and may be null, which the table's functions must accept.
#define TALK(call, ...)                                            \
  do {                                                             \
    if (g_pTalk && g_pTalk->call) g_pTalk->call(GlueScene(), ##__VA_ARGS__); \
  } while (0)

// Returns null when memory runs out, instead of throwing.
ConfirmDialog* CreateConfirmDialog(GraphicsSystem* owner) { return new (std::nothrow) ConfirmDialog(owner); }

void DestroyConfirmDialog(ConfirmDialog* dialog) { delete dialog; }

ConfirmDialog::~ConfirmDialog() {
  delete m_pPanel;
  m_pPanel = nullptr;
  for (Button*& b : m_pButton) {
    DestroyButton(b);
    b = nullptr;
  }
}

// ---- Device phases ----

#define DIALOG_PHASE(spriteCall, buttonCall)          \
  if (m_pPanel) {                                     \
    uint32_t hr = m_pPanel->spriteCall;               \
    if (plat::Failed(hr)) return hr;                  \
  }                                                   \
  for (Button* b : m_pButton)                         \
    if (b) {                                          \
      uint32_t hr = b->buttonCall;                    \
      if (plat::Failed(hr)) return hr;                \
    }                                                 \
  return 0;

// The macro supplies the whole body, returns included. The panel goes first and the first failure
// ends the phase with its code, leaving later buttons untouched. Parts not yet built are skipped,
// so a phase may come before Build.
uint32_t ConfirmDialog::InitDeviceObjects(plat::Device* device) {
  DIALOG_PHASE(InitDeviceObjects(), InitDeviceObjects(device))
}
uint32_t ConfirmDialog::RestoreDeviceObjects() { DIALOG_PHASE(RestoreDeviceObjects(), RestoreDeviceObjects()) }
uint32_t ConfirmDialog::InvalidateDeviceObjects() {
  DIALOG_PHASE(InvalidateDeviceObjects(), InvalidateDeviceObjects())
}
uint32_t ConfirmDialog::DeleteDeviceObjects() { DIALOG_PHASE(DeleteDeviceObjects(), DeleteDeviceObjects()) }
#undef DIALOG_PHASE

// A failure here does not stop the loop: the remaining parts are still drawn and kFail is returned
// at the end.
uint32_t ConfirmDialog::Render() {
  uint32_t result = 0;
  if (m_pPanel && plat::Failed(m_pPanel->Render())) result = plat::kFail;
  for (Button* b : m_pButton)
    if (b && plat::Failed(b->Render())) result = plat::kFail;
  return result;
}

// ---- Openings ----

uint32_t ConfirmDialog::Open(uint32_t mode, uint32_t face, int32_t text, uint32_t fadeMs) {
  // An open dialog refuses a new request, so a question on show is never replaced. For text, 1 is
  // the stock question about overwriting a record, 0 leaves the lines empty, and -1 is what Open3
  // and Open6 pass before filling them.
  if (m_bOpen || mode > 2 || face > 1 || text < -1 || text > 1) return 0;
  m_Mode = mode;
  m_Face = face;
  m_Text = text;
  m_FadeTime = fadeMs;
  // Clears the previous question, since the callers below may fill only some of the lines.
  std::memset(m_szLine, 0, sizeof m_szLine);
  if (text == 1) {
    plat::SjisCopy(m_szLine[0], kDialogLineSize, plat::SJ("記録の上書を行います。"));
    plat::SjisCopy(m_szLine[2], kDialogLineSize, plat::SJ("よろしいですか？"));
  }
  // From here GetResult reports the dialog as busy, and FrameMove picks the request up when it is
  // idle.
  m_bOpen = 1;
  return 1;
}

uint32_t ConfirmDialog::Open3(uint32_t mode, uint32_t face, const char* a, const char* b, const char* c,
                              uint32_t fadeMs) {
  // Tested before Open, so a null line leaves the dialog closed and its fields unchanged.
  if (!a || !b || !c) return 0;
  if (!Open(mode, face, -1, fadeMs)) return 0;
  // A longer text is cut on a character boundary.
  plat::SjisCopy(m_szLine[0], kDialogLineSize, a);
  plat::SjisCopy(m_szLine[2], kDialogLineSize, b);
  plat::SjisCopy(m_szLine[4], kDialogLineSize, c);
  return 1;
}

uint32_t ConfirmDialog::Open6(uint32_t mode, uint32_t face, const char* const lines[kDialogLines], uint32_t fadeMs) {
  if (!lines) return 0;
  for (uint32_t i = 0; i < kDialogLines; ++i)
    if (!lines[i]) return 0;
  if (!Open(mode, face, -1, fadeMs)) return 0;
  // The copy has to follow Open, which clears all lines.
  for (uint32_t i = 0; i < kDialogLines; ++i) plat::SjisCopy(m_szLine[i], kDialogLineSize, lines[i]);
  return 1;
}

bool ConfirmDialog::OpenBlank(uint32_t mode, uint32_t fadeMs) { return Open(mode, 0, 0, fadeMs) == 1; }

// True means no answer yet, with -1 stored. False gives the last outcome: 0 accepted, 1 refused,
// -1 cancelled. The pointer may be null.
bool ConfirmDialog::GetResult(int32_t* result) const {
  if (m_bOpen) {
    if (result) *result = -1;
    return true;
  }
  if (result) *result = m_Result;
  return false;
}

// Returns 1 only when the dialog is already closed; 0 means it is still open, whether or not this
// call had an effect.
uint32_t ConfirmDialog::Cancel(uint32_t fadeMs) {
  if (!m_bOpen) return 1;
  if (!m_bCancellable) return 0;
  // The range test relies on the states being numbered in the order they run.
  if (m_State >= kDialogIdle && m_State <= kDialogFadeOutStart) {
    // Not yet begun: the menu flag has not been saved, so keep the present one.
    if (m_State == kDialogIdle) {
      SystemMenu* menu = Menu();
      m_bSavedMenuFlag = menu ? menu->m_bAllowed : 1;
    }
    m_FadeTime = fadeMs;
    // No button is picked, so kDialogFinish publishes -1.
    m_Pick = -1;
    m_State = kDialogFadeOutStart;
  } else if (m_State == kDialogFadingOut) {
    // With a zero duration the next StepFade ends the fade, because any elapsed time is enough.
    m_FadeDuration = 0;
  }
  m_bCancellable = 0;
  return 0;
}

// Serves one opening only: kDialogBegin uses the position and clears the flag. It must be set
// while the dialog is closed.
bool ConfirmDialog::SetPosition(float x, float y) {
  if (m_bOpen) return false;
  m_bPositionGiven = 1;
  m_PosX = x;
  m_PosY = y;
  return true;
}

// ---- Build ----

uint32_t ConfirmDialog::Build() {
  // Can be called again after a failure: parts that already exist are kept and only the missing
  // ones are made.
  if (!m_pOwner) return plat::kFail;
  const SpriteSheet sheet = UiSheet(kDialogSheet);
  if (!m_pPanel) {
    auto* s = new (std::nothrow) Sprite(m_pOwner, kPanelW, kPanelH, 0, 0);
    if (!s) return plat::kFail;
    // The sprite is not yet in m_pPanel, so it has to be deleted here; the next try makes a new
    // one.
    if (!s->GetQuad()) {
      delete s;
      return plat::kFail;
    }
    s->SetTexture(sheet.pTexture);
    Point2 uv[4];
    RectCorners(sheet.size, UiRect{kPanelW, kPanelH, kPanelSheetX, kPanelSheetY}, uv);
    s->SetUV(uv[0].x, uv[0].y, uv[1].x, uv[1].y, uv[2].x, uv[2].y, uv[3].x, uv[3].y);
    s->SetColour(0x00FFFFFF);
    s->SetPosition(kPanelX, kPanelY, kPanelZ);
    s->Show(0);
    m_pPanel = s;
  }
  for (uint32_t i = 0; i < 4; ++i) {
    if (m_pButton[i]) continue;
    const ButtonPlace& p = kButtons[i];
    SpriteFrame looks[2][3];
    for (uint32_t k = 0; k < 3; ++k) {
      // The three looks lie one below another on the sheet, at y 330, 367 and 404.
      looks[0][k] = FrameOf(sheet, p.group0X, kButtonSheetY + kLookStep * float(k));
      looks[1][k] = FrameOf(sheet, p.group1X, kButtonSheetY + kLookStep * float(k));
    }
    Button* b = CreateButtonWithLooks(m_pOwner, looks, p.x, p.y, kButtonZ, kButtonW, kButtonH);
    if (!b) return plat::kFail;
    m_pButton[i] = b;
  }
  ShowButtons(m_pButton, 4, 0);
  return 0;
}

// ---- Frame ----

void ConfirmDialog::PutCursorOn(uint32_t button) {
  if (button < 4 && m_pButton[button])
    NQ_SetMousePos(int32_t(m_pButton[button]->m_X), int32_t(m_pButton[button]->m_Y), 1);
}

void ConfirmDialog::StepFade() {
  if (!m_pPanel) return;
  float t = 1;
  if (m_bFading) {
    // Unsigned subtraction stays right when the millisecond clock wraps round.
    uint32_t elapsed = plat::ClockMs() - m_FadeStart;
    // A decision key cuts the fade short. A zero duration also ends here, so the division below
    // never sees zero.
    if (IsDecisionKey() || elapsed >= m_FadeDuration) m_bFading = 0;
    else t = float(elapsed) / float(m_FadeDuration);
  }
  if (m_PanelFade == kStill) return;
  bool in = m_PanelFade == kFadeIn;
  if (m_bFading) {
    // At 100 of 400 ms t is 0.25: alpha is 63 fading in and 191 fading out.
    uint32_t alpha = in ? uint32_t(255 * t) : uint32_t(255 - 255 * t);
    m_pPanel->SetColour(alpha << 24 | 0x00FFFFFF);
  } else {
    // The last step writes the exact end colour, as the fade may have been cut short at any alpha.
    m_pPanel->SetColour(in ? 0xFFFFFFFF : 0x00FFFFFF);
    m_PanelFade = kStill;
  }
}

uint32_t ConfirmDialog::FrameMove() {
  switch (m_State) {
    case kDialogBuild:
      if (plat::Failed(Build())) return plat::kFail;  // retried next frame
      m_State = kDialogIdle;
      break;

    case kDialogIdle:
      if (m_bOpen) {
        SystemMenu* menu = Menu();
        // The flag must be saved before Allow(0) changes it. If the menu refuses, the state stays
        // idle and both steps are repeated next frame.
        m_bSavedMenuFlag = menu ? menu->m_bAllowed : 1;
        if (!menu || menu->Allow(0)) m_State = kDialogBegin;
      }
      break;

    case kDialogBegin: {
      m_bCancellable = 1;
      m_bFading = 1;
      m_Result = -1;
      m_FadeStart = plat::ClockMs();
      m_FadeDuration = m_FadeTime;
      // Without a fade the text also appears complete at once.
      m_bTextComplete = m_FadeTime == 0 ? 1 : 0;
      m_pPanel->SetColour(0x00FFFFFF);
      m_pPanel->Show(1);
      m_PanelFade = kFadeIn;
      ShowButtons(m_pButton, 4, 0);
      if (HasText()) {
        TALK(setFaceNoise, 0u);
        TALK(loadFace, kFaceEntry[m_Face]);
      }
      float ox = 0, oy = 0;
      if (m_bPositionGiven) {
        // The given position becomes an offset that moves panel and buttons together: 250, 300
        // gives +10, +4, so the button at 481, 339.5 goes to 491, 343.5.
        ox = m_PosX - kPanelX;
        oy = m_PosY - kPanelY;
        m_bPositionGiven = 0;
      }
      m_pPanel->SetPosition(kPanelX + ox, kPanelY + oy, kPanelZ);
      for (uint32_t i = 0; i < 4; ++i) m_pButton[i]->MoveTo(kButtons[i].x + ox, kButtons[i].y + oy, 0);
      UiPlaySE(kSeOpen);
      m_State = kDialogText;
      break;
    }

    case kDialogText:
      // Text waits until StepFade has ended the fade-in.
      if (m_bFading) break;
      if (HasText()) {
        TALK(openWindow, 0u);
        // Even lines use font 2 at y 476, 512 and 548. Each odd line uses font 0 and sits 12
        // higher than the even line before it, at 464, 500 and 536.
        for (uint32_t j = 0; j < 3; ++j) {
          TALK(setLine, 2 * j, 2u, 208.0f, 476.0f + 36.0f * float(j), 2u);
          TALK(setLine, 2 * j + 1, 0u, 208.0f, 464.0f + 36.0f * float(j), 1u);
        }
        if (SceneBase* scene = GlueScene())
          for (uint32_t i = 0; i < kDialogLines; ++i) scene->ShowMessage(m_szLine[i], i);
        if (m_bTextComplete) TALK(showAllText);
        TALK(showFace, 1u);
      }
      m_State = kDialogButtons;
      break;

    case kDialogButtons: {
      const int32_t* pair = kModeButtons[m_Mode];
      for (int k = 0; k < 2; ++k)
        if (pair[k] >= 0) ShowButtons(&m_pButton[pair[k]], 1, 1);
      int32_t target = pair[0];
      // The one-button mode has -1 as its second entry, so the request for the refusing button is
      // ignored there. It holds for one opening.
      if (m_Mode != kDialogOk && m_bCursorOnRefuse) target = pair[1];
      PutCursorOn(uint32_t(target));
      m_bCursorOnRefuse = 0;
      m_State = kDialogInput;
      break;
    }

    case kDialogInput: {
      int32_t clicked = FindClickedButton(m_pButton, 4);
      if (clicked >= 0) {
        m_Pick = clicked;
        DeactivateButtons(m_pButton, 4, clicked);
        if (HasText()) {
          TALK(showAllText);
          m_bTextComplete = 1;
        }
        m_State = kDialogClickWait;
        break;
      }
      int32_t hovered = FindHoveredButton(m_pButton, 4);
      // Rewritten every frame; the value counts only once a click or Escape leaves this state.
      m_Pick = hovered;
      const int32_t* pair = kModeButtons[m_Mode];
      if (m_Mode == kDialogOk) {
        if (Pressed(dik::kLeft) || Pressed(dik::kRight)) PutCursorOn(uint32_t(pair[0]));
      } else if (Pressed(dik::kLeft)) {
        // With no button under the cursor, Left goes to the right-hand button; from either button
        // it goes to the left-hand one.
        PutCursorOn(uint32_t(hovered >= 0 ? pair[0] : pair[1]));
      } else if (Pressed(dik::kRight)) {
        PutCursorOn(uint32_t(pair[1]));
      } else if (Pressed(dik::kEscape)) {
        // Escape stands for button 1, the refusal. The one-button mode never reaches this test, so
        // Escape does not close it.
        m_Pick = 1;
        m_State = kDialogClickWait;
        break;
      }
      // Reached when no button was clicked: the key then only completes the text and the dialog
      // stays open.
      if (HasText() && !m_bTextComplete && IsDecisionKey()) {
        TALK(showAllText);
        m_bTextComplete = 1;
      }
      break;
    }

    case kDialogClickWait:
      // Holds the fade-out while the picked button is busy. A pick of -1 has nothing to wait for.
      if (m_Pick >= 0 && m_Pick < 4 && m_pButton[m_Pick]->m_bBusy) break;
      m_State = kDialogFadeOutStart;
      break;

    case kDialogFadeOutStart:
      m_bFading = 1;
      m_FadeStart = plat::ClockMs();
      // Read again here, so a fade time given to Cancel takes effect.
      m_FadeDuration = m_FadeTime;
      m_PanelFade = kFadeOut;
      ShowButtons(m_pButton, 4, 0);
      if (HasText()) {
        TALK(clearText);
        TALK(showFace, 0u);
        TALK(closeWindow);
      }
      UiPlaySE(kSeClose);
      m_State = kDialogFadingOut;
      break;

    case kDialogFadingOut:
      // StepFade runs after the switch, so the end of the fade is seen on the following frame.
      if (!m_bFading) m_State = kDialogFinish;
      break;

    case kDialogFinish: {
      if (HasText()) {
        TALK(showFace, 0u);
        TALK(clearText);
        TALK(closeWindow);
      }
      ShowButtons(m_pButton, 4, 0);
      m_pPanel->Show(0);
      m_PanelFade = kStill;
      m_bOpen = 0;
      m_bTextComplete = 0;
      // Buttons 2 and 3 are the accepting button of other modes; callers only ever get 0, 1 or -1.
      if (m_Pick == 2 || m_Pick == 3) m_Pick = 0;
      m_Result = m_Pick;
      m_State = kDialogIdle;
      // Gives the menu back the permission it had before the dialog opened, not simply permission.
      if (SystemMenu* menu = Menu()) menu->Allow(m_bSavedMenuFlag);
      break;
    }

    default:
      m_State = kDialogIdle;
      break;
  }
  if (m_State == kDialogBuild) return 0;

  // Build has succeeded by now, so the panel and all four buttons exist and need no null test.
  // Stepping the fade after the switch lets a fade begun in this call set its first colour at
  // once.
  StepFade();
  m_pPanel->FrameMove();
  for (Button* b : m_pButton) b->FrameMove();
  return 0;
}
