// The scenes the frame benchmarks draw, set up once here: a full battle
// field with its HUD built, and a map scene for the panels with archives
// of solid pictures. Both draw through the sprite system on NullDevice.
#pragma once
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_core.h"
#include "battle/battle_hud.h"
#include "bench/null_device.h"
#include "engine/font_block.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/model_system.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "gamedata/game_settings.h"
#include "platform/clock.h"
#include "scene/confirm_dialog.h"
#include "scene/scene_base.h"
#include "tests/kit/battle_fixture.h"
#include "tests/kit/null_battle_host.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"
#include "ui/system_menu.h"
#include "ui/ui_context.h"

namespace bench {

// The texture table (its textures made on the null device too where
// `texturesOnDevice`), input and a 966-sprite graphics system on the null
// device; `ok` is false when the engine services could not be had.
struct EngineRig {
  NullDevice dev;
  GraphicsSystem* g = nullptr;
  bool ok = false;
  bool texturesOnDevice = false;

  explicit EngineRig(bool onDevice = false) : texturesOnDevice(onDevice) {
    ok = NQ_CreateTextureTable(512);
    if (ok && texturesOnDevice) NQ_SetTextureDevice(&dev);
    ok = ok && NQ_CreateInput(nullptr);
    if (!ok) return;
    g = NQ_CreateGraphicsSystem(966);
    g->InitDeviceObjects(&dev);
    g->RestoreDeviceObjects();
  }
  ~EngineRig() {
    BindGameData(nullptr);
    if (g) NQ_DestroyGraphicsSystem(g);
    NQ_DestroyInput();
    NQ_ReleaseAllTextures();
    if (texturesOnDevice) NQ_SetTextureDevice(nullptr);
  }
  EngineRig(const EngineRig&) = delete;
  EngineRig& operator=(const EngineRig&) = delete;
};

// Six own and six enemy fleets of six armed ships and an own facility,
// the core's unit works set up and the HUD built (`built` says so).
class BattleFieldRig {
public:
  explicit BattleFieldRig(GraphicsSystem* g, ModelSystem* models = nullptr)
      : m_data(FullField(m_fx)), core(m_data, &m_tables, m_host), hud(core, g, models) {
    core.SetupUnitWorks();
    built = !plat::Failed(hud.BuildRadarSprites()) && !plat::Failed(hud.BuildBeforeUnits()) &&
            !plat::Failed(hud.BuildAfterUnits(nullptr));
  }
  ~BattleFieldRig() { BindGameData(nullptr); }

private:
  static GameData& FullField(kit::BattleFixture& fx) {
    kit::FixtureShip s;
    s.arms = 99;
    for (uint32_t u = 0; u < 6; ++u) {
      fx.AddOwnUnit(u, std::vector<kit::FixtureShip>(6, s), uint8_t(u + 1));
      fx.AddEnemyUnit(std::vector<kit::FixtureShip>(6, s), 2, uint8_t(u + 1));
    }
    kit::FixtureFacility f;
    f.owner = 1;
    fx.SetFacility(f);
    GameData& d = fx.Finish();
    BindGameData(&d);
    return d;
  }

  kit::BattleFixture m_fx;
  GameData& m_data;
  UnitTablesBlock m_tables{};
  kit::NullBattleHost m_host;

public:
  battle::BattleCore core;
  battle::BattleHud hud;
  bool built = false;
};

// A map scene for the panels: a base folder with data/ (fill `data` and
// `quorvel`, then WriteArchives before the panels load), a manual clock at
// 1000 ms, the engine, a scene of 1024x512 sheets and three text textures,
// and a zeroed GameData bound to it all.
class PanelSceneRig {
public:
  explicit PanelSceneRig(const char* prefix) : m_dir(kit::TempDir::AsBase, prefix) {
    std::system(("mkdir -p '" + m_dir.Path() + "/data'").c_str());
    g = engine.g;
    scene = std::make_unique<SceneBase>(8);
    if (!engine.ok) return;
    for (uint32_t i = 0; i < SceneBase::kSheetCount; ++i) scene->m_Sheet[i].size = {1024, 512, 1024.0f, 512.0f};
    for (uint32_t f = 0; f < 3; ++f) scene->m_pText[f] = NQ_CreateTextTexture(g, &m_font, 64, 16);
    SetUiScene(scene.get());
    d = std::make_unique<GameData>();
    std::memset(d.get(), 0, sizeof *d);
    BindGameData(d.get());
    scene->m_pGameData = d.get();
  }
  ~PanelSceneRig() {
    if (!engine.ok) return;
    BindGameData(nullptr);
    SetUiScene(nullptr);
    if (scene->m_pConfirm) DestroyConfirmDialog(scene->m_pConfirm);
    if (scene->m_pSystemMenu) DestroySystemMenu(scene->m_pSystemMenu);
    for (TextTexture*& t : scene->m_pText) NQ_DestroyTextTexture(t);
    scene->m_pConfirm = nullptr;
    scene->m_pSystemMenu = nullptr;
  }
  PanelSceneRig(const PanelSceneRig&) = delete;
  PanelSceneRig& operator=(const PanelSceneRig&) = delete;

  void WriteArchives() {
    data.WriteTo(m_dir.Path() + "/data/data.vlt");
    quorvel.WriteTo(m_dir.Path() + "/data/quorvel.vlt");
  }
  // The scene's system menu and confirmation dialog, for panels that open them.
  void AddMenus() {
    scene->m_pSystemMenu = CreateSystemMenu(g);
    scene->m_pSystemMenu->SetSettings(&m_settings);
    scene->m_pConfirm = CreateConfirmDialog(g);
  }

private:
  kit::TempDir m_dir;

public:
  kit::VltWriter data, quorvel;
  plat::ManualClock clock;

private:
  // The manual clock is the clock source from before the engine starts
  // until after it ends.
  struct ClockSource {
    explicit ClockSource(plat::ManualClock& c) {
      c.ms = 1000;
      plat::SetClockSource(&c);
    }
    ~ClockSource() { plat::SetClockSource(nullptr); }
  } m_clockSource{clock};

public:
  // Declared before the engine so that they outlive it, as a scene does.
  std::unique_ptr<SceneBase> scene;
  std::unique_ptr<GameData> d;
  EngineRig engine;
  GraphicsSystem* g = nullptr;

private:
  FontBlock m_font{};
  GameSettings m_settings{{0, 0, 1, 1}, -1};
};

}  // namespace bench
