/*
 * Runs the services that scenes share, from set-up to clean-up. The setters hand in the graphics
 * system and fonts, OneTimeSceneInit builds the text renderers, layers, menu and dialog from them,
 * and the four device calls are passed down to these objects in a fixed order. FrameMove steps the
 * script, dialog, message window and layers unless the system menu is open, then passes the queued
 * texts to the renderers; Render follows with the drawing. Requests for another scene, a quit or a
 * reset are only recorded in fields, which the caller reads back.
 */
#include "scene/scene_base.h"
#include "scene/story_target.h"

#include <cstring>

#include "engine/font_block.h"
#include "engine/save_files.h"
#include "gamedata/game_data.h"
#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/nq_diag.h"
#include "engine/text_texture.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/sjis.h"
#include "script/background_layer.h"
#include "script/campaign_glue.h"
#include "script/chara_layer.h"
#include "script/clip_layer.h"
#include "script/face_window.h"
#include "script/message_window.h"
#include "script/screen_effects.h"
#include "script/script_vm.h"
#include "script/text_placeholders.h"
#include "scene/confirm_dialog.h"
#include "ui/system_menu.h"
#include "platform/result.h"

namespace {

using plat::kOk;
using plat::kFail;

constexpr const char* kDataArchive = "data\\data.vlt";
constexpr const char* kScriptArchive = "data\\script.vlt";
constexpr const char* kDefaultScript = "start.bin";

// Members of the shared pictures; the emblems 2..7 are "sys\\fe01.png" on.
const char* const kSheetMember[SceneBase::kSheetCount] = {
    "sys\\msg.png",    "sys\\sst&stg.png", "sys\\fe01.png", "sys\\fe02.png", "sys\\fe03.png",
    "sys\\fe04.png",   "sys\\fe05.png",    "sys\\fe06.png", "sys\\cnfdlg.png",
};

// Render capacities of the three fonts.
constexpr uint32_t kTextCapacity[3] = {256, 256, 650};

// Places of the character layers, in pixels.
constexpr float kCharaPlace[3][2] = {{0, 0}, {400, 0}, {200, 0}};

// The picture layers in their phase order; the first failure stops the walk.
template <class Fn>
uint32_t ForEachLayer(SceneBase& s, Fn fn) {
  // A null layer is skipped, so the walk also works before the layers exist. Once fn has returned
  // non-zero, the remaining steps still run but call nothing, and that first error is the result.
  uint32_t hr = 0;
  auto step = [&](auto* layer) {
    if (layer && !hr) hr = fn(layer);
  };
  step(s.m_pBG);
  step(s.m_pFace);
  step(s.m_pEffects);
  step(s.m_pClip[0]);
  step(s.m_pClip[1]);
  for (CharaLayer* c : s.m_pChara) step(c);
  return hr;
}

// Alpha goes in the top byte: a 255, r 16, g 32, b 48 gives 0xFF102030. The casts come before the
// shifts because a uint8_t would be promoted to a signed int, which 255 << 24 does not fit.
uint32_t PackColour(const TextTexture* t) {
  uint8_t a = 0, r = 0, g = 0, b = 0;
  t->GetColour(&a, &r, &g, &b);
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

}  // namespace

SceneBase::SceneBase(uint32_t id) : m_SceneId(id) {
  // Script commands reach the current scene's layers through this target.
  SetDefaultStoryTarget(&SceneStoryTarget());
  // RequestedScript therefore names the default program even before anything has been requested.
  std::strcpy(m_szScript, kDefaultScript);
  // Every new scene reseeds the generator from the clock.
  plat::Srand(plat::ClockMs());
}

// ---- Lifecycle ----

uint32_t SceneBase::OneTimeSceneInit() {
  // The renderers come first because the message window is handed the m_pText array. A failure at
  // any step returns at once and undoes nothing: what was built so far stays in its members.
  for (uint32_t i = 0; i < 3; ++i) {
    m_pText[i] = NQ_CreateTextTexture(m_pGraph, m_pFont[i], kTextCapacity[i], 16);
    if (!m_pText[i]) return kFail;
    // The queue colour starts as the renderer's own, so a text queued before any SetTextColour
    // looks like one drawn directly.
    m_PendingColour[i] = PackColour(m_pText[i]);
  }
  if (!(m_pMessage = MessageWindow::Create(m_pGraph, m_pText))) return kFail;
  m_pMessage->SetScene(this);
  if (!(m_pBG = BackgroundLayer::Create(m_pGraph))) return kFail;
  if (!(m_pFace = FaceWindow::Create(m_pGraph))) return kFail;
  m_pFace->SetScene(this);
  if (!(m_pEffects = ScreenEffects::Create(m_pGraph))) return kFail;
  m_pEffects->SetScene(this);
  for (ClipLayer*& c : m_pClip)
    if (!(c = ClipLayer::Create(m_pGraph))) return kFail;
  for (CharaLayer*& c : m_pChara)
    if (!(c = CharaLayer::Create(m_pGraph))) return kFail;
  m_pSystemMenu = CreateSystemMenu(m_pGraph);
  if (!m_pSystemMenu) return kFail;
  m_pConfirm = CreateConfirmDialog(m_pGraph);
  if (!m_pConfirm) return kFail;
  return kOk;
}

uint32_t SceneBase::FinalCleanup() {
  for (CharaLayer*& c : m_pChara) {
    CharaLayer::Release(c);
    // c is a reference to the member, so this clears the scene's own pointer. The other methods
    // test these pointers before use and skip a released object.
    c = nullptr;
  }
  for (ClipLayer*& c : m_pClip) {
    ClipLayer::Release(c);
    c = nullptr;
  }
  ScreenEffects::Release(m_pEffects);
  m_pEffects = nullptr;
  BackgroundLayer::Release(m_pBG);
  m_pBG = nullptr;
  FaceWindow::Release(m_pFace);
  m_pFace = nullptr;
  for (TextTexture*& t : m_pText) {
    NQ_DestroyTextTexture(t);
    t = nullptr;
  }
  MessageWindow::Release(m_pMessage);
  m_pMessage = nullptr;
  DestroySystemMenu(m_pSystemMenu);
  m_pSystemMenu = nullptr;
  DestroyConfirmDialog(m_pConfirm);
  m_pConfirm = nullptr;
  FreeSpriteSheets();
  return kOk;
}

uint32_t SceneBase::InitDeviceObjects(plat::Device* device) {
  m_pDevice = device;
  // The shared pictures are loaded before the widgets are initialised, so GetSpriteSheet can
  // already answer them. A picture that fails to load does not stop the set-up, as
  // LoadSpriteSheets returns kOk regardless.
  LoadSpriteSheets();
  for (TextTexture* t : m_pText)
    if (t) {
      uint32_t hr = t->InitDeviceObjects();
      if (hr) return hr;
    }
  if (m_pMessage)
    if (uint32_t hr = m_pMessage->InitDeviceObjects(device)) return hr;
  // Any non-zero result is handed to the caller unchanged, and the objects after the failing one
  // are not initialised.
  if (uint32_t hr = ForEachLayer(*this, [&](auto* o) { return o->InitDeviceObjects(device); })) return hr;
  if (m_pSystemMenu) {
    uint32_t hr = m_pSystemMenu->InitDeviceObjects(device);
    if (hr) return hr;
  }
  if (m_pConfirm) return m_pConfirm->InitDeviceObjects(device);
  return kOk;
}

uint32_t SceneBase::RestoreDeviceObjects() {
  for (TextTexture* t : m_pText)
    if (t) {
      uint32_t hr = t->RestoreDeviceObjects();
      if (hr) return hr;
    }
  if (m_pMessage)
    if (uint32_t hr = m_pMessage->RestoreDeviceObjects()) return hr;
  if (uint32_t hr = ForEachLayer(*this, [&](auto* o) { return o->RestoreDeviceObjects(); })) return hr;
  if (m_pSystemMenu) {
    uint32_t hr = m_pSystemMenu->RestoreDeviceObjects();
    if (hr) return hr;
  }
  if (m_pConfirm) return m_pConfirm->RestoreDeviceObjects();
  return kOk;
}

uint32_t SceneBase::InvalidateDeviceObjects() {
  // The walk goes in the same order as the restore, not in reverse, and it also stops at the first
  // error.
  for (TextTexture* t : m_pText)
    if (t) {
      uint32_t hr = t->InvalidateDeviceObjects();
      if (hr) return hr;
    }
  if (m_pMessage)
    if (uint32_t hr = m_pMessage->InvalidateDeviceObjects()) return hr;
  if (uint32_t hr = ForEachLayer(*this, [&](auto* o) { return o->InvalidateDeviceObjects(); })) return hr;
  if (m_pSystemMenu) {
    uint32_t hr = m_pSystemMenu->InvalidateDeviceObjects();
    if (hr) return hr;
  }
  if (m_pConfirm) return m_pConfirm->InvalidateDeviceObjects();
  return kOk;
}

uint32_t SceneBase::DeleteDeviceObjects() {
  // The sheets are not released here. They stay in m_Sheet until FinalCleanup, and
  // LoadSpriteSheets skips the ones still held, so a later InitDeviceObjects does not load them
  // twice.
  m_pDevice = nullptr;
  for (TextTexture* t : m_pText)
    if (t) {
      uint32_t hr = t->DeleteDeviceObjects();
      if (hr) return hr;
    }
  if (m_pMessage)
    if (uint32_t hr = m_pMessage->DeleteDeviceObjects()) return hr;
  if (uint32_t hr = ForEachLayer(*this, [&](auto* o) { return o->DeleteDeviceObjects(); })) return hr;
  if (m_pSystemMenu) {
    uint32_t hr = m_pSystemMenu->DeleteDeviceObjects();
    if (hr) return hr;
  }
  if (m_pConfirm) return m_pConfirm->DeleteDeviceObjects();
  return kOk;
}

bool SceneBase::MenuOpen() const { return m_pSystemMenu && m_pSystemMenu->IsOpen(); }

uint32_t SceneBase::FrameMove() {
  // An open system menu freezes the script, the dialog and every layer.
  if (!MenuOpen()) {
    // The script goes first, so what it changes in the window and layers is picked up in the same
    // frame. Its failure is not passed on: the driver moves to its closing state and the scene
    // carries on.
    StepScriptDriver();
    // A dialog that cannot be built yet retries next frame; it must not
    // stop the menu, the texts and the layers of this one.
    if (m_pConfirm) m_pConfirm->FrameMove();
    if (m_pMessage) {
      // The face follows the window: hidden after a close, shown after an
      // open of frame type 0 or 2.
      const uint32_t wasAnimating = m_pMessage->IsAnimating();
      m_pMessage->FrameMove();
      // IsAnimating is read on both sides of the step, so the face is switched once, in the frame
      // the animation ends, and not again in every idle frame after it.
      if (wasAnimating && !m_pMessage->IsAnimating() && m_pFace) {
        if (m_pMessage->IsClosing()) m_pFace->ShowFace(0);
        else if (m_pMessage->GetFrameType() != 1) m_pFace->ShowFace(1);
      }
    }
    // Polling the counters each frame also catches a change that did not go through OnOwnShipSunk
    // or OnEnemyShipSunk.
    RaiseEpithetEvents();
    // This stands between the window's step and the layers' step, so the face moves with the frame
    // type of this frame.
    if (m_pFace && m_pMessage) m_pFace->SetFrameType(m_pMessage->GetFrameType());
    if (uint32_t hr = ForEachLayer(*this, [](auto* o) { return o->FrameMove(); })) return hr;
  }
  if (m_pSystemMenu) {
    // The menu is stepped even while closed. Result 0 becomes a quit and 1 a reset; other values
    // leave the request alone. m_MenuRequest is not cleared in this method, so a choice keeps
    // overriding m_Request in later frames too.
    m_pSystemMenu->FrameMove();
    int32_t result = m_pSystemMenu->GetResult();
    if (result == 0) m_MenuRequest = kRequestQuit;
    if (result == 1) m_MenuRequest = kRequestReset;
  }
  // The queue must reach the renderers before their own step below. A derived scene that queues
  // its texts and then calls this method has them handed over in the same frame.
  DrawTextQueue();
  for (TextTexture* t : m_pText)
    if (t) {
      uint32_t hr = t->FrameMove();
      if (hr) return hr;
    }
  // The system menu's choice overrides a switch asked for in the same frame.
  if (m_MenuRequest) m_Request = m_MenuRequest;
  return kOk;
}

uint32_t SceneBase::Render() {
  if (m_pMessage) m_pMessage->Render();
  // The results are dropped and the lambda returns 0, so a layer that fails to draw cannot keep
  // the later ones from drawing.
  ForEachLayer(*this, [](auto* o) {
    o->Render();
    return 0u;
  });
  if (m_pSystemMenu) m_pSystemMenu->Render();
  if (m_pConfirm) m_pConfirm->Render();
  m_Sound.Render();
  for (TextTexture* t : m_pText)
    if (t) t->Render();
  // The graphics system comes last, after every part above has had its turn.
  if (m_pGraph) m_pGraph->Render();
  return kOk;
}

// ---- Setters ----

uint32_t SceneBase::SetModelSystem(ModelSystem* system) {
  m_pModel = system;
  return 0;
}
uint32_t SceneBase::SetGraphicsSystem(GraphicsSystem* system) {
  m_pGraph = system;
  return 0;
}
uint32_t SceneBase::SetFontBlocks(FontBlock* first) {
  // Null is tested before the addition, since null + 1 would otherwise leave a non-null but
  // invalid pointer in m_pFont[1]. OneTimeSceneInit reads these pointers, so they must be set
  // before it.
  for (int i = 0; i < 3; ++i) m_pFont[i] = first ? first + i : nullptr;
  return 0;
}
uint32_t SceneBase::SetGameData(GameData* data) {
  m_pGameData = data;
  return 0;
}
uint32_t SceneBase::SetClassTable(UnitTablesBlock* tables) {
  m_pClassTable = tables;
  return 0;
}

// ---- Requests ----

uint32_t SceneBase::RequestScene(uint32_t id) {
  // The target overwrites the scene's own id, and a second request replaces the first. Nothing is
  // switched here.
  m_SceneId = id;
  m_Request = kRequestSwitch;
  return 0;
}
uint32_t SceneBase::GetRequest(uint32_t* out) const {
  if (out) *out = m_Request;
  return 0;
}
uint32_t SceneBase::GetRequestedScene(uint32_t* out) const {
  // This is a target only when GetRequest gives kRequestSwitch; before any RequestScene it is the
  // id the scene was created with.
  if (out) *out = m_SceneId;
  return 0;
}

// ---- Script driver ----

uint32_t SceneBase::RequestScript(const char* name) {
  // A running request keeps its name: the driver loads m_szScript only on its second call, so a
  // change before that would start the wrong program.
  if (m_bScriptRequested) return 0;
  plat::SjisCopy(m_szScript, sizeof(m_szScript), name ? name : kDefaultScript);
  m_bScriptRequested = 1;
  return 1;
}

uint32_t SceneBase::StepScriptDriver() {
  if (!m_bScriptRequested) return kOk;
  // One state is handled per call: reset, then load and start, then one program step per call, so
  // the first step comes on the third call. After the end, one more call clears the request, and
  // until then RequestScript still refuses a new program.
  switch (m_DriverState) {
    case 0:
      ResetScriptVM();
      SetScriptArchive(kScriptArchive);
      m_DriverState = 1;
      return kOk;
    case 1:
      LoadScriptProgram(m_szScript);
      StartScriptProgram();
      m_DriverState = 2;
      return kOk;
    case 2: {
      uint32_t status = StepScript();
      // An error and a normal end both lead to state 3, so a broken program frees the driver just
      // as a finished one does; only the return value differs.
      if (status == kStepError) {
        m_DriverState = 3;
        return kFail;
      }
      if (status == kStepEnded) m_DriverState = 3;
      return kOk;
    }
    default:
      m_bScriptRequested = 0;
      m_DriverState = 0;
      return kOk;
  }
}

// ---- Text ----

uint32_t SceneBase::RendererColour(uint32_t font) const { return m_pText[font] ? PackColour(m_pText[font]) : 0; }

uint32_t SceneBase::QueueText(uint32_t font, const char* text, float x, float y, float z) {
  // A full queue refuses the 257th text and leaves the pending colour for the next one that is
  // accepted.
  if (font >= 3 || !m_pText[font] || m_QueuedTexts >= kTextQueueSize) return kFail;
  TextQueueEntry& e = m_TextQueue[m_QueuedTexts++];
  // The colour is fixed at this moment, so a later SetTextColour does not touch texts already
  // queued.
  e.colour = m_PendingColour[font];
  e.font = font;
  e.x = x;
  e.y = y;
  e.z = z;
  // The text is copied, so the caller may reuse its buffer at once; null is queued as an empty
  // text.
  plat::SjisCopy(e.text, sizeof(e.text), text ? text : "");
  // A set colour applies to the next text of the font only.
  m_PendingColour[font] = RendererColour(font);
  return kOk;
}

uint32_t SceneBase::SetTextColour(uint32_t font, uint32_t argb) {
  if (font >= 3 || !m_pText[font]) return kFail;
  // Only the queue uses this colour; SetFontColour is the one that goes straight to the renderer.
  // Of two calls before a text, the last one counts.
  m_PendingColour[font] = argb;
  return kOk;
}

uint32_t SceneBase::DrawTextNow(uint32_t font, const char* text, float x, float y, float z) {
  if (font >= 3 || !m_pText[font] || !text) return kFail;
  // This bypasses the queue, so unlike a queued text it is not repeated while the system menu is
  // open.
  return m_pText[font]->DrawText(text, x, y, z);
}

uint32_t SceneBase::SetFontColour(uint32_t font, uint32_t argb) {
  if (font >= 3 || !m_pText[font]) return kFail;
  return m_pText[font]->SetNextColour(argb);
}

uint32_t SceneBase::DrawTextQueue() {
  for (uint32_t i = 0; i < m_QueuedTexts; ++i) {
    const TextQueueEntry& e = m_TextQueue[i];
    TextTexture* t = e.font < 3 ? m_pText[e.font] : nullptr;
    if (!t) continue;
    // The colour is set again for each entry, as neighbouring entries of one font may differ.
    t->SetNextColour(e.colour);
    t->DrawText(e.text, e.x, e.y, e.z);
  }
  // While the system menu is open the texts stay and are drawn again.
  if (!MenuOpen()) m_QueuedTexts = 0;
  return kOk;
}

uint32_t SceneBase::ShowMessage(const char* text, uint32_t line) {
  if (!m_pMessage) return kFail;
  // Every text ends the previous one's substitution, shown or not: an
  // annotation after a refused main line has no name to be masked against.
  const uint32_t substituted = m_bPlaceholder;
  m_bPlaceholder = 0;
  // A text the window would refuse goes to it as it is.
  if (!text || plat::BoundedLen(text, MessageWindow::kLineBytes) >= MessageWindow::kLineBytes)
    return m_pMessage->SetText(text, line);
  // The placeholder helpers change the text in place, so they work on a copy and the caller's
  // string stays as it was.
  char buf[MessageWindow::kLineBytes];
  // The check above has shown that the length is at most kLineBytes - 1, so the extra byte copies
  // the terminator and still fits.
  std::memcpy(buf, text, plat::BoundedLen(text, sizeof buf) + 1);
  if (substituted && (line & 1)) {
    // The annotation above a replaced name is blanked over the name's width.
    MaskPlaceholder(buf, sizeof buf, m_PlaceholderPos, m_PlaceholderKeyLen, m_PlaceholderNameLen);
  } else {
    uint32_t pos = 0, keyLen = 0, nameLen = 0;
    // A return of 0 means a name was put in. Its place and both lengths are kept for the next
    // call, which may bring the annotation.
    if (ReplacePlaceholder(buf, sizeof buf, &pos, &keyLen, &nameLen) == 0) {
      m_bPlaceholder = 1;
      m_PlaceholderPos = pos;
      m_PlaceholderKeyLen = keyLen;
      m_PlaceholderNameLen = nameLen;
    }
  }
  return m_pMessage->SetText(buf, line);
}

// ---- Wait ----

uint32_t SceneBase::StartWait(uint32_t ms) {
  m_WaitStart = plat::ClockMs();
  // Passing kWaitForKey sets no time limit, so only a decision key ends the wait.
  m_WaitDuration = ms;
  return 1;
}

uint32_t SceneBase::WaitOrKey() {
  // With a start of 0xFFFFFFF0 and a clock of 0x10 the difference is 32 ms. The comparison is
  // strict: a wait of 100 ms ends at 101.
  m_WaitNow = plat::ClockMs();
  // Unsigned difference: the clock's wrap-around does no harm.
  if (m_WaitDuration != kWaitForKey && m_WaitNow - m_WaitStart > m_WaitDuration) return 1;
  if (IsDecisionKey()) {
    // A zero duration keeps the wait ended: later calls return 1 as soon as the clock has moved
    // on, even if the wait had no time limit.
    m_WaitDuration = 0;
    return 1;
  }
  return 0;
}

// ---- Sprite sheets ----

plat::Texture* SceneBase::GetSpriteSheet(uint32_t index, const SheetSize** size) {
  if (index >= kSheetCount) {
    if (size) *size = nullptr;
    return nullptr;
  }
  // The pointer leads into m_Sheet, so it shows later changes of the size and must not outlive the
  // scene. The texture may still be null for a valid index.
  if (size) *size = &m_Sheet[index].size;
  return m_Sheet[index].pTexture;
}

uint32_t SceneBase::SetSpriteSheet(uint32_t index, plat::Texture* texture, const SheetSize* size) {
  if (index >= kSheetCount || !texture || !size) return kFail;
  // The sheet takes the texture over, and FreeSpriteSheets releases it later. Setting the same
  // texture again must not release it, hence the comparison.
  if (m_Sheet[index].pTexture && m_Sheet[index].pTexture != texture) NQ_ReleaseTexture(m_Sheet[index].pTexture);
  m_Sheet[index].pTexture = texture;
  m_Sheet[index].size = *size;
  return kOk;
}

uint32_t SceneBase::LoadSpriteSheets() {
  for (uint32_t i = 0; i < kSheetCount; ++i) {
    SpriteSheet& s = m_Sheet[i];
    // A sheet already held is kept, including one put in by SetSpriteSheet. A changed emblem
    // therefore shows only after FreeSpriteSheets and a new load.
    if (s.pTexture) continue;
    // Sheets 2 to 7 belong to ownUnits 0 to 5, so sheet 4 shows the emblem of ownUnits[2]. Without
    // game data the built-in pictures are used.
    if (i >= 2 && i <= 7 && m_pGameData) {
      const UnitRecord& unit = m_pGameData->ownUnits[i - 2];
      if (unit.emblem == kImportedPicture) {
        // The player's own badge picture, 64 x 64.
        char path[260];
        plat::SjisCopy(path, sizeof(path), unit.badgePath, sizeof unit.badgePath);
        if (IsSavedPicturePath(path, sizeof path)) s.pTexture = EntryTexture(path);  // saved records are outside input
        s.size = {64, 64, 64.0f, 64.0f};
        // The built-in emblem is not used as a substitute: a refused path leaves the texture null
        // with the size set.
        continue;
      }
    }
    s.pTexture = EntryTexture(kSheetMember[i], kDataArchive);
    // An unreadable size is only traced, and the loop goes on with the other sheets.
    if (GetPngSize(kDataArchive, kSheetMember[i], &s.size.width, &s.size.height, &s.size.texWidth,
                   &s.size.texHeight) != kOk)
      NQ_Trace("LoadSpriteSheets %s:%s:%d", kSheetMember[i], __FILE__, __LINE__);
  }
  return kOk;
}

uint32_t SceneBase::FreeSpriteSheets() {
  for (SpriteSheet& s : m_Sheet) {
    if (s.pTexture) NQ_ReleaseTexture(s.pTexture);
    // The null is what lets LoadSpriteSheets load this sheet again; the size is left as it was.
    s.pTexture = nullptr;
  }
  return kOk;
}

// ---- Epithet ----

uint32_t SceneBase::RaiseEpithetEvent(uint32_t event) {
  if (event >= kEpithetCount || !m_pGameData) return kFail;
  GameData& d = *m_pGameData;
  // A lower number is better: at epithet 4, event 5 does nothing and event 2 sets it to 2. Equal
  // values return as well, so the effects below happen once although the conditions are polled
  // every frame.
  if (d.epithet <= event) return kOk;
  d.epithet = uint8_t(event);
  for (CharaWork& c : d.chara) {
    if (c.notJoined != 0 || c.lost != 0) continue;
    uint8_t& affection = c.affection;
    uint8_t& morale = c.morale;
    // The test comes before the subtraction because a uint8_t would wrap below zero: 11 becomes 1,
    // while 10 or less becomes 0.
    if (event == 0) affection = affection > 10 ? uint8_t(affection - 10) : 0;
    // The sum is computed as an int, so it cannot wrap before the limit is applied: 70 becomes 90,
    // 85 becomes 99.
    if (event == 5) morale = morale + 20 > 99 ? 99 : uint8_t(morale + 20);
    if (event == 6) morale = morale > 10 ? uint8_t(morale - 10) : 0;
  }
  return kOk;
}

uint32_t SceneBase::RaiseEpithetEvents() {
  if (!m_pGameData) return kOk;
  const GameData& d = *m_pGameData;
  // The order matters for the side effects. From epithet 9 with 100 ships and 3 partners, event 5
  // first gives its morale bonus and event 2 then sets the title to 2; the other way round event 5
  // would be refused and the bonus lost.
  if (d.enemyShipsSunk >= 100) RaiseEpithetEvent(5);
  if (d.partnersSoFar >= 3) RaiseEpithetEvent(2);
  if (d.charasLost >= 10) RaiseEpithetEvent(7);
  if (d.trades >= 10) RaiseEpithetEvent(8);
  // Funds compare unsigned.
  if (uint32_t(d.funds) >= 1000) RaiseEpithetEvent(4);
  return kOk;
}

uint32_t SceneBase::OnOwnShipSunk(CharaWork* captain) {
  if (!captain || !m_pGameData) return kFail;
  captain->lost = 1;
  // The count rises on each call, so a loss must be reported once.
  m_pGameData->charasLost = uint8_t(m_pGameData->charasLost + 1);
  if (m_pGameData->charasLost >= 10) RaiseEpithetEvent(7);
  // When both events apply the epithet ends at 3 or better, as 3 is lower than 7.
  if (captain->currentPartner) RaiseEpithetEvent(3);
  return kOk;
}

uint32_t SceneBase::OnEnemyShipSunk() {
  if (!m_pGameData) return kFail;
  AddVar10(1);
  m_pGameData->enemyShipsSunk = uint16_t(m_pGameData->enemyShipsSunk + 1);
  // This fires when the count reaches 100 exactly; RaiseEpithetEvents covers higher counts with
  // its own test.
  if (m_pGameData->enemyShipsSunk == 100) RaiseEpithetEvent(5);
  return kOk;
}

// ---- Character layers ----

uint32_t SceneBase::LoadCharaAt(uint32_t layer, const char* name, uint32_t place) {
  // Layer and place are independent, so layer 2 may stand at place 0. The places do not run from
  // left to right: place 1 is at x 400, place 2 at x 200.
  if (layer >= 3 || place >= 3 || !m_pChara[layer]) return kFail;
  uint32_t hr = m_pChara[layer]->LoadChara(name);
  // A failed load leaves the picture on screen where it stands.
  if (hr == kOk) m_pChara[layer]->SetPos(int32_t(kCharaPlace[place][0]), int32_t(kCharaPlace[place][1]));
  return hr;
}
uint32_t SceneBase::ShowCharaLayer(uint32_t layer, uint32_t fade, uint32_t ms) {
  if (layer >= 3 || !m_pChara[layer]) return kFail;
  return m_pChara[layer]->ShowChara(fade, ms);
}
uint32_t SceneBase::ShowAllCharas(uint32_t fade, uint32_t ms) {
  // Layers already shown are left out, so their fade is not started again. The results are
  // combined with OR: one failure makes the whole non-zero, but the other layers are still shown.
  uint32_t hr = 0;
  for (CharaLayer* c : m_pChara)
    if (c && !c->IsShown()) hr |= c->ShowChara(fade, ms);
  return hr;
}
uint32_t SceneBase::HideCharaLayer(uint32_t layer, uint32_t fade, uint32_t ms) {
  if (layer >= 3 || !m_pChara[layer]) return kFail;
  return m_pChara[layer]->HideChara(fade, ms);
}
uint32_t SceneBase::HideAllCharas(uint32_t fade, uint32_t ms) {
  // The mirror of ShowAllCharas: only shown layers are asked to hide, and a failure does not stop
  // the rest.
  uint32_t hr = 0;
  for (CharaLayer* c : m_pChara)
    if (c && c->IsShown()) hr |= c->HideChara(fade, ms);
  return hr;
}
uint32_t SceneBase::MoveCharaTo(uint32_t layer, uint32_t place, uint32_t ms) {
  if (layer >= 3 || place >= 3 || !m_pChara[layer]) return kFail;
  return m_pChara[layer]->MoveChara(int32_t(kCharaPlace[place][0]), int32_t(kCharaPlace[place][1]), ms);
}
uint32_t SceneBase::IsAnyCharaBusy() {
  uint32_t busy = 0;
  for (CharaLayer* c : m_pChara)
    if (c) busy |= c->IsBusy();
  return busy;
}
uint32_t SceneBase::IsAnyCharaShown() {
  uint32_t shown = 0;
  for (CharaLayer* c : m_pChara)
    if (c) shown |= c->IsShown();
  return shown;
}
uint32_t SceneBase::SetCharaLayerPos(uint32_t layer, float x, float y) {
  if (layer >= 3 || !m_pChara[layer]) return kFail;
  // The casts cut towards zero, so 10.9 becomes 10 and -0.5 becomes 0.
  m_pChara[layer]->SetPos(int32_t(x), int32_t(y));
  return kOk;
}
uint32_t SceneBase::GetCharaLayerPos(uint32_t layer, float* x, float* y) {
  if (layer >= 3 || !m_pChara[layer]) return kFail;
  m_pChara[layer]->GetPos(x, y);
  return kOk;
}
