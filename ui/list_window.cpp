/*
 * Runs a scrolling pick list as a state machine stepped by FrameMove. The constructor loads the
 * pictures, builds the frame sprites and fills one cell per id; OpenAt and SetPosition then fix
 * where the window stands. Opening, input and closing all work by writing shown, x, y and z into
 * m_Cell, and the row painters run after them in the same frame, so they see fresh positions.
 * m_FirstVisible and m_Visible name the window of rows that every step shares. A picked row waits
 * in m_ChosenRow during the fold and returns to m_Pick once the list is closed.
 */
#include "ui/list_window.h"

#include <cmath>
#include <new>

#include "engine/input.h"
#include "engine/nq_diag.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

namespace {

constexpr const char* kDataArchive = "data\\data.vlt";
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr uint32_t kSeHover = 0, kSeOpen = 3, kSeClose = 4;

struct KindSetting {
  float x, y;
  int32_t visible;
  const char* picture[3];
};
// Indexed by the kind value, so the order must match ListKind. Each entry gives the centre of the
// first row, the number of rows in the window and up to three pictures; a null picture is not
// loaded by the constructor.
constexpr KindSetting kKinds[5] = {
    {400, 126, 5, {"item\\ist00.png", "sys\\sst60.png", "sys\\sst01.png"}},
    {526, 83, 6, {"sys\\svlist.png", nullptr, nullptr}},
    {400.5f, 106, 7, {nullptr, nullptr, nullptr}},
    {400, 126, 7, {nullptr, "sys\\sst60.png", "sys\\sst01.png"}},
    {400, 126, 7, {nullptr, "sys\\sst60.png", "sys\\sst01.png"}},
};

bool Pressed(uint8_t key) { return NQ_GetKey(key, kInputPressed); }
bool Triggered(uint8_t key) { return NQ_GetKey(key, kInputTriggered); }

}  // namespace

ListWindow* CreateListWindow(GraphicsSystem* owner, uint32_t kind, const uint32_t* ids, uint32_t count) {
  // Kinds past the last would read beyond kKinds, so they are refused before the constructor runs.
  if (kind > kListShips) return nullptr;
  return new (std::nothrow) ListWindow(owner, kind, ids, count);
}

void DestroyListWindow(ListWindow* list) { delete list; }

ListWindow::ListWindow(GraphicsSystem* owner, uint32_t kind, const uint32_t* ids, uint32_t count)
    : m_pOwner(owner), m_Kind(kind) {
  if (kind == kListSaves) m_RowHeight = m_RowPitch = 84;
  const KindSetting& k = kKinds[kind];
  m_X = k.x;
  m_Y = k.y;
  if (!ids) count = 0;
  m_Count = count < kListMaxRows ? count : kListMaxRows;
  // The window starts no taller than the list: 3 ids of a kind with 5 rows give 3. An empty list
  // gives 0, which SetVisibleRows raises to 1 further down.
  m_Visible = k.visible < int32_t(m_Count) ? k.visible : int32_t(m_Count);
  for (uint32_t r = 0; r < m_Count; ++r) {
    m_Cell[r].id = ids[r];
    m_Cell[r].enabled = 1;
  }
  // Picture records.
  for (uint32_t i = 0; i < 3; ++i)
    if (k.picture[i]) LoadPicture(m_Picture[i], k.picture[i]);
  if (kind == kListSaves) {
    // All three records get the row size, though only the first has a picture, because
    // MakeFrameSprites reads the bar's size from m_Picture[1].
    for (SpriteSheet& p : m_Picture) p.size = {560, 84, 1024.0f, 256.0f};
  } else if (kind == kListCharas || kind == kListShips) {
    // These kinds have no row picture of their own, but the list area and the hit test need a row
    // size, so it is taken from the atlas.
    uint32_t w = 0, h = 0;
    GetAtlasSize(kind == kListCharas ? 4 : 2, &w, &h);
    m_Picture[0].size = {w, h, 0, 0};
  }
  MakeFrameSprites();
  SetVisibleRows(uint32_t(m_Visible));
  BuildRows();
  MakeRowRecords();
  m_RememberedSetting = UiSetting0();
}

ListWindow::~ListWindow() {
  for (Sprite*& s : m_pFrame) {
    delete s;
    s = nullptr;
  }
  for (ListCell& c : m_Cell)
    for (Sprite*& s : c.sprite) {
      delete s;
      s = nullptr;
    }
  // Textures go after the sprites that were made with them.
  ReleaseOwnTextures();
  delete[] m_pSlots;
  delete[] m_pClans;
  delete[] m_pMarks;
}

// The texture and its size are fetched separately. If the size cannot be read, the failure is
// traced and the record keeps its former size beside the new texture.
void ListWindow::LoadPicture(SpriteSheet& record, const char* member) {
  record.pTexture = EntryTexture(member, kDataArchive);
  PictureSize size;
  if (GetPngSize(kDataArchive, member, &size.width, &size.height, &size.texWidth, &size.texHeight) == 0)
    record.size = size;
  else NQ_Trace("ListWindow %s:%s:%d", member, __FILE__, __LINE__);
}

void ListWindow::ReleaseOwnTextures() {
  auto release = [](SpriteSheet& s) {
    if (s.pTexture) NQ_ReleaseTexture(s.pTexture);
    s.pTexture = nullptr;
  };
  for (SpriteSheet& s : m_Picture) release(s);
  release(m_ItemIcons);
  release(m_Emblems);
  release(m_PlayerClan);
  for (SpriteSheet& s : m_Face) release(s);
  for (SpriteSheet& s : m_Portrait) release(s);
}

// Slot 0 is the highlight bar, 1 to 3 the looks of the upper arrow, 4 to 6 those of the lower one,
// and 7 the 800 x 600 dimmer. HandleInput and SetPosition rely on this order.
void ListWindow::MakeFrameSprites() {
  if (m_Kind != kListClans) {
    const SpriteSheet& bar = m_Picture[1];
    const SpriteSheet& tex = m_Kind == kListSaves ? m_Picture[0] : m_Picture[1];
    float w = float(bar.size.width), h = float(bar.size.height);
    // In the save picture the bar lies one row down: with a 560 x 84 size it is cut from (0, 84)
    // to (560, 168).
    float t = m_Kind == kListSaves ? 84.0f : 0.0f;
    Point2 uv[4];
    if (tex.size.texWidth > 0 && tex.size.texHeight > 0) {
      float tw = tex.size.texWidth, th = tex.size.texHeight;
      uv[0] = TexelUV(0, t, tw, th);
      uv[1] = TexelUV(0, t + h, tw, th);
      uv[2] = TexelUV(w, t, tw, th);
      uv[3] = TexelUV(w, t + h, tw, th);
    }
    m_pFrame[0] = MakeListSprite(m_pOwner, w, h, true, tex.pTexture, uv);
  }
  for (uint32_t i = 0; i < 6; ++i) m_pFrame[1 + i] = CreateMsgIconSprite(m_pOwner, 13 + i, 1);
  Point2 none[4];
  m_pFrame[7] = MakeListSprite(m_pOwner, 800, 600, true, nullptr, none);
  if (m_pFrame[7]) m_pFrame[7]->SetColour(0xC0000000);
}

// ---- Placement ----

uint32_t ListWindow::SetPosition(float x, float y, float z) {
  m_X = x;
  m_Y = y;
  // The save list keeps its own depth whatever the caller passes.
  m_Z = m_Kind == kListSaves ? 0.46f : z;
  for (ListCell& c : m_Cell) c.z = m_Z;
  PlacePart(m_pFrame[0], x, y, m_Z + 0.004f);
  // The arrows sit on the outer edges of the first and last visible rows. With y 126, height 64,
  // pitch 65 and 5 rows they are centred at 94 and 418.
  float upY = y - m_RowHeight / 2;
  float downY = y + float(m_Visible - 1) * m_RowPitch + m_RowHeight / 2;
  for (uint32_t i = 1; i <= 3; ++i) PlacePart(m_pFrame[i], x, upY, m_Z + 0.005f);
  for (uint32_t i = 4; i <= 6; ++i) PlacePart(m_pFrame[i], x, downY, m_Z + 0.005f);
  PlacePart(m_pFrame[7], 400, 300, m_Kind == kListSaves ? 0.405f : m_Z - 0.000001f);
  UpdateListRect();
  return 0;
}

// Placing again uses depth 0.6, so an owner that wants another depth must call SetPosition or
// OpenAt afterwards. The result may exceed m_Count; BeginOpen and HandleInput allow for a list
// shorter than its window.
uint32_t ListWindow::SetVisibleRows(uint32_t n) {
  // At least one row and never more than the cells hold.
  if (n < 1) n = 1;
  if (n > kListMaxRows) n = kListMaxRows;
  m_Visible = int32_t(n);
  return SetPosition(m_X, m_Y, 0.6f);
}

// Stores left, top, right and bottom of the whole window. The extra pixel per row matches a pitch
// one larger than the row: 64-pixel rows from y 126 with 5 visible span 94 to 419. It depends on
// the size in m_Picture[0], so it must run again when that changes.
void ListWindow::UpdateListRect() {
  int32_t w0 = int32_t(m_Picture[0].size.width), h0 = int32_t(m_Picture[0].size.height);
  int32_t g = m_Kind == kListSaves ? 0 : 1;
  m_Area[0] = int32_t(m_X) - w0 / 2;
  m_Area[1] = int32_t(m_Y) - h0 / 2;
  m_Area[2] = m_Area[0] + w0;
  m_Area[3] = m_Area[1] + (h0 + g) * m_Visible;
}

bool ListWindow::IsMouseInList() const { return NQ_IsMouseInRect(m_Area[0], m_Area[1], m_Area[2], m_Area[3], 1); }

// Shifts the window up so that it fits above the screen's bottom edge at 600 while the opening row
// stays at y. For y 400, pitch 65 and 5 visible rows, 3 rows fit, the offset is 2 and the first
// row goes to 270.
uint32_t ListWindow::OpenAt(float x, float y, float z) {
  int32_t fit = int32_t((600 - y) / m_RowPitch);
  if (fit < 0) fit = 0;
  int32_t offset = 0;
  if (fit >= m_Visible) offset = 0;
  else if (fit == 0) offset = m_Visible - 1;
  else offset = m_Visible - fit;
  // These modes move the window further up, by one row for lists of 3 or 4 and by the mode's own
  // value from 5 rows on.
  if (m_OffsetMode == 1 || m_OffsetMode == 2) {
    if (m_Count == 3 || m_Count == 4) offset += 1;
    else if (m_Count >= 5) offset += int32_t(m_OffsetMode);
  }
  // The opening row stays inside the window.
  if (offset > m_Visible - 1) offset = m_Visible - 1;
  if (offset < 0) offset = 0;
  m_OpenOffset = uint32_t(offset);
  return SetPosition(x, y - float(offset) * m_RowPitch, z);
}

uint32_t ListWindow::SetActive(uint32_t flag) {
  if (flag) {
    m_bActive = 1;
    return 0;
  }
  for (uint32_t i = 0; i < kListFrameSprites; ++i) ShowFrameSprite(i, 0);
  if (m_Kind != kListShips)
    for (uint32_t r = 0; r < m_Count; ++r) PaintRow(r, 0);
  return 0;
}

// The position lasts until AnimateFan or HandleInput next writes the cell, so it suits a list that
// is not active.
uint32_t ListWindow::PlaceRow(uint32_t row, float x, float y) {
  if (row >= m_Count) return plat::kFail;
  m_Cell[row].shown = 1;
  m_Cell[row].x = x;
  m_Cell[row].y = y;
  return 0;
}

// Fails while the bar is hidden and then leaves the outputs untouched. HandleInput hides the bar
// at its start, and HitTestRow shows it again on the row under the cursor.
uint32_t ListWindow::GetCursorPosition(float* x, float* y, float* z) {
  Sprite* bar = m_pFrame[0];
  if (!x || !y || !z || !bar || !bar->IsShown()) return plat::kFail;
  bar->GetPosition(x, y, z);
  return 0;
}

uint32_t ListWindow::EnableRow(uint32_t row, uint32_t flag) {
  if (row >= m_Count) return plat::kFail;
  m_Cell[row].enabled = flag;
  return 0;
}

uint32_t ListWindow::IsRowEnabled(uint32_t row) const { return row < m_Count ? m_Cell[row].enabled : 0; }

// Starts the fold without a click, onto the wanted row if it is in the window, otherwise onto the
// middle one; -1 means no wish. From first row 2, both 5 and 6 visible rows give row 4, since an
// even window takes the upper of its two middle rows. The centre output is the middle before it is
// limited to the list.
uint32_t ListWindow::GETNUMBER(int32_t* centre, int32_t wanted) {
  m_State = kListCloseStart;
  int32_t c = m_FirstVisible + m_Visible / 2 - (m_Visible % 2 == 0 ? 1 : 0);
  if (c >= int32_t(m_Count)) NQ_ErrorMessage("GETNUMBER_ERROR");
  if (wanted != -1 && m_FirstVisible <= wanted && wanted < m_FirstVisible + m_Visible) m_ChosenRow = wanted;
  else m_ChosenRow = c;
  // The fold and the pick that follows name a row of the list.
  if (m_ChosenRow >= int32_t(m_Count)) m_ChosenRow = int32_t(m_Count) - 1;
  if (m_ChosenRow < 0) m_ChosenRow = 0;
  if (centre) *centre = c;
  return 0;
}

// ---- Frame ----

void ListWindow::ShowFrameSprite(uint32_t i, uint32_t flag) {
  if (i < kListFrameSprites) ShowPart(m_pFrame[i], flag);
}

uint32_t ListWindow::PaintRow(uint32_t row, uint32_t shown) {
  switch (m_Kind) {
    case kListItems: return DrawItemRow(row, shown);
    case kListSaves: return DrawSaveRow(row, shown);
    case kListClans: return DrawClanRow(row, shown);
    case kListCharas: return DrawCharaRow(row, shown);
    default: return DrawShipRow(row, shown);
  }
}

// Each start state takes a frame of its own, so the animation first moves rows on the frame after
// BeginOpen or BeginClose. Painting and the sprite step run even when the list is inactive.
uint32_t ListWindow::FrameMove() {
  if (m_bActive == 1) {
    switch (m_State) {
      case kListOpenStart:
        BeginOpen();
        m_State = kListOpening;
        break;
      case kListOpening:
        if (AnimateFan(false)) m_State = kListInput;
        break;
      case kListInput:
        HandleInput();
        // Clearing m_Pick hides the choice from the owner until the fold has ended. With
        // m_bKeepOpen set, the pick stays in m_Pick at once and the list goes on taking input.
        if (!m_bKeepOpen && m_Pick != -1) {
          m_ChosenRow = m_Pick;
          m_Pick = -1;
          m_State = kListCloseStart;
        }
        break;
      case kListCloseStart:
        BeginClose();
        m_State = kListClosing;
        break;
      case kListClosing:
        if (AnimateFan(true)) m_State = kListClosed;
        break;
      case kListClosed:
        // Written on every active frame in this state, so resetting m_Pick alone does not last;
        // FanFromRow is what leaves the state.
        m_Pick = m_ChosenRow;
        break;
      default:
        break;
    }
  }
  ShowFrameSprite(7, m_bDimmer == 1 ? 1 : 0);
  for (uint32_t r = 0; r < m_Count; ++r) PaintRow(r, m_Cell[r].shown);
  m_RememberedSetting = UiSetting0();
  return StepSprites();
}

uint32_t ListWindow::StepSprites() {
  for (Sprite* s : m_pFrame)
    if (s) {
      uint32_t hr = s->FrameMove();
      if (plat::Failed(hr)) return hr;
    }
  for (ListCell& c : m_Cell)
    for (Sprite* s : c.sprite)
      if (s) {
        uint32_t hr = s->FrameMove();
        if (plat::Failed(hr)) return hr;
      }
  return 0;
}

void ListWindow::BeginOpen() {
  // A start row from the owner is kept to the rows there are.
  if (m_StartRow >= int32_t(m_Count)) m_StartRow = int32_t(m_Count) - 1;
  if (m_StartRow < 0) m_StartRow = 0;
  // The start row should land on the opening point, with the offset's number of rows above it.
  // With 20 rows, 5 visible and offset 2, start row 10 gives first row 8, while start row 19 gives
  // 17, cut back to 15 so the window stays full. A start row below the offset goes to the top.
  int32_t offset = int32_t(m_OpenOffset);
  m_FirstVisible = m_StartRow;
  if (m_StartRow >= offset) m_FirstVisible = m_StartRow - offset;
  if (int32_t(m_Count) < m_Visible) m_FirstVisible = 0;
  else if (m_FirstVisible > int32_t(m_Count) - m_Visible) m_FirstVisible = int32_t(m_Count) - m_Visible;
  m_AnimStart = plat::ClockMs();
  m_AnimDuration = kListAnimMs;
  m_bAnimating = 1;
  UiPlaySE(kSeOpen);
}

void ListWindow::BeginClose() {
  // The dimmer in slot 7 is left alone, as FrameMove sets it from m_bDimmer.
  for (uint32_t i = 0; i < 7; ++i) ShowFrameSprite(i, 0);
  // AnimateFan measures depth from m_StartRow, so the picked row becomes the front of the fold.
  m_StartRow = m_ChosenRow;
  m_AnimStart = plat::ClockMs();
  m_AnimDuration = kListAnimMs;
  m_bAnimating = 1;
  UiPlaySE(kSeClose);
}

// The fan-out (sine, rows spreading from the opening point) and the fold
// (cosine, rows gathering onto it); true once it has ended.
bool ListWindow::AnimateFan(bool closing) {
  const int32_t count = int32_t(m_Count);
  const int32_t offset = int32_t(m_OpenOffset);
  // OpenAt moved m_Y up by the offset; adding it back gives the point where the rows meet.
  const float p = m_Y + float(offset) * m_RowPitch;
  // Unsigned subtraction keeps the elapsed time right even when the clock wraps. A decision key
  // jumps straight to the end.
  uint32_t elapsed = plat::ClockMs() - m_AnimStart;
  if (IsDecisionKey()) elapsed = m_AnimDuration;
  const bool done = elapsed >= m_AnimDuration;
  if (elapsed > m_AnimDuration) elapsed = m_AnimDuration;
  const float angle = m_AnimDuration ? kHalfPi * float(elapsed) / float(m_AnimDuration) : kHalfPi;
  // The end values are set exactly, because a float cosine of a quarter turn is not quite zero.
  // Halfway through opening, at 200 of 400 ms, f is about 0.707, so a row bound for 130 pixels
  // below the meeting point is 92 below it.
  const float f = closing ? (done ? 0.0f : std::cos(angle)) : (done ? 1.0f : std::sin(angle));

  for (int32_t r = 0; r < m_FirstVisible && r < count; ++r) m_Cell[r].shown = 0;
  const int32_t end = m_FirstVisible + m_Visible < count ? m_FirstVisible + m_Visible : count;
  const int32_t top = m_StartRow - m_FirstVisible;
  auto place = [&](int32_t r) {
    ListCell& c = m_Cell[r];
    c.shown = 1;
    c.x = m_X;
    int32_t i = r - m_FirstVisible;
    float target = m_Y + float(i) * m_RowPitch;
    // Rows overlap while they move, so depth falls by 0.0001 for each row away from the start row.
    // Only a finished opening puts them all at m_Z; a finished fold keeps the stacked depths.
    float fan = m_Z + 0.0128f - 0.0001f * float(i > top ? i - top : top - i);
    c.y = p + (target - p) * f;
    c.z = (done && !closing) ? m_Z : fan;
    if (done) c.y = closing ? p : target;
  };
  // The offset can point past the end of a short list, hence the check against end. The two loops
  // together cover the window once.
  for (int32_t r = m_FirstVisible + offset; r >= m_FirstVisible; --r)
    if (r < end) place(r);
  for (int32_t r = m_FirstVisible + offset + 1; r < end; ++r) place(r);
  for (int32_t r = m_FirstVisible + m_Visible; r < count; ++r) m_Cell[r].shown = 0;
  if (done) {
    m_bAnimating = 0;
    return true;
  }
  return false;
}

void ListWindow::CursorToRow(int32_t row) {
  if (row <= m_FirstVisible) NQ_SetMousePos(int32_t(m_X), int32_t(m_Y), 1);
  else NQ_SetMousePos(int32_t(m_X), int32_t(m_Y + float(row - m_FirstVisible) * m_RowPitch), 1);
}

// Chooses the end of the window nearer to where the cursor comes from: at least one pitch below
// the area's top leads to the last visible row, anything higher to the first.
void ListWindow::WarpToRow() {
  int32_t cy = 0;
  NQ_GetMousePos(nullptr, &cy, 1);
  int32_t x = int32_t(m_X);
  if (m_Visible == 1) {
    NQ_SetMousePos(x, int32_t(m_Y), 1);
    return;
  }
  if (float(cy) >= float(m_Area[1]) + m_RowPitch)
    NQ_SetMousePos(x, int32_t(m_Y + float(m_Visible - 1) * m_RowPitch), 1);
  else NQ_SetMousePos(x, int32_t(m_Y), 1);
}

// The box is the row picture centred on the cell, so the cell must already be placed for this
// frame. A disabled row still takes the highlight but cannot be picked.
void ListWindow::HitTestRow(int32_t row) {
  ListCell& c = m_Cell[row];
  int32_t hw = int32_t(m_Picture[0].size.width) / 2, hh = int32_t(m_Picture[0].size.height) / 2;
  int32_t l = int32_t(c.x - float(hw)), t = int32_t(c.y - float(hh));
  int32_t r = int32_t(c.x + float(hw)), b = int32_t(c.y + float(hh));
  if (!NQ_IsMouseInRect(l, t, r, b, 1)) return;
  if (m_pFrame[0]) {
    m_Highlighted = row;
    m_pFrame[0]->SetPosition(c.x, c.y, c.z + 0.009f);
    ShowFrameSprite(0, 1);
  }
  bool press = NQ_GetMouseButton(0, kInputPressed) || Pressed(dik::kReturn) || Pressed(dik::kNumpadEnter);
  if (press && c.enabled) m_Pick = row;
}

// Wheel, keys and arrows change m_FirstVisible first; only then are the rows laid out and tested,
// so highlight and pick refer to what is painted this frame. The keys move the mouse cursor, and
// the hit test turns its position into the highlight.
void ListWindow::HandleInput() {
  const int32_t count = int32_t(m_Count);
  const int32_t x = int32_t(m_X);
  float yy = m_Y;
  bool arrowsFree = true;
  m_FirstVisibleBeforeInput = m_FirstVisible;
  for (uint32_t i = 0; i < 7; ++i) ShowFrameSprite(i, 0);

  // One row per frame whatever the number of notches.
  int32_t wheel = NQ_GetWheelNotches();
  if (wheel >= 1 && m_FirstVisible > 0) {
    UiPlaySE(kSeHover);
    --m_FirstVisible;
  } else if (wheel < 0 && count >= m_Visible && m_FirstVisible < count - m_Visible) {
    UiPlaySE(kSeHover);
    ++m_FirstVisible;
  }

  if (IsMouseInList()) {
    // Still last frame's highlight here, since it is reset only just before the rows are tested.
    int32_t& hl = m_Highlighted;
    if (m_bRightEnabled && Pressed(dik::kRight)) {
      hl = m_RememberedHighlight;
      m_FirstVisible = m_RgnNo;
      if (hl == -1) WarpToRow();
      else CursorToRow(hl);
    }
    if (m_bUpEnabled && Triggered(dik::kUp)) {
      if (hl == -1) {
        WarpToRow();
      } else if (hl <= m_FirstVisible) {
        if (m_FirstVisible > 0) --m_FirstVisible;
        NQ_SetMousePos(x, int32_t(m_Y), 1);
      } else {
        NQ_SetMousePos(x, int32_t(m_Y + float(hl - 1 - m_FirstVisible) * m_RowPitch), 1);
      }
    }
    if (m_bDownEnabled && Triggered(dik::kDown)) {
      if (hl == -1) {
        WarpToRow();
      } else if (count >= m_Visible) {
        if (hl >= m_FirstVisible + m_Visible - 1) {
          if (m_FirstVisible < count - m_Visible) ++m_FirstVisible;
          NQ_SetMousePos(x, int32_t(m_Y + float(m_Visible - 1) * m_RowPitch), 1);
        } else {
          NQ_SetMousePos(x, int32_t(m_Y + float(hl + 1 - m_FirstVisible) * m_RowPitch), 1);
        }
      } else if (hl + 1 < count) {
        NQ_SetMousePos(x, int32_t(m_Y + float(hl + 1) * m_RowPitch), 1);
      }
    }
    // Remembered while the cursor is inside, so that a key pressed outside can bring back both the
    // scroll position and the row.
    m_RgnNo = m_FirstVisible;
    m_RememberedHighlight = hl;
  } else {
    bool key = (m_bUpEnabled && Pressed(dik::kUp)) || (m_bDownEnabled && Pressed(dik::kDown)) ||
               (m_bRightEnabled && Pressed(dik::kRight)) || (m_bLeftEnabled && Pressed(dik::kLeft));
    // From outside, the first key press only returns to the remembered row; it does not also step.
    if (key) {
      m_Highlighted = m_RememberedHighlight;
      m_FirstVisible = m_RgnNo;
      if (m_Highlighted == -1) WarpToRow();
      else CursorToRow(m_Highlighted);
    }
  }

  if (Pressed(dik::kEscape) || NQ_GetMouseButton(1, kInputPressed)) m_bCancel = 1;

  // Handles one arrow with three looks in a row of slots: idle, cursor over it, and button down.
  // Its box is 40 x 20 around the centre.
  auto arrow = [&](uint32_t first, float centreY, int32_t step) {
    int32_t l = int32_t(m_X - 20), t = int32_t(centreY - 10);
    if (!NQ_IsMouseInRect(l, t, l + 40, t + 20, 1)) {
      ShowFrameSprite(first, 1);
      ShowFrameSprite(first + 1, 0);
      ShowFrameSprite(first + 2, 0);
      return;
    }
    // The arrow overlaps half of the row at the window's edge, so row tests are skipped; otherwise
    // a click on it could also pick that row.
    arrowsFree = false;
    ShowFrameSprite(first, 0);
    if (NQ_GetMouseButton(0, kInputTriggered)) {
      UiPlaySE(kSeHover);
      if (step < 0 && m_FirstVisible > 0) --m_FirstVisible;
      if (step > 0 && m_FirstVisible < count - m_Visible) ++m_FirstVisible;
      ShowFrameSprite(first + 2, 1);
      ShowFrameSprite(first + 1, 0);
    } else {
      ShowFrameSprite(first + 1, 1);
      ShowFrameSprite(first + 2, 0);
    }
  };
  if (m_FirstVisible > 0) arrow(1, m_Y - m_RowHeight / 2, -1);
  // The second test keeps the lower arrow away from short lists: 3 rows in a window of 5 would
  // pass the first one.
  if (count != m_FirstVisible + m_Visible && count >= m_Visible)
    arrow(4, m_Y + float(m_Visible - 1) * m_RowPitch + m_RowHeight / 2, 1);

  for (int32_t r = 0; r < m_FirstVisible && r < count; ++r) m_Cell[r].shown = 0;
  int32_t previous = m_Highlighted;
  m_Highlighted = -1;
  int32_t end = m_FirstVisible + m_Visible < count ? m_FirstVisible + m_Visible : count;
  for (int32_t r = m_FirstVisible; r < end; ++r) {
    ListCell& c = m_Cell[r];
    c.shown = 1;
    c.x = m_X;
    c.y = yy;
    yy += m_RowPitch;
    if (arrowsFree) HitTestRow(r);
  }
  // Sounds only on reaching another row, not on leaving the list. A row restored from memory by a
  // key counts as the previous one and stays silent.
  if (m_Highlighted != previous && m_Highlighted != -1) UiPlaySE(kSeHover);
  for (int32_t r = m_FirstVisible + m_Visible; r < count; ++r) m_Cell[r].shown = 0;
}

// ---- Render and device phases ----

uint32_t ListWindow::Render() {
  for (Sprite* s : m_pFrame)
    if (s) s->Render();
  for (ListCell& c : m_Cell)
    for (Sprite* s : c.sprite)
      if (s) s->Render();
  int32_t cx = 0, cy = 0;
  NQ_GetMousePos(&cx, &cy, 1);
  NQ_DrawDebugText(8, 2, 520, "RgnNo : %d, iSelect : %d", m_RgnNo, m_RememberedHighlight);
  NQ_DrawDebugText(8, 2, 540, "Start : %d, iSelect : %d", m_FirstVisible, m_Highlighted);
  NQ_DrawDebugText(8, 2, 560, "x : %d, y : %d", cx, cy);
  return 0;
}

// Expands to a whole function body, return included. The first failing sprite ends the phase with
// its code, and those after it are not called.
#define LIST_PHASE(call)                                 \
  for (Sprite* s : m_pFrame)                             \
    if (s) {                                             \
      uint32_t hr = s->call();                           \
      if (plat::Failed(hr)) return hr;                   \
    }                                                    \
  for (ListCell& c : m_Cell)                             \
    for (Sprite* s : c.sprite)                           \
      if (s) {                                           \
        uint32_t hr = s->call();                         \
        if (plat::Failed(hr)) return hr;                 \
      }                                                  \
  return 0;

uint32_t ListWindow::InitDeviceObjects(plat::Device*) { LIST_PHASE(InitDeviceObjects) }
uint32_t ListWindow::RestoreDeviceObjects() { LIST_PHASE(RestoreDeviceObjects) }
uint32_t ListWindow::DeleteDeviceObjects() { LIST_PHASE(DeleteDeviceObjects) }
uint32_t ListWindow::InvalidateDeviceObjects() { LIST_PHASE(InvalidateDeviceObjects) }
#undef LIST_PHASE
