/*
 * Writes model frames and meshes as "xof" files in text, binary or compressed form, and builds
 * simple test meshes. Text and binary each have a walker that goes from frame to mesh to material
 * and then into child frames, appending to one output object. The compressed form takes either
 * finished image and deflates what follows its 16-byte header. The shape builders fill the same
 * mesh arrays that the walkers read, with positions, normals and UVs parallel and one material
 * index per face.
 */
#include "tests/kit/xfile_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <zlib.h>

namespace kit {
namespace {

// ---- text form -------------------------------------------------------

struct TextOut {
  std::string s;
  // Fixed notation with six decimals, never an exponent; 0.5 becomes "0.500000".
  void Num(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6f", double(f));
    s += b;
  }
  void Int(uint32_t v) { s += std::to_string(v); }
};

// Every number in a colour ends with its own semicolon, and the colour as a whole with one more,
// so a colour's last number is followed by two.
void TextMaterial(TextOut& o, const XMaterial& m, size_t index) {
  o.s += "  Material Mat" + std::to_string(index) + " {\n   ";
  for (float c : m.diffuse) o.Num(c), o.s += ";";
  o.s += ";\n   ";
  o.Num(m.power);
  o.s += ";\n   ";
  for (float c : m.specular) o.Num(c), o.s += ";";
  o.s += ";\n   ";
  for (float c : m.emissive) o.Num(c), o.s += ";";
  o.s += ";\n";
  // A backslash starts an escape in the quoted text, so it is doubled. The binary form stores the
  // name with its length and needs no escaping.
  if (!m.texture.empty()) {
    std::string escaped;
    for (char c : m.texture) {
      if (c == '\\') escaped += "\\\\";
      else escaped += c;
    }
    o.s += "   TextureFilename { \"" + escaped + "\"; }\n";
  }
  o.s += "  }\n";
}

// Each vector closes with a semicolon, then a comma separates it from the next, or a second
// semicolon ends the list. A single up vector gives "1;" and then "0.000000;1.000000;0.000000;;".
void TextVectorList(TextOut& o, const std::vector<std::array<float, 3>>& v) {
  o.Int(uint32_t(v.size()));
  o.s += ";\n";
  for (size_t i = 0; i < v.size(); ++i) {
    o.s += "  ";
    for (float c : v[i]) o.Num(c), o.s += ";";
    o.s += i + 1 < v.size() ? ",\n" : ";\n";
  }
}

// Indices inside a face are separated by commas. A triangle followed by another face reads
// "3;0,1,2;,", and the last face ends with ";;".
void TextFaces(TextOut& o, const std::vector<std::vector<uint32_t>>& faces) {
  o.Int(uint32_t(faces.size()));
  o.s += ";\n";
  for (size_t i = 0; i < faces.size(); ++i) {
    o.s += "  ";
    o.Int(uint32_t(faces[i].size()));
    o.s += ";";
    for (size_t k = 0; k < faces[i].size(); ++k) {
      o.Int(faces[i][k]);
      o.s += k + 1 < faces[i].size() ? "," : ";";
    }
    o.s += i + 1 < faces.size() ? ",\n" : ";\n";
  }
}

// The optional blocks appear only when their arrays have content. They nest inside the mesh's
// braces, so the closing brace must come after them.
void TextMesh(TextOut& o, const XMesh& m) {
  o.s += " Mesh " + (m.name.empty() ? std::string("Mesh") : m.name) + " {\n";
  TextVectorList(o, m.positions);
  TextFaces(o, m.faces);
  if (!m.normals.empty()) {
    o.s += "  MeshNormals {\n";
    TextVectorList(o, m.normals);
    // Normals reuse the position indices, so m.normals must run parallel to m.positions.
    TextFaces(o, m.faces);
    o.s += "  }\n";
  }
  if (!m.uvs.empty()) {
    o.s += "  MeshTextureCoords {\n";
    o.Int(uint32_t(m.uvs.size()));
    o.s += ";\n";
    for (size_t i = 0; i < m.uvs.size(); ++i) {
      o.s += "  ";
      o.Num(m.uvs[i][0]);
      o.s += ";";
      o.Num(m.uvs[i][1]);
      o.s += i + 1 < m.uvs.size() ? ";,\n" : ";;\n";
    }
    o.s += "  }\n";
  }
  if (!m.colours.empty()) {
    o.s += "  MeshVertexColors {\n";
    o.Int(uint32_t(m.colours.size()));
    o.s += ";\n";
    for (size_t i = 0; i < m.colours.size(); ++i) {
      o.s += "  ";
      // Unlike the UVs, each colour names the vertex it belongs to, here always its own position
      // in the list.
      o.Int(uint32_t(i));
      o.s += ";";
      for (float c : m.colours[i]) o.Num(c), o.s += ";";
      o.s += i + 1 < m.colours.size() ? ",\n" : ";\n";
    }
    o.s += "  }\n";
  }
  if (!m.materials.empty()) {
    o.s += "  MeshMaterialList {\n  ";
    o.Int(uint32_t(m.materials.size()));
    o.s += ";\n  ";
    o.Int(uint32_t(m.faces.size()));
    o.s += ";\n  ";
    for (size_t i = 0; i < m.faces.size(); ++i) {
      // Faces without an entry in faceMaterials get material 0, so the list always has as many
      // indices as the count written before it.
      o.Int(i < m.faceMaterials.size() ? m.faceMaterials[i] : 0);
      o.s += i + 1 < m.faces.size() ? "," : ";;\n";
    }
    for (size_t i = 0; i < m.materials.size(); ++i) TextMaterial(o, m.materials[i], i);
    o.s += "  }\n";
  }
  o.s += " }\n";
}

// The matrix is one array of 16 numbers, so commas go between them and ";;" closes both the array
// and its structure. Children are written before the closing brace, which is what makes them
// children.
void TextFrame(TextOut& o, const XFrame& f) {
  o.s += "Frame " + f.name + " {\n FrameTransformMatrix {\n  ";
  for (size_t i = 0; i < 16; ++i) {
    o.Num(f.matrix[i]);
    o.s += i + 1 < 16 ? "," : ";;\n";
  }
  o.s += " }\n";
  for (const XMesh& m : f.meshes) TextMesh(o, m);
  for (const XFrame& c : f.children) TextFrame(o, c);
  o.s += "}\n";
}

// ---- binary form -----------------------------------------------------

enum : uint16_t {
  // Each token is a u16. Names, strings and lists follow theirs with a u32 count and then the
  // content; braces and semicolons stand alone.
  kTokName = 1,
  kTokString = 2,
  kTokIntList = 6,
  kTokFloatList = 7,
  kTokOBrace = 10,
  kTokCBrace = 11,
  kTokSemicolon = 20,
};

struct BinOut {
  std::vector<uint8_t> b;
  void U16(uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  }
  void Name(const std::string& n) {
    U16(kTokName);
    U32(uint32_t(n.size()));
    b.insert(b.end(), n.begin(), n.end());
  }
  // Unlike a name, a string carries a separator token after its bytes.
  void String(const std::string& s) {
    U16(kTokString);
    U32(uint32_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    U16(kTokSemicolon);
  }
  // Needs a matching Close, after whatever is nested inside. An empty name writes no name token at
  // all.
  void Open(const std::string& type, const std::string& name = "") {
    Name(type);
    if (!name.empty()) Name(name);
    U16(kTokOBrace);
  }
  void Close() { U16(kTokCBrace); }
  void Ints(const std::vector<uint32_t>& v) {
    U16(kTokIntList);
    U32(uint32_t(v.size()));
    for (uint32_t x : v) U32(x);
  }
  void Floats(const std::vector<float>& v) {
    U16(kTokFloatList);
    U32(uint32_t(v.size()));
    for (float f : v) {
      uint32_t x;
      // Copies the float's bits unchanged, so the binary form keeps the full precision that the
      // text form rounds.
      std::memcpy(&x, &f, 4);
      U32(x);
    }
  }
};

// Flattens the faces into a count and then each face's size and indices. One quad 0, 1, 2, 3
// becomes 1, 4, 0, 1, 2, 3.
std::vector<uint32_t> FaceInts(const std::vector<std::vector<uint32_t>>& faces) {
  std::vector<uint32_t> v{uint32_t(faces.size())};
  for (const auto& f : faces) {
    v.push_back(uint32_t(f.size()));
    v.insert(v.end(), f.begin(), f.end());
  }
  return v;
}

std::vector<float> Flat3(const std::vector<std::array<float, 3>>& v) {
  std::vector<float> out;
  for (const auto& a : v) out.insert(out.end(), a.begin(), a.end());
  return out;
}

// Writes the same structures in the same order as TextMesh. Integers and floats need separate
// lists, so each count goes out as an integer list before the floats it describes.
void BinMesh(BinOut& o, const XMesh& m) {
  o.Open("Mesh", m.name.empty() ? "Mesh" : m.name);
  o.Ints({uint32_t(m.positions.size())});
  o.Floats(Flat3(m.positions));
  o.Ints(FaceInts(m.faces));
  if (!m.normals.empty()) {
    o.Open("MeshNormals");
    o.Ints({uint32_t(m.normals.size())});
    o.Floats(Flat3(m.normals));
    o.Ints(FaceInts(m.faces));
    o.Close();
  }
  if (!m.uvs.empty()) {
    o.Open("MeshTextureCoords");
    o.Ints({uint32_t(m.uvs.size())});
    std::vector<float> f;
    for (const auto& uv : m.uvs) f.insert(f.end(), uv.begin(), uv.end());
    o.Floats(f);
    o.Close();
  }
  if (!m.materials.empty()) {
    o.Open("MeshMaterialList");
    // The two counts and the per-face indices share one integer list, in the order TextMesh prints
    // them.
    std::vector<uint32_t> v{uint32_t(m.materials.size()), uint32_t(m.faces.size())};
    for (size_t i = 0; i < m.faces.size(); ++i) v.push_back(i < m.faceMaterials.size() ? m.faceMaterials[i] : 0);
    o.Ints(v);
    for (size_t i = 0; i < m.materials.size(); ++i) {
      const XMaterial& mat = m.materials[i];
      o.Open("Material", "Mat" + std::to_string(i));
      // The order diffuse, power, specular, emissive is the only thing that tells these floats
      // apart, so it must match TextMaterial.
      std::vector<float> f(mat.diffuse.begin(), mat.diffuse.end());
      f.push_back(mat.power);
      f.insert(f.end(), mat.specular.begin(), mat.specular.end());
      f.insert(f.end(), mat.emissive.begin(), mat.emissive.end());
      o.Floats(f);
      if (!mat.texture.empty()) {
        o.Open("TextureFilename");
        o.String(mat.texture);
        o.Close();
      }
      o.Close();
    }
    o.Close();
  }
  o.Close();
}

void BinFrame(BinOut& o, const XFrame& f) {
  o.Open("Frame", f.name);
  o.Open("FrameTransformMatrix");
  o.Floats(std::vector<float>(f.matrix.begin(), f.matrix.end()));
  o.Close();
  for (const XMesh& m : f.meshes) BinMesh(o, m);
  for (const XFrame& c : f.children) BinFrame(o, c);
  o.Close();
}

// ---- shapes ----------------------------------------------------------

using V3 = std::array<float, 3>;
V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A vector of zero length has no direction; it becomes straight up instead of dividing by zero.
V3 Norm(const V3& a) {
  float l = std::sqrt(Dot(a, a));
  return l > 0 ? V3{a[0] / l, a[1] / l, a[2] / l} : V3{0, 1, 0};
}

// Adds a flat polygon with its own vertices; the corner order is turned so
// that the front (clockwise in a left-handed view) faces `outward`.
void AddFlat(XMesh& m, std::vector<V3> corners, const std::vector<std::array<float, 2>>& uv, const V3& outward) {
  // The cross product of the first two edges shows which way the corners face, so callers may list
  // them in either direction. The first three must not lie on one line. For the top of XBox it
  // comes out as y = -4 * hx * hz, against an outward of +y, so the corners are reversed.
  if (Dot(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])), outward) < 0) {
    std::vector<V3> r(corners.rbegin(), corners.rend());
    corners = r;
  }
  V3 n = Norm(Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0])));
  std::vector<uint32_t> face;
  // No vertex is shared with another polygon, which keeps the edges sharp. UVs are matched by
  // position after any reversal, so uv[0] then belongs to the corner listed last.
  for (size_t i = 0; i < corners.size(); ++i) {
    face.push_back(uint32_t(m.positions.size()));
    m.positions.push_back(corners[i]);
    m.normals.push_back(n);
    m.uvs.push_back(i < uv.size() ? uv[i] : std::array<float, 2>{0, 0});
  }
  m.faces.push_back(face);
  m.faceMaterials.push_back(0);
}

}  // namespace

std::string XText(const std::vector<XFrame>& frames) {
  TextOut o;
  o.s = "xof 0303txt 0032\n";
  for (const XFrame& f : frames) TextFrame(o, f);
  return o.s;
}

std::vector<uint8_t> XBinary(const std::vector<XFrame>& frames) {
  BinOut o;
  const char* head = "xof 0303bin 0032";
  // Takes exactly the 16 header characters, without the string's closing zero; the tokens start
  // right after them.
  o.b.assign(head, head + 16);
  for (const XFrame& f : frames) BinFrame(o, f);
  return o.b;
}

// The header stays readable and only the body is packed. After it come the total size and then the
// blocks, each with its plain size, its packed size, "CK" and raw deflate data.
std::vector<uint8_t> XCompressed(const std::vector<XFrame>& frames, bool binary) {
  std::vector<uint8_t> plain = binary ? XBinary(frames) : XTextBytes(frames);
  std::vector<uint8_t> body(plain.begin() + 16, plain.end());
  const char* head = binary ? "xof 0303bzip0032" : "xof 0303tzip0032";
  std::vector<uint8_t> out(head, head + 16);
  auto u16 = [&out](uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  // The unpacked size of the whole file, its 16-byte header included.
  uint32_t total = uint32_t(plain.size());
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(total >> (8 * i)));
  // 32768 is the deflate window and also fits the u16 size fields. A body of 40000 bytes gives
  // blocks of 32768 and 7232.
  constexpr size_t kBlock = 32768;
  for (size_t at = 0; at < body.size(); at += kBlock) {
    size_t n = std::min(kBlock, body.size() - at);
    z_stream z{};
    // Negative window bits ask for raw deflate, without zlib's header and checksum.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Each later block may refer back into the plain bytes of the one before, so a reader has to
    // keep its previous output as the dictionary. Blocks can't be unpacked out of order.
    if (at >= kBlock) deflateSetDictionary(&z, body.data() + at - kBlock, uInt(kBlock));
    // Room for the worst case, so that a single deflate call with Z_FINISH can complete the block.
    std::vector<uint8_t> packed(deflateBound(&z, uLong(n)) + 16);
    z.next_in = body.data() + at;
    z.avail_in = uInt(n);
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    u16(uint32_t(n));
    u16(uint32_t(packed.size() + 2));  // counts the "CK" too
    out.push_back('C');
    out.push_back('K');
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

// hx, hy and hz are half sizes, centred on the origin. Six separate quads give 24 vertices, and
// AddFlat settles their winding from the outward axis.
XMesh XBox(float hx, float hy, float hz) {
  XMesh m;
  m.name = "Box";
  const std::vector<std::array<float, 2>> uv{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  AddFlat(m, {{-hx, hy, -hz}, {hx, hy, -hz}, {hx, hy, hz}, {-hx, hy, hz}}, uv, {0, 1, 0});
  AddFlat(m, {{-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}, {-hx, -hy, hz}}, uv, {0, -1, 0});
  AddFlat(m, {{-hx, hy, -hz}, {hx, hy, -hz}, {hx, -hy, -hz}, {-hx, -hy, -hz}}, uv, {0, 0, -1});
  AddFlat(m, {{-hx, hy, hz}, {hx, hy, hz}, {hx, -hy, hz}, {-hx, -hy, hz}}, uv, {0, 0, 1});
  AddFlat(m, {{-hx, hy, -hz}, {-hx, hy, hz}, {-hx, -hy, hz}, {-hx, -hy, -hz}}, uv, {-1, 0, 0});
  AddFlat(m, {{hx, hy, -hz}, {hx, hy, hz}, {hx, -hy, hz}, {hx, -hy, -hz}}, uv, {1, 0, 0});
  return m;
}

XMesh XQuadUp(float half, float height) {
  XMesh m;
  m.name = "Quad";
  // These corners already face up, so they aren't reversed and the UVs stay as listed: u grows
  // with x, and v is 0 at the +z edge.
  AddFlat(m, {{-half, height, -half}, {-half, height, half}, {half, height, half}, {half, height, -half}},
          {{0, 1}, {0, 0}, {1, 0}, {1, 1}}, {0, 1, 0});
  return m;
}

// Goes from the top pole (phi 0) down to the bottom (phi pi). Each ring repeats its first point at
// the end, so that u can reach 1 at the seam. 8 slices and 4 stacks make 9 * 5 = 45 vertices and
// 32 faces. It takes at least 2 stacks to enclose a volume.
XMesh XSphere(float r, int slices, int stacks) {
  XMesh m;
  m.name = "Sphere";
  const float pi = 3.14159265f;
  for (int i = 0; i <= stacks; ++i) {
    float phi = pi * float(i) / float(stacks);
    for (int j = 0; j <= slices; ++j) {
      float th = 2 * pi * float(j) / float(slices);
      V3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
      m.positions.push_back({n[0] * r, n[1] * r, n[2] * r});
      m.normals.push_back(n);
      m.uvs.push_back({float(j) / float(slices), float(i) / float(stacks)});
    }
  }
  // Vertices are stored ring by ring, slices + 1 in each; with 8 slices, idx(2, 3) is 21.
  auto idx = [&](int i, int j) { return uint32_t(i * (slices + 1) + j); };
  for (int i = 0; i < stacks; ++i) {
    for (int j = 0; j < slices; ++j) {
      std::vector<uint32_t> q{idx(i, j), idx(i, j + 1), idx(i + 1, j + 1), idx(i + 1, j)};
      // Drop the corner that collapses at a pole.
      if (i == 0) q.erase(q.begin() + 1);
      else if (i == stacks - 1) q.erase(q.begin() + 3);
      V3 a = m.positions[q[0]], b = m.positions[q[1]], c = m.positions[q[2]];
      V3 centre{(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
      // The sphere is centred on the origin, so a face's centre also points outward and can serve
      // to test the winding. This works because the first three corners are distinct once the pole
      // corner is gone.
      if (Dot(Cross(Sub(b, a), Sub(c, a)), centre) < 0) std::reverse(q.begin(), q.end());
      m.faces.push_back(q);
      m.faceMaterials.push_back(0);
    }
  }
  return m;
}

// A length of 24 gives l = 12, w = 3 and h = 2: the nose at z = 12, the tail at -12 and the waist
// at -3.6. Hull, wings and bridge come to 26 faces and 96 vertices.
XMesh XShip(float length) {
  XMesh m;
  m.name = "Ship";
  float l = length / 2, w = length / 8, h = length / 12;
  V3 nose{0, 0, l}, tail{0, 0, -l}, top{0, h, -l * 0.3f}, bottom{0, -h, -l * 0.3f}, left{-w, 0, -l * 0.3f},
      right{w, 0, -l * 0.3f};
  // Hull: two pyramids joined at the waist.
  const V3 ring[4] = {top, right, bottom, left};
  for (int i = 0; i < 4; ++i) {
    const V3& a = ring[i];
    const V3& b = ring[(i + 1) % 4];
    V3 mid{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    // The origin lies inside the hull, so the direction from it to the middle of a waist edge
    // points outward for both the nose and the tail triangle.
    AddFlat(m, {nose, a, b}, {{0.5f, 0}, {0, 1}, {1, 1}}, Sub(mid, V3{0, 0, 0}));
    AddFlat(m, {tail, a, b}, {{0.5f, 1}, {0, 0}, {1, 0}}, Sub(mid, V3{0, 0, 0}));
  }
  // Wings: thin boxes out to the sides, and a bridge on top.
  for (float side : {-1.0f, 1.0f}) {
    XMesh wing = XBox(w * 1.2f, h * 0.1f, l * 0.25f);
    // Moves the wing's centre to 1.6w, so it spans 0.4w to 2.8w on its side and starts inside the
    // hull. A plain shift leaves the normals correct.
    for (auto& p : wing.positions) p[0] += side * w * 1.6f, p[2] -= l * 0.3f;
    XAppend(m, wing);
  }
  XMesh bridge = XBox(w * 0.3f, h * 0.4f, l * 0.15f);
  for (auto& p : bridge.positions) p[1] += h, p[2] -= l * 0.4f;
  XAppend(m, bridge);
  return m;
}

// Copies b's geometry, not its materials; materialOffset is where the caller keeps those in a's
// list. Both meshes should fill the same optional arrays, and a needs a material index for each
// face it has, or the appended entries would no longer line up. They must be two different
// objects.
void XAppend(XMesh& a, const XMesh& b, uint32_t materialOffset) {
  // Read before the positions are added, since b's indices shift by the number of vertices a had.
  // With 24 of them, face 0, 1, 2 becomes 24, 25, 26.
  uint32_t base = uint32_t(a.positions.size());
  a.positions.insert(a.positions.end(), b.positions.begin(), b.positions.end());
  a.normals.insert(a.normals.end(), b.normals.begin(), b.normals.end());
  a.uvs.insert(a.uvs.end(), b.uvs.begin(), b.uvs.end());
  a.colours.insert(a.colours.end(), b.colours.begin(), b.colours.end());
  for (size_t i = 0; i < b.faces.size(); ++i) {
    std::vector<uint32_t> f = b.faces[i];
    for (uint32_t& x : f) x += base;
    a.faces.push_back(f);
    a.faceMaterials.push_back((i < b.faceMaterials.size() ? b.faceMaterials[i] : 0) + materialOffset);
  }
}

}  // namespace kit
