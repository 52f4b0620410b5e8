// A story target that records every layer call and plays back busy
// layers, page advances and choices, for the scenario and game command
// tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/scene_glue.h"

namespace scripttest {

// Turns the calls of a script under test into text lines and feeds it scripted answers, so a test
// can check order and arguments without real layers. Start calls append to calls, and where the
// layer can be busy they also copy busyFrames into its counter, which the matching query then
// counts down. Queries are not logged, and each logged call answers 1. A test sets the public
// fields before it runs the script and reads calls afterwards.
class RecordingStory : public StoryTarget {
public:
  std::vector<std::string> calls;
  // Frames a layer stays busy after it was started.
  uint32_t busyFrames = 0;
  // What remains of each layer's busy time, counted in queries, not milliseconds. The fades of the
  // background share one counter and its scroll has another, so the two can overlap. All character
  // layers share chara, so starting any of them restarts the wait for all.
  uint32_t bgBusy = 0, bgScroll = 0, chara = 0, fade = 0, quake = 0, clip[2] = {0, 0}, window = 0;
  // Page advances: WaitAdvance answers 1 once advanceAfter calls have passed.
  uint32_t advanceAfter = 0, advanceCalls = 0, lastForce = 0;
  // Used up by the calls themselves; StartWait does not refill it, so a test sets it again for a
  // second wait.
  uint32_t waitFrames = 0;  // WaitOrKey answers 1 after this many calls
  uint32_t choice = 0;      // what GetChoice answers
  uint32_t skipRead = 0;
  uint32_t choiceCosts[3] = {};
  uint32_t choiceCount = 0;
  std::string choiceLabels[3];

  void Log(const std::string& s) { calls.push_back(s); }
  static std::string N(uint64_t v) { return std::to_string(v); }
  // Compares whole lines: "FadeInBG 50" is not found by asking for "FadeInBG 5".
  bool Has(const std::string& s) const {
    for (const auto& c : calls)
      if (c == s) return true;
    return false;
  }
  // Takes the counter by reference and uses up one unit per query. With busyFrames at 2, the
  // queries after a start answer 1, 1, 0; at 0 the layer is idle at once.
  static uint32_t Busy(uint32_t& n) {
    if (n == 0) return 0;
    --n;
    return 1;
  }

  uint32_t LoadBG(const char* name) override { Log(std::string("LoadBG ") + name); return 1; }
  uint32_t FadeInBG(uint32_t ms) override { Log("FadeInBG " + N(ms)); bgBusy = busyFrames; return 1; }
  uint32_t FadeOutBG(uint32_t ms) override { Log("FadeOutBG " + N(ms)); bgBusy = busyFrames; return 1; }
  uint32_t IsBGBusy() override { return Busy(bgBusy); }
  // Coordinates can be negative, so they bypass N, whose unsigned parameter would turn -1 into
  // 18446744073709551615.
  uint32_t SetBGPos(int32_t x, int32_t y) override { Log("SetBGPos " + std::to_string(x) + " " + std::to_string(y)); return 1; }
  uint32_t ScrollBG(int32_t x, int32_t y, uint32_t ms) override {
    Log("ScrollBG " + std::to_string(x) + " " + std::to_string(y) + " " + N(ms));
    bgScroll = busyFrames;
    return 1;
  }
  uint32_t IsBGScrolling() override { return Busy(bgScroll); }
  uint32_t LoadChara(uint32_t layer, const char* name, uint32_t place) override {
    Log("LoadChara " + N(layer) + " " + name + " " + N(place));
    return 1;
  }
  uint32_t ShowChara(uint32_t layer, uint32_t ms) override { Log("ShowChara " + N(layer) + " " + N(ms)); chara = busyFrames; return 1; }
  uint32_t HideChara(uint32_t layer, uint32_t ms) override { Log("HideChara " + N(layer) + " " + N(ms)); chara = busyFrames; return 1; }
  uint32_t ShowAllCharas(uint32_t ms) override { Log("ShowAllCharas " + N(ms)); chara = busyFrames; return 1; }
  uint32_t HideAllCharas(uint32_t ms) override { Log("HideAllCharas " + N(ms)); chara = busyFrames; return 1; }
  uint32_t MoveChara(uint32_t layer, uint32_t place, uint32_t ms) override {
    Log("MoveChara " + N(layer) + " " + N(place) + " " + N(ms));
    chara = busyFrames;
    return 1;
  }
  uint32_t IsCharaBusy() override { return Busy(chara); }
  uint32_t StartColourFade(uint32_t r, uint32_t g, uint32_t b, uint32_t to, uint32_t ms) override {
    Log("ColourFade " + N(r) + " " + N(g) + " " + N(b) + " " + N(to) + " " + N(ms));
    fade = busyFrames;
    return 1;
  }
  uint32_t IsColourFading() override { return Busy(fade); }
  uint32_t StartQuake(float amplitude, uint32_t axes, uint32_t ms) override {
    // The fraction of the amplitude is cut off before logging: 2.5 is recorded as 2.
    Log("Quake " + N(uint32_t(amplitude)) + " " + N(axes) + " " + N(ms));
    quake = busyFrames;
    return 1;
  }
  uint32_t IsQuaking() override { return Busy(quake); }
  uint32_t StartPulse(uint32_t r, uint32_t g, uint32_t b, uint32_t ms) override {
    Log("Pulse " + N(r) + " " + N(g) + " " + N(b) + " " + N(ms));
    return 1;
  }
  uint32_t StopPulse() override { Log("StopPulse"); return 1; }
  // c indexes the two clip counters, so it must be 0 or 1. Showing and closing share the counter
  // of that clip.
  uint32_t ShowClip(uint32_t c, const char* name) override { Log("ShowClip " + N(c) + " " + name); clip[c] = busyFrames; return 1; }
  uint32_t CloseClip(uint32_t c) override { Log("CloseClip " + N(c)); clip[c] = busyFrames; return 1; }
  uint32_t IsClipBusy(uint32_t c) override { return Busy(clip[c]); }
  uint32_t OpenWindow(uint32_t type) override { Log("OpenWindow " + N(type)); window = busyFrames; return 1; }
  uint32_t CloseWindow() override { Log("CloseWindow"); window = busyFrames; return 1; }
  uint32_t IsWindowAnimating() override { return Busy(window); }
  uint32_t SetLayout(uint32_t x, uint32_t y) override { Log("SetLayout " + N(x) + " " + N(y)); return 1; }
  // Logs the line number before the text, the reverse of the parameter order, so the expected
  // entry reads "Show 0 text".
  uint32_t ShowMessage(const char* text, uint32_t line) override { Log("Show " + N(line) + " " + text); return 1; }
  uint32_t ClearText() override { Log("ClearText"); return 1; }
  uint32_t WaitAdvance(uint32_t force) override {
    lastForce = force;
    // The condition groups as (count passed or force) before the choice of 1 or 0. With
    // advanceAfter at 2, calls one and two answer 0 and the third 1. A forced call answers 1 at
    // once but is counted too. Nothing here resets advanceCalls, so later pages advance
    // immediately unless the test clears it.
    return ++advanceCalls > advanceAfter || force ? 1 : 0;
  }
  uint32_t ShowChoices(const char* const labels[3], const uint32_t costs[3], uint32_t count) override {
    Log("ShowChoices " + N(count));
    choiceCount = count;
    // Copies all three slots whatever count says, so both arrays need three entries. A null label
    // becomes an empty string, and no label from an earlier call is left behind.
    for (uint32_t i = 0; i < 3; ++i) {
      choiceCosts[i] = costs[i];
      choiceLabels[i] = labels[i] ? labels[i] : "";
    }
    return 1;
  }
  uint32_t GetChoice() override { return choice; }
  uint32_t SetAutoAdvance(uint32_t on) override { Log("Auto " + N(on)); return 1; }
  uint32_t StartFundsRoll() override { Log("FundsRoll"); return 1; }
  uint32_t LoadFace(const char* name, int32_t index) override {
    // A null name is logged as "-", so a face chosen by index alone reads "LoadFace - 3".
    Log(std::string("LoadFace ") + (name ? name : "-") + " " + std::to_string(index));
    return 1;
  }
  uint32_t ClearFace() override { Log("ClearFace"); return 1; }
  uint32_t HideFace() override { Log("HideFace"); return 1; }
  uint32_t SetFaceNoise(uint32_t level) override { Log("Noise " + N(level)); return 1; }
  uint32_t StartWait(uint32_t ms) override { Log("StartWait " + N(ms)); return 1; }
  uint32_t WaitOrKey() override { return Busy(waitFrames) ? 0 : 1; }
  uint32_t SkipReadMessages() override { return skipRead; }
  uint32_t SetHexBlink(uint32_t x, uint32_t y, uint32_t on) override { Log("HexBlink " + N(x) + " " + N(y) + " " + N(on)); return 1; }
  uint32_t SetAllHexBlink(uint32_t on) override { Log("AllHexBlink " + N(on)); return 1; }
  uint32_t backlogReturn = 0;
  uint32_t SetBacklogMode(uint32_t on) override { Log("Backlog " + N(on)); return 1; }
  // Keeps answering the same value until the test changes backlogReturn; asking does not use up
  // the press.
  uint32_t BacklogReturnPressed() override { return backlogReturn; }
};

}  // namespace scripttest
