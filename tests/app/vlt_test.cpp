// The archive reader against archives written by the kit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/vlt.h"
#include "platform/files.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/vlt_writer.h"

namespace {

// Gives each test a temporary base folder to write archives into, as whole images from the kit's
// writer or as altered copies of them. The tests then load members by archive and member name and
// compare the bytes or the error code. VLT_Load hands back a handle along with a pointer to the
// bytes, so the bytes are compared before VLT_Free is called on the handle.
class VltTest : public ::testing::Test {
protected:
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    ASSERT_TRUE(f);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  kit::TempDir tmp{kit::TempDir::AsBase};
  // Refers into tmp, so tmp has to be declared first.
  const std::string& dir = tmp.Path();
};

std::vector<uint8_t> Bytes(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

struct LoadCase {
  const char* what;
  std::string member;
  uint32_t error;
  std::string content;  // expected bytes on success
};

// Names are compared without regard to ASCII case, and the first matching entry wins, so both
// spellings of msg.png give "first". A name may have up to 255 characters; at 256 the lookup
// reports its own error instead of "not found".
TEST_F(VltTest, LookupCases) {
  kit::VltWriter w;
  w.Add("sys\\msg.png", Bytes("first"));
  w.Add("SYS\\MSG.PNG", Bytes("second"));  // a later duplicate never wins
  w.Add(std::string(255, 'a'), Bytes("long"));
  w.Add("empty", std::vector<uint8_t>{});
  Write("a.vlt", w.Build());

  const LoadCase cases[] = {
      {"exact name", "sys\\msg.png", kVltOk, "first"},
      {"capitals fold", "SYS\\Msg.PNG", kVltOk, "first"},
      {"255 characters", std::string(255, 'A'), kVltOk, "long"},
      {"256 characters", std::string(256, 'a'), kVltNameTooLong, ""},
      {"missing", "sys\\none.png", kVltNotFound, ""},
      {"empty member", "empty", kVltOk, ""},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at a wrong value, so the empty member passes only if its size is really set to 0.
    uint32_t size = 99;
    uint8_t* bytes = nullptr;
    VltHandle* h = VLT_Load("a.vlt", c.member.c_str(), &size, &bytes, nullptr);
    EXPECT_EQ(VLT_GetError(), c.error);
    if (c.error == kVltOk) {
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), c.content);
    } else {
      EXPECT_EQ(h, nullptr);
    }
    // Also reached with a null handle after a failed load.
    VLT_Free(h);
  }
}

TEST_F(VltTest, DamagedArchives) {
  kit::VltWriter w;
  w.Add("m", Bytes("member bytes"));
  std::vector<uint8_t> good = w.Build();

  // No entries at all.
  kit::VltWriter none;
  Write("none.vlt", none.Build());
  // Header cut short.
  Write("short.vlt", std::vector<uint8_t>(good.begin(), good.begin() + 20));
  // Directory cut inside its only entry.
  Write("cutdir.vlt", std::vector<uint8_t>(good.begin(), good.end() - 10));
  // Member size reaching past the end of the file.
  std::vector<uint8_t> past = good;
  // The directory is at the end of the file with 272 bytes per entry, so the only entry starts 272
  // bytes before the end. Its size field begins at byte 260, and setting two bytes there makes it
  // far larger than the 12-byte member.
  size_t entry = past.size() - 272;
  past[entry + 260] = 0xFF;
  past[entry + 261] = 0xFF;
  Write("past.vlt", past);
  // Entry count far beyond the file.
  std::vector<uint8_t> many = good;
  // Bytes 28 to 31 of the header hold the entry count. The load still succeeds, because "m" is
  // found in the first entry before the directory runs out.
  many[28] = many[29] = many[30] = many[31] = 0xFF;
  Write("many.vlt", many);

  struct {
    const char* file;
    uint32_t error;
  } cases[] = {
      {"none.vlt", kVltNotFound}, {"short.vlt", kVltBadHeader}, {"cutdir.vlt", kVltBadEntry},
      {"past.vlt", kVltBadMember}, {"many.vlt", kVltOk},        {"absent.vlt", kVltCannotOpen},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    uint32_t size = 0;
    uint8_t* bytes = nullptr;
    VltHandle* h = VLT_Load(c.file, "m", &size, &bytes, nullptr);
    EXPECT_EQ(VLT_GetError(), c.error);
    EXPECT_EQ(h != nullptr, c.error == kVltOk);
    VLT_Free(h);
  }
  // Freeing null does nothing but report failure.
  EXPECT_EQ(VLT_Free(nullptr), 0x80004005u);
}

// A buffer of exactly the member's size is enough, and no terminator is added: the eleventh byte
// is still a dot. With room for 9 of the 10 bytes, nothing is copied and 0 is returned, the same
// result as for a missing member.
TEST_F(VltTest, MergeLoadCopiesOnlyWhatFits) {
  kit::VltWriter w;
  w.Add("ten", Bytes("0123456789"));
  Write("a.vlt", w.Build());
  char buf[16];
  std::memset(buf, '.', sizeof buf);
  EXPECT_EQ(ORB_DataMergeLoad("a.vlt", "ten", buf, 10), 10u);
  EXPECT_EQ(std::string(buf, 11), "0123456789.");
  std::memset(buf, '.', sizeof buf);
  EXPECT_EQ(ORB_DataMergeLoad("a.vlt", "ten", buf, 9), 0u);
  EXPECT_EQ(buf[0], '.');
  EXPECT_EQ(ORB_DataMergeLoad("a.vlt", "none", buf, 16), 0u);
}

// The file is created as Data/Data.vlt and opened as data\data.vlt, so both the separator and the
// case are mapped to the host's file.
TEST_F(VltTest, ArchivePathsMapAndChangesAreSeen) {
  ASSERT_TRUE(plat::MakeDirectory("Data"));
  kit::VltWriter w;
  w.Add("m", Bytes("old"));
  Write("Data/Data.vlt", w.Build());
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  VltHandle* h = VLT_Load("data\\data.vlt", "m", &size, &bytes, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), "old");
  VLT_Free(h);

  // A rewritten archive of another size is read anew.
  kit::VltWriter w2;
  // The extra member also moves "m" to another offset, so a directory remembered from the first
  // load would lead to the wrong bytes.
  w2.Add("x", Bytes("pad"));
  w2.Add("m", Bytes("newer"));
  Write("Data/Data.vlt", w2.Build());
  h = VLT_Load("data\\data.vlt", "m", &size, &bytes, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), "newer");
  VLT_Free(h);
}

TEST_F(VltTest, ShiftJisTrailBytesAreNotFolded) {
  // "ア" is 0x83 0x41: its trail byte is an ASCII 'A' and must not fold
  // to match 0x83 0x61 ("a" trail).
  kit::VltWriter w;
  // Stored first on purpose: if the trail byte were folded, this entry would match before the
  // right one and "other" would come back. The extension is asked for in capitals to show that
  // plain ASCII letters after a two-byte character still fold.
  w.Add("\x83\x61.png", Bytes("other"));
  w.Add("\x83\x41.png", Bytes("a-katakana"));
  Write("a.vlt", w.Build());
  uint32_t size = 0;
  uint8_t* bytes = nullptr;
  VltHandle* h = VLT_Load("a.vlt", "\x83\x41.PNG", &size, &bytes, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), "a-katakana");
  VLT_Free(h);
}

}  // namespace
