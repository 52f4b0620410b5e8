/*
 * Turns PNG or BMP bytes into 32-bit ARGB pixels and those into a texture. CreateTextureFromImage
 * runs the whole path: the signature picks a decoder, which fills a DecodedImage, and
 * CreateTextureFromDecoded copies it into a power-of-two texture. Both decoders reject sides above
 * kMaxPictureSide, and a failed decode leaves the image reset. Output pointers are nulled before
 * any work, so a failure never leaves an old one behind.
 */
#include "engine/image_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

#include "engine/texture_table.h"

// A null out only asks whether the code is known. On failure out is left untouched.
bool TexFormatFromCode(uint32_t code, plat::TexFormat* out) {
  plat::TexFormat f;
  switch (code) {
    case kFmtA8R8G8B8: f = plat::TexFormat::A8R8G8B8; break;
    case kFmtX8R8G8B8: f = plat::TexFormat::X8R8G8B8; break;
    case kFmtR5G6B5: f = plat::TexFormat::R5G6B5; break;
    case kFmtX1R5G5B5: f = plat::TexFormat::X1R5G5B5; break;
    case kFmtA1R5G5B5: f = plat::TexFormat::A1R5G5B5; break;
    case kFmtA4R4G4B4: f = plat::TexFormat::A4R4G4B4; break;
    default: return false;
  }
  if (out) *out = f;
  return true;
}

uint32_t CodeFromTexFormat(plat::TexFormat f) {
  switch (f) {
    case plat::TexFormat::A8R8G8B8: return kFmtA8R8G8B8;
    case plat::TexFormat::X8R8G8B8: return kFmtX8R8G8B8;
    case plat::TexFormat::R5G6B5: return kFmtR5G6B5;
    case plat::TexFormat::X1R5G5B5: return kFmtX1R5G5B5;
    case plat::TexFormat::A1R5G5B5: return kFmtA1R5G5B5;
    case plat::TexFormat::A4R4G4B4: return kFmtA4R4G4B4;
  }
  return kFmtUnknown;
}

bool IsPng(const void* data, size_t size) {
  static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return data && size >= 8 && std::memcmp(data, kSig, 8) == 0;
}

bool IsBmp(const void* data, size_t size) {
  return data && size >= 2 && static_cast<const uint8_t*>(data)[0] == 'B' && static_cast<const uint8_t*>(data)[1] == 'M';
}

namespace {

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // pos never passes size, so the subtraction cannot wrap, whereas pos + n could.
  if (n > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}
// libpng does not allow its error handler to return, so this jumps back to the setjmp in
// DecodePng.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// The top byte is widened before the shift, since 0x80 or more shifted by 24 would not fit a
// signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

bool DecodePng(const void* data, size_t size, DecodedImage& out) {
  out = DecodedImage{};
  if (!IsPng(data, size)) return false;
  PngSource src{static_cast<const uint8_t*>(data), size, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Declared before setjmp so that a jump out of libpng skips no destructor. Keep objects with
  // destructors out of the block below.
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  bool ok = false;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &src, PngRead);
    // Set before the header is read, so libpng itself refuses oversized pictures, as well as
    // chunks needing more than 8 MiB.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) png_error(png, "size");
    // Asked before the transforms below, which give every picture an alpha channel.
    bool alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // These steps bring every PNG kind to 8-bit RGBA: palettes, low-depth grey and tRNS are
    // expanded, 16-bit samples cut to 8, grey spread to RGB and missing alpha filled with 0xFF.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below assume four bytes a pixel; any other layout would make libpng write
    // outside its row.
    if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "layout");
    rgba.resize(size_t(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgba.data() + size_t(y) * w * 4;
    png_read_image(png, rows.data());
    out.width = w;
    out.height = h;
    out.hasAlpha = alpha;
    ok = true;
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!ok) {
    out = DecodedImage{};
    return false;
  }
  out.argb.resize(size_t(out.width) * out.height);
  for (size_t i = 0; i < out.argb.size(); ++i) {
    const uint8_t* p = &rgba[i * 4];
    // Reorders the bytes: R 10, G 20, B 30, A FF in hex becomes 0xFF102030.
    out.argb[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  return true;
}

bool DecodeBmp(const void* data, size_t size, DecodedImage& out) {
  out = DecodedImage{};
  const auto* b = static_cast<const uint8_t*>(data);
  // File header (14) and at least the 40-byte information header.
  if (!IsBmp(data, size) || size < 54) return false;
  uint32_t pixelOffset = Le32(b + 10);
  uint32_t headerSize = Le32(b + 14);
  // Added in 64 bits, so a huge header size cannot wrap and pass.
  if (headerSize < 40 || uint64_t(14) + headerSize > size) return false;
  int32_t w = int32_t(Le32(b + 18)), h = int32_t(Le32(b + 22));
  uint16_t planes = Le16(b + 26), bits = Le16(b + 28);
  uint32_t compression = Le32(b + 30);
  if (planes != 1 || (bits != 24 && bits != 32) || compression != 0) return false;
  bool topDown = h < 0;
  // A negative height marks rows stored top first. It is widened before negation because the
  // smallest int32 has no positive counterpart.
  int64_t absH = topDown ? -int64_t(h) : int64_t(h);
  if (w <= 0 || absH <= 0 || w > int32_t(kMaxPictureSide) || absH > kMaxPictureSide) return false;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, so the stride is 16.
  uint64_t stride = (uint64_t(w) * bits / 8 + 3) & ~uint64_t(3);
  if (uint64_t(pixelOffset) + stride * uint64_t(absH) > size) return false;
  out.width = uint32_t(w);
  out.height = uint32_t(absH);
  out.argb.resize(size_t(out.width) * out.height);
  uint32_t bpp = bits / 8;
  for (uint32_t y = 0; y < out.height; ++y) {
    // Bottom-up files store the last row first: with height 4, output row 0 reads stored row 3.
    uint32_t srcRow = topDown ? y : out.height - 1 - y;
    const uint8_t* row = b + pixelOffset + stride * srcRow;
    for (uint32_t x = 0; x < out.width; ++x) {
      const uint8_t* p = row + size_t(x) * bpp;
      // Pixels are stored blue, green, red. Alpha is forced opaque, and the fourth byte of a
      // 32-bit pixel is ignored.
      out.argb[size_t(y) * out.width + x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  }
  return true;
}

bool DecodeImage(const void* data, size_t size, DecodedImage& out) {
  if (IsPng(data, size)) return DecodePng(data, size, out);
  if (IsBmp(data, size)) return DecodeBmp(data, size, out);
  out = DecodedImage{};
  return false;
}

// Keeps the top bits of each channel without rounding. 0x80FF8040 packs to 0x8F84 in A4R4G4B4; in
// A1R5G5B5 an alpha of 128 or more sets the single bit.
uint16_t PackTexel16(uint32_t c, plat::TexFormat f) {
  uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
  switch (f) {
    case plat::TexFormat::A4R4G4B4: return uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (bl >> 4));
    case plat::TexFormat::A1R5G5B5: return uint16_t((a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (bl >> 3));
    case plat::TexFormat::X1R5G5B5: return uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (bl >> 3));
    case plat::TexFormat::R5G6B5: return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (bl >> 3));
    default: return 0;
  }
}

plat::HResult CreateTextureFromDecoded(plat::Device* device, const DecodedImage& img, uint32_t formatCode,
                                       plat::Texture** out) {
  if (!out) return plat::kFail;
  *out = nullptr;
  if (!device || img.width == 0 || img.height == 0 || img.width > kMaxPictureSide ||
      img.height > kMaxPictureSide || img.argb.size() != size_t(img.width) * img.height)
    return plat::kFail;
  plat::TexFormat f = plat::TexFormat::A8R8G8B8;
  // kFmtUnknown means the default A8R8G8B8, while any other unlisted code fails.
  if (formatCode != kFmtUnknown && !TexFormatFromCode(formatCode, &f)) return plat::kFail;
  uint32_t tw = NextPowerOfTwo(img.width), th = NextPowerOfTwo(img.height);
  plat::Texture* t = nullptr;
  plat::HResult hr = device->CreateTexture(tw, th, f, &t);
  if (plat::Failed(hr) || !t) return plat::Failed(hr) ? hr : plat::kFail;
  // Deletes the texture on each early return below, until release hands it to the caller.
  std::unique_ptr<plat::Texture> own(t);
  // The device may return another size than asked for, and the copy needs the whole picture to
  // fit.
  if (t->Width() < img.width || t->Height() < img.height) return plat::kFail;
  void* bits = nullptr;
  uint32_t pitch = 0;
  hr = t->Lock(&bits, &pitch);
  if (plat::Failed(hr) || !bits) return plat::kFail;
  uint32_t bpp = plat::BytesPerPixel(f);
  if (pitch < t->Width() * bpp) {
    t->Unlock();
    return plat::kFail;
  }
  auto* base = static_cast<uint8_t*>(bits);
  // Clears the padding beyond the picture too: a 100 by 60 picture leaves a border in a 128 by 64
  // texture. Going row by row leaves the bytes between rows alone.
  for (uint32_t y = 0; y < t->Height(); ++y) std::memset(base + size_t(y) * pitch, 0, size_t(t->Width()) * bpp);
  for (uint32_t y = 0; y < img.height; ++y) {
    uint8_t* row = base + size_t(y) * pitch;
    for (uint32_t x = 0; x < img.width; ++x) {
      uint32_t c = img.argb[size_t(y) * img.width + x];
      // Keyed pixels become transparent black before packing, so the 16-bit formats get the same
      // treatment.
      if (c == kLoaderColourKey) c = 0;
      if (bpp == 4) {
        std::memcpy(row + size_t(x) * 4, &c, 4);
      } else {
        uint16_t v = PackTexel16(c, f);
        std::memcpy(row + size_t(x) * 2, &v, 2);
      }
    }
  }
  hr = t->Unlock();
  if (plat::Failed(hr)) return hr;
  *out = own.release();
  return plat::kOk;
}

plat::HResult CreateTextureFromImage(plat::Device* device, const void* data, size_t size, uint32_t formatCode,
                                     plat::Texture** out) {
  if (!out) return plat::kFail;
  *out = nullptr;
  if (!device) return plat::kFail;
  DecodedImage img;
  if (!DecodeImage(data, size, img)) return plat::kFail;
  return CreateTextureFromDecoded(device, img, formatCode, out);
}
