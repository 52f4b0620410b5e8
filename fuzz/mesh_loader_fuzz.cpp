// An .x file from the fuzzer: loaded, then every index and subset of the
// result checked against the vertex and face counts.
#include <cstdlib>

#include "platform/mesh_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::MeshData m;
  if (!plat::LoadXMeshMemory(data, size, m)) {
    if (!m.vertices.empty() || !m.indices.empty()) std::abort();
    return 0;
  }
  if (m.indices.size() % 3 != 0 || m.subsets.size() != m.materials.size()) std::abort();
  for (uint32_t i : m.indices)
    if (i >= m.vertices.size()) std::abort();
  uint64_t faces = 0;
  for (const plat::MeshSubset& s : m.subsets) {
    if (s.faceStart != faces || s.material >= m.materials.size()) std::abort();
    faces += s.faceCount;
  }
  if (faces != m.FaceCount()) std::abort();
  return 0;
}
