// The game's one clock: u32 milliseconds that wrap (the multimedia clock)
// and a 64-bit performance counter. Tests and the headless driver replace
// the source with a virtual clock so that runs repeat exactly.
#pragma once
#include <cstdint>

namespace plat {

class ClockSource {
public:
  virtual ~ClockSource() = default;
  virtual uint32_t Ms() = 0;
  virtual int64_t Counter() = 0;
  virtual int64_t Frequency() = 0;  // 0: no performance counter
  virtual void Sleep(uint32_t ms) = 0;
  // Called once at the start of every frame of the main loop.
  virtual void FrameTick() {}
};

uint32_t ClockMs();
int64_t PerfCounter();
int64_t PerfFrequency();
void SleepMs(uint32_t ms);
void ClockFrameTick();

// Null restores the real clock. The source must outlive its use.
void SetClockSource(ClockSource* source);
ClockSource* GetClockSource();

// Advances a fixed step per frame. The counter runs at 60 MHz and a frame
// is one tick more than a 60th of a second, so that the frame limiter's
// strict "more than a frame" test passes on its first reading.
class VirtualClock : public ClockSource {
public:
  static constexpr int64_t kFrequency = 60'000'000;
  explicit VirtualClock(uint32_t startMs = 0) : m_startMs(startMs) {}
  uint32_t Ms() override;
  int64_t Counter() override { return m_ticks; }
  int64_t Frequency() override { return kFrequency; }
  void Sleep(uint32_t ms) override { m_ticks += int64_t(ms) * (kFrequency / 1000); }
  void FrameTick() override { m_ticks += kFrequency / 60 + 1; }
  void AdvanceMs(uint32_t ms) { m_ticks += int64_t(ms) * (kFrequency / 1000); }
  void SetMs(uint32_t ms) { m_startMs = ms; m_ticks = 0; }

private:
  uint32_t m_startMs;
  int64_t m_ticks = 0;
};

// A clock whose readings tests set by hand.
class ManualClock : public ClockSource {
public:
  uint32_t ms = 0;
  int64_t counter = 0;
  int64_t frequency = 0;
  uint32_t Ms() override { return ms; }
  int64_t Counter() override { return counter; }
  int64_t Frequency() override { return frequency; }
  void Sleep(uint32_t d) override { ms += d; }
};

}  // namespace plat
