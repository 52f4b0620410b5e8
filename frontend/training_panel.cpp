/*
 * Runs the training menu: a background with six course buttons and a back button, from which a
 * chosen course is played as a script. The owner calls FrameMove for the state machine,
 * UpdateParts for the sprites and buttons, and Render to draw. FrameMove returns 1 while the panel
 * is in use and 0 on the call that closes it, after which it can start again with the parts it
 * has. The panel borrows the scene for sound, effects, clips and messages, and hands the course to
 * the script through a script variable.
 */
#include "frontend/training_panel.h"

#include <cstdio>
#include <new>

#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "script/clip_layer.h"
#include "script/face_window.h"
#include "script/message_window.h"
#include "script/screen_effects.h"
#include "script/script_vm.h"
#include "ui/button.h"
#include "ui/slide_panel.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

namespace {

constexpr uint32_t kFail = 0x80004005;
constexpr uint32_t kClear = 0x00FFFFFF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kSeBack = 1;

// Up, down, left, right from back and the six courses (three a column).
constexpr int32_t kMoves[7][4] = {
    {1, 1, 0, 1},  // back
    {1, 2, 1, 4},  // course 1
    {1, 3, 2, 5},  // course 2
    {2, 3, 3, 6},  // course 3
    {4, 5, 1, 4},  // course 4
    {4, 6, 2, 5},  // course 5
    {5, 6, 3, 6},  // course 6
};

struct ButtonPart {
  float w, h;
  float lookX[3], lookY[3];  // the same looks in both picture groups
  float x, y, z;
};
constexpr ButtonPart kParts[7] = {
    {98, 37, {720, 720, 720}, {94, 131, 168}, -78, 61, 0.411f},
    {240, 60, {0, 0, 0}, {0, 60, 120}, 276, 182, 0.301f},
    {240, 60, {0, 0, 0}, {180, 240, 300}, 276, 266, 0.301f},
    {240, 60, {240, 240, 240}, {0, 60, 120}, 276, 350, 0.301f},
    {240, 60, {240, 240, 240}, {180, 240, 300}, 516, 182, 0.301f},
    {240, 60, {480, 480, 480}, {0, 60, 120}, 516, 266, 0.301f},
    {240, 60, {480, 480, 480}, {180, 240, 300}, 516, 350, 0.301f},
};
// Width and height come first, then the place on the sheet. The header is 127 wide and starts at x
// -127, so its right edge is at 0, just left of the background.
constexpr UiRect kHeaderRect{127, 94, 720, 0};
constexpr float kHeaderX = -127, kHeaderY = 0, kHeaderZ = 0.41f;
constexpr float kBgZ = 0.3f;

bool Pressed(uint8_t key) { return NQ_GetKey(key, kInputPressed); }

}  // namespace

// Looks up the button reached from one button by a direction; move must follow the table's column
// order. Right from course 2 reads kMoves[2][3] and gives 5. A from outside 0 to 6, as when no
// button is hovered, lands on course 1 and keeps the index inside the table.
int32_t TrainingMove(int32_t from, uint32_t move) {
  if (from < 0 || from > 6 || move > kMoveRight) return kTrainingCourse1;
  return kMoves[from][move];
}

TrainingPanel* CreateTrainingPanel(GraphicsSystem* graph, SceneBase* scene) {
  return new (std::nothrow) TrainingPanel(graph, scene);
}

void DestroyTrainingPanel(TrainingPanel* panel) { delete panel; }

TrainingPanel::~TrainingPanel() {
  // The slide menu goes first, since it was built on the header sprite and back button deleted
  // below; the textures go after the sprites and buttons that were given them.
  DestroySlideMenu(m_pSlide);
  m_pSlide = nullptr;
  for (Button*& b : m_pButton) {
    DestroyButton(b);
    b = nullptr;
  }
  for (Sprite*& s : m_pSprite) {
    delete s;
    s = nullptr;
  }
  if (m_pBgTexture) NQ_ReleaseTexture(m_pBgTexture);
  m_pBgTexture = nullptr;
  if (m_Sheet.pTexture) NQ_ReleaseTexture(m_Sheet.pTexture);
  m_Sheet.pTexture = nullptr;
}

// ---- Set-up ----

uint32_t TrainingPanel::MakeButtons() {
  for (uint32_t i = 0; i < kButtons; ++i) {
    if (m_pButton[i]) continue;
    const ButtonPart& p = kParts[i];
    SpriteFrame looks[3];
    for (uint32_t k = 0; k < 3; ++k) {
      looks[k].pTexture = m_Sheet.pTexture;
      RectCorners(m_Sheet.size, UiRect{p.w, p.h, p.lookX[k], p.lookY[k]}, looks[k].uv);
    }
    Button* b = CreateButtonWithLooks(m_pGraph, looks, p.x, p.y, p.z, p.w, p.h);
    if (!b) return kFail;
    b->Show(0);
    b->m_State = kButtonInert;
    m_pButton[i] = b;
  }
  return 0;
}

// Makes what is still missing and keeps what it has, so state 0 can call it each frame until it
// returns 0, and a reopened panel does not build its parts twice.
uint32_t TrainingPanel::Setup() {
  char bgName[64];
  std::snprintf(bgName, sizeof bgName, "%s.png", kBackground);
  if (!m_pBgTexture) {
    m_pBgTexture = EntryTexture(bgName, kArchive);
    if (!m_pBgTexture) return kFail;
  }
  if (LoadSpriteSheet(m_Sheet, kArchive, kPicture) != 0) return kFail;
  if (!m_pSprite[kBgSprite]) {
    m_pSprite[kBgSprite] = CreateSpriteFromPng(m_pGraph, m_pBgTexture, kArchive, bgName, 0);
    if (!m_pSprite[kBgSprite]) return kFail;
    m_pSprite[kBgSprite]->SetPosition(0, 0, kBgZ);
    m_pSprite[kBgSprite]->SetColour(kClear);
    m_pSprite[kBgSprite]->Show(0);
  }
  if (!m_pSprite[kHeader]) {
    auto* s = new (std::nothrow) Sprite(m_pGraph, kHeaderRect.width, kHeaderRect.height, 0, 0);
    // Not yet stored in m_pSprite, so a sprite without its quad is deleted here and the slot stays
    // free for the next try.
    if (!s || !s->GetQuad()) {
      delete s;
      return kFail;
    }
    Point2 uv[4];
    RectCorners(m_Sheet.size, kHeaderRect, uv);
    s->SetTexture(m_Sheet.pTexture);
    s->SetUV(uv[0].x, uv[0].y, uv[1].x, uv[1].y, uv[2].x, uv[2].y, uv[3].x, uv[3].y);
    s->SetPosition(kHeaderX, kHeaderY, kHeaderZ);
    s->SetColour(kClear);
    s->Show(0);
    m_pSprite[kHeader] = s;
  }
  if (MakeButtons() != 0) return kFail;
  // Comes after MakeButtons, because the description needs both the header and the back button.
  // The course buttons are not part of the slide.
  if (!m_pSlide) {
    SlideMenuDesc desc;
    desc.pHeader = m_pSprite[kHeader];
    desc.pButtons[0] = m_pButton[kTrainingBack];
    desc.count = 1;
    m_pSlide = CreateSlideMenu(&desc, kHeaderZ);
    if (!m_pSlide) return kFail;
  }
  return 0;
}

// ---- Fade ----

void TrainingPanel::StartFade(uint32_t ms, uint32_t from, uint32_t to) { StartTween(m_Fade, ms, from, to); }

uint32_t TrainingPanel::StepFade(uint32_t* colour) { return StepTween(m_Fade, TweenKey::kFinishes, colour); }

// ---- Frame ----

void TrainingPanel::PutCursorOn(int32_t button) {
  // Moves the mouse rather than a stored index, so the next frame's hover test finds the button.
  // An index out of range or a missing button is ignored.
  if (button < 0 || button >= int32_t(kButtons) || !m_pButton[button]) return;
  NQ_SetMousePos(int32_t(m_pButton[button]->m_X), int32_t(m_pButton[button]->m_Y), 1);
}

// States 0 to 7 build and reveal the panel, 8 and 9 take the choice, 10 to 18 run and clear away a
// lesson, and 19 to 25 close the panel. After a lesson the machine returns to 7, which shows all
// the buttons again.
uint32_t TrainingPanel::FrameMove() {
  SceneBase* scene = m_pScene;
  switch (m_State) {
    case 0:
      if (Setup() == 0) m_State = 1;
      break;
    case 1:
      if (scene) scene->Sound().PlayBGM(kBgm, 1);
      m_State = 2;
      break;
    case 2:
      if (!scene || scene->Sound().IsBGMStarted()) m_State = 3;
      break;
    case 3:
      m_pSprite[kBgSprite]->SetColour(kClear);
      m_pSprite[kBgSprite]->Show(1);
      StartFade(kFadeMs, kClear, kWhite);
      m_State = 4;
      break;
    case 4: {
      uint32_t colour = kClear;
      const uint32_t running = StepFade(&colour);
      // Set before the test below, so the colour from the fade's last step is shown too.
      m_pSprite[kBgSprite]->SetColour(colour);
      if (!running) m_State = 5;
      break;
    }
    case 5:
      // Asked again each frame until the toggle is accepted; state 6 then runs the slide to its
      // end. States 19 and 20 do the same on the way out.
      if (ToggleSlideMenu(m_pSlide, 0)) m_State = 6;
      break;
    case 6:
      if (!AnimateSlideMenu(m_pSlide, 0)) m_State = 7;
      break;
    case 7:
      ShowButtons(m_pButton, kButtons, 1);
      m_State = 8;
      break;
    case 8: {
      const int32_t clicked = FindClickedButton(m_pButton, kButtons);
      if (clicked >= 0) {
        DeactivateButtons(m_pButton, kButtons, clicked);
        m_Choice = uint32_t(clicked);
        m_State = 9;
        break;
      }
      int32_t target = FindHoveredButton(m_pButton, kButtons);
      // The order must match the columns of kMoves, since the loop index is passed as the move.
      // Keys pressed in the same frame chain: from course 2, Down gives 3 and Right then gives 6.
      const uint8_t keys[4] = {dik::kUp, dik::kDown, dik::kLeft, dik::kRight};
      for (uint32_t m = 0; m < 4; ++m) {
        if (!Pressed(keys[m])) continue;
        target = TrainingMove(target, m);
        PutCursorOn(target);
      }
      // Escape works in two steps: the first press puts the cursor on the back button, and a press
      // while it is there leaves the panel.
      if (Pressed(dik::kEscape)) {
        if (target == kTrainingBack) {
          DeactivateButtons(m_pButton, kButtons, -1);
          m_Choice = kTrainingBack;
          m_State = 9;
        } else {
          PutCursorOn(kTrainingBack);
        }
      }
      break;
    }
    case 9: {
      Button* chosen = m_Choice < kButtons ? m_pButton[m_Choice] : nullptr;
      // Waits for the button to leave its click state before acting on the choice.
      if (chosen && chosen->m_State == kButtonClick) break;
      if (chosen) chosen->m_State = kButtonInert;
      if (m_Choice == kTrainingBack) {
        m_State = 19;
      } else {
        ShowButtons(m_pButton, kButtons, 0);
        // Only the back button is shown during a lesson, and it stays inert until the script
        // request is accepted.
        m_pButton[kTrainingBack]->Show(1);
        m_pButton[kTrainingBack]->m_State = kButtonInert;
        m_State = 10;
      }
      break;
    }
    case 10:
      if (scene && scene->RequestScript(kScript)) {
        // The script counts courses from 0, so button 4 stores 3.
        SetScriptVar(kCourseVar, m_Choice - 1);
        m_pButton[kTrainingBack]->m_State = kButtonReady;
        m_State = 11;
      }
      break;
    case 11:
      // The search covers one button, so index 0 means the back button was clicked.
      if (FindClickedButton(&m_pButton[kTrainingBack], 1) == 0) {
        m_State = 12;
      } else if (Pressed(dik::kEscape)) {
        // Made inert here because no click is running; state 12 then passes at once instead of
        // waiting for one to end.
        m_pButton[kTrainingBack]->m_State = kButtonInert;
        UiPlaySE(kSeBack);
        m_State = 12;
      } else if (!scene || !scene->IsScriptRequested()) {
        m_State = 7;  // the lesson ended by itself
      }
      break;
    case 12:
      if (m_pButton[kTrainingBack]->m_State != kButtonClick) {
        StopScript();
        m_State = 13;
      }
      break;
    case 13:
      // From here to state 18 the script's leftovers are closed in turn: clip 0, clip 1, then the
      // face and message window, each wait ending before the next step. Layers the scene does not
      // have are passed over.
      if (scene && scene->m_pMessage) scene->m_pMessage->ShowAllText();
      if (scene && scene->m_pClip[0]) scene->m_pClip[0]->CloseClip();
      m_State = 14;
      break;
    case 14:
      if (!scene || !scene->m_pClip[0] || !scene->m_pClip[0]->IsBusy()) m_State = 15;
      break;
    case 15:
      if (scene && scene->m_pClip[1]) scene->m_pClip[1]->CloseClip();
      m_State = 16;
      break;
    case 16:
      if (!scene || !scene->m_pClip[1] || !scene->m_pClip[1]->IsBusy()) m_State = 17;
      break;
    case 17:
      if (scene && scene->m_pMessage) {
        scene->m_pMessage->ClearText();
        if (scene->m_pFace) scene->m_pFace->ShowFace(0);
        scene->m_pMessage->CloseWindow();
        scene->m_pMessage->HideNextCursor();
      }
      m_State = 18;
      break;
    case 18:
      if (!scene || !scene->m_pMessage || !scene->m_pMessage->IsAnimating()) m_State = 7;
      break;
    case 19:
      if (ToggleSlideMenu(m_pSlide, 0)) m_State = 20;
      break;
    case 20:
      if (!AnimateSlideMenu(m_pSlide, 0)) m_State = 21;
      break;
    case 21:
      if (scene && scene->m_pEffects) scene->m_pEffects->StartColourFade(0, 0, 0, 1, kFadeMs, 0);
      m_State = 22;
      break;
    case 22:
      if (!scene || !scene->m_pEffects || !scene->m_pEffects->IsColourFading()) m_State = 23;
      break;
    case 23:
    case 24:
      ++m_State;
      break;
    case 25:
      // Everything is hidden while the screen is still black, and only then is the black lifted
      // with a zero-length fade, so the panel does not show again for a moment.
      for (Sprite* s : m_pSprite)
        if (s) s->Show(0);
      DeactivateButtons(m_pButton, kButtons, -1);
      ShowButtons(m_pButton, kButtons, 0);
      if (scene && scene->m_pEffects) scene->m_pEffects->StartColourFade(0, 0, 0, 0, 0, 0);
      m_State = 0;
      return 0;
    default:
      m_State = 0;
      break;
  }
  return 1;
}

void TrainingPanel::UpdateParts() {
  for (Sprite* s : m_pSprite)
    if (s) s->FrameMove();
  for (Button* b : m_pButton)
    if (b) b->FrameMove();
}

uint32_t TrainingPanel::Render() {
  for (Sprite* s : m_pSprite)
    if (s) s->Render();
  for (Button* b : m_pButton)
    if (b) b->Render();
  return 0;
}

// Visits the sprites, then the buttons, and returns the first nonzero result. It ends in a return,
// so it must be the last thing in a function body. The two arguments exist because a button's
// InitDeviceObjects takes the device and a sprite's does not.
#define TRAINING_PHASE(sprite_call, button_call)          \
  for (Sprite* s : m_pSprite)                             \
    if (s)                                                \
      if (uint32_t hr = s->sprite_call) return hr;        \
  for (Button* b : m_pButton)                             \
    if (b)                                                \
      if (uint32_t hr = b->button_call) return hr;        \
  return 0;

uint32_t TrainingPanel::InitDeviceObjects(plat::Device* device) {
  TRAINING_PHASE(InitDeviceObjects(), InitDeviceObjects(device))
}
uint32_t TrainingPanel::RestoreDeviceObjects() {
  TRAINING_PHASE(RestoreDeviceObjects(), RestoreDeviceObjects())
}
uint32_t TrainingPanel::DeleteDeviceObjects() {
  TRAINING_PHASE(DeleteDeviceObjects(), DeleteDeviceObjects())
}
uint32_t TrainingPanel::InvalidateDeviceObjects() {
  TRAINING_PHASE(InvalidateDeviceObjects(), InvalidateDeviceObjects())
}
