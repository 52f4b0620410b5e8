/*
 * Turns the bytes of an .x file into one flat MeshData. LoadXMeshFile reads the file and hands it
 * to LoadXMeshMemory, which has PrepareXFile check and unpack it before Assimp parses the result.
 * Convert then sends a Flattener down the node tree, gathering vertices in one array and triangles
 * in one bucket per material, and joins the buckets into subsets. Normals are generated last,
 * since that needs the finished index list. A failed load leaves the output empty.
 */
#include "platform/mesh_loader.h"

#include "platform/mesh_loader_check.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <unordered_map>

namespace plat {
namespace {

constexpr size_t kMaxFileBytes = 64u << 20;
constexpr uint32_t kMaxVertices = 1u << 24;

void SetError(std::string* error, const char* text) {
  if (error) *error = text;
}

uint8_t ToByte(float c) {
  // Written this way round so that NaN also gives 0; 0.5 becomes 127.5 and rounds to 128.
  if (!(c > 0)) return 0;
  if (c >= 1) return 255;
  return uint8_t(std::lround(c * 255.0f));
}

// Gathered faces of one scene material, before they become a subset.
struct Bucket {
  std::vector<uint32_t> indices;
};

struct Flattener {
  const aiScene* scene;
  MeshData& out;
  std::vector<Bucket> buckets;  // one per scene material
  bool anyNormals = false, allNormals = true, anyColours = false, anyUV = false;
  bool bad = false;

  // Goes depth first, multiplying each node's transform onto its parent's. A mesh named by two
  // nodes is added twice, once under each transform; branches deeper than 256 levels are left out
  // without failing the load.
  void Visit(const aiNode* node, const aiMatrix4x4& parent, int depth) {
    if (!node || depth > 256 || bad) return;
    aiMatrix4x4 global = parent * node->mTransformation;
    aiMatrix3x3 normalMat(global);
    // Normals need the inverse transpose to stay perpendicular under uneven scaling; a matrix
    // flattened to no volume has no inverse, so the identity stands in.
    if (std::fabs(normalMat.Determinant()) > 1e-12f) normalMat.Inverse().Transpose();
    else normalMat = aiMatrix3x3();
    for (unsigned i = 0; i < node->mNumMeshes && !bad; ++i) {
      unsigned mi = node->mMeshes[i];
      if (mi >= scene->mNumMeshes || !scene->mMeshes[mi]) continue;
      AddMesh(*scene->mMeshes[mi], global, normalMat);
    }
    for (unsigned c = 0; c < node->mNumChildren && !bad; ++c) Visit(node->mChildren[c], global, depth + 1);
  }

  void AddMesh(const aiMesh& mesh, const aiMatrix4x4& global, const aiMatrix3x3& normalMat) {
    if (mesh.mNumVertices == 0 || !mesh.mVertices) return;
    if (out.vertices.size() + mesh.mNumVertices > kMaxVertices) {
      bad = true;
      return;
    }
    // A material number out of range falls back to bucket 0, which exists because Convert makes at
    // least one.
    uint32_t material = mesh.mMaterialIndex < buckets.size() ? mesh.mMaterialIndex : 0;
    // Face indices count from the start of their own mesh; base shifts them to where its vertices
    // begin in the joined array.
    uint32_t base = uint32_t(out.vertices.size());
    bool normals = mesh.mNormals != nullptr;
    anyNormals |= normals;
    allNormals &= normals;
    const aiColor4D* colours = mesh.mColors[0];
    const aiVector3D* uv = mesh.mTextureCoords[0];
    anyColours |= colours != nullptr;
    anyUV |= uv != nullptr;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      MeshVertex mv;
      aiVector3D p = global * mesh.mVertices[v];
      // The importer mirrors z into a right-handed space; mirror it back.
      mv.pos = {p.x, p.y, -p.z};
      if (normals) {
        aiVector3D n = normalMat * mesh.mNormals[v];
        float len = n.Length();
        if (len > 0 && std::fabs(len - 1.0f) > 1e-4f) n /= len;
        mv.normal = {n.x, n.y, -n.z};
      }
      if (colours) {
        const aiColor4D& c = colours[v];
        mv.colour = uint32_t(ToByte(c.a)) << 24 | uint32_t(ToByte(c.r)) << 16 | uint32_t(ToByte(c.g)) << 8 |
                    ToByte(c.b);
      }
      if (uv) {
        // The importer turns v upside down as well.
        mv.u = uv[v].x;
        mv.v = 1.0f - uv[v].y;
      }
      out.vertices.push_back(mv);
    }
    std::vector<uint32_t>& dst = buckets[material].indices;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      // Points and lines make no triangle and are dropped.
      if (face.mNumIndices < 3 || !face.mIndices) continue;
      bool inRange = true;
      for (unsigned k = 0; k < face.mNumIndices; ++k) inRange &= face.mIndices[k] < mesh.mNumVertices;
      if (!inRange) continue;
      // The importer reversed each polygon; read it back in the file's
      // order and fan it as Direct3D's loader does.
      unsigned n = face.mNumIndices;
      auto at = [&](unsigned k) { return base + face.mIndices[n - 1 - k]; };
      // A quad stored by the importer as 3, 2, 1, 0 is read as 0, 1, 2, 3 and gives the triangles
      // 0, 1, 2 and 0, 2, 3.
      for (unsigned k = 1; k + 1 < n; ++k) {
        dst.push_back(at(0));
        dst.push_back(at(k));
        dst.push_back(at(k + 1));
      }
    }
  }
};

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct PosKey {
  uint32_t x, y, z;
  bool operator==(const PosKey&) const = default;
};
struct PosHash {
  size_t operator()(const PosKey& k) const { return (size_t(k.x) * 73856093u) ^ (size_t(k.y) * 19349663u) ^ (size_t(k.z) * 83492791u); }
};

}  // namespace

// Works in three passes: number the distinct positions, add each face's cross product to the sums
// of its three corners, then scale the sums to length 1. Every normal is overwritten, and the
// indices must lie within the vertices. The triangle (0,0,0), (0,1,0), (1,0,0) adds (0,0,-1).
void GenerateMeshNormals(MeshData& m) {
  std::unordered_map<PosKey, uint32_t, PosHash> slotOf;
  std::vector<uint32_t> slot(m.vertices.size());
  std::vector<Vec3> sum;
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    PosKey k;
    std::memcpy(&k.x, &m.vertices[i].pos.x, 4);
    std::memcpy(&k.y, &m.vertices[i].pos.y, 4);
    std::memcpy(&k.z, &m.vertices[i].pos.z, 4);
    auto [it, added] = slotOf.emplace(k, uint32_t(sum.size()));
    if (added) sum.push_back({});
    slot[i] = it->second;
  }
  for (size_t f = 0; f + 2 < m.indices.size(); f += 3) {
    const Vec3& a = m.vertices[m.indices[f]].pos;
    const Vec3& b = m.vertices[m.indices[f + 1]].pos;
    const Vec3& c = m.vertices[m.indices[f + 2]].pos;
    // Left-handed with clockwise front faces: this cross product points out.
    Vec3 n = Cross(Sub(b, a), Sub(c, a));
    for (int k = 0; k < 3; ++k) {
      Vec3& s = sum[slot[m.indices[f + k]]];
      s.x += n.x;
      s.y += n.y;
      s.z += n.z;
    }
  }
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    Vec3 s = sum[slot[i]];
    float len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    // Unused vertices and faces that cancel out leave a zero sum, which cannot be normalised; they
    // get a fixed direction instead.
    m.vertices[i].normal = len > 0 ? Vec3{s.x / len, s.y / len, s.z / len} : Vec3{0, 1, 0};
  }
}

namespace {

// Takes over just the properties the importer reports; the others keep MeshMaterial's defaults, as
// they all do for a null material.
MeshMaterial ReadMaterial(const aiMaterial* mat) {
  MeshMaterial m;
  if (!mat) return m;
  aiColor4D d(1, 1, 1, 1);
  if (mat->Get(AI_MATKEY_COLOR_DIFFUSE, d) == AI_SUCCESS) m.diffuse = {d.r, d.g, d.b, d.a};
  aiColor3D c(0, 0, 0);
  if (mat->Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS) m.specular = {c.r, c.g, c.b, 1};
  c = aiColor3D(0, 0, 0);
  if (mat->Get(AI_MATKEY_COLOR_EMISSIVE, c) == AI_SUCCESS) m.emissive = {c.r, c.g, c.b, 1};
  float power = 0;
  if (mat->Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS && std::isfinite(power)) m.power = power;
  aiString tex;
  if (mat->Get(AI_MATKEY_TEXTURE_DIFFUSE(0), tex) == AI_SUCCESS) m.textureFile.assign(tex.C_Str());
  return m;
}

bool Convert(const aiScene* scene, MeshData& out, std::string* error) {
  if (!scene || !scene->mRootNode) {
    SetError(error, "no content");
    return false;
  }
  Flattener fl{scene, out, {}};
  unsigned numMaterials = std::max(scene->mNumMaterials, 1u);
  fl.buckets.resize(numMaterials);
  fl.Visit(scene->mRootNode, aiMatrix4x4(), 0);
  if (fl.bad) {
    SetError(error, "mesh too large");
    return false;
  }
  // A file without materials gets one white material (the importer's own
  // stand-in carries no name).
  bool standIn = false;
  if (scene->mNumMaterials == 1 && scene->mMaterials && scene->mMaterials[0]) {
    aiString name;
    standIn = scene->mMaterials[0]->Get(AI_MATKEY_NAME, name) != AI_SUCCESS;
  }
  // Materials without faces still get an empty subset, so subset i is material i. With 6 indices
  // in the first bucket and 9 in the second, the subsets are faces 0 to 1 and 2 to 4.
  for (unsigned i = 0; i < numMaterials; ++i) {
    const aiMaterial* mat = (i < scene->mNumMaterials && scene->mMaterials && !standIn) ? scene->mMaterials[i] : nullptr;
    out.materials.push_back(ReadMaterial(mat));
    MeshSubset s;
    s.material = i;
    s.faceStart = uint32_t(out.indices.size() / 3);
    s.faceCount = uint32_t(fl.buckets[i].indices.size() / 3);
    out.indices.insert(out.indices.end(), fl.buckets[i].indices.begin(), fl.buckets[i].indices.end());
    out.subsets.push_back(s);
  }
  if (out.indices.empty()) {
    SetError(error, "no faces");
    return false;
  }
  out.hasColours = fl.anyColours;
  out.hasUV = fl.anyUV;
  // One mesh without normals is enough to have them generated for the whole file, replacing those
  // that were read.
  out.fileHadNormals = fl.anyNormals && fl.allNormals;
  if (!out.fileHadNormals) GenerateMeshNormals(out);
  return true;
}

}  // namespace

bool LoadXMeshMemory(const void* data, size_t size, MeshData& out, std::string* error) {
  out = MeshData{};
  if (!data || size < 16 || size > kMaxFileBytes || std::memcmp(data, "xof ", 4) != 0) {
    SetError(error, "not an .x file");
    return false;
  }
  // The importer trusts the indices and counts it reads; check them first.
  std::vector<uint8_t> plain;
  if (!PrepareXFile(static_cast<const uint8_t*>(data), size, plain, error)) return false;
  Assimp::Importer importer;
  importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, 0);
  // Memory has no file extension, so "x" names the format. The scene belongs to importer and dies
  // with it; Convert therefore copies all it keeps.
  const aiScene* scene = importer.ReadFileFromMemory(
      plain.data(), plain.size(), aiProcess_JoinIdenticalVertices | aiProcess_ValidateDataStructure, "x");
  if (!scene) {
    SetError(error, importer.GetErrorString());
    return false;
  }
  bool ok = Convert(scene, out, error);
  if (!ok) out = MeshData{};
  return ok;
}

bool LoadXMeshFile(const std::string& hostPath, MeshData& out, std::string* error) {
  out = MeshData{};
  std::ifstream f(hostPath, std::ios::binary);
  if (!f) {
    SetError(error, "cannot open");
    return false;
  }
  f.seekg(0, std::ios::end);
  std::streamoff len = f.tellg();
  if (len < 0 || size_t(len) > kMaxFileBytes) {
    SetError(error, "bad size");
    return false;
  }
  f.seekg(0);
  std::vector<char> bytes(static_cast<size_t>(len));
  // An empty file skips the read and is refused by LoadXMeshMemory for its size.
  if (len > 0 && !f.read(bytes.data(), len)) {
    SetError(error, "cannot read");
    return false;
  }
  return LoadXMeshMemory(bytes.data(), bytes.size(), out, error);
}

}  // namespace plat
