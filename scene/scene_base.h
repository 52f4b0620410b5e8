// The base class of every scene, with the services all screens share:
// three text renderers and a queue of texts for this frame, the sprite
// sheets of the shared pictures, the script driver, a wait that a
// decision key cuts short, the character-layer wrappers, the scene
// request and the epithet events. A derived scene does its own work and
// then calls SceneBase::FrameMove and SceneBase::Render.
#pragma once
#include <cstdint>

#include "scene/scene.h"
#include "engine/scene_sound.h"
#include "engine/input.h"
#include "engine/sprite.h"
#include "script/story_host.h"

class SystemMenu;
class TextTexture;
class MessageWindow;
class BackgroundLayer;
class FaceWindow;
class CharaLayer;
class ScreenEffects;
class ClipLayer;
class ConfirmDialog;
struct CharaWork;
namespace plat { class Texture; }

struct TextQueueEntry {
  uint32_t colour;
  uint32_t font;
  float x, y, z;
  char text[256];  // Shift-JIS
};

// The widgets and story layers see it as their UiHost / StoryHost.
class SceneBase : public IScene, public StoryHost {
public:
  static constexpr uint32_t kSheetCount = 9;
  static constexpr uint32_t kTextQueueSize = 256;
  static constexpr uint32_t kWaitForKey = 0xFFFFFFFF;
  static constexpr uint32_t kEpithetCount = 10;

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
  uint32_t SetAllHexBlink(uint32_t) override { return 0; }
  uint32_t SetHexBlink(uint32_t, uint32_t, uint32_t) override { return 0; }

  // Scene request.
  uint32_t RequestScene(uint32_t id);
  uint32_t GetRequest(uint32_t* out) const;
  uint32_t GetRequestedScene(uint32_t* out) const;

  // Script driver: 1 accepted, 0 refused while a program is requested.
  uint32_t RequestScript(const char* name);
  uint32_t StepScriptDriver();
  uint32_t IsScriptRequested() const { return m_bScriptRequested; }
  // The program last requested (kept after it has ended).
  const char* RequestedScript() const { return m_szScript; }

  // Texts for this frame.
  uint32_t QueueText(uint32_t font, const char* text, float x, float y, float z) override;
  uint32_t SetTextColour(uint32_t font, uint32_t argb) override;
  uint32_t DrawTextNow(uint32_t font, const char* text, float x, float y, float z);
  uint32_t SetFontColour(uint32_t font, uint32_t argb);
  uint32_t DrawTextQueue();
  uint32_t QueuedTextCount() const { return m_QueuedTexts; }
  const TextQueueEntry& QueuedText(uint32_t i) const { return m_TextQueue[i < kTextQueueSize ? i : 0]; }
  TextTexture* Text(uint32_t font) const { return font < 3 ? m_pText[font] : nullptr; }

  uint32_t ShowMessage(const char* text, uint32_t line);

  // Wait: 1 once ended (time over or a decision key), 0 while waiting.
  uint32_t StartWait(uint32_t ms);
  uint32_t WaitOrKey();

  // Sprite sheets. GetSpriteSheet gives null for an index of 9 or more.
  plat::Texture* GetSpriteSheet(uint32_t index, const SheetSize** size) override;
  uint32_t SetSpriteSheet(uint32_t index, plat::Texture* texture, const SheetSize* size);
  uint32_t LoadSpriteSheets();
  uint32_t FreeSpriteSheets();

  // Epithet: the player's title only ever gets better (lower).
  uint32_t RaiseEpithetEvent(uint32_t event);
  uint32_t RaiseEpithetEvents();

  // Battle sink hooks: a player character lost with his ship, an enemy
  // ship (or facility) sunk; both count and raise their epithet events.
  uint32_t OnOwnShipSunk(CharaWork* captain);
  uint32_t OnEnemyShipSunk();

  // Character layers 0..2 at places 0..2.
  uint32_t LoadCharaAt(uint32_t layer, const char* name, uint32_t place);
  uint32_t ShowCharaLayer(uint32_t layer, uint32_t fade, uint32_t ms);
  uint32_t ShowAllCharas(uint32_t fade, uint32_t ms);
  uint32_t HideCharaLayer(uint32_t layer, uint32_t fade, uint32_t ms);
  uint32_t HideAllCharas(uint32_t fade, uint32_t ms);
  uint32_t MoveCharaTo(uint32_t layer, uint32_t place, uint32_t ms);
  uint32_t IsAnyCharaBusy();
  uint32_t IsAnyCharaShown();
  uint32_t SetCharaLayerPos(uint32_t layer, float x, float y) override;
  uint32_t GetCharaLayerPos(uint32_t layer, float* x, float* y) override;

  SystemMenu* GetSystemMenu() const override { return m_pSystemMenu; }
  SceneSound& Sound() override { return m_Sound; }
  BackgroundLayer* StoryBackground() override { return m_pBG; }

  GraphicsSystem* m_pGraph = nullptr;
  ModelSystem* m_pModel = nullptr;
  TextTexture* m_pText[3] = {};
  FontBlock* m_pFont[3] = {};
  MessageWindow* m_pMessage = nullptr;
  BackgroundLayer* m_pBG = nullptr;
  FaceWindow* m_pFace = nullptr;
  CharaLayer* m_pChara[3] = {};
  ScreenEffects* m_pEffects = nullptr;
  ClipLayer* m_pClip[2] = {};
  GameData* m_pGameData = nullptr;
  SystemMenu* m_pSystemMenu = nullptr;
  ConfirmDialog* m_pConfirm = nullptr;
  UnitTablesBlock* m_pClassTable = nullptr;
  SceneSound m_Sound;
  uint32_t m_Request = 0;
  uint32_t m_MenuRequest = 0;
  uint32_t m_SceneId = 0;
  uint32_t m_bScriptRequested = 0;
  uint32_t m_DriverState = 0;
  char m_szScript[260] = {};
  uint32_t m_bPlaceholder = 0, m_PlaceholderPos = 0, m_PlaceholderKeyLen = 0, m_PlaceholderNameLen = 0;
  uint32_t m_WaitNow = 0, m_WaitDuration = 0, m_WaitStart = 0;
  SpriteSheet m_Sheet[kSheetCount] = {};
  uint32_t m_QueuedTexts = 0;
  uint32_t m_PendingColour[3] = {};
  TextQueueEntry m_TextQueue[kTextQueueSize] = {};
  plat::Device* m_pDevice = nullptr;

private:
  bool MenuOpen() const;
  uint32_t RendererColour(uint32_t font) const;
};
