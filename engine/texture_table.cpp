/*
 * Fills a fixed number of slots with textures made on one shared device, and owns them until they
 * are released. Each creation call first asks FreeEntry for a slot, then builds the texture, and
 * only then hands both to Register, so a failed creation leaves the table as it was.
 * NQ_CreateTextureTable has to succeed and a device has to be set before a creation can work. The
 * PNG size functions at the end only read bytes and touch neither table nor device.
 */
#include "engine/texture_table.h"

#include <cstring>
#include <vector>

#include "engine/vlt.h"
#include "engine/image_decode.h"
#include "engine/nq_diag.h"
#include "platform/files.h"

namespace {

struct TextureTable {
  // Null marks a free slot. These are raw pointers, so clearing the vector deletes no texture;
  // NQ_ReleaseAllTextures does that first.
  std::vector<plat::Texture*> entries;
  uint32_t capacity = 0;
  uint32_t count = 0;
  bool exists = false;
};
TextureTable g_table;
plat::Device* g_device = nullptr;

// The first free entry, or -1.
int FreeEntry() {
  if (!g_table.exists) {
    NQ_Trace("Not Buffer Init");
    return -1;
  }
  for (uint32_t i = 0; i < g_table.capacity; ++i)
    if (!g_table.entries[i]) return int(i);
  NQ_Trace("EntryTexture No Buffer");
  return -1;
}

// Hands ownership of t to the table. The slot must come from FreeEntry, as an occupied one would
// lose its texture and make count too high.
plat::Texture* Register(int slot, plat::Texture* t) {
  g_table.entries[size_t(slot)] = t;
  ++g_table.count;
  return t;
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

// Drops the old table before looking at capacity, so a call that fails leaves no table at all and
// every texture pointer from before is dead.
bool NQ_CreateTextureTable(uint32_t capacity) {
  NQ_ReleaseAllTextures();
  if (capacity == 0) {
    NQ_ErrorMessage("Texture MaxEntry 0");
    return false;
  }
  try {
    g_table.entries.assign(capacity, nullptr);
  } catch (...) {
    NQ_ErrorMessage("Texture Alloc Failed");
    return false;
  }
  g_table.capacity = capacity;
  g_table.count = 0;
  g_table.exists = true;
  return true;
}

void NQ_ReleaseAllTextures() {
  for (plat::Texture*& t : g_table.entries) {
    delete t;
    t = nullptr;
  }
  g_table.entries.clear();
  g_table.entries.shrink_to_fit();
  g_table.capacity = 0;
  g_table.count = 0;
  g_table.exists = false;
}

void NQ_SetTextureDevice(plat::Device* device) { g_device = device; }
plat::Device* NQ_GetTextureDevice() { return g_device; }
uint32_t NQ_GetTextureCount() { return g_table.count; }
plat::Texture* NQ_TextureEntry(uint32_t index) {
  return index < g_table.entries.size() ? g_table.entries[index] : nullptr;
}

// The slot is sought before the file is read, so a full table costs no file access.
plat::Texture* EntryTexture(const char* path) {
  int slot = FreeEntry();
  if (slot < 0 || !g_device) return nullptr;
  std::vector<uint8_t> bytes;
  plat::Texture* t = nullptr;
  if (!path || !plat::ReadFileBytes(path, bytes) ||
      plat::Failed(CreateTextureFromImage(g_device, bytes.data(), bytes.size(), kFmtUnknown, &t))) {
    NQ_Trace("EntryTexture Failed[%s]", path ? path : "");
    return nullptr;
  }
  NQ_Trace("EntryTexture Success[%s]. Total %d", path, int(g_table.count));
  return Register(slot, t);
}

plat::Texture* EntryTexture(const char* memberName, const char* archivePath) {
  int slot = FreeEntry();
  if (slot < 0 || !g_device) return nullptr;
  if (!memberName || !archivePath) return nullptr;
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  VltHandle* h = VLT_Load(archivePath, memberName, &size, &bytes, nullptr);
  if (!h || !bytes || size == 0) {
    // An empty member loads with a valid handle and size 0, so the handle still has to be freed on
    // this path.
    if (h) VLT_Free(h);
    NQ_Trace("EntryTexture : VLT Load Error[%s][%s]", archivePath, memberName);
    return nullptr;
  }
  plat::Texture* t = nullptr;
  plat::HResult hr = CreateTextureFromImage(g_device, bytes, size, kFmtUnknown, &t);
  // The handle owns the bytes, so it is freed only after decoding, and before the result is tested
  // so that both outcomes release it.
  VLT_Free(h);
  if (plat::Failed(hr)) {
    NQ_Trace("EntryTexture(VLT) Failed[%s]", memberName);
    return nullptr;
  }
  NQ_Trace("EntryTexture(VLT) Success[%s]. Total %d", memberName, int(g_table.count));
  return Register(slot, t);
}

plat::Texture* EntryTexture(const void* data, uint32_t size) {
  int slot = FreeEntry();
  if (slot < 0 || !g_device) return nullptr;
  plat::Texture* t = nullptr;
  if (plat::Failed(CreateTextureFromImage(g_device, data, size, kFmtUnknown, &t))) {
    NQ_Trace("EntryTexture(Mem) Failed");
    return nullptr;
  }
  NQ_Trace("EntryTexture Success(Mem). Total %d", int(g_table.count));
  return Register(slot, t);
}

plat::Texture* CreateTexture(uint32_t width, uint32_t height, plat::TexFormat format) {
  int slot = FreeEntry();
  if (slot < 0 || !g_device) return nullptr;
  plat::Texture* t = nullptr;
  if (plat::Failed(g_device->CreateTexture(width, height, format, &t)) || !t) {
    NQ_Trace("CreateTexture Failed");
    return nullptr;
  }
  // Start transparent black, as a fresh managed texture does.
  void* bits = nullptr;
  uint32_t pitch = 0;
  // A failed lock is not an error here: the texture is still registered, just not cleared.
  if (!plat::Failed(t->Lock(&bits, &pitch)) && bits) {
    auto* p = static_cast<uint8_t*>(bits);
    const size_t row = size_t(t->Width()) * plat::BytesPerPixel(format);
    if (pitch == row) {
      std::memset(p, 0, row * t->Height());
    } else {
      // Rows may be padded. With a row of 400 bytes and a pitch of 512, the rows start at 0, 512,
      // 1024 and 400 bytes are cleared in each, leaving the padding alone.
      for (uint32_t y = 0; y < t->Height(); ++y) std::memset(p + size_t(y) * pitch, 0, row);
    }
    t->Unlock();
  }
  NQ_Trace("CreateTexture Success Total %d", int(g_table.count));
  return Register(slot, t);
}

// Looks the pointer up by address and does not dereference it before a match, so one that is not
// in the table just gives 0.
uint32_t NQ_ReleaseTexture(plat::Texture* texture) {
  if (!g_table.exists) {
    NQ_Trace("NQ_ReleaseTexture : Not Buffer Init");
    return 0;
  }
  if (!texture) {
    NQ_Trace("NQ_ReleaseTexture : Address NULL");
    return 0;
  }
  for (plat::Texture*& e : g_table.entries) {
    if (e != texture) continue;
    delete e;
    e = nullptr;
    --g_table.count;
    NQ_Trace("NQ_ReleaseTexture : Success. Rest %d", int(g_table.count));
    return 1;
  }
  NQ_Trace("NQ_ReleaseTexture : Failed. No Entry");
  return 0;
}

// 0 to 2 give 2, 100 gives 128, and 2000 gives 1024. Stopping at 1024 also keeps the doubling from
// overflowing.
uint32_t NextPowerOfTwo(uint32_t n) {
  uint32_t p = 2;
  while (p < 1024 && p < n) p *= 2;
  return p;
}

uint32_t GetPngSize(const char* archivePath, const char* memberName, uint32_t* width, uint32_t* height,
                    float* texWidth, float* texHeight) {
  if (!archivePath || !memberName || !width || !height) return plat::kFail;
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  VltHandle* h = VLT_Load(archivePath, memberName, &size, &bytes, nullptr);
  if (!h || !bytes || size == 0) {
    if (h) VLT_Free(h);
    NQ_Trace("GetPngSize : VLT Load Error %s", memberName);
    return plat::kFail;
  }
  uint32_t hr = GetPngSizeMem(bytes, size, width, height, texWidth, texHeight);
  VLT_Free(h);
  return hr;
}

uint32_t GetPngSizeMem(const void* data, uint32_t size, uint32_t* width, uint32_t* height, float* texWidth,
                       float* texHeight) {
  if (!data || size == 0 || !width || !height) return plat::kFail;
  if (!IsPng(data, size)) return plat::kFail;
  const auto* b = static_cast<const uint8_t*>(data);
  uint32_t hr = plat::kFail;
  // Chunks: length, type, data, CRC. 64-bit offsets so that no length can
  // wrap the walk back into the buffer.
  uint64_t off = 8;
  // Starts after the 8-byte signature. For a chunk at 8, the length is at 8, the type at 12, the
  // width at 16 and the height at 20, so 24 bytes must be present.
  while (off + 8 <= size) {
    uint64_t len = Be32(b + off);
    if (b[off + 4] == 'I' && b[off + 5] == 'H' && b[off + 6] == 'D' && b[off + 7] == 'R') {
      if (off + 16 <= size) {
        *width = Be32(b + off + 8);
        *height = Be32(b + off + 12);
        hr = plat::kOk;
      }
      break;
    }
    // The 12 covers the length, type and CRC fields, which len does not count.
    off += 12 + len;
  }
  if (texWidth) *texWidth = float(NextPowerOfTwo(*width));
  if (texHeight) *texHeight = float(NextPowerOfTwo(*height));
  return hr;
}
