// The imported-picture check over bytes: both kinds, both size lists (the
// badge's and the portraits'). Input: a kind byte, then the file.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "panels/picture_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  PictureKind kind = (data[0] & 1) ? PictureKind::Png : PictureKind::Bmp;
  ++data;
  --size;
  PictureSize got{};
  if (CheckPictureBytes(kind, data, size, kBadgePictureSizes, std::size(kBadgePictureSizes), &got) == 0 &&
      (got.width != 64 || got.height != 64))
    __builtin_trap();
  if (CheckPictureBytes(kind, data, size, kFacePictureSizes, std::size(kFacePictureSizes), &got) == 0 &&
      !((got.width == 64 && got.height == 64) || (got.width == 90 && got.height == 110)))
    __builtin_trap();
  return 0;
}
