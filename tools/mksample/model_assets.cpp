// The 3D test view's files and the battle archive's meshes: simple ships,
// boxes and spheres written as text .x files from tools/sample/models,
// the view's base mesh and its three pictures.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tests/kit/png_writer.h"
#include "tests/kit/xfile_writer.h"
#include "tools/mksample/sample_builder.h"

namespace {

kit::XMesh Shape(const std::string& kind, float size) {
  if (kind == "ship") return kit::XShip(size);
  if (kind == "sphere") return kit::XSphere(size, 16, 10);
  if (kind == "plate") return kit::XBox(size / 2, 0.02f, size * 0.4330127f);
  return kit::XBox(size / 2, size / 2, size / 2);
}

std::vector<uint32_t> Pixels(uint32_t w, uint32_t h, uint32_t (*at)(uint32_t, uint32_t, uint32_t, uint32_t)) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = at(x, y, w, h);
  return px;
}

// A deep-space gradient with a lighter horizon band.
uint32_t Picture(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  uint32_t r = 20 + 60 * x / w, g = 30 + 90 * y / h, b = 90 + 120 * (h - y) / h;
  if (y > h / 2 - 20 && y < h / 2 + 20) r += 60, g += 60;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// A shaded ball, transparent outside its circle.
uint32_t Ball(uint32_t x, uint32_t y, uint32_t w, uint32_t) {
  float c = float(w) / 2, dx = (float(x) + 0.5f - c) / c, dy = (float(y) + 0.5f - c) / c;
  float d2 = dx * dx + dy * dy;
  if (d2 > 1) return 0x00000000;
  float lit = 0.35f + 0.65f * std::sqrt(1 - d2) * (1 - 0.3f * (dx + dy));
  uint32_t v = uint32_t(std::fmin(255.0f, 255 * lit));
  return 0xFF000000u | (v << 16) | (v / 2 << 8) | 40;
}

// A grid of cells with a border, as a ground or marker picture.
uint32_t Grid(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) return 0xFFE0E0E0;
  if (x % 50 < 2 || y % 50 < 2) return 0xFF60A0E0;
  return ((x / 50 + y / 50) % 2) ? 0xC0203040 : 0xC0304860;
}

}  // namespace

SAMPLE_STEP(model_assets) {
  std::istringstream in(b.ReadSource("models/meshes.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string member, kind;
    float size = 1, r = 1, g = 1, bl = 1, a = 1, offset = 0, offsetY = 0, offsetZ = 0;
    if (!(f >> member >> kind >> size >> r >> g >> bl >> a >> offset)) continue;
    f >> offsetY >> offsetZ;  // optional
    kit::XMesh mesh = Shape(kind, size);
    kit::XMaterial mat;
    mat.diffuse = {r, g, bl, a};
    mat.power = 10;
    mat.specular = {0.3f, 0.3f, 0.3f};
    mesh.materials = {mat};
    kit::XFrame frame;
    frame.name = "Unit";
    frame.matrix[12] = offset;  // side by side when drawn at one place
    frame.matrix[13] = offsetY;
    frame.matrix[14] = offsetZ;
    frame.meshes.push_back(mesh);
    b.Archive("data\\quorvel.vlt").Add(member, kit::XTextBytes({frame}));
  }

  kit::XMesh base = kit::XBox(3, 0.25f, 3);
  kit::XMaterial stone;
  stone.diffuse = {0.5f, 0.5f, 0.55f, 1};
  base.materials = {stone};
  kit::XFrame baseFrame;
  baseFrame.name = "Base";
  baseFrame.meshes.push_back(base);
  b.AddFile("data\\test\\base.x", kit::XText({baseFrame}));

  b.AddFile("data\\test\\image02.png", kit::WritePng(800, 600, Pixels(800, 600, Picture)));
  b.AddFile("data\\test\\UnitBall.png", kit::WritePng(64, 64, Pixels(64, 64, Ball)));
  b.Archive("data\\quorvel.vlt").Add("obj20.png", kit::WritePng(400, 400, Pixels(400, 400, Grid)));
}
