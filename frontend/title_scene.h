// Scene 1: the title. The attract loop (title picture, the opening movie,
// a blinking prompt that waits 30 s for a key and starts the loop again
// when none comes) and the main menu: new game, load, training.
#pragma once
#include <cstdint>

#include "scene/scene_base.h"

class Button;
class Sprite;
class SaveLoadPanel;
class TrainingPanel;

// A sprite whose alpha goes up and down, one period each way.
struct BlinkSprite {
  Sprite* pSprite = nullptr;
  uint32_t bBlinking = 0;
  uint32_t start = 0;   // ms
  uint32_t period = 0;  // ms
  uint32_t bFadingOut = 0;
};

// The blink's colour at now (alpha over white); at the end of a period
// the next one starts at now, the other way round. Returns the colour the
// sprite shows (unchanged at the turn).
void StepBlink(BlinkSprite& blink, uint32_t now);
void StartBlink(BlinkSprite& blink, uint32_t period, uint32_t now);

// A decision key, or any key 1..237 newly pressed.
uint32_t IsAnyKey();

class TitleScene : public SceneBase {
public:
  static constexpr const char* kArchive = "data\\data.vlt";
  static constexpr const char* kPicture = "sys\\title.png";
  static constexpr const char* kMovie = "mv000";
  static constexpr const char* kTitleBg = "sys002";
  static constexpr const char* kMenuBg = "bg000";
  static constexpr uint32_t kBgm = 3;
  static constexpr uint32_t kFadeMs = 1000;
  static constexpr uint32_t kPromptMs = 30000;
  static constexpr uint32_t kBlinkMs = 1000;
  static constexpr uint32_t kSeKey = 1;
  enum : uint32_t { kStrip = 0, kPrompt = 1 };
  enum : uint32_t { kNewGame = 0, kLoad = 1, kTraining = 2 };

  explicit TitleScene(uint32_t id) : SceneBase(id) {}
  ~TitleScene() override = default;

  uint32_t FinalCleanup() override;
  uint32_t InitDeviceObjects(plat::Device* device) override;
  uint32_t DeleteDeviceObjects() override;
  uint32_t RestoreDeviceObjects() override;
  uint32_t InvalidateDeviceObjects() override;
  uint32_t FrameMove() override;
  uint32_t Render() override;

  // Makes only the missing parts; 0x80004005 while one cannot be made.
  uint32_t LoadTitleParts();
  // The choice made (0 new game, 1 load, 2 training), -1 while choosing.
  int32_t RunTitleMenu();

  uint32_t m_State = 0;
  uint32_t m_MenuState = 0;
  int32_t m_Cursor = -1;
  uint32_t m_bKey = 0;
  uint32_t m_PromptStart = 0;
  uint32_t m_NextScene = kSceneTitle;  // the title itself: the training menu
  SpriteSheet m_Sheet;
  BlinkSprite* m_pBlink[2] = {};
  Button* m_pButton[3] = {};
  SaveLoadPanel* m_pSaveLoad = nullptr;
  TrainingPanel* m_pTraining = nullptr;

private:
  uint32_t Step();
  void StartMusic();
  bool MusicStarted();
  void FadeBlack(uint32_t toBlack, uint32_t ms);
  bool Fading() const;
  void ShowPromptParts(uint32_t show);
  template <class F>
  uint32_t ForEachPart(F f);

  int32_t m_Choice = -1;
};

// The frame counter of the opening's first delay (program-wide).
uint32_t TitleFrameCounter();
