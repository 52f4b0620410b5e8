// A scenario from the fuzzer stepped for a bounded number of frames with
// a recording story target standing in for the scene: every text the
// commands hand over is read to its end, and the target's answers (busy
// polls, advances, choices) come from the input's first bytes.
// Input: busy polls, choice, answer bits, then the scenario bytecode.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "gamedata/game_data.h"
#include "gamedata/game_data_access.h"
#include "platform/files.h"
#include "script/scene_glue.h"
#include "script/script_logs.h"
#include "script/script_vm.h"

namespace {

// A null text is allowed and skipped; any other is walked to its terminator, so a missing one
// makes strlen run past the buffer.
void Read(const char* s) {
  if (s) (void)std::strlen(s);  // a text without its end is caught here
}

// Stands in for the scene with one shared poll counter: a start zeroes it, and the busy polls that
// follow count it up to busyPolls before they report done. Calls that neither start nor poll
// return one fixed bit of the input's answer word.
class FakeTarget final : public StoryTarget {
public:
  uint32_t busyPolls = 0, choice = 0, bits = 0;
  uint64_t calls = 0;
  // The target outlives an input, so counters left from the last one must go, or the same bytes
  // could play out differently.
  void Reset(uint32_t polls, uint32_t pick, uint32_t answerBits) {
    busyPolls = polls, choice = pick, bits = answerBits, m_busy = 0, calls = 0;
  }

  uint32_t LoadBG(const char* name) override { return Read(name), Start(); }
  uint32_t FadeInBG(uint32_t) override { return Start(); }
  uint32_t FadeOutBG(uint32_t) override { return Start(); }
  uint32_t IsBGBusy() override { return Busy(); }
  uint32_t SetBGPos(int32_t, int32_t) override { return Start(); }
  uint32_t ScrollBG(int32_t, int32_t, uint32_t) override { return Start(); }
  uint32_t IsBGScrolling() override { return Busy(); }
  uint32_t LoadChara(uint32_t, const char* name, uint32_t) override { return Read(name), Start(); }
  uint32_t ShowChara(uint32_t, uint32_t) override { return Start(); }
  uint32_t HideChara(uint32_t, uint32_t) override { return Start(); }
  uint32_t ShowAllCharas(uint32_t) override { return Start(); }
  uint32_t HideAllCharas(uint32_t) override { return Start(); }
  uint32_t MoveChara(uint32_t, uint32_t, uint32_t) override { return Start(); }
  uint32_t IsCharaBusy() override { return Busy(); }
  uint32_t StartColourFade(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return Start(); }
  uint32_t IsColourFading() override { return Busy(); }
  uint32_t StartQuake(float, uint32_t, uint32_t) override { return Start(); }
  uint32_t IsQuaking() override { return Busy(); }
  uint32_t StartPulse(uint32_t, uint32_t, uint32_t, uint32_t) override { return Start(); }
  // Goes through Answer, not Start, so a poll count already under way carries on.
  uint32_t StopPulse() override { return Answer(0); }
  uint32_t ShowClip(uint32_t, const char* name) override { return Read(name), Start(); }
  uint32_t CloseClip(uint32_t) override { return Start(); }
  uint32_t IsClipBusy(uint32_t) override { return Busy(); }
  uint32_t OpenWindow(uint32_t) override { return Start(); }
  uint32_t CloseWindow() override { return Start(); }
  uint32_t IsWindowAnimating() override { return Busy(); }
  uint32_t SetLayout(uint32_t, uint32_t) override { return Answer(1); }
  uint32_t ShowMessage(const char* text, uint32_t) override { return Read(text), Answer(2); }
  uint32_t ClearText() override { return Answer(3); }
  // With answer bit 4 set this is true at once and the counter stays put. Otherwise busyPolls = 2
  // gives 0, 0, then 1.
  uint32_t WaitAdvance(uint32_t) override { return Answer(4) || m_busy++ >= busyPolls; }
  uint32_t ShowChoices(const char* const labels[3], const uint32_t costs[3], uint32_t count) override {
    // Both arrays hold three entries, so a larger count must stop here before the loop reads past
    // them.
    if (count > 3) __builtin_trap();
    for (uint32_t i = 0; i < count; ++i) Read(labels[i]), (void)costs[i];
    // Zeroed even when the answer is a refusal, so GetChoice counts its polls from here.
    m_busy = 0;
    return Answer(5);
  }
  // 0 while polls remain, then 0 to 3. A choice byte of 6 ends as 2, but 4 ends as 0, which looks
  // the same as still waiting.
  uint32_t GetChoice() override { return m_busy++ < busyPolls ? 0 : choice % 4; }
  uint32_t SetAutoAdvance(uint32_t) override { return Answer(6); }
  uint32_t StartFundsRoll() override { return Start(); }
  uint32_t LoadFace(const char* name, int32_t) override { return Read(name), Answer(7); }
  uint32_t ClearFace() override { return Answer(8); }
  uint32_t HideFace() override { return Answer(9); }
  uint32_t SetFaceNoise(uint32_t) override { return Answer(10); }
  uint32_t StartWait(uint32_t) override { return Start(); }
  // Busy turned round: 0 while the wait lasts, 1 once it is over.
  uint32_t WaitOrKey() override { return Busy() ? 0 : 1; }
  uint32_t SkipReadMessages() override { return Answer(11); }
  uint32_t SetHexBlink(uint32_t, uint32_t, uint32_t) override { return Answer(12); }
  uint32_t SetAllHexBlink(uint32_t) override { return Answer(13); }

private:
  uint32_t m_busy = 0;
  // A start succeeds unless bit 15 says the target refuses everything.
  uint32_t Start() { return ++calls, m_busy = 0, (bits >> 15) & 1 ? 0 : 1; }
  // The old count is compared, so busyPolls = 3 gives 1, 1, 1, then 0; with busyPolls = 0 the
  // first poll is already done.
  uint32_t Busy() { return ++calls, m_busy++ < busyPolls ? 1 : 0; }
  uint32_t Answer(int bit) { return ++calls, (bits >> bit) & 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process. The base folder is set before the save folder is made and the logs are
  // loaded, as both depend on it.
  static FakeTarget* target = [] {
    char tmpl[] = "/tmp/scenario-fuzz-XXXXXX";
    plat::SetBaseFolder(mkdtemp(tmpl));
    plat::MakeDirectory("save");
    LoadScriptLogs();
    auto* t = new FakeTarget;
    SetStoryTarget(t);
    return t;
  }();
  static std::unique_ptr<GameData> game(new GameData);
  // The four header bytes must exist, or the subtraction below would wrap.
  if (size < 4) return 0;
  // At most 7 busy polls, so waits can finish within the 64 frames. Bytes 0x10, 0x80 give the
  // answer word 0x8010: advances come at once and every start is refused.
  target->Reset(data[0] % 8, data[1], uint32_t(data[2]) | uint32_t(data[3]) << 8);
  data += 4;
  size -= 4;
  std::memset(game.get(), 0, sizeof(GameData));
  BindGameData(game.get());

  RequestScriptClear();
  ResetScriptVM();
  // Cut to the buffer's capacity; a bare header leaves n = 0, an empty scenario.
  const uint32_t n = uint32_t(std::min<size_t>(size, kScriptCodeSize));
  std::memcpy(ScriptScenarioBuffer(), data, n);
  SetScriptBufferSizes(0, n);
  GetScriptState().mode = kScriptScenario;
  SelectReadHistorySlot("fuzz.scn");
  // The bytecode may loop or wait forever, so the frame count bounds the run.
  for (int frame = 0; frame < 64; ++frame) {
    const uint32_t r = StepScript();
    if (r == kStepEnded || r == kStepError) break;
  }
  BindGameData(nullptr);
  return 0;
}
