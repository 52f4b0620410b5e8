// The sample installation's music and effects load and play through the
// service (when the sample has been built).
#include <cstdio>

#include "engine/scene_sound.h"
#include "tests/engine/sound_fixture.h"

namespace {

class SampleSoundTest : public SoundFixture {};

TEST_F(SampleSoundTest, EveryTuneAndEffectLoads) {
  const char* sample = std::getenv("VARROW_SAMPLE_DIR");
  if (!sample || !std::filesystem::exists(std::string(sample) + "/data/sedata.qvm"))
    GTEST_SKIP() << "sample installation not built";
  plat::SetBaseFolder(sample);
  ASSERT_NE(Start(), nullptr);
  SceneSound s;
  for (uint32_t n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(s.PlayBGM(n, 1), 1u);
    EXPECT_GT(NQ_GetSoundSystem()->Channels().Buffer(4)->Size(), 22050u * 2 * 2);
  }
  for (uint32_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.PlaySEEx(i % 4, i, 0, 0), plat::kOk);
  }
  EXPECT_EQ(s.PlaySEEx(0, 16, 0, 0), plat::kFail);
  EXPECT_GT(MaxAbs(Render(2000)), 1000);
}

}  // namespace
