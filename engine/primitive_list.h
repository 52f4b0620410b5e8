// Textured triangles and quads in 3D space, each drawn with its own world
// matrix, through one dynamic vertex buffer.
#pragma once
#include <cstdint>

#include "platform/gfx_device.h"

// The layout must match kFvf: position, then diffuse colour, then one texture coordinate pair, 12
// + 4 + 8 = 24 bytes. Render copies these bytes straight into the vertex buffer.
struct PrimitiveVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(PrimitiveVertex) == 24);

// A node of the list, allocated by Append and freed by Clear; callers may hold the pointer to
// change the shape but must not delete it.
struct PrimitiveRecord {
  PrimitiveVertex vertices[4] = {};
  plat::Texture* pTexture = nullptr;  // owned
  plat::Prim primType = plat::Prim::TriangleStrip;
  plat::Matrix world = plat::Matrix::Identity();
  uint32_t primCount = 0, vertexCount = 0;
  uint32_t visible = 1;
  PrimitiveRecord* pNext = nullptr;
};

class PrimitiveList {
public:
  static constexpr uint32_t kFvf = plat::kFvfXyz | plat::kFvfDiffuse | plat::kFvfTex1;  // 0x142

  // The capacity has to hold the largest single shape, not their sum, because each draw rewrites
  // the buffer from its start: 4 covers any number of quads.
  explicit PrimitiveList(uint32_t vertexCapacity) : m_Capacity(vertexCapacity) {}
  ~PrimitiveList();
  // A copy would free the same records and buffer a second time.
  PrimitiveList(const PrimitiveList&) = delete;
  PrimitiveList& operator=(const PrimitiveList&) = delete;

  plat::HResult InitDeviceObjects(plat::Device* device);
  plat::HResult RestoreDeviceObjects();
  plat::HResult InvalidateDeviceObjects();
  plat::HResult DeleteDeviceObjects();
  plat::HResult Render();

  PrimitiveRecord* AddTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                               float z2);
  // Corners in strip order.
  PrimitiveRecord* AddQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                           float x3, float y3, float z3);
  plat::HResult SetVisible(PrimitiveRecord* rec, uint32_t flag);
  plat::HResult SetTranslation(PrimitiveRecord* rec, float x, float y, float z);
  plat::HResult SetColour(PrimitiveRecord* rec, uint32_t argb);
  // u, v for each of the record's 3 or 4 vertices.
  plat::HResult SetUV(PrimitiveRecord* rec, const float* uv);
  plat::HResult LoadTexture(PrimitiveRecord* rec, const char* path);
  plat::HResult LoadTextureVLT(PrimitiveRecord* rec, const char* member, const char* archive);
  void Clear();

  plat::Device* m_pDevice = nullptr;
  plat::VertexBuffer* m_pVB = nullptr;
  PrimitiveRecord* m_pFirst = nullptr;
  PrimitiveRecord* m_pLast = nullptr;
  uint32_t m_Capacity;
  // True only while m_pVB holds a created buffer; Render checks it.
  bool m_bStateBlocks = false;
  plat::TexFormat m_TexFormat = plat::TexFormat::A8R8G8B8;

private:
  PrimitiveRecord* Append(const float* corners, uint32_t count);
};

// Returns null when memory runs out; a new list has no device or buffer yet.
PrimitiveList* NQ_CreatePrimitiveList(uint32_t vertexCapacity);
void NQ_DestroyPrimitiveList(PrimitiveList* list);
