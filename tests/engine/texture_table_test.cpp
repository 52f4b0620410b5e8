// The texture table and the picture decoders against the recording device.
#include <gtest/gtest.h>

#include "engine/graphics_system.h"
#include "engine/image_decode.h"
#include "engine/texture_table.h"
#include "tests/engine/picture_fixture.h"

namespace {

using TextureTableTest = PictureFixture;

// A valid 3 x 2 picture, small enough to decode 512 times in one test.
std::vector<uint8_t> TinyPng() { return kit::SolidPng(3, 2, 0xFF102030); }

// Entries are filled in order of creation, so made[41] sits in entry 41. With 300 and 41 both
// free, the next texture must go into 41 while 300 stays empty.
TEST_F(TextureTableTest, FullTableRefusesUntilOneIsReleasedThenReusesTheLowestEntry) {
  auto png = TinyPng();
  std::vector<plat::Texture*> made;
  for (int i = 0; i < 512; ++i) {
    plat::Texture* t = EntryTexture(png.data(), uint32_t(png.size()));
    ASSERT_NE(t, nullptr) << i;
    made.push_back(t);
  }
  EXPECT_EQ(NQ_GetTextureCount(), 512u);
  // A full table refuses decoded pictures and blank textures alike.
  EXPECT_EQ(EntryTexture(png.data(), uint32_t(png.size())), nullptr);
  EXPECT_EQ(CreateTexture(4, 4, plat::TexFormat::A8R8G8B8), nullptr);

  EXPECT_EQ(NQ_ReleaseTexture(made[300]), 1u);
  EXPECT_EQ(NQ_ReleaseTexture(made[41]), 1u);
  EXPECT_EQ(NQ_GetTextureCount(), 510u);
  plat::Texture* again = CreateTexture(4, 4, plat::TexFormat::A8R8G8B8);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(NQ_TextureEntry(41), again);
  EXPECT_EQ(NQ_TextureEntry(300), nullptr);

  // Releases the 510 remaining textures and the new one, so the device must have none left alive.
  NQ_ReleaseAllTextures();
  EXPECT_EQ(dev.LiveTextures(), 0);
  EXPECT_EQ(NQ_GetTextureCount(), 0u);
}

TEST_F(TextureTableTest, ReleaseAnswersOneOnlyForARegisteredTexture) {
  plat::Texture* t = CreateTexture(8, 8, plat::TexFormat::A4R4G4B4);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(NQ_ReleaseTexture(t), 1u);
  // The pointer is dangling by now and serves only as a value to look up.
  EXPECT_EQ(NQ_ReleaseTexture(t), 0u);  // second time: no entry
  EXPECT_EQ(NQ_ReleaseTexture(nullptr), 0u);
  plat::Texture* stranger = nullptr;
  // Made by the device directly and so never registered. The table refuses to release it, and the
  // test has to delete it.
  ASSERT_EQ(dev.CreateTexture(2, 2, plat::TexFormat::A8R8G8B8, &stranger), plat::kOk);
  EXPECT_EQ(NQ_ReleaseTexture(stranger), 0u);
  delete stranger;
  EXPECT_EQ(dev.LiveTextures(), 0);
  // Takes the table away together with its textures, so creation fails from here until a table is
  // made again.
  NQ_ReleaseAllTextures();
  EXPECT_EQ(NQ_ReleaseTexture(t), 0u);  // no table
  EXPECT_EQ(CreateTexture(8, 8, plat::TexFormat::A8R8G8B8), nullptr);
}

TEST_F(TextureTableTest, CreationNeedsTableCapacityAndDevice) {
  // A refused capacity leaves no usable table behind, which the next creation shows by failing.
  // The steps below then supply one requirement at a time and withhold another.
  EXPECT_FALSE(NQ_CreateTextureTable(0));
  EXPECT_EQ(CreateTexture(8, 8, plat::TexFormat::A8R8G8B8), nullptr);
  ASSERT_TRUE(NQ_CreateTextureTable(4));
  NQ_SetTextureDevice(nullptr);
  EXPECT_EQ(CreateTexture(8, 8, plat::TexFormat::A8R8G8B8), nullptr);
  NQ_SetTextureDevice(&dev);
  dev.failCreateTexture = true;
  auto png = TinyPng();
  EXPECT_EQ(EntryTexture(png.data(), uint32_t(png.size())), nullptr);
  // A texture that the device failed to make must not use up an entry.
  EXPECT_EQ(NQ_GetTextureCount(), 0u);
}

TEST_F(TextureTableTest, SpriteSystemGivesTheTableItsDevice) {
  // Pictures must load even when the model system never got a device.
  NQ_SetTextureDevice(nullptr);
  GraphicsSystem* g = NQ_CreateGraphicsSystem(966);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->InitDeviceObjects(&dev), 0u);
  EXPECT_EQ(NQ_GetTextureDevice(), &dev);
  EXPECT_NE(CreateTexture(8, 8, plat::TexFormat::A8R8G8B8), nullptr);
  // Deleting the device objects also takes the device away from the table, so it cannot create on
  // a device that is gone.
  g->DeleteDeviceObjects();
  EXPECT_EQ(NQ_GetTextureDevice(), nullptr);
  NQ_DestroyGraphicsSystem(g);
}

// The result is held between 2 and 1024, so above 1024 it is smaller than the input: 1025 gives
// 1024. Picture loading therefore has to refuse such sizes itself.
TEST(NextPowerOfTwo, RoundsUpBetweenTwoAnd1024) {
  const uint32_t cases[][2] = {{0, 2},      {1, 2},       {2, 2},       {3, 4},         {64, 64},
                               {65, 128},   {300, 512},   {640, 1024},  {1024, 1024},   {1025, 1024},
                               {2000, 1024}, {0xFFFFFFFF, 1024}};
  for (auto& c : cases) EXPECT_EQ(NextPowerOfTwo(c[0]), c[1]) << c[0];
}

// A PNG head: the signature, then the given chunks (length, type, data, CRC 0).
std::vector<uint8_t> PngHead(std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks,
                             uint32_t forcedFirstLength = 0) {
  // The eight signature bytes that every PNG starts with.
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  bool first = true;
  for (auto& [type, data] : chunks) {
    // Only the length field of the first chunk is replaced; its data keeps its real size. A forced
    // length of 0 means no replacement.
    uint32_t len = first && forcedFirstLength ? forcedFirstLength : uint32_t(data.size());
    first = false;
    // PNG numbers are stored high byte first: 300 becomes 00 00 01 2C.
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(len >> s));
    b.insert(b.end(), type.begin(), type.end());
    b.insert(b.end(), data.begin(), data.end());
    // The CRC is left at zero, so these heads suit only the size reader, which accepts them
    // without checking it.
    b.insert(b.end(), 4, 0);
  }
  return b;
}
std::vector<uint8_t> Ihdr(uint32_t w, uint32_t h) {
  std::vector<uint8_t> d;
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) d.push_back(uint8_t(v >> s));
  // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace 0. With the two
  // sizes this makes the 13 bytes of an IHDR.
  d.insert(d.end(), {8, 6, 0, 0, 0});
  return d;
}

// Texture sizes start at 0, so they show how far a failed call got. A bad signature leaves them at
// 0, while a failure after the signature writes 2 x 2, the rounded-up size of an empty picture.
TEST(GetPngSizeMem, ReadsTheHeaderAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t result, w, h;
    float tw, th;
  };
  auto real = kit::SolidPng(300, 200, 0xFFFFFFFF);
  auto skipped = PngHead({{"teXt", {1, 2, 3}}, {"IHDR", Ihdr(2000, 5)}});
  auto cut = PngHead({{"IHDR", Ihdr(300, 200)}});
  // Signature, chunk head and 6 data bytes: the width is whole, but only half of the height is
  // there.
  cut.resize(8 + 8 + 6);
  // A chunk takes 12 bytes besides its data, and 0xFFFFFFF8 + 12 is 4 in 32 bits, so a wrapped sum
  // would land inside the buffer and look valid.
  auto wrap = PngHead({{"teXt", {}}, {"IHDR", Ihdr(7, 7)}}, 0xFFFFFFF8);  // a length that would wrap 32 bits
  auto badSig = real;
  badSig[1] = 'X';
  const Case cases[] = {
      {"a real picture", real, 0, 300, 200, 512, 256},
      {"IHDR after another chunk, wide", skipped, 0, 2000, 5, 1024, 8},
      {"IHDR cut short", cut, plat::kFail, 0, 0, 2, 2},
      {"chunk length past the end", wrap, plat::kFail, 0, 0, 2, 2},
      {"bad signature", badSig, plat::kFail, 0, 0, 0, 0},
      {"signature only", std::vector<uint8_t>(real.begin(), real.begin() + 8), plat::kFail, 0, 0, 2, 2},
  };
  for (const auto& c : cases) {
    uint32_t w = 0, h = 0;
    float tw = 0, th = 0;
    EXPECT_EQ(GetPngSizeMem(c.bytes.data(), uint32_t(c.bytes.size()), &w, &h, &tw, &th), c.result) << c.what;
    // Width and height are checked only on success; the texture sizes below are checked in both
    // cases.
    if (c.result == 0) {
      EXPECT_EQ(w, c.w) << c.what;
      EXPECT_EQ(h, c.h) << c.what;
    }
    EXPECT_EQ(tw, c.tw) << c.what;
    EXPECT_EQ(th, c.th) << c.what;
  }
  uint32_t w, h;
  // The width pointer is required, whereas both texture size pointers may be null, as the last
  // call shows.
  EXPECT_EQ(GetPngSizeMem(real.data(), uint32_t(real.size()), nullptr, &h, nullptr, nullptr), plat::kFail);
  EXPECT_EQ(GetPngSizeMem(nullptr, 100, &w, &h, nullptr, nullptr), plat::kFail);
  EXPECT_EQ(GetPngSizeMem(real.data(), 0, &w, &h, nullptr, nullptr), plat::kFail);
  EXPECT_EQ(GetPngSizeMem(real.data(), uint32_t(real.size()), &w, &h, nullptr, nullptr), 0u);
}

TEST_F(TextureTableTest, ArchivePictureSitsTopLeftOfItsPowerOfTwoTexture) {
  std::vector<uint32_t> px(300 * 200, 0xFF336699);
  px[0] = 0xFF0000FF;            // opaque blue: kept
  px[1] = 0x000000FF;            // the colour key: transparent black
  // The last pixel of the picture, half transparent, checks that the far corner lands at (299,
  // 199) with its alpha kept.
  px[299 + 199 * 300] = 0x80FF0000;
  archive.Add("sys\\pic.png", kit::WritePng(300, 200, px));
  // An entry without bytes must fail in the same way as a name the archive does not have.
  archive.Add("sys\\empty.png", std::vector<uint8_t>{});
  WriteArchive();

  uint32_t w = 0, h = 0;
  float tw = 0, th = 0;
  ASSERT_EQ(GetPngSize("data\\data.vlt", "sys\\pic.png", &w, &h, &tw, &th), 0u);
  EXPECT_EQ(w, 300u);
  EXPECT_EQ(th, 256.0f);
  EXPECT_EQ(tw, 512.0f);  // right edge at u = 300 / 512
  EXPECT_EQ(GetPngSize("data\\data.vlt", "sys\\none.png", &w, &h, &tw, &th), plat::kFail);
  EXPECT_EQ(GetPngSize("data\\data.vlt", "sys\\empty.png", &w, &h, &tw, &th), plat::kFail);
  EXPECT_EQ(GetPngSize(nullptr, "sys\\pic.png", &w, &h, &tw, &th), plat::kFail);

  plat::Texture* t = EntryTexture("sys\\pic.png", "data\\data.vlt");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width(), 512u);
  EXPECT_EQ(t->Height(), 256u);
  EXPECT_EQ(t->Format(), plat::TexFormat::A8R8G8B8);
  EXPECT_EQ(Texel(t, 0, 0), 0xFF0000FFu);
  // The same blue as the texel before it, but with alpha 0, so the whole texel is cleared, colour
  // included.
  EXPECT_EQ(Texel(t, 1, 0), 0x00000000u);
  EXPECT_EQ(Texel(t, 2, 0), 0xFF336699u);
  EXPECT_EQ(Texel(t, 299, 199), 0x80FF0000u);
  // Texels right of and below the 300 x 200 picture stay transparent black out to the 512 x 256
  // edge.
  EXPECT_EQ(Texel(t, 300, 0), 0u);
  EXPECT_EQ(Texel(t, 0, 200), 0u);
  EXPECT_EQ(Texel(t, 511, 255), 0u);
  EXPECT_EQ(NQ_GetTextureCount(), 1u);
  EXPECT_EQ(EntryTexture("sys\\none.png", "data\\data.vlt"), nullptr);
  EXPECT_EQ(EntryTexture("sys\\empty.png", "data\\data.vlt"), nullptr);
  EXPECT_EQ(NQ_GetTextureCount(), 1u);
}

TEST_F(TextureTableTest, EveryPngKindDecodesToTheSameColours) {
  // Opaque greys, because the RGB kind carries no alpha here and the grey kind can only hold equal
  // channels. The RGBA and palette kinds get the list with varied alpha.
  std::vector<uint32_t> px = {0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFF404040};
  std::vector<uint32_t> withAlpha = {0xFF112233, 0x80445566, 0x00000000, 0xFF112233};
  struct Case {
    kit::PngKind kind;
    const std::vector<uint32_t>* pixels;
  } const cases[] = {{kit::PngKind::Rgba, &withAlpha},
                     {kit::PngKind::Rgb, &px},
                     {kit::PngKind::Palette, &withAlpha},
                     {kit::PngKind::Gray, &px}};
  for (const auto& c : cases) {
    auto png = kit::WritePng(2, 2, *c.pixels, c.kind);
    DecodedImage img;
    ASSERT_TRUE(DecodePng(png.data(), png.size(), img)) << int(c.kind);
    EXPECT_EQ(img.argb, *c.pixels) << int(c.kind);
  }
}

TEST_F(TextureTableTest, DamagedOrOversizedPicturesAreRefused) {
  auto good = kit::SolidPng(40, 30, 0xFF00FF00);
  auto truncated = std::vector<uint8_t>(good.begin(), good.end() - 20);
  auto badSig = good;
  badSig[0] = 0;
  auto crc = good;
  // 8 signature bytes, 8 of chunk head and 13 of data put the first CRC byte at offset 29.
  crc[8 + 8 + 13] ^= 0xFF;  // IHDR's CRC
  auto wide = kit::SolidPng(1025, 1, 0xFF000000);
  struct {
    const char* what;
    // A reference, so the vectors above must outlive this array.
    const std::vector<uint8_t>& bytes;
  } const cases[] = {{"truncated", truncated}, {"bad signature", badSig}, {"bad CRC", crc}, {"1025 wide", wide}};
  for (const auto& c : cases) {
    // Each picture is tried whole, one byte past the signature, and at 33 bytes, where the IHDR
    // chunk ends (8 + 25).
    for (size_t cut : {c.bytes.size(), size_t(9), size_t(33)}) {
      if (cut > c.bytes.size()) continue;
      EXPECT_EQ(EntryTexture(c.bytes.data(), uint32_t(cut)), nullptr) << c.what << " cut " << cut;
    }
  }
  EXPECT_EQ(NQ_GetTextureCount(), 0u);
  EXPECT_EQ(dev.LiveTextures(), 0);
  // The undamaged picture loads, so the refusals above come from the damage and not from the
  // set-up.
  EXPECT_NE(EntryTexture(good.data(), uint32_t(good.size())), nullptr);
  // 1024 is the largest width accepted, one less than the refused picture; the height of 3 is
  // rounded up to 4.
  auto big = kit::SolidPng(1024, 3, 0xFF000000);
  plat::Texture* t = EntryTexture(big.data(), uint32_t(big.size()));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width(), 1024u);
  EXPECT_EQ(t->Height(), 4u);
}

TEST_F(TextureTableTest, BmpFilesDecodeAndBrokenOnesFail) {
  // Five pixels of 3 bytes make 15, and BMP rows are padded to a multiple of 4, so the decoder
  // must step 16 bytes a row to get the later rows right.
  std::vector<uint32_t> px(5 * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 0x111111);
  auto bmp = kit::WriteBmp24(5, 3, px);
  WriteFile("face.bmp", bmp);
  plat::Texture* t = EntryTexture("face.bmp");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width(), 8u);
  EXPECT_EQ(t->Height(), 4u);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(Texel(t, x, y), px[y * 5 + x]) << x << "," << y;
  EXPECT_EQ(Texel(t, 5, 0), 0u);

  DecodedImage img;
  // Nothing, the two magic bytes, a partial header, both headers (14 + 40) without pixels, and a
  // file one byte short.
  for (size_t cut : {size_t(0), size_t(2), size_t(20), size_t(54), bmp.size() - 1})
    EXPECT_FALSE(DecodeBmp(bmp.data(), cut, img)) << cut;
  auto lying = bmp;
  // The offset becomes 240, while the file has 54 + 3 * 16 = 102 bytes.
  lying[10] = 0xF0;  // pixel data offset past the end
  EXPECT_FALSE(DecodeBmp(lying.data(), lying.size(), img));
  auto eightBit = bmp;
  // Offset 28 holds the bits per pixel; a depth of 8 is refused.
  eightBit[28] = 8;
  EXPECT_FALSE(DecodeBmp(eightBit.data(), eightBit.size(), img));
  EXPECT_EQ(EntryTexture("missing.bmp"), nullptr);
}

// Each channel keeps its high bits. For A1R5G5B5, 0x80FF8040 gives alpha 1, red 31, green 16 and
// blue 8, packed as 0xFE08. Alpha 0x7F has its top bit clear and becomes 0, hence 0x7E08. R5G6B5
// drops alpha and gives green 6 bits: 0xF800 + 0x400 + 8 = 0xFC08.
TEST(PackTexel16, SixteenBitFormatsKeepTheTopBits) {
  EXPECT_EQ(PackTexel16(0x80FF8040, plat::TexFormat::A4R4G4B4), 0x8F84);
  EXPECT_EQ(PackTexel16(0x80FF8040, plat::TexFormat::A1R5G5B5), 0xFE08);
  EXPECT_EQ(PackTexel16(0x7FFF8040, plat::TexFormat::A1R5G5B5), 0x7E08);
  EXPECT_EQ(PackTexel16(0xFFFF8040, plat::TexFormat::R5G6B5), 0xFC08);
}

}  // namespace
