/*
 * Lets the player pick a save slot and then save to it, load it or delete it, driven by a state
 * number that FrameMove advances by at most one step per call. Setup builds the sprites, buttons,
 * list and glyph text, and Open releases the waiting machine. ChooseSlot and OpenQuestion return
 * the next state, while ChooseSlotAction returns the chosen button. File work goes through
 * m_Files, and RefreshRow carries its result to the list. A successful load folds the list and
 * runs a glyph scroll before the panel closes. A closed panel starts again through Reopen.
 */
#include "panels/save_load_panel.h"

#include <cstring>
#include <new>

#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "engine/vlt.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/sjis.h"
#include "scene/confirm_dialog.h"
#include "scene/frontend_flags.h"
#include "scene/story_target.h"
#include "ui/button.h"
#include "ui/list_window.h"
#include "ui/slide_panel.h"
#include "ui/system_menu.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

// Turns source bytes into one line of two-byte glyphs and leaves pos at the start of the next
// line. Letters are not kept: a double-byte character becomes one of 38 codes from F040 to F065,
// and any other byte becomes the full-width space 8140. A null source gives an empty line.
void ReadGlyphLine(const uint8_t* source, uint32_t size, uint32_t& pos, GlyphLine& line) {
  std::memset(&line, 0, sizeof(line));
  const uint32_t limit = source ? (size < kGlyphSourceSize ? size : kGlyphSourceSize) : 0;
  // Restarts at the beginning when a full line of double-byte characters might not fit in what is
  // left. This also brings a start position beyond a short source back into range.
  if (pos + 2 * kGlyphLineGlyphs >= limit) pos = 0;
  uint32_t out = 0;
  for (uint32_t glyphs = 0; glyphs < kGlyphLineGlyphs && pos < limit; ++glyphs) {
    const uint8_t c = source[pos];
    // A line break ends the line early and both its bytes are consumed. If the line filled up just
    // before the break, the next call meets it first and returns an empty line.
    if (c == '\r' && pos + 1 < limit && source[pos + 1] == '\n') {
      pos += 2;
      break;
    }
    if (plat::IsSjisLead(c) && pos + 1 < limit) {
      line.text[out++] = char(0xF0);
      // The trail byte picks the glyph: 0x41 is 65, 65 % 38 is 27, and 0x40 + 27 gives 0x5B.
      line.text[out++] = char(0x40 + source[pos + 1] % 38);
      pos += 2;
    } else {
      line.text[out++] = char(0x81);
      line.text[out++] = char(0x40);
      pos += 1;
    }
  }
}

// pos is a local copy that each ReadGlyphLine call moves on, so the lines hold consecutive text.
// Clearing quietFrames lets the same scroll be started again.
void StartGlyphScroll(GlyphScroll& scroll, const uint8_t* source, uint32_t size, uint32_t pos, uint32_t nowMs) {
  for (GlyphLine& line : scroll.lines) ReadGlyphLine(source, size, pos, line);
  scroll.active = 1;
  scroll.startMs = nowMs;
  scroll.quietFrames = 0;
}

// Returns 1 while the scroll runs and 0 once it has ended. Positions come from the elapsed time,
// not from a frame count, so the speed does not depend on the frame rate.
uint32_t StepGlyphScroll(GlyphScroll& scroll, uint32_t nowMs, GlyphLineDraw draw, void* context) {
  if (!scroll.active) return 0;
  const float y0 = 600.0f + (0.0f - 600.0f) * float(nowMs - scroll.startMs) / 1000.0f;
  uint32_t counted = 0, drawn = 0;
  for (uint32_t i = 0; i < kGlyphLineCount && counted < 26; ++i) {
    GlyphLine& line = scroll.lines[i];
    const float y = y0 + 24.0f * float(i);
    if (y <= -12.0f) {
      // The mark stays set until the lines are read again, so a line that has left the top is not
      // drawn again.
      line.scrolledOff = 1;
    } else if (y <= 600.0f) {
      ++counted;
      if (!line.scrolledOff) {
        if (draw) draw(context, line.text, y);
        ++drawn;
      }
    }
  }
  if (drawn) {
    scroll.quietFrames = 0;
    return 1;
  }
  // Two frames without a drawn line are tolerated; the third in a row ends the scroll.
  if (++scroll.quietFrames <= 2) return 1;
  scroll.active = 0;
  return 0;
}

// Gives the button the Up key moves to. Save and Load share one place on screen, so everything
// above Delete leads to the one that fits the mode. From Cancel on an unused slot, Delete is
// skipped because it is disabled.
int32_t SlotActionUp(int32_t hovered, uint32_t mode, bool slotUsed) {
  const int32_t action = mode == 0 ? kSlotSave : kSlotLoad;
  const int32_t target = hovered - 1;
  if (target < kSlotDelete) return action;
  if (target == kSlotDelete && !slotUsed) return action;
  return target;
}

// The Down counterpart: Back, Save and Load lead to Delete, or to Cancel when the slot is unused.
// Cancel stays on itself, and a hovered value of -1 also leads to Cancel.
int32_t SlotActionDown(int32_t hovered, bool slotUsed) {
  int32_t target = hovered + 1;
  if (target > kSlotCancel) target = kSlotCancel;
  if (target == kSlotSave || target == kSlotLoad) target = kSlotDelete;
  if ((target == kSlotDelete && !slotUsed) || target <= kSlotBack) target = kSlotCancel;
  return target;
}

// Returns the middle visible row, the upper of the two middle ones for an even count: first row 10
// gives 12 for both 5 and 6 visible rows.
int32_t RememberedSlotAfterSave(int32_t firstVisibleRow, int32_t visibleRows) {
  return firstVisibleRow + visibleRows / 2 - (visibleRows % 2 == 0 ? 1 : 0);
}

// ---- The panel ----

namespace {

constexpr uint32_t kFail = 0x80004005;
// Clear is white with zero alpha, so a fade between the two changes the alpha alone and the
// highlight keeps its tint.
constexpr uint32_t kClear = 0x00FFFFFF, kWhite = 0xFFFFFFFF;
constexpr uint32_t kSeChoose = 1, kSeRefuse = 2, kScrollChannel = 3;
constexpr float kListX = 526, kListY = 251, kListZ = 0.46f;
constexpr float kActionX = 147;

struct PartRect {
  float w, h, x, y;
};
struct SpritePart {
  PartRect rect;
  float x, y, z;
};
// The order must match the sprite indices used with m_pSprite. The four headers start at x -127,
// their own width left of zero; the last entry is the highlight.
constexpr SpritePart kSprites[5] = {
    {{127, 94, 300, 111}, -127, 0, 0.41f},  {{127, 94, 300, 205}, -127, 0, 0.41f},
    {{127, 94, 300, 299}, -127, 0, 0.41f},  {{127, 94, 300, 393}, -127, 0, 0.41f},
    {{190, 111, 300, 0}, 68, 25, 0.46f},
};
struct ButtonPart {
  float w, h;
  float lookX[2][3], lookY[2][3];  // group, look
  float x, y, z;
};
// The order must match the slot button indices. Save and Load have the same position because one
// of them is shown at a time. Delete and Cancel sit 37 and 74 below, the same offsets FrameMove
// uses when it moves the group to the picked row.
constexpr ButtonPart kButtons[5] = {
    {98, 37, {{0, 0, 0}, {98, 98, 98}}, {{360, 397, 434}, {360, 397, 434}}, 49, 61, 0.411f},
    {150, 30, {{0, 0, 0}, {0, 0, 0}}, {{0, 30, 60}, {90, 120, 150}}, 147, 44, 0.461f},
    {150, 30, {{150, 150, 150}, {150, 150, 150}}, {{180, 210, 240}, {270, 300, 330}}, 147, 44, 0.4611f},
    {150, 30, {{0, 0, 0}, {0, 0, 0}}, {{180, 210, 240}, {270, 300, 330}}, 147, 81, 0.461f},
    {150, 30, {{150, 150, 150}, {150, 150, 150}}, {{0, 30, 60}, {90, 120, 150}}, 147, 118, 0.461f},
};

bool Pressed(uint8_t key) { return NQ_GetKey(key, kInputPressed); }

SystemMenu* Menu() {
  SceneBase* scene = GlueScene();
  return scene ? scene->GetSystemMenu() : nullptr;
}
ConfirmDialog* Dialog() {
  SceneBase* scene = GlueScene();
  return scene ? scene->m_pConfirm : nullptr;
}
GameData* LiveData() {
  SceneBase* scene = GlueScene();
  return scene ? scene->m_pGameData : nullptr;
}

void QueueGlyphLine(void*, const char* text, float y) {
  UiQueueText(2, SaveLoadPanel::kScrollColour, text, 100, y, 0.9f);
}

void ShowSprite(Sprite* s, uint32_t show) {
  if (s && s->IsShown() != show) s->Show(show);
}

}  // namespace

SaveLoadPanel* CreateSaveLoadPanel(GraphicsSystem* graph, uint32_t mode) {
  try {
    // The nothrow form covers the panel's own memory; an allocation that throws inside the
    // constructor still comes through, hence the catch.
    return new (std::nothrow) SaveLoadPanel(graph, mode);
  } catch (const std::bad_alloc&) {
    return nullptr;  // the record buffer could not be had
  }
}

void DestroySaveLoadPanel(SaveLoadPanel* panel) {
  delete panel;
  ClearSaveEndedMark();
}

// Any mode other than kPanelLoad is treated as saving. The seed set here feeds the random start of
// the glyph scroll.
SaveLoadPanel::SaveLoadPanel(GraphicsSystem* graph, uint32_t mode)
    : m_pGraph(graph), m_Mode(mode == kPanelLoad ? kPanelLoad : kPanelSave), m_Files(mode == kPanelLoad) {
  plat::Srand(plat::ClockMs());
}

SaveLoadPanel::~SaveLoadPanel() {
  // The slide menu was built from these sprites and buttons, so it goes first, and the sheet
  // texture is released after the parts that show it.
  delete m_pSlide;
  m_pSlide = nullptr;
  FreeList();
  for (Button*& b : m_pButton) {
    DestroyButton(b);
    b = nullptr;
  }
  for (Sprite*& s : m_pSprite) {
    delete s;
    s = nullptr;
  }
  if (m_Sheet.pTexture) NQ_ReleaseTexture(m_Sheet.pTexture);
  m_Sheet.pTexture = nullptr;
}

void SaveLoadPanel::FreeList() {
  DestroyListWindow(m_pList);
  m_pList = nullptr;
}

// Sets the flag that state 1 waits for; Setup may already have run by then. After a close the
// state stays at kPanelClosed, where a set flag triggers the closing work, so a closed panel needs
// Reopen instead.
uint32_t SaveLoadPanel::Open() {
  if (m_bOpen) return 0;
  m_bOpen = 1;
  // An outcome belongs to one opening.
  m_Outcome = kOutcomeNone;
  return 1;
}

uint32_t SaveLoadPanel::Reopen() {
  // The flag must be clear as well as the state closed, which means that the closing work has run.
  // State 0 then calls Setup again, which rebuilds the freed list and keeps the parts that still
  // exist.
  if (m_State != kPanelClosed || m_bOpen) return 0;
  m_State = 0;
  m_bOpen = 1;
  m_Outcome = kOutcomeNone;
  return 1;
}

// ---- Set-up ----

uint32_t SaveLoadPanel::MakeSprites() {
  for (uint32_t i = 0; i < 5; ++i) {
    // Parts that already exist are skipped, so a Setup that failed halfway continues from there on
    // the next frame.
    if (m_pSprite[i]) continue;
    const SpritePart& p = kSprites[i];
    auto* s = new (std::nothrow) Sprite(m_pGraph, p.rect.w, p.rect.h, 0, 0);
    if (!s) return kFail;
    if (!s->GetQuad()) {
      delete s;
      return kFail;
    }
    Point2 uv[4];
    RectCorners(m_Sheet.size, UiRect{p.rect.w, p.rect.h, p.rect.x, p.rect.y}, uv);
    s->SetTexture(m_Sheet.pTexture);
    s->SetUV(uv[0].x, uv[0].y, uv[1].x, uv[1].y, uv[2].x, uv[2].y, uv[3].x, uv[3].y);
    s->SetPosition(p.x, p.y, p.z);
    s->SetColour(kWhite);
    s->Show(0);
    m_pSprite[i] = s;
  }
  return 0;
}

uint32_t SaveLoadPanel::MakeButtons() {
  for (uint32_t i = 0; i < 5; ++i) {
    if (m_pButton[i]) continue;
    const ButtonPart& p = kButtons[i];
    SpriteFrame looks[2][3];
    for (uint32_t g = 0; g < 2; ++g)
      for (uint32_t k = 0; k < 3; ++k) {
        looks[g][k].pTexture = m_Sheet.pTexture;
        RectCorners(m_Sheet.size, UiRect{p.w, p.h, p.lookX[g][k], p.lookY[g][k]}, looks[g][k].uv);
      }
    Button* b = CreateButtonWithLooks(m_pGraph, looks, p.x, p.y, p.z, p.w, p.h);
    if (!b) return kFail;
    b->Show(0);
    // Buttons start hidden and inert; the states that need them show them and make them ready.
    b->m_State = kButtonInert;
    m_pButton[i] = b;
  }
  return 0;
}

uint32_t SaveLoadPanel::MakeList() {
  if (m_pList) return 0;
  // Every slot is read before the list is built, because UpdateSaveRows takes its rows from the
  // infos prepared here.
  for (uint32_t slot = 0; slot < kSaveSlotCount; ++slot) {
    (void)m_Files.ReadSaveSlot(slot);  // a slot that cannot be read shows empty
    m_Files.BuildSlotInfo(slot);
  }
  uint32_t ids[kSaveSlotCount];
  for (uint32_t& id : ids) id = 0xFFFFFFFFu;
  ListWindow* list = CreateListWindow(m_pGraph, kListSaves, ids, kSaveSlotCount);
  if (!list) return kFail;
  if (list->UpdateSaveRows(m_Files.Infos(), kSaveSlotCount) != 0) {
    DestroyListWindow(list);
    return kFail;
  }
  list->m_bKeepOpen = 1;
  list->m_bDimmer = 0;
  list->m_bLeftEnabled = 0;
  // Stored after the rows are filled, so the test at the top of the method cannot mistake a
  // half-made list for a finished one.
  m_pList = list;
  return 0;
}

uint32_t SaveLoadPanel::LoadGlyphSource() {
  if (m_pGlyphSource) return 0;
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  VltHandle* h = VLT_Load(kArchive, kGlyphSource, &size, &bytes, nullptr);
  if (!h) return kFail;
  // The member's own size bounds every read of it.
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size ? size : 1]);
  if (copy && size && bytes) std::memcpy(copy.get(), bytes, size);
  VLT_Free(h);
  if (!copy) return kFail;
  m_pGlyphSource = std::move(copy);
  m_GlyphSize = bytes ? size : 0;
  return 0;
}

// Can be called repeatedly: state 0 tries again each frame until it returns 0, and finished steps
// are passed over.
uint32_t SaveLoadPanel::Setup() {
  if (!m_pGraph) return kFail;
  if (!m_Sheet.pTexture) {
    m_Sheet.pTexture = EntryTexture(kPicture, kArchive);
    if (!m_Sheet.pTexture) return kFail;
    PictureSize size;
    if (GetPngSize(kArchive, kPicture, &size.width, &size.height, &size.texWidth, &size.texHeight) != 0) {
      // The texture pointer alone marks the sheet as ready, so it is dropped when the size cannot
      // be read. Otherwise the next attempt would go on without a size.
      NQ_ReleaseTexture(m_Sheet.pTexture);
      m_Sheet.pTexture = nullptr;
      return kFail;
    }
    m_Sheet.size = size;
  }
  if (MakeSprites() != 0 || MakeButtons() != 0 || MakeList() != 0 || LoadGlyphSource() != 0) return kFail;
  m_SelectedSlot = GetLastSaveSlot();
  return 0;
}

// ---- Helpers ----

void SaveLoadPanel::PutCursorOn(int32_t button) {
  if (button < 0 || button >= 5 || !m_pButton[button]) return;
  NQ_SetMousePos(int32_t(m_pButton[button]->m_X), int32_t(m_pButton[button]->m_Y), 1);
}

void SaveLoadPanel::StartHighlight(uint32_t to) {
  m_bTween = 1;
  m_TweenStart = plat::ClockMs();
  m_TweenDuration = kTweenMs;
  m_HighlightTo = to;
}

// True once the tween has ended; a decision key ends it with the key colour.
// Only the alpha moves: the highlight fades between clear and opaque white.
bool SaveLoadPanel::StepHighlight(uint32_t keyColour, bool hideAtEnd) {
  // With no fade running the answer is true, so a waiting state moves on.
  if (!m_bTween) return true;
  Sprite* h = m_pSprite[kHighlight];
  const uint32_t elapsed = plat::ClockMs() - m_TweenStart;
  const bool key = IsDecisionKey() != 0;
  if (key || elapsed > m_TweenDuration) {
    if (h) {
      h->SetColour(key ? keyColour : m_HighlightTo);
      if (hideAtEnd) h->Show(0);
    }
    m_bTween = 0;
    return true;
  }
  if (h) {
    // The start alpha is the opposite end of the target. The two branches keep the unsigned
    // difference from going below zero: halfway through, a fade to 0xFF gives 127 and a fade to 0
    // gives 128.
    const uint32_t to = m_HighlightTo >> 24, from = to ? 0 : 0xFF;
    const uint32_t a = to >= from ? from + (to - from) * elapsed / m_TweenDuration
                                  : from - (from - to) * elapsed / m_TweenDuration;
    h->SetColour((a << 24) | (m_HighlightTo & 0x00FFFFFF));
  }
  return false;
}

void SaveLoadPanel::RefreshRow() {
  // The request stays pending while the selected slot is out of range; otherwise it is cleared and
  // served once.
  if (!m_bRefreshRow || m_SelectedSlot < 0 || m_SelectedSlot >= int32_t(kSaveSlotCount)) return;
  m_bRefreshRow = 0;
  const uint32_t slot = uint32_t(m_SelectedSlot);
  m_Files.BuildSlotInfo(slot);
  if (m_pList) m_pList->UpdateSaveRow(m_Files.Info(slot), slot);
}

// ---- Slot choice ----

uint32_t SaveLoadPanel::ChooseSlot() {
  // Returns the next state: 7 to keep waiting, 8 for the Back button, 9 for a picked slot and 27
  // for Escape. The list must exist, which holds from state 6 on.
  ListWindow& list = *m_pList;
  if (list.m_Pick != -1) {
    const int32_t pick = list.m_Pick;
    m_PreviousSlot = m_SelectedSlot;
    m_SelectedSlot = pick;
    // An empty slot cannot be loaded. The pick is cleared and the earlier selection restored, so
    // the list simply stays in use.
    if (m_Mode == kPanelLoad && !m_Files.Info(uint32_t(pick)).used) {
      UiPlaySE(kSeRefuse);
      list.m_Pick = -1;
      m_SelectedSlot = m_PreviousSlot;
      return 7;
    }
    UiPlaySE(kSeChoose);
    // State 9 places the highlight and the action buttons by this row, counted from the top
    // visible one and not from the first slot.
    m_SelectedRow = list.m_Highlighted - list.m_FirstVisible;
    // The highlight left the row when the pick came by key; the row picked is what counts.
    if (list.m_Highlighted < 0) m_SelectedRow = pick - list.m_FirstVisible;
    // The list rests while the action buttons are up; state 23 wakes it again.
    list.m_bActive = 0;
    if (m_pButton[kSlotBack]) m_pButton[kSlotBack]->m_State = kButtonInert;
    return 9;
  }
  if (Pressed(dik::kEscape)) {
    DeactivateButtons(m_pButton, 5, -1);
    return 27;
  }
  if (Pressed(dik::kLeft)) PutCursorOn(kSlotBack);
  // A count of 1 limits the test to the Back button.
  if (FindClickedButton(m_pButton, 1) == kSlotBack) return 8;
  return 7;
}

// Returns -1 until the choice is complete, then the chosen button. m_ActionState 0 shows the
// buttons, 1 waits for input, 2 lets the clicked button finish its press, and any other value
// reports the result.
int32_t SaveLoadPanel::ChooseSlotAction() {
  const bool used =
      m_SelectedSlot >= 0 && m_SelectedSlot < int32_t(kSaveSlotCount) && m_Files.Info(uint32_t(m_SelectedSlot)).used;
  const int32_t mine = m_Mode == kPanelSave ? kSlotSave : kSlotLoad;
  const int32_t other = m_Mode == kPanelSave ? kSlotLoad : kSlotSave;
  switch (m_ActionState) {
    case 0:
      if (Button* b = m_pButton[mine]) {
        b->Show(1);
        b->m_State = kButtonReady;
      }
      if (Button* b = m_pButton[other]) {
        b->Show(0);
        b->m_State = kButtonInert;
      }
      // Delete remains visible for an empty slot but is disabled.
      if (Button* b = m_pButton[kSlotDelete]) b->m_bEnabled = used ? 1 : 0;
      for (int32_t i : {int32_t(kSlotDelete), int32_t(kSlotCancel)})
        if (Button* b = m_pButton[i]) {
          b->Show(1);
          b->m_State = kButtonReady;
        }
      m_ActionState = 1;
      break;
    case 1: {
      const int32_t clicked = FindClickedButton(m_pButton, 5);
      if (clicked >= 0) {
        DeactivateButtons(m_pButton, 5, clicked);
        m_Action = clicked;
        m_ActionState = 2;
        break;
      }
      const int32_t hovered = FindHoveredButton(m_pButton, 5);
      if (Pressed(dik::kUp)) PutCursorOn(SlotActionUp(hovered, m_Mode, used));
      else if (Pressed(dik::kDown)) PutCursorOn(SlotActionDown(hovered, used));
      if (Pressed(dik::kEscape) || NQ_GetMouseButton(1, kInputPressed)) {
        // Leaving by key or mouse button has no press to wait for, so it skips step 2.
        m_Action = kSlotCancel;
        DeactivateButtons(m_pButton, 5, -1);
        m_ActionState = 3;
      }
      break;
    }
    case 2:
      if (m_Action < 0 || m_Action >= 5 || !m_pButton[m_Action] || !m_pButton[m_Action]->m_bBusy) m_ActionState = 3;
      break;
    default:
      // Back to 0 so that the buttons are set up afresh when a refused question returns to state
      // 11.
      m_ActionState = 0;
      return m_Action;
  }
  return -1;
}

// ---- Questions and notices ----

uint32_t SaveLoadPanel::OpenQuestion() {
  // Returns the next state. Saving to an empty slot goes straight to the write in 14, Cancel goes
  // to 21, an opened question to 13, and 12 means asking again next frame. The selected slot must
  // be valid here.
  const bool used = m_Files.Info(uint32_t(m_SelectedSlot)).used != 0;
  if (m_Action == kSlotSave && !used) return 14;
  if (m_Action < kSlotSave || m_Action > kSlotDelete) return 21;
  ConfirmDialog* dialog = Dialog();
  if (!dialog) return 12;
  bool refuseFirst = false;
  uint32_t opened = 0;
  switch (m_Action) {
    case kSlotSave:
      if (!used) return 14;
      opened = dialog->Open3(kDialogYesNoAlt, 0, plat::SJ("記録の上書きを行います。"), plat::SJ("よろしいですか？"), "",
                             kDialogFade);
      // Overwriting and deleting destroy a record, so their question starts on the refusing
      // answer; loading leaves the slot's file alone and does not.
      refuseFirst = true;
      break;
    case kSlotLoad:
      opened = dialog->Open3(kDialogYesNoAlt, 0, plat::SJ("この記録を読込みます。"), plat::SJ("よろしいですか？"), "",
                             kDialogFade);
      break;
    case kSlotDelete:
      opened = dialog->Open3(kDialogYesNoAlt, 0, plat::SJ("この記録を削除します。"),
                             plat::SJ("削除した記録は、回復できません。"), plat::SJ("よろしいですか？"), kDialogFade);
      refuseFirst = true;
      break;
    default:
      return 21;
  }
  if (!opened) return 12;  // the dialog is busy: again next frame
  if (refuseFirst) dialog->m_bCursorOnRefuse = 1;
  return 13;
}

// ---- The machine ----

uint32_t SaveLoadPanel::FrameMove() {
  ConfirmDialog* dialog = Dialog();
  // One case runs per call, and the sprites, buttons and list are stepped afterwards, so they see
  // its changes in the same frame.
  switch (m_State) {
    case 0:
      if (Setup() == 0) {
        SystemMenu* menu = Menu();
        // The system menu must agree to be shut out before the panel goes on; the closed state
        // allows it again.
        if (!menu || menu->Allow(0)) m_State = 1;
      }
      break;
    case 1:
      if (m_bOpen) m_State = 2;
      break;
    case 2:
      m_State = 4;
      break;
    case 4:
      // Built once and kept, so a reopened panel uses the same slide menu. If it cannot be made,
      // the state stays here and tries again.
      if (!m_pSlide) {
        const bool save = m_Mode == kPanelSave;
        const SlideMenuDesc desc = SlideMenuOf(m_pSprite[save ? kSaveHeader : kLoadHeader],
                                               m_pSprite[save ? kSaveHeaderAlt : kLoadHeaderAlt], {m_pButton[kSlotBack]});
        m_pSlide = CreateSlideMenu(&desc, 0.41f);
        if (!m_pSlide) break;
      }
      if (ToggleSlideMenu(m_pSlide, 0)) m_State = 5;
      break;
    case 5:
      if (!AnimateSlideMenu(m_pSlide, 0)) m_State = 6;
      break;
    case 6:
      // The starting row is given to the list before it opens.
      if (m_SelectedSlot >= 0 && m_SelectedSlot < int32_t(kSaveSlotCount)) m_pList->FanFromRow(m_SelectedSlot);
      m_pList->OpenAt(kListX, kListY, kListZ);
      m_pList->m_bDimmer = 1;
      m_pList->SetActive(1);
      if (m_pButton[kSlotBack]) m_pButton[kSlotBack]->m_State = kButtonReady;
      m_State = 7;
      break;
    case 7:
      m_State = ChooseSlot();
      break;
    case 8:
      if (!m_pButton[kSlotBack] || !m_pButton[kSlotBack]->m_bBusy) m_State = 27;
      break;
    case 9: {
      // Rows are 84 apart. Row 2 puts the highlight at 193, Save or Load at 212, Delete at 249 and
      // Cancel at 286.
      const float y = float(m_SelectedRow) * 84 + 25;
      if (Sprite* h = m_pSprite[kHighlight]) {
        h->SetColour(kClear);
        h->SetPosition(68, y, 0.46f);
        h->Show(1);
      }
      StartHighlight(kWhite);
      const float y1 = float(m_SelectedRow) * 84 + 44;
      for (int32_t i : {int32_t(kSlotSave), int32_t(kSlotLoad)})
        if (m_pButton[i]) m_pButton[i]->MoveTo(kActionX, y1, 0);
      if (m_pButton[kSlotDelete]) m_pButton[kSlotDelete]->MoveTo(kActionX, y1 + 37, 0);
      if (m_pButton[kSlotCancel]) m_pButton[kSlotCancel]->MoveTo(kActionX, y1 + 74, 0);
      m_State = 10;
      break;
    }
    case 10:
      if (StepHighlight(kWhite, false)) m_State = 11;
      break;
    case 11: {
      const int32_t action = ChooseSlotAction();
      if (action >= 0) {
        m_Action = action;
        m_State = 12;
      }
      break;
    }
    case 12:
      m_State = OpenQuestion();
      break;
    case 13: {
      int32_t answer = -1;
      if (!dialog) {
        m_State = 11;
        break;
      }
      // A nonzero result means that the question is still open. Escape cancels it, and the answer
      // is then collected on a later frame.
      if (dialog->GetResult(&answer)) {
        if (Pressed(dik::kEscape)) dialog->Cancel(kDialogFade);
        break;
      }
      // Answer 0 is consent; anything else goes back to the action buttons with the slot still
      // selected.
      if (answer != 0) m_State = 11;
      else if (m_Action == kSlotSave) m_State = 14;
      else if (m_Action == kSlotLoad) m_State = 17;
      else m_State = 20;
      break;
    }
    case 14: {
      const uint32_t slot = uint32_t(m_SelectedSlot);
      GameData* live = LiveData();
      uint32_t hr = kFail;
      // Without live game data hr keeps its failure value and the failure notice follows. A
      // completed result other than -1 is stored with the record as a finished campaign.
      if (live)
        hr = m_CompletedResult != -1 ? m_Files.WriteSaveSlot(slot, m_CompletedResult, 1, 0, *live)
                                     : m_Files.WriteSaveSlot(slot, -1, 0, 0, *live);
      m_Outcome = kOutcomeSaved;
      if (hr == 0) {
        m_bRefreshRow = 1;
        // The middle row of the list is remembered, not the slot just written, so a later opening
        // fans out from the part of the list in view.
        if (m_pList) SetLastSaveSlot(RememberedSlotAfterSave(m_pList->m_FirstVisible, m_pList->m_Visible));
        m_State = 21;
      } else {
        m_State = 15;
      }
      break;
    }
    case 15:
      // The state holds until the notice has opened; with no dialog at all it moves on without
      // one.
      if (!dialog || dialog->Open3(kDialogOk, 0, plat::SJ("記録の保存に失敗しました！"),
                                   plat::SJ("記録は保存されていません。"),
                                   plat::SJ("もう一度、保存を試みて下さい。"), kDialogFade))
        m_State = 16;
      break;
    case 16:
      if (dialog && dialog->GetResult(nullptr)) break;
      // The write went to a temporary file, so the slot's old file is
      // intact: the row shows what the file holds, not an empty slot.
      (void)m_Files.ReadSaveSlot(uint32_t(m_SelectedSlot));
      m_bRefreshRow = 1;
      m_State = 21;
      break;
    case 17: {
      const uint32_t slot = uint32_t(m_SelectedSlot);
      GameData* live = LiveData();
      // The order matters: the live data is touched only after the slot has been read
      // successfully.
      if (live && m_Files.ReadSaveSlot(slot) == 0 && m_Files.ApplyLoadedRecord(slot, *live) == 0) {
        m_Outcome = m_Files.Record().complete ? kOutcomeCompletedLoaded : kOutcomeLoaded;
        m_State = 21;
      } else {
        m_State = 18;
      }
      break;
    }
    case 18:
      if (!dialog || dialog->Open3(kDialogOk, 0, plat::SJ("記録の読込みに失敗しました！"),
                                   plat::SJ("記録が破損している可能性があります。"), "", kDialogFade))
        m_State = 19;
      break;
    case 19:
      if (dialog && dialog->GetResult(nullptr)) break;
      // The list row follows the file as it is now.
      m_bRefreshRow = 1;
      RefreshRow();
      // Returns to the action buttons and not to the fade-out, so the row is refreshed here
      // instead of in state 23.
      m_State = 11;
      break;
    case 20: {
      const uint32_t slot = uint32_t(m_SelectedSlot);
      GameData* live = LiveData();
      // The same write call deletes the slot when its fourth argument is 1.
      const uint32_t hr = live ? m_Files.WriteSaveSlot(slot, -1, 0, 1, *live) : kFail;
      // The row shows the file as it stands: a failed delete keeps the record.
      (void)m_Files.ReadSaveSlot(slot);
      m_bRefreshRow = 1;
      if (hr == 0) m_Outcome = kOutcomeDeleted;
      m_State = 21;
      break;
    }
    case 21:
      for (int32_t i = kSlotSave; i <= kSlotCancel; ++i)
        if (m_pButton[i]) {
          m_pButton[i]->Show(0);
          m_pButton[i]->m_State = kButtonInert;
        }
      // Cancel removes the highlight at once, while the other actions let it fade, which state 22
      // waits for.
      if (m_Action == kSlotCancel) {
        if (Sprite* h = m_pSprite[kHighlight]) {
          h->SetColour(kClear);
          h->Show(0);
        }
        m_bTween = 0;
      } else {
        StartHighlight(kClear);
      }
      m_State = 22;
      break;
    case 22:
      if (StepHighlight(kClear, true)) m_State = 23;
      break;
    case 23:
      RefreshRow();
      // Saved and deleted are dropped as the list comes back into use; the two load outcomes stay
      // set until the next Open or Reopen.
      if (m_Outcome == kOutcomeSaved || m_Outcome == kOutcomeDeleted) m_Outcome = kOutcomeNone;
      // Without this, state 7 would take the old pick again on its first frame.
      m_pList->m_Pick = -1;
      m_pList->m_bActive = 1;
      if (m_Outcome == kOutcomeLoaded || m_Outcome == kOutcomeCompletedLoaded) {
        int32_t centre = 0;
        m_pList->GETNUMBER(&centre, m_SelectedSlot);
        m_pList->m_bDimmer = 0;
        if (m_pButton[kSlotBack]) m_pButton[kSlotBack]->m_State = kButtonInert;
        m_State = 24;
      } else {
        if (m_pButton[kSlotBack]) m_pButton[kSlotBack]->m_State = kButtonReady;
        m_State = 7;
      }
      break;
    case 24:
      // The fold starts in the list's step of this frame at the earliest.
      if (m_pList && m_pList->m_State >= kListClosing && !m_pList->m_bAnimating) {
        FreeList();
        m_State = 25;
      } else if (!m_pList) {
        m_State = 25;
      }
      break;
    case 25:
      // The random start may lie beyond the real text; ReadGlyphLine then starts from the
      // beginning.
      StartGlyphScroll(m_Scroll, m_pGlyphSource.get(), m_GlyphSize, uint32_t(plat::Rand()) % kGlyphSourceSize,
                       plat::ClockMs());
      m_State = 26;
      break;
    case 26:
      if (!StepGlyphScroll(m_Scroll, plat::ClockMs(), QueueGlyphLine, nullptr)) {
        if (SceneBase* scene = GlueScene()) scene->Sound().StopSE(kScrollChannel, 0);
        m_State = 27;
      }
      break;
    case 27:
      // After a load the list is already gone, freed in state 24. Otherwise it is folded here, and
      // state 30 waits for that.
      if (m_pList) {
        int32_t centre = 0;
        m_pList->m_bActive = 1;
        m_pList->GETNUMBER(&centre, m_Mode == kPanelSave ? m_SelectedSlot : -1);
        m_pList->m_bDimmer = 0;
      }
      m_State = 28;
      break;
    case 28:
      if (ToggleSlideMenu(m_pSlide, 0)) m_State = 29;
      else if (!m_pSlide) m_State = 29;
      break;
    case 29:
      if (!AnimateSlideMenu(m_pSlide, 0)) m_State = 30;
      break;
    case 30:
      if (!m_pList || (m_pList->m_State >= kListClosing && !m_pList->m_bAnimating)) m_State = 31;
      break;
    case 31:
      m_State = kPanelClosed;
      break;
    case kPanelClosed:
      // The flag makes this clean-up run once per opening. The texture, sprites, buttons and slide
      // menu stay for a later Reopen.
      if (m_bOpen) {
        if (SystemMenu* menu = Menu()) menu->Allow(1);
        FreeList();
        ShowSprite(m_pSprite[kHighlight], 0);
        m_bOpen = 0;
      }
      break;
    default:
      // An unknown state number closes the panel instead of leaving it stuck.
      m_State = kPanelClosed;
      break;
  }

  uint32_t result = 0;
  // The first failure is kept for the caller, but the remaining parts are still stepped.
  auto keep = [&](uint32_t hr) {
    if (result == 0 && plat::Failed(hr)) result = hr;
  };
  for (Sprite* s : m_pSprite)
    if (s) keep(s->FrameMove());
  for (Button* b : m_pButton)
    if (b) keep(b->FrameMove());
  if (m_pList) keep(m_pList->FrameMove());
  return result;
}

uint32_t SaveLoadPanel::Render() {
  for (Sprite* s : m_pSprite)
    if (s) s->Render();
  for (Button* b : m_pButton)
    if (b) b->Render();
  if (m_pList) m_pList->Render();
  return 0;
}

// Passes one device event to the sprites, then the buttons, then the list. Unlike FrameMove it
// stops at the first failure. The expansion returns on its own, so it has to be the last thing in
// a method.
#define PANEL_PHASE(spriteCall, buttonCall, listCall) \
  for (Sprite* s : m_pSprite)                        \
    if (s) {                                         \
      uint32_t hr = s->spriteCall;                   \
      if (plat::Failed(hr)) return hr;               \
    }                                                \
  for (Button* b : m_pButton)                        \
    if (b) {                                         \
      uint32_t hr = b->buttonCall;                   \
      if (plat::Failed(hr)) return hr;               \
    }                                                \
  if (m_pList) return m_pList->listCall;             \
  return 0;

uint32_t SaveLoadPanel::InitDeviceObjects(plat::Device* device) {
  PANEL_PHASE(InitDeviceObjects(), InitDeviceObjects(device), InitDeviceObjects(device))
}
uint32_t SaveLoadPanel::RestoreDeviceObjects() {
  PANEL_PHASE(RestoreDeviceObjects(), RestoreDeviceObjects(), RestoreDeviceObjects())
}
uint32_t SaveLoadPanel::DeleteDeviceObjects() {
  PANEL_PHASE(DeleteDeviceObjects(), DeleteDeviceObjects(), DeleteDeviceObjects())
}
uint32_t SaveLoadPanel::InvalidateDeviceObjects() {
  PANEL_PHASE(InvalidateDeviceObjects(), InvalidateDeviceObjects(), InvalidateDeviceObjects())
}
#undef PANEL_PHASE
