/*
 * Runs the save screen as a state machine stepped once a frame, where m_State moves forward by one
 * and a state that waits on something simply keeps its number. FrameMove first steps the state,
 * then moves the picture and the panel, so a colour or panel set in a step takes effect in the
 * same frame. The device phases and Render pass through the same two objects, either of which may
 * be null, before the base class.
 */
#include "frontend/save_scene.h"

#include <cstring>
#include <new>

#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "frontend/scene_creators.h"
#include "gamedata/game_data.h"
#include "panels/save_load_panel.h"
#include "ui/system_menu.h"

namespace {
constexpr uint32_t kFail = 0x80004005;
constexpr uint32_t kClear = 0x00FFFFFF, kWhite = 0xFFFFFFFF;
}  // namespace

SceneBase* CreateSaveScene(uint32_t id) { return new (std::nothrow) SaveScene(id); }
void DestroySaveScene(SceneBase* scene) { delete scene; }

void SaveScene::FreePanel() {
  DestroySaveLoadPanel(m_pPanel);
  m_pPanel = nullptr;
}

// The sprite goes before the texture it was made from, and each pointer is nulled so that nothing
// here is released twice.
uint32_t SaveScene::FinalCleanup() {
  FreePanel();
  delete m_pPicture;
  m_pPicture = nullptr;
  if (m_pTexture) NQ_ReleaseTexture(m_pTexture);
  m_pTexture = nullptr;
  return SceneBase::FinalCleanup();
}

// Forms the whole body of a device phase, return included: picture, panel, then base. The first
// failure is returned at once, so the later ones don't get that phase. The two calls are separate
// arguments because the picture's InitDeviceObjects takes no device.
#define SAVE_SCENE_PHASE(call, baseCall)               \
  if (m_pPicture) {                                    \
    uint32_t hr = m_pPicture->call;                    \
    if (plat::Failed(hr)) return hr;                   \
  }                                                    \
  if (m_pPanel) {                                      \
    uint32_t hr = m_pPanel->baseCall;                  \
    if (plat::Failed(hr)) return hr;                   \
  }                                                    \
  return SceneBase::baseCall;

uint32_t SaveScene::InitDeviceObjects(plat::Device* device) {
  SAVE_SCENE_PHASE(InitDeviceObjects(), InitDeviceObjects(device))
}
uint32_t SaveScene::DeleteDeviceObjects() { SAVE_SCENE_PHASE(DeleteDeviceObjects(), DeleteDeviceObjects()) }
uint32_t SaveScene::RestoreDeviceObjects() { SAVE_SCENE_PHASE(RestoreDeviceObjects(), RestoreDeviceObjects()) }
uint32_t SaveScene::InvalidateDeviceObjects() {
  SAVE_SCENE_PHASE(InvalidateDeviceObjects(), InvalidateDeviceObjects())
}
#undef SAVE_SCENE_PHASE

// Can be called again after a failure: a texture already obtained is kept, and only the missing
// piece is tried.
uint32_t SaveScene::Setup() {
  if (!m_pTexture) m_pTexture = EntryTexture(kPicture, kArchive);
  if (!m_pTexture) return kFail;
  if (!m_pPicture) {
    m_pPicture = CreateSpriteFromPng(m_pGraph, m_pTexture, kArchive, kPicture, 0);
    if (!m_pPicture) return kFail;
    m_pPicture->SetPosition(0, 0, 0.4f);
    // Differs from kWhite only in the top byte, so the fade changes opacity and not tint.
    m_pPicture->SetColour(kClear);
    m_pPicture->Show(0);
  }
  return 0;
}

void SaveScene::StartFade(uint32_t ms, uint32_t from, uint32_t to) { StartTween(m_Fade, ms, from, to); }

uint32_t SaveScene::StepFade(uint32_t* colour) { return StepTween(m_Fade, TweenKey::kIgnored, colour); }

uint32_t SaveScene::FrameMove() {
  // While the system menu is open the state, picture and panel all stand still.
  if (m_pSystemMenu && m_pSystemMenu->IsOpen()) return SceneBase::FrameMove();
  uint32_t colour = 0;
  switch (m_State) {
    case 0:
      // A failed Setup leaves the state at 0, so it is retried next frame; later states use
      // m_pPicture unchecked and rely on this.
      if (Setup() == 0) m_State = 1;
      break;
    case 1:
      Sound().PlayBGM(kBgm, 1);
      m_State = 2;
      break;
    case 2:
      if (Sound().IsBGMStarted()) m_State = 3;
      break;
    case 3:
      m_pPicture->Show(1);
      StartFade(kFadeMs, kClear, kWhite);
      m_State = 4;
      break;
    case 4:
      if (!StepFade(&colour)) m_State = 5;
      m_pPicture->SetColour(colour);
      break;
    case 5:
      // A panel that cannot be made is asked for again next frame.
      if (!m_pPanel) m_pPanel = CreateSaveLoadPanel(m_pGraph, kPanelSave);
      if (m_pPanel) {
        const MapStateRecord* map = m_pGameData ? &m_pGameData->mapState : nullptr;
        // One byte longer than the field and zeroed, so a title that fills stageTitle still ends
        // in a null.
        char title[sizeof(MapStateRecord::stageTitle) + 1] = {};
        if (map) std::memcpy(title, map->stageTitle, sizeof(map->stageTitle));
        SetSaveEndedMark(title, map ? map->week : 0);
        m_pPanel->Open();
        m_State = 6;
      }
      break;
    case 6:
      // Freeing here leaves m_pPanel null, which the panel step below the switch checks for.
      if (!m_pPanel || !m_pPanel->IsOpen()) {
        FreePanel();  // clears the save-ended mark
        m_State = 7;
      }
      break;
    case 7:
      StartFade(kFadeMs, kWhite, kClear);
      m_State = 8;
      break;
    case 8:
      if (!StepFade(&colour)) {
        m_pPicture->Show(0);
        m_State = 9;
      }
      m_pPicture->SetColour(colour);
      break;
    case 9:
      Sound().StopBGM();
      m_State = 10;
      break;
    case 10:
      if (Sound().IsBGMStopped()) m_State = 11;
      break;
    default:
      // Only now, with the panel closed: a record saved here keeps the
      // finished operation's map state.
      if (m_pGameData) std::memset(&m_pGameData->mapState, 0, sizeof(MapStateRecord));
      // The state stays at 11, so a further frame here would repeat the clearing and the request.
      RequestScene(kSceneStrategy);
      break;
  }
  if (m_pPicture) {
    uint32_t hr = m_pPicture->FrameMove();
    if (plat::Failed(hr)) return hr;
  }
  if (m_pPanel) {
    uint32_t hr = m_pPanel->FrameMove();
    if (plat::Failed(hr)) return hr;
  }
  return SceneBase::FrameMove();
}

uint32_t SaveScene::Render() {
  if (m_pPicture) m_pPicture->Render();
  if (m_pPanel) m_pPanel->Render();
  return SceneBase::Render();
}
