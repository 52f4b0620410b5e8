/*
 * Creates a uniquely named folder under /tmp for a test, optionally makes it the base folder, and
 * deletes it through the shell.
 */
#include "tests/kit/temp_dir.h"

#include <cstdlib>
#include <vector>

#include "platform/files.h"

namespace kit {

TempDir::TempDir(Use use, const char* prefix) : m_base(use == AsBase) {
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkdtemp fills in the X's in place, hence the writable copy. On failure m_path stays empty, and
  // RemoveTree ignores it.
  if (mkdtemp(buf.data())) m_path = buf.data();
  if (m_base) plat::SetBaseFolder(m_path);
}

TempDir::~TempDir() {
  if (m_base) plat::SetBaseFolder("");
  RemoveTree(m_path);
}

bool TempDir::CopyFrom(const std::string& folder) const {
  std::string cmd = "cp -r '" + folder + "/.' '" + m_path + "/'";
  return std::system(cmd.c_str()) == 0;
}

void RemoveTree(const std::string& path) {
  if (path.size() < 6 || path.find('\'') != std::string::npos) return;
  std::string cmd = "rm -rf '" + path + "'";
  (void)std::system(cmd.c_str());
}

}  // namespace kit
