/*
 * Checks a picture the player has chosen and copies it into one of the game's folders.
 * CheckPictureFile works out the kind from the path, reads the file, has CheckPictureBytes test
 * header, size and decoded pixels, and hands the bytes over in a CheckedPicture. ImportPicture
 * writes those same bytes under a name built from the local time. It does not examine the pixels
 * again, so the check has to come first.
 */
#include "panels/picture_import.h"

#include <cstdio>
#include <cstring>

#include "engine/image_decode.h"
#include "engine/texture_table.h"
#include "platform/file_chooser.h"
#include "platform/files.h"
#include "platform/result.h"

namespace {

// Bytes are joined one at a time, low byte first, so the pointer needs no alignment.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
int32_t I32(const uint8_t* p) { return int32_t(U32(p)); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Both sides compare as 64-bit values, so a BMP height of -64 stays negative and cannot equal a
// listed 64. An empty list matches nothing.
bool SizeListed(int64_t w, int64_t h, const PictureSize* sizes, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (w == sizes[i].width && h == sizes[i].height) return true;
  return false;
}

// Makes each folder of a game path such as "save\\badge" in turn.
void MakeFolders(const char* folder) {
  std::string path = folder;
  // The loop runs one past the end so that the last folder is made too: "save\\badge" gives "save"
  // at i = 4 and the whole path at i = 10.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > 0) (void)plat::MakeDirectory(path.substr(0, i));  // a failure shows in the copy
    }
  }
}

}  // namespace

PictureKind PictureKindOfPath(std::string_view path) {
  if (path.size() <= 3) return PictureKind::None;
  char e[3] = {Lower(path[path.size() - 3]), Lower(path[path.size() - 2]), Lower(path[path.size() - 1])};
  if (std::memcmp(e, "bmp", 3) == 0) return PictureKind::Bmp;
  if (std::memcmp(e, "png", 3) == 0) return PictureKind::Png;
  return PictureKind::None;
}

uint32_t CheckPictureBytes(PictureKind kind, const uint8_t* data, size_t size, const PictureSize* sizes,
                           size_t count, PictureSize* outSize) {
  if (!data || size == 0 || size > kMaxPictureFileBytes) return plat::kFail;
  int64_t w = 0, h = 0;
  if (kind == PictureKind::Bmp) {
    // The length test comes first because the header fields below are read up to offset 49.
    if (size < 59 || data[0] != 'B' || data[1] != 'M') return plat::kFail;
    // These are the BMP fields for bits per pixel, compression and palette colours used.
    if (U16(data + 28) != 24 || U32(data + 30) != 0 || U32(data + 46) != 0) return plat::kFail;
    w = I32(data + 18);
    h = I32(data + 22);  // a top-down picture (negative height) never matches
  } else if (kind == PictureKind::Png) {
    uint32_t pw = 0, ph = 0;
    if (GetPngSizeMem(data, uint32_t(size), &pw, &ph, nullptr, nullptr) != 0) return plat::kFail;
    w = pw;
    h = ph;
  } else {
    return plat::kFail;
  }
  if (!SizeListed(w, h, sizes, count)) return plat::kFail;
  // The header alone can lie: the picture must also decode to that size.
  DecodedImage img;
  bool ok = kind == PictureKind::Bmp ? DecodeBmp(data, size, img) : DecodePng(data, size, img);
  if (!ok || img.width != w || img.height != h) return plat::kFail;
  if (outSize) *outSize = PictureSize{uint32_t(w), uint32_t(h)};
  return 0;
}

uint32_t CheckPictureFile(const std::string& hostPath, const PictureSize* sizes, size_t count, CheckedPicture* out) {
  if (hostPath.size() >= plat::kMaxChosenPath) return plat::kFail;
  PictureKind kind = PictureKindOfPath(hostPath);
  if (kind == PictureKind::None || !out) return plat::kFail;
  // Filled locally and moved at the end, so a failed check leaves the caller's record as it was.
  CheckedPicture pic;
  pic.kind = kind;
  pic.extension = hostPath.substr(hostPath.size() - 3);
  if (!plat::ReadHostFileBytes(hostPath, kMaxPictureFileBytes, pic.bytes)) return plat::kFail;
  if (CheckPictureBytes(kind, pic.bytes.data(), pic.bytes.size(), sizes, count, &pic.size) != 0) return plat::kFail;
  *out = std::move(pic);
  return 0;
}

std::string PictureStampPath(const char* folder, const std::tm& t, std::string_view extension) {
  char stamp[64];
  // Second 7, minute 5, hour 9, day 3, tm_mon 2 and tm_year 124 give "0705090302124".
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%03d", t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon,
                t.tm_year);
  std::string path = folder ? folder : "";
  path += '\\';
  path += stamp;
  path += '.';
  path += extension;
  return path;
}

uint32_t ImportPicture(const CheckedPicture& picture, const char* folder, std::time_t now, std::string* outPath) {
  if (outPath) outPath->clear();
  if (!folder || picture.bytes.empty() || picture.extension.size() != 3) return plat::kFail;
  MakeFolders(folder);
  // Two imports in one second would share a name: the later one takes
  // the next free second instead of replacing the earlier file.
  for (int step = 0; step < 120; ++step) {
    // Adding to the time before the conversion carries correctly: second 59 steps to 00 of the
    // next minute.
    std::time_t t = now + step;
    std::tm local{};
    if (!localtime_r(&t, &local)) return plat::kFail;
    std::string path = PictureStampPath(folder, local, picture.extension);
    if (plat::FileExists(path)) continue;
    if (!plat::WriteFileAtomic(path, picture.bytes.data(), picture.bytes.size(), true)) {
      if (plat::FileExists(path)) continue;  // taken between the look and the write
      return plat::kFail;
    }
    if (outPath) *outPath = path;
    return 0;
  }
  // Reached when 120 stamps in a row are taken.
  return plat::kFail;
}
