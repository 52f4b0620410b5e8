// The base class of every scene, with the services all screens share.
#pragma once
#include <cstdint>

#include "app/scene.h"
#include "engine/scene_sound.h"

class SystemMenu;

// Holds what the application hands to a scene. GameApp::CreateScene calls the five setters
// (graphics, models, fonts, game data, class tables) before OneTimeSceneInit, so a scene can use
// them from its first own step on.
class SceneBase : public IScene {
public:
  explicit SceneBase(uint32_t id);
  ~SceneBase() override = default;

  uint32_t OneTimeSceneInit() override;
  uint32_t FinalCleanup() override;
  uint32_t InitDeviceObjects(plat::Device* device) override;
  uint32_t DeleteDeviceObjects() override;
  uint32_t RestoreDeviceObjects() override;
  uint32_t InvalidateDeviceObjects() override;
  uint32_t FrameMove() override;
  uint32_t Render() override;
  uint32_t SetModelSystem(ModelSystem* system) override;
  uint32_t SetGraphicsSystem(GraphicsSystem* system) override;
  uint32_t SetFontBlocks(FontBlock* first) override;
  uint32_t SpareHook(uint32_t, uint32_t, uint32_t) override { return 0; }
  uint32_t SetGameData(GameData* data) override;
  uint32_t SetClassTable(UnitTablesBlock* tables) override;
  // The two hex blink hooks do nothing here and answer 0, so a caller holding a scene pointer need
  // not know whether the scene overrides them.
  uint32_t SetAllHexBlink(uint32_t) override { return 0; }
  uint32_t SetHexBlink(uint32_t, uint32_t, uint32_t) override { return 0; }

  uint32_t RequestScene(uint32_t id);
  uint32_t GetRequest(uint32_t* out) const;
  uint32_t GetRequestedScene(uint32_t* out) const;
  SystemMenu* GetSystemMenu() const { return m_pSystemMenu; }
  SceneSound& Sound() { return m_Sound; }

  // These are plain pointers and the destructor is defaulted: destroying a SceneBase releases none
  // of them.
  GraphicsSystem* m_pGraph = nullptr;
  ModelSystem* m_pModel = nullptr;
  FontBlock* m_pFont[3] = {};
  GameData* m_pGameData = nullptr;
  // Null in a scene without a menu, so test it before use.
  SystemMenu* m_pSystemMenu = nullptr;
  UnitTablesBlock* m_pClassTable = nullptr;
  SceneSound m_Sound;
  uint32_t m_Request = 0;
  uint32_t m_MenuRequest = 0;
  uint32_t m_SceneId = 0;
  plat::Device* m_pDevice = nullptr;
};
