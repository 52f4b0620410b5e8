// A textured, coloured quad in the 3D scene, placed by its own transform
// or turned to the camera with one of the model system's facing rotations.
// Drawn with alpha testing and without lighting on the model system's
// device.
#pragma once
#include <cstdint>

#include "platform/gfx_device.h"

class ModelSystem;

struct BillboardVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(BillboardVertex) == 24);

struct BillboardQuad {
  BillboardVertex* pVertices = nullptr;  // 4, owned
  plat::Texture* pTexture = nullptr;     // shared
  plat::Prim primType = plat::Prim::TriangleStrip;
  uint32_t primCount = 2;
  uint32_t vertexCount = 4;
  plat::Matrix matTranslation = plat::Matrix::Identity();
  plat::Matrix matRotation = plat::Matrix::Identity();
  plat::Matrix matScale = plat::Matrix::Identity();
};

class Billboard {
public:
  static constexpr uint32_t kFvf = plat::kFvfXyz | plat::kFvfDiffuse | plat::kFvfTex1;

  // The model system is the scenes' handle to the 3D engine; drawing uses
  // the device it recorded.
  explicit Billboard(ModelSystem* system = nullptr);
  virtual ~Billboard();
  Billboard(const Billboard&) = delete;
  Billboard& operator=(const Billboard&) = delete;

  virtual plat::HResult InitDeviceObjects();
  virtual plat::HResult DeleteDeviceObjects();
  virtual plat::HResult RestoreDeviceObjects();
  virtual plat::HResult InvalidateDeviceObjects();
  virtual plat::HResult FrameMove();
  virtual plat::HResult Render();

  virtual plat::HResult SetTexture(plat::Texture* texture);
  virtual plat::HResult GetTexture(plat::Texture** texture);
  // (u, v) of vertices 0 to 3.
  virtual plat::HResult SetUV(float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3);
  virtual plat::HResult SetColour(uint32_t argb);
  virtual plat::HResult GetColour(uint32_t* argb);
  virtual plat::HResult SetPosition(float x, float y, float z);
  virtual plat::HResult GetPosition(float* x, float* y, float* z);
  virtual plat::HResult SetRotation(float x, float y, float z);
  virtual plat::HResult GetRotation(float* x, float* y, float* z);
  virtual plat::HResult SetScale(float x, float y, float z);
  virtual plat::HResult GetScale(float* x, float* y, float* z);
  virtual plat::HResult SetFacing(uint32_t facing);
  virtual plat::HResult SetVisible(uint32_t flag);
  virtual uint32_t IsVisible();
  // x, y, z of vertices 0 to 3.
  virtual plat::HResult SetCorners(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                                   float z2, float x3, float y3, float z3);
  virtual plat::HResult GetCorners(float* v0, float* v1, float* v2, float* v3);
  virtual plat::HResult SetVertexColours(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
  virtual plat::HResult SetVertexColour(uint32_t argb);
  virtual BillboardQuad* GetQuad();
  virtual BillboardQuad* CreateQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                                    float z2, float x3, float y3, float z3);
  virtual plat::HResult DestroyQuad(BillboardQuad* quad);

  // The names other callers use for the corner setters.
  plat::HResult SetQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                        float x3, float y3, float z3) {
    return SetCorners(x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3);
  }
  plat::HResult GetQuad(float* v0, float* v1, float* v2, float* v3) { return GetCorners(v0, v1, v2, v3); }

  BillboardQuad* m_pQuad = nullptr;
  uint32_t m_bVisible = 0;
  float m_Pos[3] = {0, 0, 0};
  float m_Rot[3] = {0, 0, 0};
  float m_Scale[3] = {1, 1, 1};
  uint32_t m_Colour = 0xFFFFFFFF;
  float m_UV[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  uint32_t m_Facing = 0;
};
