// Ship portraits from the archive and from imported picture files.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "gamedata/game_data_access.h"
#include "tests/engine/picture_fixture.h"

namespace {

// Checks which picture a ship's portrait is taken from. The fixture binds a zeroed game data block
// before the test and unbinds it before the block is freed; the test puts a picture in the archive
// and loose files on disk, points one ship record at each source in turn and asks GetShipPortrait
// for the texture.
class ShipPortraitTest : public PictureFixture {
protected:
  void SetUp() override {
    PictureFixture::SetUp();
    std::memset(d.get(), 0, sizeof *d);
    BindGameData(d.get());
  }
  void TearDown() override {
    BindGameData(nullptr);
    PictureFixture::TearDown();
  }
  std::unique_ptr<GameData> d = std::make_unique<GameData>();
};

TEST_F(ShipPortraitTest, ArchiveAndImportedPictures) {
  archive.Add("sys\\fs003.png", kit::SolidPng(64, 64, 0xFF00FF00u));
  WriteArchive();
  std::string cmd = "mkdir -p '" + dir + "/save/face'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<uint8_t> png = kit::SolidPng(64, 64, 0xFFFF0000u);
  WriteFile("save/face/mine.png", png);
  // The same picture also lies outside save/face: save\face\..\..\data\mine.png leads here, so
  // that case is refused for its place and not for want of a file.
  WriteFile("data/mine.png", png);

  const std::string absolute = dir + "/save/face/mine.png";
  struct Case {
    const char* what;
    uint8_t portrait;
    const char* path;
    bool loads;
  };
  const Case cases[] = {
      {"archive member", 3, "", true},
      {"missing member", 4, "", false},
      {"imported under save\\face", 255, "save\\face\\mine.png", true},
      {"imported elsewhere", 255, "data\\mine.png", false},
      {"climbing out", 255, "save\\face\\..\\..\\data\\mine.png", false},
      {"absolute", 255, absolute.c_str(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d->ownShips[7].portrait = c.portrait;
    std::memset(d->ownShips[7].picturePath, 0, kPathSize);
    // The cleared buffer and this limit leave a final zero however long the path.
    std::strncpy(d->ownShips[7].picturePath, c.path, kPathSize - 1);
    PortraitSize size{};
    plat::Texture* t = GetShipPortrait(7, &size);
    EXPECT_EQ(t != nullptr, c.loads);
    EXPECT_EQ(size.width, 64u);
    EXPECT_EQ(size.height, 64u);
    EXPECT_EQ(size.texWidth, 64.0f);
    if (t) {
      EXPECT_EQ(NQ_ReleaseTexture(t), 1u);
    }
  }
  EXPECT_EQ(GetShipPortrait(55, nullptr), nullptr);
}

}  // namespace
