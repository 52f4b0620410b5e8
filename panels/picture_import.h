// Pictures the player brings in (unit and ship badges, the commander's
// portraits): the check of a chosen file (a 24-bit uncompressed bottom-up
// BMP or a PNG of one of the exact sizes given, decoded once to be sure)
// and its copy into a save folder under a time-stamped name. The chosen
// host path is only read; what the game keeps is the stamped game path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sprite.h"  // PictureSize: only width and height are used here

inline constexpr PictureSize kBadgePictureSizes[] = {{64, 64}};
inline constexpr PictureSize kFacePictureSizes[] = {{64, 64}, {90, 110}};
inline constexpr const char* kBadgeFolder = "save\\badge";
inline constexpr const char* kFaceFolder = "save\\face";
// The open-file chooser's filter (CP932 description in UTF-8 here).
inline constexpr const char* kPictureFilterName = "画像ファイル(*.bmp;*.png)";
inline constexpr const char* kPicturePatterns = "*.bmp;*.png";
// Files larger than this are no picture of the sizes the game takes.
constexpr size_t kMaxPictureFileBytes = 4u << 20;

enum class PictureKind { None, Bmp, Png };

// The kind from the path's last three characters in either letter case
// ("bmp" or "png", no dot needed); None for a path of 3 bytes or fewer.
PictureKind PictureKindOfPath(std::string_view path);

// Checks picture bytes of the kind: the header rules, a full decode, and
// a size equal to one of sizes[count]. 0 or kFail.
[[nodiscard]] uint32_t CheckPictureBytes(PictureKind kind, const uint8_t* data, size_t size,
                                         const PictureSize* sizes, size_t count, PictureSize* outSize = nullptr);

struct CheckedPicture {
  PictureKind kind = PictureKind::None;
  std::string extension;  // the chosen name's last three characters as typed
  std::vector<uint8_t> bytes;
  PictureSize size{};
};

// Reads the chosen file (a host path) whole and checks it; on success out
// holds what the import copies. 0 or kFail (nothing read for a wrong kind
// or for a path of plat::kMaxChosenPath bytes or more, never cut short).
[[nodiscard]] uint32_t CheckPictureFile(const std::string& hostPath, const PictureSize* sizes, size_t count,
                                        CheckedPicture* out);

// folder + "\\" + ssmmhhddMMyyy + "." + extension, from the local time t
// (month from 0, years since 1900 in three digits).
std::string PictureStampPath(const char* folder, const std::tm& t, std::string_view extension);

// Copies the checked picture into the game folder (made when missing)
// under the stamp of `now`; a stamp whose file exists steps on by a
// second. The file is written whole through a temporary file. 0 with the
// game path in outPath, or kFail with outPath empty.
[[nodiscard]] uint32_t ImportPicture(const CheckedPicture& picture, const char* folder, std::time_t now,
                                     std::string* outPath);
