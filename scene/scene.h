// The scene interface: sixteen operations, in this order, that the
// application calls on the current scene.
#pragma once
#include <cstdint>

#include "platform/gfx_device.h"

class GraphicsSystem;
class ModelSystem;
struct FontBlock;
struct GameData;
struct UnitTablesBlock;

// The values are fixed by hand and leave gaps, so a new scene needs a free number of its own.
enum SceneId : uint32_t {
  kSceneRedirect = 0,
  kSceneTitle = 1,
  kSceneRegistration = 3,
  kSceneSave = 6,
  kSceneScript = 7,
  kSceneStrategy = 8,
  kSceneBattle = 9,
  kSceneGameOver = 10,
  kSceneEnding = 11,
  kSceneTestView = 12,
  kSceneEvent = 13,
};

// None is 0, so SceneBase can test a menu request with a plain if.
enum SceneRequest : uint32_t { kRequestNone = 0, kRequestSwitch = 1, kRequestQuit = 3, kRequestReset = 4 };

class IScene {
public:
  virtual ~IScene() = default;
  // SceneBase builds its renderers and layers here, so the graphics system and font blocks must be
  // set before this call.
  virtual uint32_t OneTimeSceneInit() = 0;
  virtual uint32_t FinalCleanup() = 0;
  virtual uint32_t InitDeviceObjects(plat::Device* device) = 0;
  virtual uint32_t DeleteDeviceObjects() = 0;
  virtual uint32_t RestoreDeviceObjects() = 0;
  virtual uint32_t InvalidateDeviceObjects() = 0;
  virtual uint32_t FrameMove() = 0;
  virtual uint32_t Render() = 0;
  virtual uint32_t SetModelSystem(ModelSystem* system) = 0;
  virtual uint32_t SetGraphicsSystem(GraphicsSystem* system) = 0;
  // The pointer is the start of an array: SceneBase takes three consecutive blocks from it.
  virtual uint32_t SetFontBlocks(FontBlock* first) = 0;
  virtual uint32_t SpareHook(uint32_t a, uint32_t b, uint32_t c) = 0;
  virtual uint32_t SetGameData(GameData* data) = 0;
  virtual uint32_t SetClassTable(UnitTablesBlock* tables) = 0;
  virtual uint32_t SetAllHexBlink(uint32_t flag) = 0;
  virtual uint32_t SetHexBlink(uint32_t x, uint32_t y, uint32_t flag) = 0;
};
