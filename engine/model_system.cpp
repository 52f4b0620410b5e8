/*
 * Keeps a fixed-size table of models and sets up the camera, light and material they are drawn
 * with. The NQ_ functions work on one current system and device, held in g_system and g_device. A
 * system is created first, InitDeviceObjects gives it a device, and only then can models be
 * created; RestoreDeviceObjects adds the projection and the meshes' device objects.
 * DeleteDeviceObjects detaches the device but keeps the models, which the next InitDeviceObjects
 * attaches again. NQ_SetCamera also derives the facing matrices, while Camera keeps a view and
 * projection of its own.
 */
#include "engine/model_system.h"

#include <cmath>
#include <new>

#include "engine/d3d_mesh.h"
#include "engine/model.h"
#include "engine/model_math.h"
#include "engine/nq_diag.h"
#include "engine/texture_table.h"

namespace {

ModelSystem* g_system = nullptr;
plat::Device* g_device = nullptr;
plat::Matrix g_facing[3] = {plat::Matrix::Identity(), plat::Matrix::Identity(), plat::Matrix::Identity()};

constexpr float kPi = 3.14159265358979f;
// The game's display; the projection's aspect ratio.
constexpr float kBackBufferWidth = 800, kBackBufferHeight = 600;

plat::Light DirectionalLight(float x, float y, float z) {
  plat::Light l;
  l.type = plat::LightType::Directional;
  l.diffuse = {1, 1, 1, 0};
  // Callers pass directions of any length: (-1, -1, 2) becomes about (-0.408, -0.408, 0.816).
  mm::V3 d = mm::Normalize({x, y, z});
  l.direction = {d.x, d.y, d.z};
  l.range = 1000;
  return l;
}

}  // namespace

// The trailing parentheses null the slots, which the search for a free one relies on. A failed
// allocation gives capacity 0, so the loops never touch a null table. m_ppModels must be declared
// before m_Capacity, whose initialiser reads it.
ModelSystem::ModelSystem(uint32_t capacity)
    : m_ppModels(new (std::nothrow) Model*[capacity ? capacity : 1]()), m_Capacity(m_ppModels ? capacity : 0) {}

ModelSystem::~ModelSystem() {
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
  // Models a scene did not delete would otherwise be lost.
  for (uint32_t i = 0; i < m_Capacity; ++i) delete m_ppModels[i];
  delete[] m_ppModels;
}

uint32_t ModelSystem::InitDeviceObjects(plat::Device* device) {
  m_pDevice = device;
  g_device = device;
  // Registered models stay (dropping them would leak them); they follow
  // the new device.
  for (uint32_t i = 0; i < m_Capacity; ++i)
    if (m_ppModels[i]) m_ppModels[i]->m_pDevice = device;
  if (!device) return 0;
  device->SetTransform(plat::Transform::View, mm::LookAtLH({0, 0, -100}, {0, 0, 0}, {0, 1, 0}));
  device->SetTransform(plat::Transform::World, plat::Matrix::Identity());
  plat::Material mat;
  mat.diffuse = mat.ambient = {1, 1, 1, 1};
  device->SetMaterial(mat);
  device->SetLight(0, DirectionalLight(0.1f, -1, 0.1f));
  device->LightEnable(0, true);
  return 0;
}

uint32_t ModelSystem::RestoreDeviceObjects() {
  if (!m_pDevice) return 0;
  m_pDevice->SetTransform(plat::Transform::Projection,
                          mm::PerspectiveFovLH(kPi / 4, kBackBufferWidth / kBackBufferHeight, 1, 1000));
  for (uint32_t i = 0; i < m_Capacity; ++i)
    if (m_ppModels[i] && m_ppModels[i]->m_pMesh) m_ppModels[i]->m_pMesh->RestoreDeviceObjects(m_pDevice);
  // Replaces the light that InitDeviceObjects put in the same slot.
  m_pDevice->SetLight(0, DirectionalLight(-1, -1, 2));
  m_pDevice->LightEnable(0, true);
  return 0;
}

uint32_t ModelSystem::InvalidateDeviceObjects() {
  for (uint32_t i = 0; i < m_Capacity; ++i)
    if (m_ppModels[i] && m_ppModels[i]->m_pMesh) m_ppModels[i]->m_pMesh->InvalidateDeviceObjects();
  return 0;
}

uint32_t ModelSystem::DeleteDeviceObjects() {
  m_pDevice = nullptr;
  // Another system may have become current since; its device must not be cleared by this one.
  if (g_system == this) g_device = nullptr;
  for (uint32_t i = 0; i < m_Capacity; ++i)
    if (m_ppModels[i]) m_ppModels[i]->m_pDevice = nullptr;
  return 0;
}

// Takes the lowest free slot, so slots of deleted models are reused. The table owns the model
// until DeleteModel or the destructor deletes it.
Model* ModelSystem::CreateModel() {
  if (!m_pDevice) {
    NQ_Trace("D3DDevice Not Init");
    return nullptr;
  }
  if (m_Count >= m_Capacity) {
    NQ_Trace("Entry Model Full!!!");
    return nullptr;
  }
  for (uint32_t i = 0; i < m_Capacity; ++i) {
    if (m_ppModels[i]) continue;
    Model* m = new (std::nothrow) Model(m_pDevice);
    if (!m) return nullptr;
    m_ppModels[i] = m;
    ++m_Count;
    return m;
  }
  // Reached only if m_Count and the table disagree, since a full table was turned away above.
  NQ_Trace("Model Admin Buff Full");
  return nullptr;
}

// Looks the pointer up before deleting, so a model this table does not hold is left alone.
bool ModelSystem::DeleteModel(Model* model) {
  for (uint32_t i = 0; i < m_Capacity; ++i) {
    if (m_ppModels[i] != model) continue;
    m_ppModels[i] = nullptr;
    delete model;
    --m_Count;
    return true;
  }
  NQ_Trace("Model Delete Failed");
  return false;
}

ModelSystem* NQ_CreateModelSystem(uint32_t capacity) {
  ModelSystem* s = new (std::nothrow) ModelSystem(capacity);
  if (!s) return nullptr;
  // The constructor cannot return an error, so a null table is how a failed allocation shows.
  if (!s->m_ppModels) {
    delete s;
    return nullptr;
  }
  g_system = s;
  return s;
}

void NQ_DestroyModelSystem(ModelSystem* system) {
  if (system) {
    if (g_system == system) g_device = nullptr;
    delete system;
    if (g_system == system) g_system = nullptr;
  }
  // Runs even when system is null, and after the system's models are gone.
  NQ_ReleaseAllTextures();
}

ModelSystem* NQ_GetModelSystem() { return g_system; }
plat::Device* NQ_GetModelDevice() { return g_device; }

Model* NQ_ModelCreate() {
  if (!g_system || !g_device) {
    NQ_Trace("NQ_ModelCreate Not Init");
    return nullptr;
  }
  return g_system->CreateModel();
}

void NQ_ModelDelete(Model* model) {
  // Null is stopped here because in DeleteModel it would compare equal to an empty slot.
  if (!model || !g_system) return;
  g_system->DeleteModel(model);
}

plat::HResult NQ_SetCamera(const float* eye, const float* at, const float* up) {
  if (!g_device || !eye || !at || !up) return plat::kFail;
  plat::HResult hr = g_device->SetTransform(
      plat::Transform::View, mm::LookAtLH({eye[0], eye[1], eye[2]}, {at[0], at[1], at[2]}, {up[0], up[1], up[2]}));
  float dx = at[0] - eye[0], dy = at[1] - eye[1], dz = at[2] - eye[2];
  // Avoids dividing by zero when looking straight along Z; the quotient becomes huge and the
  // arctangent close to a quarter turn.
  if (std::fabs(dx) < 1e-5f) dx = 1e-5f;
  // The angle about Y that turns +Z to the horizontal view direction. Looking along +X gives pi/2,
  // along +Z about 0, along -Z about pi or its equal.
  float yaw = dx > 0 ? -std::atan(dz / dx) + kPi / 2 : -std::atan(dz / dx) - kPi / 2;
  g_facing[0] = mm::RotationY(yaw);
  if (std::fabs(dz) < 1e-5f) dz = 1e-5f;
  // Both branches give minus the arctangent of dy over the size of dz, so the tilt is the same
  // looking forward or back.
  g_facing[1] = mm::RotationX(dz > 0 ? -std::atan(dy / dz) : std::atan(dy / dz));
  // Tilts by the slope over the full horizontal distance, then turns by the yaw, so +Z ends up
  // along the view. Looking 45 degrees down gives a tilt of pi/4.
  g_facing[2] = mm::Mul(mm::RotationX(std::atan(dy / -std::sqrt(dz * dz + dx * dx))), g_facing[0]);
  return hr;
}

plat::HResult NQ_SetCameraFov(float degrees) {
  if (!g_device) return plat::kFail;
  // The factor is pi / 180, so 45 degrees becomes about 0.785 radians.
  return g_device->SetTransform(
      plat::Transform::Projection,
      mm::PerspectiveFovLH(degrees * 0.017453292f, kBackBufferWidth / kBackBufferHeight, 1, 1000));
}

plat::Matrix* NQ_GetFacingMatrix(uint32_t kind) {
  if (kind < kFacingYaw || kind > kFacingFull) return nullptr;
  // Kinds count from 1. The pointer leads into shared storage that the next NQ_SetCamera rewrites.
  return &g_facing[kind - 1];
}

// Works on the magnitude, as pow gives NaN for a negative base with a fractional exponent; 8 and
// -8 both give about 2.
double CubeRoot(double x) { return std::pow(std::fabs(x), 1.0 / 3.0); }

// Sets the same device view as NQ_SetCamera but leaves the facing matrices as they were.
plat::HResult Camera::SetView(const float* eye, const float* at, const float* up) {
  if (!m_pDevice || !eye || !at || !up) return plat::kFail;
  m_View = mm::LookAtLH({eye[0], eye[1], eye[2]}, {at[0], at[1], at[2]}, {up[0], up[1], up[2]});
  return m_pDevice->SetTransform(plat::Transform::View, m_View);
}

// Takes the angle in radians, unlike NQ_SetCameraFov.
plat::HResult Camera::SetProjection(float fovY, float zNear, float zFar) {
  if (!m_pDevice) return plat::kFail;
  m_Proj = mm::PerspectiveFovLH(fovY, kBackBufferWidth / kBackBufferHeight, zNear, zFar);
  return m_pDevice->SetTransform(plat::Transform::Projection, m_Proj);
}
