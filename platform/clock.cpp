/*
 * Passes each clock call to one replaceable source, which starts as the SDL clock, so callers
 * never hold a clock themselves.
 */
#include "platform/clock.h"

#include <SDL.h>

namespace plat {
namespace {

class RealClock : public ClockSource {
public:
  uint32_t Ms() override { return SDL_GetTicks(); }
  int64_t Counter() override { return int64_t(SDL_GetPerformanceCounter()); }
  int64_t Frequency() override { return int64_t(SDL_GetPerformanceFrequency()); }
  void Sleep(uint32_t ms) override { SDL_Delay(ms); }
};

RealClock g_real;
ClockSource* g_source = &g_real;

}  // namespace

uint32_t VirtualClock::Ms() {
  // The division runs on the tick total, so fractions carry over: one frame's 1,000,001 ticks give
  // 16 ms, three frames give 50.
  return m_startMs + uint32_t(uint64_t(m_ticks / (kFrequency / 1000)));
}

uint32_t ClockMs() { return g_source->Ms(); }
int64_t PerfCounter() { return g_source->Counter(); }
int64_t PerfFrequency() { return g_source->Frequency(); }
void SleepMs(uint32_t ms) { g_source->Sleep(ms); }
void ClockFrameTick() { g_source->FrameTick(); }
void SetClockSource(ClockSource* source) { g_source = source ? source : &g_real; }
ClockSource* GetClockSource() { return g_source; }

}  // namespace plat
