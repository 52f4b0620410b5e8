// The sample's own check: every member or file a script or table of the
// sample names must be held by the sample, so that a run never asks for
// something the installation lacks. Scripts are walked instruction by
// instruction; the commands that name a picture, a face, a movie, another
// program, a scenario or a next stage are checked against the archives.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "gamedata/shop_prices.h"
#include "platform/sjis.h"
#include "script/face_window.h"
#include "tools/mksample/sample_builder.h"

namespace sample {
namespace {

// Holds the archive members as one set of folded names, built once in the constructor, and tests
// each name found against it. Walk splits a script into instructions, the two naming functions say
// which operand holds a name, and Named turns that operand into a path for Need or NeedFile.
// Misses are printed and added to a shared count instead of ending the run, so one pass reports
// them together. The builder must be filled beforehand, because later members would not be in the
// set.
constexpr const char* kData = "data\\data.vlt";
constexpr const char* kScript = "data\\script.vlt";
constexpr const char* kSetting = "data\\setting.vlt";

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

enum class Kind { None, Background, Chara, Face, Clip, Movie, Scenario, Program, Stage };

// Which operand names what: the kind and how many u32 come before it.
struct Naming {
  Kind kind = Kind::None;
  int skip = 0;
};

// Programs and scenarios number their commands separately, so 20 names a program here but nothing
// in a scenario. An op left to the default gets Kind::None, and Walk steps over it.
Naming ProgramNaming(uint32_t op) {
  switch (op) {
    case 18: return {Kind::Scenario, 0};
    case 20: return {Kind::Program, 0};
    case 29: return {Kind::Background, 0};
    default: return {};
  }
}

Naming ScenarioNaming(uint32_t op) {
  switch (op) {
    case 11: case 13: case 26: return {Kind::Background, 0};
    // One u32 stands before the name here, so its length word is at byte 4 of the arguments and
    // its text starts at byte 8.
    case 17: return {Kind::Chara, 1};
    case 25: return {Kind::Face, 0};
    case 41: case 42: return {Kind::Movie, 0};
    case 0x47: case 0x51: return {Kind::Clip, 0};
    case 0x4D: return {Kind::Stage, 0};
    default: return {};
  }
}

class Checker {
public:
  explicit Checker(const Builder& b) : m_b(b) {
    for (const auto& [path, archive] : b.Archives())
      for (const kit::VltMember& m : archive.Members()) m_members.insert(Key(path, m.name));
  }

  void Scripts() {
    auto it = m_b.Archives().find(kScript);
    if (it == m_b.Archives().end()) return;
    for (const kit::VltMember& m : it->second.Members()) {
      const std::string lower = plat::SjisAsciiLower(m.name);
      // The size test comes first because size() - 4 would wrap on a shorter name and make compare
      // throw.
      const bool program = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".bin") == 0;
      const bool scenario = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".scn") == 0;
      if (program || scenario) Walk(m.name, m.bytes, program);
    }
  }

  // Each speaker row of the face table is a picture of the sample.
  void FaceTable() {
    for (uint32_t row = 1; row < kFaceTableRows; ++row) {
      const char* picture = FaceTableEntry(row).picture;
      if (std::strcmp(picture, "NULL") != 0) Need("the face table", kData, std::string("face\\") + picture + ".png");
    }
  }

  int Faults() const { return m_faults; }

private:
  // Both sides of a lookup go through this folding, so names differing only in ASCII case match.
  static std::string Key(const std::string& archive, const std::string& member) {
    return plat::SjisAsciiLower(archive) + "|" + plat::SjisAsciiLower(member);
  }

  void Need(const std::string& who, const char* archive, const std::string& member) {
    if (m_members.count(Key(archive, member))) return;
    std::fprintf(stderr, "mksample: %s names %s %s, which the sample does not hold\n", who.c_str(), archive,
                 member.c_str());
    ++m_faults;
  }

  // Loose files are not in m_members, so this searches the builder's file list, folding case on
  // both sides.
  void NeedFile(const std::string& who, const std::string& path) {
    for (const auto& [p, bytes] : m_b.Files())
      if (plat::SjisAsciiLower(p) == plat::SjisAsciiLower(path)) return;
    std::fprintf(stderr, "mksample: %s names %s, which the sample does not hold\n", who.c_str(), path.c_str());
    ++m_faults;
  }

  // An instruction is a 16-bit op, a length byte, that many argument bytes and the length again; a
  // program has four bytes ahead of the first one. With len 8 the instruction takes 12 bytes, its
  // closing length at at + 11.
  void Walk(const std::string& name, const std::vector<uint8_t>& bytes, bool program) {
    size_t at = program ? 4 : 0;
    while (at < bytes.size()) {
      if (bytes.size() - at < 4) return Broken(name, at);
      const uint32_t op = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
      const size_t len = bytes[at + 2];
      // The size test must stay first, as it guards the read of the closing byte. A mismatch ends
      // the walk, since the start of the next instruction is then unknown.
      if (bytes.size() - at < 4 + len || bytes[at + 3 + len] != len) return Broken(name, at);
      const Naming n = program ? ProgramNaming(op) : ScenarioNaming(op);
      if (n.kind != Kind::None) Named(name, n, bytes.data() + at + 3, len);
      at += 4 + len;
    }
  }

  void Broken(const std::string& name, size_t at) {
    std::fprintf(stderr, "mksample: script %s does not read at offset %zu\n", name.c_str(), at);
    ++m_faults;
  }

  void Named(const std::string& script, Naming n, const uint8_t* args, size_t len) {
    const std::string who = "script " + script;
    size_t at = size_t(n.skip) * 4;
    // A stage is given as a plain number, not as text, so it is handled before the length word is
    // read.
    if (n.kind == Kind::Stage) {
      if (len < 4) return Broken(script, 0);
      const char* stage = StageName(U32(args));
      if (!stage) {
        std::fprintf(stderr, "mksample: %s sets a next stage %u that does not exist\n", who.c_str(), U32(args));
        ++m_faults;
        return;
      }
      Need(who, kSetting, std::string("csv\\stg") + stage + ".csv");
      return;
    }
    // Subtracting from len, instead of adding to the text length, keeps a huge length word from
    // wrapping past the test.
    if (len < at + 4 || len - at - 4 < U32(args + at)) return Broken(script, 0);
    std::string text(reinterpret_cast<const char*>(args + at + 4), U32(args + at));
    // Padding after the first NUL is dropped; without a NUL, find gives npos and the whole text
    // stays.
    text = text.substr(0, text.find('\0'));
    switch (n.kind) {
      case Kind::Background: return Need(who, kData, "bg\\" + text + ".png");
      case Kind::Chara: return Need(who, kData, "chara\\" + text + ".png");
      case Kind::Clip: return Need(who, kData, "clip\\" + text + ".png");
      case Kind::Scenario: return Need(who, kScript, text + ".scn");
      case Kind::Program: return Need(who, kScript, text + ".bin");
      case Kind::Movie: return NeedFile(who, "data\\movie\\" + text + ".mpg");
      case Kind::Face: {
        // Three or more characters are a picture name; fewer are a face table row in decimal. "12"
        // gives row 12, "7a" row 7, and an empty text row 0.
        if (text.size() >= 3) return Need(who, kData, "face\\" + text + ".png");
        int row = 0;
        for (char c : text) {
          if (c < '0' || c > '9') break;
          row = row * 10 + (c - '0');
        }
        const char* picture = FaceTableEntry(uint32_t(row)).picture;
        if (std::strcmp(picture, "NULL") != 0) Need(who, kData, std::string("face\\") + picture + ".png");
        return;
      }
      default: return;
    }
  }

  const Builder& m_b;
  std::set<std::string> m_members;
  int m_faults = 0;
};

}  // namespace

bool CheckReferences(const Builder& b) {
  Checker c(b);
  c.Scripts();
  c.FaceTable();
  return c.Faults() == 0;
}

}  // namespace sample
