/*
 * Plays sounds on the sound system's channels through the NQ_ calls and checks the stored state,
 * the voice's volume and the rendered samples. At sets the manual clock and runs NQ_UpdateSound,
 * which moves fades on and ends them; a fade counts from the latest update, so tests call At
 * before starting one. Volumes run from -8000 to 0, and a fade's step is the distance divided by
 * its milliseconds, cut to a whole number. The bank fixture adds a file of several sounds that are
 * loaded by index.
 */
#include "engine/sound_channels.h"

#include "tests/engine/sound_fixture.h"
#include "tests/kit/qvmg_writer.h"
#include "tests/kit/wav_writer.h"

namespace {

// The constant level makes the rendered peak equal to it at volume 0, so a peak tells the volume
// or the sound.
std::vector<uint8_t> Tone(uint32_t frames, int16_t level = 16000) {
  return kit::Pcm16Wav(2, 44100, std::vector<int16_t>(frames * 2, level));
}

// Channel rules on the manual clock; the voice's volume is read back after
// every step.
class SoundChannelsTest : public SoundFixture {
protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // One second of sound. Only Render uses it up, so a ten-second fade on the clock does not
    // reach its end.
    Write("a.wav", Tone(44100));
    sys = Start();
    ASSERT_NE(sys, nullptr);
  }
  SoundChannels& ch() { return sys->Channels(); }
  int32_t VoiceVolume(uint32_t c) {
    // 12345 is outside the volume range, so a call that wrote nothing would be noticed.
    int32_t v = 12345;
    EXPECT_EQ(ch().Buffer(c)->GetVolume(&v), plat::kOk);
    return v;
  }
  void At(uint32_t ms) {
    clock.ms = ms;
    ASSERT_TRUE(NQ_UpdateSound());
  }
  SoundSystem* sys = nullptr;
};

TEST_F(SoundChannelsTest, FadeInOverOneSecondRisesInStepsOfEight) {
  NQ_SetSoundVolume(4, 0);
  ASSERT_TRUE(NQ_LoadSound(4, "a.wav"));
  At(5000);
  ASSERT_TRUE(NQ_PlaySound(4, 1, 1000));
  EXPECT_EQ(ch().State(4).fadeStep, 8);
  // Bit 0 is set while a fade runs; bit 1 outlasts a fade-in and is cleared once a fade-out has
  // stopped the channel.
  EXPECT_EQ(ch().State(4).flags & 3, 3);
  EXPECT_EQ(VoiceVolume(4), -8000);
  At(5500);
  EXPECT_EQ(VoiceVolume(4), -4000);
  At(5999);
  // One millisecond before the end the volume is -8, as 999 * 8 = 7992.
  EXPECT_EQ(VoiceVolume(4), -8000 + 8 * 999);
  At(6000);
  EXPECT_EQ(VoiceVolume(4), 0);  // the truncated step's remainder is jumped
  EXPECT_EQ(ch().State(4).flags & 3, 2);
  EXPECT_TRUE(NQ_IsSoundPlaying(4));
}

// Frame by frame on the game's virtual clock, recording the voice's
// volume after every update: a linear rise from -8000 that ends at the
// first frame at or after one second.
TEST_F(SoundChannelsTest, FadeInFollowsTheFrameClock) {
  plat::VirtualClock vc(777);
  plat::SetClockSource(&vc);
  ASSERT_TRUE(NQ_LoadSound(4, "a.wav"));
  // Brings the update time up to the new clock; without it the fade would count from an older time
  // and be ahead of start.
  NQ_UpdateSound();
  const uint32_t start = vc.Ms();
  ASSERT_TRUE(NQ_PlaySound(4, 1, 1000));
  std::vector<std::pair<uint32_t, int32_t>> recorded;
  // The frames must carry the clock past one second, or the fade flag checked at the end would
  // still be set.
  for (int frame = 0; frame < 90; ++frame) {
    vc.FrameTick();
    NQ_UpdateSound();
    recorded.push_back({vc.Ms() - start, VoiceVolume(4)});
  }
  // The clock source is a pointer, so the fixture's clock goes back in before vc leaves scope.
  plat::SetClockSource(&clock);
  for (auto [elapsed, volume] : recorded) {
    SCOPED_TRACE(elapsed);
    // At 16 ms, for example, the volume is -8000 + 128 = -7872.
    EXPECT_EQ(volume, elapsed < 1000 ? -8000 + 8 * int32_t(elapsed) : 0);
  }
  EXPECT_EQ(ch().State(4).flags & 1, 0);
}

TEST_F(SoundChannelsTest, FadeOutStopsTheChannelAndGivesItsVolumeBack) {
  NQ_SetSoundVolume(0, -980);
  ASSERT_TRUE(NQ_LoadSound(0, "a.wav"));
  ASSERT_TRUE(NQ_PlaySound(0, 1, 0));
  EXPECT_EQ(VoiceVolume(0), -980);
  At(10000);
  ASSERT_TRUE(NQ_StopSound(0, 1000));
  // From -980 down to -8000 is -7020; divided by 1000 and cut toward zero, that is -7.
  EXPECT_EQ(ch().State(0).fadeStep, -7);
  At(10999);
  EXPECT_EQ(VoiceVolume(0), -980 - 7 * 999);
  EXPECT_TRUE(NQ_IsSoundPlaying(0));
  At(11000);
  EXPECT_FALSE(NQ_IsSoundPlaying(0));
  EXPECT_EQ(ch().Buffer(0)->State(), SoundBuffer::kStopped);
  // The fade moved only the voice: the channel's own -980 is put back, so a later play does not
  // start near silence.
  EXPECT_EQ(VoiceVolume(0), -980);
  EXPECT_EQ(ch().State(0).flags & 3, 0);
  EXPECT_TRUE(NQ_IsSoundLoaded(0));
}

TEST_F(SoundChannelsTest, FadeLongerThanTheRangeHasStepZero) {
  NQ_SetSoundVolume(1, -980);
  ASSERT_TRUE(NQ_LoadSound(1, "a.wav"));
  ASSERT_TRUE(NQ_PlaySound(1, 1, 0));
  At(100);
  ASSERT_TRUE(NQ_StopSound(1, 10000));
  // -7020 / 10000 is cut to 0, so the volume stays put, but the stop still comes on time, at 100 +
  // 10000.
  EXPECT_EQ(ch().State(1).fadeStep, 0);
  At(10099);
  EXPECT_EQ(VoiceVolume(1), -980);
  EXPECT_TRUE(NQ_IsSoundPlaying(1));
  At(10100);
  EXPECT_FALSE(NQ_IsSoundPlaying(1));
}

TEST_F(SoundChannelsTest, FadeAcrossTheClockWrapEndsOnTime) {
  ASSERT_TRUE(NQ_LoadSound(4, "a.wav"));
  // 256 ms before the 32-bit clock wraps: start + 999 reads as 743. Elapsed time must come from
  // unsigned subtraction; comparing with the wrapped end time, 744, would end the fade at once.
  const uint32_t start = 0xFFFFFF00u;
  At(start);
  ASSERT_TRUE(NQ_PlaySound(4, 1, 1000));
  At(start + 100);
  EXPECT_EQ(VoiceVolume(4), -8000 + 800);
  At(start + 999);  // past the wrap
  EXPECT_EQ(ch().State(4).flags & 1, 1);
  EXPECT_EQ(VoiceVolume(4), -8000 + 8 * 999);
  At(start + 1000);
  EXPECT_EQ(ch().State(4).flags & 1, 0);
  EXPECT_EQ(VoiceVolume(4), 0);
}

TEST_F(SoundChannelsTest, FadeStartsAtTheLatestUpdate) {
  ASSERT_TRUE(NQ_LoadSound(4, "a.wav"));
  clock.ms = 50000;  // no update yet: the update time is still 0
  ASSERT_TRUE(NQ_PlaySound(4, 1, 1000));
  // The fade counts from 0, so 50016 ms have passed and this first update already ends it.
  At(50016);
  EXPECT_EQ(ch().State(4).flags & 1, 0);
  EXPECT_EQ(VoiceVolume(4), 0);
  At(60000);
  ASSERT_TRUE(NQ_StopSound(4, 1000));
  At(60016);  // one frame of progress already
  EXPECT_EQ(VoiceVolume(4), -16 * 8);
}

TEST_F(SoundChannelsTest, VolumeIsClampedAndStoredEvenWhenEmpty) {
  struct {
    int32_t set, stored;
  } cases[] = {{500, 0}, {-9000, -8000}, {INT32_MIN, -8000}, {-1234, -1234}};
  for (auto c : cases) {
    ASSERT_TRUE(NQ_SetSoundVolume(2, c.set));
    // 1 is not a storable volume, so a getter that wrote nothing would fail the check.
    int32_t v = 1;
    ASSERT_TRUE(NQ_GetSoundVolume(2, &v));
    EXPECT_EQ(v, c.stored);
  }
  ASSERT_TRUE(NQ_LoadSound(2, "a.wav"));
  ASSERT_TRUE(NQ_PlaySound(2, 0, 0));
  // The last value set while the channel was empty reaches the voice once a sound is loaded and
  // played.
  EXPECT_EQ(VoiceVolume(2), -1234);
  ASSERT_TRUE(NQ_SetSoundVolume(2, -100));
  EXPECT_EQ(VoiceVolume(2), -100);
}

TEST_F(SoundChannelsTest, ChannelFiveIsRefused) {
  EXPECT_FALSE(NQ_LoadSound(5, "a.wav"));
  EXPECT_FALSE(NQ_PlaySound(5, 0, 0));
  EXPECT_FALSE(NQ_StopSound(5, 0));
  EXPECT_FALSE(NQ_PauseSound(5));
  EXPECT_FALSE(NQ_UnloadSound(5));
  EXPECT_FALSE(NQ_SetSoundVolume(5, 0));
  EXPECT_FALSE(NQ_IsSoundLoaded(5));
  EXPECT_FALSE(NQ_SetSoundMute(5, 1));
  EXPECT_FALSE(NQ_LoadSound(0xFFFFFF04u, "a.wav"));  // no narrowing to 4
}

TEST_F(SoundChannelsTest, EmptyChannelRefusesPlayAndStop) {
  EXPECT_FALSE(NQ_PlaySound(3, 0, 0));
  EXPECT_FALSE(NQ_StopSound(3, 0));
  // Unlike play and stop, unloading succeeds when there is nothing to unload.
  EXPECT_TRUE(NQ_UnloadSound(3));
  EXPECT_FALSE(NQ_LoadSound(3, "missing.wav"));
  EXPECT_FALSE(NQ_IsSoundLoaded(3));
}

TEST_F(SoundChannelsTest, MutedPlayReportsSuccessAndPlaysNothing) {
  ASSERT_TRUE(NQ_LoadSound(1, "a.wav"));
  ASSERT_TRUE(NQ_PlaySound(1, 1, 0));
  // Muting also stops a sound that is already playing.
  ASSERT_TRUE(NQ_SetSoundMute(1, 1));
  EXPECT_TRUE(NQ_IsSoundMuted(1));
  EXPECT_FALSE(NQ_IsSoundPlaying(1));
  EXPECT_TRUE(NQ_LoadSound(1, "a.wav"));
  EXPECT_TRUE(NQ_PlaySound(1, 1, 0));
  EXPECT_TRUE(NQ_StopSound(1, 0));
  EXPECT_FALSE(NQ_IsSoundPlaying(1));
  EXPECT_EQ(MaxAbs(Render(1000)), 0);
  ASSERT_TRUE(NQ_SetSoundMute(1, 0));
  // No reload is needed after unmuting: the load made while muted still left a sound on the
  // channel.
  EXPECT_TRUE(NQ_PlaySound(1, 1, 0));
  EXPECT_GT(MaxAbs(Render(100)), 0);
}

TEST_F(SoundChannelsTest, PlaysAtTheChannelVolume) {
  NQ_SetSoundVolume(0, -600);
  ASSERT_TRUE(NQ_LoadSound(0, "a.wav"));
  ASSERT_TRUE(NQ_PlaySound(0, 0, 0));
  // Volumes are hundredths of a decibel: -600 is -6 dB, a factor of 10^(-6/20) = 0.501187, so the
  // peak is about 8019. The 2 allows for rounding.
  EXPECT_NEAR(MaxAbs(Render(100)), 16000 * 0.501187, 2);
}

TEST_F(SoundChannelsTest, PauseKeepsThePositionAndPlayResumes) {
  ASSERT_TRUE(NQ_LoadSound(0, "a.wav"));
  ASSERT_TRUE(NQ_PlaySound(0, 0, 0));
  Render(300);
  ASSERT_TRUE(NQ_PauseSound(0));
  EXPECT_FALSE(NQ_IsSoundPlaying(0));
  ASSERT_TRUE(NQ_PlaySound(0, 0, 0));
  EXPECT_EQ(plat::MainAudio().Position(ch().Buffer(0)->Voice()), 300u);
}

TEST_F(SoundChannelsTest, UnloadClearsAFadeInProgress) {
  ASSERT_TRUE(NQ_LoadSound(2, "a.wav"));
  ASSERT_TRUE(NQ_PlaySound(2, 0, 0));
  // The fade that unloading must clear is this fade-out, which would otherwise still have 500 ms
  // to run.
  ASSERT_TRUE(NQ_StopSound(2, 500));
  ASSERT_TRUE(NQ_UnloadAllSounds());
  EXPECT_EQ(ch().State(2).flags & 1, 0);
  // An update past the old fade's end must cope with a channel that no longer has a buffer.
  At(100000);
  EXPECT_FALSE(NQ_IsSoundLoaded(2));
}

class SoundBankTest : public SoundChannelsTest {
protected:
  void SetUp() override {
    SoundChannelsTest::SetUp();
    // Lengths and levels differ, so either the size or the peak tells which member was loaded.
    members = {Tone(100, 1000), Tone(200, 2000), Tone(300, 3000)};
    Write("data\\sedata.qvm", kit::QvmgBank(members));
  }
  std::vector<std::vector<uint8_t>> members;
};

TEST_F(SoundBankTest, LoadsMembersByIndex) {
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(NQ_LoadBankSound(0, "data\\sedata.qvm", i));
    // Member 1, for example, has 200 frames of 4 bytes, 800 in all. From the second round on, the
    // load replaces a sound that is still playing.
    EXPECT_EQ(ch().Buffer(0)->Size(), (i + 1) * 100 * 4);
    ASSERT_TRUE(NQ_PlaySound(0, 0, 0));
    EXPECT_EQ(MaxAbs(Render(50)), int(1000 * (i + 1)));
  }
}

TEST_F(SoundBankTest, IndexEqualToTheCountFailsAndKeepsTheChannel) {
  ASSERT_TRUE(NQ_LoadBankSound(0, "data\\sedata.qvm", 1));
  SoundBuffer* before = ch().Buffer(0);
  // With three members the last index is 2. The huge index below would wrap to 0 if one were added
  // to it before the check.
  EXPECT_FALSE(NQ_LoadBankSound(0, "data\\sedata.qvm", 3));
  EXPECT_FALSE(NQ_LoadBankSound(0, "data\\sedata.qvm", 0xFFFFFFFFu));
  EXPECT_FALSE(NQ_LoadBankSound(0, "data\\missing.qvm", 0));
  EXPECT_EQ(ch().Buffer(0), before);
}

TEST_F(SoundBankTest, BadBanksFail) {
  auto bank = kit::QvmgBank(members);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    auto b = bank;
    b[0] = 'X';
    cases.push_back({"wrong magic", b});
  }
  cases.push_back({"short header", std::vector<uint8_t>(bank.begin(), bank.begin() + 6)});
  {
    // The count claims more members than the table holds.
    auto b = std::vector<uint8_t>(bank.begin(), bank.begin() + 12);
    // The 12 bytes kept hold the magic, the count and a single table entry.
    b[4] = 200;
    cases.push_back({"table cut short", b});
  }
  {
    auto b = bank;
    // Little-endian 0x7FFFFFFF, the largest positive signed 32-bit offset, so adding to it in
    // signed arithmetic would overflow.
    b[8] = 0xFF, b[9] = 0xFF, b[10] = 0xFF, b[11] = 0x7F;
    cases.push_back({"offset beyond the file", b});
  }
  {
    auto b = bank;
    b[8] = 0;  // member 0 now points at the header
    cases.push_back({"offset at a non-WAV", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("bad.qvm", c.bytes);
    EXPECT_FALSE(NQ_LoadBankSound(1, "bad.qvm", 0));
  }
}

TEST_F(SoundBankTest, MemberIsBoundedByTheNextMember) {
  // Member 0 claims a huge data chunk: it may not run into member 1.
  kit::WavChunk data{"data", std::vector<uint8_t>(400, 0x10), 0x7FFFFFF0};
  members[0] = kit::RiffWave({{"fmt ", kit::PcmFmt(2, 44100, 16)}, data});
  Write("data\\sedata.qvm", kit::QvmgBank(members));
  ASSERT_TRUE(NQ_LoadBankSound(0, "data\\sedata.qvm", 0));
  EXPECT_EQ(ch().Buffer(0)->Size(), 400u);
  ASSERT_TRUE(NQ_LoadBankSound(0, "data\\sedata.qvm", 2));
  // 300 frames of 4 bytes: the false size in member 0 does not disturb the members after it.
  EXPECT_EQ(ch().Buffer(0)->Size(), 1200u);
}

}  // namespace
