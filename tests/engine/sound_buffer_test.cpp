/*
 * Drives a SoundBuffer through creation, play, pause, stop, refill and device loss, checking the
 * returned codes against what the offline mixer plays. The fixture opens the device; Make writes a
 * WAV and has the device build the buffer from it. Playback moves on only when a test calls
 * Render, so positions and peaks are exact. Play, Pause and Stop answer kFalse, not a failure,
 * when the buffer is already in that state.
 */
#include "engine/sound_device.h"

#include "tests/engine/sound_fixture.h"
#include "tests/kit/wav_writer.h"

namespace {

class SoundBufferTest : public SoundFixture {
protected:
  void SetUp() override {
    SoundFixture::SetUp();
    ASSERT_EQ(device.Init(nullptr, SoundDevice::kPriorityLevel, 2, 44100, 16, true), plat::kOk);
  }
  void TearDown() override {
    // The buffer goes first, while the device and the mixer that holds its voice are still open.
    buffer.reset();
    device.Release();
    SoundFixture::TearDown();
  }
  // The fixture keeps ownership, so take the returned pointer anew after another call. EXPECT is
  // used because a gtest ASSERT cannot leave a function that returns a value.
  SoundBuffer* Make(const std::vector<uint8_t>& wav) {
    Write("s.wav", wav);
    EXPECT_EQ(device.CreateSound(&buffer, "s.wav", 0, 705600, SoundDevice::kCtrlVolume, 0), plat::kOk);
    return buffer.get();
  }
  plat::AudioMixer& mixer() { return plat::MainAudio(); }

  SoundDevice device;
  std::unique_ptr<SoundBuffer> buffer;
};

// Full-scale 44.1 kHz stereo: one output frame per source frame.
std::vector<uint8_t> Loud16(uint32_t frames) {
  return kit::Pcm16Wav(2, 44100, std::vector<int16_t>(frames * 2, 20000));
}

TEST_F(SoundBufferTest, BufferHoldsExactlyTheDataAndASecondPlayDoesNotRestart) {
  SoundBuffer* b = Make(kit::PcmWav(2, 44100, 16, std::vector<uint8_t>(1000, 0x11)));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Size(), 1000u);
  // A 16-bit stereo frame is 4 bytes, so 1000 bytes make 250 frames.
  EXPECT_EQ(mixer().Frames(b->Voice()), 250u);
  ASSERT_EQ(b->Play(0, 0), plat::kOk);
  Render(100);
  EXPECT_EQ(mixer().Position(b->Voice()), 100u);
  EXPECT_EQ(b->Play(0, 0), plat::kFalse);
  EXPECT_EQ(mixer().Position(b->Voice()), 100u);
}

TEST_F(SoundBufferTest, FinishedOneShotStaysStartedAndStopStillRewinds) {
  SoundBuffer* b = Make(Loud16(300));
  ASSERT_EQ(b->Play(0, 0), plat::kOk);
  // 400 frames outrun the 300 of the sound: the status drops to 0, but the buffer counts as
  // started until Stop.
  Render(400);
  uint32_t status = 9;
  ASSERT_EQ(b->GetStatus(&status), plat::kOk);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(b->State(), SoundBuffer::kStarted);
  EXPECT_EQ(b->Play(0, 0), plat::kFalse);  // remembered as started
  EXPECT_EQ(b->Stop(), plat::kOk);
  EXPECT_EQ(b->State(), SoundBuffer::kStopped);
  EXPECT_EQ(b->Stop(), plat::kFalse);
  ASSERT_EQ(b->Play(0, 0), plat::kOk);
  EXPECT_EQ(MaxAbs(Render(100)), 20000);  // the whole sound again from the start
}

TEST_F(SoundBufferTest, PauseKeepsThePosition) {
  SoundBuffer* b = Make(Loud16(1000));
  ASSERT_EQ(b->Play(0, 0), plat::kOk);
  Render(200);
  ASSERT_EQ(b->Pause(), plat::kOk);
  EXPECT_EQ(b->Pause(), plat::kFalse);
  uint32_t status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, 2u);
  // A paused voice must not move: the position is still 200 after this, and 250 after 50 more
  // frames.
  Render(200);
  EXPECT_EQ(mixer().Position(b->Voice()), 200u);
  ASSERT_EQ(b->Play(0, 0), plat::kOk);
  Render(50);
  EXPECT_EQ(mixer().Position(b->Voice()), 250u);
}

TEST_F(SoundBufferTest, LoopingSoundWrapsAround) {
  SoundBuffer* b = Make(Loud16(300));
  ASSERT_EQ(b->Play(0, 1), plat::kOk);
  auto out = Render(1000);
  // Samples are interleaved, so this is the left one of frame 999, which falls in the fourth pass
  // (999 = 3 * 300 + 99).
  EXPECT_EQ(out[2 * 999], 20000);
  EXPECT_TRUE(mixer().IsPlaying(b->Voice()));
}

// A fill that finds the reader at its end pads with the format's silence.
TEST_F(SoundBufferTest, FillPastTheEndPadsWithSilence) {
  // Unsigned 8-bit silence is 0x80, 16-bit silence is 0; 8-bit data padded with zeros would render
  // loud. Both sounds are 400 frames long.
  struct Case {
    const char* name;
    std::vector<uint8_t> wav;
  } cases[] = {
      {"8-bit", kit::Pcm8Wav(2, 44100, std::vector<uint8_t>(800, 0xFF))},
      {"16-bit", Loud16(400)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundBuffer* b = Make(c.wav);
    ASSERT_EQ(b->Play(0, 0), plat::kOk);
    EXPECT_GT(MaxAbs(Render(50)), 15000);
    b = Make(c.wav);
    // Creation decoded the whole sound and left the reader at its end.
    ASSERT_EQ(b->Fill(0, b->Size()), plat::kOk);
    EXPECT_TRUE(b->AtEnd());
    ASSERT_EQ(b->Play(0, 0), plat::kOk);
    EXPECT_EQ(MaxAbs(Render(400)), 0);
    EXPECT_EQ(b->Fill(0, 10), plat::kFalse);  // at the end already: stops
    EXPECT_EQ(b->State(), SoundBuffer::kStopped);
  }
}

TEST_F(SoundBufferTest, FillOutsideTheBufferFails) {
  SoundBuffer* b = Make(Loud16(100));
  EXPECT_EQ(b->Fill(b->Size(), 1), plat::kFail);
  // 100 frames are 400 bytes, so a fill of 400 from offset 4 would end 4 bytes past the buffer.
  EXPECT_EQ(b->Fill(4, b->Size()), plat::kFail);
}

TEST_F(SoundBufferTest, LostDeviceIsRestoredAndRefilledFromTheStart) {
  SoundBuffer* b = Make(Loud16(500));
  mixer().SimulateLoss(2);
  const uint32_t before = clock.ms;
  ASSERT_EQ(b->Play(0, 0), plat::kOk);
  EXPECT_EQ(clock.ms - before, 20u);  // two failed attempts, 10 ms apart
  EXPECT_FALSE(mixer().IsLost());
  EXPECT_EQ(MaxAbs(Render(400)), 20000);  // not silence
}

TEST_F(SoundBufferTest, DeviceThatNeverComesBackFailsThePlay) {
  SoundBuffer* b = Make(Loud16(500));
  // More failures than Play has tries: it waits 10 ms for each of its kRestoreAttempts, then gives
  // up.
  mixer().SimulateLoss(0xFFFFFFFFu);
  const uint32_t before = clock.ms;
  EXPECT_EQ(b->Play(0, 0), plat::kFail);
  EXPECT_EQ(clock.ms - before, uint32_t(SoundBuffer::kRestoreAttempts) * 10u);
  EXPECT_EQ(b->State(), SoundBuffer::kStopped);
}

TEST_F(SoundBufferTest, CreateFailsForAnUnreadableSound) {
  Write("bad.wav", {'R', 'I', 'F', 'F'});
  EXPECT_EQ(device.CreateSound(&buffer, "bad.wav", 0, 0, 0, 0), plat::kFail);
  Write("empty.wav", kit::PcmWav(1, 22050, 16, {}));
  EXPECT_EQ(device.CreateSound(&buffer, "empty.wav", 0, 0, 0, 0), plat::kFail);
  EXPECT_EQ(buffer, nullptr);
}

}  // namespace
