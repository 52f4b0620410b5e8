/*
 * Loads single members out of archives. VLT_Load opens the file, gets its directory from a cache
 * or from disk, searches the folded names, and reads the member into a buffer owned by the
 * returned handle. The cache and the last error code are shared by all calls, so VLT_GetError
 * speaks of the latest load only. ORB_DataMergeLoad wraps load, copy and free for callers that
 * bring their own buffer.
 */
#include "engine/vlt.h"
#include "platform/result.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/nq_diag.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace {

// Set by every VLT_Load, also to kVltOk on success; freeing leaves it alone.
uint32_t g_vltError = kVltOk;

// The directory of one archive, kept while the file's size and time stay
// the same; names are kept folded for the lookup.
struct Directory {
  plat::FileStamp stamp;
  VltHeader header{};
  std::vector<VltEntry> entries;
  // Runs parallel to entries: folded[i] is the lower-case name of entries[i].
  std::vector<std::string> folded;
  bool truncated = false;  // the file ends inside the directory
};

std::unordered_map<std::string, Directory>& Cache() {
  static std::unordered_map<std::string, Directory> cache;
  return cache;
}

// A short read counts as a failure.
bool ReadAt(FILE* f, uint64_t offset, void* dst, size_t size) {
  if (fseeko(f, off_t(offset), SEEK_SET) != 0) return false;
  return std::fread(dst, 1, size, f) == size;
}

// Reads (or finds cached) the directory; sets the error and returns null
// on a short header.
const Directory* LoadDirectory(const std::string& host, FILE* f, const plat::FileStamp& stamp) {
  auto& cache = Cache();
  auto it = cache.find(host);
  if (it != cache.end() && it->second.stamp == stamp) return &it->second;

  Directory dir;
  dir.stamp = stamp;
  if (!ReadAt(f, 0, &dir.header, sizeof dir.header)) {
    g_vltError = kVltBadHeader;
    return nullptr;
  }
  uint64_t fileSize = uint64_t(stamp.size);
  uint64_t start = dir.header.directoryOffset;
  // Limits the count to whole entries the file can hold, so a false count cannot cause a huge
  // allocation. With 1000 bytes, a directory at 500 and 3 entries claimed, 500 / 272 leaves 1 and
  // marks the directory truncated.
  uint64_t avail = fileSize > start ? (fileSize - start) / sizeof(VltEntry) : 0;
  uint64_t count = dir.header.entryCount;
  if (avail < count) {
    dir.truncated = true;
    count = avail;
  }
  dir.entries.resize(size_t(count));
  if (count && !ReadAt(f, start, dir.entries.data(), size_t(count) * sizeof(VltEntry))) {
    dir.entries.clear();
    dir.truncated = true;
  }
  dir.folded.reserve(dir.entries.size());
  for (const VltEntry& e : dir.entries)
    dir.folded.push_back(plat::SjisAsciiLower(std::string_view(e.name, plat::BoundedLen(e.name, sizeof e.name))));
  // Replaces a stale directory under the same path. The returned pointer reaches into the cache,
  // so it must not be kept across a later load.
  auto& slot = cache[host];
  slot = std::move(dir);
  return &slot;
}

}  // namespace

uint32_t VLT_GetError() { return g_vltError; }

// On failure size and bytes are left untouched, so callers set them beforehand; only lockedCopy is
// cleared at once.
VltHandle* VLT_Load(const char* archivePath, const char* memberName, uint32_t* size, uint8_t** bytes,
                    uint8_t** lockedCopy) {
  if (lockedCopy) *lockedCopy = nullptr;
  VltHandle* handle = new (std::nothrow) VltHandle{};
  if (!handle) {
    g_vltError = kVltNoMemoryHandle;
    return nullptr;
  }
  std::string host = plat::HostPath(archivePath ? archivePath : "");
  FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) {
    delete handle;
    plat::NoteMissing(archivePath ? archivePath : "", memberName ? memberName : "");
    g_vltError = kVltCannotOpen;
    return nullptr;
  }
  // Usable only while f is open. pBytes starts out null, so deleting it is harmless before the
  // buffer exists.
  auto fail = [&](uint32_t code) -> VltHandle* {
    std::fclose(f);
    delete[] handle->pBytes;
    delete handle;
    g_vltError = code;
    return nullptr;
  };

  plat::FileStamp stamp = plat::StatFile(host);
  if (stamp.size < int64_t(sizeof(VltHeader))) return fail(kVltBadHeader);
  const Directory* dir = LoadDirectory(host, f, stamp);
  if (!dir) return fail(kVltBadHeader);
  handle->header = dir->header;

  const char* name = memberName ? memberName : "";
  size_t nameLen = std::strlen(name);
  if (nameLen > 255) return fail(kVltNameTooLong);
  std::string want = plat::SjisAsciiLower(std::string_view(name, nameLen));

  const VltEntry* found = nullptr;
  for (size_t i = 0; i < dir->entries.size(); ++i) {
    if (dir->folded[i] == want) {
      found = &dir->entries[i];
      break;
    }
  }
  if (!found) plat::NoteMissing(archivePath, name);
  // In a truncated directory the name may stand in the part that was cut off, so this is reported
  // as a bad entry rather than as not found.
  if (!found) return fail(dir->truncated ? kVltBadEntry : kVltNotFound);
  handle->entry = *found;

  // The member must lie inside the file before anything is allocated.
  uint64_t end = uint64_t(found->offset) + found->size;
  if (end > uint64_t(stamp.size)) return fail(kVltBadMember);
  // At least one byte is allocated, so an empty member still has a non-null address.
  handle->pBytes = new (std::nothrow) uint8_t[found->size ? found->size : 1];
  if (!handle->pBytes) return fail(kVltNoMemoryMember);
  if (found->size && !ReadAt(f, found->offset, handle->pBytes, found->size)) return fail(kVltBadMember);
  std::fclose(f);

  if (lockedCopy) {
    uint8_t* copy = new (std::nothrow) uint8_t[found->size ? found->size : 1];
    // A failed copy does not fail the load; the caller sees null in lockedCopy.
    if (copy) std::memcpy(copy, handle->pBytes, found->size);
    *lockedCopy = copy;
  }
  if (size) *size = found->size;
  if (bytes) *bytes = handle->pBytes;
  g_vltError = kVltOk;
  return handle;
}

uint32_t VLT_Free(VltHandle* handle) {
  if (!handle) return plat::kFail;
  delete[] handle->pBytes;
  delete handle;
  return 0;
}

void VLT_FreeLockedCopy(uint8_t* copy) { delete[] copy; }

// An empty member also returns 0, so 0 alone does not prove an error. With a null dest nothing is
// copied, but the size of a member that fits is still returned.
uint32_t ORB_DataMergeLoad(const char* archivePath, const char* memberName, void* dest, uint32_t maxSize) {
  NQ_Trace("ORB_DataMergeLoad [%s : %s]", archivePath, memberName);
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  VltHandle* handle = VLT_Load(archivePath, memberName, &size, &bytes, nullptr);
  if (!handle) {
    NQ_Trace("VLT Error [%s:%s][%d][%s:%d]", archivePath, memberName, VLT_GetError(), "Orbisan_low", __LINE__);
    return 0;
  }
  // A member that does not fit is not copied, and says so with 0.
  uint32_t result = 0;
  if (size > maxSize) {
    NQ_Trace("SizeOver [%s:%s][%d:%d][%s:%d]", archivePath, memberName, size, maxSize, "Orbisan_low", __LINE__);
  } else {
    if (size && dest) std::memcpy(dest, bytes, size);
    result = size;
  }
  VLT_Free(handle);
  return result;
}
