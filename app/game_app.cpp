/*
 * Ties the framework's hooks to the engine systems and the current scene. RunGame publishes the
 * one GameApp in g_pApp before Create, because the lookups registered by the constructor go
 * through it. OneTimeSceneInit builds the systems, fonts, tables and first scene while
 * m_pd3dDevice is still null; the device hooks then bring up graphics, models and scene in that
 * order and take them down in reverse. In a frame the scene moves first, and FrameMove then
 * answers the request it left: a switch, a return to the title, or a quit passed on as a failure
 * code.
 */
#include "app/game_app.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <new>
#include <unistd.h>

#include "scene/scene_base.h"
#include "engine/vlt.h"
#include "gamedata/game_data_access.h"
#include "gamedata/new_game.h"
#include "ui/ui_context.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/model_system.h"
#include "engine/movie.h"
#include "engine/movie_texture.h"
#include "engine/nq_diag.h"
#include "engine/qvf_font.h"
#include "engine/scene_sound.h"
#include "engine/sound_system.h"
#include "engine/texture_table.h"
#include "frontend/scene_creators.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/message_box.h"
#include "platform/sjis.h"
#include "script/script_logs.h"
#include "script/script_vm.h"

GameApp* g_pApp = nullptr;
plat::Window* g_hWnd = nullptr;

namespace {

constexpr const char* kWindowTitle = plat::kGameTitle;
constexpr uint32_t kMovieNotifyMessage = 0x8001;
// The fourth font of the table is never loaded.
const char* const kFontNames[4] = {"font\\font12.qvf", "font\\font18.qvf", "font\\font24.qvf", "font\\font30.qvf"};

void ShowStartupBox(const char* utf8Text) { plat::ShowMessageBox(kWindowTitle, plat::SJ(utf8Text), plat::BoxIcon::Warning); }

}  // namespace

GameApp::GameApp() {
  // The lower layers reach the current scene and its record through these.
  SetCampaignDataSource([]() -> GameData* {
    return g_pApp && g_pApp->CurrentScene() ? g_pApp->CurrentScene()->m_pGameData : nullptr;
  });
  SetUiHostSource([]() -> UiHost* { return g_pApp ? g_pApp->CurrentScene() : nullptr; });
  SetUiDeviceCursorHook([](bool show) {
    if (g_pApp) g_pApp->ShowDeviceCursor(show);
  });
  m_dwCreationWidth = 800;
  m_dwCreationHeight = 600;
  m_strWindowTitle = kWindowTitle;
  m_bUseDepthBuffer = 1;
  m_bShowCursorWhenFullscreen = 1;
  // Raw clearing works only while these three stay plain data; a member with a constructor would
  // be wiped after it had run.
  std::memset(&m_GameData, 0, sizeof m_GameData);
  std::memset(&m_Settings, 0, sizeof m_Settings);
  std::memset(&m_Tables, 0, sizeof m_Tables);
  // The size passed leaves room for the backslash: at most 258 characters, the backslash and the
  // terminator fill 260. If getcwd fails, the result is the backslash alone.
  if (!getcwd(m_szCurrentDir, sizeof m_szCurrentDir - 1)) m_szCurrentDir[0] = '\0';
  std::strcat(m_szCurrentDir, "\\");
}

GameApp::~GameApp() {
  for (FontBlock& f : m_Font) {
    delete[] f.pData;
    f.pData = nullptr;
  }
  if (g_pApp == this) g_pApp = nullptr;
}

uint32_t GameApp::InitGameData() {
  BuildNewGame(m_GameData, m_Tables);
  return 0;
}

uint32_t GameApp::LoadUnitTables() {
  LoadUnitTablesInto(m_Tables);
  return 0;
}

uint32_t GameApp::ConfirmDevice(const plat::DeviceCaps& caps, uint32_t, plat::TexFormat) {
  bool ok = true;
  if (caps.formatA8R8G8B8) {
    std::strcpy(m_CheckLines[0], "Texture Format(A8R8G8B8) ...OK");
  } else if (caps.formatA4R4G4B4) {
    std::strcpy(m_CheckLines[0], "Texture Format(A4R4G4B4) ...OK");
  } else {
    std::strcpy(m_CheckLines[0], "Texture Format ...Error");
    ok = false;
  }
  std::strcpy(m_CheckLines[1], caps.srcBlendSrcAlpha ? "Source Blending ...OK" : "Source Blending ...Error");
  std::strcpy(m_CheckLines[2], caps.destBlendInvSrcAlpha ? "Destination Blending ...OK" : "Destination Blending ...Error");
  std::strcpy(m_CheckLines[3], caps.textureAlpha ? "Alpha Blending ...OK" : "Alpha Blending ...Error");
  bool bigEnough = caps.maxTextureWidth >= 1024 && caps.maxTextureHeight >= 1024;
  std::strcpy(m_CheckLines[4], bigEnough ? "Texture Size ...OK" : "Texture Size ...Error");
  ok = ok && caps.srcBlendSrcAlpha && caps.destBlendInvSrcAlpha && caps.textureAlpha && bigEnough;
  return ok ? 0 : plat::kFail;
}

void GameApp::DrawCheckLines() {
  // The start-up check lines go to stderr, lowest line first; a line no
  // check has written (the last one) would read as a check that never
  // ended, so only results are shown.
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(m_CheckLines[i], "Checking ...") != 0) std::fprintf(stderr, "%s\n", m_CheckLines[i]);
  std::fflush(stderr);
}

uint32_t GameApp::OneTimeSceneInit() {
  g_hWnd = m_hWnd;
  std::strcpy(m_szCdDrive, "C:\\");
  m_bComStarted = true;

  // A missing texture table, graphics or model system only brings up a box, which is why later
  // code tests m_pGraph and m_pModel for null; input or a font that fails ends start-up.
  if (!NQ_CreateTextureTable(512)) ShowStartupBox("テクスチャ管理の初期化に失敗しました");
  m_pGraph = NQ_CreateGraphicsSystem(966);
  if (!m_pGraph) ShowStartupBox("グラフィックシステムの初期化に失敗しました");
  m_pModel = NQ_CreateModelSystem(32);
  if (!m_pModel) ShowStartupBox("3Dシステムの初期化に失敗しました");
  if (!NQ_CreateInput(m_hWnd)) {
    ShowStartupBox("入力システムの初期化に失敗しました");
    return plat::kFail;
  }
  NQ_UpdateInput(0);
  NQ_InitMovie(m_hWnd, kMovieNotifyMessage);

  for (int i = 0; i < 3; ++i)
    if (!LoadFont(i)) return plat::kFail;

  m_pSound = NQ_CreateSoundSystem(m_hWnd, m_szCdDrive);
  for (uint32_t ch = 0; ch < 4; ++ch) NQ_SetSoundVolume(ch, -980);
  NQ_SetSoundVolume(4, 0);

  // The tables come first because InitGameData passes them to BuildNewGame.
  LoadUnitTables();
  InitGameData();
  LoadSystemFile();
  // FinalCleanup also runs after a failed start-up. Without this flag a missing font would lead it
  // to write back a system file that was never read.
  m_bSystemFileRead = true;
  CreateScene(kSceneRedirect);

  m_bWindowed = 0;
  // With m_bStartup still set, this paint prints the check lines; the base handler draws nothing,
  // as m_pd3dDevice is null here.
  MsgProc(m_hWnd, plat::kMsgPaint, 0, 0);
  m_bStartup = 0;

  RequestScriptClear();
  ResetScriptVM();
  LoadScriptLogs();
  m_bScriptLogsRead = true;
  return 0;
}

// A font that cannot be opened, or whose header does not read, ends
// start-up; the fatal box names the archive and the member.
bool GameApp::LoadFont(int i) {
  const char* name = kFontNames[i];
  std::string where = std::string("data\\data.vlt : ") + name;
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  VltHandle* handle = VLT_Load("data\\data.vlt", name, &size, &bytes, nullptr);
  if (!handle) {
    NQ_ErrorMessage(plat::SJ("フォントファイル[data\\data.vlt : %s]のオープンに失敗しました"), name);
    if (!plat::FileExists("data\\data.vlt")) where = "data\\data.vlt";
    // Started in the wrong folder, the player reads where it looked.
    char cwd[1024];
    if (getcwd(cwd, sizeof cwd)) where += "  (" + plat::Utf8ToCp932(cwd) + ")";
    SetFailedItem(where.c_str());
    return false;
  }
  QvfFont check;
  // The font is opened here only to test it; what is kept is the raw data, copied below before
  // VLT_Free gives up the handle.
  if (check.Open(bytes, size, 32, 1024) != 0) {
    NQ_ErrorMessage(plat::SJ("フォントファイル[data\\data.vlt : %s]のオープンに失敗しました"), name);
    SetFailedItem(where.c_str());
    VLT_Free(handle);
    return false;
  }
  uint8_t* block = new (std::nothrow) uint8_t[size ? size : 1];
  if (!block) {
    NQ_ErrorMessage("%s", plat::SJ("フォントデータ領域の確保に失敗しました"));
    VLT_Free(handle);
    return false;
  }
  std::memcpy(block, bytes, size);
  m_Font[i].pData = block;
  m_Font[i].size = size;
  VLT_Free(handle);
  return true;
}

uint32_t GameApp::InitDeviceObjects() {
  if (m_pGraph) m_pGraph->InitDeviceObjects(m_pd3dDevice);
  if (m_pModel) m_pModel->InitDeviceObjects(m_pd3dDevice);
  if (m_pScene) m_pScene->InitDeviceObjects(m_pd3dDevice);
  return 0;
}

uint32_t GameApp::RestoreDeviceObjects() {
  // Runs at start-up and after a reset, so these states are back before the systems and the scene
  // restore theirs. Texture and diffuse colour multiply: 0.5 by 0.5 gives 0.25. With blending on,
  // alpha 0.25 mixes a quarter of the source with three quarters of what is there.
  if (plat::Device* d = m_pd3dDevice) {
    plat::Material white;
    white.diffuse = {1, 1, 1, 1};
    white.ambient = {1, 1, 1, 1};
    d->SetMaterial(white);
    d->SetTextureStageState(0, plat::TSS::ColorOp, plat::kTopModulate);
    d->SetTextureStageState(0, plat::TSS::ColorArg1, plat::kTaTexture);
    d->SetTextureStageState(0, plat::TSS::ColorArg2, plat::kTaDiffuse);
    d->SetTextureStageState(0, plat::TSS::AlphaOp, plat::kTopModulate);
    d->SetTextureStageState(0, plat::TSS::AlphaArg1, plat::kTaTexture);
    d->SetTextureStageState(0, plat::TSS::AlphaArg2, plat::kTaDiffuse);
    d->SetTextureStageState(0, plat::TSS::MinFilter, plat::kFilterLinear);
    d->SetTextureStageState(0, plat::TSS::MagFilter, plat::kFilterLinear);
    d->SetRenderState(plat::RS::DitherEnable, 0);
    d->SetRenderState(plat::RS::ZEnable, 1);
    d->SetRenderState(plat::RS::CullMode, plat::kCullNone);
    d->SetRenderState(plat::RS::SrcBlend, plat::kBlendSrcAlpha);
    d->SetRenderState(plat::RS::DestBlend, plat::kBlendInvSrcAlpha);
    d->SetRenderState(plat::RS::Ambient, 0xFF0F0F0F);
  }
  if (m_pGraph) m_pGraph->RestoreDeviceObjects();
  if (m_pModel) m_pModel->RestoreDeviceObjects();
  if (m_pScene) m_pScene->RestoreDeviceObjects();
  NQ_UpdateInput(0);
  return 0;
}

uint32_t GameApp::FrameMove() {
  NQ_UpdateInput(10);
  if (m_pScene) m_pScene->FrameMove();

  if (NQ_IsMovieStateChanged()) {
    MovieGateStep step = StepMovieGate(NQ_GetMovieState(), m_FlipParity, m_MovieGate);
    m_MovieGate = step.gate;
    if (step.acknowledge) NQ_AckMovieState();
  }
  NQ_UpdateMovie();
  NQ_UpdateSound();

  if (!m_pScene) return 0;
  uint32_t request = 0;
  m_pScene->GetRequest(&request);
  switch (request) {
    case kRequestSwitch: {
      uint32_t id = 0;
      m_pScene->GetRequestedScene(&id);
      return SwitchScene(id);
    }
    case kRequestQuit:
      SceneSound().StopSE(5, 0);
      // Quitting is no error: the failure code travels through Render3DEnvironment to Run, which
      // answers it with a close message.
      return plat::kFail;
    case kRequestReset:
      SetTitleSkipOpening(0);
      SetNewGameFromCompleted(0);
      ResetScriptVM();
      SceneSound().StopSE(5, 0);
      return SwitchScene(kSceneTitle);
    default:
      return 0;
  }
}

MovieGateStep StepMovieGate(uint8_t state, uint8_t flipParity, uint32_t gate) {
  // A start seen with parity 1 is left open: that frame is presented, parity becomes 0, and the
  // call in the next frame closes the gate and acknowledges. With the gate closed nothing is
  // presented, so the parity stays 0 for the whole movie.
  if (state == 5) {
    // The gate closes only on an even page, so that the game's last frame
    // is the one on screen under the movie.
    if (flipParity == 0) return {1, true};
    return {gate, false};
  }
  if (state == 6) return {0, true};
  return {gate, true};
}

uint32_t GameApp::Render() {
  plat::Device* d = m_pd3dDevice;
  if (!d) return 0;
  d->Clear(0x00000000, 1.0f, true, true);
  // If BeginScene fails the picture is skipped and 0 still returned, so one bad frame does not
  // close the application.
  if (!plat::Failed(d->BeginScene())) {
    if (m_pScene) m_pScene->Render();
    UpdateMovieTexture();
    d->EndScene();
  }
  return 0;
}

uint32_t GameApp::InvalidateDeviceObjects() {
  if (m_pScene) m_pScene->InvalidateDeviceObjects();
  if (m_pModel) m_pModel->InvalidateDeviceObjects();
  if (m_pGraph) m_pGraph->InvalidateDeviceObjects();
  return 0;
}

uint32_t GameApp::DeleteDeviceObjects() {
  if (m_pScene) m_pScene->DeleteDeviceObjects();
  if (m_pModel) m_pModel->DeleteDeviceObjects();
  if (m_pGraph) m_pGraph->DeleteDeviceObjects();
  return 0;
}

uint32_t GameApp::FinalCleanup() {
  // The scene goes first, while the systems it points to still exist. The pointers are cleared
  // after their systems are destroyed, so neither is destroyed twice.
  DestroyScene();
  // Only files that start-up has read are written back.
  if (m_bSystemFileRead) SaveSystemFile();
  if (m_pModel) NQ_DestroyModelSystem(m_pModel);
  if (m_pGraph) NQ_DestroyGraphicsSystem(m_pGraph);
  m_pModel = nullptr;
  m_pGraph = nullptr;
  NQ_DestroyInput();
  NQ_ReleaseMovie();
  for (FontBlock& f : m_Font) {
    delete[] f.pData;
    f.pData = nullptr;
    f.size = 0;
  }
  if (m_bScriptLogsRead) SaveScriptLogs();
  NQ_DestroySoundSystem();
  m_pSound = nullptr;
  m_bComStarted = false;
  return 0;
}

int64_t GameApp::MsgProc(plat::Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) {
  NQ_MovieMsgProc(window, msg, wParam, lParam);
  if (msg == plat::kMsgMove || msg == plat::kMsgSize) NQ_UpdateInput(1);
  if (msg == plat::kMsgPaint && m_bStartup) DrawCheckLines();
  return D3DApp::MsgProc(window, msg, wParam, lParam);
}

int RunGame() {
  plat::InstanceLock lock, folderLock;
  // A second copy leaves quietly with code 0. One lock goes by the title, the other by a name made
  // from title and current folder; the second is not tried when the first is refused.
  if (!lock.Acquire(kWindowTitle) || !folderLock.Acquire(plat::FolderLockName(kWindowTitle, "."))) return 0;
  GameApp* app = new (std::nothrow) GameApp;
  if (!app) return 1;
  g_pApp = app;
  int code;
  // By the time a failed Create returns, DisplayErrorMsg has shown its box and, if the window
  // exists, run the close, so only the object is left to delete.
  if (plat::Failed(app->Create())) {
    code = 1;
  } else {
    code = app->Run();
  }
  delete app;
  g_pApp = nullptr;
  return code;
}
