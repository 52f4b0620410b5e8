// The picture readers: PNG and BMP decoding, the PNG size walk, and the
// texture made from a picture.
#include <cstddef>
#include <cstdint>

#include "engine/image_decode.h"
#include "engine/texture_table.h"
#include "platform/recording_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedImage img;
  if (DecodePng(data, size, img) && img.argb.size() != size_t(img.width) * img.height) __builtin_trap();
  if (DecodeBmp(data, size, img) && img.argb.size() != size_t(img.width) * img.height) __builtin_trap();
  uint32_t w = 0, h = 0;
  float tw = 0, th = 0;
  (void)GetPngSizeMem(data, uint32_t(size), &w, &h, &tw, &th);
  static plat::RecordingDevice dev;
  plat::Texture* t = nullptr;
  if (!plat::Failed(CreateTextureFromImage(&dev, data, size, kFmtA4R4G4B4, &t))) delete t;
  dev.Clear();
  return 0;
}
