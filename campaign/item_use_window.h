// The item-use window of the strategic map (side command F7): a panel that
// slides in at the left edge with a close button, over its own background
// and the status panel; the list of held items, a confirmation, the
// result script "STResult.bin" told through script variable 17, and the
// item's effect on characters, ships or the player's points. Items 30 and
// 31 are used on a chosen partner. The owner steps and draws it and
// destroys it once its open flag reads 0.
#pragma once
#include <cstdint>

#include "engine/sprite.h"
#include "gamedata/game_data.h"
#include "ui/ui_atlas.h"

class Button;
class ListWindow;
class SceneBase;
struct SlideMenu;
namespace plat { class Device; class Texture; }

// The held units listed (one row each) and the characters a partner item
// can be used on.
constexpr uint32_t kItemUseIds = 256;
constexpr uint32_t kItemUseCharas = 62;
constexpr uint32_t kItemUseTextures = 8;
constexpr uint32_t kItemNobody = 32;  // a partner item found nobody to use it on
constexpr uint32_t kItemResultVar = 17;
constexpr uint32_t kItemUseFinished = 20;

class ItemUseWindow {
public:
  ItemUseWindow(GraphicsSystem* graph);
  ~ItemUseWindow();
  ItemUseWindow(const ItemUseWindow&) = delete;
  ItemUseWindow& operator=(const ItemUseWindow&) = delete;

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();
  // One step of the window's machine (states 0 to 17, then 20).
  uint32_t Update();

  // For owners and tests.
  ListWindow* List() const { return m_pList; }
  Button* CloseButton() const { return m_pClose; }
  const uint32_t* Ids() const { return m_Ids; }
  uint32_t IdCount() const { return m_IdCount; }
  const char* ConfirmLine() const { return m_szLine; }

  GraphicsSystem* m_pGraph = nullptr;
  Button* m_pClose = nullptr;
  ListWindow* m_pList = nullptr;
  GameData* m_pGameData = nullptr;
  Sprite* m_pHeader = nullptr;
  Sprite* m_pAltHeader = nullptr;
  plat::Texture* m_pTexture[kItemUseTextures] = {};
  SlideMenu* m_pSlide = nullptr;
  SpriteFrame m_Frame;
  uint32_t m_bOpen = 1;
  uint32_t m_bNoItems = 0;
  uint32_t m_bSlideMoving = 0;
  uint32_t m_State = 0;
  int32_t m_ChosenItem = -1;
  int32_t m_ChosenRow = -1;
  int32_t m_ChosenChara = -1;

private:
  void BuildCloseButton();
  void BuildHeaders();
  SceneBase* Scene() const;
  bool LayersIdle() const;
  void OpenList(uint32_t kind, const uint32_t* ids, uint32_t count, uint32_t visible);
  void DestroyList();
  int32_t TakePick();
  void Reopen(int32_t row);
  bool Confirm(const char* name, const char* suffix);
  uint32_t BuildCharaList();

  uint32_t m_Ids[kItemUseIds] = {};
  uint32_t m_IdCount = 0;
  uint32_t m_Charas[kItemUseCharas] = {};
  uint32_t m_CharaCount = 0;
  char m_szLine[256] = {};
};

// Null when out of memory.
ItemUseWindow* CreateItemUseWindow(GraphicsSystem* graph);
void DestroyItemUseWindow(ItemUseWindow* window);

// What an item does once its script has told it: characters, ships or the
// player's points changed on the current campaign record (characters not
// joined or lost and ships absent or lost are left alone), then one of
// the item removed from the player's stock (not for 30 and 31, used on a
// chosen character; nothing for 32 and above). scene (may be null) takes
// the epithet event of item 19.
void ApplyItemEffect(uint32_t item, SceneBase* scene);
// Whether the window's list is built anew with the status panel slid in
// again after the item (0, 3, 4, 5).
bool ItemReopensStatusPanel(uint32_t item);
