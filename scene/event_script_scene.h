// Scene 7, the event-script scene (class ScriptScene): a screen of the
// scene base alone, driven by the program "start.bin", which decides what
// is shown and which scene follows.
#pragma once
#include <cstdint>

#include "scene/scene_base.h"

class ScriptScene : public SceneBase {
public:
  static ScriptScene* Create(uint32_t id);
  static void Destroy(ScriptScene* scene);

  explicit ScriptScene(uint32_t id) : SceneBase(id) {}

  uint32_t OneTimeSceneInit() override { return SceneBase::OneTimeSceneInit(); }
  uint32_t FinalCleanup() override { return SceneBase::FinalCleanup(); }
  uint32_t InitDeviceObjects(plat::Device* device) override { return SceneBase::InitDeviceObjects(device); }
  uint32_t DeleteDeviceObjects() override { return SceneBase::DeleteDeviceObjects(); }
  uint32_t RestoreDeviceObjects() override { return SceneBase::RestoreDeviceObjects(); }
  uint32_t InvalidateDeviceObjects() override { return SceneBase::InvalidateDeviceObjects(); }
  uint32_t FrameMove() override;
  uint32_t Render() override { return SceneBase::Render(); }

  uint32_t m_State = 0;  // 0 program not started, 1 running
};
