// The 64-slot save and load panel. A scene owns it: the save scene, the
// ending and the map's side command make it in save mode, the title in
// load mode. It slides in a header and a back button, fans out the slot
// list, lets the player save, load or delete a slot behind yes/no
// questions, tells failures in a notice and, after a load, plays a short
// rising scroll of the story's invented glyphs before it closes.
//
// Owners: create, (ending: SetCompletedResult; save scene: the save-ended
// mark), Open; call FrameMove and Render every frame and forward the
// device phases; poll the open flag until 0, then read the outcome (load
// mode) and destroy the panel (or Reopen it later).
#pragma once
#include <cstdint>
#include <memory>

#include "panels/save_slot.h"
#include "scene/scene_base.h"

class Button;
class GraphicsSystem;
class ListWindow;
class Sprite;
struct SlideMenu;
namespace plat { class Device; }

constexpr uint32_t kGlyphSourceSize = 10796;  // bytes of the source used
constexpr uint32_t kGlyphLineGlyphs = 25;
constexpr uint32_t kGlyphLineCount = 52;

struct GlyphLine {
  char text[kGlyphLineGlyphs * 2 + 1];  // two-byte glyphs, NUL-terminated
  uint32_t scrolledOff;
};

// One line from source[size] at pos (kept for the next line). A lead byte
// becomes one of the 38 codes 0xF040..0xF065, any other byte a full-width
// space; CR LF ends the line early. Near the end of the source the reading
// starts again at 0; nothing past size (or the used 10,796 bytes) is read.
void ReadGlyphLine(const uint8_t* source, uint32_t size, uint32_t& pos, GlyphLine& line);

struct GlyphScroll {
  uint32_t active = 0;
  uint32_t startMs = 0;
  uint32_t quietFrames = 0;
  GlyphLine lines[kGlyphLineCount] = {};
};

using GlyphLineDraw = void (*)(void* context, const char* text, float y);

// 52 lines from pos; the scroll rises from y 600 at 600 pixels a second.
void StartGlyphScroll(GlyphScroll& scroll, const uint8_t* source, uint32_t size, uint32_t pos, uint32_t nowMs);
// Draws the visible lines (at most 26 are looked at) through draw; 1 while
// running, 0 two frames after the first frame that drew nothing.
uint32_t StepGlyphScroll(GlyphScroll& scroll, uint32_t nowMs, GlyphLineDraw draw, void* context);

// The action buttons by index; the action chosen is the button's index.
enum SaveLoadButton : int32_t {
  kSlotBack = 0,
  kSlotSave = 1,
  kSlotLoad = 2,
  kSlotDelete = 3,
  kSlotCancel = 4,
};

// Where Up and Down move the cursor among the action buttons from the
// hovered one (-1 none). The disabled delete of an empty slot is passed
// over; mode 0 saves, 1 loads.
int32_t SlotActionUp(int32_t hovered, uint32_t mode, bool slotUsed);
int32_t SlotActionDown(int32_t hovered, bool slotUsed);

// The slot remembered after a save: the centre of the visible rows (the
// upper of the two middle rows when their number is even), so the next
// opening shows the same rows.
int32_t RememberedSlotAfterSave(int32_t firstVisibleRow, int32_t visibleRows);

enum : uint32_t { kPanelSave = 0, kPanelLoad = 1 };
// What the panel did; after the close only 2 and 4 remain.
enum : uint32_t {
  kOutcomeNone = 0, kOutcomeSaved = 1, kOutcomeLoaded = 2, kOutcomeDeleted = 3, kOutcomeCompletedLoaded = 4,
};
enum : uint32_t { kPanelClosed = 33 };

class SaveLoadPanel {
public:
  static constexpr const char* kArchive = "data\\data.vlt";
  static constexpr const char* kPicture = "sys\\saveload.png";
  static constexpr const char* kGlyphSource = "sys\\RandomQel.dat";
  static constexpr uint32_t kTweenMs = 250;
  static constexpr uint32_t kDialogFade = 250;
  static constexpr uint32_t kScrollColour = 0xFF0000E1;
  enum SpriteIndex : uint32_t { kSaveHeader = 0, kSaveHeaderAlt = 1, kLoadHeader = 2, kLoadHeaderAlt = 3, kHighlight = 4 };

  SaveLoadPanel(GraphicsSystem* graph, uint32_t mode);
  ~SaveLoadPanel();
  SaveLoadPanel(const SaveLoadPanel&) = delete;
  SaveLoadPanel& operator=(const SaveLoadPanel&) = delete;

  // 1 and the open flag set when it was clear; 0 when already open.
  uint32_t Open();
  // 1 when closed (state 33, open flag clear): the next frames set up
  // again (a new list from the 64 files) and open.
  uint32_t Reopen();
  // From now on a save writes a completed record with this rank.
  void SetCompletedResult(int32_t rank) { m_CompletedResult = rank; }

  uint32_t FrameMove();
  uint32_t Render();
  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();

  // Makes only the missing pieces; 0x80004005 while one cannot be made.
  uint32_t Setup();
  // The action chosen for the selected slot, or -1 while choosing.
  int32_t ChooseSlotAction();

  uint32_t IsOpen() const { return m_bOpen; }
  uint32_t Outcome() const { return m_Outcome; }
  ListWindow* List() const { return m_pList; }
  Button* PanelButton(uint32_t i) const { return i < 5 ? m_pButton[i] : nullptr; }
  Sprite* PanelSprite(uint32_t i) const { return i < 5 ? m_pSprite[i] : nullptr; }
  const SaveSlotFiles& Files() const { return m_Files; }

  GraphicsSystem* m_pGraph = nullptr;
  uint32_t m_State = 0;
  uint32_t m_ActionState = 0;
  uint32_t m_Mode = kPanelSave;
  uint32_t m_bOpen = 0;
  uint32_t m_bTween = 0;
  uint32_t m_TweenStart = 0;
  uint32_t m_TweenDuration = 0;
  int32_t m_SelectedSlot = -1;
  int32_t m_SelectedRow = -1;
  int32_t m_Action = -1;
  uint32_t m_Outcome = kOutcomeNone;
  int32_t m_CompletedResult = -1;
  SpriteSheet m_Sheet;
  Sprite* m_pSprite[5] = {};
  Button* m_pButton[5] = {};
  ListWindow* m_pList = nullptr;
  SlideMenu* m_pSlide = nullptr;
  GlyphScroll m_Scroll;
  std::unique_ptr<uint8_t[]> m_pGlyphSource;
  uint32_t m_GlyphSize = 0;
  uint32_t m_GlyphPos = 0;
  // Record buffer, rows and file stamps in the panel's mode.
  SaveSlotFiles m_Files;

private:
  uint32_t MakeSprites();
  uint32_t MakeButtons();
  uint32_t MakeList();
  uint32_t LoadGlyphSource();
  uint32_t ChooseSlot();
  uint32_t OpenQuestion();
  void RefreshRow();
  void StartHighlight(uint32_t to);
  bool StepHighlight(uint32_t keyColour, bool hideAtEnd);
  void PutCursorOn(int32_t button);
  void FreeList();

  int32_t m_PreviousSlot = -1;
  uint32_t m_HighlightTo = 0xFFFFFFFF;
  uint32_t m_bRefreshRow = 0;
};

// Null when memory runs out (the owner asks again next frame).
SaveLoadPanel* CreateSaveLoadPanel(GraphicsSystem* graph, uint32_t mode);
// Frees everything and clears the save-ended mark; null allowed.
void DestroySaveLoadPanel(SaveLoadPanel* panel);
