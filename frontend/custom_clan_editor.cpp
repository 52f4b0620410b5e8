// The custom clan editor of the registration scene and the import of the
// player's own pictures into it.
#include <cstdio>
#include <cstring>

#include "engine/input.h"
#include "engine/nq_diag.h"
#include "engine/sprite.h"
#include "engine/texture_table.h"
#include "frontend/registration_rules.h"
#include "frontend/registration_scene.h"
#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "platform/clock.h"
#include "platform/file_chooser.h"
#include "platform/result.h"
#include "platform/sjis.h"
#include "scene/confirm_dialog.h"
#include "ui/button.h"
#include "ui/system_menu.h"
#include "ui/ui_atlas.h"
#include "ui/ui_context.h"

namespace {

constexpr uint32_t kFail = plat::kFail;
constexpr uint32_t kDialogMs = 250;
// The panel group and the timer that moves the texts both use this distance and the same start
// time, so name and digits stay on the panel as it slides.
constexpr float kEditorSlide = 243;
constexpr float kEditorCaretX = 244, kEditorCaretY = 187, kEditorCaretZ = 0.421f;
constexpr int32_t kChooserCursorX = 400, kChooserCursorY = 300;

const char* T(const char* utf8) { return plat::SJ(utf8); }

// Calls into the sprite only when the flag really changes, and accepts a missing sprite.
void Show(Sprite* s, uint32_t flag) {
  if (s && s->IsShown() != flag) s->Show(flag);
}

bool Triggered(uint8_t key) { return NQ_GetKey(key, kInputTriggered); }
bool Pressed(uint8_t key) { return NQ_GetKey(key, kInputPressed); }

// Clears the whole buffer first and copies at most size - 1 bytes, so the result is terminated; a
// null source gives an empty text. Source and target must be different buffers, as the clearing
// would wipe the source.
void CopyText(char* to, size_t size, const char* from) {
  std::memset(to, 0, size);
  if (from) std::memcpy(to, from, strnlen(from, size - 1));
}

void OpenNotice(ConfirmDialog* dialog, uint32_t mode, const char* a, const char* b) {
  if (dialog) dialog->Open3(mode, 1, T(a), T(b), "", kDialogMs);
}

// A missing dialog counts as closed with answer -1, so the machine can't hang on it and no
// question is taken as answered with 0.
bool DialogClosed(ConfirmDialog* dialog, int32_t* answer) {
  *answer = -1;
  return !dialog || !dialog->GetResult(answer);
}

}  // namespace

// ---- Pictures ----

uint32_t RegistrationScene::OpenPictureDialog() {
  std::memset(m_szFilePath, 0, sizeof m_szFilePath);
  std::memset(m_szFileTitle, 0, sizeof m_szFileTitle);
  // A chooser that can't be opened leaves the flag at 0, which state 8 then handles like a
  // cancelled choice.
  m_bChooserOpen = plat::BeginFileChooser(T(kPictureFilterName), kPicturePatterns) ? 1 : 0;
  return m_bChooserOpen;
}

// First half of an import: the file is checked and its contents are kept in m_Checked, while the
// clan record stays untouched until the player has agreed. Returns 0 when the file is accepted.
uint32_t RegistrationScene::CheckUserPicture(uint32_t which) {
  m_Checked = CheckedPicture{};
  if (which > kLarge) return kFail;
  const std::string path(m_szFilePath, strnlen(m_szFilePath, sizeof m_szFilePath));
  if (CheckPictureFile(path, &kFacePictureSizes[which], 1, &m_Checked) == 0) return 0;
  NQ_Trace("CheckUserPicture refused [%s] as %u", m_szFileTitle, which);
  return kFail;
}

// Second half of an import: works from m_Checked, so it fails unless CheckUserPicture has
// succeeded before it and nothing has emptied m_Checked since.
uint32_t RegistrationScene::ImportUserPicture(uint32_t which) {
  if (which > kLarge || m_Checked.bytes.empty()) return kFail;
  std::string path;
  // A path of kPathSize or more is refused, because CopyText would cut it and the record would
  // name a different file.
  if (ImportPicture(m_Checked, kFaceFolder, PictureImportNow(), &path) != 0 || path.size() >= kPathSize) {
    NQ_Trace("ImportUserPicture could not copy [%s]", m_szFileTitle);
    return kFail;
  }
  // Only a picture that is really there is named in the record.
  char* field = which == kSmall ? m_Edit.smallPicture : m_Edit.largePicture;
  CopyText(field, kPathSize, path.c_str());
  return 0;
}

uint32_t RegistrationScene::ShowUserPicture(const char* path, uint32_t which) {
  if (which > kLarge) return kFail;
  const float w = which == kSmall ? 64 : 90, h = which == kSmall ? 64 : 110;
  // The picture fills only part of a texture whose sides are powers of two, so the UVs stop at its
  // edge. For 90 x 110 in 128 x 128, u is 90 / 128 = 0.703 and v is 110 / 128 = 0.859.
  const float u = w / float(NextPowerOfTwo(uint32_t(w))), v = h / float(NextPowerOfTwo(uint32_t(h)));
  plat::Texture* t = (!path || !path[0]) ? EntryTexture(which == kSmall ? kSmallDefault : kLargeDefault, kArchive)
                                         : EntryTexture(path);
  if (!t) {
    NQ_Trace("ShowUserPicture could not load [%s]", path ? path : "");
    return kFail;
  }
  // The old texture is given up only after the new one has loaded, so a failed load leaves the
  // present picture on screen.
  if (m_pPicture[which]) NQ_ReleaseTexture(m_pPicture[which]);
  m_pPicture[which] = t;
  // The small picture appears twice, as the face on the main screen and in the editor; the large
  // one appears only in the editor. Both sprites share the one texture held in m_pPicture.
  Sprite* shows[2] = {which == kSmall ? m_pMain[kFace] : nullptr, m_pEditor[kSmallPicture + which]};
  for (Sprite* s : shows) {
    if (!s) continue;
    s->Show(0);
    s->SetTexture(t);
    s->SetUV(0, 0, 0, v, u, 0, u, v);
    s->Show(1);
  }
  return 0;
}

uint32_t RegistrationScene::TakeCheckedPicture(uint32_t which) {
  if (which > kLarge) return kFail;
  // The path and the pictures change only with a copy that worked.
  char* path = which == kSmall ? m_Edit.smallPicture : m_Edit.largePicture;
  char before[kPathSize];
  // ImportUserPicture writes the new path before ShowUserPicture tries to load it. If the load
  // fails, the record would name a picture that can't be shown, so the old path is kept here and
  // put back.
  std::memcpy(before, path, kPathSize);
  const bool taken = ImportUserPicture(which) == 0 && ShowUserPicture(path, which) == 0;
  m_Checked = CheckedPicture{};
  if (taken) return 0;
  std::memcpy(path, before, kPathSize);
  return kFail;
}

void RegistrationScene::ShowWorkingPictures() {
  // The pictures on screen are those the clan would register with.
  const char* working[2] = {m_Working.smallPicture, m_Working.largePicture};
  char* edit[2] = {m_Edit.smallPicture, m_Edit.largePicture};
  for (uint32_t w = 0; w < 2; ++w) {
    // An unchanged path is skipped, which saves loading its texture again. Only the paths are
    // reset here; the points in m_Edit are overwritten from m_Working when state 0 next runs.
    if (std::strncmp(edit[w], working[w], kPathSize) == 0) continue;
    CopyText(edit[w], kPathSize, working[w]);
    (void)ShowUserPicture(working[w], w);
  }
}

// ---- The editor's machine ----

uint32_t RegistrationScene::RunCustomClanScreen() {
  // States 0 to 2 prepare the panel and slide it in, 3 and 4 take input, 5 acts on a clicked
  // button, 6 and 10 wait for a notice, 7 to 9 choose and confirm a picture, 11 and 12 slide the
  // panel out. The last branch cleans up and is the only one that returns 1.
  uint32_t result = 0;
  int32_t answer = -1;
  const bool sliding = m_EditorState == 1 || m_EditorState == 2 || m_EditorState == 12;
  if (!sliding) m_EditorOff = 0;
  switch (m_EditorState) {
    case 0: {
      // The player edits a copy. m_Working takes it over only on an accepted OK, so leaving in
      // another way drops the changed points.
      m_Edit = m_Working;
      if (m_pGameData) CopyText(m_szClanName, sizeof m_szClanName, m_pGameData->clanName);
      if (m_pKeyboard) {
        // The soft keyboard is borrowed for the clan name. Its former text is kept here and put
        // back in the closing branch, and it stays inactive until the panel has arrived.
        m_SavedKeys = m_pKeyboard->m_Text;
        SoftKeyText t{};
        SetSoftKeyboardText(m_szClanName, &t);
        m_pKeyboard->m_Text = t;
        m_pKeyboard->m_bActive = 0;
        m_pKeyboard->SetCaret(kEditorCaretX, kEditorCaretY, kEditorCaretZ, 1);
      }
      m_EditorState = 1;
      break;
    }
    case 1: {
      m_bEditorTexts = 1;
      for (uint32_t i = 11; i < kDigits; ++i) Show(m_pNumber[i], 1);
      const uint32_t now = plat::ClockMs();
      if (!ToggleSlideGroup(m_pEditorGroup, 1, 0, kEditorSlide, now)) {
        // No group to bring the panel in: it stands in place at once.
        for (Sprite* s : m_pEditor) Show(s, 1);
        ShowButtons(m_pEditorButton, kEditorButtons, 1);
      }
      StartSlideTimer(&m_Timer, 0, kEditorSlide, now, kSlideMs);
      m_EditorOff = -kEditorSlide;
      m_EditorState = 2;
      break;
    }
    case 2: {
      float v = 0;
      const uint32_t timer = StepSlideTimer(&m_Timer, nullptr, &v);
      const uint32_t group = AnimateSlideGroup(m_pEditorGroup);
      // The timer's value runs towards 243 while the texts must run from -243 to 0, hence the
      // subtraction: at v = 100 they stand at -143.
      m_EditorOff = v - kEditorSlide;
      // Both the text timer and the panel group must have ended before input is allowed.
      if (!timer && !group) {
        m_EditorOff = 0;
        KeyboardOn(1);
        m_EditorState = 3;
      }
      break;
    }
    case 3:
      ActivateEditor();
      m_EditorState = 4;
      break;
    case 4:
      StepEditorInput();
      break;
    case 5: {
      Button* b = m_Clicked >= 0 && m_Clicked < 4 ? m_pEditorButton[m_Clicked] : nullptr;
      // Nothing is acted on while the clicked button still reports busy; the state is simply tried
      // again next frame.
      if (b && b->m_bBusy) break;
      switch (m_Clicked) {
        case kEditorOk:
          // A name that is in use leaves m_Working and the game data as they were and leads
          // through the notice back to the input, with the player's edits still in m_Edit.
          if (IsNameInUse(m_szClanName, nullptr) == 0) {
            m_Working = m_Edit;
            if (m_pGameData) {
              m_pGameData->smallPictureImported = m_Working.smallPicture[0] ? 1 : 0;
              CopyText(m_pGameData->smallPicturePath, kPathSize, m_Working.smallPicture);
              CopyText(m_pGameData->clanName, kNameSize, m_szClanName);
            }
            m_EditorState = 11;
          } else {
            OpenNotice(m_pConfirm, kDialogOk, "入力内容が不適切です。", "再入力してください。");
            m_EditorState = 6;
          }
          break;
        case kEditorBack:
          ShowWorkingPictures();
          m_EditorState = 11;
          break;
        case kEditorSmall:
        case kEditorLarge:
          // The system menu and the cursor are switched off for the time of the chooser. State 8
          // switches both on again on each way out of it, whether a file was chosen or not.
          if (m_pSystemMenu) m_pSystemMenu->Allow(0);
          m_Which = m_Clicked == kEditorSmall ? kSmall : kLarge;
          UiShowCursor(false);
          NQ_SetMousePos(kChooserCursorX, kChooserCursorY, 1);
          m_EditorState = 7;
          break;
        default:
          ActivateEditor();
          KeyboardOn(1);
          m_EditorState = 4;
          break;
      }
      break;
    }
    case 6:
    case 10:
      if (DialogClosed(m_pConfirm, &answer)) {
        ActivateEditor();
        KeyboardOn(1);
        m_EditorState = 4;
      }
      break;
    case 7:
      NQ_SetMousePos(kChooserCursorX, kChooserCursorY, 1);
      m_EditorState = 8;
      break;
    case 8: {
      // The screen waits here while the chooser is open; frames, window
      // events and music go on.
      if (!m_bChooserOpen) {
        NQ_SetMousePos(kChooserCursorX, kChooserCursorY, 1);
        OpenPictureDialog();
      }
      std::string chosen;
      const plat::ChooserPoll poll = m_bChooserOpen ? plat::PollFileChooser(&chosen) : plat::ChooserPoll::Cancelled;
      if (poll == plat::ChooserPoll::Open) break;
      m_bChooserOpen = 0;
      // The comparison is strict to leave room for the terminator. A longer path is handled like a
      // cancelled choice, since a cut path would point elsewhere.
      if (poll == plat::ChooserPoll::Chosen && chosen.size() < sizeof m_szFilePath) {
        CopyText(m_szFilePath, sizeof m_szFilePath, chosen.c_str());
        // The title is what follows the last slash, or the whole path if there is none: "/a/b.png"
        // gives "b.png". It is used in the trace messages.
        const size_t slash = chosen.find_last_of('/');
        CopyText(m_szFileTitle, sizeof m_szFileTitle,
                 chosen.c_str() + (slash == std::string::npos ? 0 : slash + 1));
        // The file is checked before the question is asked, so the player is only asked about a
        // picture that can be used.
        if (CheckUserPicture(m_Which) != 0) {
          OpenNotice(m_pConfirm, kDialogOk, "読み込みに失敗しました。", "書類の内容に問題があるようです。");
          m_EditorState = 10;
        } else {
          OpenNotice(m_pConfirm, kDialogYesNoAlt, "フェイスを変更します。", "よろしいですか？");
          m_EditorState = 9;
        }
        KeyboardOn(0);
      } else {
        ActivateEditor();
        KeyboardOn(1);
        m_EditorState = 4;
      }
      if (m_pSystemMenu) m_pSystemMenu->Allow(1);
      UiShowCursor(true);
      break;
    }
    case 9:
      if (!DialogClosed(m_pConfirm, &answer)) break;
      // Only answer 0 takes the picture. Any other answer, and the -1 of a missing dialog, drops
      // the checked file and returns to the input.
      if (answer == 0 && TakeCheckedPicture(m_Which) != 0) {
        OpenNotice(m_pConfirm, kDialogOk, "読み込みに失敗しました。", "書類の内容に問題があるようです。");
        m_EditorState = 10;
        break;
      }
      m_Checked = CheckedPicture{};
      KeyboardOn(1);
      ActivateEditor();
      m_EditorState = 4;
      break;
    case 11: {
      // OK, Back and Escape all come through here, so the player's own clan is the selected one
      // after the editor, even when the edits were dropped.
      m_Clan = kOwnClan;
      SetClanFace(kOwnClan);
      const uint32_t now = plat::ClockMs();
      ToggleSlideGroup(m_pEditorGroup, 0, 0, -kEditorSlide, now);
      StartSlideTimer(&m_Timer, 0, -kEditorSlide, now, kSlideMs);
      KeyboardOn(0);
      m_EditorState = 12;
      break;
    }
    case 12: {
      float v = 0;
      const uint32_t timer = StepSlideTimer(&m_Timer, nullptr, &v);
      const uint32_t group = AnimateSlideGroup(m_pEditorGroup);
      // On the way out the timer runs from 0 to -243, so its value is the offset itself.
      m_EditorOff = v;
      if (!timer && !group) {
        // Cleared before the DrawEditor call below, which therefore hides the digits in this same
        // frame.
        m_bEditorTexts = 0;
        m_EditorState = 13;
      }
      break;
    }
    default:
      if (m_pKeyboard) m_pKeyboard->m_Text = m_SavedKeys;
      for (Sprite* s : m_pEditor) Show(s, 0);
      ShowButtons(m_pEditorButton, kEditorButtons, 0);
      DeactivateButtons(m_pEditorButton, kEditorButtons, -1);
      result = 1;
      break;
  }
  DrawEditor();
  return result;
}

uint32_t RegistrationScene::StepEditorInput() {
  // The name is fetched before the buttons are looked at, so an OK in this frame already works
  // with the latest text.
  if (m_pKeyboard) CopyText(m_szClanName, sizeof m_szClanName, m_pKeyboard->m_Text.text);
  const int32_t clicked = FindClickedButton(m_pEditorButton, 4);
  if (clicked >= 0) {
    KeyboardOn(0);
    DeactivateButtons(m_pEditorButton, kEditorButtons, clicked);
    m_Clicked = clicked;
    m_EditorState = 5;
    return 0;
  }
  // The arrows are looked at apart from the first four buttons: a click on one doesn't leave the
  // input state, but it does keep Escape and the cursor keys from acting in this frame.
  const int32_t arrow = FindClickedButton(&m_pEditorButton[kEditorSpaceUp], kClanArrows);
  if (arrow < 0 && Pressed(dik::kEscape)) {
    bool held = false;
    // Escape is ignored while an arrow button is held down.
    for (uint32_t a = 0; a < kClanArrows; ++a) {
      const Button* b = m_pEditorButton[kEditorSpaceUp + a];
      held = held || (b && b->m_State == kButtonHeld);
    }
    if (!held) {
      DeactivateButtons(m_pEditorButton, kEditorButtons, -1);
      ShowWorkingPictures();
      m_EditorState = 11;
      return 0;
    }
  } else if (arrow < 0) {
    const int32_t hovered = FindHoveredButton(m_pEditorButton, kEditorButtons);
    if (hovered < 0) {
      // With the cursor on a soft key, the arrow keys don't move it from here.
      if (m_pKeyboard && m_pKeyboard->m_bKeyHovered) {
      } else if (m_pKeyboard && m_pKeyboard->m_bUpFromTopRow) {
        // Going up from the keyboard's top row puts the cursor on the Operation down button.
        float x = 0, y = 0, z = 0;
        if (m_pEditorButton[kEditorOperationDown] && m_pEditorButton[kEditorOperationDown]->GetPosition(&x, &y, &z))
          NQ_SetMousePos(int32_t(x), int32_t(y), 1);
      } else if (Pressed(dik::kLeft) || Pressed(dik::kUp) || Pressed(dik::kRight) || Pressed(dik::kDown)) {
        if (m_pKeyboard && m_pKeyboard->IsMouseInKeyboard()) {
          m_pKeyboard->PlaceCursor();
        } else {
          float x = 0, y = 0, z = 0;
          if (m_pEditorButton[kEditorOk] && m_pEditorButton[kEditorOk]->GetPosition(&x, &y, &z))
            NQ_SetMousePos(int32_t(x), int32_t(y), 1);
        }
      }
    } else {
      // The buttons form a ring with the keyboard as one of its stops; kEditorToKeyboard stands
      // for that stop and isn't an index into m_pEditorButton.
      const int32_t to = EditorRingMove(hovered, Triggered(dik::kRight) || Triggered(dik::kDown),
                                        Triggered(dik::kLeft) || Triggered(dik::kUp));
      float x = 0, y = 0, z = 0;
      if (to == kEditorToKeyboard) {
        if (m_pKeyboard) m_pKeyboard->PlaceCursor();
      } else if (to >= 0 && m_pEditorButton[to] && m_pEditorButton[to]->GetPosition(&x, &y, &z)) {
        NQ_SetMousePos(int32_t(x), int32_t(y), 1);
      }
    }
  }
  // Reached in each frame that hasn't left the input state, because the points follow how long an
  // arrow is held.
  StepClanPoints();
  return 0;
}

uint32_t RegistrationScene::StepClanPoints() {
  uint32_t hold[kClanArrows] = {};
  for (uint32_t a = 0; a < kClanArrows; ++a)
    if (const Button* b = m_pEditorButton[kEditorSpaceUp + a]) hold[a] = b->GetHoldCount();
  // The leading :: is needed: without it the name would find this method instead of the free
  // function that applies the hold counts to m_Edit. Its result is how many times the click sound
  // is played.
  const uint32_t clicks = ::StepClanPoints(m_Edit, hold);
  for (uint32_t i = 0; i < clicks; ++i) Sound().PlaySE(1, 0);
  return 0;
}

void RegistrationScene::DrawEditor() {
  // The editor's 11 digit sprites start at 11: three for Operation (11 to 13), three for Space (14
  // to 16) and five for the funds (17 to 21).
  Sprite* const* digits = &m_pNumber[11];
  if (!m_bEditorTexts) {
    for (uint32_t i = 0; i < 11; ++i) Show(digits[i], 0);
    return;
  }
  SetNumberDigits(&m_pNumber[14], m_Edit.space, 3, 0);
  // With the offset at -243 this row stands at 91 - 243 = -152, above the screen, and it reaches
  // 91 when the slide ends.
  PlaceDigits(&m_pNumber[14], 718, 91 + m_EditorOff, 0.421f, 3);
  SetNumberDigits(&m_pNumber[11], m_Edit.operation, 3, 0);
  PlaceDigits(&m_pNumber[11], 718, 172 + m_EditorOff, 0.421f, 3);
  SetNumberDigits(&m_pNumber[17], m_Edit.funds, 5, 0);
  PlaceDigits(&m_pNumber[17], 613, 132 + m_EditorOff, 0.421f, 5);
  for (uint32_t i = 0; i < 11; ++i) Show(digits[i], 1);
  QueueText(2, m_szClanName, 235, 176 + m_EditorOff, 0.421f);
  // The choice between the two panel pictures is left alone while the group is animating;
  // afterwards exactly one of them is shown.
  if (!m_pEditorGroup || !m_pEditorGroup->animating) {
    const uint32_t alt = UiSetting0() ? 1 : 0;
    Show(m_pEditor[kPanelNormal], !alt);
    Show(m_pEditor[kPanelAlt], alt);
  }
}
