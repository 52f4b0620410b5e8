/*
 * Drives the model system against a device that records its calls, so transforms, lights,
 * materials and draws can be checked as numbers without a screen. Meshes are built in memory by
 * the kit, loaded through a model, and then rendered or picked; the tests read the outcome from
 * the recorded draws, the light state or the hit records. The device is started and restored
 * before a model can be created, and a model draws only after it is made visible. A second fixture
 * adds a temporary base folder for archives, loose mesh files and textures.
 */
#include "engine/model_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "engine/d3d_mesh.h"
#include "engine/model.h"
#include "engine/texture_table.h"
#include "platform/files.h"
#include "platform/recording_device.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/vlt_writer.h"
#include "tests/kit/xfile_writer.h"

namespace {

struct V {
  float x, y, z;
};

// Points are row vectors: p is multiplied from the left, and the translation sits in row 3. With
// an identity matrix whose m[3][0] is 10, (1, 0, 0) becomes (11, 0, 0). The fourth column is
// ignored, so this suits world, view and facing matrices but not a projection, which needs a
// divide by w.
V Apply(const plat::Matrix& m, V p) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// The registry has room for 32 models, a figure the first test relies on. The device is a member,
// so it is still alive when TearDown destroys the system that was given its address.
class ModelSystemTest : public ::testing::Test {
protected:
  void SetUp() override {
    sys = NQ_CreateModelSystem(32);
    ASSERT_NE(sys, nullptr);
    sys->InitDeviceObjects(&dev);
    sys->RestoreDeviceObjects();
  }
  void TearDown() override { NQ_DestroyModelSystem(sys); }

  // The faces are laid out so that a triangle's z tells its material: z = 0 is the
  // half-transparent one, z = 5 the solid one. The transparent face comes first in the mesh, so
  // drawing in file order would give the wrong sequence and be noticed.
  std::vector<uint8_t> TwoMaterialX() {
    kit::XMesh m;
    m.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 5}, {0, 1, 5}, {1, 0, 5}};
    m.faces = {{0, 1, 2}, {3, 4, 5}};
    m.faceMaterials = {0, 1};
    kit::XMaterial half, solid;
    half.diffuse = {1, 0, 0, 0.5f};
    solid.diffuse = {0, 1, 0, 1};
    m.materials = {half, solid};
    kit::XFrame f;
    f.meshes.push_back(m);
    return kit::XTextBytes({f});
  }

  plat::RecordingDevice dev;
  ModelSystem* sys = nullptr;
};

TEST_F(ModelSystemTest, RegistryHoldsThirtyTwoAndReusesFreedEntries) {
  std::vector<Model*> models;
  for (int i = 0; i < 32; ++i) {
    models.push_back(NQ_ModelCreate());
    ASSERT_NE(models.back(), nullptr) << i;
  }
  // The 33rd model is refused with null, and the refusal must not raise the count.
  EXPECT_EQ(NQ_ModelCreate(), nullptr);
  EXPECT_EQ(sys->m_Count, 32u);
  NQ_ModelDelete(models[5]);
  // Deleting clears the slot in place and the others do not move up. The next create fills that
  // gap, which is the only free slot here.
  EXPECT_EQ(sys->m_ppModels[5], nullptr);
  Model* again = NQ_ModelCreate();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(sys->m_ppModels[5], again);
  // A stranger is not deleted and does not change the count.
  Model stranger(&dev);
  NQ_ModelDelete(&stranger);
  EXPECT_EQ(sys->m_Count, 32u);
}

TEST_F(ModelSystemTest, NoDeviceNoModels) {
  // Teardown runs in the reverse order of SetUp: what depends on the device state goes first, then
  // the rest. From here on creation and the camera calls must fail, not touch a device that is
  // gone.
  sys->InvalidateDeviceObjects();
  sys->DeleteDeviceObjects();
  EXPECT_EQ(NQ_ModelCreate(), nullptr);
  float e[3] = {0, 0, -10}, a[3] = {0, 0, 0}, u[3] = {0, 1, 0};
  EXPECT_EQ(NQ_SetCamera(e, a, u), plat::kFail);
  EXPECT_EQ(NQ_SetCameraFov(45), plat::kFail);
}

TEST_F(ModelSystemTest, DeviceDefaults) {
  // Light 0 after restore: towards (-1, -1, 2), normalised, enabled.
  EXPECT_TRUE(dev.LightOn(0));
  const plat::Light& l = dev.LightAt(0);
  // The length of (-1, -1, 2) is the root of 1 + 1 + 4, so the unit vector is about (-0.408,
  // -0.408, 0.816).
  EXPECT_NEAR(l.direction.x, -1 / std::sqrt(6.0f), 1e-5f);
  EXPECT_NEAR(l.direction.z, 2 / std::sqrt(6.0f), 1e-5f);
  plat::Matrix view, proj;
  dev.GetTransform(plat::Transform::View, &view);
  dev.GetTransform(plat::Transform::Projection, &proj);
  // Eye at z = -100 looking at the origin: the origin is 100 ahead.
  V o = Apply(view, {0, 0, 0});
  EXPECT_NEAR(o.z, 100, 1e-4f);
  // 45 degrees vertical, 4:3, near 1, far 1000.
  EXPECT_NEAR(proj.m[1][1], 1 / std::tan(3.14159265f / 8), 1e-4f);
  // The x scale is the y scale times height over width, 3 / 4.
  EXPECT_NEAR(proj.m[0][0], proj.m[1][1] * 0.75f, 1e-4f);
  // Depth maps near to 0 and far to 1: at z = 1, 1000/999 - 1000/999 = 0; at z = 1000, (1000000 -
  // 1000) / 999 = 1000, which divided by w = 1000 gives 1. The 1 in m[2][3] copies view z into w,
  // as a left-handed projection does.
  EXPECT_NEAR(proj.m[2][2], 1000.0f / 999.0f, 1e-5f);
  EXPECT_NEAR(proj.m[3][2], -1000.0f / 999.0f, 1e-5f);
  EXPECT_FLOAT_EQ(proj.m[2][3], 1);
}

TEST_F(ModelSystemTest, FacingWithEyeStraightAboveUsesTinyOffsets) {
  // The up vector is +z because the view runs along y; an up of (0, 1, 0) would be parallel to it
  // and leave no sideways axis.
  float e[3] = {0, 100, 0}, a[3] = {0, 0, 0}, u[3] = {0, 0, 1};
  EXPECT_EQ(NQ_SetCamera(e, a, u), plat::kOk);
  // dx = dz = 1e-5: yaw pi/2, pitch -atan(-100 / 1e-5) ~ +pi/2, full tilt ~ pi/2.
  const plat::Matrix& yaw = *NQ_GetFacingMatrix(kFacingYaw);
  // A yaw of pi/2 has cosine 0 and sine 1, with the sine negative in m[0][2] and positive in
  // m[2][0] under the row-vector layout.
  EXPECT_NEAR(yaw.m[0][0], 0, 1e-5f);
  EXPECT_NEAR(yaw.m[0][2], -1, 1e-5f);
  EXPECT_NEAR(yaw.m[2][0], 1, 1e-5f);
  const plat::Matrix& pitch = *NQ_GetFacingMatrix(kFacingPitch);
  EXPECT_NEAR(pitch.m[1][1], 0, 1e-5f);
  EXPECT_NEAR(pitch.m[1][2], 1, 1e-5f);
  const plat::Matrix& full = *NQ_GetFacingMatrix(kFacingFull);
  // A horizontal offset of exactly zero would risk a division by zero, and one NaN would spread
  // through the matrix product, so every element is checked.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(full.m[r][c]));
  // The quad's up normal (0, 1, 0) turns to face the eye above it... tilted
  // by ~90 degrees about X first, then yawed.
  V n = Apply(full, {0, 1, 0});
  EXPECT_NEAR(n.y, 0, 1e-4f);
  EXPECT_EQ(NQ_GetFacingMatrix(0), nullptr);
  EXPECT_EQ(NQ_GetFacingMatrix(4), nullptr);
}

TEST_F(ModelSystemTest, YawFacingTurnsTowardsTheEye) {
  // Camera on -x looking along +x: dx > 0, dz = 0 -> yaw pi/2 turns +z to
  // +x; from the other side -pi/2 turns it to -x.
  float e[3] = {-50, 0, 0}, a[3] = {0, 0, 0}, u[3] = {0, 1, 0};
  NQ_SetCamera(e, a, u);
  // Transforming (0, 0, 1) picks out row 2 of the matrix, so z.x is the sine of the yaw: +1 for
  // one side, -1 for the other. A sign slip would turn billboards away from the viewer.
  V z = Apply(*NQ_GetFacingMatrix(kFacingYaw), {0, 0, 1});
  EXPECT_NEAR(z.x, 1, 1e-5f);
  float e2[3] = {50, 0, 0};
  NQ_SetCamera(e2, a, u);
  z = Apply(*NQ_GetFacingMatrix(kFacingYaw), {0, 0, 1});
  EXPECT_NEAR(z.x, -1, 1e-5f);
}

// The sign is dropped before the root is taken, so -8 gives 2, not -2. Callers that need a signed
// root have to restore the sign themselves. Zero must come out exactly, with no tolerance.
TEST(CubeRoot, OfAbsoluteValue) {
  EXPECT_NEAR(CubeRoot(-8), 2, 1e-12);
  EXPECT_NEAR(CubeRoot(27), 3, 1e-12);
  EXPECT_NEAR(CubeRoot(125), 5, 1e-9);
  EXPECT_EQ(CubeRoot(0), 0);
}

TEST_F(ModelSystemTest, RenderSetsScaleRotateTranslateWorldAndOwnLight) {
  Model* m = NQ_ModelCreate();
  ASSERT_NE(m, nullptr);
  std::vector<uint8_t> x = TwoMaterialX();
  ASSERT_EQ(m->LoadMeshMem(x.data(), uint32_t(x.size())), plat::kOk);
  // Not visible yet: nothing drawn, E_FAIL.
  dev.Clear();
  EXPECT_EQ(m->Render(), plat::kFail);
  EXPECT_TRUE(dev.draws.empty());

  m->SetVisible(1);
  m->SetScale(2, 2, 2);
  float rot[3] = {0, 3.14159265f / 2, 0};  // yaw 90 degrees
  float pos[3] = {10, 0, 0};
  m->SetRotation(rot);
  m->SetPosition(pos);
  m->SetLightDiffuse(0.5f, 0.25f, 0, 0);
  m->EnableLight(1);
  ASSERT_EQ(m->Render(), plat::kOk);
  ASSERT_FALSE(dev.draws.empty());
  V p = Apply(dev.draws[0].world, {1, 0, 0});
  // The order is scale, rotate, translate: (1, 0, 0) becomes (2, 0, 0), then (0, 0, -2) after the
  // yaw, then (10, 0, -2). Translating before the turn would swing the offset around too and give
  // z = -12.
  EXPECT_NEAR(p.x, 10, 1e-4f);
  EXPECT_NEAR(p.z, -2, 1e-4f);
  // The model's own light goes into slot 0 during Render, replacing the default that the restore
  // put there.
  EXPECT_FLOAT_EQ(dev.LightAt(0).diffuse.r, 0.5f);
  EXPECT_TRUE(dev.LightOn(0));
  // The stored override matrix is not used until the owner enables it.
  plat::Matrix id = plat::Matrix::Identity();
  m->SetRotationMatrix(&id);
  dev.Clear();
  m->Render();
  EXPECT_NEAR(Apply(dev.draws[0].world, {1, 0, 0}).z, -2, 1e-4f);
  m->m_bUseRotMatrix = 1;
  dev.Clear();
  m->Render();
  // With the identity override there is no turn, so the point is 1 * 2 + 10 = 12 along x. Scale
  // and position still apply; the override replaces the angles alone.
  EXPECT_NEAR(Apply(dev.draws[0].world, {1, 0, 0}).x, 12, 1e-4f);
}

TEST_F(ModelSystemTest, OpaqueSubsetsFirstThenAlphaSubsets) {
  Model* m = NQ_ModelCreate();
  std::vector<uint8_t> x = TwoMaterialX();
  ASSERT_EQ(m->LoadMeshMem(x.data(), uint32_t(x.size())), plat::kOk);
  m->SetVisible(1);
  // Reads the z of the first vertex: x and y take the first 8 bytes. The recorded vertices are
  // untransformed, so this is the z written in the mesh. memcpy avoids reading a float through a
  // byte pointer.
  auto drawnZ = [&](const plat::RecordingDevice::DrawCall& d) {
    float z;
    std::memcpy(&z, d.vertices.data() + 8, 4);
    return z;
  };
  dev.Clear();
  m->Render();
  ASSERT_EQ(dev.draws.size(), 2u);
  EXPECT_FLOAT_EQ(drawnZ(dev.draws[0]), 5);  // alpha 1.0: opaque pass
  EXPECT_FLOAT_EQ(drawnZ(dev.draws[1]), 0);  // alpha 0.5: alpha pass
  EXPECT_EQ(dev.draws[0].fvf, plat::kFvfXyz | plat::kFvfNormal);
  // Three floats of position and three of normal are 24 bytes; this mesh has no texture
  // coordinates.
  EXPECT_EQ(dev.draws[0].stride, 24u);
  // The alpha pass leaves blending as it found it.
  EXPECT_EQ(dev.CountPrefix("SetRenderState"), 0u);
  // Material ambient follows diffuse.
  EXPECT_FLOAT_EQ(dev.CurrentMaterial().ambient.r, 1);
  // The transparent subset is drawn last, so its material is the one left on the device: red 1 and
  // alpha 0.5.
  EXPECT_FLOAT_EQ(dev.CurrentMaterial().ambient.a, 0.5f);

  dev.Clear();
  // The two flags select the passes separately, opaque first and alpha second, so a caller can
  // draw all solid geometry of a scene before the transparent parts.
  m->m_pMesh->Render(&dev, true, false);
  ASSERT_EQ(dev.draws.size(), 1u);
  EXPECT_FLOAT_EQ(drawnZ(dev.draws[0]), 5);
  dev.Clear();
  m->m_pMesh->Render(&dev, false, true);
  ASSERT_EQ(dev.draws.size(), 1u);
  EXPECT_FLOAT_EQ(drawnZ(dev.draws[0]), 0);
}

TEST_F(ModelSystemTest, DeviceResetDropsAndRemakesTheDeviceMesh) {
  Model* m = NQ_ModelCreate();
  std::vector<uint8_t> x = TwoMaterialX();
  ASSERT_EQ(m->LoadMeshMem(x.data(), uint32_t(x.size())), plat::kOk);
  m->SetVisible(1);
  sys->InvalidateDeviceObjects();
  dev.Clear();
  m->Render();
  EXPECT_TRUE(dev.draws.empty());
  // Nothing is loaded again between the two calls: the restore has to rebuild the device mesh from
  // what the model kept through the reset.
  sys->RestoreDeviceObjects();
  dev.Clear();
  m->Render();
  EXPECT_EQ(dev.draws.size(), 2u);
}

TEST_F(ModelSystemTest, LoadFailuresLeaveNoMesh) {
  Model* m = NQ_ModelCreate();
  // The header is well formed but the mesh block breaks off, so the parser has to fail inside the
  // data, not at the signature.
  const char junk[] = "xof 0303txt 0032\nMesh {";
  EXPECT_EQ(m->LoadMeshMem(junk, sizeof junk), plat::kFail);
  EXPECT_EQ(m->LoadMeshMem(nullptr, 0), plat::kFail);
  EXPECT_EQ(m->LoadMesh("data\\no\\such.x"), plat::kFail);
  EXPECT_EQ(m->LoadMeshVLT("00.x", "data\\missing.vlt"), plat::kFail);
  m->SetVisible(1);
  dev.Clear();
  m->Render();
  EXPECT_TRUE(dev.draws.empty());
  // Starts at 7 so that the 0 below proves Pick writes the count even when it fails. Callers may
  // loop over n without checking the result first.
  uint32_t n = 7;
  EXPECT_EQ(m->Pick(0, 1, 0, 0, -1, 0, nullptr, 1, &n), plat::kFail);
  EXPECT_EQ(n, 0u);
}

// Six quads stacked at heights 0..5, every other one wound the other way.
std::vector<uint8_t> StackedQuads() {
  kit::XMesh all;
  for (int i = 0; i < 6; ++i) {
    kit::XMesh q = kit::XQuadUp(1, float(i));
    // Reversing the indices flips the winding, so a picker that skipped back faces would miss
    // heights 1, 3 and 5.
    if (i % 2) std::reverse(q.faces[0].begin(), q.faces[0].end());
    kit::XAppend(all, q);
  }
  kit::XFrame f;
  f.meshes.push_back(all);
  return kit::XTextBytes({f});
}

TEST_F(ModelSystemTest, PickNearestAndCappedHitsOnBothWindings) {
  Model* m = NQ_ModelCreate();
  std::vector<uint8_t> x = StackedQuads();
  ASSERT_EQ(m->LoadMeshMem(x.data(), uint32_t(x.size())), plat::kOk);
  // The model's placement does not apply to picking.
  float pos[3] = {100, 100, 100};
  m->SetPosition(pos);
  ModelPickHit hits[8];
  std::memset(hits, 0xEE, sizeof hits);
  uint32_t n = 0;
  // A capacity of 1 asks for the nearest hit; a larger one collects hits in face order until the
  // buffer is full. The ray starts at y = 10, so the quad at height 5 is 5 away.
  ASSERT_EQ(m->Pick(0.3f, 10, 0.1f, 0, -1, 0, hits, 1, &n), plat::kOk);
  ASSERT_EQ(n, 1u);
  EXPECT_NEAR(hits[0].dist, 5, 1e-4f);  // the top quad
  // Each quad gives two triangles, so the top one owns faces 10 and 11.
  EXPECT_GE(hits[0].face, 10u);
  // Only the first 16 bytes of a record are written.
  uint32_t untouched;
  std::memcpy(&untouched, &hits[0].unused[0], 4);
  EXPECT_EQ(untouched, 0xEEEEEEEEu);

  ASSERT_EQ(m->Pick(0.3f, 10, 0.1f, 0, -1, 0, hits, 4, &n), plat::kOk);
  EXPECT_EQ(n, 4u);
  // In face order: the bottom quads first.
  EXPECT_NEAR(hits[0].dist, 10, 1e-4f);
  // The fourth hit is the quad at height 3, 10 - 3 = 7 away. The two nearest quads are left out,
  // so a caller with a small buffer must not take the result for the closest hits.
  EXPECT_NEAR(hits[3].dist, 7, 1e-4f);
  ASSERT_EQ(m->Pick(0.3f, 10, 0.1f, 0, -1, 0, hits, 8, &n), plat::kOk);
  // The ray passes at (0.3, 0.1), off both diagonals, so it meets one triangle of each quad. On a
  // diagonal a quad could count twice.
  EXPECT_EQ(n, 6u);
  // Pointing away: nothing.
  ASSERT_EQ(m->Pick(0.3f, 10, 0.1f, 0, 1, 0, hits, 1, &n), plat::kOk);
  // A miss is a success with no hits, unlike a pick without a mesh, which fails.
  EXPECT_EQ(n, 0u);
  // Barycentrics reproduce the hit point.
  ASSERT_EQ(m->Pick(0.3f, 10, 0.1f, 0, -1, 0, hits, 1, &n), plat::kOk);
  const plat::MeshData* md = m->m_pMesh->SysMemMesh();
  // The face number counts triangles, so its three indices start at face * 3. The hit is a + u(b -
  // a) + v(c - a): u weighs the second corner, v the third, and the first gets the rest.
  const uint32_t* ix = &md->indices[hits[0].face * 3];
  const plat::Vec3 &a = md->vertices[ix[0]].pos, &b = md->vertices[ix[1]].pos, &c = md->vertices[ix[2]].pos;
  float u = hits[0].u, v = hits[0].v;
  EXPECT_NEAR(a.x + u * (b.x - a.x) + v * (c.x - a.x), 0.3f, 1e-4f);
  EXPECT_NEAR(a.z + u * (b.z - a.z) + v * (c.z - a.z), 0.1f, 1e-4f);
}

class ModelFilesTest : public ModelSystemTest {
protected:
  void SetUp() override {
    ModelSystemTest::SetUp();
    // The process id keeps test programs running side by side out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("model_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Data" / "Tex");
    plat::SetBaseFolder(dir.string());
  }
  void TearDown() override {
    // The base folder is shared by the whole process, so it is reset before the directory it
    // points to is deleted.
    plat::SetBaseFolder("");
    std::filesystem::remove_all(dir);
    ModelSystemTest::TearDown();
  }
  std::filesystem::path dir;
};

TEST_F(ModelFilesTest, MeshFromArchiveMemberAndFile) {
  kit::XFrame f;
  f.meshes.push_back(kit::XBox(1, 1, 1));
  kit::VltWriter vlt;
  vlt.Add("03.x", kit::XBinary({f}));
  ASSERT_TRUE(vlt.WriteTo((dir / "Data" / "test.vlt").string()));
  Model* m = NQ_ModelCreate();
  // Both the archive name and the member name differ in case from what was written, and must still
  // be found.
  EXPECT_EQ(m->LoadMeshVLT("03.X", "data\\TEST.vlt"), plat::kOk);
  EXPECT_EQ(m->m_pMesh->SysMemMesh()->FaceCount(), 12u);
  EXPECT_EQ(m->LoadMeshVLT("04.x", "data\\test.vlt"), plat::kFail);
  std::string text = kit::XText({f});
  ASSERT_TRUE(plat::WriteFileAtomic("data\\Base.x", text.data(), text.size()));
  Model* m2 = NQ_ModelCreate();
  EXPECT_EQ(m2->LoadMesh("DATA\\base.X"), plat::kOk);
  m2->SetVisible(1);
  dev.Clear();
  m2->Render();
  // 12 triangles with texture coordinates: XYZ | NORMAL | TEX1.
  ASSERT_EQ(dev.draws.size(), 1u);
  EXPECT_EQ(dev.draws[0].primCount, 12u);
  // The 24 bytes of position and normal plus two texture floats make 32.
  EXPECT_EQ(dev.draws[0].stride, 32u);
}

TEST_F(ModelFilesTest, TextureNamesResolveAsLooseFilesWithoutCase) {
  // One byte is enough content: resolving a name looks for a file and does not decode it.
  ASSERT_TRUE(plat::WriteFileAtomic("data\\tex\\Ship.png", "x", 1));
  ASSERT_TRUE(plat::WriteFileAtomic("Hull.png", "x", 1));
  // The result keeps the caller's spelling, not the one on disk, so two spellings of one file give
  // different strings.
  EXPECT_EQ(ResolveMeshTexturePath("DATA\\TEX\\ship.PNG"), "DATA\\TEX\\ship.PNG");
  // Not under that path: the bare name in the installation folder.
  EXPECT_EQ(ResolveMeshTexturePath("C:\\work\\art\\hull.png"), "hull.png");
  EXPECT_EQ(ResolveMeshTexturePath("art/hull.png"), "hull.png");
  EXPECT_EQ(ResolveMeshTexturePath("missing.png"), "");
  EXPECT_EQ(ResolveMeshTexturePath(""), "");
  // A folder by that name exists, but only a file counts as found.
  EXPECT_EQ(ResolveMeshTexturePath("data\\tex"), "");
}

TEST_F(ModelFilesTest, MeshTexturesComeFromLooseFilesAndGoWithTheMesh) {
  ASSERT_TRUE(NQ_CreateTextureTable(64));
  NQ_SetTextureDevice(&dev);
  std::vector<uint8_t> png = kit::SolidPng(4, 4, 0xFF00FF00);
  ASSERT_TRUE(plat::WriteFileAtomic("data\\tex\\Hull.png", png.data(), png.size()));
  kit::XMesh box = kit::XBox(1, 1, 1);
  kit::XMaterial skin, bare;
  skin.texture = "C:\\art\\HULL.PNG";  // neither that path nor a top-level hull.png
  bare.texture = "data\\TEX\\hull.png";
  box.materials = {skin, bare};
  // The first two faces take the skin and the rest the bare material, so both subsets hold
  // triangles and each yields a draw.
  for (size_t i = 0; i < box.faceMaterials.size(); ++i) box.faceMaterials[i] = i < 2 ? 0 : 1;
  kit::XFrame f;
  f.meshes.push_back(box);
  std::vector<uint8_t> x = kit::XTextBytes({f});
  uint32_t before = NQ_GetTextureCount();
  Model* m = NQ_ModelCreate();
  ASSERT_EQ(m->LoadMeshMem(x.data(), uint32_t(x.size())), plat::kOk);
  ASSERT_EQ(m->m_pMesh->m_pTextures.size(), 2u);
  EXPECT_EQ(m->m_pMesh->m_pTextures[0], nullptr);  // missing: drawn untextured
  ASSERT_NE(m->m_pMesh->m_pTextures[1], nullptr);
  // Only the texture that was found takes a table entry. The count is compared with an earlier
  // reading because the table is shared beyond this mesh.
  EXPECT_EQ(NQ_GetTextureCount(), before + 1);
  m->SetVisible(1);
  dev.Clear();
  m->Render();
  ASSERT_EQ(dev.draws.size(), 2u);
  EXPECT_EQ(dev.draws[0].texture[0], nullptr);
  EXPECT_EQ(dev.draws[1].texture[0], m->m_pMesh->m_pTextures[1]);
  NQ_ModelDelete(m);
  EXPECT_EQ(NQ_GetTextureCount(), before);
  // The table outlives this test but the device does not, so its pointer is cleared here.
  NQ_SetTextureDevice(nullptr);
}

}  // namespace
