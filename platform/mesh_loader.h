// .x mesh files (text, binary and MSZIP-compressed) read through Assimp and
// flattened the way Direct3D's loader hands them over: every frame's meshes
// with their frame transforms applied, in the file's left-handed space, with
// clockwise front faces, one subset per material in material order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx_device.h"

namespace plat {

struct MeshVertex {
  Vec3 pos, normal;
  uint32_t colour = 0xFFFFFFFF;  // ARGB; meaningful when MeshData::hasColours
  float u = 0, v = 0;
};

struct MeshMaterial {
  ColorF diffuse{1, 1, 1, 1}, specular, emissive;
  float power = 0;
  std::string textureFile;  // as written in the file; empty when none
};

// The faces of one material: triangles [faceStart, faceStart + faceCount)
// of MeshData::indices (three per face).
struct MeshSubset {
  uint32_t material = 0;
  uint32_t faceStart = 0, faceCount = 0;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangle list
  std::vector<MeshSubset> subsets;
  std::vector<MeshMaterial> materials;
  bool hasColours = false, hasUV = false;
  bool fileHadNormals = false;  // false: normals were generated
  uint32_t FaceCount() const { return uint32_t(indices.size() / 3); }
};

// False (out left empty, a reason in *error) for a missing, damaged or
// empty file.
[[nodiscard]] bool LoadXMeshFile(const std::string& hostPath, MeshData& out, std::string* error = nullptr);
[[nodiscard]] bool LoadXMeshMemory(const void* data, size_t size, MeshData& out, std::string* error = nullptr);

// Smooth vertex normals from the faces (vertices at one position share
// the sum of their faces' area-weighted normals).
void GenerateMeshNormals(MeshData& mesh);

}  // namespace plat
