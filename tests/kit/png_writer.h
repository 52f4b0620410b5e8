// PNG pictures for tests and the sample installation, written with libpng.
#pragma once
#include <cstdint>
#include <vector>

namespace kit {

enum class PngKind {
  Rgba,     // 8-bit RGBA
  Rgb,      // 8-bit RGB (alpha dropped)
  Palette,  // 8-bit palette of the picture's colours, tRNS for the non-opaque ones (at most 256 colours)
  Gray,     // 8-bit grey from the green channel
};

// pixels: ARGB, top row first, width x height of them. Empty on failure.
std::vector<uint8_t> WritePng(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb,
                              PngKind kind = PngKind::Rgba);
std::vector<uint8_t> SolidPng(uint32_t width, uint32_t height, uint32_t argb, PngKind kind = PngKind::Rgba);

// An uncompressed 24-bit BMP (bottom-up rows padded to 4 bytes).
std::vector<uint8_t> WriteBmp24(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb);

}  // namespace kit
