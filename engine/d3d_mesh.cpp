/*
 * Keeps a mesh in two forms: the loaded data with its materials and textures, and draw-ready
 * vertex and index batches built from it. The three Create methods end in Take, which drops the
 * old mesh and fills the first form. RestoreDeviceObjects must then build the second before Render
 * can draw, and InvalidateDeviceObjects drops that one alone. The vertex layout in m_dwFVF decides
 * how the batches are packed, so a change of layout means building them again.
 */
#include "engine/d3d_mesh.h"

#include <cstring>

#include "engine/model_textures.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

// Must add up to what PutVertex writes for the same flags. Position, normal and texture
// coordinates give 12 + 12 + 8 = 32 bytes.
uint32_t LayoutStride(uint32_t fvf) {
  uint32_t s = 12;
  if (fvf & plat::kFvfNormal) s += 12;
  if (fvf & plat::kFvfDiffuse) s += 4;
  if (fvf & plat::kFvfSpecular) s += 4;
  if (fvf & plat::kFvfTex1) s += 8;
  return s;
}

// The fields go in the fixed order the vertex format demands: position, normal, diffuse, specular,
// texture coordinates. A specular field is filled with zero.
void PutVertex(uint8_t* dst, uint32_t fvf, const plat::MeshVertex& v) {
  auto put = [&dst](const void* p, size_t n) {
    std::memcpy(dst, p, n);
    dst += n;
  };
  put(&v.pos, 12);
  if (fvf & plat::kFvfNormal) put(&v.normal, 12);
  if (fvf & plat::kFvfDiffuse) put(&v.colour, 4);
  if (fvf & plat::kFvfSpecular) {
    uint32_t black = 0;
    put(&black, 4);
  }
  if (fvf & plat::kFvfTex1) {
    put(&v.u, 4);
    put(&v.v, 4);
  }
}

}  // namespace

// Tries the name as given, then its bare file name relative to the current directory. An empty
// result means neither is a file, and the name given is noted as missing.
std::string ResolveMeshTexturePath(const std::string& name) {
  if (name.empty()) return "";
  if (plat::FileExists(name) && !plat::IsDirectory(name)) return name;
  // The bare file name, cut after the last separator on a character boundary.
  size_t start = 0;
  // Steps by whole Shift-JIS characters, because the second byte of a two-byte character can equal
  // a backslash. A plain byte search could cut such a name in the middle.
  for (size_t i = 0; i < name.size();) {
    size_t n = plat::SjisCharLen(name.data(), i, name.size());
    if (n == 1 && (name[i] == '\\' || name[i] == '/' || name[i] == ':')) start = i + 1;
    i += n;
  }
  std::string bare = name.substr(start);
  if (!bare.empty() && bare != name && plat::FileExists(bare) && !plat::IsDirectory(bare)) return bare;
  plat::NoteMissing(name);
  return "";
}

D3DMesh::D3DMesh(const char* name) {
  plat::SjisCopy(m_strName, sizeof m_strName, name ? name : "");
}

D3DMesh::~D3DMesh() { Destroy(); }

// Loads into a separate object first, so a failed load leaves the current mesh untouched. A file
// that exists but cannot be parsed is not noted as missing.
plat::HResult D3DMesh::Create(plat::Device* device, const char* path) {
  if (!path) return plat::kFail;
  auto data = std::make_unique<plat::MeshData>();
  if (!plat::LoadXMeshFile(plat::HostPath(path), *data)) {
    if (!plat::FileExists(path)) plat::NoteMissing(path);
    return plat::kFail;
  }
  return Take(device, std::move(data));
}

plat::HResult D3DMesh::CreateFromMemory(plat::Device* device, const void* data, uint32_t size) {
  auto mesh = std::make_unique<plat::MeshData>();
  if (!plat::LoadXMeshMemory(data, size, *mesh)) return plat::kFail;
  return Take(device, std::move(mesh));
}

// The later steps index vertices, faces and materials without checks, so data handed in directly
// is checked here. The face sum is made in 64 bits, since a start of 0xFFFFFFFF plus 2 faces would
// wrap to 1 in 32. The mesh works on its own copy of the data.
plat::HResult D3DMesh::CreateFromFileData(plat::Device* device, const plat::MeshData& data) {
  if (data.indices.empty() || data.subsets.empty()) return plat::kFail;
  for (uint32_t i : data.indices)
    if (i >= data.vertices.size()) return plat::kFail;
  for (const plat::MeshSubset& s : data.subsets)
    if (uint64_t(s.faceStart) + s.faceCount > data.FaceCount() || s.material >= data.materials.size())
      return plat::kFail;
  return Take(device, std::make_unique<plat::MeshData>(data));
}

// Drops the device batches along with the old mesh, so RestoreDeviceObjects has to follow. The
// layout is derived anew from the data, which discards one chosen earlier through SetFVF.
plat::HResult D3DMesh::Take(plat::Device* device, std::unique_ptr<plat::MeshData> data) {
  Destroy();
  m_pSysMemMesh = std::move(data);
  m_dwFVF = plat::kFvfXyz | plat::kFvfNormal;
  if (m_pSysMemMesh->hasColours) m_dwFVF |= plat::kFvfDiffuse;
  if (m_pSysMemMesh->hasUV) m_dwFVF |= plat::kFvfTex1;
  // Counts subsets, not the file's materials. Two subsets sharing one material get an entry each,
  // so Render can use the subset's number for batches, material and texture alike.
  m_dwNumMaterials = uint32_t(m_pSysMemMesh->subsets.size());
  m_pMaterials.assign(m_dwNumMaterials, plat::Material{});
  m_pTextures.assign(m_dwNumMaterials, nullptr);
  for (uint32_t i = 0; i < m_dwNumMaterials; ++i) {
    const plat::MeshMaterial& src = m_pSysMemMesh->materials[m_pSysMemMesh->subsets[i].material];
    plat::Material& m = m_pMaterials[i];
    m.diffuse = src.diffuse;
    m.ambient = src.diffuse;  // ambient follows the diffuse colour
    m.specular = src.specular;
    m.emissive = src.emissive;
    m.power = src.power;
    // A texture that cannot be found or made leaves the subset untextured.
    std::string path = ResolveMeshTexturePath(src.textureFile);
    // A texture obtained here is given back in Destroy, entry by entry. Without a device the
    // entries stay null.
    if (device && !path.empty()) m_pTextures[i] = LoadModelTexture(path.c_str());
  }
  return plat::kOk;
}

// Splits each subset into batches small enough for 16-bit indices and renumbers the vertices
// within each batch. The stamp array records the batch a vertex was last copied into, and localOf
// its number there, so neither needs clearing between batches.
void D3DMesh::BuildDeviceMesh(D3DDeviceMesh& dm) const {
  const plat::MeshData& md = *m_pSysMemMesh;
  dm.fvf = m_dwFVF;
  dm.stride = LayoutStride(m_dwFVF);
  dm.subsets.assign(md.subsets.size(), {});
  std::vector<uint32_t> localOf(md.vertices.size(), 0);
  std::vector<uint32_t> stamp(md.vertices.size(), 0);
  // Batch numbers begin at 1 on first use, so a stamp of 0 means the vertex has not been copied
  // yet.
  uint32_t batchId = 0;
  for (size_t s = 0; s < md.subsets.size(); ++s) {
    const plat::MeshSubset& sub = md.subsets[s];
    std::vector<D3DMeshBatch>& batches = dm.subsets[s];
    for (uint32_t f = sub.faceStart; f < sub.faceStart + sub.faceCount; ++f) {
      // Allows for three new vertices per triangle, even if some turn out to be shared. A batch
      // holding 65532 still takes one, reaching 65535 with highest index 65534; at 65533 a new
      // batch starts.
      if (batches.empty() || batches.back().vertexCount + 3 > 65535) {
        batches.emplace_back();
        ++batchId;
      }
      // Taken after emplace_back, which may move the batches in memory.
      D3DMeshBatch& b = batches.back();
      for (int k = 0; k < 3; ++k) {
        uint32_t gi = md.indices[size_t(f) * 3 + k];
        // Triangles 7, 8, 9 and 9, 8, 10 at the start of a batch become 0, 1, 2 and 2, 1, 3, with
        // four vertices stored instead of six.
        if (stamp[gi] != batchId) {
          stamp[gi] = batchId;
          localOf[gi] = b.vertexCount++;
          size_t at = b.vertices.size();
          b.vertices.resize(at + dm.stride);
          PutVertex(b.vertices.data() + at, dm.fvf, md.vertices[gi]);
        }
        b.indices.push_back(uint16_t(localOf[gi]));
      }
    }
  }
}

// The new batches are finished before they replace the old ones. They live in ordinary memory and
// are passed to the device at each draw.
plat::HResult D3DMesh::RestoreDeviceObjects(plat::Device* device) {
  if (!m_pSysMemMesh || !device) return plat::kFail;
  auto dm = std::make_unique<D3DDeviceMesh>();
  BuildDeviceMesh(*dm);
  m_pLocalMesh = std::move(dm);
  return plat::kOk;
}

plat::HResult D3DMesh::InvalidateDeviceObjects() {
  m_pLocalMesh.reset();
  return plat::kOk;
}

// Can be repeated, as textures are released once and the lists are then emptied. The name and the
// layout flags remain.
plat::HResult D3DMesh::Destroy() {
  InvalidateDeviceObjects();
  for (plat::Texture*& t : m_pTextures) {
    if (t) ReleaseModelTexture(t);
    t = nullptr;
  }
  m_pTextures.clear();
  m_pMaterials.clear();
  m_pSysMemMesh.reset();
  m_dwNumMaterials = 0;
  return plat::kOk;
}

plat::HResult D3DMesh::Render(plat::Device* device, bool drawOpaque, bool drawAlpha) {
  if (!m_pLocalMesh || !device) return plat::kFail;
  const D3DDeviceMesh& dm = *m_pLocalMesh;
  auto drawSubset = [&](size_t s) {
    for (const D3DMeshBatch& b : dm.subsets[s]) {
      if (b.indices.empty()) continue;
      device->SetVertexFormat(dm.fvf);
      device->DrawIndexedPrimitiveUP(plat::Prim::TriangleList, 0, b.vertexCount, uint32_t(b.indices.size() / 3),
                                     b.indices.data(), b.vertices.data(), dm.stride);
    }
  };
  if (drawOpaque) {
    for (size_t s = 0; s < dm.subsets.size(); ++s) {
      // Without materials the opaque pass draws every subset with whatever material and texture
      // the device has set, and the alpha pass is skipped so that nothing is drawn twice. With
      // them, subsets of diffuse alpha below 1 wait for the alpha pass.
      if (m_bUseMaterials) {
        if (m_pMaterials[s].diffuse.a < 1.0f) continue;
        device->SetMaterial(m_pMaterials[s]);
        device->SetTexture(0, m_pTextures[s]);
      }
      drawSubset(s);
    }
  }
  // The alpha pass sets no blending of its own: the device's state applies.
  if (drawAlpha && m_bUseMaterials) {
    for (size_t s = 0; s < dm.subsets.size(); ++s) {
      if (m_pMaterials[s].diffuse.a == 1.0f) continue;
      device->SetMaterial(m_pMaterials[s]);
      device->SetTexture(0, m_pTextures[s]);
      drawSubset(s);
    }
  }
  return plat::kOk;
}

plat::HResult D3DMesh::SetFVF(plat::Device* device, uint32_t fvf) {
  if (!m_pSysMemMesh) return plat::kFail;
  // Pre-transformed positions are swapped for plain ones, because the mesh still has to go through
  // the world transform.
  m_dwFVF = (fvf & ~plat::kFvfXyzRhw) | plat::kFvfXyz;
  // Asking for normals recomputes them in the loaded data, replacing those that were there.
  if (m_dwFVF & plat::kFvfNormal) plat::GenerateMeshNormals(*m_pSysMemMesh);
  // Existing batches are packed in the old layout and must be rebuilt. If there are none, the next
  // RestoreDeviceObjects picks up the new flags.
  if (m_pLocalMesh) return RestoreDeviceObjects(device);
  return plat::kOk;
}
