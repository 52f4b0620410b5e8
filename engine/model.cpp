/*
 * Holds one mesh with its placement, material and light, draws it and tests rays against it. The
 * loaders take a path, an archive member or a memory block, and follow a successful create with
 * RestoreDeviceObjects. Setters just store values; Render combines them and sends them to the
 * device right before drawing. Pick reads the mesh's system-memory copy and does not apply the
 * placement. A new model is invisible until SetVisible is called.
 */
#include "engine/model.h"

#include <cmath>
#include <new>

#include "engine/vlt.h"
#include "engine/d3d_mesh.h"
#include "engine/model_math.h"
#include "engine/nq_diag.h"

Model::Model(plat::Device* device) : m_pDevice(device), m_pMesh(new D3DMesh("CD3DFile_Mesh")) {
  m_Material.diffuse = m_Material.ambient = {1, 1, 1, 1};
  m_Light.type = plat::LightType::Directional;
  m_Light.diffuse = {1, 1, 1, 0};
  // Brings (0, -1, 1), of length sqrt(2), to unit length: about (0, -0.707, 0.707).
  float inv = 1.0f / std::sqrt(2.0f);
  m_Light.direction = {0, -inv, inv};
  m_Light.position = {0, -1, 1};
  m_Light.range = 1000;
}

// The model owns its mesh and releases the device objects before destroying the mesh data.
Model::~Model() {
  if (m_pMesh) {
    m_pMesh->InvalidateDeviceObjects();
    m_pMesh->Destroy();
    delete m_pMesh;
  }
}

plat::HResult Model::LoadMesh(const char* path) {
  if (!m_pMesh || plat::Failed(m_pMesh->Create(m_pDevice, path))) {
    NQ_Trace("Load Mesh %s Failed", path ? path : "");
    return plat::kFail;
  }
  m_pMesh->RestoreDeviceObjects(m_pDevice);
  NQ_Trace("Load Mesh %s Success", path);
  return plat::kOk;
}

plat::HResult Model::LoadMeshVLT(const char* member, const char* archive) {
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  VltHandle* h = (member && archive) ? VLT_Load(archive, member, &size, &bytes, nullptr) : nullptr;
  // A handle can come back with no usable bytes, and it still has to be freed on this path.
  if (!h || size == 0 || !bytes) {
    if (h) VLT_Free(h);
    NQ_Trace("Load Mesh(VLT) [%s:%s] Failed", member ? member : "", archive ? archive : "");
    return plat::kFail;
  }
  plat::HResult hr = m_pMesh ? m_pMesh->CreateFromMemory(m_pDevice, bytes, size) : plat::kFail;
  // The mesh is built from the archive's bytes before they are freed, and the result is tested
  // afterwards so that both outcomes free the handle.
  VLT_Free(h);
  if (plat::Failed(hr)) {
    NQ_Trace("Load Mesh %s Failed[Err;%x]\n", member, hr);
    if (hr == plat::kOutOfMemory) NQ_Trace("E_OUTOFMEMORY\n");
    return plat::kFail;
  }
  m_pMesh->RestoreDeviceObjects(m_pDevice);
  NQ_Trace("Load Mesh(Mem)  [%s] Success", member);
  return plat::kOk;
}

// The data stays the caller's; nothing here frees it.
plat::HResult Model::LoadMeshMem(const void* data, uint32_t size) {
  if (!m_pMesh || plat::Failed(m_pMesh->CreateFromMemory(m_pDevice, data, size))) {
    NQ_Trace("Load Mesh(Mem) Failed\n");
    return plat::kFail;
  }
  m_pMesh->RestoreDeviceObjects(m_pDevice);
  NQ_Trace("Load Mesh(Mem) Success\n");
  return plat::kOk;
}

plat::HResult Model::SetVisible(uint32_t flag) {
  m_bVisible = flag;
  return plat::kOk;
}

plat::HResult Model::SetPosition(const float* p) {
  if (!p) return plat::kFail;
  for (int i = 0; i < 3; ++i) m_Pos[i] = p[i];
  return plat::kOk;
}

// Angles are in radians and count only while m_bUseRotMatrix is zero.
plat::HResult Model::SetRotation(const float* r) {
  if (!r) return plat::kFail;
  for (int i = 0; i < 3; ++i) m_Rot[i] = r[i];
  return plat::kOk;
}

plat::HResult Model::SetRotationMatrix(const plat::Matrix* m) {
  if (!m) return plat::kFail;
  m_RotMatrix = *m;
  return plat::kOk;
}

plat::HResult Model::SetScaleVec(const float* s) {
  if (!s) return plat::kFail;
  for (int i = 0; i < 3; ++i) m_Scale[i] = s[i];
  return plat::kOk;
}

plat::HResult Model::SetScale(float x, float y, float z) {
  m_Scale[0] = x, m_Scale[1] = y, m_Scale[2] = z;
  return plat::kOk;
}

plat::HResult Model::SetMaterialDiffuse(float r, float g, float b, float a) {
  m_Material.diffuse = {r, g, b, a};
  return plat::kOk;
}
plat::HResult Model::SetMaterialAmbient(float r, float g, float b, float a) {
  m_Material.ambient = {r, g, b, a};
  return plat::kOk;
}
plat::HResult Model::EnableMaterial(uint32_t flag) {
  m_bMaterial = flag;
  return plat::kOk;
}
plat::HResult Model::SetLightDiffuse(float r, float g, float b, float a) {
  m_Light.diffuse = {r, g, b, a};
  return plat::kOk;
}
plat::HResult Model::SetLightAmbient(float r, float g, float b, float a) {
  m_Light.ambient = {r, g, b, a};
  return plat::kOk;
}
plat::HResult Model::EnableLight(uint32_t flag) {
  m_bLight = flag;
  return plat::kOk;
}

plat::Matrix Model::WorldMatrix() const {
  // YawPitchRoll takes yaw first, while m_Rot stores pitch first, hence the index order 1, 0, 2.
  plat::Matrix rot = m_bUseRotMatrix ? m_RotMatrix : mm::YawPitchRoll(m_Rot[1], m_Rot[0], m_Rot[2]);
  // Scaling comes first so that it acts along the mesh's own axes and leaves the position
  // unscaled.
  return mm::Mul(mm::Mul(mm::Scaling(m_Scale[0], m_Scale[1], m_Scale[2]), rot),
                 mm::Translation(m_Pos[0], m_Pos[1], m_Pos[2]));
}

// A hidden model answers kFail, just as one without a device does, so that result need not mean a
// drawing error. A model without a mesh still sets its state and answers kOk.
plat::HResult Model::Render() {
  if (!m_pDevice || !m_bVisible) return plat::kFail;
  m_pDevice->SetTransform(plat::Transform::World, WorldMatrix());
  // With the flag clear, the device keeps the material that was set last.
  if (m_bMaterial) m_pDevice->SetMaterial(m_Material);
  if (m_bLight) {
    // Light 0 is shared with ModelSystem and is not switched off after drawing, so later models
    // without a light of their own are drawn under this one.
    m_pDevice->SetLight(0, m_Light);
    m_pDevice->LightEnable(0, true);
  }
  if (m_pMesh) m_pMesh->Render(m_pDevice, true, true);
  return plat::kOk;
}

namespace {

// Ray against one triangle, both windings. Hit point = a + u (b - a) + v (c - a).
bool RayTriangle(const mm::V3& o, const mm::V3& d, const plat::Vec3& pa, const plat::Vec3& pb, const plat::Vec3& pc,
                 float* t, float* u, float* v) {
  // This is the Möller-Trumbore test: it solves for t, u and v directly, without computing the
  // plane first.
  mm::V3 a{pa.x, pa.y, pa.z}, b{pb.x, pb.y, pb.z}, c{pc.x, pc.y, pc.z};
  mm::V3 e1 = mm::Sub(b, a), e2 = mm::Sub(c, a);
  mm::V3 p = mm::Cross(d, e2);
  float det = mm::Dot(e1, p);
  // A determinant near zero means the ray runs parallel to the triangle or the triangle has no
  // area. Taking the absolute value is what admits both windings.
  if (std::fabs(det) < 1e-12f) return false;
  float inv = 1.0f / det;
  mm::V3 s = mm::Sub(o, a);
  float uu = mm::Dot(s, p) * inv;
  if (uu < 0 || uu > 1) return false;
  mm::V3 q = mm::Cross(s, e1);
  float vv = mm::Dot(d, q) * inv;
  // u and v must be non-negative and sum to at most 1; u = 0.7 with v = 0.5 lies beyond the edge
  // from b to c.
  if (vv < 0 || uu + vv > 1) return false;
  // t counts lengths of d, so it is a true distance only for a unit direction: with d of length 2,
  // a hit 10 units away gives 5. Hits behind the origin are dropped.
  float tt = mm::Dot(e2, q) * inv;
  if (tt < 0) return false;
  *t = tt, *u = uu, *v = vv;
  return true;
}

void PutHit(ModelPickHit* hits, uint32_t i, uint32_t face, float u, float v, float t) {
  // A null array lets the caller ask for the count alone.
  if (!hits) return;
  hits[i].face = face;
  hits[i].u = u;
  hits[i].v = v;
  hits[i].dist = t;
}

}  // namespace

// The ray must be given in the mesh's own coordinates. count is required, and a non-null hits
// needs room for mode records. A miss is still kOk with a count of 0, as is mode 0.
plat::HResult Model::Pick(float ox, float oy, float oz, float dx, float dy, float dz, ModelPickHit* hits,
                          uint32_t mode, uint32_t* count) {
  if (count) *count = 0;
  const plat::MeshData* md = m_pMesh ? m_pMesh->SysMemMesh() : nullptr;
  if (!md || !count) return plat::kFail;
  mm::V3 o{ox, oy, oz}, d{dx, dy, dz};
  uint32_t faces = md->FaceCount();
  if (mode == 1) {
    bool any = false;
    float bt = 0, bu = 0, bv = 0;
    uint32_t bf = 0;
    for (uint32_t f = 0; f < faces; ++f) {
      float t, u, v;
      const uint32_t* ix = &md->indices[size_t(f) * 3];
      // The first hit is accepted whatever its distance, since bt has no meaning yet; on equal
      // distances the lower face number stays.
      if (RayTriangle(o, d, md->vertices[ix[0]].pos, md->vertices[ix[1]].pos, md->vertices[ix[2]].pos, &t, &u, &v) &&
          (!any || t < bt)) {
        any = true;
        bt = t, bu = u, bv = v, bf = f;
      }
    }
    if (any) {
      *count = 1;
      PutHit(hits, 0, bf, bu, bv, bt);
    }
    return plat::kOk;
  }
  uint32_t n = 0;
  // Hits are stored in face order and the search stops once mode are found, so the ones kept need
  // not be the nearest.
  for (uint32_t f = 0; f < faces && n < mode; ++f) {
    float t, u, v;
    const uint32_t* ix = &md->indices[size_t(f) * 3];
    if (RayTriangle(o, d, md->vertices[ix[0]].pos, md->vertices[ix[1]].pos, md->vertices[ix[2]].pos, &t, &u, &v))
      PutHit(hits, n++, f, u, v, t);
  }
  *count = n;
  return plat::kOk;
}
