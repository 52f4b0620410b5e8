// Keeps the game to one running instance: an flock on a lock file named
// from the window title in $XDG_RUNTIME_DIR (else /tmp). The game also
// holds the lock of its installation folder, which is all the headless
// driver takes.
#pragma once
#include <string>

namespace plat {
class InstanceLock {
public:
  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // False when another process holds the lock of that name.
  [[nodiscard]] bool Acquire(const std::string& name);
  void Release();

private:
  int m_fd = -1;
};
std::string InstanceLockPath(const std::string& name);
// The lock name of one installation folder: the name with a hash of the
// folder's real path, so that runs in different folders do not meet.
std::string FolderLockName(const std::string& name, const std::string& folder);
}  // namespace plat
