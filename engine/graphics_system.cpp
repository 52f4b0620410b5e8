/*
 * Keeps pooled quads and draws them from a per-frame list of pointers. A caller makes a quad, sets
 * it up, queues it each frame and calls Render, which reads the quad's state at that moment and
 * then empties the list. InitDeviceObjects must come first and RestoreDeviceObjects second, or
 * Render draws nothing. Each quad counts its entries in the list, so one released while queued is
 * freed only after those entries are gone.
 */
#include "engine/graphics_system.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/block_pool.h"
#include "engine/vlt.h"
#include "engine/image_decode.h"
#include "engine/nq_diag.h"
#include "engine/texture_table.h"
#include "platform/files.h"

namespace {

// 8 vertices of 28 bytes make 224. Render locks at most 4 of them, 112 bytes, from offset 0 for
// each quad.
constexpr uint32_t kVertexBufferBytes = 224;  // room for 8 vertices

// Built in place: quads are made by the hundred when a screen starts.
plat::Matrix Diagonal(float x, float y, float z) {
  return plat::Matrix{{{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1}}};
}
// The offsets sit in the fourth row because Render multiplies row vectors. They are weighted by
// the corner's w: x = 10 with w = 1 and an offset of 5 gives 15.
plat::Matrix Translation(float x, float y, float z) {
  plat::Matrix m = Diagonal(1, 1, 1);
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}
plat::Matrix Scaling(float x, float y, float z) { return Diagonal(x, y, z); }
// The angle is in radians. A quarter turn takes (1, 0) to (0, 1), which is clockwise on a screen
// whose y grows downwards.
plat::Matrix RotationZ(float a) {
  plat::Matrix m = Diagonal(1, 1, 1);
  float c = std::cos(a), s = std::sin(a);
  m.m[0][0] = c;
  m.m[0][1] = s;
  m.m[1][0] = -s;
  m.m[1][1] = c;
  return m;
}

using QuadPool = BlockPool<sizeof(SpriteQuad)>;

float DepthKey(const SpriteQuad* q) { return q->translation.m[3][2]; }

// Stable merge sort, largest key first, into preallocated scratch.
void SortByDepth(SpriteQuad** a, SpriteQuad** scratch, uint32_t n) {
  // Runs double in length each pass. Keys 1, 3, 2 become 3, 1, 2 and then 3, 2, 1. Equal keys take
  // the left run first, so quads at one depth keep their queue order.
  for (uint32_t width = 1; width < n; width *= 2) {
    for (uint32_t lo = 0; lo < n; lo += 2 * width) {
      // Both ends are clamped to n, so a short or missing right run at the tail is simply copied.
      uint32_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      uint32_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) scratch[k++] = DepthKey(a[j]) > DepthKey(a[i]) ? a[j++] : a[i++];
      while (i < mid) scratch[k++] = a[i++];
      while (j < hi) scratch[k++] = a[j++];
    }
    // Copying back after each pass leaves the result in a, however many passes ran.
    std::memcpy(a, scratch, sizeof(SpriteQuad*) * n);
  }
}

}  // namespace

// The size is ignored because each pool block is exactly one SpriteQuad, so a larger derived type
// must not be allocated through it.
void* SpriteQuad::operator new(size_t, const std::nothrow_t&) noexcept { return QuadPool::Take(); }
void* SpriteQuad::operator new(size_t size) {
  void* p = operator new(size, std::nothrow);
  if (!p) throw std::bad_alloc();
  return p;
}
void SpriteQuad::operator delete(void* p) noexcept { QuadPool::Give(p); }
// Called when a constructor throws inside new (std::nothrow), so that the block still goes back to
// the pool.
void SpriteQuad::operator delete(void* p, const std::nothrow_t&) noexcept { QuadPool::Give(p); }

GraphicsSystem::GraphicsSystem(uint32_t capacity)
    : m_DrawList(capacity, nullptr), m_SortScratch(capacity, nullptr), m_Capacity(capacity) {
  // Each released quad waiting here holds at least one list entry, so there are never more than
  // capacity of them and push_back does not reallocate.
  m_Released.reserve(capacity);
}

// Frees only quads that were released while queued. Those never released still belong to their
// callers.
GraphicsSystem::~GraphicsSystem() {
  InvalidateDeviceObjects();
  DeleteDeviceObjects();
  for (SpriteQuad* q : m_Released) delete q;
}

// Takes the released quads' entries out of the list (keeping the order of
// the rest) and frees them.
void GraphicsSystem::DropReleased() {
  if (m_ReleasedEntries == 0) return;
  uint32_t kept = 0;
  // The flags are read through the quads, so this must run before they are deleted. With B
  // released, the list A, B, A, B, C shrinks to A, A, C.
  for (uint32_t i = 0; i < m_Count; ++i)
    if (!m_DrawList[i]->released) m_DrawList[kept++] = m_DrawList[i];
  m_Count = kept;
  m_ReleasedEntries = 0;
  for (SpriteQuad* q : m_Released) delete q;
  m_Released.clear();
}

// Turns a failed allocation into null, so no exception reaches the caller.
GraphicsSystem* NQ_CreateGraphicsSystem(uint32_t capacity) {
  try {
    return new GraphicsSystem(capacity);
  } catch (...) {
    return nullptr;
  }
}

void NQ_DestroyGraphicsSystem(GraphicsSystem* system) { delete system; }

uint32_t GraphicsSystem::InitDeviceObjects(plat::Device* device) {
  m_pDevice = device;
  if (!device) return plat::kFail;
  // The texture table creates with this device too, so that pictures load
  // whether or not the model system came up.
  NQ_SetTextureDevice(device);
  m_TextureMemory = 0;
  // Both candidates carry alpha, which the blending in Render relies on; the 16-bit one is the
  // fallback.
  if (device->CanCreateTexture(plat::TexFormat::A8R8G8B8)) {
    m_TextureFormat = kFmtA8R8G8B8;
  } else if (device->CanCreateTexture(plat::TexFormat::A4R4G4B4)) {
    m_TextureFormat = kFmtA4R4G4B4;
  } else {
    // The device stays set despite the failure. A later load with format 0 passes this code on,
    // and CreateTextureFromDecoded takes it as A8R8G8B8.
    m_TextureFormat = kFmtUnknown;
    return plat::kFail;
  }
  return plat::kOk;
}

// Can be called repeatedly: an existing buffer is kept. Success with no buffer is reported as
// failure.
uint32_t GraphicsSystem::RestoreDeviceObjects() {
  if (!m_pDevice) return plat::kFail;
  if (!m_pVB) {
    plat::HResult hr = m_pDevice->CreateVertexBuffer(kVertexBufferBytes, &m_pVB);
    if (plat::Failed(hr) || !m_pVB) {
      m_pVB = nullptr;
      return plat::Failed(hr) ? hr : plat::kFail;
    }
  }
  m_bStates = true;
  return plat::kOk;
}

// Until the next restore, Render draws nothing but still empties the list.
uint32_t GraphicsSystem::InvalidateDeviceObjects() {
  delete m_pVB;
  m_pVB = nullptr;
  m_bStates = false;
  return 0;
}

uint32_t GraphicsSystem::DeleteDeviceObjects() {
  // Clears the texture table's device only if it is still this one, so a device set by someone
  // else survives. It needs m_pDevice, hence the order.
  if (m_pDevice && NQ_GetTextureDevice() == m_pDevice) NQ_SetTextureDevice(nullptr);
  m_pDevice = nullptr;
  return 0;
}

// The caller owns the quad until ReleaseQuad. It has zero colour and texture coordinates and no
// draw flag, so it stays invisible until SetQuadFlags gives it kQuadDrawn.
SpriteQuad* GraphicsSystem::CreateQuad(float x0, float y0, float z0, float w0, float x1, float y1, float z1,
                                       float w1, float x2, float y2, float z2, float w2, float x3, float y3,
                                       float z3, float w3) {
  auto* q = new (std::nothrow) SpriteQuad{};
  if (!q) return nullptr;
  const float c[4][4] = {{x0, y0, z0, w0}, {x1, y1, z1, w1}, {x2, y2, z2, w2}, {x3, y3, z3, w3}};
  for (int i = 0; i < 4; ++i) q->vertices[i] = SpriteVertex{c[i][0], c[i][1], c[i][2], c[i][3], 0, 0, 0};
  q->primType = 5;
  q->primCount = 2;
  q->vertexCount = 4;
  q->scaling = Scaling(1, 1, 1);
  q->rotation = RotationZ(0);
  q->drawFlags = 0;
  return q;
}

uint32_t GraphicsSystem::ReleaseQuad(SpriteQuad* quad, uint32_t releaseTexture) {
  if (!quad) return plat::kFail;
  // Without releaseTexture the texture is only detached, and freeing it is left to whoever else
  // holds it.
  if (releaseTexture && quad->pTexture) delete quad->pTexture;
  quad->pTexture = nullptr;
  // A quad in this frame's list is not drawn any more, and lives on until
  // the list lets go of it.
  if (quad->queued == 0 || quad->released) {
    // A second release does nothing while the quad waits in m_Released. After the list lets go of
    // it the pointer is dead.
    if (!quad->released) delete quad;
    return 0;
  }
  quad->released = true;
  // Counts entries, not quads: one queued three times adds three, which keeps QueuedCount right.
  m_ReleasedEntries += quad->queued;
  m_Released.push_back(quad);
  return 0;
}

// The same quad may be queued more than once and is then drawn once per entry. A full list is
// first squeezed: with capacity 3 and one released entry, one more quad fits.
uint32_t GraphicsSystem::Queue(SpriteQuad* quad) {
  if (m_DrawList.empty() || !quad || quad->released) return plat::kFail;
  if (m_Count >= m_Capacity) DropReleased();
  if (m_Count >= m_Capacity) return plat::kFail;
  m_DrawList[m_Count++] = quad;
  ++quad->queued;
  return 0;
}

// Replaces the whole word, so kQuadDrawn must be passed again with each change.
uint32_t GraphicsSystem::SetQuadFlags(SpriteQuad* quad, uint32_t flags) {
  if (!quad) return plat::kFail;
  quad->drawFlags = flags;
  return 0;
}

// The z given here alone decides the drawing order; the z of the corners plays no part in the
// sort.
uint32_t GraphicsSystem::SetQuadTranslation(SpriteQuad* quad, float x, float y, float z) {
  if (!quad) return plat::kFail;
  quad->translation = Translation(x, y, z);
  return 0;
}

uint32_t GraphicsSystem::SetQuadScale(SpriteQuad* quad, float sx, float sy, float sz) {
  if (!quad) return plat::kFail;
  quad->scaling = Scaling(sx, sy, sz);
  return 0;
}

uint32_t GraphicsSystem::SetQuadRotation(SpriteQuad* quad, float angle) {
  if (!quad) return plat::kFail;
  quad->rotation = RotationZ(angle);
  return 0;
}

uint32_t GraphicsSystem::SetQuadColour(SpriteQuad* quad, uint32_t argb) {
  if (!quad) return plat::kFail;
  for (auto& v : quad->vertices) v.colour = argb;
  return 0;
}

uint32_t GraphicsSystem::SetQuadColours(SpriteQuad* quad, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  if (!quad) return plat::kFail;
  quad->vertices[0].colour = c0;
  quad->vertices[1].colour = c1;
  quad->vertices[2].colour = c2;
  quad->vertices[3].colour = c3;
  return 0;
}

// Corner order is that of the vertices. Pictures sit at the top left of a power-of-two texture, so
// one 100 wide in a texture of 128 ends at u = 0.78125.
uint32_t GraphicsSystem::SetQuadUV(SpriteQuad* quad, float u0, float v0, float u1, float v1, float u2, float v2,
                                   float u3, float v3) {
  if (!quad) return plat::kFail;
  const float uv[4][2] = {{u0, v0}, {u1, v1}, {u2, v2}, {u3, v3}};
  for (int i = 0; i < 4; ++i) {
    quad->vertices[i].u = uv[i][0];
    quad->vertices[i].v = uv[i][1];
  }
  return 0;
}

uint32_t GraphicsSystem::LoadQuadTextureFile(SpriteQuad* quad, const char* path, uint32_t format) {
  if (!quad) return plat::kFail;
  // The old texture goes before anything is checked, so a failed load leaves the quad without one.
  ReleaseQuadTexture(quad);
  if (format == 0) format = m_TextureFormat;
  std::vector<uint8_t> bytes;
  if (!m_pDevice || !path || !plat::ReadFileBytes(path, bytes)) return plat::kFail;
  return CreateTextureFromImage(m_pDevice, bytes.data(), bytes.size(), format, &quad->pTexture);
}

uint32_t GraphicsSystem::LoadQuadTextureMem(SpriteQuad* quad, const void* data, uint32_t size, uint32_t format) {
  if (!quad) return plat::kFail;
  ReleaseQuadTexture(quad);
  if (format == 0) format = m_TextureFormat;
  if (!m_pDevice) return plat::kFail;
  return CreateTextureFromImage(m_pDevice, data, size, format, &quad->pTexture);
}

uint32_t GraphicsSystem::LoadQuadTextureVLT(SpriteQuad* quad, const char* memberName, const char* archivePath,
                                            uint32_t format) {
  if (!quad) return plat::kFail;
  ReleaseQuadTexture(quad);
  if (format == 0) format = m_TextureFormat;
  if (!m_pDevice || !memberName || !archivePath) return plat::kFail;
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  VltHandle* h = VLT_Load(archivePath, memberName, &size, &bytes, nullptr);
  // A handle that came without data still has to be freed.
  if (!h || !bytes || size == 0) {
    if (h) VLT_Free(h);
    return plat::kFail;
  }
  // The bytes belong to the handle, so the texture must be made before VLT_Free.
  plat::HResult hr = CreateTextureFromImage(m_pDevice, bytes, size, format, &quad->pTexture);
  VLT_Free(h);
  return hr;
}

// Lends the pointer without giving up ownership: the next load or release on this quad deletes the
// texture.
uint32_t GraphicsSystem::GetQuadTexture(SpriteQuad* quad, plat::Texture** texture) {
  if (!quad || !texture) return plat::kFail;
  *texture = quad->pTexture;
  return 0;
}

uint32_t GraphicsSystem::ReleaseQuadTexture(SpriteQuad* quad) {
  if (!quad) return plat::kFail;
  delete quad->pTexture;
  quad->pTexture = nullptr;
  return 0;
}

uint32_t GraphicsSystem::Render() {
  if (!m_pDevice) return plat::kFail;
  if (m_Count == 0) return 0;
  SortByDepth(m_DrawList.data(), m_SortScratch.data(), m_Count);

  plat::Device* d = m_pDevice;
  // The drawing states, with the values they replace kept to put back.
  const uint32_t savedBlend = d->GetRenderState(plat::RS::AlphaBlendEnable);
  const uint32_t savedSrc = d->GetRenderState(plat::RS::SrcBlend);
  const uint32_t savedDest = d->GetRenderState(plat::RS::DestBlend);
  const uint32_t savedAlphaOp = d->GetTextureStageState(0, plat::TSS::AlphaOp);
  // Without a buffer the drawing is skipped, yet the list is still emptied below.
  if (m_bStates && m_pVB) {
    d->SetStreamSource(m_pVB, sizeof(SpriteVertex));
    d->SetVertexFormat(kSpriteFvf);
    d->SetRenderState(plat::RS::AlphaBlendEnable, 1);
    d->SetRenderState(plat::RS::SrcBlend, plat::kBlendSrcAlpha);
    d->SetRenderState(plat::RS::DestBlend, plat::kBlendInvSrcAlpha);
    d->SetTextureStageState(0, plat::TSS::AlphaOp, plat::kTopModulate);

    for (uint32_t i = 0; i < m_Count; ++i) {
      SpriteQuad* q = m_DrawList[i];
      if (q->released || !(q->drawFlags & kQuadDrawn)) continue;
      d->SetTexture(0, q->pTexture);
      // With row vectors the leftmost matrix acts first: rotate, scale, then move. Corner (10, 0),
      // turned a quarter, scaled by (2, 1) and moved by (100, 50), lands at (100, 60); scaling
      // first would give (100, 70).
      plat::Matrix m = plat::Multiply(plat::Multiply(q->rotation, q->scaling), q->translation);
      // Clamped because a quad stores only four corners.
      uint32_t n = std::min<uint32_t>(q->vertexCount, 4);
      void* p = nullptr;
      // A failed lock skips the quad: drawing would show the last quad's corners.
      if (plat::Failed(m_pVB->Lock(0, n * sizeof(SpriteVertex), &p)) || !p) continue;
      auto* out = static_cast<SpriteVertex*>(p);
      for (uint32_t k = 0; k < n; ++k) {
        const SpriteVertex& v = q->vertices[k];
        float in[4] = {v.x, v.y, v.z, v.rhw};
        float r[4];
        for (int c = 0; c < 4; ++c)
          r[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
        out[k] = SpriteVertex{r[0], r[1], r[2], r[3], v.colour, v.u, v.v};
      }
      // The buffer must be unlocked before the device draws from it.
      m_pVB->Unlock();
      d->DrawPrimitive(plat::Prim(q->primType), 0, q->primCount);
    }

    d->SetRenderState(plat::RS::AlphaBlendEnable, savedBlend);
    d->SetRenderState(plat::RS::SrcBlend, savedSrc);
    d->SetRenderState(plat::RS::DestBlend, savedDest);
    d->SetTextureStageState(0, plat::TSS::AlphaOp, savedAlphaOp);
  }
  // Must precede the deletes, since the list still points at released quads and this writes to
  // them.
  for (uint32_t i = 0; i < m_Count; ++i) m_DrawList[i]->queued = 0;
  m_Count = 0;
  m_ReleasedEntries = 0;
  for (SpriteQuad* q : m_Released) delete q;
  m_Released.clear();
  return 0;
}
