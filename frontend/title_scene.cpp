/*
 * Drives the title screen as a state machine: an opening movie and a blinking prompt that loop
 * until a key is pressed, then a three-button menu leading to a new game, a saved game or
 * training. FrameMove calls Step, which runs one state, and then updates the sprites, buttons and
 * panels. Waits for music, fades, the movie and panels are states that hold until a poll succeeds,
 * so nothing blocks. Device events and drawing reach the scene's own parts through ForEachPart,
 * and the base class is called after it. The skip-opening flag and g_FrameCounter live outside the
 * instance.
 */
#include "frontend/title_scene.h"

#include <new>

#include "engine/input.h"
#include "engine/sound_system.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "frontend/scene_creators.h"
#include "scene/frontend_flags.h"
#include "frontend/training_panel.h"
#include "panels/save_load_panel.h"
#include "platform/clock.h"
#include "engine/movie_functions.h"
#include "script/background_layer.h"
#include "script/screen_effects.h"
#include "script/script_vm.h"
#include "ui/button.h"
#include "ui/system_menu.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

namespace {

constexpr uint32_t kFail = 0x80004005;
constexpr uint32_t kClear = 0x00FFFFFF, kWhite = 0xFFFFFFFF;
constexpr float kDepth = 0.4f;
constexpr uint32_t kFirstKey = 1, kLastKey = 237;

struct BlinkPart {
  UiRect rect;
  float x, y;
};
// Each rect is width, height, then x and y on the sheet. The position is the sprite's centre, so
// the odd heights need a half: the strip, 29 high at 570.5, covers 556 to 585.
constexpr BlinkPart kBlinkParts[2] = {
    {{244, 29, 0, 395}, 400, 570.5f},  // strip
    {{210, 35, 0, 360}, 400, 523.5f},  // prompt
};

// The three buttons share one column layout; each sits at its own x on
// the sheet: looks 0..2 at y 0, 60, 120, the alternates at 180..300.
constexpr float kButtonW = 240, kButtonH = 60;
constexpr float kButtonSheetX[3] = {0, 240, 480};
constexpr float kButtonX = 407;
constexpr float kButtonY[3] = {203, 286, 368};

// Program-wide: the registration's back button asks for the menu at once;
// the opening's first delay counts frames.
uint32_t g_FrameCounter = 0;

}  // namespace

SceneBase* CreateTitleScene(uint32_t id) { return new (std::nothrow) TitleScene(id); }
void DestroyTitleScene(SceneBase* scene) { delete scene; }

uint32_t TitleFrameCounter() { return g_FrameCounter; }

void StartBlink(BlinkSprite& blink, uint32_t period, uint32_t now) {
  blink.bBlinking = 1;
  blink.period = period;
  blink.start = now;
  blink.bFadingOut = 0;
}

// Alpha is elapsed * 255 / period, inverted when fading out: 500 ms into a 1000 ms period gives
// 127 rising or 128 falling. The unsigned subtraction stays right when the millisecond clock
// wraps. A zero period never reaches the division, since elapsed < 0 cannot hold. The turn
// restarts from now, so a late frame lengthens a period instead of skipping one.
void StepBlink(BlinkSprite& blink, uint32_t now) {
  if (!blink.bBlinking) return;
  const uint32_t elapsed = now - blink.start;
  if (elapsed < blink.period) {
    const uint32_t rise = elapsed * 255 / blink.period;
    const uint32_t alpha = blink.bFadingOut ? 255 - rise : rise;
    if (blink.pSprite) blink.pSprite->SetColour(alpha << 24 | kClear);
  } else {
    blink.start = now;
    blink.bFadingOut ^= 1;
  }
}

uint32_t IsAnyKey() {
  if (IsDecisionKey()) return 1;
  for (uint32_t k = kFirstKey; k <= kLastKey; ++k)
    if (NQ_GetKey(uint8_t(k), kInputPressed)) return 1;
  return 0;
}

// ---- Parts ----

uint32_t TitleScene::LoadTitleParts() {
  // Loaded first, because the sprites and buttons below take the sheet's texture and size.
  if (LoadSpriteSheet(m_Sheet, kArchive, kPicture) != 0) return kFail;
  for (uint32_t i = 0; i < 2; ++i) {
    if (m_pBlink[i]) continue;
    const BlinkPart& p = kBlinkParts[i];
    auto* blink = new (std::nothrow) BlinkSprite{};
    if (!blink) return kFail;
    auto* s = new (std::nothrow) Sprite(m_pGraph, p.rect.width, p.rect.height, p.rect.width / 2, p.rect.height / 2);
    // A sprite without its quad counts as a failure. Nothing has been stored in m_pBlink yet, so
    // both objects are deleted here and a later call tries this slot again.
    if (!s || !s->GetQuad()) {
      delete s;
      delete blink;
      return kFail;
    }
    Point2 uv[4];
    RectCorners(m_Sheet.size, p.rect, uv);
    s->SetTexture(m_Sheet.pTexture);
    s->SetUV(uv[0].x, uv[0].y, uv[1].x, uv[1].y, uv[2].x, uv[2].y, uv[3].x, uv[3].y);
    s->SetPosition(p.x, p.y, kDepth);
    s->SetColour(kWhite);
    s->Show(0);
    blink->pSprite = s;
    m_pBlink[i] = blink;
  }
  for (uint32_t i = 0; i < 3; ++i) {
    if (m_pButton[i]) continue;
    SpriteFrame looks[2][3];
    for (uint32_t g = 0; g < 2; ++g)
      for (uint32_t k = 0; k < 3; ++k) {
        looks[g][k].pTexture = m_Sheet.pTexture;
        // The row is g * 3 + k: the alternate group's last look (g = 1, k = 2) is row 5, at y 300.
        RectCorners(m_Sheet.size, UiRect{kButtonW, kButtonH, kButtonSheetX[i], kButtonH * float(g * 3 + k)},
                    looks[g][k].uv);
      }
    Button* b = CreateButtonWithLooks(m_pGraph, looks, kButtonX, kButtonY[i], kDepth, kButtonW, kButtonH);
    if (!b) return kFail;
    b->Show(0);
    b->m_State = kButtonInert;
    m_pButton[i] = b;
  }
  return 0;
}

// ---- Lifecycle ----

template <class F>
uint32_t TitleScene::ForEachPart(F f) {
  // Calls f on each part that exists, so it also works before LoadTitleParts has run. The parts
  // have different types, which is why callers pass generic lambdas. The first nonzero result ends
  // the walk and is returned, leaving the later parts untouched.
  for (BlinkSprite* b : m_pBlink)
    if (b && b->pSprite)
      if (uint32_t hr = f(b->pSprite)) return hr;
  for (Button* b : m_pButton)
    if (b)
      if (uint32_t hr = f(b)) return hr;
  if (m_pSaveLoad)
    if (uint32_t hr = f(m_pSaveLoad)) return hr;
  if (m_pTraining)
    if (uint32_t hr = f(m_pTraining)) return hr;
  return 0;
}

uint32_t TitleScene::FinalCleanup() {
  // The panels, buttons and sprites go before the sheet texture, which the buttons and sprites
  // were given.
  DestroyTrainingPanel(m_pTraining);
  m_pTraining = nullptr;
  DestroySaveLoadPanel(m_pSaveLoad);
  m_pSaveLoad = nullptr;
  for (Button*& b : m_pButton) {
    DestroyButton(b);
    b = nullptr;
  }
  for (BlinkSprite*& b : m_pBlink) {
    if (b) delete b->pSprite;
    delete b;
    b = nullptr;
  }
  if (m_Sheet.pTexture) NQ_ReleaseTexture(m_Sheet.pTexture);
  m_Sheet = SpriteSheet{};
  return SceneBase::FinalCleanup();
}

namespace {
// Sprite's version takes no device. For a Sprite pointer this plain overload wins over the
// template, so the one lambda in InitDeviceObjects serves both forms.
uint32_t Init(Sprite* s, plat::Device*) { return s->InitDeviceObjects(); }
template <class T>
uint32_t Init(T* o, plat::Device* d) { return o->InitDeviceObjects(d); }
}  // namespace

uint32_t TitleScene::InitDeviceObjects(plat::Device* device) {
  if (uint32_t hr = ForEachPart([device](auto* o) { return Init(o, device); })) return hr;
  return SceneBase::InitDeviceObjects(device);
}

uint32_t TitleScene::DeleteDeviceObjects() {
  if (uint32_t hr = ForEachPart([](auto* o) { return o->DeleteDeviceObjects(); })) return hr;
  return SceneBase::DeleteDeviceObjects();
}

uint32_t TitleScene::RestoreDeviceObjects() {
  if (uint32_t hr = ForEachPart([](auto* o) { return o->RestoreDeviceObjects(); })) return hr;
  return SceneBase::RestoreDeviceObjects();
}

uint32_t TitleScene::InvalidateDeviceObjects() {
  if (uint32_t hr = ForEachPart([](auto* o) { return o->InvalidateDeviceObjects(); })) return hr;
  return SceneBase::InvalidateDeviceObjects();
}

uint32_t TitleScene::Render() {
  // The result is dropped: a part that fails stops the parts after it from drawing, but the base
  // still renders.
  ForEachPart([](auto* o) { return o->Render(); });
  return SceneBase::Render();
}

// ---- Helpers ----

void TitleScene::StartMusic() { Sound().PlayBGM(kBgm, 1); }
bool TitleScene::MusicStarted() { return Sound().IsBGMStarted() != 0; }

// A toBlack of 1 fades to black and 0 fades back. Without m_pEffects nothing starts and Fading
// returns false, so the waiting states pass straight on.
void TitleScene::FadeBlack(uint32_t toBlack, uint32_t ms) {
  if (m_pEffects) m_pEffects->StartColourFade(0, 0, 0, toBlack, ms, 0);
}

bool TitleScene::Fading() const { return m_pEffects && m_pEffects->IsColourFading(); }

void TitleScene::ShowPromptParts(uint32_t show) {
  for (BlinkSprite* b : m_pBlink) {
    if (!b) continue;
    if (b->pSprite) b->pSprite->Show(show);
    if (!show) b->bBlinking = 0;
  }
}

// Returns -1 until the choice is ready, then returns it once and resets itself for the next visit.
// A click on the second button sets m_Choice to 1, waits in state 2 for the click to finish, and
// comes back as 1 from the default branch.
int32_t TitleScene::RunTitleMenu() {
  switch (m_MenuState) {
    case 0:
      ShowButtons(m_pButton, 3, 1);
      m_MenuState = 1;
      return -1;
    case 1: {
      m_Cursor = FindHoveredButton(m_pButton, 3);
      auto moveTo = [this](int32_t target) {
        // Clamped without wrapping: Down from 2 asks for 3 and stays on 2, and from -1 either key
        // lands on 0. The mouse is moved as well, because the next call sets m_Cursor from the
        // hovered button again.
        m_Cursor = target < 0 ? 0 : target > 2 ? 2 : target;
        if (Button* b = m_pButton[m_Cursor]) NQ_SetMousePos(int32_t(b->m_X), int32_t(b->m_Y), 1);
      };
      if (NQ_GetKey(dik::kUp, kInputPressed)) moveTo(m_Cursor - 1);
      if (NQ_GetKey(dik::kDown, kInputPressed)) moveTo(m_Cursor + 1);
      const int32_t clicked = FindClickedButton(m_pButton, 3);
      if (clicked >= 0) {
        DeactivateButtons(m_pButton, 3, clicked);
        m_Choice = clicked;
        m_MenuState = 2;
      }
      return -1;
    }
    case 2:
      // A choice out of range or a missing button also moves on, so the menu cannot wait for a
      // click that will never end.
      if (m_Choice < 0 || m_Choice > 2 || !m_pButton[m_Choice] || m_pButton[m_Choice]->m_State != kButtonClick)
        m_MenuState = 3;
      return -1;
    default: {
      ShowButtons(m_pButton, 3, 0);
      m_MenuState = 0;
      const int32_t choice = m_Choice;
      m_Choice = -1;
      return choice;
    }
  }
}

// ---- Frame ----

uint32_t TitleScene::FrameMove() {
  if (m_pSystemMenu && m_pSystemMenu->IsOpen()) return SceneBase::FrameMove();
  uint32_t first = Step();
  // Read after Step, which may have just started the prompt's blink. An earlier time would make
  // now - start wrap to a huge value and turn the blink at once.
  const uint32_t now = plat::ClockMs();
  for (BlinkSprite* b : m_pBlink)
    if (b) StepBlink(*b, now);
  // Keeps the first failure for the return value while the remaining parts still get their update.
  auto keep = [&first](uint32_t hr) {
    if (!first) first = hr;
  };
  for (BlinkSprite* b : m_pBlink)
    if (b && b->pSprite) keep(b->pSprite->FrameMove());
  for (Button* b : m_pButton)
    if (b) keep(b->FrameMove());
  if (m_pSaveLoad) keep(m_pSaveLoad->FrameMove());
  // Only the panel's sprites and buttons move here; its own state machine is run by Step in state
  // 28.
  if (m_pTraining) m_pTraining->UpdateParts();
  keep(SceneBase::FrameMove());
  return first;
}

// States 0 to 1 set up, 2 to 12 are the opening loop, 13 to 17 the menu, 18 to 21 the way out, 22
// to 26 loading, 27 to 28 training, and 29 requests the next scene. A failed set-up stays in state
// 0 and is tried again on the next call.
uint32_t TitleScene::Step() {
  switch (m_State) {
    case 0:
      if (LoadTitleParts() != 0) return kFail;
      if (GetTitleSkipOpening() == 0) {
        g_FrameCounter = 0;
        m_State = 2;
      } else {
        // Cleared as it is used, so the flag skips the opening for one entry.
        SetTitleSkipOpening(0);
        StartMusic();
        m_State = 1;
      }
      break;
    case 1:
      if (MusicStarted()) m_State = 13;
      break;
    case 2:
      if (++g_FrameCounter > 5) m_State = 3;
      break;
    case 3:
      if (m_pBG) m_pBG->LoadBG(kTitleBg);
      m_State = 4;
      break;
    case 4:
      if (!m_pSystemMenu || m_pSystemMenu->Allow(0)) {
        NQ_StopSound(SceneSound::kBgmChannel, 0);
        NQ_StopSound(0, 0);
        LoadMovie(kMovie, 0);
        PlayMovie();
        m_State = 5;
      }
      break;
    case 5:
      // A movie that failed to load never plays, so this ends at once.
      if (PollMovie() == 0) {
        if (m_pSystemMenu) m_pSystemMenu->Allow(1);
        m_State = 6;
      } else if (IsAnyKey()) {
        StopMovie();
      }
      break;
    case 6:
      StartMusic();
      m_State = 7;
      break;
    case 7:
      if (MusicStarted()) m_State = 8;
      break;
    case 8:
      if (m_pBG) m_pBG->FadeIn(1, 0);
      if (m_pBlink[kStrip] && m_pBlink[kStrip]->pSprite) m_pBlink[kStrip]->pSprite->Show(1);
      FadeBlack(0, kFadeMs);
      m_State = 9;
      break;
    case 9:
      if (!Fading()) {
        m_PromptStart = plat::ClockMs();
        if (BlinkSprite* p = m_pBlink[kPrompt]) {
          if (p->pSprite) p->pSprite->Show(1);
          StartBlink(*p, kBlinkMs, m_PromptStart);
        }
        m_State = 10;
      }
      break;
    case 10:
      // A key only sets m_bKey here; the next call sees it and starts the fade, just as the 30 s
      // limit does.
      if (plat::ClockMs() - m_PromptStart < kPromptMs && !m_bKey) {
        if (IsAnyKey()) {
          UiPlaySE(kSeKey);
          m_bKey = 1;
        }
      } else {
        FadeBlack(1, kFadeMs);
        m_State = 11;
      }
      break;
    case 11:
      if (!Fading()) {
        if (m_pBG) m_pBG->FadeOut(1, 0);
        // Without a key the music is stopped and state 12 leads back to 3 for another round. With
        // one, the music plays on and the prompt gives way to the menu.
        if (!m_bKey) {
          Sound().StopBGM();
          m_State = 12;
        } else {
          ShowPromptParts(0);
          m_State = 13;
        }
      }
      break;
    case 12:
      if (Sound().IsBGMStopped()) m_State = 3;
      break;
    case 13:
      if (!NQ_IsCdPlaying()) {
        StartMusic();
        m_State = 14;
      } else {
        m_State = 15;
      }
      break;
    case 14:
      if (MusicStarted()) m_State = 15;
      break;
    case 15:
      if (m_pBG && m_pBG->LoadBG(kMenuBg) == 0) m_pBG->FadeIn(1, 0);
      ShowButtons(m_pButton, 3, 1);
      DeactivateButtons(m_pButton, 3, -1);
      FadeBlack(0, kFadeMs);
      m_State = 16;
      break;
    case 16:
      if (!Fading()) m_State = 17;
      break;
    case 17:
      switch (RunTitleMenu()) {
        case kNewGame:
          RequestScriptClear();
          FadeBlack(1, kFadeMs);
          m_NextScene = kSceneRegistration;
          m_State = 18;
          break;
        case kLoad:
          StartMusic();
          m_State = 22;
          break;
        case kTraining:
          FadeBlack(1, kFadeMs);
          m_State = 18;
          break;
        default:
          break;
      }
      break;
    case 18:
      if (!Fading()) m_State = 19;
      break;
    case 19:
    // These two states let two more frames pass between the end of the fade and the change.
    case 20:
      ++m_State;
      break;
    case 21:
      // kSceneTitle stands for the training panel, which runs inside this scene, so the black is
      // lifted at once for it. Other values go on to RequestScene.
      if (m_NextScene == kSceneTitle) {
        if (m_pBG) m_pBG->FadeOut(1, 0);
        FadeBlack(0, 0);
        m_State = 27;
      } else {
        m_State = 29;
      }
      break;
    case 22:
      if (MusicStarted()) m_State = 23;
      break;
    case 23:
      if (!m_pSaveLoad) {
        m_pSaveLoad = CreateSaveLoadPanel(m_pGraph, kPanelLoad);
        // Stays in this state when the panel cannot be made, so the next frame tries again.
        if (!m_pSaveLoad) break;
        m_pSaveLoad->Open();
      } else {
        m_pSaveLoad->Reopen();
      }
      m_State = 24;
      break;
    case 24:
      if (m_pSaveLoad && m_pSaveLoad->IsOpen()) break;
      if (m_pSaveLoad && m_pSaveLoad->Outcome() == kOutcomeLoaded) {
        m_NextScene = kSceneStrategy;
        m_State = 26;
      } else if (m_pSaveLoad && m_pSaveLoad->Outcome() == kOutcomeCompletedLoaded) {
        RequestScriptClear();
        SetNewGameFromCompleted(1);
        m_NextScene = kSceneRegistration;
        m_State = 26;
      } else {
        StartMusic();
        m_State = 25;
      }
      break;
    case 25:
      if (MusicStarted()) m_State = 17;
      break;
    case 26:
      FadeBlack(1, kFadeMs);
      m_State = 18;
      break;
    case 27:
      if (!m_pTraining) {
        m_pTraining = CreateTrainingPanel(m_pGraph, this);
        if (!m_pTraining) break;
      }
      m_State = 28;
      break;
    case 28:
      // The panel returns 0 when the player has left it. State 14 then leads to 15, which loads
      // the menu background that state 21 faded out.
      if (m_pTraining && m_pTraining->FrameMove() == 0) {
        StartMusic();
        m_State = 14;
      }
      break;
    case 29:
      RequestScene(m_NextScene);
      m_State = 0;
      break;
    default:
      m_State = 0;
      break;
  }
  return 0;
}
