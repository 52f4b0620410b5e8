// The rename and badge panel of the fleet organisation screen: it slides
// down over the screen with the unit's badge, the name on the soft
// keyboard and three buttons (decide, leave, change badge). A badge is
// chosen in the file chooser while frames go on, checked, copied into
// "save\\badge" and recorded only when the player decides.
#include <cstring>
#include <ctime>
#include <iterator>

#include "campaign/fleet_organizer.h"
#include "engine/input.h"
#include "engine/texture_table.h"
#include "gamedata/game_data_access.h"
#include "panels/picture_import.h"
#include "platform/clock.h"
#include "platform/file_chooser.h"
#include "platform/sjis.h"
#include "scene/confirm_dialog.h"
#include "scene/scene_base.h"
#include "ui/button.h"
#include "ui/list_window.h"
#include "ui/soft_keyboard.h"
#include "ui/system_menu.h"
#include "ui/ui_context.h"

namespace {

// Offset that parks the panel above the screen before and after its slides. PlacePanel adds it to
// each part's rest height, so a button resting at 78.5 waits at -164.5.
constexpr float kPanelHidden = -243;
constexpr uint32_t kDialogMs = 250;
// Rest places with the panel fully down, indexed by kPanelDecide, kPanelLeave and kPanelBadge, so
// the rows must keep that enum's order.
constexpr float kButtonPlaces[3][2] = {{106, 78.5f}, {106, 120.5f}, {426, 124.5f}};

}  // namespace

// The name field of the record being renamed: the current unit's, or the
// hovered ship's.
char* FleetOrganizer::RenameRecordName() const {
  if (!m_pData) return nullptr;
  // The pointer leads straight into the campaign data, so writing through it renames the record at
  // once. A ship index out of range gives null, while a unit index is wrapped into range.
  if (m_RenameMode == 1) return m_HoveredShip < kOwnShipCount ? m_pData->ownShips[m_HoveredShip].name : nullptr;
  return m_pData->ownUnits[m_CurrentUnit % kOwnUnitCount].name;
}

namespace {

}  // namespace

// Resetting the sheet after the release makes a second call harmless. A texture handed to the
// scene must be cleared from m_PanelPicture without coming through here, as step 5 does.
void FleetOrganizer::ReleasePanelPicture() {
  if (m_PanelPicture.pTexture) (void)NQ_ReleaseTexture(m_PanelPicture.pTexture);
  m_PanelPicture = SpriteSheet{};
}

void FleetOrganizer::PlacePanel(float y) {
  for (uint32_t i = 0; i < 2; ++i)
    if (Sprite* s = m_pSprite[kSprPanelBack + i]) s->SetPosition(0, y, 0.414f);
  if (Sprite* p = m_pSprite[kSprPanelPicture]) p->SetPosition(303, 76 + y, 0.415f);
  for (uint32_t i = 0; i < kPanelButtons; ++i)
    if (Button* b = m_pPanelButton[i]) b->MoveTo(kButtonPlaces[i][0], kButtonPlaces[i][1] + y, 0);
  // Kept because RunRenameBadge draws the typed name at 180 plus this offset, which makes the text
  // travel with the panel.
  m_PanelY = y;
}

// Gives input back after a question, a notice or the file chooser. Step 3 turned both the buttons
// and the keyboard off, so each way back to step 3 has to pass here.
void FleetOrganizer::PanelReady() {
  ActivateButtons(m_pPanelButton, kPanelButtons);
  if (m_pKeyboard) m_pKeyboard->m_bActive = 1;
}

void FleetOrganizer::ShowBadgeNotice() {
  if (ConfirmDialog* d = m_pScene ? m_pScene->m_pConfirm : nullptr)
    d->Open3(1, 0, plat::SJ("記章の情報に不備があるようです。"), plat::SJ("記章を読込むことが"),
             plat::SJ("出来ませんでした。"), kDialogMs);
}

// Mode 1 edits the ship m_HoveredShip, any other mode the unit m_CurrentUnit. Step 5 looks the
// record up again through the same fields, so they must not change while the panel is open.
void FleetOrganizer::BeginRenameBadge(uint32_t mode) {
  m_RenameStep = 0;
  m_RenameMode = mode;
  m_szNewBadge[0] = 0;
  char* name = RenameRecordName();
  DestroySoftKeyboard(m_pKeyboard);
  m_pKeyboard = CreateSoftKeyboard(m_pGraph, m_KeySheets);
  if (m_pKeyboard) {
    SoftKeyText preset{};
    // One byte longer than the record's field, leaving room for a terminator after a name that
    // fills it.
    char field[kNameSize + 1] = {};
    if (name) plat::SjisCopy(field, sizeof field, name, kNameSize);
    (void)SetSoftKeyboardText(field, &preset);
    m_pKeyboard->m_Text = preset;
    m_pKeyboard->m_bActive = 1;
    m_pKeyboard->SetCaret(249, 189, 0.415f, 1);
    if (m_pDevice) {
      (void)m_pKeyboard->InitDeviceObjects(m_pDevice);
      (void)m_pKeyboard->RestoreDeviceObjects();
    }
  }
  m_szNameBefore[0] = 0;
  if (name) plat::SjisCopy(m_szNameBefore, sizeof m_szNameBefore, name, kNameSize);
  ShowButtons(m_pPanelButton, kPanelButtons, 1);
  // The buttons are visible during the slide but take no clicks until step 2 has finished it.
  DeactivateButtons(m_pPanelButton, kPanelButtons, -1);
  uint32_t alt = UiSetting0() == 1 ? 1 : 0;
  if (Sprite* s = m_pSprite[kSprPanelBack]) s->Show(alt == 0);
  if (Sprite* s = m_pSprite[kSprPanelBackAlt]) s->Show(alt == 1);
  // The ship's portrait, or the unit's badge as the scene shows it.
  ReleasePanelPicture();
  if (Sprite* pic = m_pSprite[kSprPanelPicture]; pic && mode == 1) {
    PortraitSize size{};
    // The portrait is held in m_PanelPicture, so the next ReleasePanelPicture lets it go.
    m_PanelPicture.pTexture = GetShipPortrait(m_HoveredShip, &size);
    m_PanelPicture.size = SheetSize{size.width, size.height, size.texWidth, size.texHeight};
    pic->SetTexture(m_PanelPicture.pTexture);
    pic->SetUV(0, 0, 0, 1, 1, 0, 1, 1);
    pic->Show(1);
  } else if (Sprite* pic = m_pSprite[kSprPanelPicture]; pic && m_pScene) {
    const SheetSize* size = nullptr;
    // This texture stays the scene's: m_PanelPicture is left empty, so that releasing the panel's
    // picture cannot free a badge still in use.
    plat::Texture* tex = m_pScene->GetSpriteSheet(m_CurrentUnit + 2, &size);
    pic->SetTexture(tex);
    if (size && size->texWidth > 0 && size->texHeight > 0) {
      // Shows just the used part of a padded texture; a picture 192 wide in a texture 256 wide
      // gives u = 0.75.
      float u = float(size->width) / size->texWidth, v = float(size->height) / size->texHeight;
      pic->SetUV(0, 0, 0, v, u, 0, u, v);
    }
    pic->Show(1);
  }
  PlacePanel(kPanelHidden);
}

// Moves through m_RenameStep, mostly one step a frame: 0 to 2 slide in, 3 and 4 take a button, 5
// settles the name, 7 and 8 the badge, 9 waits for a notice to close, and 10 to 12 slide out and
// clean up. Waiting steps break and are entered again next frame. Without a dialog, questions
// count as answered yes.
uint32_t FleetOrganizer::RunRenameBadge() {
  ConfirmDialog* dialog = m_pScene ? m_pScene->m_pConfirm : nullptr;
  SystemMenu* menu = m_pScene ? m_pScene->GetSystemMenu() : nullptr;
  int32_t result = -1;
  switch (m_RenameStep) {
    case 0:
      PlacePanel(kPanelHidden);
      m_RenameStep = 1;
      break;
    case 1:
      m_SlideStart = plat::ClockMs();
      m_RenameStep = 2;
      break;
    case 2: {
      // The decision key ends the slide early by making the elapsed time count as complete.
      uint32_t elapsed = IsDecisionKey() ? kSlideMs : plat::ClockMs() - m_SlideStart;
      if (elapsed < kSlideMs) {
        // The offset shrinks with the time left: 100 ms before the end the panel stands at -97.2,
        // and 250 ms before it at -243, the parked height.
        PlacePanel(-0.972f * float(kSlideMs - elapsed));
      } else {
        PlacePanel(0);
        ActivateButtons(m_pPanelButton, kPanelButtons);
        m_RenameStep = 3;
      }
      break;
    }
    case 3: {
      int32_t pressed = FindClickedButton(m_pPanelButton, kPanelButtons);
      if (pressed >= 0) {
        DeactivateButtons(m_pPanelButton, kPanelButtons, pressed);
        if (m_pKeyboard) m_pKeyboard->m_bActive = 0;
        m_PressedPanelButton = pressed;
        m_RenameStep = 4;
      }
      break;
    }
    case 4: {
      Button* b = m_pPanelButton[m_PressedPanelButton];
      // The click is acted on only after the button has stopped being busy.
      if (b && b->m_bBusy) break;
      if (m_PressedPanelButton == int32_t(kPanelDecide)) {
        if (dialog) dialog->Open3(0, 0, plat::SJ("この名称に変更致します。"), plat::SJ("よろしいですか？"), "", kDialogMs);
        m_RenameStep = 5;
      } else if (m_PressedPanelButton == int32_t(kPanelLeave)) {
        m_RenameStep = 10;
      } else {
        // The chooser runs beside the game: the menu stays shut meanwhile.
        if (menu) menu->Allow(0);
        UiShowCursor(false);
        (void)plat::BeginFileChooser(plat::SJ(kPictureFilterName), kPicturePatterns);
        m_RenameStep = 7;
      }
      break;
    }
    case 5:
      // A non-zero return means the question is still open. After that, result 0 is yes and
      // anything else leads back to editing with the typed text kept.
      if (dialog && dialog->GetResult(&result)) break;
      if (!dialog || result == 0) {
        const char* typed = m_pKeyboard ? m_pKeyboard->m_Text.text : nullptr;
        // Tested before anything is written, so a refused name leaves both the name and the badge
        // of the record as they were.
        if (typed && IsNameInUse(typed, m_szNameBefore)) {
          if (dialog)
            dialog->Open3(1, 0, plat::SJ("入力内容が不適切です。"), plat::SJ("再入力をお願いします。"), "", kDialogMs);
          m_RenameStep = 9;
          break;
        }
        char* name = RenameRecordName();
        if (typed && name) {
          // Clears the whole field first, so no tail of a longer old name remains in data that is
          // saved byte for byte.
          std::memset(name, 0, kNameSize);
          plat::SjisCopy(name, kNameSize, typed);
        }
        // A path in m_szNewBadge means a picture was imported since the panel opened; when it is
        // empty, the record keeps its present picture.
        if (m_szNewBadge[0] && m_pData && m_RenameMode == 1 && m_HoveredShip < kOwnShipCount) {
          ShipData& ship = m_pData->ownShips[m_HoveredShip];
          ship.portrait = kImportedPicture;
          std::memset(ship.picturePath, 0, sizeof ship.picturePath);
          plat::SjisCopy(ship.picturePath, sizeof ship.picturePath, m_szNewBadge);
          if (m_pList && m_HoveredRow >= 0) (void)m_pList->ReloadShipPortrait(uint32_t(m_HoveredRow));
        } else if (m_szNewBadge[0] && m_pData) {
          UnitRecord& unit = m_pData->ownUnits[m_CurrentUnit % kOwnUnitCount];
          // The marker and the path belong together: kImportedPicture sets the picture's source,
          // and badgePath names the copied file.
          unit.emblem = kImportedPicture;
          std::memset(unit.badgePath, 0, sizeof unit.badgePath);
          plat::SjisCopy(unit.badgePath, sizeof unit.badgePath, m_szNewBadge);
          // The scene owns the loaded badge from now on.
          if (m_PanelPicture.pTexture && m_pScene &&
              m_pScene->SetSpriteSheet(m_CurrentUnit + 2, m_PanelPicture.pTexture, &m_PanelPicture.size) == 0)
            m_PanelPicture = SpriteSheet{};
          RefreshUnitDisplay();
        }
        m_RenameStep = 10;
      } else {
        PanelReady();
        m_RenameStep = 3;
      }
      break;
    case 7: {
      plat::ChooserPoll poll = plat::PollFileChooser(&m_ChosenPath);
      // Polled once a frame, so the game keeps drawing while the chooser is open. The menu and
      // cursor come back on every other outcome, before the outcomes part ways.
      if (poll == plat::ChooserPoll::Open) break;
      if (menu) menu->Allow(1);
      UiShowCursor(true);
      if (poll == plat::ChooserPoll::Cancelled) {
        PanelReady();
        m_RenameStep = 3;
        break;
      }
      // The checked picture is kept in m_Checked, which step 8 imports once the player agrees.
      if (CheckPictureFile(m_ChosenPath, kBadgePictureSizes, std::size(kBadgePictureSizes), &m_Checked) != 0) {
        ShowBadgeNotice();
        m_RenameStep = 9;
      } else {
        if (dialog) dialog->Open3(0, 0, plat::SJ("記章の変更を行います。"), plat::SJ("よろしいですか？"), "", kDialogMs);
        m_RenameStep = 8;
      }
      break;
    }
    case 8:
      if (dialog && dialog->GetResult(&result)) break;
      if (!dialog || result == 0) {
        std::string path;
        // A copy that fails is said so, and nothing is recorded for it.
        if (ImportPicture(m_Checked, kBadgeFolder, std::time(nullptr), &path) != 0) {
          // Also forgets a badge imported earlier in this panel, so deciding afterwards changes
          // the name alone.
          m_szNewBadge[0] = 0;
          ShowBadgeNotice();
          m_Checked = CheckedPicture{};
          m_RenameStep = 9;
          break;
        }
        // Only remembered here; the record is written in step 5, so leaving the panel keeps the
        // old badge.
        plat::SjisCopy(m_szNewBadge, sizeof m_szNewBadge, path.c_str());
        ReleasePanelPicture();
        m_PanelPicture.pTexture = EntryTexture(m_szNewBadge);
        if (m_PanelPicture.pTexture) {
          // The texture sides are the picture's sides rounded up to powers of two, and the UVs
          // below cut off the padding.
          m_PanelPicture.size = SheetSize{m_Checked.size.width, m_Checked.size.height,
                                          float(NextPowerOfTwo(m_Checked.size.width)),
                                          float(NextPowerOfTwo(m_Checked.size.height))};
          if (Sprite* pic = m_pSprite[kSprPanelPicture]) {
            pic->SetTexture(m_PanelPicture.pTexture);
            float u = float(m_PanelPicture.size.width) / m_PanelPicture.size.texWidth;
            float v = float(m_PanelPicture.size.height) / m_PanelPicture.size.texHeight;
            pic->SetUV(0, 0, 0, v, u, 0, u, v);
          }
        }
      }
      // Reached after yes and no alike. A no drops the checked picture but leaves an earlier
      // choice in m_szNewBadge.
      m_Checked = CheckedPicture{};
      PanelReady();
      m_RenameStep = 3;
      break;
    case 9:
      if (dialog && dialog->GetResult(&result)) break;
      PanelReady();
      m_RenameStep = 3;
      break;
    case 10:
      // Leaving and a completed decision both close through here, then fall through so the slide
      // starts in the same frame.
      if (m_pKeyboard) m_pKeyboard->m_bCloseRequest = 1;
      m_SlideStart = plat::ClockMs();
      m_RenameStep = 11;
      [[fallthrough]];
    case 11: {
      uint32_t elapsed = IsDecisionKey() ? kSlideMs : plat::ClockMs() - m_SlideStart;
      if (elapsed < kSlideMs) {
        PlacePanel(-0.972f * float(elapsed));
      } else {
        PlacePanel(kPanelHidden);
        m_RenameStep = 12;
      }
      break;
    }
    case 12:
    default:
      ShowButtons(m_pPanelButton, kPanelButtons, 0);
      DeactivateButtons(m_pPanelButton, kPanelButtons, -1);
      DestroySoftKeyboard(m_pKeyboard);
      m_pKeyboard = nullptr;
      // Relies on the two panel backs and the picture being neighbours in the sprite enum.
      for (uint32_t i = kSprPanelBack; i <= kSprPanelPicture; ++i)
        if (m_pSprite[i]) m_pSprite[i]->Show(0);
      // The 1 returned next ends the owner's calls; BeginRenameBadge must run before the panel is
      // used again.
      m_RenameStep = 0;
      return 1;
  }
  if (m_pKeyboard && m_pScene) m_pScene->QueueText(2, m_pKeyboard->m_Text.text, 240, 180 + m_PanelY, 0.415f);
  uint32_t alt = UiSetting0() == 1 ? 1 : 0;
  // Checked each frame, so the back follows a change of the setting while the panel is open; Show
  // is called only on a difference.
  if (Sprite* s = m_pSprite[kSprPanelBack]; s && s->IsShown() != (alt == 0 ? 1u : 0u)) s->Show(alt == 0);
  if (Sprite* s = m_pSprite[kSprPanelBackAlt]; s && s->IsShown() != (alt == 1 ? 1u : 0u)) s->Show(alt == 1);
  return 0;
}
