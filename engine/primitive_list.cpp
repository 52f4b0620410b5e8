/*
 * Keeps a linked list of triangles and quads and draws them one at a time through a single shared
 * vertex buffer. InitDeviceObjects only stores the device, RestoreDeviceObjects then creates the
 * buffer, and Render fails until both have succeeded. InvalidateDeviceObjects drops the buffer but
 * keeps the shapes, so another RestoreDeviceObjects is enough to draw again; DeleteDeviceObjects
 * frees the shapes and forgets the device. Shapes can be added and moved before the buffer exists,
 * since they are copied into it only during Render.
 */
#include "engine/primitive_list.h"

#include <cstring>
#include <new>

#include "engine/model_math.h"
#include "engine/model_textures.h"

namespace {

// The drawing states, captured before and restored after the list draws.
struct SavedStates {
  uint32_t alphaBlend, srcBlend, destBlend, alphaOp;
};

SavedStates Capture(plat::Device* d) {
  return {d->GetRenderState(plat::RS::AlphaBlendEnable), d->GetRenderState(plat::RS::SrcBlend),
          d->GetRenderState(plat::RS::DestBlend), d->GetTextureStageState(0, plat::TSS::AlphaOp)};
}

void Apply(plat::Device* d, const SavedStates& s) {
  d->SetRenderState(plat::RS::AlphaBlendEnable, s.alphaBlend);
  d->SetRenderState(plat::RS::SrcBlend, s.srcBlend);
  d->SetRenderState(plat::RS::DestBlend, s.destBlend);
  d->SetTextureStageState(0, plat::TSS::AlphaOp, s.alphaOp);
}

}  // namespace

PrimitiveList::~PrimitiveList() {
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
}

plat::HResult PrimitiveList::InitDeviceObjects(plat::Device* device) {
  m_pDevice = device;
  return plat::kOk;
}

plat::HResult PrimitiveList::RestoreDeviceObjects() {
  if (!m_pDevice) return plat::kFail;
  InvalidateDeviceObjects();
  // Multiplied in 64 bits because 32 bits could wrap to a small size: 178956971 vertices of 24
  // bytes would come out as 8 bytes.
  uint64_t bytes = uint64_t(m_Capacity) * sizeof(PrimitiveVertex);
  if (bytes == 0 || bytes > 0x7FFFFFFF) return plat::kFail;
  plat::HResult hr = m_pDevice->CreateVertexBuffer(uint32_t(bytes), &m_pVB);
  if (plat::Failed(hr)) {
    m_pVB = nullptr;
    return hr;
  }
  m_bStateBlocks = true;
  return plat::kOk;
}

plat::HResult PrimitiveList::InvalidateDeviceObjects() {
  delete m_pVB;
  m_pVB = nullptr;
  m_bStateBlocks = false;
  return plat::kOk;
}

plat::HResult PrimitiveList::DeleteDeviceObjects() {
  Clear();
  m_pDevice = nullptr;
  return plat::kOk;
}

// Takes x, y, z for count corners, which must be 3 or 4 because the record holds four vertices.
// Appends at the tail, so shapes are drawn in the order they were added. Returns null and leaves
// the list unchanged when memory runs out.
PrimitiveRecord* PrimitiveList::Append(const float* c, uint32_t count) {
  PrimitiveRecord* r = new (std::nothrow) PrimitiveRecord;
  if (!r) return nullptr;
  static const float kUV[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (uint32_t i = 0; i < count; ++i)
    r->vertices[i] = {c[i * 3], c[i * 3 + 1], c[i * 3 + 2], 0xFFFFFFFF, kUV[i][0], kUV[i][1]};
  r->vertexCount = count;
  // A strip gains one triangle per vertex after the second: 3 vertices give 1, 4 give 2.
  r->primCount = count - 2;
  if (m_pLast) m_pLast->pNext = r;
  else m_pFirst = r;
  m_pLast = r;
  return r;
}

PrimitiveRecord* PrimitiveList::AddTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                                            float y2, float z2) {
  const float c[9] = {x0, y0, z0, x1, y1, z1, x2, y2, z2};
  return Append(c, 3);
}

PrimitiveRecord* PrimitiveList::AddQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                                        float y2, float z2, float x3, float y3, float z3) {
  const float c[12] = {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3};
  return Append(c, 4);
}

plat::HResult PrimitiveList::SetVisible(PrimitiveRecord* rec, uint32_t flag) {
  if (!rec) return plat::kFail;
  rec->visible = flag;
  return plat::kOk;
}

plat::HResult PrimitiveList::SetTranslation(PrimitiveRecord* rec, float x, float y, float z) {
  if (!rec) return plat::kFail;
  // Replaces the whole world matrix, so the position is absolute and repeated calls do not add up.
  rec->world = mm::Translation(x, y, z);
  return plat::kOk;
}

plat::HResult PrimitiveList::SetColour(PrimitiveRecord* rec, uint32_t argb) {
  if (!rec) return plat::kFail;
  for (uint32_t i = 0; i < rec->vertexCount && i < 4; ++i) rec->vertices[i].colour = argb;
  return plat::kOk;
}

plat::HResult PrimitiveList::SetUV(PrimitiveRecord* rec, const float* uv) {
  if (!rec || !uv) return plat::kFail;
  for (uint32_t i = 0; i < rec->vertexCount && i < 4; ++i) {
    rec->vertices[i].u = uv[i * 2];
    rec->vertices[i].v = uv[i * 2 + 1];
  }
  return plat::kOk;
}

plat::HResult PrimitiveList::LoadTexture(PrimitiveRecord* rec, const char* path) {
  if (!rec) return plat::kFail;
  // The old texture goes first and is not restored if the load fails; a null path therefore
  // removes the texture and still returns kFail.
  if (rec->pTexture) ReleaseModelTexture(rec->pTexture);
  rec->pTexture = path ? LoadModelTexture(path) : nullptr;
  return rec->pTexture ? plat::kOk : plat::kFail;
}

plat::HResult PrimitiveList::LoadTextureVLT(PrimitiveRecord* rec, const char* member, const char* archive) {
  if (!rec) return plat::kFail;
  if (rec->pTexture) ReleaseModelTexture(rec->pTexture);
  rec->pTexture = (member && archive) ? LoadModelTextureVLT(member, archive) : nullptr;
  return rec->pTexture ? plat::kOk : plat::kFail;
}

// Pointers returned by AddTriangle and AddQuad dangle after this. The link is read before the
// delete because it lives in the record.
void PrimitiveList::Clear() {
  PrimitiveRecord* r = m_pFirst;
  while (r) {
    PrimitiveRecord* next = r->pNext;
    if (r->pTexture) ReleaseModelTexture(r->pTexture);
    delete r;
    r = next;
  }
  m_pFirst = m_pLast = nullptr;
}

plat::HResult PrimitiveList::Render() {
  if (!m_pDevice || !m_pVB || !m_bStateBlocks) return plat::kFail;
  plat::Device* d = m_pDevice;
  SavedStates saved = Capture(d);
  d->SetStreamSource(m_pVB, sizeof(PrimitiveVertex));
  d->SetVertexFormat(kFvf);
  d->SetRenderState(plat::RS::AlphaBlendEnable, 1);
  d->SetRenderState(plat::RS::SrcBlend, plat::kBlendSrcAlpha);
  d->SetRenderState(plat::RS::DestBlend, plat::kBlendInvSrcAlpha);
  d->SetTextureStageState(0, plat::TSS::AlphaOp, plat::kTopModulate);
  for (PrimitiveRecord* r = m_pFirst; r; r = r->pNext) {
    // A shape larger than the buffer is skipped: with a capacity of 3, triangles are drawn and
    // quads are not.
    if (!r->visible || r->vertexCount > m_Capacity) continue;
    if (r->pTexture) d->SetTexture(0, r->pTexture);
    d->SetTransform(plat::Transform::World, r->world);
    void* dst = nullptr;
    uint32_t bytes = r->vertexCount * uint32_t(sizeof(PrimitiveVertex));
    // A failed lock costs only this shape; Render still returns kOk.
    if (plat::Failed(m_pVB->Lock(0, bytes, &dst)) || !dst) continue;
    std::memcpy(dst, r->vertices, bytes);
    m_pVB->Unlock();
    d->DrawPrimitive(r->primType, 0, r->primCount);
  }
  // Puts back the four states from Capture; the stream, vertex format, texture and world matrix
  // stay as the loop left them.
  Apply(d, saved);
  return plat::kOk;
}

PrimitiveList* NQ_CreatePrimitiveList(uint32_t vertexCapacity) {
  return new (std::nothrow) PrimitiveList(vertexCapacity);
}

void NQ_DestroyPrimitiveList(PrimitiveList* list) { delete list; }
