// Scene 6, between two operations: the save background fades in with the
// title music, the save/load panel offers saving with the operation-ended
// mark, the picture fades out, the finished operation's map state is
// cleared and the strategic map follows.
#pragma once
#include <cstdint>

#include "frontend/colour_tween.h"
#include "scene/scene_base.h"

class SaveLoadPanel;
class Sprite;
namespace plat { class Texture; }

class SaveScene : public SceneBase {
public:
  static constexpr const char* kArchive = "data\\data.vlt";
  static constexpr const char* kPicture = "bg\\bg000.png";
  static constexpr uint32_t kBgm = 3;
  static constexpr uint32_t kFadeMs = 1000;

  explicit SaveScene(uint32_t id) : SceneBase(id) {}
  ~SaveScene() override = default;

  uint32_t FinalCleanup() override;
  uint32_t InitDeviceObjects(plat::Device* device) override;
  uint32_t DeleteDeviceObjects() override;
  uint32_t RestoreDeviceObjects() override;
  uint32_t InvalidateDeviceObjects() override;
  uint32_t FrameMove() override;
  uint32_t Render() override;

  // Texture and sprite; 0x80004005 while either cannot be made.
  uint32_t Setup();
  void StartFade(uint32_t ms, uint32_t from, uint32_t to);
  // The running flag; this frame's colour through `colour`.
  uint32_t StepFade(uint32_t* colour);

  uint32_t m_State = 0;
  ColourTween m_Fade;
  plat::Texture* m_pTexture = nullptr;
  Sprite* m_pPicture = nullptr;
  SaveLoadPanel* m_pPanel = nullptr;

private:
  void FreePanel();
};
