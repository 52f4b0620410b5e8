// The 2D sprite system: quad records, one draw list per frame, sorted by
// depth (stable, back to front) and drawn one quad at a time through one
// shared vertex buffer as pre-transformed vertices with alpha blending.
// The corners are transformed on the CPU.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/gfx_device.h"

// FVF 0x144: x, y, z, rhw, diffuse (ARGB), u, v.
struct SpriteVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 28);
constexpr uint32_t kSpriteFvf = plat::kFvfXyzRhw | plat::kFvfDiffuse | plat::kFvfTex1;

// Draw flags.
enum : uint32_t { kQuadHidden = 1, kQuadDrawn = 2 };

struct SpriteQuad {
  // Model corners: top-left, bottom-left, top-right, bottom-right.
  SpriteVertex vertices[4];
  plat::Texture* pTexture = nullptr;
  uint32_t primType = 5;  // triangle strip
  plat::Matrix translation{};  // its z (row 4, column 3) is the depth key
  plat::Matrix scaling{};
  plat::Matrix rotation{};
  uint32_t primCount = 2;
  uint32_t vertexCount = 4;
  uint32_t drawFlags = 0;
  // Entries in this frame's list, and released while it still has some
  // (the system frees it when the list is drawn).
  uint32_t queued = 0;
  bool released = false;

  // Quads live in a pool of reused blocks (see block_pool.h).
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;
};

class GraphicsSystem {
public:
  explicit GraphicsSystem(uint32_t capacity);
  ~GraphicsSystem();
  GraphicsSystem(const GraphicsSystem&) = delete;
  GraphicsSystem& operator=(const GraphicsSystem&) = delete;

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t DeleteDeviceObjects();

  SpriteQuad* CreateQuad(float x0, float y0, float z0, float w0, float x1, float y1, float z1, float w1, float x2,
                         float y2, float z2, float w2, float x3, float y3, float z3, float w3);
  uint32_t ReleaseQuad(SpriteQuad* quad, uint32_t releaseTexture);
  uint32_t Queue(SpriteQuad* quad);
  uint32_t SetQuadFlags(SpriteQuad* quad, uint32_t flags);
  uint32_t SetQuadTranslation(SpriteQuad* quad, float x, float y, float z);
  uint32_t SetQuadScale(SpriteQuad* quad, float sx, float sy, float sz);
  uint32_t SetQuadRotation(SpriteQuad* quad, float angle);
  uint32_t SetQuadColour(SpriteQuad* quad, uint32_t argb);
  uint32_t SetQuadColours(SpriteQuad* quad, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
  uint32_t SetQuadUV(SpriteQuad* quad, float u0, float v0, float u1, float v1, float u2, float v2, float u3,
                     float v3);
  // Own textures of a quad: the old one is released first; format 0 is the
  // system's texture format.
  uint32_t LoadQuadTextureFile(SpriteQuad* quad, const char* path, uint32_t format);
  uint32_t LoadQuadTextureFile(SpriteQuad* quad, const char* path) { return LoadQuadTextureFile(quad, path, 0); }
  uint32_t LoadQuadTextureMem(SpriteQuad* quad, const void* data, uint32_t size, uint32_t format);
  uint32_t LoadQuadTextureVLT(SpriteQuad* quad, const char* memberName, const char* archivePath, uint32_t format);
  uint32_t LoadQuadTextureVLT(SpriteQuad* quad, const char* memberName, const char* archivePath) {
    return LoadQuadTextureVLT(quad, memberName, archivePath, 0);
  }
  uint32_t GetQuadTexture(SpriteQuad* quad, plat::Texture** texture);
  uint32_t ReleaseQuadTexture(SpriteQuad* quad);

  // Draws this frame's list, sorted by depth, and empties it.
  uint32_t Render();

  uint32_t QueuedCount() const { return m_Count - m_ReleasedEntries; }
  uint32_t Capacity() const { return m_Capacity; }
  uint32_t TextureFormat() const { return m_TextureFormat; }  // a kFmt code

  plat::Device* m_pDevice = nullptr;

private:
  plat::VertexBuffer* m_pVB = nullptr;
  std::vector<SpriteQuad*> m_DrawList;
  std::vector<SpriteQuad*> m_SortScratch;
  // Quads released while queued: their entries are passed over and they
  // are freed once the list is drawn or squeezed.
  std::vector<SpriteQuad*> m_Released;
  uint32_t m_ReleasedEntries = 0;
  void DropReleased();
  uint32_t m_Capacity = 0;
  uint32_t m_Count = 0;
  bool m_bStates = false;  // the drawing states are ready (made with the buffer)
  uint32_t m_TextureFormat = 0;
  uint32_t m_TextureMemory = 0;
};

GraphicsSystem* NQ_CreateGraphicsSystem(uint32_t capacity);
void NQ_DestroyGraphicsSystem(GraphicsSystem* system);
