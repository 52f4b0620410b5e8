// One .x mesh with its materials and textures: a system-memory copy kept
// for device restores and picking, and a device copy laid out in the
// mesh's vertex format, drawn subset by subset.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx_device.h"
#include "platform/mesh_loader.h"

// A subset drawn in pieces of at most 65535 vertices (the device draws
// with 16-bit indices).
struct D3DMeshBatch {
  std::vector<uint8_t> vertices;  // FVF layout, stride apart
  std::vector<uint16_t> indices;
  uint32_t vertexCount = 0;
};
struct D3DDeviceMesh {
  uint32_t fvf = 0, stride = 0;
  std::vector<std::vector<D3DMeshBatch>> subsets;  // one list per subset
};

class D3DMesh {
public:
  explicit D3DMesh(const char* name = "CD3DFile_Mesh");
  virtual ~D3DMesh();
  D3DMesh(const D3DMesh&) = delete;
  D3DMesh& operator=(const D3DMesh&) = delete;

  plat::HResult Create(plat::Device* device, const char* path);
  plat::HResult CreateFromMemory(plat::Device* device, const void* data, uint32_t size);
  // From mesh data already read.
  plat::HResult CreateFromFileData(plat::Device* device, const plat::MeshData& data);
  plat::HResult RestoreDeviceObjects(plat::Device* device);
  plat::HResult InvalidateDeviceObjects();
  plat::HResult Destroy();
  plat::HResult Render(plat::Device* device, bool drawOpaque = true, bool drawAlpha = true);
  // Lays both copies out in another vertex format and recomputes normals.
  plat::HResult SetFVF(plat::Device* device, uint32_t fvf);

  const plat::MeshData* SysMemMesh() const { return m_pSysMemMesh.get(); }
  bool HasDeviceMesh() const { return m_pLocalMesh != nullptr; }

  char m_strName[512] = {};
  std::unique_ptr<plat::MeshData> m_pSysMemMesh;
  std::unique_ptr<D3DDeviceMesh> m_pLocalMesh;
  uint32_t m_dwNumMaterials = 0;
  std::vector<plat::Material> m_pMaterials;
  std::vector<plat::Texture*> m_pTextures;
  uint32_t m_bUseMaterials = 1;
  uint32_t m_dwFVF = 0;  // the system-memory copy's vertex format

private:
  plat::HResult Take(plat::Device* device, std::unique_ptr<plat::MeshData> data);
  void BuildDeviceMesh(D3DDeviceMesh& dm) const;
};

// Where a texture named inside a mesh is looked for: the name as a path of
// the installation, else its bare file name in the installation folder.
// Returns the game path found, or "" when neither exists.
std::string ResolveMeshTexturePath(const std::string& name);
