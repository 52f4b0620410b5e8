// The face window: the portrait quad and the speaker's name, the player's
// own portrait, the face-table rows, the noise parts by level, hiding,
// refused loads and rows outside the table.
#include "script/face_window.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "platform/sjis.h"
#include "tests/script/story_layers_fixture.h"
#include "platform/result.h"

namespace {

using plat::kFail;

class FaceTest : public story_test::LayerFixture {
protected:
  void SetUp() override {
    LayerFixture::SetUp();
    AddPicture("face\\chf001_00.png", 90, 110, 0xFFFFE0C0);
    AddPicture("face\\chf516_00.png", 90, 110, 0xFF806040);
    AddPicture("face\\plf03.png", 90, 110, 0xFF203040);
    AddPicture("face\\other.png", 90, 110, 0xFF102030);
    AddPicture("face\\face_noise.png", 128, 128, 0xFF808080);
    WriteArchive();
    data = std::make_unique<GameData>();
    data->clan = 3;
    std::strcpy(data->chara[0].name, plat::SJ("アルド"));
    BindGameData(data.get());
    MakeScene();
    face = scene->m_pFace;
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->FrameMove(), 0u);  // the first frame makes the noise parts
  }
  void TearDown() override {
    BindGameData(nullptr);
    LayerFixture::TearDown();
  }
  // The next frame: the face window's step and the name it queued.
  std::string Step() {
    clock.ms += 16;
    uint32_t before = scene->QueuedTextCount();
    EXPECT_EQ(face->FrameMove(), 0u);
    if (scene->QueuedTextCount() == before) return "";
    const TextQueueEntry& e = scene->QueuedText(scene->QueuedTextCount() - 1);
    lastName = e;
    return e.text;
  }
  uint32_t ShownNoise() {
    uint32_t mask = 0;
    for (uint32_t i = 0; i < FaceWindow::kNoiseCount; ++i)
      if (face->NoiseSprite(i) && face->NoiseSprite(i)->IsShown()) mask |= 1u << i;
    return mask;
  }
  std::unique_ptr<GameData> data;
  FaceWindow* face = nullptr;
  TextQueueEntry lastName{};
};

TEST_F(FaceTest, ShownFaceDrawsItsPortraitAndQueuesTheSpeakersName) {
  ASSERT_EQ(face->ShowFace(1), 0u);
  ASSERT_EQ(face->LoadFace("chf001_00", FaceWindow::kByName), 0u);
  EXPECT_EQ(face->FaceIndex(), 1u);
  EXPECT_EQ(Step(), plat::SJ("リィナ"));
  EXPECT_EQ(lastName.font, 2u);
  EXPECT_EQ(lastName.colour, 0xFF000000u);
  EXPECT_FLOAT_EQ(lastName.x, 111);
  EXPECT_FLOAT_EQ(lastName.y, 439);
  EXPECT_FLOAT_EQ(lastName.z, 0.9f);
  auto q = Draw(face);
  ASSERT_EQ(q.size(), 1u);  // no noise at level 0
  EXPECT_NEAR(q[0].x, 111, 0.6f);
  EXPECT_NEAR(q[0].y, 468, 0.6f);
  EXPECT_NEAR(q[0].w, 90, 0.01f);
  EXPECT_NEAR(q[0].h, 110, 0.01f);
  EXPECT_NEAR(q[0].depth, 0.5f, 1e-6);
  EXPECT_EQ(q[0].colour, 0xFFFFFFFFu);
  auto v = dev.LastDrawTL();
  EXPECT_NEAR(v[3].u, 90.0f / 128, 1e-6);
  EXPECT_NEAR(v[3].v, 110.0f / 128, 1e-6);

  // The message window's frame type 2 lifts the face and whitens the name.
  face->SetFrameType(2);
  EXPECT_FALSE(Step().empty());
  EXPECT_EQ(lastName.colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(lastName.x, 110);
  EXPECT_FLOAT_EQ(lastName.y, 436);
  q = Draw(face);
  EXPECT_NEAR(q[0].x, 110, 0.6f);
  EXPECT_NEAR(q[0].y, 465, 0.6f);
}

TEST_F(FaceTest, PlayerPortraitAndNameByRowZeroOrItsName) {
  ASSERT_EQ(face->ShowFace(1), 0u);
  for (int32_t index : {0, int32_t(FaceWindow::kByName)}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(face->LoadFace(index == 0 ? nullptr : "NULL", index), 0u);
    EXPECT_EQ(face->FaceIndex(), 0u);
    EXPECT_EQ(Step(), plat::SJ("アルド"));
    EXPECT_NE(face->FaceTexture(), nullptr);
  }
  // A picture in no row shows with the player's name.
  ASSERT_EQ(face->LoadFace("other", FaceWindow::kByName), 0u);
  EXPECT_EQ(face->FaceIndex(), 0u);
  EXPECT_EQ(Step(), plat::SJ("アルド"));
}

TEST_F(FaceTest, ImportedPortraitOpensOnlyUnderTheSaveFolder) {
  std::filesystem::create_directories(dir / "save/face");
  auto png = kit::SolidPng(90, 110, 0xFF00FF00);
  FILE* f = std::fopen((dir / "save/face/me.png").c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  data->largePictureImported = 1;
  std::strcpy(data->largePicturePath, "save\\face\\me.png");
  EXPECT_EQ(face->LoadFace(nullptr, 0), 0u);
  Step();
  std::strcpy(data->largePicturePath, "data\\data.vlt");
  EXPECT_EQ(face->LoadFace(nullptr, 0), kFail);
  Step();
  // An unterminated stored path is refused, not read past its field.
  std::memset(data->largePicturePath, 'a', sizeof data->largePicturePath);
  EXPECT_EQ(face->LoadFace(nullptr, 0), kFail);
}

TEST_F(FaceTest, TableRowsByNameAndByIndex) {
  ASSERT_EQ(face->ShowFace(1), 0u);
  ASSERT_EQ(face->LoadFace("chf516_00", FaceWindow::kByName), 0u);
  EXPECT_EQ(face->FaceIndex(), 73u);  // the first row with that picture
  EXPECT_EQ(Step(), plat::SJ("母猫"));
  ASSERT_EQ(face->LoadFace(nullptr, 82), 0u);
  EXPECT_EQ(Step(), plat::SJ("猫"));
  EXPECT_STREQ(FaceTableEntry(82).picture, "chf516_00");
  EXPECT_STREQ(FaceTableEntry(0).picture, "NULL");
  EXPECT_STREQ(FaceTableEntry(83).picture, "NULL");
}

TEST_F(FaceTest, RefusedLoadsChangeNothing) {
  ASSERT_EQ(face->ShowFace(1), 0u);
  ASSERT_EQ(face->LoadFace("chf001_00", FaceWindow::kByName), 0u);
  // One load a frame.
  EXPECT_EQ(face->LoadFace("chf516_00", FaceWindow::kByName), kFail);
  EXPECT_EQ(face->FaceIndex(), 1u);
  Step();
  // Rows outside the table, a load by name without a name.
  for (int32_t bad : {-9, -2, 83, 99}) {
    EXPECT_EQ(face->LoadFace(nullptr, bad), kFail) << bad;
    EXPECT_EQ(face->FaceIndex(), 1u);
  }
  EXPECT_EQ(face->LoadFace(nullptr, FaceWindow::kByName), kFail);
  EXPECT_NE(face->FaceSprite(), nullptr);
  // A missing picture: the old face is gone and nothing shows.
  EXPECT_EQ(face->LoadFace("chf999_00", FaceWindow::kByName), kFail);
  EXPECT_EQ(face->FaceSprite(), nullptr);
  EXPECT_EQ(Step(), "");
  EXPECT_TRUE(Draw(face).empty());
}

TEST_F(FaceTest, NoiseLevelsShowTheirPartsAtTheirDepths) {
  ASSERT_EQ(face->ShowFace(1), 0u);
  ASSERT_EQ(face->LoadFace("chf001_00", FaceWindow::kByName), 0u);
  Step();
  face->SetFaceNoise(1);
  EXPECT_EQ(ShownNoise(), 1u << 0 | 1u << 12);  // scan line and tint
  face->SetFaceNoise(3);
  EXPECT_EQ(ShownNoise(), 0x1FFFu);
  face->SetFaceNoise(7);  // ignored
  EXPECT_EQ(face->NoiseLevel(), 3u);
  face->SetFaceNoise(1);
  EXPECT_EQ(ShownNoise(), 0x1FFFu);  // the strips and grain stay

  face->SetFaceNoise(2);
  Step();
  auto q = Draw(face);
  struct Part {
    float depth, h;
    uint32_t count;
  };
  const Part parts[] = {{0.5f, 110, 1}, {0.501f, 4, 10}, {0.502f, 110, 1}, {0.503f, 110, 1}, {0.504f, 2, 1}};
  for (const Part& p : parts) {
    uint32_t n = 0;
    for (const auto& d : q) {
      if (std::fabs(d.depth - p.depth) < 1e-6) {
        ++n;
        EXPECT_NEAR(d.h, p.h, 0.01f) << p.depth;
      }
    }
    EXPECT_EQ(n, p.count) << p.depth;
  }
  for (const auto& d : q) {
    if (std::fabs(d.depth - 0.503f) < 1e-6) {
      EXPECT_EQ(d.colour, 0x404040FFu);
    }
  }

  // The scan line moves two rows a frame from the top after the level is set.
  auto lineY = [&] {
    float x, y, z;
    face->NoiseSprite(0)->GetPosition(&x, &y, &z);
    return y;
  };
  Step();  // the first frame after the level reads the reset counter
  float y0 = lineY();
  EXPECT_FLOAT_EQ(y0, 468);
  Step();
  EXPECT_FLOAT_EQ(lineY() - y0, 2);
  // Strips stay within their rows.
  for (uint32_t i = 1; i <= 10; ++i) {
    float x, y, z;
    face->NoiseSprite(i)->GetPosition(&x, &y, &z);
    EXPECT_GE(y - 468, float((i - 1) * 10 + 3));
    EXPECT_LE(y - 468, float((i - 1) * 10 + 16));
  }
}

TEST_F(FaceTest, HidingFreesTheFaceResetsTheNoiseAndLeavesNoBorrowedPicture) {
  ASSERT_EQ(face->ShowFace(1), 0u);
  ASSERT_EQ(face->LoadFace("chf001_00", FaceWindow::kByName), 0u);
  face->SetFaceNoise(2);
  Step();
  ASSERT_EQ(face->ShowFace(0), 0u);
  EXPECT_EQ(face->FaceSprite(), nullptr);
  EXPECT_EQ(face->FaceTexture(), nullptr);
  EXPECT_EQ(face->NoiseLevel(), 0u);
  EXPECT_EQ(ShownNoise(), 0u);
  plat::Texture* t = reinterpret_cast<plat::Texture*>(1);
  face->NoiseSprite(0)->GetTexture(&t);
  EXPECT_EQ(t, nullptr);
  // Shown again with no face, noise asked for: nothing draws a freed picture.
  ASSERT_EQ(face->ShowFace(1), 0u);
  face->SetFaceNoise(2);
  Step();
  for (const auto& d : Draw(face)) EXPECT_EQ(d.texture, 0u);
}

TEST_F(FaceTest, FaceLoadedWhileHiddenShowsWithTheWindow) {
  ASSERT_EQ(face->LoadFace("chf001_00", FaceWindow::kByName), 0u);
  EXPECT_EQ(Step(), "");
  EXPECT_TRUE(Draw(face).empty());
  ASSERT_EQ(face->ShowFace(1), 0u);
  EXPECT_EQ(Step(), plat::SJ("リィナ"));
  EXPECT_EQ(Draw(face).size(), 1u);
}

TEST_F(FaceTest, ScanLinePausesAfterALoadForTwelveRowsOfItsSpeed) {
  ASSERT_EQ(face->ShowFace(1), 0u);
  for (uint32_t level = 1; level <= 3; ++level) {
    SCOPED_TRACE(level);
    face->SetFaceNoise(level);
    Step();
    ASSERT_EQ(face->LoadFace("chf001_00", FaceWindow::kByName), 0u);
    uint32_t paused = 0;
    for (int f = 0; f < 20; ++f) {
      Step();
      uint32_t c = 0;
      face->NoiseSprite(0)->GetColours(&c, nullptr, nullptr, nullptr);
      if (c == 0x00FFFFFFu) ++paused;
    }
    EXPECT_EQ(paused, (12 + level - 1) / level);
  }
}

}  // namespace
