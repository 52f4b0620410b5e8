/*
 * Turns small scenes built with the kit into X files in memory, as text, binary and compressed
 * bytes, and checks the mesh that the loader makes of them. In most tests a frame goes through a
 * kit writer, LoadXMeshMemory fills a MeshData, and corners are read through its index list. The
 * text form is the reference with which the small binary and compressed files are compared.
 * Damaged input is tried at two levels: some cases must already be refused by PrepareXFile, and
 * the whole list must fail in LoadXMeshMemory and leave no vertices. The tests share no state.
 */
#include "platform/mesh_loader.h"

#include "platform/mesh_loader_check.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/kit/xfile_writer.h"

namespace {

using plat::MeshData;

// One triangle per material: material 0 opaque, 1 half transparent and
// textured; faces listed out of material order.
kit::XFrame TwoMaterialFrame() {
  kit::XMesh m;
  m.name = "Two";
  // The two triangles differ only in z, 0 or 5, so one position tells which face a corner came
  // from.
  m.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 5}, {0, 1, 5}, {1, 0, 5}};
  m.faces = {{3, 4, 5}, {0, 1, 2}};
  // Vertex 3 has unequal coordinates, so a flipped v would show: 1 - 0.75 reads 0.25 instead of
  // 0.75.
  m.uvs = {{0, 0}, {0, 1}, {1, 0}, {0.25f, 0.75f}, {0, 1}, {1, 0}};
  // Entry i is the material of face i: the z = 5 face, listed first, takes material 1. A loader
  // that kept the file's face order would put it into subset 0.
  m.faceMaterials = {1, 0};
  kit::XMaterial opaque;
  opaque.diffuse = {1, 0, 0, 1};
  opaque.power = 8;
  opaque.specular = {0.5f, 0.5f, 0.5f};
  kit::XMaterial glass;
  glass.diffuse = {0, 0, 1, 0.5f};
  glass.emissive = {0.25f, 0, 0};
  glass.texture = "Glass.PNG";
  m.materials = {opaque, glass};
  kit::XFrame f;
  f.meshes.push_back(m);
  return f;
}

// The tolerance is absolute; at the coordinates used here, up to about 11, float rounding stays
// well below it.
void ExpectVec(const plat::Vec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST(MeshLoader, TextFileKeepsCoordinatesWindingAndMaterialOrder) {
  std::vector<uint8_t> x = kit::XTextBytes({TwoMaterialFrame()});
  MeshData m;
  std::string err;
  ASSERT_TRUE(plat::LoadXMeshMemory(x.data(), x.size(), m, &err)) << err;
  // These sizes are asserted because the checks below index up to subsets[1], materials[1] and
  // indices[3].
  ASSERT_EQ(m.materials.size(), 2u);
  ASSERT_EQ(m.subsets.size(), 2u);
  ASSERT_EQ(m.FaceCount(), 2u);
  // Subset 0 holds the material-0 face (the file's second), subset 1 the other.
  EXPECT_EQ(m.subsets[0].material, 0u);
  EXPECT_EQ(m.subsets[0].faceStart, 0u);
  EXPECT_EQ(m.subsets[0].faceCount, 1u);
  EXPECT_EQ(m.subsets[1].material, 1u);
  // faceStart counts faces, not indices: subset 1 starts at face 1, which is indices[3].
  EXPECT_EQ(m.subsets[1].faceStart, 1u);
  // Positions unmirrored and corners in the file's (clockwise) order.
  ExpectVec(m.vertices[m.indices[0]].pos, 0, 0, 0);
  ExpectVec(m.vertices[m.indices[1]].pos, 0, 1, 0);
  ExpectVec(m.vertices[m.indices[2]].pos, 1, 0, 0);
  ExpectVec(m.vertices[m.indices[3]].pos, 0, 0, 5);
  // Texture coordinates as written.
  EXPECT_NEAR(m.vertices[m.indices[3]].u, 0.25f, 1e-5f);
  EXPECT_NEAR(m.vertices[m.indices[3]].v, 0.75f, 1e-5f);
  EXPECT_TRUE(m.hasUV);
  // Generated normals point to the front of a clockwise face: -z here.
  EXPECT_FALSE(m.fileHadNormals);
  // Edges (0,1,0) and (1,0,0), taken in index order, have the cross product (0,0,-1).
  ExpectVec(m.vertices[m.indices[0]].normal, 0, 0, -1);
  // Materials.
  EXPECT_FLOAT_EQ(m.materials[0].diffuse.r, 1);
  EXPECT_FLOAT_EQ(m.materials[0].diffuse.a, 1);
  EXPECT_FLOAT_EQ(m.materials[0].power, 8);
  EXPECT_FLOAT_EQ(m.materials[0].specular.g, 0.5f);
  EXPECT_TRUE(m.materials[0].textureFile.empty());
  EXPECT_FLOAT_EQ(m.materials[1].diffuse.a, 0.5f);
  EXPECT_FLOAT_EQ(m.materials[1].emissive.r, 0.25f);
  EXPECT_EQ(m.materials[1].textureFile, "Glass.PNG");
}

TEST(MeshLoader, FrameTransformsAreAppliedAndQuadsFanned) {
  kit::XFrame root;
  root.matrix[12] = 10;  // translate x by 10
  kit::XFrame child;
  child.name = "Child";
  child.matrix[13] = 3;  // and y by 3 more
  child.meshes.push_back(kit::XQuadUp(1, 0));
  root.children.push_back(child);
  std::vector<uint8_t> x = kit::XTextBytes({root});
  MeshData m;
  ASSERT_TRUE(plat::LoadXMeshMemory(x.data(), x.size(), m));
  ASSERT_EQ(m.FaceCount(), 2u);
  EXPECT_TRUE(m.fileHadNormals);
  for (uint32_t i : m.indices) {
    // The quad's corners lie at x = -1 and 1, so they must arrive at 9 and 11. With the root's
    // matrix left out the difference would be 9 or 11 instead of 1.
    EXPECT_NEAR(std::fabs(m.vertices[i].pos.x - 10), 1, 1e-5f);
    EXPECT_NEAR(m.vertices[i].pos.y, 3, 1e-5f);
    // Translation must not reach the normals: moved like a point, (0,1,0) would become (10,4,0).
    ExpectVec(m.vertices[i].normal, 0, 1, 0);
  }
  // Fan (0,1,2), (0,2,3) of the written corners.
  EXPECT_EQ(m.indices[0], m.indices[3]);
  // Corner 2 sits in slots 2 and 4 of 0,1,2,0,2,3. Equal indices also mean that the triangles
  // share the vertex instead of each holding a copy.
  EXPECT_EQ(m.indices[2], m.indices[4]);
}

TEST(MeshLoader, BinaryFileGivesTheSameMesh) {
  std::vector<uint8_t> text = kit::XTextBytes({TwoMaterialFrame()});
  std::vector<uint8_t> bin = kit::XBinary({TwoMaterialFrame()});
  MeshData a, b;
  std::string err;
  ASSERT_TRUE(plat::LoadXMeshMemory(text.data(), text.size(), a));
  ASSERT_TRUE(plat::LoadXMeshMemory(bin.data(), bin.size(), b, &err)) << err;
  // The loop runs to a's length and indexes b with it, so the lengths must match first. Corners
  // are compared through the indices, which leaves each load free to number its vertices
  // differently.
  ASSERT_EQ(a.indices.size(), b.indices.size());
  ASSERT_EQ(a.subsets.size(), b.subsets.size());
  for (size_t i = 0; i < a.indices.size(); ++i) {
    const plat::MeshVertex& va = a.vertices[a.indices[i]];
    const plat::MeshVertex& vb = b.vertices[b.indices[i]];
    ExpectVec(vb.pos, va.pos.x, va.pos.y, va.pos.z);
    EXPECT_NEAR(va.u, vb.u, 1e-5f);
    EXPECT_NEAR(va.v, vb.v, 1e-5f);
  }
  EXPECT_EQ(b.materials[1].textureFile, "Glass.PNG");
  EXPECT_FLOAT_EQ(b.materials[1].diffuse.a, 0.5f);
}

TEST(MeshLoader, CompressedFilesGiveTheSameMesh) {
  std::vector<uint8_t> text = kit::XTextBytes({TwoMaterialFrame()});
  MeshData a;
  ASSERT_TRUE(plat::LoadXMeshMemory(text.data(), text.size(), a));
  for (bool binary : {true, false}) {
    std::vector<uint8_t> z = kit::XCompressed({TwoMaterialFrame()}, binary);
    MeshData b;
    std::string err;
    ASSERT_TRUE(plat::LoadXMeshMemory(z.data(), z.size(), b, &err)) << binary << " " << err;
    ASSERT_EQ(a.indices.size(), b.indices.size());
    for (size_t i = 0; i < a.indices.size(); ++i)
      ExpectVec(b.vertices[b.indices[i]].pos, a.vertices[a.indices[i]].pos.x, a.vertices[a.indices[i]].pos.y,
                a.vertices[a.indices[i]].pos.z);
    EXPECT_EQ(b.materials[1].textureFile, "Glass.PNG");
  }
  // Bodies over 32 KB span several blocks, each deflated on the last one's dictionary.
  kit::XFrame big;
  big.meshes.push_back(kit::XSphere(1, 64, 48));
  std::vector<uint8_t> plain = kit::XBinary({big}), z = kit::XCompressed({big}, true);
  // Guards the test's own premise: over 98304 bytes cannot fit in two 32 KB blocks, so a later
  // block depends on a dictionary that was itself unpacked with one.
  ASSERT_GT(plain.size(), 3u * 32768u);
  MeshData p, q;
  ASSERT_TRUE(plat::LoadXMeshMemory(plain.data(), plain.size(), p));
  ASSERT_TRUE(plat::LoadXMeshMemory(z.data(), z.size(), q));
  EXPECT_EQ(p.FaceCount(), q.FaceCount());
  EXPECT_EQ(p.vertices.size(), q.vertices.size());
}

TEST(MeshLoader, DamagedFilesFailCleanly) {
  std::string good = kit::XText({TwoMaterialFrame()});
  std::vector<std::string> cases = {
      "",
      "xof 0303txt 0032\n",
      "xof 0303zzz 0032\nFrame {}",
      good.substr(0, good.size() / 2),
      good.substr(0, good.find("MeshMaterialList")),
      "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;1;1;, 2;2;2;; 1; 3; 0,1,9;; }\n",
      "xof 0303txt 0032\nMesh { 99999999; 0;0;0;; }\n",
  };
  // Indices the importer would follow out of its arrays.
  const std::string tri = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3; 0,1,2;;\n";
  // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
  cases.push_back("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;1;1;, 2;2;2;; 1; 3; 0,1,3;; }\n");
  cases.push_back(tri + " MeshNormals { 1; 0;0;-1;; 1; 3; 0,0,7;; } }\n");
  // Here the indices are good but the counts disagree: two normal faces for a mesh of one face.
  cases.push_back(tri + " MeshNormals { 1; 0;0;-1;; 2; 3; 0,0,0;, 3; 0,0,0;; } }\n");
  cases.push_back(tri + " SkinWeights { \"Bone\"; 2; 0, 5; 1.0, 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n");
  cases.push_back(tri + " MeshVertexColors { 1; 3; 1;0;0;1;; } }\n");
  // The count fits in 32 unsigned bits but would be negative as a signed number, and only one face
  // follows it.
  cases.push_back("xof 0303txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 4000000000; 3; 0,1,2;; }\n");
  cases.push_back(tri + " MeshMaterialList { 2; 1; 0;; } }\n");  // faces name materials that are not there
  // A control byte does not split a name for the importer: no Material here.
  cases.push_back(tri + " MeshMaterialList { 1; 1; 0;; Material\x01M { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; "
                        "0.0;0.0;0.0;; } } }\n");
  // These never reach the importer.
  for (size_t i = cases.size() - 9; i < cases.size(); ++i) {
    // The window of nine is the 99999999-vertex mesh that ends the initial list plus the eight
    // cases pushed after it. Adding a case above means changing the 9.
    std::vector<uint8_t> plain;
    EXPECT_FALSE(plat::PrepareXFile(reinterpret_cast<const uint8_t*>(cases[i].data()), cases[i].size(), plain,
                                    nullptr))
        << cases[i];
  }
  std::vector<uint8_t> bin = kit::XBinary({TwoMaterialFrame()});
  // The cuts fall one byte past the 16-byte header, inside the body, and three bytes before the
  // end.
  for (size_t cut : {size_t(17), bin.size() / 3, bin.size() - 3})
    cases.emplace_back(bin.begin(), bin.begin() + long(cut));
  // A binary string whose length runs past the end.
  std::string b(bin.begin(), bin.end());
  size_t at = b.find("Glass.PNG");
  ASSERT_NE(at, std::string::npos);
  // The four bytes before the text are its little-endian length. Setting the top one turns 9 into
  // 0x7F000009, which is still positive as a signed number.
  b[at - 1] = 0x7F;
  cases.push_back(b);
  // A face that claims more corners than its list holds: the importer
  // would read on into the next tokens as numbers.
  std::string faces(bin.begin(), bin.end());
  // The corner count 3 and the indices 3, 4, 5 as little-endian 32-bit values. The length 16 must
  // be given because the literal holds zero bytes.
  const std::string face345("\x03\0\0\0\x03\0\0\0\x04\0\0\0\x05\0\0\0", 16);
  size_t f = faces.find(face345);
  ASSERT_NE(f, std::string::npos);
  // Only the low byte of the count changes, so the face claims 200 corners while the list around
  // it stays the same.
  faces[f] = char(200);
  {
    std::vector<uint8_t> plain;
    EXPECT_FALSE(plat::PrepareXFile(reinterpret_cast<const uint8_t*>(faces.data()), faces.size(), plain, nullptr));
  }
  cases.push_back(faces);
  // Compressed: a broken block signature, and damaged deflate data.
  std::vector<uint8_t> z = kit::XCompressed({TwoMaterialFrame()}, true);
  std::string zs(z.begin(), z.end());
  // The first block's signature follows the 16-byte header, a 4-byte total size and two 2-byte
  // block sizes, which puts it at 24.
  zs[24] = 'X';
  cases.push_back(zs);
  // Starts again from the intact bytes, so that the signature is right and the failure must come
  // from the deflate data.
  zs = std::string(z.begin(), z.end());
  // A first deflate byte of 0xFF announces block type 3, which deflate reserves, so decoding
  // cannot go on.
  for (size_t i = 26; i < 40 && i < zs.size(); ++i) zs[i] = char(0xFF);
  cases.push_back(zs);
  cases.push_back(zs.substr(0, 30));
  for (const std::string& c : cases) {
    MeshData m;
    EXPECT_FALSE(plat::LoadXMeshMemory(c.data(), c.size(), m)) << c.substr(0, 60);
    // A load that fails part way must not leave a half-filled mesh for the caller to draw.
    EXPECT_TRUE(m.vertices.empty());
  }
  MeshData m;
  EXPECT_FALSE(plat::LoadXMeshFile("/nonexistent/dir/mesh.x", m));
}

// The counterpart of the refused cases: the same kinds of block with indices inside 0 to 2 must
// pass the range checks, also behind a template and a comment.
TEST(MeshLoader, SkinWeightsAndColoursInRangeStillLoad) {
  const std::string x =
      "xof 0303txt 0032\n"
      "template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }\n"
      "// a comment\n"
      "Mesh { 3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;; 1; 3; 0,1,2;;\n"
      " MeshVertexColors { 3; 0; 1.0;0.0;0.0;1.0;, 1; 0.0;1.0;0.0;1.0;, 2; 0.0;0.0;1.0;1.0;; }\n"
      " SkinWeights { \"Bone\"; 2; 0, 2; 1.0, 1.0; 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }\n"
      "}\n";
  MeshData m;
  std::string err;
  ASSERT_TRUE(plat::LoadXMeshMemory(x.data(), x.size(), m, &err)) << err;
  EXPECT_EQ(m.FaceCount(), 1u);
  EXPECT_TRUE(m.hasColours);
}

TEST(MeshLoader, SphereNormalsPointOutward) {
  kit::XFrame f;
  f.meshes.push_back(kit::XSphere(2, 8, 6));
  std::vector<uint8_t> x = kit::XTextBytes({f});
  MeshData m;
  ASSERT_TRUE(plat::LoadXMeshMemory(x.data(), x.size(), m));
  for (size_t t = 0; t < m.indices.size(); t += 3) {
    const plat::Vec3& a = m.vertices[m.indices[t]].pos;
    const plat::Vec3& b = m.vertices[m.indices[t + 1]].pos;
    const plat::Vec3& c = m.vertices[m.indices[t + 2]].pos;
    plat::Vec3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
    // The normal comes from the order of the indices, not from the stored vertex normals, so this
    // tests the winding.
    plat::Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    // The sphere is centred on the origin, so a corner's position points outward. Corners a and b
    // lie in the triangle's plane and give the same dot product. Being strict, the check also
    // fails for a triangle without area, as could arise at a pole.
    EXPECT_GT(n.x * a.x + n.y * a.y + n.z * a.z + n.x * b.x + n.y * b.y + n.z * b.z, 0) << t;
  }
}

}  // namespace
