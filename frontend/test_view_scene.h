// Scene 12: a developer's view of the 3D engine with seven battle meshes,
// a base mesh, two billboards, two sprites and a keyboard-driven camera.
#pragma once
#include <cstdint>

#include "scene/scene_base.h"

class Billboard;
class Model;
class Sprite;

class TestViewScene : public SceneBase {
public:
  static constexpr uint32_t kMeshCount = 7;

  explicit TestViewScene(uint32_t id) : SceneBase(id) {}
  ~TestViewScene() override = default;

  uint32_t OneTimeSceneInit() override;
  uint32_t FinalCleanup() override;
  uint32_t InitDeviceObjects(plat::Device* device) override;
  uint32_t DeleteDeviceObjects() override;
  uint32_t RestoreDeviceObjects() override;
  uint32_t InvalidateDeviceObjects() override;
  uint32_t FrameMove() override;
  uint32_t Render() override;

  uint32_t m_State = 0;
  uint32_t m_IntroCount = 0;
  uint32_t m_PulseCount = 0;
  Sprite* m_pPicture = nullptr;  // 800 x 600, centred
  Sprite* m_pSmall = nullptr;    // 128 x 128 by its top-left corner
  Billboard* m_pGround = nullptr;
  Billboard* m_pBall = nullptr;
  Model* m_pMeshes[kMeshCount] = {};
  Model* m_pBase = nullptr;
  // What the last probe of the base mesh found (for the debug lines).
  uint32_t m_PickCount = 0;
  float m_PickDist = 0;

private:
  uint32_t LoadAll();
  void StepIntro();
  void CameraKeys();
};

// The view's camera, kept for the program's life as the original did.
struct TestViewCamera {
  float target[3];
  float offset[3];
};
TestViewCamera& TestViewCameraState();
