/*
 * Checks the scene's sound calls against a real sound system whose mixer renders on demand. Music
 * goes to channel 4 and is loaded from a numbered file, while effects come from a bank and go to
 * channels 0 to 3. Channel 5 is no channel of its own: playing on it is refused, and stopping it
 * stops everything. The last tests leave the fixture aside, to run without a sound system and to
 * try creating two.
 */
#include "engine/scene_sound.h"

#include <cstring>

#include "tests/engine/sound_fixture.h"
#include "tests/kit/qvmg_writer.h"
#include "tests/kit/wav_writer.h"

namespace {

// A constant level instead of a wave, so any stretch of it that is mixed is non-zero.
std::vector<uint8_t> Tone(uint32_t frames, int16_t level) {
  return kit::Pcm16Wav(1, 22050, std::vector<int16_t>(frames, level));
}

class SceneSoundTest : public SoundFixture {
protected:
  void SetUp() override {
    SoundFixture::SetUp();
    Write("bgm\\07.wav", Tone(22050, 8000));
    // Two members of different length, so the size of a loaded buffer tells which one was taken.
    Write("data\\sedata.qvm", kit::QvmgBank({Tone(2205, 1000), Tone(4410, 2000)}));
    sys = Start();
    ASSERT_NE(sys, nullptr);
  }
  SoundSystem* sys = nullptr;
  SceneSound snd;
};

TEST_F(SceneSoundTest, MusicIsLoadedByNumberAndFadesIn) {
  clock.ms = 1000;
  NQ_UpdateSound();
  EXPECT_EQ(snd.PlayBGM(7, 1), 1u);
  // The number is padded to two digits, but longer ones keep all of theirs, as 123 does below.
  EXPECT_STREQ(snd.m_szBgmPath, "bgm\\07.wav");
  EXPECT_TRUE(NQ_IsSoundLoaded(4));
  EXPECT_EQ(sys->Channels().State(4).fadeDuration, 1000u);
  EXPECT_EQ(sys->Channels().State(4).flags & 3, 3);
  EXPECT_EQ(snd.IsBGMStarted(), 1u);
  EXPECT_EQ(snd.StopBGM(), 1u);
  EXPECT_EQ(sys->Channels().State(4).fadeStep, -8);  // from 0 down over 1000 ms
  EXPECT_EQ(snd.IsBGMStopped(), 1u);

  EXPECT_EQ(snd.PlayBGM(123, 0), 0u);  // no such file
  // The path is written before the load is tried, so it names the failed file.
  EXPECT_STREQ(snd.m_szBgmPath, "bgm\\123.wav");
}

TEST_F(SceneSoundTest, EffectsTakeTheChannelFirstInPlaySEEx) {
  EXPECT_EQ(snd.PlaySEEx(2, 1, 0, 0), plat::kOk);
  EXPECT_TRUE(NQ_IsSoundPlaying(2));
  // Member 1 has 4410 frames of one 16-bit channel, so 8820 bytes; swapped arguments would leave
  // channel 2 empty.
  EXPECT_EQ(sys->Channels().Buffer(2)->Size(), 4410u * 2);
  snd.PlaySE(0, 3);  // index first
  EXPECT_EQ(sys->Channels().Buffer(3)->Size(), 2205u * 2);
  EXPECT_EQ(snd.IsSEPlaying(3), 1u);
  EXPECT_EQ(snd.IsSEPlaying(9), 0u);
  EXPECT_EQ(snd.PlaySEEx(1, 2, 0, 0), plat::kFail);  // no member 2
}

TEST_F(SceneSoundTest, ChannelFiveIsRefusedAndLoadsNothing) {
  EXPECT_EQ(snd.PlaySEEx(5, 0, 0, 0), plat::kFail);
  for (uint32_t c = 0; c < 5; ++c) EXPECT_FALSE(NQ_IsSoundLoaded(c));
}

TEST_F(SceneSoundTest, StopAllLeavesEveryChannelEmpty) {
  for (uint32_t c = 0; c < 4; ++c) ASSERT_EQ(snd.PlaySEEx(c, 0, 0, 1), plat::kOk);
  ASSERT_EQ(snd.PlayBGM(7, 1), 1u);
  // Stopping everything also unloads, music on channel 4 included, and the time given doesn't
  // delay it.
  EXPECT_EQ(snd.StopSE(5, 500), uint32_t(plat::kOk));
  for (uint32_t c = 0; c < 5; ++c) EXPECT_FALSE(NQ_IsSoundLoaded(c));
  EXPECT_EQ(MaxAbs(Render(256)), 0);
}

TEST_F(SceneSoundTest, StopOneChannel) {
  ASSERT_EQ(snd.PlaySEEx(1, 0, 0, 1), plat::kOk);
  EXPECT_EQ(snd.StopSE(1, 0), uint32_t(plat::kOk));
  EXPECT_FALSE(NQ_IsSoundPlaying(1));
  // Stopping a single channel keeps its buffer, unlike stopping all of them.
  EXPECT_TRUE(NQ_IsSoundLoaded(1));
  EXPECT_EQ(snd.StopSE(0, 0), uint32_t(plat::kFail));  // empty channel
}

TEST_F(SceneSoundTest, RepeatedEffectRestartsFromItsBeginning) {
  snd.PlaySE(1, 0);
  Render(3000);
  auto voice = sys->Channels().Buffer(0)->Voice();
  EXPECT_GT(plat::MainAudio().Position(voice), 0u);
  snd.PlaySE(1, 0);
  // The voice is asked for again, so the check doesn't rely on the earlier one surviving the
  // second play.
  voice = sys->Channels().Buffer(0)->Voice();
  EXPECT_EQ(plat::MainAudio().Position(voice), 0u);
  EXPECT_TRUE(NQ_IsSoundPlaying(0));
}

// Without any audio output the game goes on silent.
TEST(NullSoundSystem, NoDeviceMeansNoServiceAndEveryCallFails) {
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied because changing the environment may overwrite the text that getenv returned.
  std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(NQ_CreateSoundSystem(nullptr, ""), nullptr);
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  EXPECT_FALSE(plat::MainAudio().IsOpen());
  EXPECT_FALSE(NQ_UpdateSound());
  EXPECT_FALSE(NQ_SetSoundVolume(0, -980));
  EXPECT_FALSE(NQ_LoadSound(4, "bgm\\01.wav"));
  EXPECT_FALSE(NQ_IsSoundAvailable());
  EXPECT_FALSE(NQ_IsCdPending());
  EXPECT_FALSE(NQ_IsCdPlaying());
  EXPECT_FALSE(NQ_SetMixerVolume(2, 100, 0));
  SceneSound s;
  EXPECT_EQ(s.PlayBGM(1, 1), 0u);
  EXPECT_EQ(s.PlaySEEx(0, 0, 0, 0), plat::kFail);
  s.PlaySE(0, 0);
  // Stopping everything succeeds even with no sound system, as there is nothing left to stop.
  EXPECT_EQ(s.StopSE(5, 0), uint32_t(plat::kOk));
  NQ_DestroySoundSystem();
}

TEST(SoundSystemCreate, OnlyOneServiceAtATime) {
  // The offline mixer is opened first, so creating the service doesn't depend on the machine
  // having an audio device.
  ASSERT_TRUE(plat::MainAudio().OpenOffline());
  SoundSystem* s = NQ_CreateSoundSystem(nullptr, "");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(NQ_CreateSoundSystem(nullptr, ""), nullptr);
  EXPECT_EQ(NQ_GetSoundSystem(), s);
  NQ_DestroySoundSystem();
  EXPECT_EQ(NQ_GetSoundSystem(), nullptr);
  plat::MainAudio().Close();
  EXPECT_FALSE(plat::MainAudio().IsOpen());
}

}  // namespace
