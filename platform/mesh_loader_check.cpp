/*
 * Checks the structure of an .x file before the importer parses it, and unpacks compressed ones on
 * the way. PrepareXFile picks the format from the header, Unpack inflates the blocks, and a Lexer
 * turns text or binary into one kind of token stream. Walker descends through the objects of that
 * stream and gives the numbers of each to a Numbers, a small state machine that knows the expected
 * layout. Vertex and face counts of a mesh travel in a MeshInfo to the objects nested in it. The
 * first mismatch ends the walk and the output is cleared.
 */
#include "platform/mesh_loader_check.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

constexpr size_t kMaxPlainBytes = 64u << 20;
// Deflate looks back at most this far, so it is both the largest block and the largest dictionary.
constexpr size_t kBlock = 32768;
// Object calls itself for nested objects; this bounds the stack it can use.
constexpr int kMaxDepth = 64;
// The importer copies names and strings into 1,024-byte fields unchecked.
constexpr size_t kMaxText = 1000;
constexpr uint64_t kMaxBoneCells = 1u << 26;  // bones x vertices the importer lays out

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// Built byte by byte: the file is little-endian and the values need not be aligned.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// MSZIP: u32 size of the plain file (header included), then blocks of a u16
// plain size (at most 32 KB), a u16 packed size counting "CK", "CK" and raw
// deflate data whose dictionary is the block before.
bool Unpack(const uint8_t* data, size_t size, bool binary, std::vector<uint8_t>& out, std::string* error) {
  if (size < 20) return Fail(error, "compressed file too short");
  uint32_t total = Get32(data + 16);
  if (total < 16 || total > kMaxPlainBytes) return Fail(error, "bad uncompressed size");
  out.assign(data, data + 16);
  // The output must read as an uncompressed file, so the format tag at offset 8 is changed to
  // match.
  std::memcpy(out.data() + 8, binary ? "bin " : "txt ", 4);
  out.reserve(total);
  size_t at = 20;
  while (out.size() < total) {
    if (size - at < 6) return Fail(error, "compressed file ends early");
    uint32_t plainSize = Get16(data + at), packed = Get16(data + at + 2);
    // packed includes the two bytes of "CK", so below 2 the subtraction further down would wrap. A
    // block may not run past the input or push the output beyond total, so the loop ends on
    // exactly total bytes.
    if (data[at + 4] != 'C' || data[at + 5] != 'K' || packed < 2 || plainSize == 0 || plainSize > kBlock ||
        size - at - 4 < packed || out.size() + plainSize > total)
      return Fail(error, "bad compressed block");
    z_stream z{};
    // Negative window bits select raw deflate, without a zlib header; 15 is the 32 KB window.
    if (inflateInit2(&z, -15) != Z_OK) return Fail(error, "inflate");
    // The header was not part of the compressed data and must stay out of the dictionary: after
    // one full block the dictionary is the 32,768 bytes from offset 16.
    size_t bodyStart = 16;
    size_t have = out.size() - bodyStart;
    if (have > 0) {
      size_t dict = have < kBlock ? have : kBlock;
      inflateSetDictionary(&z, out.data() + out.size() - dict, uInt(dict));
    }
    size_t base = out.size();
    out.resize(base + plainSize);
    z.next_in = const_cast<uint8_t*>(data + at + 6);
    z.avail_in = uInt(packed - 2);
    z.next_out = out.data() + base;
    z.avail_out = uInt(plainSize);
    int rc = inflate(&z, Z_FINISH);
    // Having filled the block is what counts: zlib may report Z_BUF_ERROR when the output is full
    // before it has seen the end of the stream.
    bool ok = (rc == Z_STREAM_END || rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_out == 0;
    inflateEnd(&z);
    if (!ok) return Fail(error, "bad compressed data");
    at += 4 + packed;
  }
  return true;
}

// ---- tokens ----------------------------------------------------------

enum class Tok { End, Name, String, Number, OBrace, CBrace, Bad };

class Lexer {
public:
  // Keeps a bare pointer into b, which must outlive the lexer unchanged. Reading starts after the
  // 16-byte header; in text the rest of that line goes too.
  Lexer(const std::vector<uint8_t>& b, bool binary, uint32_t floatBytes)
      : m_b(b.data()), m_n(b.size()), m_at(16), m_binary(binary), m_floatBytes(floatBytes) {
    if (!binary) SkipLine();
  }

  // The next token; numbers of binary lists come one at a time.
  Tok Next() {
    // NextBinary has already checked that the whole list fits, so its elements are read without
    // another bounds test.
    if (m_listLeft > 0) {
      --m_listLeft;
      m_number = m_listFloats ? ReadFloat() : double(Get32(m_b + (m_at += 4) - 4));
      m_lastFloat = m_listFloats;
      return Tok::Number;
    }
    return m_binary ? NextBinary() : NextText();
  }
  double Number() const { return m_number; }
  // Binary files tell integers from floats; the importer reads each where
  // it expects one kind, so a wrong kind would shift everything after it.
  bool Typed() const { return m_binary; }
  // Means something in binary files alone; text never sets it.
  bool LastWasFloat() const { return m_lastFloat; }
  const std::string& Text() const { return m_text; }
  // Bytes left: a bound on how many numbers can still follow.
  size_t Left() const { return m_n - m_at; }
  // The shortest number is 4 bytes in binary, and a digit with its separator in text.
  size_t MinBytesPerNumber() const { return m_binary ? 4 : 2; }

private:
  double ReadFloat() {
    if (m_floatBytes == 8) {
      double d;
      std::memcpy(&d, m_b + m_at, 8);
      m_at += 8;
      return d;
    }
    float f;
    std::memcpy(&f, m_b + m_at, 4);
    m_at += 4;
    return f;
  }

  // The importer's white space: a control byte other than these is part of a token.
  static bool Space(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

  void SkipLine() {
    while (m_at < m_n && m_b[m_at] != '\n') ++m_at;
  }

  Tok NextText() {
    for (;;) {
      while (m_at < m_n && (Space(m_b[m_at]) || m_b[m_at] == ';' || m_b[m_at] == ',')) ++m_at;
      if (m_at >= m_n) return Tok::End;
      uint8_t c = m_b[m_at];
      if (c == '#' || (c == '/' && m_at + 1 < m_n && m_b[m_at + 1] == '/')) {
        SkipLine();
        continue;
      }
      if (c == '{') return ++m_at, Tok::OBrace;
      if (c == '}') return ++m_at, Tok::CBrace;
      if (c == '"') {
        size_t s = ++m_at;
        while (m_at < m_n && m_b[m_at] != '"') ++m_at;
        if (m_at >= m_n || m_at - s > kMaxText) return Tok::Bad;
        m_text.assign(reinterpret_cast<const char*>(m_b + s), m_at - s);
        ++m_at;
        // Where the importer skips an object it splits strings into tokens;
        // a brace inside one would end the object elsewhere for it.
        if (m_text.find_first_of("{}") != std::string::npos) return Tok::Bad;
        return Tok::String;
      }
      size_t s = m_at;
      // (strchr finds a 0 byte too: it is part of the token, or nothing would be read.)
      while (m_at < m_n && !Space(m_b[m_at]) && !(m_b[m_at] && std::strchr(";,{}", m_b[m_at]))) ++m_at;
      if (m_at - s > kMaxText) return Tok::Bad;
      m_text.assign(reinterpret_cast<const char*>(m_b + s), m_at - s);
      if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
        m_number = std::strtod(m_text.c_str(), nullptr);
        return Tok::Number;
      }
      return Tok::Name;
    }
  }

  bool Need(size_t k) const { return m_n - m_at >= k; }

  Tok NextBinary() {
    for (;;) {
      if (m_at >= m_n) return Tok::End;
      if (!Need(2)) return Tok::Bad;
      uint16_t t = Get16(m_b + m_at);
      m_at += 2;
      switch (t) {
        case 1:
        case 2: {  // name, string (a string ends with a separator token)
          if (!Need(4)) return Tok::Bad;
          uint32_t len = Get32(m_b + m_at);
          m_at += 4;
          if (len > kMaxText || !Need(len) || (t == 2 && !Need(size_t(len) + 2))) return Tok::Bad;
          m_text.assign(reinterpret_cast<const char*>(m_b + m_at), len);
          m_at += len + (t == 2 ? 2 : 0);
          return t == 1 ? Tok::Name : Tok::String;
        }
        case 3:
          if (!Need(4)) return Tok::Bad;
          m_number = Get32(m_b + m_at);
          m_lastFloat = false;
          m_at += 4;
          return Tok::Number;
        case 5:
          if (!Need(16)) return Tok::Bad;
          m_at += 16;
          continue;
        case 6:
        case 7: {
          if (!Need(4)) return Tok::Bad;
          uint32_t count = Get32(m_b + m_at);
          m_at += 4;
          size_t each = t == 6 ? 4 : m_floatBytes;
          // Divides instead of multiplying, so that a huge count cannot overflow: with 100 bytes
          // left and 4-byte elements, 25 pass and 26 fail.
          if (count > (m_n - m_at) / each) return Tok::Bad;
          m_listLeft = count;
          m_listFloats = t == 7;
          // An empty list has no number to return; go on to the next token.
          if (count == 0) continue;
          return Next();
        }
        case 10: return Tok::OBrace;
        case 11: return Tok::CBrace;
        case 31: m_text = "template"; return Tok::Name;
        default:
          if ((t >= 12 && t <= 20) || (t >= 40 && t <= 52)) {
            if (t >= 40) {
              m_text = "type";
              return Tok::Name;
            }
            continue;  // punctuation
          }
          // The length of an unknown token is unknown, so there is no place to resume.
          return Tok::Bad;
      }
    }
  }

  const uint8_t* m_b;
  size_t m_n, m_at;
  bool m_binary;
  size_t m_floatBytes;
  uint32_t m_listLeft = 0;
  bool m_listFloats = false;
  double m_number = 0;
  bool m_lastFloat = false;
  std::string m_text;
};

// ---- the walk --------------------------------------------------------

enum class Kind {
  Other, Mesh, Normals, TexCoords, Colours, Skin, SkinHeader, MaterialList, Material, Matrix, Ticks, AnimKey
};

// Matches the exact spelling. Numbers of an unlisted type are let through uncounted, though its
// nested objects are still walked.
Kind KindOf(const std::string& type) {
  static const struct {
    const char* name;
    Kind kind;
  } kKinds[] = {{"Mesh", Kind::Mesh},
                {"MeshNormals", Kind::Normals},
                {"MeshTextureCoords", Kind::TexCoords},
                {"MeshVertexColors", Kind::Colours},
                {"SkinWeights", Kind::Skin},
                {"XSkinMeshHeader", Kind::SkinHeader},
                {"MeshMaterialList", Kind::MaterialList},
                {"Material", Kind::Material},
                {"FrameTransformMatrix", Kind::Matrix},
                {"AnimTicksPerSecond", Kind::Ticks},
                {"AnimationKey", Kind::AnimKey}};
  for (const auto& k : kKinds)
    if (type == k.name) return k.kind;
  return Kind::Other;
}

// Filled while a mesh's own numbers are read, then consulted by the objects nested in it; bones
// counts the SkinWeights seen so far.
struct MeshInfo {
  uint64_t vertices = 0, faces = 0, bones = 0;
  bool known = false;
};

// The numbers of one known object, in the order the importer reads them:
// each is an integer (count or index) or a float, and the object is
// complete when the last one it reads has come. Counts are bounded by
// the bytes left and indices by what they index.
class Numbers {
public:
  // Objects of a fixed length start inside their run with m_left set; the others begin at kStart,
  // waiting for their first integer.
  Numbers(Kind kind, MeshInfo* mesh, Lexer& lex) : m_kind(kind), m_mesh(mesh), m_lex(lex) {
    switch (kind) {
      case Kind::Material: m_left = 11, m_stage = kFloats; break;
      case Kind::Matrix: m_left = 16, m_stage = kFloats; break;
      case Kind::SkinHeader: m_left = 3, m_stage = kInts; break;
      case Kind::Ticks: m_left = 1, m_stage = kInts; break;
      default: break;
    }
  }

  bool Feed(double v, bool isFloat) {
    if (m_kind == Kind::Other) return true;
    bool typed = m_lex.Typed();
    switch (m_stage) {
      case kDone: return false;  // more than the importer reads
      case kFloats:
        if (typed && !isFloat) return false;
        if (--m_left == 0) Advance();
        return true;
      case kInts:
        if (typed && isFloat) return false;
        if (--m_left == 0) Advance();
        return true;
      default:
        if (typed && isFloat) return false;
        return Int(v);
    }
  }
  bool Complete() const { return m_kind == Kind::Other || m_stage == kDone; }
  uint64_t FaceMaterialCount() const { return m_count2; }

private:
  // A mesh of one triangle goes through kStart (3), kFloats for 9 numbers, kFaceCount (1),
  // kFaceSize (3), kFaceIndex three times, then kDone.
  enum Stage { kStart, kFloats, kInts, kFaceCount, kFaceSize, kFaceIndex, kIndexThenFloats, kSkinIndex,
               kSecond, kListIndex, kKeyTime, kKeySize, kDone };

  // Accepts a whole number from 0 to 4,294,967,295 that the remaining bytes could back up. In text
  // with 60 bytes left and three numbers per entry, 60 / 2 / 3 + 1 allows 11 entries and refuses
  // 12.
  bool Count(double v, uint64_t numbersEach, uint64_t* out) {
    // NaN fails the first test, before the conversion to an integer, which is undefined for it.
    if (!(v >= 0) || v > 4294967295.0 || v != double(uint64_t(v))) return false;
    uint64_t c = uint64_t(v);
    if (c > m_lex.Left() / m_lex.MinBytesPerNumber() / numbersEach + 1) return false;
    *out = c;
    return true;
  }
  // A limit of 0 refuses every index, as for weights outside a mesh.
  static bool Index(double v, uint64_t limit) { return v >= 0 && v < double(limit); }
  uint64_t MeshVertices() const { return m_mesh ? m_mesh->vertices : 0; }

  // Where to go when a run of floats or integers has been read.
  void Advance() {
    switch (m_kind) {
      case Kind::Mesh:
      case Kind::Normals: m_stage = kFaceCount; break;
      case Kind::Colours:
        // An entry is an index and four floats; the next entry starts with an index again.
        if (--m_entries == 0) m_stage = kDone;
        else m_stage = kIndexThenFloats;
        break;
      case Kind::Skin:
        // m_phase tells the two runs apart; kFloats stays set between them.
        if (m_phase++ == 0) m_left = 16;  // the weights, then the offset matrix
        else m_stage = kDone;
        break;
      case Kind::AnimKey:
        if (--m_entries == 0) m_stage = kDone;
        else m_stage = kKeyTime;
        break;
      default: m_stage = kDone; break;
    }
  }

  // One integer where the object's layout wants a count or an index.
  bool Int(double v) {
    uint64_t c = 0;
    switch (m_kind) {
      case Kind::Mesh:
      case Kind::Normals:
        if (m_stage == kStart) {
          if (!Count(v, 3, &m_count)) return false;
          if (m_kind == Kind::Mesh && m_mesh) m_mesh->vertices = m_count, m_mesh->known = true;
          m_left = m_count * 3;
          // A zero count must skip the run: m_left would wrap at its first decrement.
          m_stage = m_left ? kFloats : kFaceCount;
          return true;
        }
        if (m_stage == kFaceCount) {
          if (!Count(v, 4, &c)) return false;
          if (m_kind == Kind::Mesh && m_mesh) m_mesh->faces = c;
          // By now the mesh's own numbers are complete, because Object refuses a child before
          // that; the normals must list as many faces as the mesh.
          if (m_kind == Kind::Normals && m_mesh && m_mesh->known && c != m_mesh->faces) return false;
          m_faces = c;
          m_stage = c ? kFaceSize : kDone;
          return true;
        }
        if (m_stage == kFaceSize) {
          if (!Count(v, 1, &m_left)) return false;
          if (m_left == 0) return FaceDone();
          m_stage = kFaceIndex;
          return true;
        }
        // For Mesh the limit is its vertex count, for Normals the number of normals.
        if (!Index(v, m_count)) return false;  // kFaceIndex
        if (--m_left == 0) return FaceDone();
        return true;
      case Kind::TexCoords:
        if (!Count(v, 2, &m_count)) return false;
        m_left = m_count * 2;
        m_stage = m_left ? kFloats : kDone;
        return true;
      case Kind::Colours:
        if (m_stage == kStart) {
          if (!Count(v, 5, &m_entries)) return false;
          m_stage = m_entries ? kIndexThenFloats : kDone;
          return true;
        }
        if (!Index(v, MeshVertices())) return false;  // kIndexThenFloats
        m_left = 4;
        m_stage = kFloats;
        return true;
      case Kind::Skin:
        if (m_stage == kStart) {
          if (!Count(v, 2, &m_count)) return false;
          m_left = m_count;
          m_stage = m_left ? kSkinIndex : kFloats;
          // Without weights only the matrix is left, so the first phase is skipped.
          if (!m_left) m_left = 16, m_phase = 1;
          return true;
        }
        if (!Index(v, MeshVertices())) return false;  // kSkinIndex
        if (--m_left == 0) {
          m_left = m_count;
          m_stage = kFloats;
          if (!m_left) m_left = 16, m_phase = 1;
        }
        return true;
      case Kind::MaterialList:
        if (m_stage == kStart) {
          if (!Count(v, 1, &c)) return false;
          m_stage = kSecond;
          return true;
        }
        if (m_stage == kSecond) {
          // Kept for Object, which asks for a material when faces name one.
          if (!Count(v, 1, &m_count2)) return false;
          m_left = m_count2;
          m_stage = m_left ? kListIndex : kDone;
          return true;
        }
        if (--m_left == 0) m_stage = kDone;  // kListIndex: unchecked values, the importer compares them only
        return true;
      case Kind::AnimKey:
        if (m_stage == kStart) {
          m_stage = kSecond;  // key type
          return true;
        }
        if (m_stage == kSecond) {
          // A key is at least a time, a size and one value, hence 3.
          if (!Count(v, 3, &m_entries)) return false;
          m_stage = m_entries ? kKeyTime : kDone;
          return true;
        }
        if (m_stage == kKeyTime) {
          m_stage = kKeySize;
          return true;
        }
        // This many floats follow; with size 3 the stage takes three and Advance returns to
        // kKeyTime or finishes.
        if (!Count(v, 1, &m_left) || m_left == 0 || m_left > 16) return false;  // kKeySize
        m_stage = kFloats;
        return true;
      default: return false;
    }
  }

  bool FaceDone() {
    m_stage = --m_faces ? kFaceSize : kDone;
    return true;
  }

  Kind m_kind;
  MeshInfo* m_mesh;
  Lexer& m_lex;
  Stage m_stage = kStart;
  uint64_t m_count = 0, m_count2 = 0, m_left = 0, m_faces = 0, m_entries = 0;
  int m_phase = 0;
};

// Recursive descent over the tokens: one call of Object per nested object, with the call stack
// holding its state.
class Walker {
public:
  explicit Walker(Lexer& lex) : m_lex(lex) {}

  bool File() {
    for (;;) {
      Tok t = m_lex.Next();
      if (t == Tok::End) return true;
      if (t == Tok::Name) {
        // Object takes the name by value, since its first call of Next may overwrite the lexer's
        // text.
        if (!Object(m_lex.Text(), nullptr, 0)) return false;
      } else if (t != Tok::CBrace) {
        return false;
      }
    }
  }

private:
  // After the type name: optional instance name, '{', body, '}'.
  bool Object(std::string type, MeshInfo* parentMesh, int depth) {
    if (depth > kMaxDepth) return false;
    Tok t = m_lex.Next();
    if (t == Tok::Name) t = m_lex.Next();
    if (t != Tok::OBrace) return false;
    // A template declares a layout and holds no data, so matching its braces is enough.
    if (type == "template") return Skip();
    Kind kind = KindOf(type);
    MeshInfo own;
    // A mesh starts its own record; anything else sees that of the nearest mesh around it. own
    // outlives the nested calls that point to it.
    MeshInfo* mesh = kind == Kind::Mesh ? &own : parentMesh;
    if (kind == Kind::Skin && mesh) {
      // Checked at each bone: with 1,000,000 vertices the 67th gives 67,000,067 and passes, the
      // 68th exceeds 67,108,864. The + 1 makes bones count even without vertices.
      if (++mesh->bones * (mesh->vertices + 1) > kMaxBoneCells) return false;
    }
    Numbers nums(kind, mesh, m_lex);
    uint32_t materials = 0;  // Material objects and references of a material list
    for (;;) {
      t = m_lex.Next();
      switch (t) {
        case Tok::Number:
          if (!nums.Feed(m_lex.Number(), m_lex.LastWasFloat())) return false;
          break;
        case Tok::String: break;
        case Tok::Name:
          // The importer reads an object's numbers before its children.
          if (!nums.Complete()) return false;
          if (m_lex.Text() == "Material") ++materials;
          if (!Object(m_lex.Text(), mesh, depth + 1)) return false;
          break;
        case Tok::OBrace:  // a reference: { name }
          if (!nums.Complete()) return false;
          ++materials;
          if (!Skip()) return false;
          break;
        case Tok::CBrace:
          if (!nums.Complete()) return false;
          // The importer looks up a material for faces that name one.
          if (kind == Kind::MaterialList && nums.FaceMaterialCount() > 0 && materials == 0) return false;
          return true;
        default: return false;
      }
    }
  }

  // To the brace that closes the one just read.
  bool Skip() {
    int open = 1;
    while (open > 0) {
      Tok t = m_lex.Next();
      if (t == Tok::End || t == Tok::Bad) return false;
      if (t == Tok::OBrace) ++open;
      if (t == Tok::CBrace) --open;
    }
    return true;
  }

  Lexer& m_lex;
};

}  // namespace

// On success plain holds the whole file uncompressed, header included, ready for the importer; on
// failure it is empty. Uncompressed input is copied as well, so the caller has one buffer to use
// in both cases.
bool PrepareXFile(const uint8_t* data, size_t size, std::vector<uint8_t>& plain, std::string* error) {
  plain.clear();
  if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0) return Fail(error, "not an .x file");
  const char* fmt = reinterpret_cast<const char*>(data + 8);
  bool binary;
  if (std::memcmp(fmt, "txt ", 4) == 0 || std::memcmp(fmt, "bin ", 4) == 0) {
    binary = fmt[0] == 'b';
    plain.assign(data, data + size);
  } else if (std::memcmp(fmt, "tzip", 4) == 0 || std::memcmp(fmt, "bzip", 4) == 0) {
    binary = fmt[0] == 'b';
    if (!Unpack(data, size, binary, plain, error)) {
      plain.clear();
      return false;
    }
  } else {
    return Fail(error, "unknown .x format");
  }
  uint32_t floatBits = 0;
  // Four ASCII digits: "0032" gives 32, "0064" gives 64.
  for (int i = 12; i < 16; ++i) floatBits = floatBits * 10 + uint32_t(data[i] - '0');
  if (floatBits != 32 && floatBits != 64) {
    plain.clear();
    return Fail(error, "bad float size");
  }
  // lex points into plain, so plain must not change until the walk is over.
  Lexer lex(plain, binary, floatBits / 8);
  Walker walk(lex);
  if (!walk.File()) {
    plain.clear();
    return Fail(error, "damaged .x structure");
  }
  return true;
}

}  // namespace plat
