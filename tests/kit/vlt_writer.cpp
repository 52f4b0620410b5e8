/*
 * Collects named members in memory and lays them out as one archive image. Build writes the data
 * first and notes where each member starts, then the directory, and fills in the header last, when
 * the directory's offset is known.
 */
#include "tests/kit/vlt_writer.h"

#include <cstdio>
#include <cstring>

namespace kit {
namespace {
// Little-endian, over bytes that must already exist in b.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
}  // namespace

void VltWriter::Add(std::string name, std::vector<uint8_t> bytes) {
  m_members.push_back({std::move(name), std::move(bytes)});
}

void VltWriter::Add(std::string name, const std::string& text) {
  Add(std::move(name), std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> VltWriter::Build() const {
  std::vector<uint8_t> out(32, 0);
  std::vector<uint32_t> offsets;
  for (const VltMember& m : m_members) {
    offsets.push_back(uint32_t(out.size()));
    out.insert(out.end(), m.bytes.begin(), m.bytes.end());
  }
  uint32_t dir = uint32_t(out.size());
  for (size_t i = 0; i < m_members.size(); ++i) {
    size_t at = out.size();
    out.resize(at + 272, 0);
    const std::string& n = m_members[i].name;
    // A name is cut at 255 bytes, so its field keeps at least one closing zero from the resize.
    std::memcpy(&out[at + 4], n.data(), n.size() < 255 ? n.size() : 255);
    Put32(out, at + 260, uint32_t(m_members[i].bytes.size()));
    Put32(out, at + 268, offsets[i]);
  }
  Put32(out, 16, dir);
  Put32(out, 28, uint32_t(m_members.size()));
  return out;
}

bool VltWriter::WriteTo(const std::string& hostPath) const {
  std::vector<uint8_t> bytes = Build();
  FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failed close counts as failure too.
  return (std::fclose(f) == 0) && ok;
}

}  // namespace kit
