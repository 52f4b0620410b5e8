// The overlay in which the player rearranges the six ship slots of a unit
// by drag and drop, exchanges ships between two of his units, or looks at
// an enemy unit or a facility: slot frames with class pictures and two
// gauges, a status panel for the picked ship and the command buttons. A
// confirmed change is written into the UnitRecords.
#pragma once
#include <cstdint>

#include "engine/sprite.h"
#include "gamedata/game_data.h"

class Button;
class ShipStatusPanel;
namespace plat { class Device; class Texture; }

enum : int32_t {
  kOrganizeOpening = 0,
  kOrganizeChoosing = 1,
  kOrganizeDragging = 2,
  kOrganizeButton = 3,
  kOrganizeConfirming = 4,
  kOrganizeClosing = 5,
  kOrganizeClosed = 6,
};

constexpr uint32_t kOrganizeSprites = 49;
constexpr uint32_t kOrganizeButtons = 3;  // confirm, cancel, close
constexpr int32_t kOrganizeFrames = 20;

struct SlotEntry {
  uint32_t empty = 1;
  uint8_t ship = kNone;
  uint8_t classRow = 0;
  float strength = 0;
  float attackMaterial = 0;
};

class UnitOrganizePanel {
public:
  UnitOrganizePanel(GraphicsSystem* graph, GameData* data);
  ~UnitOrganizePanel();
  UnitOrganizePanel(const UnitOrganizePanel&) = delete;
  UnitOrganizePanel& operator=(const UnitOrganizePanel&) = delete;

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  uint32_t ShowUnit(UnitRecord* unit, int32_t side);
  uint32_t ShowFacility(FacilityRecord* facility);
  uint32_t ShowTwoUnits(UnitRecord* a, UnitRecord* b);
  uint32_t SetActive(uint32_t flag);
  uint32_t SetDepth(float z);
  // The first shown slot under the cursor (occupied ones only when asked),
  // stored as the drop target; -1 for none.
  int32_t HitSlot(uint32_t occupiedOnly);

  // For owners and tests.
  const SlotEntry& Entry(uint32_t row, uint32_t slot) const { return m_Entry[row < 2 ? row : 0][slot < 6 ? slot : 0]; }
  Sprite* GetSprite(uint32_t i) const { return i < kOrganizeSprites ? m_pSprite[i] : nullptr; }
  Button* GetButton(uint32_t i) const { return i < kOrganizeButtons ? m_pButton[i] : nullptr; }
  ShipStatusPanel* StatusPanel() const { return m_pStatus; }
  // Where slot s of row r stands (the frame's centre).
  void SlotPosition(uint32_t row, uint32_t slot, float* x, float* y) const;

  GraphicsSystem* m_pGraph = nullptr;
  GameData* m_pGameData = nullptr;
  int32_t m_Side = 1;
  int32_t m_UnitMode = 1;
  int32_t m_Picked = -1;
  int32_t m_Hovered = -1;
  int32_t m_Clicked = -1;
  UnitRecord* m_pUnit[2] = {};
  FacilityRecord* m_pFacility = nullptr;
  ShipStatusPanel* m_pStatus = nullptr;
  int32_t m_bTwoRows = 0;
  int32_t m_RunState = 0;
  int32_t m_Step = 0;
  int32_t m_Counter = 0;
  int32_t m_DropTarget = -1;
  uint32_t m_bShown = 0;
  uint32_t m_bReady = 0;
  uint32_t m_bRunning = 0;
  uint32_t m_bChanged = 0;
  int32_t m_DragStartX = 0, m_DragStartY = 0;
  int32_t m_MouseX = 0, m_MouseY = 0;
  float m_Z = 0.3f;
  SlotEntry m_Entry[2][6];
  uint8_t m_Recorded[12];
  plat::Texture* m_pBackTex = nullptr;
  plat::Texture* m_pSheetTex = nullptr;
  Sprite* m_pSprite[kOrganizeSprites] = {};
  Button* m_pButton[kOrganizeButtons] = {};

private:
  uint32_t LoadTextures();
  uint32_t BuildSprites();
  uint32_t Layout();
  void FillEntry(SlotEntry& e, uint8_t ship, int32_t side);
  void PickFirst(uint32_t row, uint32_t slot, int32_t side);
  void ShowRow(uint32_t row, uint32_t flag);
  uint32_t StartOpening(uint32_t secondRow);
  void ShowCommandButtons();
  void HideCommandButtons();
  void WriteBack();
  void StepChoosing();
  void StepDragging();
  void StepButton();
  void StepConfirming();
  void ShowPickedShip();
  float RowShift(uint32_t row) const;
  uint32_t Rows() const { return m_bTwoRows ? 2 : 1; }
  uint32_t ForEachPart(uint32_t phase, plat::Device* device);
};

UnitOrganizePanel* CreateUnitOrganizePanel(GraphicsSystem* graph, GameData* data);
void DestroyUnitOrganizePanel(UnitOrganizePanel* panel);
