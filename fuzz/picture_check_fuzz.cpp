// The check of a picture the player chose: any bytes as a BMP and as a
// PNG against the portrait and badge sizes. An accepted picture must be
// one of the sizes asked for.
#include <cstddef>
#include <cstdint>

#include "panels/picture_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (PictureKind kind : {PictureKind::Bmp, PictureKind::Png}) {
    PictureSize got{};
    if (CheckPictureBytes(kind, data, size, kFacePictureSizes, 2, &got) == 0) {
      const bool listed = (got.width == 64 && got.height == 64) || (got.width == 90 && got.height == 110);
      if (!listed) __builtin_trap();
    }
    if (CheckPictureBytes(kind, data, size, kBadgePictureSizes, 1, &got) == 0 &&
        (got.width != 64 || got.height != 64))
      __builtin_trap();
  }
  return 0;
}
