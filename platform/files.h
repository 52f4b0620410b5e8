// Files of the installation and the save folder. The game names them
// Windows-style ("data\\data.vlt") relative to the installation folder,
// which is the working directory at start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The installation folder ("" = the working directory). Tests point it
// at a fixture folder.
void SetBaseFolder(std::string folder);
const std::string& BaseFolder();

// Maps a game path to a host path: '\\' becomes '/', a relative path is
// taken under the base folder, and each component that does not exist as
// written is matched without regard to ASCII case. Components that match
// nothing are kept as written (so a file can be created there).
std::string HostPath(std::string_view gamePath);

bool FileExists(std::string_view gamePath);
bool IsDirectory(std::string_view gamePath);
bool MakeDirectory(std::string_view gamePath);  // true when it exists afterwards
bool RemoveFile(std::string_view gamePath);

// Reads a whole file; false when it cannot be opened or read.
[[nodiscard]] bool ReadFileBytes(std::string_view gamePath, std::vector<uint8_t>& out);
// The same for a host path taken as it is (a file the player chose), and
// false for a file larger than maxBytes.
[[nodiscard]] bool ReadHostFileBytes(const std::string& hostPath, size_t maxBytes, std::vector<uint8_t>& out);

// Writes a whole file through a temporary file in the same folder, flushed
// and renamed over the old one, so a crash never leaves a half-written
// file. With exclusive set, an existing file is refused.
[[nodiscard]] bool WriteFileAtomic(std::string_view gamePath, const void* data, size_t size, bool exclusive = false);

// Copies a file through WriteFileAtomic.
[[nodiscard]] bool CopyFileAtomic(std::string_view fromGamePath, std::string_view toGamePath);

// Modification time and size of a file, for caches that notice changes.
struct FileStamp {
  int64_t size = -1;
  int64_t mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StatFile(const std::string& hostPath);

// A record of what a run asked for and did not find (archive members and
// installation files; the save folder is left out, its files come and go).
// Off until started; each miss is kept once, in the order first asked.
void StartMissingRecord();
void NoteMissing(std::string_view archive, std::string_view member = {});
// "ARCHIVE MEMBER" for a member, the path alone for a file.
const std::vector<std::string>& MissingRecord();
// While one lives, misses are not recorded: for lookups of a name the
// game made up itself rather than one the installation should hold.
class UnrecordedLookups {
public:
  UnrecordedLookups();
  ~UnrecordedLookups();
  UnrecordedLookups(const UnrecordedLookups&) = delete;
  UnrecordedLookups& operator=(const UnrecordedLookups&) = delete;
};

}  // namespace plat
