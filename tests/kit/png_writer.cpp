/*
 * Turns arrays of ARGB pixels into PNG files in memory through libpng, and into 24-bit BMP files
 * written byte by byte. WritePng repacks the pixels into the layout of the chosen colour type and
 * collects a palette when one is needed, then Encode hands the rows to libpng, whose output comes
 * back through Append. SolidPng takes the same path with one repeated colour. A pixel count that
 * does not match the size, or an error inside libpng, gives an empty vector.
 */
#include "tests/kit/png_writer.h"

#include <png.h>

#include <algorithm>

namespace kit {
namespace {

// libpng calls this for each piece of output; the io pointer is the vector Encode registers with
// png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Memory needs no flushing, but with a null pointer instead libpng would use its own flush, which
// treats the io pointer as a FILE.
void Flush(png_structp) {}

std::vector<uint8_t> Encode(uint32_t w, uint32_t h, int colourType, int channels, const std::vector<uint8_t>& pixels,
                            const std::vector<uint32_t>& palette);

}  // namespace

std::vector<uint8_t> WritePng(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb, PngKind kind) {
  std::vector<uint8_t> out;
  if (w == 0 || h == 0 || argb.size() != size_t(w) * h) return out;
  // Rows laid out for the chosen colour type, and the palette if any.
  std::vector<uint32_t> palette;
  std::vector<uint8_t> pixels;
  int colourType = PNG_COLOR_TYPE_RGBA, channels = 4;
  switch (kind) {
    case PngKind::Rgba: break;
    case PngKind::Rgb: colourType = PNG_COLOR_TYPE_RGB; channels = 3; break;
    case PngKind::Gray: colourType = PNG_COLOR_TYPE_GRAY; channels = 1; break;
    case PngKind::Palette:
      colourType = PNG_COLOR_TYPE_PALETTE;
      channels = 1;
      // Non-opaque entries first, so that tRNS stays short.
      for (uint32_t c : argb)
        if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
      // Pixels become one-byte indices, so a 257th colour could not be addressed.
      if (palette.size() > 256) return out;
      // tRNS entries belong to palette entries by position from 0. FF000000, 80FF0000, FFFFFFFF
      // becomes 80FF0000, FF000000, FFFFFFFF, and a single alpha byte is enough.
      std::stable_partition(palette.begin(), palette.end(), [](uint32_t c) { return (c >> 24) != 0xFF; });
      break;
  }
  pixels.reserve(size_t(w) * h * channels);
  for (uint32_t c : argb) {
    uint8_t a = uint8_t(c >> 24), r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
    switch (kind) {
      case PngKind::Rgba: pixels.insert(pixels.end(), {r, g, b, a}); break;
      case PngKind::Rgb: pixels.insert(pixels.end(), {r, g, b}); break;
      case PngKind::Gray: pixels.push_back(g); break;
      case PngKind::Palette:
        // The lookup must follow the partition above, which moves the entries. It cannot miss, as
        // every colour was collected.
        pixels.push_back(uint8_t(std::find(palette.begin(), palette.end(), c) - palette.begin()));
        break;
    }
  }
  return Encode(w, h, colourType, channels, pixels, palette);
}

namespace {
std::vector<uint8_t> Encode(const uint32_t w, const uint32_t h, const int colourType, const int channels,
                            const std::vector<uint8_t>& pixels, const std::vector<uint32_t>& palette) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  // These vectors stand before setjmp so that a longjmp out of libpng skips no destructor.
  std::vector<png_color> plte;
  std::vector<png_byte> trns;
  std::vector<png_bytep> rows(h);
  // With no error handler given, libpng reports failures by jumping back here. The result is a
  // fresh empty vector because out may already hold part of a file.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, Flush);
  png_set_IHDR(png, info, w, h, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    for (uint32_t c : palette) {
      plte.push_back(png_color{png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
      if ((c >> 24) != 0xFF) trns.push_back(png_byte(c >> 24));
    }
    png_set_PLTE(png, info, plte.data(), int(plte.size()));
    if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  }
  png_write_info(png, info);
  // The rows point into pixels without a copy; the cast is there because libpng's row type is not
  // const.
  for (uint32_t y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(pixels.data() + size_t(y) * w * channels);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}
}  // namespace

std::vector<uint8_t> SolidPng(uint32_t w, uint32_t h, uint32_t argb, PngKind kind) {
  return WritePng(w, h, std::vector<uint32_t>(size_t(w) * h, argb), kind);
}

std::vector<uint8_t> WriteBmp24(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> out;
  if (w == 0 || h == 0 || argb.size() != size_t(w) * h) return out;
  // Rounds the row up to a multiple of 4: w = 3 gives (9 + 3) & ~3 = 12, so three zero bytes
  // follow each row.
  uint32_t stride = (w * 3 + 3) & ~3u;
  uint32_t dataSize = stride * h, fileSize = 54 + dataSize;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  out.push_back('B');
  out.push_back('M');
  u32(fileSize);
  u32(0);
  u32(54);
  u32(40);
  u32(w);
  u32(h);
  u16(1);
  u16(24);
  u32(0);
  u32(dataSize);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (uint32_t row = 0; row < h; ++row) {
    uint32_t y = h - 1 - row;  // bottom-up
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t c = argb[size_t(y) * w + x];
      // BMP stores blue, green, red; alpha is dropped.
      out.push_back(uint8_t(c));
      out.push_back(uint8_t(c >> 8));
      out.push_back(uint8_t(c >> 16));
    }
    for (uint32_t p = w * 3; p < stride; ++p) out.push_back(0);
  }
  return out;
}

}  // namespace kit
