// Scene 13, the plain script scene (class EventScene): the scene base
// alone; whatever runs on it is a script requested through the scene base.
#pragma once
#include <cstdint>

#include "scene/scene_base.h"

class EventScene : public SceneBase {
public:
  static EventScene* Create(uint32_t id);
  static void Release(EventScene* scene);

  explicit EventScene(uint32_t id) : SceneBase(id) {}

  uint32_t OneTimeSceneInit() override { return SceneBase::OneTimeSceneInit(); }
  uint32_t FinalCleanup() override { return SceneBase::FinalCleanup(); }
  uint32_t InitDeviceObjects(plat::Device* device) override { return SceneBase::InitDeviceObjects(device); }
  uint32_t DeleteDeviceObjects() override { return SceneBase::DeleteDeviceObjects(); }
  uint32_t RestoreDeviceObjects() override { return SceneBase::RestoreDeviceObjects(); }
  uint32_t InvalidateDeviceObjects() override { return SceneBase::InvalidateDeviceObjects(); }
  uint32_t FrameMove() override { return SceneBase::FrameMove(); }
  uint32_t Render() override { return SceneBase::Render(); }

  uint32_t m_Unused = 0;
};
