/*
 * Runs the item-use window as a state machine stepped by Update, which FrameMove calls before it
 * animates the slide panel, button, list and headers. A picked item goes from the list through a
 * yes/no question to the result script, and its effect is applied once the script request is no
 * longer pending. Items 30 and 31 then need a second round over a list of characters. After a use
 * the item list is built afresh from the stock, until the close button is clicked or nothing is
 * left. m_ChosenItem carries the choice from state to state.
 */
#include "campaign/item_use_window.h"

#include <cstring>
#include <new>

#include "engine/input.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "platform/gfx_device.h"
#include "platform/sjis.h"
#include "scene/confirm_dialog.h"
#include "scene/scene_base.h"
#include "scene/story_target.h"
#include "script/background_layer.h"
#include "script/campaign_glue.h"
#include "script/message_window.h"
#include "script/script_vm.h"
#include "ui/button.h"
#include "ui/list_rows.h"
#include "ui/list_window.h"
#include "ui/slide_panel.h"

namespace {

constexpr const char* kArchive = "data\\data.vlt";
// Header normal and alternate, then the close button's three looks and
// their alternates.
constexpr const char* kMembers[kItemUseTextures] = {
    "sys\\ith00.png",  "sys\\ith00av.png", "sys\\ecm010.png", "sys\\ecm010av.png",
    "sys\\ecm011.png", "sys\\ecm011av.png", "sys\\ecm012.png", "sys\\ecm012av.png",
};
constexpr float kHeaderW = 127, kHeaderH = 94, kHeaderTex = 128;
constexpr float kCloseW = 98, kCloseH = 37, kCloseTexW = 128, kCloseTexH = 64;
constexpr float kDepth = 0.4699f, kCloseDepth = 0.47f;
constexpr float kStatusDepth = 0.491f;
constexpr float kListX = 400, kListY = 268, kListZ = 0.6f;
constexpr float kDialogX = 244, kDialogY = 320;
constexpr uint32_t kFadeMs = 500, kAskFadeMs = 250;
constexpr uint32_t kCharaRows = 5;
// BuildCharaList indexes kPartnerMark with c - 2, so this range and the table must change
// together: partner 5 reads the fourth entry, 13.
constexpr uint32_t kFirstPartner = 2, kLastPartner = 9;
// The entry of story counter array 3 that marks each partner 2..9.
constexpr uint32_t kPartnerMark[8] = {3, 6, 9, 13, 17, 21, 25, 29};
constexpr uint32_t kForgetItem = 30, kCharmItem = 31;

// The picture fills only the top left part of its texture, so the far corners stop short of 1: the
// 98 by 37 close button in a 128 by 64 texture ends at u 0.766 and v 0.578. The corners run top
// left, bottom left, top right, bottom right.
void Corners(float w, float h, float tw, float th, SpriteFrame& f) {
  f.uv[0] = {0, 0};
  f.uv[1] = {0, h / th};
  f.uv[2] = {w / tw, 0};
  f.uv[3] = {w / tw, h / th};
}

template <class F>
uint32_t ForCharas(uint32_t first, uint32_t last, F&& f) {
  for (uint32_t c = first; c <= last; ++c) f(c);
  return 0;
}
// Character 1 is passed over unless asked for; item 19 is the one effect below that includes it in
// the round.
void AllCharas(int32_t dSpace, int32_t dOperation, int32_t dMorale, int32_t dAffection, bool withPartnerOne = false) {
  ForCharas(0, kPlayerCharaCount - 1, [&](uint32_t c) {
    if (c == 1 && !withPartnerOne) return;
    AdjustCharaStats(c, dSpace, dOperation, dMorale, dAffection);
  });
}
void AllShips(int32_t d0, int32_t d1, int32_t d2) {
  for (uint32_t s = 0; s < kOwnShipCount; ++s) AdjustShipValues(s, d0, d1, d2);
}

}  // namespace

ItemUseWindow* CreateItemUseWindow(GraphicsSystem* graph) { return new (std::nothrow) ItemUseWindow(graph); }
void DestroyItemUseWindow(ItemUseWindow* window) { delete window; }

bool ItemReopensStatusPanel(uint32_t item) { return item == 0 || (item >= 3 && item <= 5); }

void ApplyItemEffect(uint32_t item, SceneBase* scene) {
  switch (item) {
    case 1: AdjustCharaStats(0, 0, -50, 0, 0); break;
    case 2: AdjustCharaStats(0, 0, -100, 0, 0); break;
    case 14: AllCharas(0, 0, 20, 0); break;
    case 15: AllCharas(30, 0, 0, 0); break;
    case 16: AllCharas(60, 0, 0, 0); break;
    case 17: AllCharas(0, -30, 20, 0); break;
    case 18: AllCharas(-100, -100, 20, 0); break;
    case 19:
      AllCharas(0, 0, 0, -30, true);
      SubVar10(20);
      if (scene) scene->RaiseEpithetEvent(1);
      break;
    case 20: AdjustCharaStats(1, 0, 0, 0, 10); break;
    case 21: AllShips(0, 4, 0); break;
    case 22: AllShips(20, 0, 0); break;
    case 23: AllShips(0, 0, 2); break;
    case 24: AllShips(0, 3, 0); break;
    case 25: AddVar10(5); break;
    case 26: AllCharas(50, 0, 10, 0); break;
    case 29: AddVar10(10); break;
    default: break;  // told by the script alone, or used on a character
  }
  // Items 30 and 31 stay in stock here because no character has been chosen yet; state 17 removes
  // them after the second yes.
  if (item < kItemKinds && item != kForgetItem && item != kCharmItem) RemoveItem(item, kPlayerTrade, 0);
}

// ---- Life ----

ItemUseWindow::ItemUseWindow(GraphicsSystem* graph) : m_pGraph(graph) {
  // Without a scene this stays null, and the steps that need the record fall back on
  // CampaignData().
  if (SceneBase* s = Scene()) m_pGameData = s->m_pGameData;
  for (uint32_t i = 0; i < kItemUseTextures; ++i) m_pTexture[i] = EntryTexture(kMembers[i], kArchive);
  BuildHeaders();
  BuildCloseButton();
  SlideMenuDesc desc;
  desc.pHeader = m_pHeader;
  desc.pAltHeader = m_pAltHeader;
  desc.pButtons[0] = m_pClose;
  desc.count = 1;
  if (m_pHeader) m_pSlide = CreateSlideMenu(&desc, kDepth);
}

ItemUseWindow::~ItemUseWindow() {
  DestroyButton(m_pClose);
  DestroyList();
  DestroySlideMenu(m_pSlide);
  for (plat::Texture*& t : m_pTexture) {
    if (t) NQ_ReleaseTexture(t);
    t = nullptr;
  }
  delete m_pHeader;
  delete m_pAltHeader;
}

// A failed allocation ends the build, so m_pAltHeader alone or both headers can stay null.
void ItemUseWindow::BuildHeaders() {
  for (uint32_t i = 0; i < 2; ++i) {
    Sprite* s = new (std::nothrow) Sprite(m_pGraph, kHeaderW, kHeaderH, 0, 0);
    if (!s) return;
    SpriteFrame f;
    Corners(kHeaderW, kHeaderH, kHeaderTex, kHeaderTex, f);
    if (m_pTexture[i]) s->SetTexture(m_pTexture[i]);
    s->SetUV(f.uv[0].x, f.uv[0].y, f.uv[1].x, f.uv[1].y, f.uv[2].x, f.uv[2].y, f.uv[3].x, f.uv[3].y);
    s->SetPosition(0, 0, kDepth);
    s->SetScale(1, 1);
    s->SetColour(0xFFFFFFFF);
    s->Show(0);
    (i == 0 ? m_pHeader : m_pAltHeader) = s;
  }
}

void ItemUseWindow::BuildCloseButton() {
  Corners(kCloseW, kCloseH, kCloseTexW, kCloseTexH, m_Frame);
  m_Frame.pTexture = m_pTexture[2];
  m_pClose = CreateButton(m_pGraph, &m_Frame, kSlideMenuButtonOutX, kSlideMenuButtonY0, kCloseDepth, kCloseW, kCloseH);
  if (!m_pClose) return;
  for (uint32_t group = 0; group < 2; ++group)
    for (uint32_t look = 0; look < 3; ++look) {
      // Textures 2 to 7 lie in pairs, normal then alternate, one pair for each look: look 1 of
      // group 1 takes 2 + 2 + 1 = 5, ecm011av.png.
      m_Frame.pTexture = m_pTexture[2 + look * 2 + group];
      m_pClose->SetLook(group, look, &m_Frame, kCloseW, kCloseH);
    }
  // Kept inactive until state 3 has a list to show beside it.
  m_pClose->Show(0);
  DeactivateButtons(&m_pClose, 1, -1);
}

SceneBase* ItemUseWindow::Scene() const { return GlueScene(); }

// ---- Device phases, frame, drawing ----

namespace {
// Calls one phase method on the button, then the list, then both headers, passing over null ones.
// The first failure is returned at once, so the objects after it are not reached in that call.
template <class B, class L, class S>
uint32_t Forward(B* button, L* list, S* const (&sprites)[2], uint32_t (B::*bf)(), uint32_t (L::*lf)(),
                 uint32_t (Sprite::*sf)()) {
  if (button)
    if (uint32_t hr = (button->*bf)(); plat::Failed(hr)) return hr;
  if (list)
    if (uint32_t hr = (list->*lf)(); plat::Failed(hr)) return hr;
  for (S* s : sprites)
    if (s)
      if (uint32_t hr = (s->*sf)(); plat::Failed(hr)) return hr;
  return 0;
}
}  // namespace

// Written out instead of going through Forward because the button and list take the device while
// the sprites take no argument.
uint32_t ItemUseWindow::InitDeviceObjects(plat::Device* device) {
  if (m_pClose)
    if (uint32_t hr = m_pClose->InitDeviceObjects(device); plat::Failed(hr)) return hr;
  if (m_pList)
    if (uint32_t hr = m_pList->InitDeviceObjects(device); plat::Failed(hr)) return hr;
  for (Sprite* s : {m_pHeader, m_pAltHeader})
    if (s)
      if (uint32_t hr = s->InitDeviceObjects(); plat::Failed(hr)) return hr;
  return 0;
}

uint32_t ItemUseWindow::RestoreDeviceObjects() {
  Sprite* const sprites[2] = {m_pHeader, m_pAltHeader};
  return Forward(m_pClose, m_pList, sprites, &Button::RestoreDeviceObjects, &ListWindow::RestoreDeviceObjects,
                 &Sprite::RestoreDeviceObjects);
}

uint32_t ItemUseWindow::InvalidateDeviceObjects() {
  Sprite* const sprites[2] = {m_pHeader, m_pAltHeader};
  return Forward(m_pClose, m_pList, sprites, &Button::InvalidateDeviceObjects, &ListWindow::InvalidateDeviceObjects,
                 &Sprite::InvalidateDeviceObjects);
}

uint32_t ItemUseWindow::DeleteDeviceObjects() {
  if (m_pClose)
    if (uint32_t hr = m_pClose->DeleteDeviceObjects(); plat::Failed(hr)) return hr;
  if (m_pList)
    if (uint32_t hr = m_pList->DeleteDeviceObjects(); plat::Failed(hr)) return hr;
  return 0;
}

// Update runs before the animation, so LayersIdle reads the m_bSlideMoving left by the previous
// frame. State 0 has already become 1 when the test below is made, so a slide toggled there is
// animated in the same frame.
uint32_t ItemUseWindow::FrameMove() {
  Update();
  if (m_State != 0 && m_pSlide) m_bSlideMoving = AnimateSlideMenu(m_pSlide, 0);
  Sprite* const sprites[2] = {m_pHeader, m_pAltHeader};
  return Forward(m_pClose, m_pList, sprites, &Button::FrameMove, &ListWindow::FrameMove, &Sprite::FrameMove);
}

uint32_t ItemUseWindow::Render() {
  Sprite* const sprites[2] = {m_pHeader, m_pAltHeader};
  return Forward(m_pClose, m_pList, sprites, &Button::Render, &ListWindow::Render, &Sprite::Render);
}

// ---- The machine ----

bool ItemUseWindow::LayersIdle() const {
  // One layer still moving is enough to hold the machine; a missing scene, message window or
  // background counts as idle.
  SceneBase* s = Scene();
  if (m_bSlideMoving) return false;
  if (s && s->m_pMessage && s->m_pMessage->m_Panel.bSliding) return false;
  if (s && s->m_pBG && s->m_pBG->IsBusy()) return false;
  return true;
}

// Replaces a list that is already there. A visible count of 0 leaves the row count as the list was
// created with. If creation fails m_pList stays null, which state 4 answers by closing the window
// and state 15 by going back to the items.
void ItemUseWindow::OpenList(uint32_t kind, const uint32_t* ids, uint32_t count, uint32_t visible) {
  DestroyList();
  m_pList = CreateListWindow(m_pGraph, kind, ids, count);
  if (!m_pList) return;
  if (visible) m_pList->SetVisibleRows(visible);
  m_pList->m_OffsetMode = 2;
  m_pList->m_bLeftEnabled = 0;
  m_pList->OpenAt(kListX, kListY, kListZ);
  m_pList->m_bDimmer = 0;
  m_pList->m_bActive = 1;
}

void ItemUseWindow::DestroyList() {
  DestroyListWindow(m_pList);
  m_pList = nullptr;
}

// The picked row once the list has folded onto it, or -1; the list is
// then held still with the row shown where it was opened.
int32_t ItemUseWindow::TakePick() {
  // The row is checked against Count() because the callers use it as an index into m_Ids or
  // m_Charas.
  if (!m_pList || m_pList->m_Pick < 0 || uint32_t(m_pList->m_Pick) >= m_pList->Count()) return -1;
  const int32_t row = m_pList->m_Pick;
  m_pList->SetActive(0);
  m_pList->m_bActive = 0;
  m_pList->PlaceRow(uint32_t(row), kListX, kListY);
  return row;
}

// Takes back what TakePick did, after a no. Clearing m_Pick keeps the next TakePick from returning
// the refused row again.
void ItemUseWindow::Reopen(int32_t row) {
  if (!m_pList) return;
  m_pList->m_Pick = -1;
  m_pList->m_StartRow = row;
  m_pList->m_State = kListOpenStart;
  m_pList->SetActive(1);
}

bool ItemUseWindow::Confirm(const char* name, const char* suffix) {
  // The name is cut on a character boundary so that the line ends whole.
  const size_t tail = std::strlen(suffix);
  // Room for the suffix is set aside first: a suffix of 14 bytes leaves 242 of the 256 for the
  // name and its terminator, so the suffix is never the part that gets cut.
  plat::SjisCopy(m_szLine, sizeof m_szLine - tail, name ? name : "");
  std::strncat(m_szLine, suffix, sizeof m_szLine - std::strlen(m_szLine) - 1);
  SceneBase* s = Scene();
  if (!s || !s->m_pConfirm) return true;  // nobody to ask: taken as no below
  s->m_pConfirm->SetPosition(kDialogX, kDialogY);
  // False means the dialog did not open; the calling state then stays where it is and asks again
  // on the next call.
  return s->m_pConfirm->Open3(kDialogYesNoAlt, 0, m_szLine, plat::SJ("よろしいですか？"), "", kAskFadeMs) != 0;
}

// Depends on m_ChosenItem still being 30 or 31, so it must run before state 14 replaces that with
// kItemNobody.
uint32_t ItemUseWindow::BuildCharaList() {
  m_CharaCount = 0;
  GameData* d = m_pGameData ? m_pGameData : CampaignData();
  if (!d) return 0;
  for (uint32_t c = kFirstPartner; c <= kLastPartner; ++c) {
    const CharaWork* w = GetCharaWork(c, 1);
    if (!w || w->notJoined || w->lost || w->currentPartner) continue;
    const bool marked = d->events3[kPartnerMark[c - kFirstPartner]] != 0;
    // Item 30 takes marked partners and item 31 unmarked ones. For partner 4 the mark is entry 9:
    // if it is nonzero, the partner is listed for item 30 and skipped for item 31.
    if (marked != (m_ChosenItem == int32_t(kForgetItem))) continue;
    m_Charas[m_CharaCount++] = c;
  }
  return m_CharaCount;
}

// Returns 1 while the window is at work and 0 once state 12 has finished. The scene's layers are
// fetched anew on each call, and a step whose layer is null is left out.
uint32_t ItemUseWindow::Update() {
  SceneBase* s = Scene();
  MessageWindow* message = s ? s->m_pMessage : nullptr;
  BackgroundLayer* bg = s ? s->m_pBG : nullptr;
  ConfirmDialog* dialog = s ? s->m_pConfirm : nullptr;
  switch (m_State) {
    case 0:
      if (bg && bg->LoadBG("bg101") == 0) bg->FadeIn(1, kFadeMs);
      if (message) message->OpenStatusPanel(kStatusDepth);
      if (m_pSlide) ToggleSlideMenu(m_pSlide, 0);
      m_State = 1;
      return 1;
    // The loop also comes back here after an item is used. The frame spent here lets FrameMove
    // refresh m_bSlideMoving before state 2 tests it.
    case 1:
      m_State = 2;
      return 1;
    case 2:
      if (!LayersIdle()) return 1;
      m_State = 3;
      [[fallthrough]];
    case 3: {
      GameData* d = m_pGameData ? m_pGameData : CampaignData();
      // The first 256 held units: the list shows no more.
      m_IdCount = d ? ExpandItemCounts(d->items, m_Ids, kItemUseIds) : 0;
      m_ChosenItem = -1;
      // An empty stock still runs the result script, with 0 in its variable; state 8 then starts
      // the closing.
      if (m_IdCount == 0) {
        m_bNoItems = 1;
        m_State = 7;
        return 1;
      }
      OpenList(kListItems, m_Ids, m_IdCount, 0);
      if (m_pClose) ActivateButtons(&m_pClose, 1);
      m_State = 4;
      return 1;
    }
    case 4: {
      // The left key only puts the pointer at the close button's position; closing still needs the
      // click found below.
      if (NQ_GetKey(dik::kLeft, kInputPressed) && m_pClose) {
        float x = 0, y = 0, z = 0;
        m_pClose->GetPosition(&x, &y, &z);
        NQ_SetMousePos(int32_t(x), int32_t(y), 1);
      }
      const int32_t row = TakePick();
      if (row < 0) {
        // A list that could not be made takes the same way out as a click on the close button.
        if (!m_pList || (m_pClose && FindClickedButton(&m_pClose, 1) == 0)) {
          if (m_pList) m_pList->m_bActive = 0;
          m_State = 9;
        }
        return 1;
      }
      m_ChosenRow = row;
      m_ChosenItem = int32_t(m_Ids[row]);
      // Inactive while the question is open: a no turns it on again in state 6, a yes leaves it
      // off until state 3.
      if (m_pClose) DeactivateButtons(&m_pClose, 1, -1);
      m_State = 5;
      return 1;
    }
    case 5:
      if (!Confirm(GetItemText(uint32_t(m_ChosenItem)), plat::SJ("を使用します。"))) return 1;
      m_State = 6;
      return 1;
    case 6: {
      // An answer of 0 is yes. The preset 1 stands for no, so without a dialog the item is kept
      // and the list comes back. A nonzero GetResult means there is no answer yet.
      int32_t answer = 1;
      if (dialog && dialog->GetResult(&answer)) return 1;
      if (answer == 0) {
        DestroyList();
        m_State = 7;
        return 1;
      }
      Reopen(m_ChosenRow);
      if (m_pClose) ActivateButtons(&m_pClose, 1);
      m_State = 4;
      return 1;
    }
    case 7:
      // The item number goes out plus one, which leaves 0 free for the empty stock: item 19 sends
      // 20 and kItemNobody sends 33.
      SetScriptVar(kItemResultVar, m_bNoItems ? 0 : uint32_t(m_ChosenItem + 1));
      if (s && !s->RequestScript("STResult.bin")) return 1;  // tried again next frame
      m_State = 8;
      return 1;
    case 8:
      if (s && s->IsScriptRequested()) return 1;
      if (m_bNoItems) {
        m_State = 9;
        return 1;
      }
      // On the second pass of a partner item that found nobody, m_ChosenItem is kItemNobody here;
      // nothing changes and the item list returns.
      ApplyItemEffect(uint32_t(m_ChosenItem), s);
      if (m_ChosenItem == int32_t(kForgetItem) || m_ChosenItem == int32_t(kCharmItem)) {
        m_State = 13;
        return 1;
      }
      if (ItemReopensStatusPanel(uint32_t(m_ChosenItem)) && message) message->OpenStatusPanel(kStatusDepth);
      m_State = 1;
      return 1;
    case 9:
      if (m_pClose && m_pClose->m_bBusy) return 1;
      m_State = 10;
      return 1;
    case 10:
      if (m_pList) {
        m_pList->SetActive(1);
        m_pList->GETNUMBER(nullptr, -1);
      }
      m_State = 11;
      return 1;
    case 11:
      // The list must reach its closed state before it is destroyed. Only then are the status
      // panel, background and slide panel sent away, and state 12 waits for them.
      if (m_pList && m_pList->m_State != kListClosed) return 1;
      DestroyList();
      if (message) message->CloseStatusPanel();
      if (bg) bg->FadeOut(1, kFadeMs);
      // The same toggle that brought the panel in at state 0 takes it out here, so the two calls
      // must stay paired.
      if (m_pSlide) ToggleSlideMenu(m_pSlide, 0);
      m_State = 12;
      return 1;
    case 12:
      if (!LayersIdle()) return 1;
      // Dropped only when the layers are at rest, because the owner destroys the window on this
      // flag.
      m_bOpen = 0;
      m_State = kItemUseFinished;
      return 0;
    case 13:
      m_State = 14;
      return 1;
    case 14:
      if (BuildCharaList() == 0) {
        // Sends the machine through the script a second time, with the partner item still in
        // stock.
        m_ChosenItem = int32_t(kItemNobody);
        m_State = 7;
        return 1;
      }
      OpenList(kListCharas, m_Charas, m_CharaCount, kCharaRows);
      m_State = 15;
      return 1;
    case 15: {
      // Esc on the character list goes back to the items unused.
      if (m_pList && m_pList->m_bCancel && m_pList->m_State == kListInput) {
        DestroyList();
        m_State = 1;
        return 1;
      }
      const int32_t row = TakePick();
      if (row < 0) {
        if (!m_pList) m_State = 1;
        return 1;
      }
      m_ChosenRow = row;
      m_ChosenChara = int32_t(m_Charas[row]);
      m_State = 16;
      return 1;
    }
    case 16: {
      const CharaWork* c = GetCharaWork(uint32_t(m_ChosenChara), 1);
      char name[kNameSize + 1] = {};
      // The buffer is one byte longer than kNameSize, so a name that fills its whole field still
      // ends in a null.
      if (c) plat::SjisCopy(name, sizeof name, c->name, kNameSize);
      if (!Confirm(name, plat::SJ("に使用します。"))) return 1;
      m_State = 17;
      return 1;
    }
    case 17: {
      int32_t answer = 1;
      if (dialog && dialog->GetResult(&answer)) return 1;
      if (answer != 0) {
        Reopen(m_ChosenRow);
        m_State = 15;
        return 1;
      }
      DestroyList();
      if (m_ChosenItem == int32_t(kForgetItem))
        ClearFormerPartner(uint32_t(m_ChosenChara));
      else
        AdjustCharaStats(uint32_t(m_ChosenChara), 0, 0, 0, 40);
      // The item is spent only here, after the yes, so a no or Esc on the way costs nothing.
      RemoveItem(uint32_t(m_ChosenItem), kPlayerTrade, 0);
      m_State = 1;
      return 1;
    }
    default:
      return 0;
  }
}
