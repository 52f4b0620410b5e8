// Writes VLT archives: a 32-byte header (directory offset at 16, entry
// count at 28), the members' bytes, then the directory of 272-byte
// entries (name at 4, size at 260, offset at 268). Unread fields are 0.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct VltMember {
  std::string name;  // Shift-JIS, '\\' between folder and file
  std::vector<uint8_t> bytes;
};

class VltWriter {
public:
  void Add(std::string name, std::vector<uint8_t> bytes);
  void Add(std::string name, const std::string& text);
  std::vector<uint8_t> Build() const;
  // Writes the archive to a host path; false on failure.
  bool WriteTo(const std::string& hostPath) const;
  const std::vector<VltMember>& Members() const { return m_members; }

private:
  std::vector<VltMember> m_members;
};

}  // namespace kit
