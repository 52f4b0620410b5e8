// The scrolling list of picture rows from which the player picks one
// entry: items, save slots, clans, characters or ships. It fans out from a
// start row, scrolls by wheel, keys and two arrows, highlights the row
// under the cursor (the arrow keys move the cursor onto rows), and folds
// onto the picked row. The owner writes the marked fields to configure
// it, forwards the device phases, FrameMove and Render every frame and
// reads the pick or the cancel flag.
#pragma once
#include <cstdint>

#include "engine/input.h"
#include "engine/sprite.h"
#include "ui/list_rows.h"

class GraphicsSystem;
class Sprite;
namespace plat { class Device; class Texture; }

enum ListKind : uint32_t { kListItems = 0, kListSaves = 1, kListClans = 2, kListCharas = 3, kListShips = 4 };

constexpr uint32_t kListCells = 256;
constexpr uint32_t kListSlots = 64;
constexpr uint32_t kListMaxRows = 255;
constexpr uint32_t kListFrameSprites = 8;
constexpr uint32_t kListAnimMs = 400;
constexpr uint32_t kListFaceRecords = 62;
constexpr uint32_t kListPortraitRecords = 56;
constexpr uint8_t kNoUnitMark = 255;

enum : uint32_t {
  kListOpenStart = 0, kListOpening = 1, kListInput = 2, kListCloseStart = 3, kListClosing = 4, kListClosed = 5,
};

struct ListCell {
  uint32_t id = 0;
  uint32_t shown = 0;
  uint32_t enabled = 0;
  Sprite* sprite[kListSlots] = {};
  float x = 0, y = 0, z = 0;
};

class ListWindow {
public:
  ListWindow(GraphicsSystem* owner, uint32_t kind, const uint32_t* ids, uint32_t count);
  ~ListWindow();
  ListWindow(const ListWindow&) = delete;
  ListWindow& operator=(const ListWindow&) = delete;

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  uint32_t OpenAt(float x, float y, float z);
  // The rows fan out again from `row` (kept inside the list when they open).
  void FanFromRow(int32_t row) {
    m_State = kListOpenStart;
    m_StartRow = row;
  }
  uint32_t SetPosition(float x, float y, float z);
  uint32_t SetVisibleRows(uint32_t n);
  uint32_t SetActive(uint32_t flag);
  uint32_t PlaceRow(uint32_t row, float x, float y);
  uint32_t GetCursorPosition(float* x, float* y, float* z);
  uint32_t EnableRow(uint32_t row, uint32_t flag);
  uint32_t IsRowEnabled(uint32_t row) const;
  uint32_t GETNUMBER(int32_t* centre, int32_t wanted);

  // Kind-specific rows.
  uint32_t SetClanRow(ClanListRow record, uint32_t row);
  uint32_t SetSaveRowRecord(SlotInfo record, uint32_t row);
  uint32_t UpdateSaveRow(SlotInfo record, uint32_t row);
  uint32_t UpdateSaveRows(const SlotInfo* records, uint32_t n);
  uint32_t SetSaveRowTexts(SlotInfo record, uint32_t row);
  uint32_t RewriteSaveRows(uint32_t n);
  uint32_t SetRowEmblems(const uint8_t* marks);
  uint32_t ReloadShipPortrait(uint32_t row);

  // For owners and tests.
  uint32_t Kind() const { return m_Kind; }
  uint32_t Count() const { return m_Count; }
  const ListCell& Cell(uint32_t row) const { return m_Cell[row < kListCells ? row : 0]; }
  Sprite* FrameSprite(uint32_t i) const { return i < kListFrameSprites ? m_pFrame[i] : nullptr; }
  const SlotInfo* SaveRecord(uint32_t row) const { return m_pSlots && row < m_Count ? &m_pSlots[row] : nullptr; }
  const ClanListRow* ClanRecord(uint32_t row) const {
    return m_pClans && row < m_Count ? &m_pClans[row] : nullptr;
  }
  uint8_t UnitMark(uint32_t row) const { return m_pMarks && row < m_Count ? m_pMarks[row] : kNoUnitMark; }
  const int32_t* ListArea() const { return m_Area; }
  uint32_t OpenOffset() const { return m_OpenOffset; }

  GraphicsSystem* m_pOwner = nullptr;
  SpriteSheet m_Picture[3] = {};  // row background, highlight bar, disabled overlay
  SpriteSheet m_ItemIcons = {};
  SpriteSheet m_Emblems = {};
  SpriteSheet m_PlayerClan = {};
  SpriteSheet m_Face[kListFaceRecords] = {};
  SpriteSheet m_Portrait[kListPortraitRecords] = {};
  Sprite* m_pFrame[kListFrameSprites] = {};
  ListCell m_Cell[kListCells];
  uint32_t m_bActive = 0;
  uint32_t m_bCancel = 0;
  uint32_t m_bKeepOpen = 0;
  uint32_t m_bDimmer = 1;
  uint32_t m_RememberedSetting = 0;
  uint32_t m_Kind = 0;
  uint32_t m_Count = 0;
  int32_t m_FirstVisible = 0;
  int32_t m_FirstVisibleBeforeInput = 0;
  int32_t m_Visible = 0;
  uint32_t m_OpenOffset = 0;
  uint32_t m_OffsetMode = 0;
  int32_t m_Pick = -1;
  int32_t m_ChosenRow = -1;
  int32_t m_Highlighted = -1;
  float m_X = 0, m_Y = 0, m_Z = 0;
  SlotInfo* m_pSlots = nullptr;
  ClanListRow* m_pClans = nullptr;
  uint8_t* m_pMarks = nullptr;
  int32_t m_Area[4] = {};
  int32_t m_RgnNo = 0;
  int32_t m_RememberedHighlight = -1;
  uint32_t m_State = kListOpenStart;
  int32_t m_StartRow = 0;
  float m_RowHeight = 64, m_RowPitch = 65;
  uint32_t m_AnimStart = 0;
  uint32_t m_AnimDuration = kListAnimMs;
  uint32_t m_bAnimating = 0;
  uint32_t m_bUpEnabled = 1, m_bDownEnabled = 1, m_bLeftEnabled = 1, m_bRightEnabled = 1;

private:
  void LoadPicture(SpriteSheet& record, const char* member);
  void MakeFrameSprites();
  void UpdateListRect();
  bool IsMouseInList() const;
  void ShowFrameSprite(uint32_t i, uint32_t flag);
  void BeginOpen();
  bool AnimateFan(bool closing);
  void HandleInput();
  void HitTestRow(int32_t row);
  void WarpToRow();
  void CursorToRow(int32_t row);
  void BeginClose();
  uint32_t PaintRow(uint32_t row, uint32_t shown);
  uint32_t StepSprites();

  // Row contents, by kind.
  void BuildRows();
  void MakeRowRecords();
  uint32_t BuildItemRows();
  uint32_t BuildSaveRows();
  uint32_t BuildClanRows();
  uint32_t BuildCharaRows();
  uint32_t BuildShipRows();
  uint32_t DrawItemRow(uint32_t row, uint32_t shown);
  uint32_t DrawSaveRow(uint32_t row, uint32_t shown);
  uint32_t DrawClanRow(uint32_t row, uint32_t shown);
  uint32_t DrawCharaRow(uint32_t row, uint32_t shown);
  uint32_t DrawShipRow(uint32_t row, uint32_t shown);
  void MakeEmblemSprite(uint32_t row);
  void MakeCharaLooks(uint32_t row, bool partnerToo);
  void PaintUnitMark(uint32_t row);
  void LoadFaceRecord(uint32_t chara);
  void ReleaseOwnTextures();
};

// The new list, hidden and inactive; null when memory runs out or for a
// kind above 4.
ListWindow* CreateListWindow(GraphicsSystem* owner, uint32_t kind, const uint32_t* ids, uint32_t count);
void DestroyListWindow(ListWindow* list);
