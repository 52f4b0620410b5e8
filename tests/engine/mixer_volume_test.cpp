/*
 * Checks the three volume lines of the mixer, their timed ramps and the CD player, all on a clock
 * set by hand. A volume is set at once or over a time, and NQ_UpdateSound then moves ramps and
 * waiting CD requests forward, so a test sets the clock, updates and reads the result. Line values
 * are read from the platform mixer itself, which shows what really took effect. The CD tests
 * expect the answers of a machine that has no CD device.
 */
#include "engine/mixer_volume.h"

#include "tests/engine/sound_fixture.h"

namespace {

class MixerVolumeTest : public SoundFixture {
protected:
  void SetUp() override {
    SoundFixture::SetUp();
    sys = Start();
    ASSERT_NE(sys, nullptr);
    ASSERT_TRUE(NQ_IsMixerAvailable());
  }
  int32_t Line(uint32_t l) { return int32_t(plat::MainAudio().LineValue(int(l))); }
  // The clock must be set before the update, because the update works out how far a ramp has come
  // from the current time.
  void At(uint32_t ms) {
    clock.ms = ms;
    NQ_UpdateSound();
  }
  SoundSystem* sys = nullptr;
};

// Zero stays silent, but values from 1 to 999 are raised to 1000. Values outside 0 to 65535 are
// held to the nearer end, so 70000 gives 65535 and -5 gives 0. The getter returns the adjusted
// value and not the one asked for.
TEST_F(MixerVolumeTest, SetAtOnceRaisesTinyValues) {
  struct {
    int32_t set, line;
  } cases[] = {{500, 1000}, {1, 1000}, {0, 0}, {999, 1000}, {1000, 1000}, {70000, 65535}, {-5, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_TRUE(NQ_SetMixerVolume(2, c.set, 0));
    EXPECT_EQ(Line(2), c.line);
    int32_t v = -1;
    ASSERT_TRUE(NQ_GetMixerVolume(2, &v));
    EXPECT_EQ(v, c.line);
  }
  EXPECT_FALSE(NQ_SetMixerVolume(3, 100, 0));
}

// Going from 10000 to 0 in 1000 ms takes off 10 per millisecond, so 250 ms in the line is at 7500.
// The raise to 1000 does not end the ramp, and at 3000 it still reaches a true 0.
TEST_F(MixerVolumeTest, RampIsLinearPerMillisecond) {
  ASSERT_TRUE(NQ_SetMixerVolume(1, 10000, 0));
  At(2000);
  ASSERT_TRUE(NQ_SetMixerVolume(1, 0, 1000));
  EXPECT_TRUE(NQ_IsMixerRamping(1));
  At(2250);
  EXPECT_EQ(Line(1), 7500);
  At(2950);
  EXPECT_EQ(Line(1), 1000);  // 500 in the middle of a ramp is raised
  EXPECT_TRUE(NQ_IsMixerRamping(1));
  At(3000);
  EXPECT_EQ(Line(1), 0);
  EXPECT_FALSE(NQ_IsMixerRamping(1));
}

// The clock wraps 256 ms into the ramp, so the first check falls before the wrap and the others
// after it. The line gains 10 per millisecond: 11000 after 100 ms and 19990 after 999.
TEST_F(MixerVolumeTest, RampAcrossTheClockWrapEndsOnTime) {
  ASSERT_TRUE(NQ_SetMixerVolume(0, 10000, 0));
  const uint32_t start = 0xFFFFFF00u;
  At(start);
  ASSERT_TRUE(NQ_SetMixerVolume(0, 20000, 1000));
  At(start + 100);
  EXPECT_EQ(Line(0), 11000);
  At(start + 999);
  EXPECT_TRUE(NQ_IsMixerRamping(0));
  EXPECT_EQ(Line(0), 19990);
  At(start + 1000);
  EXPECT_FALSE(NQ_IsMixerRamping(0));
  EXPECT_EQ(Line(0), 20000);
}

TEST_F(MixerVolumeTest, LinesScaleOurOwnOutput) {
  std::vector<int16_t> loud(44100 * 2, 20000);
  plat::PcmFormat f;
  plat::AudioMixer& m = plat::MainAudio();
  auto v = m.CreateVoice(f, reinterpret_cast<const uint8_t*>(loud.data()), uint32_t(loud.size() * 2));
  ASSERT_TRUE(m.Play(v, true));
  ASSERT_TRUE(NQ_SetMixerVolume(1, 32768, 0));
  EXPECT_NEAR(MaxAbs(Render(64)), 10000, 2);
  ASSERT_TRUE(NQ_SetMixerVolume(0, 32768, 0));
  EXPECT_NEAR(MaxAbs(Render(64)), 5000, 2);
  ASSERT_TRUE(NQ_SetMixerVolume(2, 0, 0));  // the CD line carries none of our sound
  EXPECT_NEAR(MaxAbs(Render(64)), 5000, 2);
  m.DestroyVoice(v);
}

// The fixture is not used because the line values and the mute must be in place before the sound
// system is created and notes them. Destroying the system has to bring back both.
TEST(MixerVolumeShutdown, PutsBackTheStartUpValues) {
  plat::ManualClock clock;
  plat::SetClockSource(&clock);
  plat::AudioMixer& m = plat::MainAudio();
  ASSERT_TRUE(m.OpenOffline());
  m.SetLineValue(2, 40000);
  m.SetLineMute(1, true);
  ASSERT_NE(NQ_CreateSoundSystem(nullptr, ""), nullptr);
  ASSERT_TRUE(NQ_SetMixerVolume(2, 5000, 0));
  ASSERT_TRUE(NQ_SetMixerVolume(1, 100, 0));
  EXPECT_EQ(m.LineValue(2), 5000u);
  NQ_DestroySoundSystem();
  EXPECT_EQ(m.LineValue(2), 40000u);
  EXPECT_TRUE(m.LineMute(1));
  m.Close();
  plat::SetClockSource(nullptr);
}

class CdTest : public MixerVolumeTest {};

// A play request is accepted without a device and waits for the next update. That update clears it
// and leaves the error set, with nothing playing.
TEST_F(CdTest, AnswersAsAMachineWithNoCdPlaying) {
  EXPECT_FALSE(NQ_IsCdAvailable());
  EXPECT_FALSE(NQ_IsCdPlaying());
  EXPECT_FALSE(NQ_IsCdPending());
  EXPECT_EQ(NQ_GetCdPosition(), 0u);
  EXPECT_FALSE(NQ_OpenCd());
  EXPECT_TRUE(NQ_PlayCd(3, 1));
  EXPECT_TRUE(NQ_IsCdPending());
  At(16);
  EXPECT_FALSE(NQ_IsCdPending());  // carried out against no device
  EXPECT_FALSE(NQ_IsCdPlaying());
  EXPECT_TRUE(sys->Cd().Error());
}

TEST_F(CdTest, StopWithFadeWhileNotPlayingStopsAtOnce) {
  NQ_StopCd(500);
  EXPECT_FALSE(NQ_IsCdPending());
  EXPECT_FALSE(NQ_IsMixerRamping(2));
  NQ_PauseCd(500);
  EXPECT_FALSE(NQ_IsCdPending());
}

// While muted, a play call returns true but leaves nothing pending. Unmuting turns it into a
// request to play from stop, which the next update carries out.
TEST_F(CdTest, PlayWhileMutedWaitsForUnmute) {
  ASSERT_TRUE(NQ_SetCdMute(1));
  EXPECT_TRUE(NQ_IsCdMuted());
  EXPECT_TRUE(NQ_PlayCd(5, 0));
  EXPECT_FALSE(NQ_IsCdPending());
  EXPECT_TRUE(NQ_PlayCdFade(6, 0, 1000));
  EXPECT_FALSE(NQ_IsCdPending());
  ASSERT_TRUE(NQ_SetCdMute(0));
  EXPECT_TRUE(NQ_IsCdPending());
  EXPECT_EQ(sys->Cd().PendingRequest(), uint32_t(CdPlayer::kPlayFromStop));
  At(16);
  EXPECT_FALSE(NQ_IsCdPending());
}

}  // namespace
