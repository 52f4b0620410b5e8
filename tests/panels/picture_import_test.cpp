// The imported-picture check and its stamped copy into a save folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "panels/picture_import.h"
#include "platform/files.h"
#include "tests/kit/png_writer.h"
#include "tests/kit/temp_dir.h"

namespace {

// The multiplier scatters the index over the low 24 bits and the alpha is forced to FF, so a
// picture is noisy, opaque and the same on each run: pixel 0 is 0xFF000000, pixel 1 is 0xFF9E3779.
std::vector<uint32_t> Pixels(uint32_t w, uint32_t h) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  return px;
}

// An empty vector leaves a file of zero bytes. The stream closes on return, so a check that
// follows reads the whole file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct Case {
  const char* name;
  const char* file;
  std::vector<uint8_t> bytes;
  bool badge;  // passes as a badge (64 x 64)
};

TEST(PictureCheck, TableOfFiles) {
  kit::TempDir dir;
  std::vector<uint8_t> bmp = kit::WriteBmp24(64, 64, Pixels(64, 64));
  // Stores v low byte first over a copy of the good picture, so a row differs from it in one
  // header field. At 22, -64 becomes C0 FF FF FF; the bit count at 28 takes two bytes, since four
  // would run into the compression field at 30.
  auto patched = [&](size_t at, uint32_t v, int bytes = 4) {
    std::vector<uint8_t> b = bmp;
    for (int i = 0; i < bytes; ++i) b[at + i] = uint8_t(v >> (8 * i));
    return b;
  };
  // Rows share file names and overwrite each other, which works because each is written and
  // checked before the next. The jpg row holds good BMP bytes, so only its name can refuse it. The
  // palette row starts empty and gets its bytes below.
  std::vector<Case> cases = {
      {"bmp 64x64 24-bit bottom-up", "a.bmp", bmp, true},
      {"colours used", "a.bmp", patched(46, 16), false},
      {"RLE", "a.bmp", patched(30, 1), false},
      {"32-bit", "a.bmp", patched(28, 32, 2), false},
      {"top-down", "a.bmp", patched(22, uint32_t(-64)), false},
      {"58 bytes", "a.bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 58), false},
      {"65 x 64", "a.bmp", kit::WriteBmp24(65, 64, Pixels(65, 64)), false},
      {"header says 64 x 64, pixels missing", "a.bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 200), false},
      {"png 64x64 palette", "a.png", {}, true},
      {"png 64x63", "a.png", kit::SolidPng(64, 63, 0xFF336699), false},
      {"upper-case name", "A.PNG", kit::SolidPng(64, 64, 0xFF336699), true},
      {"xbmp reads as BMP", "xbmp", bmp, true},
      {"png bytes named bmp", "b.bmp", kit::SolidPng(64, 64, 0xFF336699), false},
      {"jpg", "a.jpg", bmp, false},
      {"empty", "e.png", {}, false},
  };
  // The palette case: 64 x 64 from a few colours.
  {
    std::vector<uint32_t> px(64 * 64);
    for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 3 == 0) ? 0xFF102030u : 0xFFA0B0C0u;
    // Index 8 is the palette row by position: a row added above it needs this index moved, or the
    // wrong picture gets replaced.
    cases[8].bytes = kit::WritePng(64, 64, px, kit::PngKind::Palette);
  }
  for (const Case& c : cases) {
    std::string path = dir / c.file;
    WriteFile(path, c.bytes);
    CheckedPicture pic;
    uint32_t hr = CheckPictureFile(path, kBadgePictureSizes, std::size(kBadgePictureSizes), &pic);
    EXPECT_EQ(hr == 0, c.badge) << c.name;
    if (hr == 0) {
      EXPECT_EQ(pic.size.width, 64u) << c.name;
      EXPECT_EQ(pic.bytes, c.bytes) << c.name;
    }
  }
}

TEST(PictureCheck, SizeListsAndKinds) {
  std::vector<uint8_t> large = kit::SolidPng(90, 110, 0xFF00FF00);
  std::vector<uint8_t> small = kit::WriteBmp24(64, 64, Pixels(64, 64));
  EXPECT_NE(CheckPictureBytes(PictureKind::Png, large.data(), large.size(), kBadgePictureSizes, 1), 0u);
  PictureSize got{};
  EXPECT_EQ(CheckPictureBytes(PictureKind::Png, large.data(), large.size(), kFacePictureSizes, 2, &got), 0u);
  EXPECT_EQ(got.width, 90u);
  EXPECT_EQ(got.height, 110u);
  EXPECT_EQ(CheckPictureBytes(PictureKind::Bmp, small.data(), small.size(), kFacePictureSizes, 2), 0u);
  EXPECT_NE(CheckPictureBytes(PictureKind::None, small.data(), small.size(), kFacePictureSizes, 2), 0u);
  // The last three letters decide, in upper or lower case and with no dot needed, but a character
  // must stand before them: xpNg is a PNG and pNg is nothing.
  struct {
    const char* path;
    PictureKind kind;
  } kinds[] = {{"a.BMP", PictureKind::Bmp}, {"x.Png", PictureKind::Png}, {"pNg", PictureKind::None},
               {"xpNg", PictureKind::Png}, {"a.jpg", PictureKind::None}, {"", PictureKind::None}};
  for (auto& k : kinds) EXPECT_EQ(PictureKindOfPath(k.path), k.kind) << k.path;
  // A file the checker never opens: the wrong kind fails before reading.
  CheckedPicture pic;
  EXPECT_NE(CheckPictureFile("/nonexistent/a.jpg", kBadgePictureSizes, 1, &pic), 0u);
}

TEST(PictureImport, StampedNamesAndCopies) {
  std::tm t{};
  t.tm_sec = 5;
  t.tm_min = 7;
  t.tm_hour = 14;
  t.tm_mday = 3;
  t.tm_mon = 8;
  t.tm_year = 103;
  // The stamp runs second, minute, hour, day, month, year, straight from the fields: 05 07 14 03
  // 08 103. The month counts from 0 and the year from 1900, so this is 3 September 2003.
  EXPECT_EQ(PictureStampPath(kBadgeFolder, t, "png"), "save\\badge\\0507140308103.png");

  kit::TempDir base(kit::TempDir::AsBase);
  CheckedPicture pic;
  pic.kind = PictureKind::Png;
  pic.extension = "PNG";
  pic.bytes = kit::SolidPng(64, 64, 0xFF123456);
  // mktime rewrites its argument, so it gets a copy; -1 lets it work out daylight saving itself.
  // The time then reads back as 14:07:05 in the local zone, whichever one the test runs in.
  std::tm local = t;
  local.tm_isdst = -1;
  std::time_t when = std::mktime(&local);
  std::string first, second;
  ASSERT_EQ(ImportPicture(pic, kBadgeFolder, when, &first), 0u);
  EXPECT_EQ(first, "save\\badge\\0507140308103.PNG");
  std::vector<uint8_t> copied;
  ASSERT_TRUE(plat::ReadFileBytes(first, copied));
  EXPECT_EQ(copied, pic.bytes);
  // The same second again: the next second's name, the first file kept.
  pic.bytes = kit::SolidPng(64, 64, 0xFF654321);
  ASSERT_EQ(ImportPicture(pic, kBadgeFolder, when, &second), 0u);
  EXPECT_EQ(second, "save\\badge\\0607140308103.PNG");
  ASSERT_TRUE(plat::ReadFileBytes(first, copied));
  EXPECT_NE(copied, pic.bytes);
  // Face pictures go to their own folder.
  std::string face;
  // The clash is counted per folder: second 05 is free here, though both 05 and 06 are taken in
  // the badge folder.
  ASSERT_EQ(ImportPicture(pic, kFaceFolder, when, &face), 0u);
  EXPECT_EQ(face, "save\\face\\0507140308103.PNG");
}

TEST(PictureImport, UnwritableFolderFailsWithNoPath) {
  CheckedPicture pic;
  pic.kind = PictureKind::Png;
  pic.extension = "png";
  pic.bytes = kit::SolidPng(64, 64, 0xFF123456);
  {
    // A file where the folder should be: the copy cannot be made.
    kit::TempDir base(kit::TempDir::AsBase);
    ASSERT_TRUE(plat::MakeDirectory("save"));
    ASSERT_TRUE(plat::WriteFileAtomic("save\\badge", "x", 1));
    // A value put in beforehand, so that an empty path afterwards proves the failed import cleared
    // it.
    std::string path = "unchanged";
    EXPECT_NE(ImportPicture(pic, kBadgeFolder, 1000000000, &path), 0u);
    EXPECT_TRUE(path.empty());
  }
  if (geteuid() != 0) {  // root writes into read-only folders
    kit::TempDir base(kit::TempDir::AsBase);
    ASSERT_TRUE(plat::MakeDirectory("save"));
    ASSERT_TRUE(plat::MakeDirectory("save\\badge"));
    chmod(plat::HostPath("save\\badge").c_str(), 0555);
    std::string path = "unchanged";
    EXPECT_NE(ImportPicture(pic, kBadgeFolder, 1000000000, &path), 0u);
    EXPECT_TRUE(path.empty());
    // Write permission comes back before the temporary folder goes, so that the tree can be
    // removed.
    chmod(plat::HostPath("save\\badge").c_str(), 0755);
  }
}

}  // namespace

namespace {

// The face sizes: a 64 x 64 picture is small, a 90 x 110 one large; PNGs
// of every colour type; long and foreign names refused before reading.
TEST(PictureCheck, FaceSizesKindsAndNames) {
  kit::TempDir dir;
  const PictureSize small[] = {kFacePictureSizes[0]};
  const PictureSize large[] = {kFacePictureSizes[1]};
  std::vector<uint8_t> bmp64 = kit::WriteBmp24(64, 64, Pixels(64, 64));
  std::vector<uint8_t> bmp90 = kit::WriteBmp24(90, 110, Pixels(90, 110));
  // 90 pixels of 3 bytes make 270, and BMP rows end on a multiple of 4, hence 272; with the
  // 54-byte header the file has 29974. The cut-short row below drops exactly one such row. At 64
  // wide a row is 192 bytes and needs no padding.
  ASSERT_EQ(bmp90.size(), 54u + 272u * 110u) << "rows padded to 272 bytes";
  struct Case {
    const char* name;
    std::string file;
    std::vector<uint8_t> bytes;
    bool asSmall, asLarge;
  };
  std::vector<Case> cases = {
      {"bmp 64", "a.bmp", bmp64, true, false},
      {"bmp 90 x 110", "b.BMP", bmp90, false, true},
      {"bmp 90 x 110 cut short", "c.bmp", std::vector<uint8_t>(bmp90.begin(), bmp90.end() - 272), false, false},
      {"Png name", "d.Png", kit::SolidPng(64, 64, 0xFF102030), true, false},
      {"pNg name", "e.pNg", kit::SolidPng(90, 110, 0xFF102030), false, true},
      {"xbmp name", "fxbmp", bmp64, true, false},
      {"jpg name", "g.jpg", bmp64, false, false},
  };
  const kit::PngKind kinds[] = {kit::PngKind::Rgba, kit::PngKind::Rgb, kit::PngKind::Palette, kit::PngKind::Gray};
  for (kit::PngKind k : kinds) {
    std::vector<uint32_t> px(64 * 64);
    for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 7 == 0) ? 0xFF204060u : 0xFFC0A080u;
    cases.push_back({"png colour type", "k" + std::to_string(int(k)) + ".png", kit::WritePng(64, 64, px, k), true,
                     false});
    // Noise has far more colours than the 256 a PNG palette can hold, so the palette round writes
    // RGB here; the kind number in the file name still keeps the files apart.
    cases.push_back({"png noisy colour type", "n" + std::to_string(int(k)) + ".png",
                     kit::WritePng(64, 64, Pixels(64, 64), k == kit::PngKind::Palette ? kit::PngKind::Rgb : k), true,
                     false});
  }
  for (const Case& c : cases) {
    const std::string path = dir / c.file;
    WriteFile(path, c.bytes);
    CheckedPicture pic;
    EXPECT_EQ(CheckPictureFile(path, small, 1, &pic) == 0, c.asSmall) << c.name << " " << c.file;
    EXPECT_EQ(CheckPictureFile(path, large, 1, &pic) == 0, c.asLarge) << c.name << " " << c.file;
  }
  // A path of 260 bytes or more is refused whole, never cut to a shorter one.
  std::string longPath = dir / std::string(300 - (dir / "").size() - 4, 'a');
  longPath += ".bmp";
  // The letters fill what the folder and the four bytes of .bmp leave of 300, so the length does
  // not depend on where the temporary folder lies.
  ASSERT_EQ(longPath.size(), 300u);
  WriteFile(longPath, bmp64);
  CheckedPicture pic;
  EXPECT_NE(CheckPictureFile(longPath, small, 1, &pic), 0u);
}

}  // namespace
