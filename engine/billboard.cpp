/*
 * Keeps a four-vertex quad on the heap and draws it straight from that memory. Position, rotation
 * and scale are held twice: as plain numbers in the object, which the getters return, and as
 * matrices in the quad, which the draw uses. The setters for these write both and refuse to run
 * without a quad, so the two stay in step. A draw takes either those matrices or a shared facing
 * matrix, then hands the device on in the state later draws expect.
 */
#include "engine/billboard.h"

#include <new>

#include "engine/model_math.h"
#include "engine/model_system.h"

// The default quad is 2 by 2, flat in the plane y = 0 and centred on the origin. Corners run in
// strip order, so vertices 0, 1, 2 and 1, 2, 3 form its two triangles. The argument is not kept,
// since Render asks for the device at each draw. If memory runs out the quad stays null.
Billboard::Billboard(ModelSystem*) { m_pQuad = CreateQuad(-1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0, -1); }

Billboard::~Billboard() {
  // Not virtual dispatch from here on: the quad goes with the object.
  Billboard::InvalidateDeviceObjects();
  Billboard::DeleteDeviceObjects();
}

plat::HResult Billboard::InitDeviceObjects() { return plat::kOk; }

plat::HResult Billboard::DeleteDeviceObjects() {
  if (m_pQuad) {
    DestroyQuad(m_pQuad);
    // Clearing the pointer lets the destructor run this again after an explicit call without
    // freeing twice.
    m_pQuad = nullptr;
  }
  return plat::kOk;
}

// Feeds the stored numbers back through the setters, which rebuilds the three matrices. Their
// results are ignored, so this reports success even without a quad.
plat::HResult Billboard::RestoreDeviceObjects() {
  SetPosition(m_Pos[0], m_Pos[1], m_Pos[2]);
  SetRotation(m_Rot[0], m_Rot[1], m_Rot[2]);
  SetScale(m_Scale[0], m_Scale[1], m_Scale[2]);
  SetColour(m_Colour);
  SetVisible(m_bVisible);
  return plat::kOk;
}

plat::HResult Billboard::InvalidateDeviceObjects() { return plat::kOk; }
plat::HResult Billboard::FrameMove() { return plat::kOk; }

plat::HResult Billboard::Render() {
  // Being hidden counts as success and is tested before the quad and device. A new billboard
  // starts hidden and draws nothing until SetVisible is called.
  if (!m_bVisible) return plat::kOk;
  plat::Device* d = NQ_GetModelDevice();
  if (!m_pQuad || !d) return plat::kFail;
  // The strip must show from both sides, because a free rotation can turn its back to the camera.
  d->SetRenderState(plat::RS::CullMode, plat::kCullNone);
  d->SetRenderState(plat::RS::AlphaBlendEnable, 1);
  d->SetRenderState(plat::RS::AlphaTestEnable, 1);
  // With reference 1 and greater-or-equal, just the pixels of alpha 0 are dropped; alpha 1 of 255
  // still passes. Dropped pixels write no depth either, so they don't hide what is drawn behind
  // them later.
  d->SetRenderState(plat::RS::AlphaRef, 1);
  d->SetRenderState(plat::RS::AlphaFunc, plat::kCmpGreaterEqual);
  d->SetRenderState(plat::RS::Lighting, 0);
  d->SetTexture(0, m_pQuad->pTexture);
  // A facing matrix replaces the billboard's whole transform: its own scale and rotation are then
  // left out and the position alone is carried over. The matrix is shared, so the position has to
  // be written again before every draw.
  plat::Matrix* facing = NQ_GetFacingMatrix(m_Facing);
  if (facing) {
    // The shared rotation carries this billboard's position from now on.
    facing->m[3][0] = m_Pos[0];
    facing->m[3][1] = m_Pos[1];
    facing->m[3][2] = m_Pos[2];
    d->SetTransform(plat::Transform::World, *facing);
  } else {
    // Translation sits in row 3, so the products apply from left to right: scale, rotation,
    // translation. With scale 2, no rotation and x position 5, a corner at x = 1 lands at 7;
    // translating first would give 12.
    d->SetTransform(plat::Transform::World,
                    mm::Mul(mm::Mul(m_pQuad->matScale, m_pQuad->matRotation), m_pQuad->matTranslation));
  }
  d->SetVertexFormat(kFvf);
  // The stride has to match kFvf: 12 bytes of position, 4 of colour and 8 of texture coordinates
  // make 24.
  d->DrawPrimitiveUP(m_pQuad->primType, m_pQuad->primCount, m_pQuad->pVertices, sizeof(BillboardVertex));
  // Blending and culling stay as set above; the meshes drawn next rely on it.
  d->SetRenderState(plat::RS::AlphaTestEnable, 0);
  d->SetTextureStageState(0, plat::TSS::ColorOp, plat::kTopModulate);
  d->SetRenderState(plat::RS::Lighting, 1);
  return plat::kOk;
}

// The quad borrows the texture. Neither replacing it here nor destroying the quad releases it, so
// it must outlive its use in Render.
plat::HResult Billboard::SetTexture(plat::Texture* texture) {
  if (!m_pQuad) return plat::kFail;
  m_pQuad->pTexture = texture;
  return plat::kOk;
}

plat::HResult Billboard::GetTexture(plat::Texture** texture) {
  if (!m_pQuad || !texture) return plat::kFail;
  *texture = m_pQuad->pTexture;
  return plat::kOk;
}

// Vertices 0 and 1 are the left edge in the default mapping, 2 and 3 the right. Passing (0,0),
// (0,1), (0.5,0), (0.5,1) shows the left half of the texture.
plat::HResult Billboard::SetUV(float u0, float v0, float u1, float v1, float u2, float v2, float u3, float v3) {
  if (!m_pQuad) return plat::kFail;
  const float uv[4][2] = {{u0, v0}, {u1, v1}, {u2, v2}, {u3, v3}};
  for (int i = 0; i < 4; ++i) {
    m_UV[i][0] = uv[i][0];
    m_UV[i][1] = uv[i][1];
    m_pQuad->pVertices[i].u = uv[i][0];
    m_pQuad->pVertices[i].v = uv[i][1];
  }
  return plat::kOk;
}

plat::HResult Billboard::SetColour(uint32_t argb) {
  if (!m_pQuad) return plat::kFail;
  m_Colour = argb;
  return plat::kOk;
}

plat::HResult Billboard::GetColour(uint32_t* argb) {
  if (!argb) return plat::kFail;
  *argb = m_Colour;
  return plat::kOk;
}

plat::HResult Billboard::SetPosition(float x, float y, float z) {
  if (!m_pQuad) return plat::kFail;
  m_pQuad->matTranslation = mm::Translation(x, y, z);
  m_Pos[0] = x, m_Pos[1] = y, m_Pos[2] = z;
  return plat::kOk;
}

plat::HResult Billboard::GetPosition(float* x, float* y, float* z) {
  if (!x || !y || !z) return plat::kFail;
  *x = m_Pos[0], *y = m_Pos[1], *z = m_Pos[2];
  return plat::kOk;
}

// Turns about Z first, then X, then Y. The angles are stored as given, so GetRotation returns them
// without having to take the matrix apart.
plat::HResult Billboard::SetRotation(float x, float y, float z) {
  if (!m_pQuad) return plat::kFail;
  m_pQuad->matRotation = mm::Mul(mm::Mul(mm::RotationZ(z), mm::RotationX(x)), mm::RotationY(y));
  m_Rot[0] = x, m_Rot[1] = y, m_Rot[2] = z;
  return plat::kOk;
}

plat::HResult Billboard::GetRotation(float* x, float* y, float* z) {
  if (!x || !y || !z) return plat::kFail;
  *x = m_Rot[0], *y = m_Rot[1], *z = m_Rot[2];
  return plat::kOk;
}

plat::HResult Billboard::SetScale(float x, float y, float z) {
  if (!m_pQuad) return plat::kFail;
  m_pQuad->matScale = mm::Scaling(x, y, z);
  m_Scale[0] = x, m_Scale[1] = y, m_Scale[2] = z;
  return plat::kOk;
}

plat::HResult Billboard::GetScale(float* x, float* y, float* z) {
  if (!x || !y || !z) return plat::kFail;
  *x = m_Scale[0], *y = m_Scale[1], *z = m_Scale[2];
  return plat::kOk;
}

// Unlike the other setters this needs no quad, as the value is first used when Render picks its
// matrix.
plat::HResult Billboard::SetFacing(uint32_t facing) {
  // Only the four kinds exist; another value keeps the old one.
  if (facing > kFacingFull) return plat::kFail;
  m_Facing = facing;
  return plat::kOk;
}

plat::HResult Billboard::SetVisible(uint32_t flag) {
  if (!m_pQuad) return plat::kFail;
  m_bVisible = flag;
  return plat::kOk;
}

uint32_t Billboard::IsVisible() { return m_bVisible; }

plat::HResult Billboard::SetCorners(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                                    float z2, float x3, float y3, float z3) {
  if (!m_pQuad) return plat::kFail;
  const float c[4][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
  for (int i = 0; i < 4; ++i) {
    m_pQuad->pVertices[i].x = c[i][0];
    m_pQuad->pVertices[i].y = c[i][1];
    m_pQuad->pVertices[i].z = c[i][2];
  }
  return plat::kOk;
}

// Each pointer needs room for three floats. The corners are returned as stored, before scale,
// rotation or position is applied.
plat::HResult Billboard::GetCorners(float* v0, float* v1, float* v2, float* v3) {
  if (!m_pQuad || !v0 || !v1 || !v2 || !v3) return plat::kFail;
  float* out[4] = {v0, v1, v2, v3};
  for (int i = 0; i < 4; ++i) {
    out[i][0] = m_pQuad->pVertices[i].x;
    out[i][1] = m_pQuad->pVertices[i].y;
    out[i][2] = m_pQuad->pVertices[i].z;
  }
  return plat::kOk;
}

// These are the colours the draw uses, since they travel inside the vertices.
plat::HResult Billboard::SetVertexColours(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  if (!m_pQuad) return plat::kFail;
  m_pQuad->pVertices[0].colour = c0;
  m_pQuad->pVertices[1].colour = c1;
  m_pQuad->pVertices[2].colour = c2;
  m_pQuad->pVertices[3].colour = c3;
  return plat::kOk;
}

plat::HResult Billboard::SetVertexColour(uint32_t argb) { return SetVertexColours(argb, argb, argb, argb); }

BillboardQuad* Billboard::GetQuad() { return m_pQuad; }

// The caller owns the result and frees it with DestroyQuad. If the vertex allocation fails the
// quad is freed again, so a quad returned from here has its four vertices.
BillboardQuad* Billboard::CreateQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                                     float z2, float x3, float y3, float z3) {
  BillboardQuad* q = new (std::nothrow) BillboardQuad;
  if (!q) return nullptr;
  q->pVertices = new (std::nothrow) BillboardVertex[4];
  if (!q->pVertices) {
    delete q;
    return nullptr;
  }
  const float c[4][3] = {{x0, y0, z0}, {x1, y1, z1}, {x2, y2, z2}, {x3, y3, z3}};
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  // Opaque white leaves the texture's colours unchanged when the two are multiplied.
  for (int i = 0; i < 4; ++i) q->pVertices[i] = {c[i][0], c[i][1], c[i][2], 0xFFFFFFFF, uv[i][0], uv[i][1]};
  return q;
}

plat::HResult Billboard::DestroyQuad(BillboardQuad* quad) {
  if (!quad) return plat::kFail;
  // The vertices go first because they are reached through the quad.
  delete[] quad->pVertices;
  delete quad;
  return plat::kOk;
}
