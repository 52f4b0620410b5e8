// The engine services a scene test runs on, started and stopped in one
// place: the manual clock (its own, or one the fixture already installed),
// the texture table with the recording device, the input system, a
// graphics system on the recording device and, when asked, a model system.
// Header-only: the tests that use it link the engine.
#pragma once
#include <cstdint>

#include "engine/graphics_system.h"
#include "engine/input.h"
#include "engine/model_system.h"
#include "engine/texture_table.h"
#include "platform/clock.h"
#include "platform/input_state.h"
#include "platform/recording_device.h"
#include "scene/scene.h"

namespace kit {

class SceneServices {
public:
  struct Options {
    uint32_t textures = 128;
    uint32_t quads = 128;
    uint32_t models = 0;       // 0: no model system
    uint32_t clockMs = 1000;   // the manual clock's start
    plat::ManualClock* clock = nullptr;  // null: the services' own, installed here
  };

  SceneServices() = default;
  SceneServices(const SceneServices&) = delete;
  SceneServices& operator=(const SceneServices&) = delete;
  ~SceneServices() { Stop(); }

  // False when a service cannot start; Stop undoes what did.
  bool Start(const Options& o) {
    m_pClock = o.clock ? o.clock : &m_OwnClock;
    if (!o.clock) {
      plat::SetClockSource(&m_OwnClock);
      m_bOwnClockSet = true;
    }
    m_pClock->ms = o.clockMs;
    m_bStarted = true;
    if (!NQ_CreateTextureTable(o.textures)) return false;
    NQ_SetTextureDevice(&dev);
    if (!NQ_CreateInput(nullptr)) return false;
    graph = NQ_CreateGraphicsSystem(o.quads);
    if (!graph) return false;
    graph->InitDeviceObjects(&dev);
    if (o.models) {
      models = NQ_CreateModelSystem(o.models);
      if (!models) return false;
      models->InitDeviceObjects(&dev);
    }
    graph->RestoreDeviceObjects();
    if (models) models->RestoreDeviceObjects();
    return true;
  }

  // Hands the services to a scene and runs its start-up phases; the
  // result of OneTimeSceneInit.
  uint32_t StartScene(IScene& scene, bool oneTimeInit = true) {
    scene.SetGraphicsSystem(graph);
    if (models) scene.SetModelSystem(models);
    const uint32_t hr = oneTimeInit ? scene.OneTimeSceneInit() : 0;
    scene.InitDeviceObjects(&dev);
    scene.RestoreDeviceObjects();
    return hr;
  }
  // The shut-down phases of a scene, before it is destroyed.
  static void StopScene(IScene& scene) {
    scene.InvalidateDeviceObjects();
    scene.DeleteDeviceObjects();
    scene.FinalCleanup();
  }

  void Stop() {
    if (!m_bStarted) return;
    m_bStarted = false;
    if (models) NQ_DestroyModelSystem(models);
    if (graph) NQ_DestroyGraphicsSystem(graph);
    models = nullptr;
    graph = nullptr;
    NQ_DestroyInput();
    NQ_SetTextureDevice(nullptr);
    plat::ReleaseAllInput();
    if (m_bOwnClockSet) plat::SetClockSource(nullptr);
    m_bOwnClockSet = false;
  }

  plat::ManualClock& Clock() { return *m_pClock; }

  plat::RecordingDevice dev;
  GraphicsSystem* graph = nullptr;
  ModelSystem* models = nullptr;

private:
  plat::ManualClock m_OwnClock;
  plat::ManualClock* m_pClock = &m_OwnClock;
  bool m_bStarted = false;
  bool m_bOwnClockSet = false;
};

}  // namespace kit
