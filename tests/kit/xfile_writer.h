// Writes DirectX .x mesh files: the text form ("xof 0303txt 0032") and the
// binary form ("xof 0303bin 0032", tokens of 16-bit codes with integer and
// float lists), from a small frame/mesh description, and makes simple
// shapes (boxes, spheres, a ship) in Direct3D's left-handed space with
// clockwise front faces.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct XMaterial {
  std::array<float, 4> diffuse{1, 1, 1, 1};
  float power = 0;
  std::array<float, 3> specular{0, 0, 0};
  std::array<float, 3> emissive{0, 0, 0};
  std::string texture;  // TextureFilename, or none when empty
};

struct XMesh {
  std::string name;
  std::vector<std::array<float, 3>> positions;
  std::vector<std::vector<uint32_t>> faces;     // polygons, clockwise from the front
  std::vector<std::array<float, 3>> normals;    // one per position, or none
  std::vector<std::array<float, 2>> uvs;        // one per position, or none
  std::vector<std::array<float, 4>> colours;    // RGBA per position, or none
  std::vector<uint32_t> faceMaterials;          // one per face; none: all 0
  std::vector<XMaterial> materials;             // none: no MeshMaterialList
};

struct XFrame {
  std::string name = "Root";
  // FrameTransformMatrix in Direct3D's row-vector order (translation in 12..14).
  std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<XMesh> meshes;
  std::vector<XFrame> children;
};

std::string XText(const std::vector<XFrame>& frames);
std::vector<uint8_t> XBinary(const std::vector<XFrame>& frames);
// The MSZIP-compressed forms ("xof 0303bzip0032" of the binary form,
// "tzip" of the text form): after the header, the uncompressed size
// (u32, header included), then blocks of at most 32 KB of the
// uncompressed body, each a u16 uncompressed size, a u16 compressed
// size, "CK" and raw deflate data (each
// block's dictionary is the block before it). The compressed size counts
// "CK".
std::vector<uint8_t> XCompressed(const std::vector<XFrame>& frames, bool binary);
inline std::vector<uint8_t> XTextBytes(const std::vector<XFrame>& frames) {
  std::string s = XText(frames);
  return {s.begin(), s.end()};
}

// Shapes, centred on the origin, with outward normals and texture
// coordinates, all faces using material 0 (materials left empty).
XMesh XBox(float halfX, float halfY, float halfZ);
XMesh XSphere(float radius, int slices, int stacks);
// A pointed hull along +z with a bridge and two wings.
XMesh XShip(float length);
// One quad in the plane y = height, facing up (+y), corners at +-half.
XMesh XQuadUp(float half, float height);
// Appends b's geometry to a (faces keep their material indices + offset).
void XAppend(XMesh& a, const XMesh& b, uint32_t materialOffset = 0);

}  // namespace kit
