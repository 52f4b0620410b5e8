// The sound glue of the scenario commands on the offline mixer: music on
// channel 4 by number, effects on channels 0 and 3, the compact-disc
// mixer line, and the waits for music and effects to stop.
#include <string>

#include "engine/sound_system.h"
#include "script/scene_glue.h"
#include "tests/engine/sound_fixture.h"
#include "tests/kit/qvmg_writer.h"
#include "tests/kit/wav_writer.h"

namespace {

std::vector<uint8_t> Tone(uint32_t frames, int16_t level) {
  return kit::Pcm16Wav(1, 22050, std::vector<int16_t>(frames, level));
}

class SoundGlue : public SoundFixture {
protected:
  void SetUp() override {
    SoundFixture::SetUp();
    Write("bgm\\07.wav", Tone(22050, 8000));
    Write("bgm\\123.wav", Tone(2205, 8000));
    Write("data\\sedata.qvm", kit::QvmgBank({Tone(2205, 1000), Tone(4410, 2000)}));
    sys = Start();
    ASSERT_NE(sys, nullptr);
  }
  SoundSystem* sys = nullptr;
};

TEST_F(SoundGlue, MusicByNumberWithAndWithoutFade) {
  EXPECT_EQ(ORB_PlayBGM(7, 1), 1u);
  EXPECT_TRUE(NQ_IsSoundPlaying(kMusicChannel));
  EXPECT_EQ(sys->Channels().State(kMusicChannel).fadeDuration, 0u);  // no fade-in
  EXPECT_EQ(ORB_IsBGMStopped(), 0u);
  EXPECT_EQ(ORB_PlayBGMFadeIn(123, 700, 0), 1u);  // three digits
  EXPECT_EQ(sys->Channels().State(kMusicChannel).fadeDuration, 700u);
  EXPECT_EQ(ORB_StopBGM(0), 1u);
  NQ_UpdateSound();
  EXPECT_EQ(ORB_IsBGMStopped(), 1u);
  EXPECT_EQ(ORB_PlayBGM(8, 0), 0u);  // no such file
  EXPECT_EQ(ORB_IsBGMStopped(), 1u);
}

TEST_F(SoundGlue, EffectsPlayOnceOnChannelZeroAndLoopOnChannelThree) {
  EXPECT_EQ(ORB_PlaySE(1), 1u);
  EXPECT_TRUE(NQ_IsSoundPlaying(0));
  EXPECT_EQ(sys->Channels().Buffer(0)->Size(), 4410u * 2);
  EXPECT_EQ(ORB_IsSEStopped(), 0u);
  EXPECT_EQ(ORB_PlayLoopSE(0), 1u);
  EXPECT_TRUE(NQ_IsSoundPlaying(3));
  EXPECT_EQ(ORB_PlaySE(9), 0u);  // no such bank item
  EXPECT_EQ(ORB_StopSE(0), 1u);
  EXPECT_EQ(ORB_StopLoopSE(0), 1u);
  NQ_UpdateSound();
  EXPECT_EQ(ORB_IsSEStopped(), 1u);
  EXPECT_FALSE(NQ_IsSoundPlaying(3));
}

TEST_F(SoundGlue, MixerPercentIsKeptWithinTheLine) {
  if (!NQ_IsMixerAvailable()) GTEST_SKIP() << "no mixer on the offline output";
  int32_t v = -1;
  EXPECT_EQ(ORB_SetMixerVolume(50, 0), 1u);
  ASSERT_TRUE(NQ_GetMixerVolume(2, &v));
  EXPECT_EQ(v, 50 * 655);
  EXPECT_EQ(ORB_SetMixerVolume(400000, 0), 1u);  // would overflow the line
  ASSERT_TRUE(NQ_GetMixerVolume(2, &v));
  EXPECT_EQ(v, 100 * 655);
}

}  // namespace
