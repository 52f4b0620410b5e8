// The application object: starts the engine services, holds the fonts,
// tables, campaign data and settings, runs the current scene and acts on
// its requests.
#pragma once
#include <cstdint>

#include "app/d3d_app.h"
#include "engine/font_block.h"
#include "gamedata/game_settings.h"
#include "gamedata/unit_tables.h"
#include "gamedata/game_data.h"

class SceneBase;
class GraphicsSystem;
class ModelSystem;
class SoundSystem;

class GameApp : public D3DApp {
public:
  GameApp();
  ~GameApp() override;

  uint32_t ConfirmDevice(const plat::DeviceCaps& caps, uint32_t behaviour, plat::TexFormat format) override;
  uint32_t OneTimeSceneInit() override;
  uint32_t InitDeviceObjects() override;
  uint32_t RestoreDeviceObjects() override;
  uint32_t FrameMove() override;
  uint32_t Render() override;
  uint32_t InvalidateDeviceObjects() override;
  uint32_t DeleteDeviceObjects() override;
  uint32_t FinalCleanup() override;
  int64_t MsgProc(plat::Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) override;

  uint32_t CreateScene(uint32_t id);
  uint32_t DestroyScene();
  uint32_t SwitchScene(uint32_t id);
  // Called as a switch begins, while the scene being left is still whole
  // and the next one not yet made (a tool reads the state there).
  virtual void SceneLeaving(uint32_t) {}
  uint32_t InitGameData();
  uint32_t LoadSystemFile();
  uint32_t SaveSystemFile();
  uint32_t LoadUnitTables();
  bool LoadFont(int index);

  SceneBase* CurrentScene() const { return m_pScene; }
  const char* CurrentDirectory() const { return m_szCurrentDir; }
  void DrawCheckLines();

  uint32_t m_bStartup = 1;
  uint32_t m_SceneId = 0;
  GraphicsSystem* m_pGraph = nullptr;
  ModelSystem* m_pModel = nullptr;
  FontBlock m_Font[3];
  SoundSystem* m_pSound = nullptr;
  char m_szCdDrive[260] = {};
  char m_szCurrentDir[260] = {};
  GameData m_GameData;
  GameSettings m_Settings;
  UnitTablesBlock m_Tables;
  SceneBase* m_pScene = nullptr;
  // Counts the scenes made, so that a switch to the same id is seen too.
  uint32_t m_SceneSerial = 0;

  // Files that start-up read and shut-down may write back.
  bool m_bSystemFileRead = false;
  bool m_bScriptLogsRead = false;
  bool m_bComStarted = false;
};

// One frame's reading of a changed movie state: the new gate value, and
// whether the change is acknowledged (a start seen on an odd page is left
// for the next frame).
struct MovieGateStep {
  uint32_t gate;
  bool acknowledge;
};
MovieGateStep StepMovieGate(uint8_t state, uint8_t flipParity, uint32_t gate);

// Replaces the creator and destroyer of a scene kind (tests record scenes
// with it); null creators make the id make nothing.
void SetSceneKind(uint32_t id, SceneBase* (*create)(uint32_t), void (*destroy)(SceneBase*));
// Whether the factory makes scenes of that id at all.
bool SceneKindExists(uint32_t id);

extern GameApp* g_pApp;
extern plat::Window* g_hWnd;

// Runs the whole program as the entry point does: single-instance guard,
// Create, Run. Returns the process's exit code.
int RunGame();
