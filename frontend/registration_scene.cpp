/*
 * Runs the commander and clan registration screen as a numbered state machine. FrameMove calls
 * Update once a frame; Update moves the state on and then lets DrawMain queue the texts and digits
 * for it, shifted by the m_Off that the slides set. StepMainInput handles the waiting state and
 * sends control to the dialogs, the clan list or the custom clan editor, which hand it back when
 * done. The scene owns its sprites, buttons and sheets, and the builders make just those still
 * null, so they can run again after a partial failure.
 */
#include "frontend/registration_scene.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/input.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "frontend/registration_rules.h"
#include "frontend/scene_creators.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "platform/clock.h"
#include "platform/file_chooser.h"
#include "platform/result.h"
#include "platform/sjis.h"
#include "scene/confirm_dialog.h"
#include "scene/frontend_flags.h"
#include "script/background_layer.h"
#include "script/face_window.h"
#include "script/message_window.h"
#include "ui/button.h"
#include "ui/list_rows.h"
#include "ui/list_window.h"
#include "ui/system_menu.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

namespace {

constexpr uint32_t kFail = plat::kFail;
constexpr uint32_t kDialogMs = 250;
constexpr float kStripW = 98, kStripH = 37;
constexpr float kCaretX = 260, kCaretY = 172, kCaretZ = 0.421f;
constexpr float kEditorCaretX = 244, kEditorCaretY = 187;
// The travel of each group from its start to its rest: -150 to 74 is 224 for the main pieces, -200
// to 43 is 243 for the editor's. A changed position table needs the matching value here, or the
// texts drift from their panel.
constexpr float kMainSlide = 224, kEditorSlide = 243;

// Null means the system time; see PictureImportNow.
std::time_t (*g_pictureClock)() = nullptr;

const char* T(const char* utf8) { return plat::SJ(utf8); }

// Corners of a w x h rectangle at (x, y) of a sheet.
void SheetCorners(const SpriteSheet& sheet, float w, float h, float x, float y, Point2 out[4]) {
  // UiRect takes the size before the position, the same order as the parameters.
  RectCorners(sheet.size, UiRect{w, h, x, y}, out);
}

SpriteFrame SheetFrame(const SpriteSheet& sheet, float w, float h, float x, float y) {
  SpriteFrame f;
  f.pTexture = sheet.pTexture;
  SheetCorners(sheet, w, h, x, y, f.uv);
  return f;
}

void LoadSheet(SpriteSheet& sheet, const char* member) {
  // A sheet already loaded is kept. If its size cannot be read the texture stays and the size
  // keeps its former value, so callers test the texture only.
  if (sheet.pTexture) return;
  sheet.pTexture = EntryTexture(member, RegistrationScene::kArchive);
  if (!sheet.pTexture) return;
  PictureSize size;
  if (GetPngSize(RegistrationScene::kArchive, member, &size.width, &size.height, &size.texWidth, &size.texHeight) ==
      0)
    sheet.size = size;
}

void ReleaseSheet(SpriteSheet& sheet) {
  if (sheet.pTexture) NQ_ReleaseTexture(sheet.pTexture);
  // Resetting the whole record makes the next LoadSheet load it afresh.
  sheet = SpriteSheet{};
}

void Show(Sprite* s, uint32_t flag) {
  // Accepts a missing sprite and calls Show only on a change, so DrawMain can use it every frame.
  if (s && s->IsShown() != flag) s->Show(flag);
}

void Hide(Sprite* const* sprites, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) Show(sprites[i], 0);
}

// Cursor moves read Triggered; Escape and the arrowPressed input read Pressed.
bool Triggered(uint8_t key) { return NQ_GetKey(key, kInputTriggered); }
bool Pressed(uint8_t key) { return NQ_GetKey(key, kInputPressed); }

bool ButtonBusy(const Button* b) { return b && b->m_bBusy; }

void CopyText(char* to, size_t size, const char* from) {
  // size must be at least 1. The buffer is cleared first and at most size - 1 bytes are copied, so
  // the text always ends in a zero; a null source gives an empty text.
  std::memset(to, 0, size);
  if (from) std::memcpy(to, from, strnlen(from, size - 1));
}

// Each entry holds the start point, the resting point and the depth. The start lies 224 pixels
// higher, above the screen's top edge, and the resting points equal the places in
// BuildRegistrationSprites.
constexpr SlidePos kFacePos = {176, -150, 176, 74, 0.402f};
constexpr SlidePos kPairPos[2] = {{109, -219, 109, 5, 0.40f}, {168, -150, 168, 74, 0.401f}};
constexpr SlidePos kCustomPos = {733, -106.5f, 733, 117.5f, 0.401f};
constexpr SlidePos kEditorSpritePos[2] = {{457, -200, 457, 43, 0.421f}, {227, -200, 227, 43, 0.421f}};
constexpr SlidePos kPanelPos = {0, -245, 0, -2, 0.42f};
struct ButtonPlace {
  float x, y;
};
// Indexed by button number, not by the order of the editor's ring: entry 2 is the small picture's
// button and entry 3 the large one's.
constexpr ButtonPlace kEditorButtonAt[kEditorButtons] = {{111, 76.5f}, {111, 116.5f}, {492, 137.5f}, {383, 89.5f},
                                                         {721, 75},    {721, 120},    {721, 154},    {721, 201}};
// First strips for buttons 0 to 3. The two picture buttons share strip 24, and OK and Back reuse
// the strips of the main screen's first two buttons.
constexpr uint32_t kEditorStrips[4] = {6, 12, 24, 24};

}  // namespace

// Replaces the time source; passing null returns to the system time.
void SetPictureImportClock(std::time_t (*now)()) { g_pictureClock = now; }
std::time_t PictureImportNow() { return g_pictureClock ? g_pictureClock() : std::time(nullptr); }

// Gives null when memory runs out instead of throwing.
RegistrationScene* CreateRegistrationSceneObject(uint32_t id) { return new (std::nothrow) RegistrationScene(id); }
SceneBase* CreateRegistrationScene(uint32_t id) { return CreateRegistrationSceneObject(id); }
void DestroyRegistrationScene(SceneBase* scene) { delete scene; }

// The next scene starts as this one's own id and is replaced when a dialog is answered with yes.
// Both own-clan records start from the table's row, so registering without opening the editor
// writes that row's values.
RegistrationScene::RegistrationScene(uint32_t id) : SceneBase(id), m_NextScene(id) {
  m_Working = ClanTable[kOwnClan];
  m_Edit = ClanTable[kOwnClan];
  CopyText(m_szClanName, sizeof m_szClanName, T("ネスタ"));
}

const ClanRecord& RegistrationScene::ShownRecord(uint32_t clan) const {
  // The player's own clan comes from the working record, which can differ from its table row; the
  // others come straight from the table. Read records through here so that list, screen and
  // campaign agree.
  return clan == kOwnClan ? m_Working : GetClanRecord(clan);
}

// ---- Lifetime ----

uint32_t RegistrationScene::FinalCleanup() {
  // Sprites go before the textures released further down. Each pointer is cleared, because the
  // builders take a non-null one as already made.
  for (Sprite*& s : m_pMain) delete s, s = nullptr;
  for (Sprite*& s : m_pEditor) delete s, s = nullptr;
  for (Sprite*& s : m_pNumber) delete s, s = nullptr;
  delete m_pFade;
  m_pFade = nullptr;
  for (Button*& b : m_pMainButton) DestroyButton(b), b = nullptr;
  for (Button*& b : m_pEditorButton) DestroyButton(b), b = nullptr;
  DestroySoftKeyboard(m_pKeyboard);
  m_pKeyboard = nullptr;
  DestroyListWindow(m_pList);
  m_pList = nullptr;
  DestroySlideMenu(m_pSlideMenu);
  m_pSlideMenu = nullptr;
  DestroySlideGroup(m_pMainGroup);
  m_pMainGroup = nullptr;
  DestroySlideGroup(m_pEditorGroup);
  m_pEditorGroup = nullptr;
  // The chooser can still be open when the scene is torn down, so it is closed here.
  if (m_bChooserOpen) plat::CloseFileChooser();
  m_bChooserOpen = 0;
  for (plat::Texture*& t : m_pPicture) {
    if (t) NQ_ReleaseTexture(t);
    t = nullptr;
  }
  ReleaseSheet(m_PanelSheet);
  ReleaseSheet(m_ClanSheet);
  ReleaseSheet(m_FaceSheet);
  // OpenClanList handed out the addresses of two members, which must not be used once this scene
  // is gone.
  SetClanListSheets(nullptr, nullptr);
  // Cleared only here, since state 0 and CommitRegistration both read the flag during the scene's
  // life. Left set, it would bring the bonus item to the next ordinary new game.
  SetNewGameFromCompleted(0);
  return SceneBase::FinalCleanup();
}

// Every owned piece in the order of the device phases; the first failure
// is returned.
#define REGISTRATION_PHASE(spriteCall, ownerCall)                        \
  for (Sprite* s : m_pMain)                                             \
    if (s) { uint32_t hr = s->spriteCall; if (plat::Failed(hr)) return hr; } \
  for (Button* b : m_pMainButton)                                       \
    if (b) { uint32_t hr = b->ownerCall; if (plat::Failed(hr)) return hr; } \
  for (Sprite* s : m_pEditor)                                           \
    if (s) { uint32_t hr = s->spriteCall; if (plat::Failed(hr)) return hr; } \
  for (Button* b : m_pEditorButton)                                     \
    if (b) { uint32_t hr = b->ownerCall; if (plat::Failed(hr)) return hr; } \
  for (Sprite* s : m_pNumber)                                           \
    if (s) { uint32_t hr = s->spriteCall; if (plat::Failed(hr)) return hr; } \
  if (m_pFade) { uint32_t hr = m_pFade->spriteCall; if (plat::Failed(hr)) return hr; } \
  if (m_pKeyboard) { uint32_t hr = m_pKeyboard->ownerCall; if (plat::Failed(hr)) return hr; } \
  if (m_pList) { uint32_t hr = m_pList->ownerCall; if (plat::Failed(hr)) return hr; }

uint32_t RegistrationScene::InitDeviceObjects(plat::Device* device) {
  // Sprites take no device while buttons, keyboard and list do, hence the two call forms. The
  // macro returns from this method on the first failure, so later pieces and the base class are
  // then not reached.
  REGISTRATION_PHASE(InitDeviceObjects(), InitDeviceObjects(device))
  return SceneBase::InitDeviceObjects(device);
}
uint32_t RegistrationScene::DeleteDeviceObjects() {
  REGISTRATION_PHASE(DeleteDeviceObjects(), DeleteDeviceObjects())
  return SceneBase::DeleteDeviceObjects();
}
uint32_t RegistrationScene::RestoreDeviceObjects() {
  REGISTRATION_PHASE(RestoreDeviceObjects(), RestoreDeviceObjects())
  return SceneBase::RestoreDeviceObjects();
}
uint32_t RegistrationScene::InvalidateDeviceObjects() {
  REGISTRATION_PHASE(InvalidateDeviceObjects(), InvalidateDeviceObjects())
  return SceneBase::InvalidateDeviceObjects();
}
uint32_t RegistrationScene::Render() {
  // Follows the macro's order: main pieces, editor pieces, digits, the fade, the keyboard and last
  // the clan list.
  REGISTRATION_PHASE(Render(), Render())
  return SceneBase::Render();
}

uint32_t RegistrationScene::FrameMove() {
  // An open system menu holds the screen: neither the state machine nor the pieces move until it
  // closes.
  if (m_pSystemMenu && m_pSystemMenu->IsOpen()) return SceneBase::FrameMove();
  // Update runs before the pieces' own FrameMove, so whatever it creates or shows is moved in the
  // same frame.
  if (Update() == 1) RequestScene(m_NextScene);
  REGISTRATION_PHASE(FrameMove(), FrameMove())
  return SceneBase::FrameMove();
}
#undef REGISTRATION_PHASE

// ---- Builders ----

Sprite* RegistrationScene::MakeSheetSprite(const SpriteSheet& sheet, float w, float h, float x, float y) {
  // A missing sheet gives null, which the builders turn into kFail.
  if (!sheet.pTexture) return nullptr;
  Point2 uv[4];
  SheetCorners(sheet, w, h, x, y, uv);
  return MakeListSprite(m_pGraph, w, h, false, sheet.pTexture, uv);
}

uint32_t RegistrationScene::BuildRegistrationSprites() {
  // The default pictures are loaded just for slots still empty, so an imported picture would be
  // kept.
  for (uint32_t w = 0; w < 2; ++w)
    if (!m_pPicture[w]) {
      m_pPicture[w] = EntryTexture(w == kSmall ? kSmallDefault : kLargeDefault, kArchive);
      if (!m_pPicture[w]) return kFail;
    }
  LoadSheet(m_PanelSheet, kPanelSheet);
  LoadSheet(m_ClanSheet, kClanSheet);
  LoadSheet(m_FaceSheet, kFaceSheet);
  if (!m_PanelSheet.pTexture || !m_ClanSheet.pTexture || !m_FaceSheet.pTexture) return kFail;
  // w, h, sx and sy cut the piece from its sheet; x, y and z place it on screen. The normal and
  // alternative looks share one place, and DrawMain shows one of the two. Depths rise from the top
  // panel (0.40) through the strip and the face to the highlight (0.403).
  struct Piece {
    uint32_t index;
    const SpriteSheet* sheet;
    float w, h, sx, sy, x, y, z;
  } pieces[] = {
      {kSideNormal, &m_PanelSheet, 127, 130, 789, 486, 0, 0, 0.41f},
      {kSideAlt, &m_PanelSheet, 127, 130, 789, 616, 0, 0, 0.41f},
      {kTopNormal, &m_PanelSheet, 691, 224, 98, 486, 109, 5, 0.40f},
      {kTopAlt, &m_PanelSheet, 691, 224, 98, 710, 109, 5, 0.40f},
      {kStripNormal, &m_ClanSheet, 465, 64, 0, 0, 168, 74, 0.401f},
      {kStripAlt, &m_ClanSheet, 465, 64, 0, 64, 168, 74, 0.401f},
      {kHighlight, &m_ClanSheet, 465, 64, 0, 128, 168, 74, 0.403f},
      {kFace, &m_FaceSheet, 64, 64, 0, 0, 176, 74, 0.402f},
  };
  for (const Piece& p : pieces) {
    if (m_pMain[p.index]) continue;
    m_pMain[p.index] = MakeSheetSprite(*p.sheet, p.w, p.h, p.sx, p.sy);
    if (!m_pMain[p.index]) return kFail;
    m_pMain[p.index]->SetPosition(p.x, p.y, p.z);
  }
  // Left, top, right and bottom of the clan strip: 168 + 465 = 633 and 74 + 64 = 138. Move the
  // strip and these must follow, as they decide hovering and clicks.
  m_ClanArea[0] = 168;
  m_ClanArea[1] = 74;
  m_ClanArea[2] = 633;
  m_ClanArea[3] = 138;
  return 0;
}

Button* RegistrationScene::MakeStripButton(uint32_t firstStrip, float x, float y, float z) {
  if (!m_PanelSheet.pTexture) return nullptr;
  // Strip 6 is the sheet's top row, so strip 12 starts at 37 * 6 = 222. The number is unsigned and
  // must be at least 6.
  auto strip = [&](uint32_t n) { return SheetFrame(m_PanelSheet, kStripW, kStripH, 0, kStripH * float(n - 6)); };
  SpriteFrame lit = strip(firstStrip + 1);
  Button* b = CreateButton(m_pGraph, &lit, x, y, z, kStripW, kStripH);
  if (!b) return nullptr;
  // Six strips in a row fill two sets of three looks. Strip 1, the lit one, was already given to
  // CreateButton and is skipped. If a look fails, the half-made button is destroyed so the caller
  // sees either a whole button or null.
  for (uint32_t j = 0; j < 6; ++j) {
    if (j == 1) continue;
    SpriteFrame f = strip(firstStrip + j);
    if (b->SetLook(j / 3, j % 3, &f, kStripW, kStripH) != 0) {
      DestroyButton(b);
      return nullptr;
    }
  }
  // Hidden at first; the slide menu or group brings it in.
  b->Show(0);
  return b;
}

Button* RegistrationScene::MakeArrowButton(bool up, float x, float y) {
  const SheetSize* size = nullptr;
  // The arrows come from the message sheet, looked up by name and not kept by the scene, so it
  // does not release it.
  plat::Texture* tex = GetSpriteSheet(kMsgSheet, &size);
  if (!tex || !size) return nullptr;
  SpriteSheet sheet{tex, *size};
  const float sy = up ? 172 : 192;
  SpriteFrame lit = SheetFrame(sheet, 40, 20, 740, sy);
  Button* b = CreateButton(m_pGraph, &lit, x, y, 0.421f, 40, 20);
  if (!b) return nullptr;
  for (uint32_t j = 0; j < 6; ++j) {
    if (j == 1) continue;
    // The column repeats after three, so both sets use the pictures at x 700, 740 and 780; the lit
    // one at 740 was passed to CreateButton.
    SpriteFrame f = SheetFrame(sheet, 40, 20, 700 + 40 * float(j % 3), sy);
    if (b->SetLook(j / 3, j % 3, &f, 40, 20) != 0) {
      DestroyButton(b);
      return nullptr;
    }
  }
  // Points keep moving while an arrow is held, so the arrows need the hold mode that the strip
  // buttons go without.
  b->SetHoldMode(1);
  b->Show(0);
  return b;
}

// Needs BuildRegistrationSprites to have run, because the menu and the group are put together from
// its sprites.
uint32_t RegistrationScene::BuildRegistrationButtons() {
  static constexpr struct {
    uint32_t strip;
    float x, y, z;
  } kButtons[kMainButtons] = {{6, 49, 61.5f, 0.411f}, {12, 49, 102.5f, 0.411f}, {18, 733, 117.5f, 0.401f}};
  // The table's rows stand in the order of the button numbers: Register, Back, Custom.
  for (uint32_t i = 0; i < kMainButtons; ++i) {
    if (m_pMainButton[i]) continue;
    m_pMainButton[i] = MakeStripButton(kButtons[i].strip, kButtons[i].x, kButtons[i].y, kButtons[i].z);
    if (!m_pMainButton[i]) return kFail;
  }
  if (!m_pSlideMenu) {
    SlideMenuDesc d;
    d.pHeader = m_pMain[kSideNormal];
    d.pAltHeader = m_pMain[kSideAlt];
    d.pButtons[0] = m_pMainButton[kRegButtonRegister];
    d.pButtons[1] = m_pMainButton[kRegButtonBack];
    d.count = 2;
    if (!d.pHeader) return kFail;
    m_pSlideMenu = CreateSlideMenu(&d, 0.41f);
    if (!m_pSlideMenu) return kFail;
  }
  // The face slides alone, while the top panel and the strip come in a normal and an alternative
  // pair that share kPairPos. Sprites and positions must be listed in the same order.
  if (!m_pMainGroup) {
    Sprite* sprites[1] = {m_pMain[kFace]};
    Sprite* pairA[2] = {m_pMain[kTopNormal], m_pMain[kStripNormal]};
    Sprite* pairB[2] = {m_pMain[kTopAlt], m_pMain[kStripAlt]};
    Button* buttons[1] = {m_pMainButton[kRegButtonCustom]};
    SlideGroupDesc d;
    d.pSprites = sprites;
    d.pPairA = pairA;
    d.pPairB = pairB;
    d.pButtons = buttons;
    d.pSpritePos = &kFacePos;
    d.pPairPos = kPairPos;
    d.pButtonPos = &kCustomPos;
    d.spriteCount = 1;
    d.pairCount = 2;
    d.buttonCount = 1;
    m_pMainGroup = CreateSlideGroup(&d);
    if (!m_pMainGroup) return kFail;
  }
  return 0;
}

// Both panel looks are created at their start point, y -245; with a height of 243 their lower edge
// is at -2, just above the screen.
uint32_t RegistrationScene::BuildCustomClanSprites() {
  if (!m_pEditor[kPanelNormal]) {
    m_pEditor[kPanelNormal] = MakeSheetSprite(m_PanelSheet, 800, 243, 98, 0);
    if (!m_pEditor[kPanelNormal]) return kFail;
    m_pEditor[kPanelNormal]->SetPosition(kPanelPos.inX, kPanelPos.inY, kPanelPos.z);
  }
  if (!m_pEditor[kPanelAlt]) {
    m_pEditor[kPanelAlt] = MakeSheetSprite(m_PanelSheet, 800, 243, 98, 243);
    if (!m_pEditor[kPanelAlt]) return kFail;
    m_pEditor[kPanelAlt]->SetPosition(kPanelPos.inX, kPanelPos.inY, kPanelPos.z);
  }
  for (uint32_t w = 0; w < 2; ++w) {
    // Relies on the small and large picture slots being neighbours, in the same order as
    // m_pPicture and kEditorSpritePos.
    Sprite*& s = m_pEditor[kSmallPicture + w];
    if (s) continue;
    if (!m_pPicture[w]) return kFail;
    const float pw = w == kSmall ? 64 : 90, ph = w == kSmall ? 64 : 110;
    // The corners assume a texture with sides rounded up to a power of two: the 90 x 110 picture
    // fills 90/128 by 110/128 of its texture, the 64 x 64 one all of it. Without this the empty
    // margin would show.
    const float tw = float(NextPowerOfTwo(uint32_t(pw))), th = float(NextPowerOfTwo(uint32_t(ph)));
    const Point2 uv[4] = {{0, 0}, {0, ph / th}, {pw / tw, 0}, {pw / tw, ph / th}};
    s = MakeListSprite(m_pGraph, pw, ph, false, m_pPicture[w], uv);
    if (!s) return kFail;
    s->SetPosition(kEditorSpritePos[w].inX, kEditorSpritePos[w].inY, kEditorSpritePos[w].z);
  }
  return 0;
}

uint32_t RegistrationScene::BuildCustomClanButtons() {
  for (uint32_t i = 0; i < kEditorButtons; ++i) {
    if (m_pEditorButton[i]) continue;
    const ButtonPlace& at = kEditorButtonAt[i];
    // The first four are strip buttons with their own row in kEditorStrips; the remaining four are
    // arrows, where the two up buttons pick the upward picture.
    if (i < 4) m_pEditorButton[i] = MakeStripButton(kEditorStrips[i], at.x, at.y, 0.421f);
    else m_pEditorButton[i] = MakeArrowButton(i == kEditorSpaceUp || i == kEditorOperationUp, at.x, at.y);
    if (!m_pEditorButton[i]) return kFail;
  }
  if (!m_pEditorGroup) {
    Sprite* sprites[2] = {m_pEditor[kSmallPicture], m_pEditor[kLargePicture]};
    Sprite* pairA[1] = {m_pEditor[kPanelNormal]};
    Sprite* pairB[1] = {m_pEditor[kPanelAlt]};
    SlidePos buttonPos[kEditorButtons];
    // The starts are worked out from the resting places, 243 higher: OK rests at 76.5 and starts
    // at -166.5.
    for (uint32_t i = 0; i < kEditorButtons; ++i)
      buttonPos[i] = {kEditorButtonAt[i].x, kEditorButtonAt[i].y - kEditorSlide, kEditorButtonAt[i].x,
                      kEditorButtonAt[i].y, 0.421f};
    SlideGroupDesc d;
    d.pSprites = sprites;
    d.pPairA = pairA;
    d.pPairB = pairB;
    d.pButtons = m_pEditorButton;
    d.pSpritePos = kEditorSpritePos;
    d.pPairPos = &kPanelPos;
    d.pButtonPos = buttonPos;
    d.spriteCount = 2;
    d.pairCount = 1;
    d.buttonCount = kEditorButtons;
    m_pEditorGroup = CreateSlideGroup(&d);
    if (!m_pEditorGroup) return kFail;
  }
  return 0;
}

uint32_t RegistrationScene::BuildNumberSprites() {
  const SpriteSheet atlas = UiSheet(kAtlasSheet);
  if (!atlas.pTexture) return kFail;
  Point2 uv[4];
  // Every digit starts with the corners of atlas entry 0; DrawMain gives the main ones their real
  // value each frame.
  GetAtlasUV(0, &uv[0], &uv[1], &uv[2], &uv[3]);
  for (uint32_t i = 0; i < kDigits; ++i) {
    if (m_pNumber[i]) continue;
    m_pNumber[i] = MakeListSprite(m_pGraph, 9, 12, false, atlas.pTexture, uv);
    if (!m_pNumber[i]) return kFail;
  }
  // Counts through the gauge slots, so kGaugeOperation must come before kGaugeSpace with no other
  // slot between them.
  for (uint32_t i = kGaugeOperation; i <= kGaugeSpace; ++i) {
    if (m_pNumber[i]) continue;
    m_pNumber[i] = CreateAtlasSprite(m_pGraph, 0, 0);
    if (!m_pNumber[i]) return kFail;
  }
  return 0;
}

uint32_t RegistrationScene::SetClanFace(uint32_t clan) {
  // Numbers above the own clan have no face and are refused before the sheet is cut.
  if (clan > kOwnClan) return kFail;
  Sprite* face = m_pMain[kFace];
  if (!face) return kFail;
  if (clan < kOwnClan) {
    Point2 uv[4];
    // Faces are 64 pixel cells, eight to a row: clan 10 is column 2 of row 1, at x 128 and y 64.
    SheetCorners(m_FaceSheet, 64, 64, 64 * float(clan % 8), 64 * float(clan / 8), uv);
    face->SetTexture(m_FaceSheet.pTexture);
    face->SetUV(uv[0].x, uv[0].y, uv[1].x, uv[1].y, uv[2].x, uv[2].y, uv[3].x, uv[3].y);
  } else {
    // The own clan shows its small picture instead, which fills its texture, so the corners run
    // from 0 to 1. The texture has to be set on both paths, since the sprite switches between the
    // two sources.
    face->SetTexture(m_pPicture[kSmall]);
    face->SetUV(0, 0, 0, 1, 1, 0, 1, 1);
  }
  Show(face, 1);
  return 0;
}

// ---- Pieces of the states ----

void RegistrationScene::KeyboardOn(uint32_t on) {
  if (m_pKeyboard) m_pKeyboard->m_bActive = on;
}

void RegistrationScene::ActivateMain() { ActivateButtons(m_pMainButton, kMainButtons); }
void RegistrationScene::ActivateEditor() { ActivateButtons(m_pEditorButton, kEditorButtons); }

// The fraction is cut off, so 400.5 becomes 400.
void RegistrationScene::MoveCursorTo(float x, float y) { NQ_SetMousePos(int32_t(x), int32_t(y), 1); }

bool RegistrationScene::ClanAreaHovered() const {
  return NQ_IsMouseInRect(m_ClanArea[0], m_ClanArea[1], m_ClanArea[2], m_ClanArea[3], 1);
}

void RegistrationScene::OpenClanList() {
  // One list at a time; a second call leaves the open one alone.
  if (m_pList) return;
  ClanListRow rows[kClanRows];
  for (uint32_t c = 0; c < kClanRows; ++c) {
    const ClanRecord& r = ShownRecord(c);
    rows[c] = {r.operation, r.space, r.funds};
  }
  SetClanListSheets(&m_ClanSheet, &m_FaceSheet);
  uint32_t ids[kClanRows];
  for (uint32_t c = 0; c < kClanRows; ++c) ids[c] = c;
  m_pList = CreateListWindow(m_pGraph, kListClans, ids, kClanRows);
  // Nothing on the main screen has been switched off yet, so if the list cannot be made the player
  // simply goes on in state 10.
  if (!m_pList) return;
  // The middle of the clan strip: halfway from 168 to 633 and from 74 to 138.
  m_pList->OpenAt(400.5f, 106, 0.6f);
  m_pList->FanFromRow(m_Clan);
  for (uint32_t c = 0; c < kClanRows; ++c) m_pList->SetClanRow(rows[c], c);
  m_pList->SetActive(1);
  // From here the main screen is silenced and its clan details hidden so that the list alone takes
  // input. State 16 undoes this when the list ends.
  KeyboardOn(0);
  DeactivateButtons(m_pMainButton, kMainButtons, -1);
  m_bClanDetails = 0;
  Show(m_pMain[kHighlight], 0);
  Show(m_pMain[kFace], 0);
}

void RegistrationScene::CommitRegistration() {
  // Without campaign data nothing is written, yet state 12 still goes on to the strategy scene.
  if (!m_pGameData) return;
  ::CommitRegistration(*m_pGameData, m_Clan, ShownRecord(m_Clan), m_szPlayerName, GetNewGameFromCompleted());
}

// ---- The main machine ----

uint32_t RegistrationScene::Update() {
  // States 0 to 4 build the screen, start the music and lift the black; 5 to 9 slide the pieces in
  // and show the greeting. 10 waits for input and branches to 11 to 14 for buttons and dialogs, 15
  // for the editor and 16 for the list, all of which can return to 10. 17 to 20 slide out and fade
  // to black, and 21 returns 1.
  uint32_t result = 0;
  const bool sliding = m_State == 5 || m_State == 6 || m_State == 18;
  // m_Off is the vertical shift of texts and digits. Outside the sliding states it must be 0, or
  // they would stand away from their panel.
  if (!sliding) m_Off = 0;
  int32_t answer = -1;
  switch (m_State) {
    case 0: {
      Point2 uv[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
      // A sprite without a texture over the whole 800 x 600 screen; its colour alone makes the
      // fade.
      if (!m_pFade) m_pFade = MakeListSprite(m_pGraph, 800, 600, false, nullptr, uv);
      if (m_pFade) {
        m_pFade->SetPosition(0, 0, 0.8f);
        m_pFade->SetColour(0xFF000000);
        m_pFade->Show(1);
      }
      if (m_pBG && m_pBG->LoadBG("bg000") == 0) m_pBG->FadeIn(1, 0);
      if (!m_pKeyboard) m_pKeyboard = CreateSoftKeyboard(m_pGraph, nullptr);
      if (m_pKeyboard) m_pKeyboard->SetCaret(kCaretX, kCaretY, kCaretZ, 0);
      // A builder that gives up leaves the pieces it made; the screen runs
      // with those.
      (void)BuildRegistrationSprites();
      (void)BuildRegistrationButtons();
      (void)BuildCustomClanSprites();
      (void)BuildCustomClanButtons();
      (void)BuildNumberSprites();
      // A new game from a completed campaign cannot go back. The cleared flag also stops Escape
      // and makes the arrow keys pass over Back.
      if (GetNewGameFromCompleted() && m_pMainButton[kRegButtonBack])
        m_pMainButton[kRegButtonBack]->m_bEnabled = 0;
      m_State = 1;
      break;
    }
    case 1:
      Sound().PlayBGM(kBgm, 1);
      m_State = 2;
      break;
    case 2:
      // The black stays up until the music has really started, so picture and music begin
      // together.
      if (Sound().IsBGMStarted()) m_State = 3;
      break;
    case 3:
      m_FadeStart = plat::ClockMs();
      m_State = 4;
      [[fallthrough]];
    case 4: {
      uint32_t elapsed = plat::ClockMs() - m_FadeStart;
      // A decision key counts as the full time, which ends the fade at once.
      if (IsDecisionKey()) elapsed = kFadeMs;
      if (elapsed < kFadeMs) {
        // Alpha falls from 255 to 0 at 0.255 a millisecond: after 500 ms it is 255 - 127 = 128.
        // kFadeMs must not go beyond 1000, or the subtraction would wrap and turn the screen black
        // again.
        if (m_pFade) m_pFade->SetColour(uint32_t(255 - uint32_t(float(elapsed) * 0.255f)) << 24);
      } else {
        delete m_pFade;
        m_pFade = nullptr;
        m_State = 5;
      }
      break;
    }
    case 5: {
      m_bTextsShown = m_bNumbersShown = m_bClanDetails = 1;
      for (uint32_t i = 0; i <= 10; ++i) Show(m_pNumber[i], 1);
      Show(m_pNumber[kGaugeOperation], 1);
      Show(m_pNumber[kGaugeSpace], 1);
      // One time value for the menu, the group and the text timer keeps all three in step.
      const uint32_t now = plat::ClockMs();
      ToggleSlideMenu(m_pSlideMenu, now);
      ToggleSlideGroup(m_pMainGroup, 1, 0, kMainSlide, now);
      if (!m_pMainGroup) {
        // No group to bring them in: they stand in place at once.
        SetClanFace(m_Clan);
        Show(m_pMain[kTopNormal], 1);
        Show(m_pMain[kStripNormal], 1);
        if (m_pMainButton[kRegButtonCustom]) m_pMainButton[kRegButtonCustom]->Show(1);
      }
      StartSlideTimer(&m_Timer, 0, kMainSlide, now, kSlideMs);
      // Texts start one full slide above their place, so they do not flash at rest in this first
      // frame.
      m_Off = -kMainSlide;
      KeyboardOn(1);
      m_State = 6;
      break;
    }
    case 6: {
      float v = 0;
      const uint32_t timer = StepSlideTimer(&m_Timer, nullptr, &v);
      const uint32_t menu = AnimateSlideMenu(m_pSlideMenu, 0);
      const uint32_t group = AnimateSlideGroup(m_pMainGroup);
      const bool keys = m_pKeyboard && m_pKeyboard->m_State == kSoftKeySlidingIn;
      // The timer runs from 0 to 224 and the shift from -224 to 0: at 100 the texts stand 124
      // pixels too high.
      m_Off = v - kMainSlide;
      // Once the keyboard has arrived it is switched off again, so nothing can be typed before the
      // greeting is over.
      if (m_pKeyboard && !keys && m_pKeyboard->m_State != kSoftKeyClosed) KeyboardOn(0);
      // The slowest of the four decides. The keyboard is waited for separately because it slides
      // on its own state.
      if (!timer && !menu && !group && !keys) {
        m_Off = 0;
        Show(m_pMain[kHighlight], 1);
        if (m_pMessage) {
          m_pMessage->SetFrameType(0);
          m_pMessage->OpenWindow(0);
          m_pMessage->SetDefaultMessageLayout();
        }
        m_State = 7;
      }
      break;
    }
    case 7:
      // Here and in the next two states a missing message window counts as finished, so the screen
      // still reaches input.
      if (!m_pMessage || !m_pMessage->IsAnimating()) {
        if (m_pFace) {
          m_pFace->SetFaceNoise(0);
          m_pFace->LoadFace(nullptr, int32_t(kGreetingFace));
          m_pFace->ShowFace(1);
        }
        if (m_pMessage) m_pMessage->ClearText();
        ShowMessage(T("氏名と氏族名を登録して下さい。"), 0);
        m_State = 8;
      }
      break;
    case 8:
      if (!m_pMessage || m_pMessage->WaitAdvance(0) == 1) {
        if (m_pMessage) m_pMessage->ClearText();
        if (m_pFace) m_pFace->ShowFace(0);
        if (m_pMessage) m_pMessage->CloseWindow();
        m_State = 9;
      }
      break;
    case 9:
      if (!m_pMessage || !m_pMessage->IsAnimating()) {
        ActivateMain();
        KeyboardOn(1);
        if (m_pKeyboard) m_pKeyboard->SetCaret(kCaretX, kCaretY, kCaretZ, 1);
        m_State = 10;
      }
      break;
    case 10:
      StepMainInput();
      break;
    case 11: {
      Button* b = m_Clicked >= 0 && m_Clicked < int32_t(kMainButtons) ? m_pMainButton[m_Clicked] : nullptr;
      // Waits until the pressed button is no longer busy before acting. After Escape m_Clicked
      // names Back as well, and a missing button counts as ready.
      if (ButtonBusy(b)) break;
      switch (m_Clicked) {
        case kRegButtonRegister:
          KeyboardOn(0);
          // Zero lets the name through to the yes or no question; any other result shows the
          // refusal with a lone OK and leads back to typing.
          if (IsNameInUse(m_szPlayerName, nullptr) == 0) {
            if (m_pConfirm) m_pConfirm->Open3(kDialogYesNo, 1, T("この内容で登録します。"), T("よろしいですか？"), "", kDialogMs);
            m_State = 12;
          } else {
            if (m_pConfirm) m_pConfirm->Open3(kDialogOk, 1, T("入力内容が不適切です。"), T("再入力してください。"), "", kDialogMs);
            m_State = 14;
          }
          break;
        case kRegButtonBack:
          KeyboardOn(0);
          if (m_pConfirm) m_pConfirm->Open3(kDialogYesNo, 1, T("メインメニューへ戻ります。"), T("よろしいですか？"), "", kDialogMs);
          m_State = 13;
          break;
        case kRegButtonCustom:
          // The editor has its own state number, which must restart from 0 on each visit.
          m_EditorState = 0;
          m_State = 15;
          break;
        default:
          ActivateMain();
          KeyboardOn(1);
          m_State = 10;
          break;
      }
      break;
    }
    case 12:
    case 13:
    case 14:
      // A nonzero result means the dialog is still open, so the state waits.
      if (m_pConfirm && m_pConfirm->GetResult(&answer)) break;
      if (!m_pConfirm) answer = m_State == 14 ? 0 : 1;  // no dialog: nothing is done unasked
      // Answer 0 is yes. The campaign is written before the slide out begins, while the clan and
      // name are still those the player confirmed. All other answers, and the OK of state 14,
      // return to input.
      if (m_State == 12 && answer == 0) {
        CommitRegistration();
        m_NextScene = kSceneStrategy;
        m_State = 17;
      } else if (m_State == 13 && answer == 0) {
        // Tells the title, through a flag that outlives this scene, to skip its opening.
        SetTitleSkipOpening(1);
        m_NextScene = kSceneTitle;
        m_State = 17;
      } else {
        ActivateMain();
        KeyboardOn(1);
        m_State = 10;
      }
      break;
    case 15:
      if (RunCustomClanScreen() == 1) {
        ActivateMain();
        KeyboardOn(1);
        // The editor puts the caret at a place of its own, so it is moved back to the name field.
        if (m_pKeyboard) m_pKeyboard->SetCaret(kCaretX, kCaretY, kCaretZ, 1);
        m_State = 10;
      }
      break;
    case 16: {
      if (!m_pList) {
        m_State = 10;
        break;
      }
      // A pick counts only once the list has finished closing; a cancel needs no such wait and
      // leaves m_Clan as it was.
      const bool picked = m_pList->m_State == kListClosed && m_pList->m_Pick >= 0;
      if (picked && m_pList->m_Pick < int32_t(kClanRows)) m_Clan = uint8_t(m_pList->m_Pick);
      if (picked || m_pList->m_bCancel) {
        DestroyListWindow(m_pList);
        m_pList = nullptr;
        ActivateMain();
        KeyboardOn(1);
        SetClanFace(m_Clan);
        m_bClanDetails = 1;
        // Slots 0 to 10 are the main screen's digits: three for operation, three for space and
        // five for funds. The highlight is not restored here, since StepMainInput sets it from the
        // cursor.
        for (uint32_t i = 0; i <= 10; ++i) Show(m_pNumber[i], 1);
        Show(m_pNumber[kGaugeOperation], 1);
        Show(m_pNumber[kGaugeSpace], 1);
        m_State = 10;
      }
      break;
    }
    case 17: {
      Show(m_pMain[kHighlight], 0);
      const uint32_t now = plat::ClockMs();
      ToggleSlideMenu(m_pSlideMenu, now);
      ToggleSlideGroup(m_pMainGroup, 0, 0, -kMainSlide, now);
      // Slides out over the same distance upwards, so the shift runs from 0 to -224 and m_Off can
      // take the timer's value unchanged.
      StartSlideTimer(&m_Timer, 0, -kMainSlide, now, kSlideMs);
      if (m_pKeyboard) m_pKeyboard->m_bCloseRequest = 1;
      m_State = 18;
      break;
    }
    case 18: {
      float v = 0;
      const uint32_t timer = StepSlideTimer(&m_Timer, nullptr, &v);
      const uint32_t menu = AnimateSlideMenu(m_pSlideMenu, 0);
      const uint32_t group = AnimateSlideGroup(m_pMainGroup);
      // Leaving waits for the keyboard to be fully closed, unlike state 6, which only waits for
      // its slide to end.
      const bool keys = m_pKeyboard && m_pKeyboard->m_State != kSoftKeyClosed;
      m_Off = v;
      if (!timer && !menu && !group && !keys) {
        // Hidden only now, so that texts and digits leave together with their panels.
        m_bTextsShown = 0;
        m_bNumbersShown = 0;
        m_State = 19;
      }
      break;
    }
    case 19: {
      Point2 uv[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
      // State 4 deleted the first fade sprite, so a new one is made, this time fully clear.
      if (!m_pFade) m_pFade = MakeListSprite(m_pGraph, 800, 600, false, nullptr, uv);
      if (m_pFade) {
        m_pFade->SetPosition(0, 0, 0.8f);
        m_pFade->SetColour(0x00000000);
        m_pFade->Show(1);
      }
      m_FadeStart = plat::ClockMs();
      m_State = 20;
      [[fallthrough]];
    }
    case 20: {
      uint32_t elapsed = plat::ClockMs() - m_FadeStart;
      if (IsDecisionKey()) elapsed = kFadeMs;
      if (elapsed < kFadeMs) {
        if (m_pFade) m_pFade->SetColour(uint32_t(float(elapsed) * 0.255f) << 24);
      } else {
        // The last step seldom lands on the full time, so full black is set outright.
        if (m_pFade) m_pFade->SetColour(0xFF000000);
        m_State = 21;
      }
      break;
    }
    // Reached as state 21. It returns 1 on every further frame, so the scene request is repeated
    // until the switch happens.
    default:
      delete m_pFade;
      m_pFade = nullptr;
      result = 1;
      break;
  }
  // Drawn after the state step in every state, so the shift and the show flags are those of this
  // frame.
  DrawMain();
  return result;
}

uint32_t RegistrationScene::StepMainInput() {
  // Copied every frame, so the drawn name and the one later registered are what the keyboard
  // holds; text too long for the field is cut.
  if (m_pKeyboard) CopyText(m_szPlayerName, sizeof m_szPlayerName, m_pKeyboard->m_Text.text);
  const int32_t clicked = FindClickedButton(m_pMainButton, kMainButtons);
  // A click comes before Escape and cursor moves. The index passed on names the clicked button,
  // where -1 stands for none, and state 11 waits for it to finish.
  if (clicked >= 0) {
    DeactivateButtons(m_pMainButton, kMainButtons, clicked);
    KeyboardOn(0);
    m_Clicked = clicked;
    m_State = 11;
    m_bClanHover = 0;
    return 0;
  }
  if (Pressed(dik::kEscape)) {
    Button* back = m_pMainButton[kRegButtonBack];
    // Escape acts as a click on Back, but only while Back is enabled. Either way the frame ends
    // here, so no cursor move follows.
    if (back && back->m_bEnabled) {
      DeactivateButtons(m_pMainButton, kMainButtons, -1);
      KeyboardOn(0);
      m_Clicked = kRegButtonBack;
      m_State = 11;
    }
    m_bClanHover = 0;
    return 0;
  }
  RegMoveInput in;
  in.hovered = FindHoveredButton(m_pMainButton, kMainButtons);
  in.backEnabled = m_pMainButton[kRegButtonBack] && m_pMainButton[kRegButtonBack]->m_bEnabled;
  in.onKey = m_pKeyboard && m_pKeyboard->m_bKeyHovered;
  in.upFromTopRow = m_pKeyboard && m_pKeyboard->m_bUpFromTopRow;
  in.inClanArea = ClanAreaHovered();
  in.decision = IsButtonPressKey();
  in.backward = Triggered(dik::kLeft) || Triggered(dik::kUp);
  in.forward = Triggered(dik::kRight) || Triggered(dik::kDown);
  in.arrowPressed = Pressed(dik::kLeft) || Pressed(dik::kUp) || Pressed(dik::kRight) || Pressed(dik::kDown);
  in.inKeyboard = m_pKeyboard && m_pKeyboard->IsMouseInKeyboard();
  // Follows the order of tests in RegistrationMove: the clan area counts only when no button, key
  // or top row move claims the input first.
  const bool clanCase = in.hovered < 0 && !in.onKey && !in.upFromTopRow && in.inClanArea;
  if (in.hovered < 0 && !in.onKey && !in.upFromTopRow) Show(m_pMain[kHighlight], in.inClanArea ? 1 : 0);
  const RegTarget target = RegistrationMove(in);
  uint32_t hover = 0;
  const float centreX = float((m_ClanArea[0] + m_ClanArea[2]) / 2), centreY = float((m_ClanArea[1] + m_ClanArea[3]) / 2);
  // The cursor itself marks the selection, so an arrow key selects a button by moving the cursor
  // there; the next frame finds it hovered. Without a position the cursor stays.
  auto buttonCentre = [&](int32_t i) {
    float x = 0, y = 0, z = 0;
    if (m_pMainButton[i] && m_pMainButton[i]->GetPosition(&x, &y, &z)) MoveCursorTo(x, y);
  };
  switch (target) {
    case RegTarget::Register: buttonCentre(kRegButtonRegister); break;
    case RegTarget::Back: buttonCentre(kRegButtonBack); break;
    case RegTarget::Custom: buttonCentre(kRegButtonCustom); break;
    case RegTarget::ClanCentre: MoveCursorTo(centreX, centreY); break;
    case RegTarget::Keyboard:
      if (m_pKeyboard) m_pKeyboard->PlaceCursor();
      break;
    case RegTarget::OpenList:
      UiPlaySE(1);
      OpenClanList();
      // The state changes only if the list was really made; otherwise input goes on as before.
      if (m_pList) m_State = 16;
      break;
    case RegTarget::None:
      if (clanCase) hover = 1;
      break;
  }
  // The hover sound plays when the cursor comes onto the clan area.
  if (clanCase && m_State != 16 && !m_bClanHover) UiPlaySE(0);
  // Any other target clears this, so the sound plays again when the cursor comes back.
  m_bClanHover = hover;
  return 0;
}

void RegistrationScene::DrawMain() {
  const ClanRecord& rec = ShownRecord(m_Clan);
  if (m_bTextsShown) {
    QueueText(2, m_szPlayerName, 251, 163 + m_Off, 0.401f);
    if (m_bClanDetails) {
      char line[64];
      // A clan without a name gives an empty text instead of a null passed to the format.
      std::snprintf(line, sizeof line, "%s", GetClanName(m_Clan) ? GetClanName(m_Clan) : "");
      QueueText(1, line, 247, 75 + m_Off, 0.402f);
      for (uint32_t l = 0; l < 2; ++l) {
        const char* d = GetClanDescription(m_Clan, l);
        // At most 32 bytes, which is 16 full-width characters, the width of one description line.
        std::snprintf(line, sizeof line, "%.32s", d ? d : "");
        QueueText(1, line, 247, 96 + 21 * float(l) + m_Off, 0.402f);
      }
    }
    const uint32_t alt = UiSetting0() ? 1 : 0;
    if (!m_pMainGroup || !m_pMainGroup->animating) {
      // The group chooses the looks itself while it moves.
      const bool in = (m_pMain[kTopNormal] && m_pMain[kTopNormal]->IsShown()) ||
                      (m_pMain[kTopAlt] && m_pMain[kTopAlt]->IsShown());
      // Swaps the looks only when one of the pair is already visible; otherwise the panels would
      // appear before their slide in.
      if (in) {
        Show(m_pMain[kTopNormal], !alt);
        Show(m_pMain[kTopAlt], alt);
        Show(m_pMain[kStripNormal], !alt);
        Show(m_pMain[kStripAlt], alt);
      }
    }
    // The menu's header follows the same rule: its look is set here only while it is shown and at
    // rest.
    if (m_pSlideMenu && m_pSlideMenu->shown && !m_pSlideMenu->animating) {
      Show(m_pMain[kSideNormal], !alt);
      Show(m_pMain[kSideAlt], alt);
    }
  }
  if (m_bNumbersShown && m_bClanDetails) {
    // The digit slots are split by value: 0 to 2 operation, 3 to 5 space, 6 to 10 funds. The clan
    // list and state 5 rely on the same range.
    SetNumberDigits(&m_pNumber[3], rec.space, 3, 0);
    PlaceDigits(&m_pNumber[3], 510, 95 + m_Off, 0.402f, 3);
    SetNumberDigits(&m_pNumber[0], rec.operation, 3, 0);
    PlaceDigits(&m_pNumber[0], 586, 95 + m_Off, 0.402f, 3);
    SetNumberDigits(&m_pNumber[6], rec.funds, 5, 0);
    PlaceDigits(&m_pNumber[6], 530, 123 + m_Off, 0.402f, 5);
    if (Sprite* g = m_pNumber[kGaugeSpace]) {
      // The bar's width is the share of 999, the largest three-digit value: 333 gives a third of
      // the full width.
      g->SetScale(float(rec.space) / 999.0f, 1);
      g->SetPosition(510, 97 + m_Off, 0.4011f);
    }
    if (Sprite* g = m_pNumber[kGaugeOperation]) {
      g->SetScale(float(rec.operation) / 999.0f, 1);
      g->SetPosition(586, 97 + m_Off, 0.4011f);
    }
  } else {
    // Hides everything when the list is open or the screen has slid out, since digits shown
    // earlier would otherwise stay.
    for (uint32_t i = 0; i <= 10; ++i) Show(m_pNumber[i], 0);
    Show(m_pNumber[kGaugeOperation], 0);
    Show(m_pNumber[kGaugeSpace], 0);
    // Slots 11 to 21 are the editor's digits and are left alone while it shows its own texts.
    if (!m_bEditorTexts) Hide(&m_pNumber[11], 11);
  }
}
