// VLT archives: a 32-byte header, members stored as they are, and a
// directory of 272-byte entries. A load finds a member by name (ASCII
// letters compare without case, the first match wins) and hands its bytes
// to the caller with a handle that frees them.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct VltHeader {
  uint8_t unread0[16];
  uint32_t directoryOffset;
  uint8_t unread1[8];
  uint32_t entryCount;
};
struct VltEntry {
  uint32_t unread0;
  char name[256];
  uint32_t size;
  uint32_t unread1;
  uint32_t offset;
};
#pragma pack(pop)
static_assert(sizeof(VltHeader) == 32);
static_assert(sizeof(VltEntry) == 272);

struct VltHandle {
  VltHeader header;
  VltEntry entry;
  uint8_t* pBytes;
};

enum VltError : uint32_t {
  kVltOk = 0,
  kVltNoMemoryHandle = 1,
  kVltCannotOpen = 2,
  kVltBadHeader = 3,
  kVltNameTooLong = 4,
  kVltBadEntry = 5,
  kVltNoMemoryMember = 6,
  kVltBadMember = 7,
  kVltNotFound = 8,
};

// On success stores the size and the bytes' address (owned by the handle).
// lockedCopy, when given, receives a copy the caller owns (free with
// VLT_FreeLockedCopy), or null when it could not be made.
VltHandle* VLT_Load(const char* archivePath, const char* memberName, uint32_t* size, uint8_t** bytes,
                    uint8_t** lockedCopy);
uint32_t VLT_Free(VltHandle* handle);  // 0, or 0x80004005 for null
uint32_t VLT_GetError();
void VLT_FreeLockedCopy(uint8_t* copy);

// Copies a member into dest when it fits in maxSize; returns the member's
// size when copied, 0 when it could not be read or did not fit.
[[nodiscard]] uint32_t ORB_DataMergeLoad(const char* archivePath, const char* memberName, void* dest, uint32_t maxSize);
