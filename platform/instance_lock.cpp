/*
 * Grants a named lock by taking an exclusive flock on a file, and builds the names of those files.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace plat {

std::string InstanceLockPath(const std::string& name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string base = (dir && *dir) ? dir : "/tmp";
  std::string safe;
  // Anything but letters and digits becomes '_', so a name holding slashes cannot leave the
  // directory: "My Game" gives My_Game.lock.
  for (char c : name) safe += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return base + "/" + safe + ".lock";
}

std::string FolderLockName(const std::string& name, const std::string& folder) {
  char* real = ::realpath(folder.c_str(), nullptr);
  // A folder that cannot be resolved is hashed as it was given.
  std::string path = real ? real : folder;
  std::free(real);
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return name + " " + hex;
}

bool InstanceLock::Acquire(const std::string& name) {
  Release();
  int fd = ::open(InstanceLockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no lock can be had: do not refuse to run
  // LOCK_NB makes a held lock fail at once instead of waiting for its holder.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

void InstanceLock::Release() {
  if (m_fd >= 0) {
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
  }
}

}  // namespace plat
