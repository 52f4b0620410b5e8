// The 3D model system: a registry of models, the device-wide 3D defaults
// (view, projection, material, light) and the camera-facing rotations
// that billboards use.
#pragma once
#include <cstdint>

#include "platform/gfx_device.h"

class Model;

class ModelSystem {
public:
  explicit ModelSystem(uint32_t capacity);
  ~ModelSystem();
  ModelSystem(const ModelSystem&) = delete;
  ModelSystem& operator=(const ModelSystem&) = delete;

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();

  // The registry behind NQ_ModelCreate / NQ_ModelDelete.
  Model* CreateModel();
  bool DeleteModel(Model* model);

  plat::Device* m_pDevice = nullptr;
  Model** m_ppModels = nullptr;
  uint32_t m_Capacity = 0;
  uint32_t m_Count = 0;
};

// Process-wide; the first also becomes the current model system.
ModelSystem* NQ_CreateModelSystem(uint32_t capacity);
// Also releases every texture still in the texture table.
void NQ_DestroyModelSystem(ModelSystem* system);
ModelSystem* NQ_GetModelSystem();
// The device the model system recorded (also the billboards' device).
plat::Device* NQ_GetModelDevice();

Model* NQ_ModelCreate();
void NQ_ModelDelete(Model* model);

// eye, at, up: three floats each. Sets the view and rebuilds the facing
// rotations; E_FAIL without a device.
plat::HResult NQ_SetCamera(const float* eye, const float* at, const float* up);
inline plat::HResult NQ_SetCamera(const plat::Vec3* eye, const plat::Vec3* at, const plat::Vec3* up) {
  static_assert(sizeof(plat::Vec3) == 3 * sizeof(float));
  return NQ_SetCamera(eye ? &eye->x : nullptr, at ? &at->x : nullptr, up ? &up->x : nullptr);
}
// Perspective with the given vertical field of view in degrees.
plat::HResult NQ_SetCameraFov(float degrees);

enum FacingKind : uint32_t { kFacingNone = 0, kFacingYaw = 1, kFacingPitch = 2, kFacingFull = 3 };
// The facing rotations (kFacingYaw..kFacingFull); identity until the
// first NQ_SetCamera. Billboards write their position into the
// translation row, which stays there.
plat::Matrix* NQ_GetFacingMatrix(uint32_t kind);

// pow(|x|, 1/3).
double CubeRoot(double x);

// The camera object the engine offers beside the flat functions.
class Camera {
public:
  explicit Camera(plat::Device* device) : m_pDevice(device) {}
  plat::HResult SetView(const float* eye, const float* at, const float* up);
  plat::HResult SetProjection(float fovY, float zNear, float zFar);
  plat::Matrix GetView() const { return m_View; }
  plat::Matrix GetProjection() const { return m_Proj; }

  plat::Device* m_pDevice;
  plat::Matrix m_View = plat::Matrix::Identity();
  plat::Matrix m_Proj = plat::Matrix::Identity();
};
