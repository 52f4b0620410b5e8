// The first scene: shows nothing and hands over to the title.
#include <new>

#include "scene/scene_base.h"
#include "frontend/scene_creators.h"

namespace {
class RedirectScene : public SceneBase {
public:
  using SceneBase::SceneBase;
  uint32_t FrameMove() override {
    RequestScene(kSceneTitle);
    return SceneBase::FrameMove();
  }
};
}  // namespace

SceneBase* CreateRedirectScene(uint32_t id) { return new (std::nothrow) RedirectScene(id); }
void DestroyRedirectScene(SceneBase* scene) { delete scene; }
