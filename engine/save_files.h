// Whole-file reads and writes of the save folder "save\\" under the
// installation folder. Every path is a game path resolved by
// plat::HostPath against the one installation folder, and every write
// goes through plat::WriteFileAtomic, so a failed write keeps the old file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// "save\\" + name: the game path of a file in the save folder.
std::string SaveFolderPath(const char* name);

// A new buffer (free with delete[]) holding the whole file when it is
// exactly size bytes; null otherwise, for a null path or a size of 0.
uint8_t* ReadWholeFile(const char* path, uint32_t size);
// Creates the path's last folder (one level) and replaces the file.
// 0 when all size bytes were written, else 0x80004005.
[[nodiscard]] uint32_t WriteWholeFile(const void* buffer, const char* path, uint32_t size);

// Tells the player, once a run (message box and stderr), that a file of
// the save folder could not be written; the old file is left as it was.
void ReportSaveWriteFailure(const char* gamePath);

// Files "save\\" + name. Read: at most size bytes, 0 when missing or
// empty. Create: only when the file does not exist yet. Write: replaces.
// Both writes return the bytes written (0 on failure) and never create
// the save folder.
[[nodiscard]] uint32_t ORB_ReadSaveFile(const char* name, void* buffer, uint32_t size);
[[nodiscard]] uint32_t ORB_CreateSaveFile(const char* name, const void* buffer, uint32_t size);
[[nodiscard]] uint32_t ORB_WriteSaveFile(const char* name, const void* buffer, uint32_t size);

// A picture path kept in a saved record (char[cap]) may be opened only
// when it is terminated inside its field, relative, and under
// "save\\face" or "save\\badge" without "." or ".." components.
bool IsSavedPicturePath(const char* path, size_t cap);
