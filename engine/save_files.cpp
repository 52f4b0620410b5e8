#include "engine/save_files.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/nq_diag.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/sjis.h"
#include "platform/result.h"

namespace {
using plat::kFail;

// Length of the folder part of a path (up to its last separator), walked
// character by character so a Shift-JIS trail byte is never taken for '\\'.
size_t FolderLength(const char* path) {
  size_t n = std::strlen(path), end = 0;
  for (size_t i = 0; i < n;) {
    size_t len = plat::SjisCharLen(path, i, n);
    if (len == 1 && (path[i] == '\\' || path[i] == '/')) end = i;
    i += len;
  }
  return end;
}
}  // namespace

void ReportSaveWriteFailure(const char* gamePath) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  std::string text = std::string(plat::SJ("セーブフォルダに書き込めません。設定と記録は保存されません。\n")) +
                     (gamePath ? gamePath : "");
  plat::ShowMessageBox(plat::kGameTitle, text.c_str(), plat::BoxIcon::Warning);
}

std::string SaveFolderPath(const char* name) { return std::string("save\\") + (name ? name : ""); }

uint8_t* ReadWholeFile(const char* path, uint32_t size) {
  if (!path || size == 0) return nullptr;
  // The size is checked before reading, so a huge file is never loaded.
  if (plat::StatFile(plat::HostPath(path)).size != int64_t(size)) return nullptr;
  std::vector<uint8_t> bytes;
  if (!plat::ReadFileBytes(path, bytes) || bytes.size() != size) return nullptr;
  uint8_t* buffer = new (std::nothrow) uint8_t[size];
  if (!buffer) return nullptr;
  std::memcpy(buffer, bytes.data(), size);
  return buffer;
}

uint32_t WriteWholeFile(const void* buffer, const char* path, uint32_t size) {
  if (!buffer || !path || size == 0) return kFail;
  size_t folder = FolderLength(path);
  if (folder > 0) plat::MakeDirectory(std::string(path, folder));  // one level; failure shows at the write
  if (plat::WriteFileAtomic(path, buffer, size)) return 0;
  ReportSaveWriteFailure(path);
  return kFail;
}

uint32_t ORB_ReadSaveFile(const char* name, void* buffer, uint32_t size) {
  if (!name || !buffer) return 0;
  std::vector<uint8_t> bytes;
  if (!plat::ReadFileBytes(SaveFolderPath(name), bytes)) return 0;
  if (bytes.empty()) {
    NQ_Trace("%s", plat::SJ("FileSize 取得失敗\n"));
    return 0;
  }
  uint32_t n = bytes.size() < size ? uint32_t(bytes.size()) : size;
  std::memcpy(buffer, bytes.data(), n);
  return n;
}

uint32_t ORB_CreateSaveFile(const char* name, const void* buffer, uint32_t size) {
  if (!name || (!buffer && size)) return 0;
  std::string path = SaveFolderPath(name);
  if (plat::WriteFileAtomic(path, buffer, size, true)) return size;
  if (!plat::FileExists(path)) ReportSaveWriteFailure(path.c_str());  // an existing file is kept on purpose
  return 0;
}

uint32_t ORB_WriteSaveFile(const char* name, const void* buffer, uint32_t size) {
  if (!name || (!buffer && size)) return 0;
  std::string path = SaveFolderPath(name);
  if (plat::WriteFileAtomic(path, buffer, size)) return size;
  ReportSaveWriteFailure(path.c_str());
  return 0;
}

bool IsSavedPicturePath(const char* path, size_t cap) {
  if (!path) return false;
  size_t n = plat::BoundedLen(path, cap);
  if (n == cap) return false;  // no terminator inside the field
  auto isSep = [](char c) { return c == '\\' || c == '/'; };
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  // "save" sep ("face" | "badge") sep, then at least one more byte.
  auto under = [&](const char* folder) {
    size_t m = std::strlen(folder);
    if (n < 4 + 1 + m + 2) return false;
    for (size_t i = 0; i < 4; ++i)
      if (lower(path[i]) != "save"[i]) return false;
    if (!isSep(path[4])) return false;
    for (size_t i = 0; i < m; ++i)
      if (lower(path[5 + i]) != folder[i]) return false;
    return isSep(path[5 + m]);
  };
  if (!under("face") && !under("badge")) return false;
  // Walk the components by characters: no "..", ":", empty component or control byte.
  size_t compStart = 0;
  for (size_t i = 0; i <= n;) {
    size_t len = i < n ? plat::SjisCharLen(path, i, n) : 1;
    if (i == n || (len == 1 && isSep(path[i]))) {
      size_t compLen = i - compStart;
      if (compLen == 0) return false;
      if (compLen == 2 && path[compStart] == '.' && path[compStart + 1] == '.') return false;
      if (compLen == 1 && path[compStart] == '.') return false;
      compStart = i + 1;
    } else if (len == 1 && (path[i] == ':' || uint8_t(path[i]) < 0x20)) {
      return false;
    }
    i += len;
  }
  return true;
}
