// The training menu the title opens from its main menu: a background, a
// header and back button sliding in from the left, six course buttons. A
// course runs "Tovari.bin" on the title's script driver with the course
// in script variable 28; back (or Esc) leaves a running lesson or the
// menu.
#pragma once
#include <cstdint>

#include "frontend/colour_tween.h"
#include "scene/scene_base.h"

class Button;
class Sprite;
struct SlideMenu;
namespace plat { class Device; class Texture; }

enum : int32_t { kTrainingBack = 0, kTrainingCourse1 = 1, kTrainingCourse6 = 6 };
enum : uint32_t { kMoveUp = 0, kMoveDown = 1, kMoveLeft = 2, kMoveRight = 3 };

// Where an arrow key moves the cursor from a button (-1: none hovered,
// which every arrow takes to course 1).
int32_t TrainingMove(int32_t from, uint32_t move);

class TrainingPanel {
public:
  static constexpr const char* kArchive = "data\\data.vlt";
  static constexpr const char* kBackground = "bg\\bg005";
  static constexpr const char* kPicture = "training\\training.png";
  static constexpr const char* kScript = "Tovari.bin";
  static constexpr uint32_t kCourseVar = 28;
  static constexpr uint32_t kBgm = 10;
  static constexpr uint32_t kFadeMs = 1000;
  static constexpr uint32_t kButtons = 7;
  enum : uint32_t { kBgSprite = 0, kHeader = 1 };

  TrainingPanel(GraphicsSystem* graph, SceneBase* scene) : m_pGraph(graph), m_pScene(scene) {}
  ~TrainingPanel();
  TrainingPanel(const TrainingPanel&) = delete;
  TrainingPanel& operator=(const TrainingPanel&) = delete;

  // 1 while the menu runs; 0 in the frame the player has left (the next
  // call starts over).
  uint32_t FrameMove();
  // The parts' own steps, every frame while the panel exists.
  void UpdateParts();
  uint32_t Render();
  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();

  // Makes only the missing pieces; 0x80004005 while one cannot be made.
  uint32_t Setup();
  void StartFade(uint32_t ms, uint32_t from, uint32_t to);
  // This frame's colour; a decision key ends the fade. The running flag.
  uint32_t StepFade(uint32_t* colour);

  Button* PanelButton(uint32_t i) const { return i < kButtons ? m_pButton[i] : nullptr; }
  Sprite* PanelSprite(uint32_t i) const { return i < 2 ? m_pSprite[i] : nullptr; }

  GraphicsSystem* m_pGraph = nullptr;
  SceneBase* m_pScene = nullptr;
  uint32_t m_State = 0;
  uint32_t m_Choice = 0;
  ColourTween m_Fade;
  plat::Texture* m_pBgTexture = nullptr;
  SpriteSheet m_Sheet;
  Sprite* m_pSprite[2] = {};
  Button* m_pButton[kButtons] = {};
  SlideMenu* m_pSlide = nullptr;

private:
  uint32_t MakeButtons();
  void PutCursorOn(int32_t button);
};

// Null when memory runs out. The panel works on its scene's layers and
// script driver.
TrainingPanel* CreateTrainingPanel(GraphicsSystem* graph, SceneBase* scene);
void DestroyTrainingPanel(TrainingPanel* panel);
