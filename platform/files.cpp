/*
 * Maps game paths to host paths and does the file work on them: lookups, whole-file reads, and
 * writes that show up complete or not at all. Most calls go through HostPath first, which applies
 * the shared base folder and mends letter case against the disk. Failed reads of absent files feed
 * a shared record of missing names, which stays empty until recording is started. The base folder
 * and the record have no lock.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace plat {
namespace {

std::string g_base;

bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Folds only A to Z, whatever the locale; other bytes, such as those of UTF-8 names, must match
// exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The entry of dir whose name matches name without regard to ASCII case.
bool FindNoCase(const std::string& dir, std::string_view name, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = ::readdir(d)) {
    if (EqualsNoCase(e->d_name, name)) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

}  // namespace

void SetBaseFolder(std::string folder) { g_base = std::move(folder); }
const std::string& BaseFolder() { return g_base; }

// Builds the path one component at a time, because each folder must be resolved before the next
// can be searched. With base "/g" and a folder "Save" on disk, "save\a.dat" becomes
// "/g/Save/a.dat". A path that starts with a slash skips the base.
std::string HostPath(std::string_view gamePath) {
  std::string p(gamePath);
  for (char& c : p)
    if (c == '\\') c = '/';
  std::string out;
  size_t pos = 0;
  if (!p.empty() && p[0] == '/') {
    out = "/";
    pos = 1;
  } else if (!g_base.empty()) {
    out = g_base;
    if (out.back() != '/') out += '/';
  }
  while (pos <= p.size()) {
    size_t slash = p.find('/', pos);
    if (slash == std::string::npos) slash = p.size();
    std::string_view comp(p.data() + pos, slash - pos);
    if (!comp.empty() && comp != ".") {
      std::string cand = out + std::string(comp);
      // An exact match wins and saves the folder scan. A component found in neither way keeps its
      // given spelling, so paths of files yet to be created work too.
      if (!Exists(cand)) {
        std::string found;
        if (FindNoCase(out.empty() ? std::string(".") : out, comp, found)) cand = out + found;
      }
      out = cand;
      if (slash < p.size()) out += '/';
    }
    pos = slash + 1;
  }
  return out;
}

bool FileExists(std::string_view gamePath) {
  struct stat st;
  return ::stat(HostPath(gamePath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(std::string_view gamePath) {
  struct stat st;
  return ::stat(HostPath(gamePath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(std::string_view gamePath) {
  std::string p = HostPath(gamePath);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (::mkdir(p.c_str(), 0755) == 0) return true;
  // An existing folder counts as success. Parents are not created, so a missing one makes the call
  // fail.
  return IsDirectory(gamePath);
}

bool RemoveFile(std::string_view gamePath) { return ::unlink(HostPath(gamePath).c_str()) == 0; }

bool ReadFileBytes(std::string_view gamePath, std::vector<uint8_t>& out) {
  std::string host = HostPath(gamePath);
  if (!ReadHostFileBytes(host, SIZE_MAX, out)) {
    // Only a file that is absent is noted, not one that exists but could not be read.
    if (!Exists(host)) NoteMissing(gamePath);
    return false;
  }
  return true;
}

namespace {
struct MissingState {
  bool on = false;
  int paused = 0;
  std::vector<std::string> lines;
  std::unordered_set<std::string> seen;
};
MissingState& Missing() {
  static MissingState state;
  return state;
}
bool InSaveFolder(std::string_view path) {
  // The length test asks for at least one character after the separator, so "save\" alone does not
  // count.
  return path.size() > 5 && EqualsNoCase(path.substr(0, 4), "save") && (path[4] == '\\' || path[4] == '/');
}
}  // namespace

void StartMissingRecord() {
  MissingState& m = Missing();
  m.on = true;
  m.lines.clear();
  m.seen.clear();
}

void NoteMissing(std::string_view archive, std::string_view member) {
  MissingState& m = Missing();
  if (!m.on || m.paused || archive.empty() || InSaveFolder(archive)) return;
  std::string line(archive);
  if (!member.empty()) line.append(" ").append(member);
  // The set drops repeats while the vector keeps the order in which names were first missed.
  if (m.seen.insert(line).second) m.lines.push_back(std::move(line));
}

const std::vector<std::string>& MissingRecord() { return Missing().lines; }

// A counter and not a flag, so nested scopes keep recording paused until the outermost one ends.
UnrecordedLookups::UnrecordedLookups() { ++Missing().paused; }
UnrecordedLookups::~UnrecordedLookups() { --Missing().paused; }

bool ReadHostFileBytes(const std::string& hostPath, size_t maxBytes, std::vector<uint8_t>& out) {
  out.clear();
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Type and size are checked on the open descriptor, so they describe the very file that is read
  // below.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > maxBytes) {
    ::close(fd);
    return false;
  }
  out.resize(size_t(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t r = ::read(fd, out.data() + got, out.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  ::close(fd);
  // A file that shrank during the read fails, and the caller gets an empty buffer, not a partial
  // one.
  if (got != out.size()) {
    out.clear();
    return false;
  }
  return true;
}

bool WriteFileAtomic(std::string_view gamePath, const void* data, size_t size, bool exclusive) {
  std::string path = HostPath(gamePath);
  if (exclusive && Exists(path)) return false;
  // The temporary file sits beside the target because rename() and link() cannot cross file
  // systems.
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    p += w;
    left -= size_t(w);
  }
  // mkstemp creates the file for its owner only, hence the mode change. The fsync comes before the
  // name is put in place, so that the name does not lead to data still unwritten.
  ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && exclusive) {
    // link() fails when the name exists, so a file made meanwhile is kept.
    ok = ::link(tmp.c_str(), path.c_str()) == 0;
    ::unlink(tmp.c_str());
    return ok;
  }
  // rename() replaces an existing target in one step; readers see the old file or the new one.
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

bool CopyFileAtomic(std::string_view fromGamePath, std::string_view toGamePath) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(fromGamePath, bytes)) return false;
  return WriteFileAtomic(toGamePath, bytes.data(), bytes.size());
}

FileStamp StatFile(const std::string& hostPath) {
  struct stat st;
  FileStamp s;
  // When stat fails, the stamp keeps its default values.
  if (::stat(hostPath.c_str(), &st) == 0) {
    s.size = st.st_size;
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  }
  return s;
}

}  // namespace plat
