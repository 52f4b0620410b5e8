/*
 * Plays the lost campaign as a chain of numbered states that FrameMove steps once a frame: set up
 * the picture, start the music, pause, fade in, hold, fade out, stop the music, ask for the title.
 * States 3, 5 and 7 each start the one shared tween, and 4, 6 and 8 step it until it ends. The
 * scene owns both texture and sprite, and the device calls reach the sprite before the base class.
 */
#include "frontend/game_over_scene.h"

#include <new>

#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "frontend/scene_creators.h"
#include "platform/clock.h"
#include "ui/system_menu.h"

SceneBase* CreateGameOverScene(uint32_t id) { return new (std::nothrow) GameOverScene(id); }
void DestroyGameOverScene(SceneBase* scene) { delete scene; }

void GameOverScene::FreePicture() {
  // The sprite goes before the texture it was made from. Both pointers are cleared so that Setup
  // can load them again.
  delete m_pPicture;
  m_pPicture = nullptr;
  if (m_pTexture) NQ_ReleaseTexture(m_pTexture);
  m_pTexture = nullptr;
}

uint32_t GameOverScene::FinalCleanup() {
  FreePicture();
  return SceneBase::FinalCleanup();
}

uint32_t GameOverScene::InitDeviceObjects(plat::Device* device) {
  if (m_pPicture) m_pPicture->InitDeviceObjects();
  return SceneBase::InitDeviceObjects(device);
}

uint32_t GameOverScene::DeleteDeviceObjects() {
  if (m_pPicture) m_pPicture->DeleteDeviceObjects();
  return SceneBase::DeleteDeviceObjects();
}

uint32_t GameOverScene::RestoreDeviceObjects() {
  if (m_pPicture) m_pPicture->RestoreDeviceObjects();
  return SceneBase::RestoreDeviceObjects();
}

uint32_t GameOverScene::InvalidateDeviceObjects() {
  if (m_pPicture) m_pPicture->InvalidateDeviceObjects();
  return SceneBase::InvalidateDeviceObjects();
}

void GameOverScene::Setup() {
  // A second pass (the title was requested but the scene runs on) starts
  // from the picture it already has.
  m_Fade = ColourTween{};
  if (!m_pPicture) {
    if (!m_pTexture) m_pTexture = EntryTexture(kPicture, kArchive);
    if (m_pTexture) m_pPicture = CreateSpriteFromPng(m_pGraph, m_pTexture, kArchive, kPicture, 0);
    if (!m_pPicture) {
      // Without a picture the sequence still runs its course to the title.
      FreePicture();
      return;
    }
  }
  m_pPicture->SetPosition(0, 0, 0.4f);
  m_pPicture->SetColour(m_Fade.from);
  m_pPicture->Show(1);
}

void GameOverScene::StartFade(uint32_t ms, uint32_t to) {
  StartTweenTo(m_Fade, ms, to);
  m_Fade.running = 1;
}

void GameOverScene::StepFade() {
  // The timing runs without a picture too, so a missing one cannot stall
  // the scene. The decision key's cut is FrameMove's, after the step.
  uint32_t colour = 0;
  StepTween(m_Fade, TweenKey::kIgnored, &colour);
  if (m_pPicture) m_pPicture->SetColour(colour);
}

uint32_t GameOverScene::FrameMove() {
  if (m_pSystemMenu && m_pSystemMenu->IsOpen()) return SceneBase::FrameMove();
  switch (m_State) {
    case 0:
      Setup();
      m_State = 1;
      break;
    case 1:
      Sound().PlayBGM(kBgm, 1);
      m_PauseStart = plat::ClockMs();
      m_State = 2;
      break;
    case 2:
      if (plat::ClockMs() - m_PauseStart >= kPauseMs) m_State = 3;
      break;
    case 3:
      StartFade(kFadeMs, 0xFFFFFFFF);
      m_State = 4;
      break;
    case 5:
      // The hold is a fade from white to the same white, so a decision key cuts it exactly as it
      // cuts a real fade.
      StartFade(kHoldMs, 0xFFFFFFFF);
      m_State = 6;
      break;
    case 7:
      StartFade(kFadeMs, 0x00FFFFFF);
      m_State = 8;
      break;
    case 4:
    case 6:
    case 8:
      StepFade();
      // Leads from 4 to 5, 6 to 7 and 8 to 9, so each waiting state must be numbered just below
      // its follower.
      if (!m_Fade.running) ++m_State;
      break;
    case 9:
      Sound().StopBGM();
      m_State = 10;
      break;
    case 10:
      if (Sound().IsBGMStopped()) m_State = 11;
      break;
    case 11:
      if (m_pPicture) m_pPicture->Show(0);
      m_State = 0;
      RequestScene(kSceneTitle);
      break;
    default:
      m_State = 0;
      break;
  }
  // Runs after the switch, so a fade started in this same frame is cut too; the waiting state sees
  // it ended on the next frame. The pause in state 2 watches the clock and is not shortened.
  if (IsDecisionKey()) {
    m_Fade.running = 0;
    m_Fade.duration = 0;
  }
  if (m_pPicture) {
    uint32_t hr = m_pPicture->FrameMove();
    if (hr != 0) return hr;
  }
  return SceneBase::FrameMove();
}

uint32_t GameOverScene::Render() {
  if (m_pPicture) m_pPicture->Render();
  return SceneBase::Render();
}
