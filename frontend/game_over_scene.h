// Scene 10: the lost campaign's picture with its own music. The picture
// fades in, stays, fades out, and the title follows; a decision key cuts
// the current fade or the hold short.
#pragma once
#include <cstdint>

#include "frontend/colour_tween.h"
#include "scene/scene_base.h"

class Sprite;
namespace plat { class Texture; }

class GameOverScene : public SceneBase {
public:
  static constexpr const char* kArchive = "data\\data.vlt";
  static constexpr const char* kPicture = "bg\\bg216.png";
  static constexpr uint32_t kBgm = 8;
  static constexpr uint32_t kPauseMs = 1000;  // between the music's start and the fade-in
  static constexpr uint32_t kFadeMs = 1000;
  static constexpr uint32_t kHoldMs = 15000;

  explicit GameOverScene(uint32_t id) : SceneBase(id) {}
  ~GameOverScene() override = default;

  uint32_t FinalCleanup() override;
  uint32_t InitDeviceObjects(plat::Device* device) override;
  uint32_t DeleteDeviceObjects() override;
  uint32_t RestoreDeviceObjects() override;
  uint32_t InvalidateDeviceObjects() override;
  uint32_t FrameMove() override;
  uint32_t Render() override;

  void Setup();
  void StartFade(uint32_t ms, uint32_t to);
  void StepFade();

  uint32_t m_State = 0;
  ColourTween m_Fade;
  plat::Texture* m_pTexture = nullptr;
  Sprite* m_pPicture = nullptr;
  uint32_t m_PauseStart = 0;

private:
  void FreePicture();
};
