// Scene 3, new-game registration: the commander's name on the on-screen
// keyboard, one of the 29 clans from a list, the player's own clan in the
// custom clan editor (its name, its points, its two imported pictures),
// then the campaign starts on the strategic map; Back returns to the
// title's main menu. One state machine for the screen, a second for the
// editor panel, stepped once a frame.
#pragma once
#include <cstdint>
#include <ctime>

#include "frontend/clan_table.h"
#include "panels/picture_import.h"
#include "scene/scene_base.h"
#include "ui/slide_panel.h"
#include "ui/soft_keyboard.h"

class Button;
class ListWindow;
class Sprite;
namespace plat { class Texture; }

// The clock of the pictures' time stamps (null: the system's).
void SetPictureImportClock(std::time_t (*now)());
std::time_t PictureImportNow();

class RegistrationScene : public SceneBase {
public:
  static constexpr const char* kArchive = "data\\data.vlt";
  static constexpr const char* kPanelSheet = "newregist\\newregist.png";
  static constexpr const char* kClanSheet = "newregist\\clanlist.png";
  static constexpr const char* kFaceSheet = "face\\plfxxs.png";
  static constexpr const char* kSmallDefault = "face\\plf28s.png";
  static constexpr const char* kLargeDefault = "face\\plf28.png";
  static constexpr uint32_t kBgm = 10;
  static constexpr uint32_t kGreetingFace = 67;
  static constexpr uint32_t kFadeMs = 1000;

  enum : uint32_t {
    kSideNormal = 0, kSideAlt, kTopNormal, kTopAlt, kStripNormal, kStripAlt, kHighlight, kFace, kMainSprites,
  };
  enum : uint32_t { kMainButtons = 3 };
  enum : uint32_t { kPanelNormal = 0, kPanelAlt, kSmallPicture, kLargePicture, kEditorSprites };
  enum : uint32_t { kDigits = 22, kGaugeOperation = 22, kGaugeSpace = 23, kNumberSprites = 24 };
  enum : uint32_t { kSmall = 0, kLarge = 1 };

  explicit RegistrationScene(uint32_t id);
  ~RegistrationScene() override = default;

  uint32_t FinalCleanup() override;
  uint32_t InitDeviceObjects(plat::Device* device) override;
  uint32_t DeleteDeviceObjects() override;
  uint32_t RestoreDeviceObjects() override;
  uint32_t InvalidateDeviceObjects() override;
  uint32_t FrameMove() override;
  uint32_t Render() override;

  // 1 when the scene is to change to m_NextScene.
  uint32_t Update();

  uint32_t BuildRegistrationSprites();
  uint32_t BuildRegistrationButtons();
  uint32_t BuildCustomClanSprites();
  uint32_t BuildCustomClanButtons();
  uint32_t BuildNumberSprites();
  uint32_t SetClanFace(uint32_t clan);
  void OpenClanList();

  // The custom clan editor: 1 once its panel has closed.
  uint32_t RunCustomClanScreen();
  uint32_t StepClanPoints();

  // The player's pictures: begin the file chooser (1 when it opened),
  // check the chosen file as the kind, copy it into "save\\face", show a
  // picture (an empty path shows the default) on the kind's sprites.
  uint32_t OpenPictureDialog();
  uint32_t CheckUserPicture(uint32_t which);
  uint32_t ImportUserPicture(uint32_t which);
  uint32_t ShowUserPicture(const char* path, uint32_t which);
  // The checked file copied and shown as the kind; on a failure the
  // edit record and the sprites keep what they had.
  uint32_t TakeCheckedPicture(uint32_t which);

  // The record drawn and listed for a clan (the working record for 28).
  const ClanRecord& ShownRecord(uint32_t clan) const;

  plat::Texture* m_pPicture[2] = {};  // small 64 x 64, large 90 x 110
  SpriteSheet m_PanelSheet, m_ClanSheet, m_FaceSheet;
  Sprite* m_pMain[kMainSprites] = {};
  Button* m_pMainButton[kMainButtons] = {};
  Sprite* m_pEditor[kEditorSprites] = {};
  Button* m_pEditorButton[8] = {};
  Sprite* m_pNumber[kNumberSprites] = {};
  uint32_t m_bNumbersShown = 0, m_bEditorTexts = 0, m_bClanDetails = 0, m_bTextsShown = 0;
  Sprite* m_pFade = nullptr;
  uint32_t m_FadeStart = 0;
  SoftKeyboard* m_pKeyboard = nullptr;
  SoftKeyText m_SavedKeys{};
  ListWindow* m_pList = nullptr;
  uint32_t m_State = 0;
  uint32_t m_NextScene = 0;
  uint32_t m_EditorState = 0;
  int32_t m_ClanArea[4] = {168, 74, 633, 138};
  char m_szFilePath[260] = {};
  char m_szFileTitle[260] = {};
  uint8_t m_Clan = 0;
  char m_szPlayerName[kNameSize] = {};
  char m_szClanName[26] = {};
  int32_t m_Clicked = -1;
  ClanRecord m_Working{};
  ClanRecord m_Edit{};
  uint32_t m_Which = kSmall;
  SlideMenu* m_pSlideMenu = nullptr;
  SlideGroup* m_pMainGroup = nullptr;
  SlideGroup* m_pEditorGroup = nullptr;
  SlideTimer m_Timer{};
  uint32_t m_bClanHover = 0;
  float m_Off = 0;  // the slide offset of this frame's texts and numbers
  float m_EditorOff = 0;  // the same for the editor's
  // The file the last check accepted, what the import copies.
  CheckedPicture m_Checked;
  uint32_t m_bChooserOpen = 0;

private:
  uint32_t StepMainInput();
  uint32_t StepEditorInput();
  void DrawMain();
  void DrawEditor();
  void KeyboardOn(uint32_t on);
  void ActivateMain();
  void ActivateEditor();
  void CommitRegistration();
  void MoveCursorTo(float x, float y);
  void ShowWorkingPictures();
  Button* MakeStripButton(uint32_t firstStrip, float x, float y, float z);
  Button* MakeArrowButton(bool up, float x, float y);
  Sprite* MakeSheetSprite(const SpriteSheet& sheet, float w, float h, float x, float y);
  bool ClanAreaHovered() const;
};

RegistrationScene* CreateRegistrationSceneObject(uint32_t id);
