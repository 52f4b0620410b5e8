// The column of six player-unit slots at the right edge of the map and of
// the battle: each slot's label, emblem and two upright gauges (the
// unit's total strength and attack material over its live ships), a
// cursor frame that slides to the selected slot, and flashing, greyed and
// locked slots. The player picks with keypad 1..6 or a click.
#pragma once
#include <cstdint>

#include "engine/sprite.h"
#include "gamedata/game_data.h"

namespace plat { class Device; class Texture; }

enum : uint8_t {
  kUnitSlotNormal = 0,
  kUnitSlotLit = 1,  // drawn lit, selectable (the movement phase stores it)
  kUnitSlotGreyed = 2,
  kUnitSlotFlashing = 3,
  kUnitSlotLocked = 4,
};

constexpr uint32_t kUnitPanelSprites = 37;
constexpr uint32_t kUnitSlideMs = 250;
constexpr float kUnitSlotPitch = 78;

struct UnitSlot {
  plat::Texture* pEmblem = nullptr;  // the scene's sheet, not owned
  uint32_t present = 0;
  uint8_t state = 0;
  float strength = 0;
  float attackMaterial = 0;
};

class UnitPanel {
public:
  UnitPanel(GraphicsSystem* graph, GameData* data);
  ~UnitPanel();
  UnitPanel(const UnitPanel&) = delete;
  UnitPanel& operator=(const UnitPanel&) = delete;

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  uint32_t Refresh();
  int32_t PollSelection();
  uint32_t Select(int32_t slot);
  uint32_t SetSlotState(int32_t slot, int32_t state);
  uint32_t SetShown(uint32_t flag);
  uint32_t SetPosition(float x, float y, float z);

  // For owners and tests.
  Sprite* GetSprite(uint32_t i) const { return i < kUnitPanelSprites ? m_pSprite[i] : nullptr; }
  const UnitSlot& Slot(uint32_t i) const { return m_Slot[i < 6 ? i : 0]; }
  // The look slot i was last drawn with: 0 normal, 1 lit.
  uint32_t DrawnLit(uint32_t i) const { return i < 6 ? m_DrawnLit[i] : 0; }
  uint32_t Now() const;

  GraphicsSystem* m_pGraph = nullptr;
  GameData* m_pGameData = nullptr;
  plat::Texture* m_pTexture = nullptr;
  Sprite* m_pSprite[kUnitPanelSprites] = {};
  int32_t m_RunState = 0;
  int32_t m_Selected = -1;
  int32_t m_Previous = -1;
  int32_t m_Hovered = -1;
  uint32_t m_bMouseInput = 1;
  uint32_t m_bKeyInput = 1;
  uint32_t m_bShown = 1;
  uint32_t m_bReady = 0;
  uint32_t m_bSelectable = 1;
  int32_t m_Flashing = 0;
  uint32_t m_NextBlink = 0;
  uint32_t m_BlinkPeriod = 500;
  uint32_t m_SlideEnd = 0;
  float m_X = 686, m_Y = 126, m_Z = 0.2f;
  UnitSlot m_Slot[6];
  uint32_t m_bBlinkOn = 1;
  uint32_t m_bBlinkTick = 0;
  uint32_t m_bExternalBlink = 0;
  const uint32_t* m_pBlinkClock = nullptr;

private:
  uint32_t LoadTexture();
  uint32_t BuildSprites();
  void Choose(int32_t slot);
  void StartSlide();
  void SetSlotLook(uint32_t slot, bool lit);
  void SetSlotColour(uint32_t slot, uint32_t argb);
  uint32_t ForEachSprite(uint32_t (Sprite::*phase)());

  uint32_t m_DrawnLit[6] = {};
};

UnitPanel* CreateUnitPanel(GraphicsSystem* graph, GameData* data);
void DestroyUnitPanel(UnitPanel* panel);

// Wrap-safe: a is later than b on the millisecond clock.
inline bool IsLaterMs(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }
