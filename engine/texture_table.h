// The process-wide texture table: the registry of shared textures. It holds
// the one owning reference on each registered texture; users keep the bare
// pointer until they give it back with NQ_ReleaseTexture.
//
// A picture of w x h pixels lies unscaled at the top-left of a texture of
// NextPowerOfTwo(w) x NextPowerOfTwo(h), the rest transparent black, and is
// addressed by (0, 0) to (w / NextPowerOfTwo(w), h / NextPowerOfTwo(h)).
#pragma once
#include <cstdint>

#include "platform/gfx_device.h"

[[nodiscard]] bool NQ_CreateTextureTable(uint32_t capacity);
void NQ_ReleaseAllTextures();

// The device every creation uses; the sprite system sets it when it gets
// its device and clears it when it lets the device go. Null makes every
// creation fail.
void NQ_SetTextureDevice(plat::Device* device);
plat::Device* NQ_GetTextureDevice();

// From an image file (PNG or BMP).
plat::Texture* EntryTexture(const char* path);
// From a member of an archive (note the order: member first).
plat::Texture* EntryTexture(const char* memberName, const char* archivePath);
// From image bytes.
plat::Texture* EntryTexture(const void* data, uint32_t size);
// An empty texture of one level (contents transparent black).
plat::Texture* CreateTexture(uint32_t width, uint32_t height, plat::TexFormat format);
// 1 when the texture was registered and is now released, else 0.
uint32_t NQ_ReleaseTexture(plat::Texture* texture);

// Number of textures registered now, and the entry at an index (null when
// free or out of range), for checks.
uint32_t NQ_GetTextureCount();
plat::Texture* NQ_TextureEntry(uint32_t index);

// The smallest power of two not below n, at least 2 and at most 1024.
uint32_t NextPowerOfTwo(uint32_t n);
// Width and height of a PNG (archive member, or bytes) from its IHDR, and
// NextPowerOfTwo of each as floats where the pointers are given.
// 0 or 0x80004005.
[[nodiscard]] uint32_t GetPngSize(const char* archivePath, const char* memberName, uint32_t* width, uint32_t* height,
                    float* texWidth, float* texHeight);
[[nodiscard]] uint32_t GetPngSizeMem(const void* data, uint32_t size, uint32_t* width, uint32_t* height, float* texWidth,
                       float* texHeight);
