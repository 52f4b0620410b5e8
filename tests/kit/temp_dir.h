// A temporary folder for one test, removed with everything in it when the
// object ends. With AsBase the game's paths resolve inside it until then.
#pragma once
#include <string>

namespace kit {

class TempDir {
public:
  enum Use { Plain, AsBase };
  explicit TempDir(Use use = Plain, const char* prefix = "varrow-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  std::string operator/(const std::string& rel) const { return m_path + "/" + rel; }
  // Copies a folder's contents into this one; false on failure.
  bool CopyFrom(const std::string& folder) const;

private:
  std::string m_path;
  bool m_base;
};

// Removes a folder and everything in it (refuses short paths).
void RemoveTree(const std::string& path);

}  // namespace kit
