// Pictures to textures: PNG (libpng, read from memory) and uncompressed
// BMP (our own reader), decoded to ARGB and placed unscaled at the top-left
// of a power-of-two texture whose other texels are transparent black.
// Every read is bounded by the data's size; pictures above 1024 pixels on
// a side are refused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx_device.h"

// Texture format codes as the engine stores them (Direct3D's numbers);
// 0 means "as the picture has it".
enum : uint32_t {
  kFmtUnknown = 0,
  kFmtA8R8G8B8 = 21,
  kFmtX8R8G8B8 = 22,
  kFmtR5G6B5 = 23,
  kFmtX1R5G5B5 = 24,
  kFmtA1R5G5B5 = 25,
  kFmtA4R4G4B4 = 26,
};
// False for 0 and codes the device does not know.
bool TexFormatFromCode(uint32_t code, plat::TexFormat* out);
uint32_t CodeFromTexFormat(plat::TexFormat f);

constexpr uint32_t kMaxPictureSide = 1024;

struct DecodedImage {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> argb;  // top row first
  bool hasAlpha = false;
};

bool IsPng(const void* data, size_t size);
bool IsBmp(const void* data, size_t size);
bool DecodePng(const void* data, size_t size, DecodedImage& out);
// 24- and 32-bit uncompressed BMP, bottom-up or top-down.
bool DecodeBmp(const void* data, size_t size, DecodedImage& out);
// PNG or BMP by signature.
bool DecodeImage(const void* data, size_t size, DecodedImage& out);

// The loaders' colour key: texels equal to this ARGB value become
// transparent black.
constexpr uint32_t kLoaderColourKey = 0x000000FF;

// Makes a texture of the picture: formatCode 0 takes A8R8G8B8. Failures:
// kFail (bad data, too large, no device), or the device's error.
plat::HResult CreateTextureFromImage(plat::Device* device, const void* data, size_t size, uint32_t formatCode,
                                     plat::Texture** out);
// The same from a decoded picture.
plat::HResult CreateTextureFromDecoded(plat::Device* device, const DecodedImage& img, uint32_t formatCode,
                                       plat::Texture** out);
// Converts one ARGB value to the texel of a 16-bit format.
uint16_t PackTexel16(uint32_t argb, plat::TexFormat f);
