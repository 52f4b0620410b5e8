// The fleet organisation screen of every stage opening: the player seats
// characters on ships in the six units (by hand, by the organisation
// assistant, or by dragging slots in the formation diagram) and finishes
// with an organisation that passes validation, which is then written into
// GameData. Until then the screen edits its own copy. The owner creates it,
// forwards the device phases, FrameMove and Render, and destroys it once
// m_bBusy is 0.
#pragma once
#include <cstdint>
#include <string>

#include "campaign/fleet_layout.h"
#include "engine/sprite.h"
#include "gamedata/fleet_plan.h"
#include "panels/picture_import.h"

class Button;
class ListWindow;
class SoftKeyboard;
class ShipStatusPanel;
class SceneBase;
struct SlideMenu;
namespace plat { class Device; class Texture; }

// The story character who advises the player on this screen.
extern const char* const kFleetAdviserName;

class FleetOrganizer {
public:
  enum : uint32_t {
    kSprBackground = 0,
    kSprBadge,
    kSprHeader,
    kSprHeaderAlt,
    kSprTabMarker,
    kSprUnitTab,  // + 4k + {set 0 normal, set 0 selected, set 1 normal, set 1 selected}
    kSprSlotFrame = kSprUnitTab + 24,
    kSprClassIcon = kSprSlotFrame + 6,
    kSprPanelBack = kSprClassIcon + 6,
    kSprPanelBackAlt,
    kSprPanelPicture,
    kSprCategoryFrame,
    kSprCategoryMarker,
    kSprEmptyMark,                      // + category
    kSprCategoryTab = kSprEmptyMark + 6,  // + 4k + {set 0 normal, set 0 selected, set 1 normal, set 1 selected}
    kSprClassPicture = kSprCategoryTab + 24,
    kSpriteCount,
  };
  enum : uint32_t { kPanelDecide = 0, kPanelLeave = 1, kPanelBadge = 2, kPanelButtons = 3 };
  enum : uint32_t { kBtnAuto = 0, kBtnRename = 1, kBtnFinish = 2, kMainButtons = 3 };
  enum : int32_t { kPhaseIntro = 0, kPhaseMain = 1, kPhaseFinished = 2 };

  FleetOrganizer(GraphicsSystem* graph, SceneBase* scene, GameData* data);
  ~FleetOrganizer();
  FleetOrganizer(const FleetOrganizer&) = delete;
  FleetOrganizer& operator=(const FleetOrganizer&) = delete;

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  void AutoOrganize();
  uint32_t Validate();
  void Commit();
  void RefreshUnitDisplay();

  Sprite* GetSprite(uint32_t i) const { return i < kSpriteCount ? m_pSprite[i] : nullptr; }
  Button* GetButton(uint32_t i) const { return i < kMainButtons ? m_pButton[i] : nullptr; }
  Button* GetPanelButton(uint32_t i) const { return i < kPanelButtons ? m_pPanelButton[i] : nullptr; }
  Button* GetShipRenameButton() const { return m_pShipRename; }

  // The rename and badge panel over the current unit: opened, then run
  // once a frame until it returns 1 (closed).
  void BeginRenameBadge(uint32_t mode);
  uint32_t RunRenameBadge();
  uint32_t m_RenameStep = 0;
  uint32_t m_RenameMode = 0;
  char m_szNewBadge[260] = {};
  char m_szNameBefore[28] = {};
  uint32_t m_SlideStart = 0;
  int32_t m_PressedPanelButton = -1;
  SoftKeyboard* GetKeyboard() const { return m_pKeyboard; }
  ListWindow* GetList() const { return m_pList; }
  ShipStatusPanel* GetStatusPanel(uint32_t k) const { return k < kFleetSlots ? m_pStatus[k] : nullptr; }

  uint32_t m_bBusy = 1;
  int32_t m_Phase = kPhaseIntro;
  int32_t m_Step = 0;
  uint32_t m_CurrentUnit = 0;
  FleetPlan m_Plan;
  FleetCheck m_Check;
  int32_t m_PressedButton = -1;
  // Slot cursor (a half of a status panel), unit tabs, formation diagram.
  uint32_t m_bSlotCursor = 0;
  int32_t m_CursorHalf = 0, m_CursorRow = -1;
  uint32_t m_bTabHover = 0;
  int32_t m_HoveredTab = -1;
  uint32_t m_bFormationHover = 0;
  int32_t m_HoveredFrame = -1;
  uint32_t m_bDragging = 0;
  int32_t m_DropTarget = -1;
  int32_t m_DragStartX = 0, m_DragStartY = 0;
  float m_IconStartX = 0, m_IconStartY = 0, m_IconStartZ = 0;
  uint32_t m_bHoverChanged = 0;
  // Tab marker slide.
  uint32_t m_bMarkerMoving = 0, m_MarkerStart = 0, m_MarkerDuration = 0;
  float m_MarkerFromX = 0, m_MarkerFromY = 0, m_MarkerToX = 0, m_MarkerToY = 0;
  // Category marker slide (y only: the marker keeps its column).
  uint32_t m_bCategoryMarkerMoving = 0, m_CategoryMarkerStart = 0, m_CategoryMarkerDuration = 0;
  float m_CategoryMarkerFromY = 0, m_CategoryMarkerToY = 0;
  // The open list.
  uint32_t m_ListEntries[256] = {};
  uint8_t m_RowEmblems[256] = {};
  uint32_t m_ListCount = 0;
  uint32_t m_CategoryCounts[kShipCategoryCount] = {};
  uint32_t m_CurrentCategory = 0;
  int32_t m_HoveredRow = -1;   // the ship list's last highlighted row
  uint32_t m_HoveredShip = 0;  // and its ship, renamed by main button 3

private:
  void LoadTextures();
  void BuildSprites();
  void BuildButtons();
  Sprite* AtlasSprite(uint32_t entry, float x, float y, float z);
  void SetAtlasLook(Sprite* sprite, uint32_t entry);
  void RunIntro();
  void RunMain();
  void MainInput();
  uint32_t HandleSlotDrag(const FleetInput& in);
  void ReadyButtons();
  void ApplyLooks();
  void StepTabMarker();
  void SwitchCategory(uint32_t next);
  void QueueUnitName();
  FleetInput ReadInput() const;
  void ShowGuidance();
  void OpenList();
  void OpenShipList(int32_t category);
  uint32_t RunList();
  void LiftPickedSlot(bool lift);
  void BuildPanelButtons();
  void PlacePanel(float y);
  void PanelReady();
  void ShowBadgeNotice();
  void ReleasePanelPicture();
  char* RenameRecordName() const;
  void ShowCategoryTabs(bool show);
  void StepCategoryTabs();
  void ShowClassPicture(bool show);

  GraphicsSystem* m_pGraph = nullptr;
  SceneBase* m_pScene = nullptr;
  GameData* m_pData = nullptr;
  plat::Texture* m_pAtlasTex = nullptr;
  SheetSize m_AtlasSize;
  Sprite* m_pSprite[kSpriteCount] = {};
  Button* m_pButton[kMainButtons] = {};
  SlideMenu* m_pSlideMenu = nullptr;
  ListWindow* m_pList = nullptr;
  plat::Device* m_pDevice = nullptr;
  Button* m_pPanelButton[kPanelButtons] = {};
  ShipStatusPanel* m_pStatus[kFleetSlots] = {};
  SoftKeyboard* m_pKeyboard = nullptr;
  SpriteSheet m_KeySheets[2] = {};
  SpriteSheet m_PanelPicture;  // a badge loaded in the panel, until decided
  plat::Texture* m_pClassTex[8] = {};  // "sig\\sig000.png".."sig007.png"
  bool m_bCategoryTabs = false;
  int32_t m_HoveredCategory = -1;
  int32_t m_HoveredClass = -1;
  uint32_t m_ShipListStep = 1;  // 1 input, 3 rename button busy, 5 renaming
  Button* m_pShipRename = nullptr;  // main button 3, beside the class picture
  float m_HighlightX = -1000, m_HighlightY = -1000;
  std::string m_ChosenPath;    // the host path; read and copied, never kept
  CheckedPicture m_Checked;
  float m_PanelY = -243;
};

FleetOrganizer* CreateFleetOrganizer(GraphicsSystem* graph, SceneBase* scene, GameData* data);
void DestroyFleetOrganizer(FleetOrganizer* organizer);
