/*
 * Runs the fleet organisation screen as two nested machines: an intro that slides the menu in and
 * shows the guidance text, then a main machine whose steps take input, open lists, run dialogs and
 * finish. FrameMove drives both, and afterwards passes the frame on to the child sprites, buttons,
 * panels and list. Assignments are made in m_Plan, a working copy read from the game data at
 * construction and written back by Commit once validation passes. After a change to m_Plan or
 * m_CurrentUnit, RefreshUnitDisplay has to run, because panels and icons hold what they were last
 * given. Children that could not be made stay null and the code steps around them.
 */
#include "campaign/fleet_organizer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/input.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "panels/ship_status_panel.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/result.h"
#include "platform/sjis.h"
#include "scene/confirm_dialog.h"
#include "scene/scene_base.h"
#include "script/face_window.h"
#include "script/message_window.h"
#include "ui/button.h"
#include "ui/list_window.h"
#include "ui/slide_panel.h"
#include "ui/soft_keyboard.h"
#include "ui/system_menu.h"
#include "ui/ui_context.h"

// Kept as UTF-8, so text built from it has to pass through Utf8ToCp932 before it reaches the
// message window or a dialog.
const char* const kFleetAdviserName = "ミレイユ＝カダン";

namespace {

constexpr const char* kArchive = "data\\data.vlt";
constexpr const char* kAtlasMember = "organize\\organize.png";
constexpr const char* kBackgroundMember = "organize\\fst00.png";
constexpr const char* kAdviserFace = "chf001_00";
constexpr uint32_t kDialogMs = 250;
constexpr float kUnitNameX = 260, kUnitNameY = 102, kUnitNameZ = 0.401f;
// Lifting a picked slot moves it to just below the list's z while keeping the order frame, icon,
// list: 0.4072998, 0.4072999, 0.4073. These gaps of 0.0000001 are about three float steps at this
// size, so there is hardly room to fit another layer between them.
constexpr float kFrameZ = 0.405f, kIconZ = 0.406f, kLiftedFrameZ = 0.4072998f, kLiftedIconZ = 0.4072999f;
constexpr float kListZ = 0.4073f;
// Slide time per tab crossed, shared by the unit tab marker and the category marker: three tabs
// take 249 ms.
constexpr uint32_t kTabStepMs = 83;
constexpr uint8_t kKeypad[6] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D};  // keypad 1..6

// One button's six atlas entries and its place. The order of rect is the order in which
// MakeAtlasButton hands the looks out, so the two must change together.
struct ButtonLooks {
  uint32_t rect[6];  // group 0 look 1, 0, 2; group 1 look 1, 0, 2
  float x, y, z;
};
constexpr ButtonLooks kButtonLooks[FleetOrganizer::kMainButtons] = {
    {{20, 18, 22, 21, 19, 23}, 50, 62, 0.402f},
    {{26, 24, 28, 27, 25, 29}, 690, 116.5f, 0.402f},
    {{14, 12, 16, 15, 13, 17}, 50, 102, 0.402f},
};
constexpr ButtonLooks kPanelLooks[FleetOrganizer::kPanelButtons] = {
    {{2, 0, 4, 3, 1, 5}, 106, 78.5f, 0.415f},
    {{8, 6, 10, 9, 7, 11}, 106, 120.5f, 0.415f},
    {{95, 93, 97, 96, 94, 98}, 426, 124.5f, 0.415f},
};

// Puts the name after a run of blanks, which sets how far right it stands on its line. The result
// is still UTF-8.
std::string Signature(uint32_t blanks) {
  return std::string(blanks, ' ') + kFleetAdviserName;
}

}  // namespace

// The order of the calls matters. The plan is read first because RefreshUnitDisplay shows it,
// textures and atlas size come before the sprites and buttons cut from them, and the slide menu is
// built from sprites and buttons that must exist by then.
FleetOrganizer::FleetOrganizer(GraphicsSystem* graph, SceneBase* scene, GameData* data)
    : m_pGraph(graph), m_pScene(scene), m_pData(data) {
  if (m_pData) ReadFleetPlan(*m_pData, m_Plan);
  LoadTextures();
  BuildSprites();
  BuildButtons();
  BuildPanelButtons();
  // Status panels bound to unit 0's slots; each binds its ship's stored
  // captain until the first refresh below.
  for (uint32_t k = 0; k < kFleetSlots; ++k) {
    m_pStatus[k] = CreateShipStatusPanel(m_pGraph);
    if (!m_pStatus[k]) continue;
    const FleetSlotPlace& p = kFleetSlotPlaces[k];
    // With no game data the panel is set up with kNone in place of a ship number.
    uint8_t ship = m_pData ? m_pData->ownUnits[0].ships[k] : kNone;
    (void)m_pStatus[k]->Setup(kStatusShipAndCaptain, 1, ship, p.panelX, p.panelY, 0.403f, 1, 0);
  }
  (void)LoadSoftKeyboardTextures(m_KeySheets);
  const SlideMenuDesc desc =
      SlideMenuOf(m_pSprite[kSprHeader], m_pSprite[kSprHeaderAlt], {m_pButton[kBtnAuto], m_pButton[kBtnFinish]});
  // Without a header sprite there is no slide menu, and RunIntro then passes over its slide step.
  if (desc.pHeader) m_pSlideMenu = CreateSlideMenu(&desc, 0.401f);
  RefreshUnitDisplay();
}

// The slide menu goes before the header sprites and buttons it was built from, and the textures
// are released last, after the sprites that show them are deleted.
FleetOrganizer::~FleetOrganizer() {
  if (m_pScene) m_pScene->Sound().StopSE(0, 0);
  DestroyListWindow(m_pList);
  DestroySoftKeyboard(m_pKeyboard);
  (void)ReleaseSoftKeyboardTextures(m_KeySheets);
  ReleasePanelPicture();
  DestroySlideMenu(m_pSlideMenu);
  for (Button*& b : m_pPanelButton) {
    DestroyButton(b);
    b = nullptr;
  }
  DestroyButton(m_pShipRename);
  m_pShipRename = nullptr;
  for (ShipStatusPanel*& p : m_pStatus) {
    DestroyShipStatusPanel(p);
    p = nullptr;
  }
  for (Button*& b : m_pButton) {
    DestroyButton(b);
    b = nullptr;
  }
  for (Sprite*& s : m_pSprite) {
    delete s;
    s = nullptr;
  }
  if (m_pAtlasTex) (void)NQ_ReleaseTexture(m_pAtlasTex);
  for (plat::Texture* t : m_pClassTex)
    if (t) (void)NQ_ReleaseTexture(t);
}

// Loads the eight class pictures, sig000 to sig007, and the atlas. If the atlas or its size cannot
// be read, the size is reset; GetFleetAtlasRect then refuses a texture size of 0, so no button is
// built and sprites get no atlas UVs.
void FleetOrganizer::LoadTextures() {
  for (uint32_t n = 0; n < 8; ++n) {
    char member[32];
    std::snprintf(member, sizeof member, "sig\\sig%03u.png", n);
    m_pClassTex[n] = EntryTexture(member, kArchive);
  }
  m_pAtlasTex = EntryTexture(kAtlasMember, kArchive);
  if (!m_pAtlasTex ||
      GetPngSize(kArchive, kAtlasMember, &m_AtlasSize.width, &m_AtlasSize.height, &m_AtlasSize.texWidth,
                 &m_AtlasSize.texHeight) != 0)
    m_AtlasSize = SheetSize{};
}

// Returns a hidden sprite sized from the atlas entry, or null for a bad entry, no graphics system,
// no memory or no quad. The caller owns it; here the results go into m_pSprite, which the
// destructor empties.
Sprite* FleetOrganizer::AtlasSprite(uint32_t entry, float x, float y, float z) {
  if (!m_pGraph || entry >= kFleetAtlasCount) return nullptr;
  const UiRect& r = FleetAtlas[entry];
  auto* s = new (std::nothrow) Sprite(m_pGraph, r.width, r.height, 0, 0);
  if (!s) return nullptr;
  if (!s->GetQuad()) {
    delete s;
    return nullptr;
  }
  s->SetTexture(m_pAtlasTex);
  SetAtlasLook(s, entry);
  s->SetPosition(x, y, z);
  s->Show(0);
  return s;
}

// Changes the UVs alone, so a sprite keeps the size of the entry it was created with; swap between
// entries of equal size. The corners go in as top-left, bottom-left, top-right, bottom-right. On a
// bad entry the old look stays.
void FleetOrganizer::SetAtlasLook(Sprite* sprite, uint32_t entry) {
  Point2 uv[4];
  if (!sprite || !GetFleetAtlasRect(entry, m_AtlasSize.texWidth, m_AtlasSize.texHeight, nullptr, nullptr, uv)) return;
  sprite->SetUV(uv[0].x, uv[0].y, uv[1].x, uv[1].y, uv[2].x, uv[2].y, uv[3].x, uv[3].y);
}

// Fills m_pSprite by fixed index. A sprite that fails leaves its place null, so whoever reads the
// array has to test it first.
void FleetOrganizer::BuildSprites() {
  if (!m_pGraph) return;
  if (Sprite* bg = CreateSpriteFromPng(m_pGraph, nullptr, kArchive, kBackgroundMember, 0)) {
    bg->SetPosition(0, 0, 0.4f);
    bg->Show(1);
    m_pSprite[kSprBackground] = bg;
  }
  if (auto* badge = new (std::nothrow) Sprite(m_pGraph, 64, 64, 0, 0)) {
    if (badge->GetQuad()) {
      badge->SetPosition(371, 149, 0.401f);
      badge->Show(1);
      m_pSprite[kSprBadge] = badge;
    } else {
      delete badge;
    }
  }
  const char* const kPanelBacks[2] = {"organize\\wev101.png", "organize\\wev101av.png"};
  for (uint32_t i = 0; i < 2; ++i)
    if (Sprite* s = CreateSpriteFromPng(m_pGraph, nullptr, kArchive, kPanelBacks[i], 0)) {
      // The panel parts start 243 pixels up, hidden. The picture below uses the same offset, 76 -
      // 243 = -167, so it lies 76 pixels under the top edge of the panel back.
      s->SetPosition(0, -243, 0.414f);
      s->Show(0);
      m_pSprite[kSprPanelBack + i] = s;
    }
  if (auto* pic = new (std::nothrow) Sprite(m_pGraph, 64, 64, 0, 0)) {
    if (pic->GetQuad()) {
      pic->SetPosition(303, 76 - 243, 0.415f);
      pic->Show(0);
      m_pSprite[kSprPanelPicture] = pic;
    } else {
      delete pic;
    }
  }
  // The category sprites wait far off the screen at -1000; ShowCategoryTabs gives them their real
  // place, which depends on the column of the picked slot.
  m_pSprite[kSprCategoryFrame] = AtlasSprite(kFleetCategoryFrame, -1000, -1000, 0.41f);
  m_pSprite[kSprCategoryMarker] = AtlasSprite(kFleetMarker, -1000, -1000, 0.4102f);
  for (uint32_t k = 0; k < kShipCategoryCount; ++k) {
    m_pSprite[kSprEmptyMark + k] = AtlasSprite(kFleetEmptyMark, -1000, -1000, 0.4103f);
    // The atlas stores both sets' normal looks first, while the sprites are ordered by set, hence
    // the swapped middle pair. Category 2 takes entries 66, 68, 67, 69. Later code relies on this:
    // i / 2 is the set and i % 2 is 1 for the selected look.
    const uint32_t rect[4] = {kFleetCategoryTabFirst + 4 * k, kFleetCategoryTabFirst + 4 * k + 2,
                              kFleetCategoryTabFirst + 4 * k + 1, kFleetCategoryTabFirst + 4 * k + 3};
    for (uint32_t i = 0; i < 4; ++i) m_pSprite[kSprCategoryTab + 4 * k + i] = AtlasSprite(rect[i], -1000, -1000, 0.4101f);
  }
  if (auto* pic = new (std::nothrow) Sprite(m_pGraph, 196, 128, 0, 0)) {
    if (pic->GetQuad()) {
      // The picture fills 196 of the texture's 256 columns, so u ends at 0.765625; otherwise the
      // unused right part would be squeezed in.
      pic->SetUV(0, 0, 0, 1, 196.0f / 256.0f, 0, 196.0f / 256.0f, 1);
      pic->Show(0);
      m_pSprite[kSprClassPicture] = pic;
    } else {
      delete pic;
    }
  }
  m_pSprite[kSprHeader] = AtlasSprite(kFleetMenuHeader, -1000, -1000, 0.401f);
  m_pSprite[kSprHeaderAlt] = AtlasSprite(kFleetMenuHeaderAlt, -1000, -1000, 0.401f);
  m_pSprite[kSprTabMarker] = AtlasSprite(kFleetMarker, kFleetTabX[0], kFleetTabY, 0.402f);
  if (m_pSprite[kSprTabMarker]) m_pSprite[kSprTabMarker]->Show(1);
  for (uint32_t k = 0; k < kFleetTabs; ++k) {
    // Sprite order: set 0 normal, set 0 selected, set 1 normal, set 1 selected.
    const uint32_t rect[4] = {kFleetUnitTabFirst + 4 * k, kFleetUnitTabFirst + 4 * k + 2, kFleetUnitTabFirst + 4 * k + 1,
                              kFleetUnitTabFirst + 4 * k + 3};
    // Unit 5 takes entries 54, 56, 55, 57, which end just before the first category tab at 58. The
    // tabs are made hidden, and ApplyLooks shows the right one of each four.
    for (uint32_t i = 0; i < 4; ++i) m_pSprite[kSprUnitTab + 4 * k + i] = AtlasSprite(rect[i], kFleetTabX[k], kFleetTabY, 0.401f);
  }
  for (uint32_t k = 0; k < kFleetSlots; ++k) {
    const FleetSlotPlace& p = kFleetSlotPlaces[k];
    m_pSprite[kSprSlotFrame + k] = AtlasSprite(kFleetSlotFrame, p.frameX, p.frameY, kFrameZ);
    if (m_pSprite[kSprSlotFrame + k]) m_pSprite[kSprSlotFrame + k]->Show(1);
    m_pSprite[kSprClassIcon + k] = AtlasSprite(kFleetClassIconFirst, p.iconX, p.iconY, kIconZ);
  }
}

// Builds a button with two groups of three looks from the atlas; null if an entry has no rectangle
// or the button cannot be made. w and h are overwritten on each pass, so the size of the sixth
// entry serves for the whole button, and the six entries should be equally large.
static Button* MakeAtlasButton(GraphicsSystem* graph, plat::Texture* atlas, const SheetSize& size, const ButtonLooks& b) {
  SpriteFrame looks[6];
  uint32_t w = 0, h = 0;
  for (uint32_t k = 0; k < 6; ++k) {
    looks[k].pTexture = atlas;
    if (!GetFleetAtlasRect(b.rect[k], size.texWidth, size.texHeight, &w, &h, looks[k].uv)) return nullptr;
  }
  // The first look, group 0 lit, goes in through CreateButton; the other five are added one by one
  // after it.
  Button* button = CreateButton(graph, &looks[0], b.x, b.y, b.z, float(w), float(h));
  if (!button) return nullptr;
  (void)button->SetLook(0, kLookNormal, &looks[1], float(w), float(h));
  (void)button->SetLook(0, kLookPressed, &looks[2], float(w), float(h));
  (void)button->SetLook(1, kLookLit, &looks[3], float(w), float(h));
  (void)button->SetLook(1, kLookNormal, &looks[4], float(w), float(h));
  (void)button->SetLook(1, kLookPressed, &looks[5], float(w), float(h));
  // A new button starts inert, so clicks during the intro have no effect until the main machine
  // calls ReadyButtons.
  button->m_State = kButtonInert;
  return button;
}

// Stops at the first button that fails, leaving the later entries null. The buttons stay hidden at
// first.
void FleetOrganizer::BuildPanelButtons() {
  if (!m_pGraph || !m_pAtlasTex) return;
  for (uint32_t i = 0; i < kPanelButtons; ++i) {
    m_pPanelButton[i] = MakeAtlasButton(m_pGraph, m_pAtlasTex, m_AtlasSize, kPanelLooks[i]);
    if (!m_pPanelButton[i]) return;
    m_pPanelButton[i]->Show(0);
  }
}

void FleetOrganizer::BuildButtons() {
  if (!m_pGraph || !m_pAtlasTex) return;
  for (uint32_t i = 0; i < kMainButtons; ++i) {
    m_pButton[i] = MakeAtlasButton(m_pGraph, m_pAtlasTex, m_AtlasSize, kButtonLooks[i]);
    if (!m_pButton[i]) return;  // the later buttons stay null
    m_pButton[i]->Show(1);
  }
  // Uses the same six atlas entries as the second main button. Its place is given as 0, 0 because
  // ShowClassPicture moves it along with the class picture.
  const ButtonLooks shipRename = {{26, 24, 28, 27, 25, 29}, 0, 0, 0.4111f};
  m_pShipRename = MakeAtlasButton(m_pGraph, m_pAtlasTex, m_AtlasSize, shipRename);
  if (m_pShipRename) m_pShipRename->Show(0);
}

// ---- Device phases and the frame ----

#define FOR_EACH_CHILD(call)                                        \
  do {                                                              \
    for (Sprite* s : m_pSprite)                                     \
      if (s) {                                                      \
        uint32_t hr = s->call;                                      \
        if (plat::Failed(hr)) return hr;                            \
      }                                                             \
    for (Button* b : m_pButton)                                     \
      if (b) {                                                      \
        uint32_t hr = b->call;                                      \
        if (plat::Failed(hr)) return hr;                            \
      }                                                             \
    for (Button* b : m_pPanelButton)                                \
      if (b) {                                                      \
        uint32_t hr = b->call;                                      \
        if (plat::Failed(hr)) return hr;                            \
      }                                                             \
    if (m_pShipRename) {                                            \
      uint32_t hr = m_pShipRename->call;                            \
      if (plat::Failed(hr)) return hr;                              \
    }                                                               \
    for (ShipStatusPanel* p : m_pStatus)                            \
      if (p) {                                                      \
        uint32_t hr = p->call;                                      \
        if (plat::Failed(hr)) return hr;                            \
      }                                                             \
    if (m_pList) {                                                  \
      uint32_t hr = m_pList->call;                                  \
      if (plat::Failed(hr)) return hr;                              \
    }                                                               \
    if (m_pKeyboard) {                                              \
      uint32_t hr = m_pKeyboard->call;                              \
      if (plat::Failed(hr)) return hr;                              \
    }                                                               \
  } while (0)

// Written out in full because sprites take no argument here while the other children need the
// device. The first failure is returned at once, and the children after it are not initialised.
uint32_t FleetOrganizer::InitDeviceObjects(plat::Device* device) {
  // Kept so that a list opened later, after this phase has passed, can still be initialised in
  // OpenList and OpenShipList.
  m_pDevice = device;
  for (Sprite* s : m_pSprite)
    if (s) {
      uint32_t hr = s->InitDeviceObjects();
      if (plat::Failed(hr)) return hr;
    }
  for (Button* b : m_pButton)
    if (b) {
      uint32_t hr = b->InitDeviceObjects(device);
      if (plat::Failed(hr)) return hr;
    }
  for (Button* b : m_pPanelButton)
    if (b) {
      uint32_t hr = b->InitDeviceObjects(device);
      if (plat::Failed(hr)) return hr;
    }
  if (m_pShipRename) {
    uint32_t hr = m_pShipRename->InitDeviceObjects(device);
    if (plat::Failed(hr)) return hr;
  }
  for (ShipStatusPanel* p : m_pStatus)
    if (p) {
      uint32_t hr = p->InitDeviceObjects(device);
      if (plat::Failed(hr)) return hr;
    }
  if (m_pList) {
    uint32_t hr = m_pList->InitDeviceObjects(device);
    if (plat::Failed(hr)) return hr;
  }
  if (m_pKeyboard) return m_pKeyboard->InitDeviceObjects(device);
  return 0;
}
uint32_t FleetOrganizer::RestoreDeviceObjects() {
  // The macro contains return statements: the first child that fails ends this method with its
  // code, and the children after it are not called.
  FOR_EACH_CHILD(RestoreDeviceObjects());
  return 0;
}
uint32_t FleetOrganizer::DeleteDeviceObjects() {
  FOR_EACH_CHILD(DeleteDeviceObjects());
  return 0;
}
uint32_t FleetOrganizer::InvalidateDeviceObjects() {
  FOR_EACH_CHILD(InvalidateDeviceObjects());
  return 0;
}

// Runs the screen's own machine before the children move, so that looks, positions and a newly
// opened list take effect in the same frame.
uint32_t FleetOrganizer::FrameMove() {
  // An open system menu stops the screen and everything on it.
  SystemMenu* menu = m_pScene ? m_pScene->GetSystemMenu() : nullptr;
  // Children are skipped too, so button presses and list movement stand still along with the
  // machine.
  if (menu && menu->IsOpen()) return 0;
  if (m_Phase == kPhaseIntro) RunIntro();
  else if (m_Phase == kPhaseMain) RunMain();
  else m_bBusy = 0;
  // Value 0 shows the first header and 1 the alternative; another value shows neither. Show is
  // called only when the state has to change.
  uint32_t alt = UiSetting0();
  if (Sprite* h = m_pSprite[kSprHeader]; h && h->IsShown() != (alt == 0 ? 1u : 0u)) h->Show(alt == 0);
  if (Sprite* h = m_pSprite[kSprHeaderAlt]; h && h->IsShown() != (alt == 1 ? 1u : 0u)) h->Show(alt == 1);
  FOR_EACH_CHILD(FrameMove());
  return 0;
}

// Unlike in the device phases, the children's results are not looked at, so a failure in one does
// not keep the rest from being drawn.
uint32_t FleetOrganizer::Render() {
  for (Sprite* s : m_pSprite)
    if (s) s->Render();
  for (Button* b : m_pButton)
    if (b) b->Render();
  for (Button* b : m_pPanelButton)
    if (b) b->Render();
  if (m_pShipRename) m_pShipRename->Render();
  for (ShipStatusPanel* p : m_pStatus)
    if (p) p->Render();
  if (m_pList) m_pList->Render();
  if (m_pKeyboard) m_pKeyboard->Render();
  return 0;
}

#undef FOR_EACH_CHILD

// ---- Intro ----

void FleetOrganizer::ShowGuidance() {
  // Without a message window there is nothing to show, and RunIntro does not wait for the player
  // either.
  if (!m_pScene || !m_pScene->m_pMessage) return;
  MessageWindow* w = m_pScene->m_pMessage;
  w->ClearText();
  if (m_pScene->m_pFace) (void)m_pScene->m_pFace->LoadFace(kAdviserFace, -1);
  static const std::string sig = plat::Utf8ToCp932(Signature(20));
  w->SetText(plat::SJ("艦隊編成を行います。"), 0);
  w->SetText("", 1);
  w->SetText(plat::SJ("各部隊に、翼官と艦を組み合わせて"), 2);
  w->SetText(sig.c_str(), 3);
  w->SetText(plat::SJ("配置して下さい。"), 4);
  w->SetText("", 5);
}

// Steps through the intro: slide the menu in, open the message window, show face and guidance,
// wait for the player, close, then pass to the main phase. Each wait counts as done when its
// object is missing, so with neither slide menu nor message window the intro ends after eight
// calls, one per step.
void FleetOrganizer::RunIntro() {
  MessageWindow* w = m_pScene ? m_pScene->m_pMessage : nullptr;
  FaceWindow* face = m_pScene ? m_pScene->m_pFace : nullptr;
  switch (m_Step) {
    case 0:
      m_Step = 1;
      break;
    case 1:
      if (m_pSlideMenu) ToggleSlideMenu(m_pSlideMenu, plat::ClockMs());
      m_Step = 2;
      break;
    case 2:
      // AnimateSlideMenu returns 0 once the slide is over; until then this step repeats each
      // frame.
      if (!m_pSlideMenu || AnimateSlideMenu(m_pSlideMenu, 0) == 0) m_Step = 3;
      break;
    case 3:
      if (w) {
        w->OpenWindow(0);
        w->SetDefaultMessageLayout();
      }
      m_Step = 4;
      break;
    case 4:
      // The guidance waits until the opening animation is over, so text and face do not appear on
      // a half-open window.
      if (!w || !w->IsAnimating()) {
        if (face) {
          face->SetFaceNoise(0);
          face->ShowFace(1);
        }
        ShowGuidance();
        m_Step = 5;
      }
      break;
    case 5:
      // The text stays until WaitAdvance reports 1, the player's go-ahead.
      if (!w || w->WaitAdvance(0) == 1) {
        if (w) w->ClearText();
        m_Step = 6;
      }
      break;
    case 6:
      if (face) face->ShowFace(0);
      if (w) w->CloseWindow();
      m_Step = 7;
      break;
    case 7:
      // The main phase starts only after the closing animation, which keeps slot input off while
      // the window is still on the screen.
      if (!w || !w->IsAnimating()) {
        m_Phase = kPhaseMain;
        m_Step = 0;
      }
      break;
    default:
      break;
  }
  // Also run during the intro, so that the tabs, slot frames and unit name are already right
  // before input is taken.
  StepTabMarker();
  ApplyLooks();
  QueueUnitName();
}

// ---- Main machine ----

FleetInput FleetOrganizer::ReadInput() const {
  // Gathers the frame's input for the step functions. Arrow keys are read twice: triggered repeats
  // while held, for moving a cursor, and pressed reports a new press once.
  FleetInput in;
  in.right = NQ_GetKey(dik::kRight, kInputTriggered);
  in.left = NQ_GetKey(dik::kLeft, kInputTriggered);
  in.up = NQ_GetKey(dik::kUp, kInputTriggered);
  in.down = NQ_GetKey(dik::kDown, kInputTriggered);
  in.rightPress = NQ_GetKey(dik::kRight, kInputPressed);
  in.leftPress = NQ_GetKey(dik::kLeft, kInputPressed);
  // If several keypad digits go down in one frame, the lowest wins, because the loop stops at the
  // first hit.
  for (int32_t k = 0; k < 6; ++k)
    if (NQ_GetKey(kKeypad[k], kInputPressed)) {
      in.keypadDigit = k;
      break;
    }
  in.decide = NQ_GetMouseButton(0, kInputPressed) || NQ_GetKey(dik::kReturn, kInputPressed) ||
              NQ_GetKey(dik::kNumpadEnter, kInputPressed);
  // Both stay -1 when the mouse position cannot be read.
  int32_t x = -1, y = -1;
  if (NQ_GetMousePos(&x, &y, 1)) {
    in.mouseX = x;
    in.mouseY = y;
  }
  return in;
}

// The counterpart of the DeactivateButtons calls in MainInput and HandleSlotDrag. A step that
// returns to input without it would leave the main buttons dead.
void FleetOrganizer::ReadyButtons() {
  ActivateButtons(m_pButton, kMainButtons);
}

// The main machine. Step 1 takes input; 2 waits for a pressed button and branches; 3 and 4 open
// and run a list; 5 and 6 the rename and badge panel; 7 and 8 ask before automatic organisation; 9
// and 10 ask before finishing; 11 and 12 report a plan that failed validation. Paired steps fall
// through, so what was opened is polled in the same frame.
void FleetOrganizer::RunMain() {
  // These flags describe one frame: MainInput sets them and ApplyLooks reads them below. Without
  // the reset, a tab or slot would stay lit after the cursor had left it.
  m_bSlotCursor = 0;
  m_bTabHover = 0;
  m_bFormationHover = 0;
  m_bHoverChanged = 0;
  ConfirmDialog* dialog = m_pScene ? m_pScene->m_pConfirm : nullptr;
  int32_t result = -1;
  switch (m_Step) {
    case 0:
      ReadyButtons();
      m_Step = 1;
      break;
    case 1:
      MainInput();
      break;
    case 2: {
      Button* b = m_PressedButton >= 0 ? m_pButton[m_PressedButton] : nullptr;
      // Waits for the pressed button to stop being busy before acting. m_PressedButton keeps which
      // one it was, since the click itself is long past by then.
      if (!b || b->m_bBusy == 0) {
        if (m_PressedButton == int32_t(kBtnAuto)) m_Step = 7;
        else if (m_PressedButton == int32_t(kBtnFinish)) m_Step = 9;
        else m_Step = 5;
      }
      break;
    }
    case 3:
      // Lifted before the list opens and lowered in step 4. Both calls use m_CursorRow, which must
      // not change in between, or the wrong slot would be lowered.
      LiftPickedSlot(true);
      OpenList();
      m_Step = 4;
      break;
    case 4:
      if (RunList()) {
        // m_pList can already be null here, when the list could not be made or a category switch
        // failed. The refresh that follows puts the new choice on the panels.
        DestroyListWindow(m_pList);
        m_pList = nullptr;
        LiftPickedSlot(false);
        ReadyButtons();
        RefreshUnitDisplay();
        m_Step = 1;
      }
      break;
    case 5:
      // Called with 0 for the current unit; RunList passes 1 for the ship under the highlight.
      BeginRenameBadge(0);
      m_Step = 6;
      [[fallthrough]];
    case 6:
      if (RunRenameBadge()) {
        ReadyButtons();
        m_Step = 1;
      }
      break;
    case 7:
      if (dialog)
        dialog->Open3(2, 0, plat::SJ("編成のお手伝いをさせて頂きます。"), plat::SJ("現在までの配置は抹消されます。"),
                      plat::SJ("よろしいですか？"), kDialogMs);
      m_Step = 8;
      [[fallthrough]];
    case 8:
      // GetResult stays nonzero while the dialog is open, and a result of 0 means the player
      // agreed. With no dialog the automatic organisation goes ahead unasked.
      if (!dialog || !dialog->GetResult(&result)) {
        if (!dialog || result == 0) AutoOrganize();
        ReadyButtons();
        m_Step = 1;
      }
      break;
    case 9:
      if (dialog)
        dialog->Open3(0, 0, plat::SJ("艦隊編成を終了します。"), plat::SJ("この編成でよろしいですか？"), "", kDialogMs);
      m_Step = 10;
      [[fallthrough]];
    case 10:
      if (!dialog || !dialog->GetResult(&result)) {
        if (!dialog || result == 0) {
          // A plan that fails is not committed; the machine goes on to the message in step 11 and
          // then back to input with the plan as it was.
          if (Validate() != 0) {
            m_Step = 11;
          } else {
            Commit();
            // FrameMove sees the finished phase on its next run and clears m_bBusy there, one
            // frame after the commit.
            m_Phase = kPhaseFinished;
            m_Step = 0;
          }
        } else {
          ReadyButtons();
          m_Step = 1;
        }
      }
      // Only a failed validation may fall into step 11; waiting, refusal and success all leave the
      // switch here.
      if (m_Step != 11) break;
      [[fallthrough]];
    case 11: {
      // A half slot is a character without a ship and gets its own wording; other failures are
      // reported as characters not yet placed. The blanks before the name differ with the message.
      bool half = m_Check.kind == FleetFailure::HalfSlot;
      std::string s0 = plat::Utf8ToCp932(Signature(half ? 40 : 32));
      std::string s1 = plat::Utf8ToCp932(Signature(12));
      const char* lines[kDialogLines] = {
          half ? plat::SJ("戦艦に搭乗していない翼官がいます。") : plat::SJ("配置されていない翼官がいます。"), s0.c_str(),
          half ? plat::SJ("全ての翼官に艦を与えて下さい。") : plat::SJ("全ての翼官を配置して下さい。"), s1.c_str(), "",
          ""};
      if (dialog) dialog->Open6(1, 0, lines, kDialogMs);
      m_Step = 12;
      [[fallthrough]];
    }
    case 12:
      if (!dialog || !dialog->GetResult(&result)) {
        // For a half slot the screen jumps to the unit concerned. The marker is set straight onto
        // its tab, and the slide flag is cleared first, as StepTabMarker would otherwise move it
        // back onto the old path.
        if (m_Check.kind == FleetFailure::HalfSlot && m_Check.unit >= 0) {
          m_CurrentUnit = uint32_t(m_Check.unit);
          RefreshUnitDisplay();
          FleetRect r = FleetTabRect(m_CurrentUnit);
          m_bMarkerMoving = 0;
          if (Sprite* marker = m_pSprite[kSprTabMarker]) marker->SetPosition(float(r.left), float(r.top), 0.402f);
        }
        ReadyButtons();
        m_Step = 1;
      }
      break;
    default:
      m_Step = 1;
      break;
  }
  // Runs after the switch so that this frame's hover, unit and list state are what gets drawn.
  StepTabMarker();
  ApplyLooks();
  QueueUnitName();
}

// Takes input in order of priority: slot drag, unit tabs, slot cursor, main buttons. A drag that
// starts, a tab that is chosen or a slot that is picked ends the method, so one click does not act
// twice. While a drag goes on, tabs and cursor are left out.
void FleetOrganizer::MainInput() {
  FleetInput in = ReadInput();
  if (HandleSlotDrag(in)) return;
  if (!m_bDragging) {
    FleetTabStep tab = StepUnitTabs(in, m_HoveredTab, int32_t(m_CurrentUnit));
    // A tab chosen by key pulls the mouse onto it, so that mouse and keyboard agree on the hovered
    // tab next frame.
    if (tab.warp) (void)NQ_SetMousePos(tab.warpX, tab.warpY, 1);
    m_HoveredTab = tab.hovered;
    m_bTabHover = tab.hover;
    m_bHoverChanged |= tab.changed;
    if (tab.chosen) {
      UiPlaySE(5);
      uint32_t old = m_CurrentUnit;
      m_CurrentUnit = uint32_t(tab.hovered);
      RefreshUnitDisplay();
      float x = 0, y = 0, z = 0;
      // The slide starts from where the marker is now, not from the old tab, so a second choice
      // during a slide carries on without a jump.
      if (Sprite* marker = m_pSprite[kSprTabMarker]) marker->GetPosition(&x, &y, &z);
      FleetRect r = FleetTabRect(m_CurrentUnit);
      m_bMarkerMoving = 1;
      m_MarkerStart = plat::ClockMs();
      // From unit 1 to unit 4 this gives 3 * 83 = 249 ms. Choosing the current unit again gives 0,
      // which StepTabMarker treats as already arrived.
      m_MarkerDuration = kTabStepMs * uint32_t(std::abs(int32_t(m_CurrentUnit) - int32_t(old)));
      m_MarkerFromX = x;
      m_MarkerFromY = y;
      m_MarkerToX = float(r.left);
      m_MarkerToY = float(r.top);
      return;
    }
    FleetCursorStep cur = StepSlotCursor(in, m_CursorRow, m_CursorHalf);
    if (cur.warp) (void)NQ_SetMousePos(cur.warpX, cur.warpY, 1);
    m_bSlotCursor = cur.on;
    m_CursorRow = cur.row;
    m_CursorHalf = cur.half;
    m_bHoverChanged |= cur.changed;
    if (cur.picked) {
      UiPlaySE(1);
      m_Step = 3;
      // Keeps the main buttons from being clicked while the list is open; step 4 readies them
      // again.
      DeactivateButtons(m_pButton, kMainButtons, -1);
      return;
    }
  }
  // One sound per frame, whether a tab, the cursor or a slot changed, or several of them.
  if (m_bHoverChanged) UiPlaySE(0);
  int32_t pressed = FindClickedButton(m_pButton, kMainButtons);
  if (pressed >= 0) {
    DeactivateButtons(m_pButton, kMainButtons, pressed);
    m_PressedButton = pressed;
    m_Step = 2;
  }
}

// Lets the player swap two slots by dragging a class icon. Returns 1 only in the frame a drag
// starts. While it lasts, m_HoveredFrame is the slot the drag came from and m_DropTarget the slot
// under the mouse, or -1.
uint32_t FleetOrganizer::HandleSlotDrag(const FleetInput& in) {
  // The release frame no longer looks for a target, so the one found in the frame before is used.
  // Dragging slot 0 over slot 4 and letting go swaps 0 and 4.
  int32_t previousDrop = m_DropTarget;
  m_DropTarget = -1;
  Sprite* icon = m_HoveredFrame >= 0 ? m_pSprite[kSprClassIcon + uint32_t(m_HoveredFrame)] : nullptr;
  if (m_bDragging) {
    if (NQ_GetMouseButton(0, kInputDown)) {
      m_bFormationHover = 1;
      if (icon) {
        // Moves the icon by the distance the mouse has gone since the press, so it keeps its place
        // under the pointer instead of jumping to it.
        icon->SetPosition(m_IconStartX + float(in.mouseX - m_DragStartX), m_IconStartY + float(in.mouseY - m_DragStartY),
                          m_IconStartZ);
        icon->SetColour(0x7FFFFFFF);
      }
      // The slot the drag came from is left out, so dropping an icon back on it changes nothing.
      for (uint32_t k = 0; k < kFleetSlots; ++k)
        if (int32_t(k) != m_HoveredFrame && FleetFormationRect(k).Contains(in.mouseX, in.mouseY)) {
          m_DropTarget = int32_t(k);
          break;
        }
    } else {
      m_bDragging = 0;
      if (icon) {
        // The icon sprite belongs to its slot, not to the ship, so it returns home even after a
        // swap; RefreshUnitDisplay then gives both icons their new look.
        icon->SetPosition(m_IconStartX, m_IconStartY, m_IconStartZ);
        icon->SetColour(0xFFFFFFFF);
      }
      // Released outside another slot there is no target, and the plan stays unchanged.
      if (previousDrop >= 0) {
        SwapSlots(m_Plan, m_CurrentUnit, uint32_t(m_HoveredFrame), uint32_t(previousDrop));
        RefreshUnitDisplay();
      }
      ReadyButtons();
    }
    return 0;
  }
  int32_t hovered = -1;
  for (uint32_t k = 0; k < kFleetSlots; ++k)
    if (FleetFormationRect(k).Contains(in.mouseX, in.mouseY)) {
      hovered = int32_t(k);
      break;
    }
  if (hovered >= 0) m_bFormationHover = 1;
  if (hovered != m_HoveredFrame) m_bHoverChanged = 1;
  m_HoveredFrame = hovered;
  // A slot without a ship stays put; one without a character carries
  // its empty half along.
  if (hovered >= 0 && m_Plan.slots[m_CurrentUnit][hovered].ship != kNone && NQ_GetMouseButton(0, kInputPressed)) {
    UiPlaySE(7);
    m_bDragging = 1;
    m_DragStartX = in.mouseX;
    m_DragStartY = in.mouseY;
    DeactivateButtons(m_pButton, kMainButtons, -1);
    // Remembered for the way back: the icon is drawn relative to this place during the drag and
    // returned to it on release.
    if (Sprite* s = m_pSprite[kSprClassIcon + uint32_t(hovered)]) s->GetPosition(&m_IconStartX, &m_IconStartY, &m_IconStartZ);
    return 1;
  }
  return 0;
}

// Moves the marker in a straight line by elapsed time. With x going from 100 to 400 in 249 ms, 83
// ms gives t = 1/3 and x = 200. A duration of 0 skips the division and goes directly to the end.
void FleetOrganizer::StepTabMarker() {
  if (!m_bMarkerMoving) return;
  Sprite* marker = m_pSprite[kSprTabMarker];
  uint32_t elapsed = plat::ClockMs() - m_MarkerStart;
  if (elapsed < m_MarkerDuration) {
    float t = float(elapsed) / float(m_MarkerDuration);
    if (marker)
      marker->SetPosition(m_MarkerFromX + (m_MarkerToX - m_MarkerFromX) * t,
                          m_MarkerFromY + (m_MarkerToY - m_MarkerFromY) * t, 0.402f);
  } else {
    // The last step sets the exact target, so no rounding is left over whatever the frame rate.
    m_bMarkerMoving = 0;
    if (marker) marker->SetPosition(m_MarkerToX, m_MarkerToY, 0.402f);
  }
}

// Turns the hover, cursor and drag state into sprite looks. It also settles which state wins: an
// open list over the slot cursor, and the slot cursor over a hovered formation slot unless a drag
// is on.
void FleetOrganizer::ApplyLooks() {
  // While a list is open the picked slot stays lit.
  if (m_pList) {
    // Clearing the hovered frame and the drop target leaves m_CursorRow as the one slot that can
    // be lit.
    m_bFormationHover = 1;
    m_HoveredFrame = -1;
    m_DropTarget = -1;
    m_bSlotCursor = 1;
  } else if (m_bSlotCursor && !m_bDragging) {
    m_bFormationHover = 1;
    m_HoveredFrame = -1;
    m_DropTarget = -1;
  }
  uint32_t set = UiSetting0() == 1 ? 1 : 0;
  for (uint32_t k = 0; k < kFleetTabs; ++k) {
    bool selected = k == m_CurrentUnit || (m_bTabHover && int32_t(k) == m_HoveredTab);
    // Shows one of the four sprites per tab: set 1 and selected gives i = 3, set 0 and not
    // selected gives i = 0.
    for (uint32_t i = 0; i < 4; ++i) {
      Sprite* s = m_pSprite[kSprUnitTab + 4 * k + i];
      if (!s) continue;
      bool inSet = (i / 2) == set;
      bool look = (i % 2 == 1) == selected;
      s->Show(inSet && look);
    }
  }
  for (uint32_t k = 0; k < kFleetSlots; ++k) {
    bool lit = false;
    // A hovered slot and its drop target can be lit together during a drag. The cursor row counts
    // only when no frame is hovered.
    if (m_bFormationHover) {
      lit = int32_t(k) == m_HoveredFrame || int32_t(k) == m_DropTarget ||
            (m_HoveredFrame < 0 && m_bSlotCursor && int32_t(k) == m_CursorRow);
    }
    SetAtlasLook(m_pSprite[kSprSlotFrame + k], lit ? kFleetSlotFrameLit : kFleetSlotFrame);
  }
}

// Called at the end of both machines, so the name is queued anew for each frame they run.
void FleetOrganizer::QueueUnitName() {
  if (!m_pScene || !m_pData) return;
  // One byte more than the stored field leaves room for the terminator when a name fills all of
  // it.
  char name[kNameSize + 1];
  plat::SjisCopy(name, sizeof name, m_pData->ownUnits[m_CurrentUnit % kOwnUnitCount].name, kNameSize);
  m_pScene->QueueText(2, name, kUnitNameX, kUnitNameY, kUnitNameZ);
}

// Shows the current unit as it stands in m_Plan, not in the game data, where the changes may not
// have arrived yet. Call it after the plan or the current unit changes.
void FleetOrganizer::RefreshUnitDisplay() {
  for (uint32_t k = 0; k < kFleetSlots; ++k) {
    uint8_t ship = m_Plan.slots[m_CurrentUnit][k].ship;
    if (ShipStatusPanel* p = m_pStatus[k]) {
      (void)p->SetShipIndex(ship);
      (void)p->SetCaptainIndex(m_Plan.slots[m_CurrentUnit][k].character);
      (void)p->LoadCaptainFace(0, 1);
    }
    Sprite* icon = m_pSprite[kSprClassIcon + k];
    if (!icon) continue;
    // An empty slot, a ship number outside the table and a class without an icon all end as -1,
    // which hides the icon.
    int32_t entry = (ship < kOwnShipCount && m_pData) ? FleetClassIcon(m_pData->ownShips[ship].stats.classIndex) : -1;
    if (entry < 0) {
      icon->Show(0);
    } else {
      SetAtlasLook(icon, uint32_t(entry));
      icon->Show(1);
    }
  }
  if (Sprite* badge = m_pSprite[kSprBadge]; badge && m_pScene) {
    const SheetSize* size = nullptr;
    plat::Texture* tex = m_pScene->GetSpriteSheet(m_CurrentUnit + 2, &size);
    badge->SetTexture(tex);
    if (size && size->texWidth > 0 && size->texHeight > 0) {
      // Limits the UVs to the part of the texture the picture covers: 48 pixels in a 64-pixel
      // texture gives 0.75. Without a known size the previous UVs stay.
      float u = float(size->width) / size->texWidth, v = float(size->height) / size->texHeight;
      badge->SetUV(0, 0, 0, v, u, 0, u, v);
    }
    badge->Show(tex != nullptr);
  }
}

// Changes the z alone; x and y are read back from the sprite and set again. Without a picked row
// it does nothing.
void FleetOrganizer::LiftPickedSlot(bool lift) {
  if (m_CursorRow < 0) return;
  uint32_t k = uint32_t(m_CursorRow);
  float x = 0, y = 0, z = 0;
  if (Sprite* f = m_pSprite[kSprSlotFrame + k]) {
    f->GetPosition(&x, &y, &z);
    f->SetPosition(x, y, lift ? kLiftedFrameZ : kFrameZ);
  }
  if (Sprite* i = m_pSprite[kSprClassIcon + k]) {
    i->GetPosition(&x, &y, &z);
    i->SetPosition(x, y, lift ? kLiftedIconZ : kIconZ);
  }
}

// ---- Lists ----

void FleetOrganizer::OpenList() {
  // Half 1 of a slot is the character and half 0 the ship. The character list is built here; the
  // ship list needs its category counts first.
  if (m_CursorHalf == 1) {
    uint8_t avail[kPlayerCharaCount];
    m_ListCount = m_pData ? AvailableCharas(*m_pData, avail) : 0;
    for (uint32_t i = 0; i < m_ListCount; ++i) m_ListEntries[i] = avail[i];
    m_pList = CreateListWindow(m_pGraph, kListCharas, m_ListEntries, m_ListCount);
    if (!m_pList) return;  // counts as cancelled
    // Gives each row the emblem of the unit its character is already in. Rows, m_ListEntries and
    // m_RowEmblems share one index, so they must be filled in the same order.
    MapRowsToUnits(m_Plan, m_ListCount, avail, m_RowEmblems, true);
    m_pList->SetRowEmblems(m_RowEmblems);
    m_pList->m_bActive = 1;
    // The list is made long after the screen's own device phase, so it has to catch up here.
    if (m_pDevice) (void)m_pList->InitDeviceObjects(m_pDevice);
    FleetRect r = FleetCharaHalf(uint32_t(m_CursorRow));
    m_pList->OpenAt(float(r.CentreX()), float(r.CentreY()), kListZ);
    uint8_t held = m_Plan.slots[m_CurrentUnit][m_CursorRow].character;
    // Opens the fan at the character the slot now holds. If it holds none in the list, FanFromRow
    // is not called.
    for (uint32_t i = 0; i < m_ListCount; ++i)
      if (m_ListEntries[i] == held) m_pList->FanFromRow(int32_t(i));
    return;
  }
  // Counts the ships per category with the same test OpenShipList uses, so a count of 0 really
  // means an empty list. A ship of class 8 or above counts in every category. The counts are taken
  // once and kept while categories are switched.
  for (uint32_t k = 0; k < kShipCategoryCount; ++k) {
    m_CategoryCounts[k] = 0;
    if (m_pData)
      for (uint32_t i = 0; i < kOwnShipCount; ++i) {
        const ShipData& s = m_pData->ownShips[i];
        uint32_t cls = s.stats.classIndex;
        if (s.absent == 0 && s.lost == 0 && (cls >= 8 || OrganizeCategory(cls) == k)) ++m_CategoryCounts[k];
      }
  }
  OpenShipList(-1);
}

// A category of -1 is the first opening: it starts at the held ship's category and fans out from
// its row. Another value is a switch, which opens that category directly.
void FleetOrganizer::OpenShipList(int32_t category) {
  m_ShipListStep = 1;
  if (category < 0) m_bCategoryMarkerMoving = 0;
  uint8_t held = m_Plan.slots[m_CurrentUnit][m_CursorRow].ship;
  if (category < 0) {
    // With an empty slot the category from the last use stays. OrganizeCategory may give a value
    // outside the tabs, which is ignored in the same way.
    if (held < kOwnShipCount && m_pData) {
      uint8_t g = OrganizeCategory(m_pData->ownShips[held].stats.classIndex);
      if (g < kShipCategoryCount) m_CurrentCategory = g;
    }
  } else {
    m_CurrentCategory = uint32_t(category);
  }
  uint8_t ships[kOwnShipCount];
  m_ListCount = 0;
  if (m_pData)
    for (uint32_t i = 0; i < kOwnShipCount; ++i) {
      const ShipData& s = m_pData->ownShips[i];
      uint32_t cls = s.stats.classIndex;
      // Absent and lost ships cannot be chosen. Each ship is added at most once, so the array of
      // kOwnShipCount entries is large enough.
      if (s.absent == 0 && s.lost == 0 && (cls >= 8 || OrganizeCategory(cls) == m_CurrentCategory))
        ships[m_ListCount++] = uint8_t(i);
    }
  for (uint32_t i = 0; i < m_ListCount; ++i) m_ListEntries[i] = ships[i];
  m_pList = CreateListWindow(m_pGraph, kListShips, m_ListEntries, m_ListCount);
  if (!m_pList) return;
  m_pList->m_bLeftEnabled = 0;  // the arrows switch categories here
  m_pList->m_bRightEnabled = 0;
  MapRowsToUnits(m_Plan, m_ListCount, ships, m_RowEmblems, false);
  m_pList->SetRowEmblems(m_RowEmblems);
  m_pList->m_bActive = 1;
  if (m_pDevice) (void)m_pList->InitDeviceObjects(m_pDevice);
  FleetRect r = FleetShipHalf(uint32_t(m_CursorRow));
  m_pList->OpenAt(float(r.CentreX()), float(r.CentreY()), kListZ);
  if (category < 0) {
    for (uint32_t i = 0; i < m_ListCount; ++i)
      if (m_ListEntries[i] == held) m_pList->FanFromRow(int32_t(i));
  } else {
    m_pList->m_State = kListInput;  // a category switch opens without the fan
  }
}

// Places and shows the category tabs, marker and empty marks for the column of the picked slot.
// StepCategoryTabs calls it each time it runs, which is what keeps the marker sliding.
void FleetOrganizer::ShowCategoryTabs(bool show) {
  m_bCategoryTabs = show;
  bool left = IsLeftColumn(m_CursorRow);
  float base = CategoryBaseX(left);
  uint32_t set = UiSetting0() == 1 ? 1 : 0;
  if (Sprite* f = m_pSprite[kSprCategoryFrame]) {
    f->SetPosition(base, 210, 0.41f);
    f->Show(show);
  }
  if (Sprite* m = m_pSprite[kSprCategoryMarker]) {
    // Tabs stand 36 pixels apart from y 224. A slide from category 1 at 260 to category 3 at 332
    // takes 166 ms and is at 296 after 83 ms.
    float y = 224 + 36.0f * float(m_CurrentCategory);
    if (m_bCategoryMarkerMoving) {
      uint32_t elapsed = plat::ClockMs() - m_CategoryMarkerStart;
      if (elapsed < m_CategoryMarkerDuration)
        y = m_CategoryMarkerFromY +
            (m_CategoryMarkerToY - m_CategoryMarkerFromY) * float(elapsed) / float(m_CategoryMarkerDuration);
      else
        m_bCategoryMarkerMoving = 0;
    }
    m->SetPosition(base + 20, y, 0.4102f);
    m->Show(show);
  }
  for (uint32_t k = 0; k < kShipCategoryCount; ++k) {
    float y = 224 + 36.0f * float(k);
    if (Sprite* e = m_pSprite[kSprEmptyMark + k]) {
      e->SetPosition(base + 20, y, 0.4103f);
      // A category without ships is marked here and cannot be hovered in StepCategoryTabs.
      e->Show(show && m_CategoryCounts[k] == 0);
    }
    bool selected = k == m_CurrentCategory || int32_t(k) == m_HoveredCategory;
    for (uint32_t i = 0; i < 4; ++i) {
      Sprite* t = m_pSprite[kSprCategoryTab + 4 * k + i];
      if (!t) continue;
      t->SetPosition(base + 20, y, 0.4101f);
      t->Show(show && (i / 2) == set && ((i % 2) == 1) == selected);
    }
  }
  // The class picture and its rename button belong to the tabs and must not outlive them on the
  // screen.
  if (!show) ShowClassPicture(false);
}

void FleetOrganizer::ShowClassPicture(bool show) {
  Sprite* pic = m_pSprite[kSprClassPicture];
  if (!pic) return;
  // Without a class from 0 to 7 or its texture, the picture is hidden. The rename button goes with
  // it and is made inert, so a hidden button cannot be clicked.
  if (!show || m_HoveredClass < 0 || m_HoveredClass >= 8 || !m_pClassTex[m_HoveredClass]) {
    pic->Show(0);
    if (m_pShipRename) {
      m_pShipRename->Show(0);
      m_pShipRename->m_State = kButtonInert;
    }
    return;
  }
  Point2 at = ClassPicturePos(m_HighlightX, m_HighlightY, IsLeftColumn(m_CursorRow));
  pic->SetTexture(m_pClassTex[m_HoveredClass]);
  pic->SetPosition(at.x, at.y, 0.411f);
  pic->Show(1);
  if (m_pShipRename) {
    m_pShipRename->Show(1);
    // Only an inert button is made ready. This runs frame after frame, and resetting another state
    // would break off a press under way.
    if (m_pShipRename->m_State == kButtonInert) m_pShipRename->m_State = kButtonReady;
    m_pShipRename->MoveTo(at.x + 50, at.y + 26.5f, 0);
  }
}

// One frame of the tabs and class picture beside a settled ship list. The hovered category and
// class are worked out first, since both Show calls at the end draw from them.
void FleetOrganizer::StepCategoryTabs() {
  bool left = IsLeftColumn(m_CursorRow);
  FleetInput in = ReadInput();
  int32_t hovered = -1;
  for (uint32_t k = 0; k < kShipCategoryCount; ++k)
    if (m_CategoryCounts[k] != 0 && CategoryTabRect(k, left).Contains(in.mouseX, in.mouseY)) hovered = int32_t(k);
  // Sounds when the mouse enters a tab, not when it leaves one.
  if (hovered != m_HoveredCategory && hovered >= 0) UiPlaySE(0);
  m_HoveredCategory = hovered;
  // The highlighted ship row gives the class picture.
  if (m_pList && m_pList->m_Highlighted >= 0 && uint32_t(m_pList->m_Highlighted) < m_ListCount && m_pData) {
    // When no row is highlighted the last class stays, so the picture and its rename button remain
    // while the mouse moves from the row to the button.
    uint32_t ship = m_ListEntries[m_pList->m_Highlighted];
    m_HoveredRow = m_pList->m_Highlighted;
    m_HoveredShip = ship;
    m_HoveredClass = ship < kOwnShipCount ? int32_t(m_pData->ownShips[ship].stats.classIndex) : -1;
    float z = 0;
    (void)m_pList->GetCursorPosition(&m_HighlightX, &m_HighlightY, &z);
  } else if (m_pList && m_pList->m_FirstVisible != m_pList->m_FirstVisibleBeforeInput) {
    m_HoveredClass = -1;  // the rows moved under the picture
  }
  ShowCategoryTabs(true);
  ShowClassPicture(true);
}

// Rebuilds the ship list on another category; the marker slides there
// 83 ms per category step.
void FleetOrganizer::SwitchCategory(uint32_t next) {
  UiPlaySE(5);
  // Read before OpenShipList, which overwrites m_CurrentCategory; the slide needs the old value
  // for its start and length.
  uint32_t old = m_CurrentCategory;
  DestroyListWindow(m_pList);
  m_pList = nullptr;
  // This may leave m_pList null, so callers have to test it before they use the list again.
  OpenShipList(int32_t(next));
  m_HoveredClass = -1;
  m_bCategoryMarkerMoving = 1;
  m_CategoryMarkerStart = plat::ClockMs();
  m_CategoryMarkerDuration = kTabStepMs * uint32_t(std::abs(int32_t(next) - int32_t(old)));
  m_CategoryMarkerFromY = 224 + 36.0f * float(old);
  m_CategoryMarkerToY = 224 + 36.0f * float(next);
}

static bool in_range(int32_t category) { return category >= 0 && category < int32_t(kShipCategoryCount); }

// One frame of the open list. Returns 1 when it is finished, by a pick, a cancel or a list that
// could not be made, and RunMain then destroys it; 0 while it goes on. For ships, m_ShipListStep
// is 1 for normal input, 3 while the rename button finishes its press and 5 while the panel runs.
uint32_t FleetOrganizer::RunList() {
  if (!m_pList) return 1;  // a list that could not be made counts as cancelled
  if (m_CursorHalf == 0 && m_ShipListStep != 1) {
    // The rename and badge panel over the hovered ship; the list waits.
    if (m_ShipListStep == 3) {
      if (m_pShipRename && m_pShipRename->m_bBusy) return 0;
      BeginRenameBadge(1);
      m_ShipListStep = 5;
    }
    if (RunRenameBadge()) {
      m_ShipListStep = 1;
      // Undoes both switches made when the rename button was clicked; the list would otherwise
      // stay without input.
      m_pList->SetActive(1);
      m_pList->m_bActive = 1;
    }
    return 0;
  }
  if (m_CursorHalf == 0 && m_pShipRename && m_pList->m_State == kListInput &&
      FindClickedButton(&m_pShipRename, 1) == 0) {
    // The list is switched off here, before its own FrameMove comes later in the same frame.
    m_pList->SetActive(0);
    m_pList->m_bActive = 0;
    m_ShipListStep = 3;
    return 0;
  }
  if (m_CursorHalf == 0) {
    bool settled = m_pList->m_State == kListInput;
    // The tabs leave as soon as the list is cancelled or starts to close, not when it has finished
    // closing.
    if (m_pList->m_bCancel || m_pList->m_State >= kListCloseStart) {
      if (m_bCategoryTabs) ShowCategoryTabs(false);
    } else if (settled) {
      StepCategoryTabs();
      if (in_range(m_HoveredCategory) && uint32_t(m_HoveredCategory) != m_CurrentCategory &&
          ReadInput().decide) {
        // Leaves the method right after the switch, as the values read above belong to the list
        // that was just destroyed.
        SwitchCategory(uint32_t(m_HoveredCategory));
        if (!m_pList) {
          ShowCategoryTabs(false);
          return 1;
        }
        return 0;
      }
    }
  }
  if (m_pList->m_bCancel) return 1;
  if (m_CursorHalf == 0 && m_pList->m_State == kListInput) {
    // Takes new presses only, so holding an arrow moves one category and does not run through
    // them.
    bool right = NQ_GetKey(dik::kRight, kInputPressed), left = NQ_GetKey(dik::kLeft, kInputPressed);
    if (right || left) {
      // Empty categories are passed over. If no other one has ships, the result is the current
      // category and nothing is rebuilt.
      int32_t next = NextCategory(m_CategoryCounts, int32_t(m_CurrentCategory), right ? 1 : -1);
      if (next >= 0 && uint32_t(next) != m_CurrentCategory) {
        SwitchCategory(uint32_t(next));
        if (!m_pList) ShowCategoryTabs(false);
        return m_pList ? 0 : 1;
      }
    }
  }
  // A pick counts once the closing animation is over; the range test keeps it inside
  // m_ListEntries.
  if (m_pList->m_State != kListClosed || m_pList->m_Pick < 0 || uint32_t(m_pList->m_Pick) >= m_ListCount) return 0;
  // The entries were filled from 8-bit numbers, so narrowing them back loses nothing.
  uint8_t value = uint8_t(m_ListEntries[m_pList->m_Pick]);
  if (m_bCategoryTabs) ShowCategoryTabs(false);
  // Changes m_Plan alone; RunMain refreshes the display after the list is gone.
  if (m_CursorHalf == 1) (void)PickCharacter(m_Plan, m_CurrentUnit, uint32_t(m_CursorRow), value);
  else (void)PickShip(m_Plan, m_CurrentUnit, uint32_t(m_CursorRow), value);
  return 1;
}

// ---- Organisation ----

void FleetOrganizer::AutoOrganize() {
  // The leading :: is needed: inside the class the plain name finds this method, not the free
  // function that does the work.
  if (m_pData) ::AutoOrganize(*m_pData, m_Plan, plat::Rand);
  RefreshUnitDisplay();
}

// Returns 0 for a plan that may be committed. On failure m_Check tells RunMain which message to
// show and which unit to go to; without game data it fails before m_Check is filled.
uint32_t FleetOrganizer::Validate() {
  if (!m_pData) return plat::kFail;
  return ValidateFleetPlan(*m_pData, m_Plan, &m_Check);
}

// Writes the working plan into the game data. RunMain calls it once the player has agreed and
// Validate has returned 0.
void FleetOrganizer::Commit() {
  if (m_pData) CommitFleetPlan(*m_pData, m_Plan);
}

// Null when there is no memory. The caller owns the screen and gives it back through
// DestroyFleetOrganizer.
FleetOrganizer* CreateFleetOrganizer(GraphicsSystem* graph, SceneBase* scene, GameData* data) {
  return new (std::nothrow) FleetOrganizer(graph, scene, data);
}

// Null is allowed, as delete ignores it; FleetOrganisationRun relies on this when it is destroyed
// without a screen.
void DestroyFleetOrganizer(FleetOrganizer* organizer) { delete organizer; }
