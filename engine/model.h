// A placed, lit mesh of the model system.
#pragma once
#include <cstdint>

#include "platform/gfx_device.h"

class D3DMesh;

// One ray hit as the caller's array holds it: records are 24 bytes apart
// and only the first 16 are written.
struct ModelPickHit {
  uint32_t face;
  float u, v;
  float dist;
  uint32_t unused[2];
};
static_assert(sizeof(ModelPickHit) == 24);

class Model {
public:
  explicit Model(plat::Device* device);
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  plat::HResult LoadMesh(const char* path);
  plat::HResult LoadMeshVLT(const char* member, const char* archive);
  plat::HResult LoadMeshMem(const void* data, uint32_t size);

  plat::HResult SetVisible(uint32_t flag);
  plat::HResult SetPosition(const float* xyz);
  plat::HResult SetRotation(const float* pitchYawRoll);
  plat::HResult SetRotationMatrix(const plat::Matrix* m);
  plat::HResult SetScaleVec(const float* xyz);
  plat::HResult SetScale(float x, float y, float z);
  plat::HResult SetMaterialDiffuse(float r, float g, float b, float a);
  plat::HResult SetMaterialAmbient(float r, float g, float b, float a);
  plat::HResult EnableMaterial(uint32_t flag);
  plat::HResult SetLightDiffuse(float r, float g, float b, float a);
  plat::HResult SetLightAmbient(float r, float g, float b, float a);
  plat::HResult EnableLight(uint32_t flag);
  plat::HResult Render();
  // mode 1: nearest hit only; otherwise every hit up to `mode` records.
  plat::HResult Pick(float ox, float oy, float oz, float dx, float dy, float dz, ModelPickHit* hits,
                     uint32_t mode, uint32_t* count);

  // The world matrix Render sets: scale, then rotation, then translation.
  plat::Matrix WorldMatrix() const;

  plat::Device* m_pDevice;
  D3DMesh* m_pMesh;
  plat::Material m_Material;
  plat::Light m_Light;
  float m_Pos[3] = {0, 0, 0};
  float m_Rot[3] = {0, 0, 0};  // pitch (X), yaw (Y), roll (Z)
  float m_Scale[3] = {1, 1, 1};
  uint32_t m_bVisible = 0;
  uint32_t m_bMaterial = 0;
  uint32_t m_bLight = 0;
  // Set by the owner; SetRotationMatrix only stores the matrix.
  uint32_t m_bUseRotMatrix = 0;
  plat::Matrix m_RotMatrix = plat::Matrix::Identity();
};
