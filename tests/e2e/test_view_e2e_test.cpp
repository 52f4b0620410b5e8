// The 3D test view (scene 12) in the real game on the sample installation,
// as the headless driver captures it.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

#include "tests/e2e/e2e_util.h"

namespace {

// RGB pixels of an 8-bit RGB or RGBA PNG, packed 0xRRGGBB; empty on failure.
std::vector<uint32_t> ReadRgb(const std::string& path, uint32_t* w, uint32_t* h) {
  std::vector<uint32_t> px;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return px;
  img.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) return px;
  *w = img.width;
  *h = img.height;
  px.resize(size_t(img.width) * img.height);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(buf[i * 3]) << 16 | buf[i * 3 + 1] << 8 | buf[i * 3 + 2];
  return px;
}

TEST(TestView, SceneTwelveShowsMeshesGroundAndSprite) {
  std::string dir = e2e::FreshInstallation();
  ASSERT_FALSE(dir.empty());
  e2e::RunResult r = e2e::RunDriver(dir, "--frames 30 --scene 12 --capture 20:shot.png");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  uint32_t w = 0, h = 0;
  std::vector<uint32_t> px = ReadRgb(dir + "/shot.png", &w, &h);
  ASSERT_EQ(w, 800u);
  ASSERT_EQ(h, 600u);
  auto at = [&](int x, int y) { return px[size_t(y) * w + x]; };
  // Seen from (0, 300, -105): the seven meshes side by side across the
  // middle (the first, a pale ship, on the left), the ground billboard
  // over the centre, and the small sprite at (600, 400).
  int lit = 0;
  for (int x = 150; x < 650; x += 5) lit += at(x, 318) != 0;
  EXPECT_GT(lit, 50);
  EXPECT_NE(at(200, 318), 0u);
  EXPECT_NE(at(400, 260), 0u);
  EXPECT_NE(at(650, 450), 0u);
  EXPECT_EQ(at(20, 20), 0u);
  EXPECT_EQ(at(780, 580), 0u);
  e2e::RemoveTree(dir);
}

}  // namespace
