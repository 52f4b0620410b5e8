// The scene glue: script commands reach the story layers, the sound and
// the movies through these functions, which turn a fade flag of 0 into a
// duration of 0 and every result into 1 or 0.
#include "script/scene_glue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/sound_system.h"
#include "engine/input.h"
#include "engine/movie_functions.h"
#include "script/script_logs.h"
#include "script/script_vm.h"

namespace {

// Script-side calls for the story layers go to whichever target CurrentStoryTarget picks, while
// sound and movies go straight to the engine functions. The wrappers check arguments first, so a
// bad layer, place or null name doesn't reach a target. Two values last between calls: the latest
// effect kind, which decides what the effect idle test asks, and the row count of the latest list,
// which limits the answers the poll accepts. An effect or list must therefore be started before
// its state is asked for.
StoryTarget* g_pTarget = nullptr;
// Nothing here deletes either target, so whoever installs one must keep it alive until it is
// replaced or set back to null.
StoryTarget* g_pDefault = nullptr;

// No scene: actions fail, queries read idle, waits end.
class NoSceneTarget final : public StoryTarget {
public:
  uint32_t LoadBG(const char*) override { return 0; }
  uint32_t FadeInBG(uint32_t) override { return 0; }
  uint32_t FadeOutBG(uint32_t) override { return 0; }
  uint32_t IsBGBusy() override { return 0; }
  uint32_t SetBGPos(int32_t, int32_t) override { return 0; }
  uint32_t ScrollBG(int32_t, int32_t, uint32_t) override { return 0; }
  uint32_t IsBGScrolling() override { return 0; }
  uint32_t LoadChara(uint32_t, const char*, uint32_t) override { return 0; }
  uint32_t ShowChara(uint32_t, uint32_t) override { return 0; }
  uint32_t HideChara(uint32_t, uint32_t) override { return 0; }
  uint32_t ShowAllCharas(uint32_t) override { return 0; }
  uint32_t HideAllCharas(uint32_t) override { return 0; }
  uint32_t MoveChara(uint32_t, uint32_t, uint32_t) override { return 0; }
  uint32_t IsCharaBusy() override { return 0; }
  uint32_t StartColourFade(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
  uint32_t IsColourFading() override { return 0; }
  uint32_t StartQuake(float, uint32_t, uint32_t) override { return 0; }
  uint32_t IsQuaking() override { return 0; }
  uint32_t StartPulse(uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
  uint32_t StopPulse() override { return 0; }
  uint32_t ShowClip(uint32_t, const char*) override { return 0; }
  uint32_t CloseClip(uint32_t) override { return 0; }
  uint32_t IsClipBusy(uint32_t) override { return 0; }
  uint32_t OpenWindow(uint32_t) override { return 0; }
  uint32_t CloseWindow() override { return 0; }
  uint32_t IsWindowAnimating() override { return 0; }
  uint32_t SetLayout(uint32_t, uint32_t) override { return 0; }
  uint32_t ShowMessage(const char*, uint32_t) override { return 0; }
  uint32_t ClearText() override { return 0; }
  uint32_t WaitAdvance(uint32_t) override { return 1; }
  uint32_t ShowChoices(const char* const[3], const uint32_t[3], uint32_t) override { return 0; }
  // Without a window no choice can be made: the first one is taken.
  uint32_t GetChoice() override { return 1; }
  uint32_t SetAutoAdvance(uint32_t) override { return 0; }
  uint32_t StartFundsRoll() override { return 0; }
  uint32_t LoadFace(const char*, int32_t) override { return 0; }
  uint32_t ClearFace() override { return 0; }
  uint32_t HideFace() override { return 0; }
  uint32_t SetFaceNoise(uint32_t) override { return 0; }
  // Starting a wait fails here, but WaitOrKey answers 1, so a script that polls regardless is not
  // held up.
  uint32_t StartWait(uint32_t) override { return 0; }
  uint32_t WaitOrKey() override { return 1; }
  uint32_t SkipReadMessages() override { return 0; }
  uint32_t SetHexBlink(uint32_t, uint32_t, uint32_t) override { return 0; }
  uint32_t SetAllHexBlink(uint32_t) override { return 0; }
  // Accepts the mode, where the base class default answers 0.
  uint32_t SetBacklogMode(uint32_t) override { return 1; }
  // The one answer here that depends on real input: a new press of mouse button 1 counts even
  // without a scene.
  uint32_t BacklogReturnPressed() override { return NQ_GetMouseButton(1, kInputPressed) ? 1 : 0; }
};

constexpr uint32_t kEffectChannel = 0;
// A channel apart from the one-shot effects, so that playing or stopping one of those leaves the
// loop running.
constexpr uint32_t kLoopChannel = 3;
constexpr const char* kBank = "data\\sedata.qvm";
constexpr uint32_t kCompactDiscLine = 2;
constexpr float kQuakeAmplitude = 30.0f;

uint32_t Ms(uint32_t fade, uint32_t ms) { return fade ? ms : 0; }
// Also turns a negated busy query into an idle answer: busy 0 gives 1, and busy 5 gives 0.
uint32_t B(uint32_t v) { return v ? 1 : 0; }

// The transition kind the idle test is about.
uint32_t g_EffectKind = 0;

// The list choice is shown as choice buttons of the message window.
uint32_t g_ListRows = 0;

}  // namespace

void SetStoryTarget(StoryTarget* target) { g_pTarget = target; }
void SetDefaultStoryTarget(StoryTarget* target) { g_pDefault = target; }
// Picks the target anew on each call, so one installed in the middle of a wait answers the next
// poll. The fallback is a static local, which keeps the returned reference valid and spares
// callers a null test.
StoryTarget& CurrentStoryTarget() {
  static NoSceneTarget none;
  if (g_pTarget) return *g_pTarget;
  return g_pDefault ? *g_pDefault : none;
}

// ---- Background ----
uint32_t ORB_LoadBG(const char* picture) { return B(picture && CurrentStoryTarget().LoadBG(picture)); }
uint32_t ORB_ShowBG(uint32_t fade, uint32_t ms) { return B(CurrentStoryTarget().FadeInBG(Ms(fade, ms))); }
uint32_t ORB_HideBG(uint32_t fade, uint32_t ms) { return B(CurrentStoryTarget().FadeOutBG(Ms(fade, ms))); }
uint32_t ORB_IsBGIdle() { return B(!CurrentStoryTarget().IsBGBusy()); }
uint32_t ORB_SetBGPos(int32_t x, int32_t y) { return B(CurrentStoryTarget().SetBGPos(x, y)); }
uint32_t ORB_ScrollBG(int32_t x, int32_t y, uint32_t ms) { return B(CurrentStoryTarget().ScrollBG(x, y, ms)); }
uint32_t ORB_IsBGScrollIdle() { return B(!CurrentStoryTarget().IsBGScrolling()); }

// ---- Characters ----
uint32_t ORB_LoadChara(uint32_t layer, const char* picture, uint32_t place) {
  // Both numbers are unsigned, so a script value of -1 arrives as 4294967295 and is refused by the
  // same test.
  if (layer >= 3 || place >= 3 || !picture) return 0;
  return B(CurrentStoryTarget().LoadChara(layer, picture, place));
}
uint32_t ORB_ShowChara(uint32_t layer, uint32_t fade, uint32_t ms) {
  return layer < 3 ? B(CurrentStoryTarget().ShowChara(layer, Ms(fade, ms))) : 0;
}
uint32_t ORB_HideChara(uint32_t layer, uint32_t fade, uint32_t ms) {
  return layer < 3 ? B(CurrentStoryTarget().HideChara(layer, Ms(fade, ms))) : 0;
}
uint32_t ORB_ShowAllCharas(uint32_t fade, uint32_t ms) { return B(CurrentStoryTarget().ShowAllCharas(Ms(fade, ms))); }
uint32_t ORB_HideAllCharas(uint32_t fade, uint32_t ms) { return B(CurrentStoryTarget().HideAllCharas(Ms(fade, ms))); }
uint32_t ORB_MoveChara(uint32_t layer, uint32_t place, uint32_t ms) {
  if (layer >= 3 || place >= 3) return 0;
  // A move has no fade flag, so the duration goes through as given.
  return B(CurrentStoryTarget().MoveChara(layer, place, ms));
}
uint32_t ORB_IsCharaIdle() { return B(!CurrentStoryTarget().IsCharaBusy()); }

// ---- Effects ----
uint32_t ORB_StartScreenEffect(uint32_t kind, uint32_t ms) {
  // Stored even if the start fails or the kind is unknown. After kind 9, for example, the idle
  // test answers 1 and a wait on it ends at once.
  g_EffectKind = kind;
  StoryTarget& t = CurrentStoryTarget();
  switch (kind) {
    // The fourth argument is the direction: 1 fades to the colour, 0 back from it.
    case 1: return B(t.StartColourFade(0, 0, 0, 1, ms));
    case 2: return B(t.StartColourFade(0, 0, 0, 0, ms));
    case 3: return B(t.StartColourFade(255, 255, 255, 1, ms));
    case 4: return B(t.StartColourFade(255, 255, 255, 0, ms));
    // Kinds 5 and 6 differ only in the axes value, 1 for x and 2 for y.
    case 5: return B(t.StartQuake(kQuakeAmplitude, 1, ms));
    case 6: return B(t.StartQuake(kQuakeAmplitude, 2, ms));
    default: return 0;
  }
}
// Asks only about the kind started last. After a fade of kind 3 and then a quake of kind 5, the
// quake alone is polled, even if the fade still runs.
uint32_t ORB_IsScreenEffectIdle() {
  StoryTarget& t = CurrentStoryTarget();
  if (g_EffectKind >= 1 && g_EffectKind <= 4) return B(!t.IsColourFading());
  if (g_EffectKind == 5 || g_EffectKind == 6) return B(!t.IsQuaking());
  return 1;
}
// The first operand is ignored; the pulse colour is fixed at full blue.
uint32_t ORB_StartPulse(uint32_t, uint32_t ms) { return B(CurrentStoryTarget().StartPulse(0, 0, 255, ms)); }
uint32_t ORB_StopPulse() { return B(CurrentStoryTarget().StopPulse()); }

// ---- Clips: show and close always report success ----
uint32_t ORB_ShowClip(const char* name) {
  // A null name shows nothing and still answers 1, so the result doesn't tell whether a clip runs;
  // ORB_IsClipIdle does.
  if (name) CurrentStoryTarget().ShowClip(0, name);
  return 1;
}
uint32_t ORB_CloseClip() {
  CurrentStoryTarget().CloseClip(0);
  return 1;
}
uint32_t ORB_IsClipIdle() { return B(!CurrentStoryTarget().IsClipBusy(0)); }
uint32_t ORB_ShowSecondClip(const char* name) {
  // Clip 1 is started, closed and polled apart from clip 0, so each needs its own idle test.
  if (name) CurrentStoryTarget().ShowClip(1, name);
  return 1;
}
uint32_t ORB_CloseSecondClip() {
  CurrentStoryTarget().CloseClip(1);
  return 1;
}
uint32_t ORB_IsSecondClipIdle() { return B(!CurrentStoryTarget().IsClipBusy(1)); }

// ---- Message window ----
uint32_t ORB_OpenMessageWindow(uint32_t frameType) {
  // Frame types are 0 to 2; others fail without touching the window.
  if (frameType >= 3) return 0;
  return B(CurrentStoryTarget().OpenWindow(frameType));
}
// Only the exact value 1 opens, with frame type 0. Every other value closes, 2 as well as 0.
uint32_t ORB_SetMessageWindow(uint32_t open) { return open == 1 ? ORB_OpenMessageWindow(0) : ORB_CloseMessageWindow(); }
uint32_t ORB_CloseMessageWindow() {
  StoryTarget& t = CurrentStoryTarget();
  // The result is kept because the face is hidden next, whether or not the window closed; only the
  // window's result is reported.
  const uint32_t ok = t.CloseWindow();
  t.HideFace();
  return B(ok);
}
uint32_t ORB_IsMessageWindowIdle() { return B(!CurrentStoryTarget().IsWindowAnimating()); }
uint32_t ORB_SetMessageLayout(uint32_t x, uint32_t y) { return B(CurrentStoryTarget().SetLayout(x, y)); }
uint32_t ORB_ShowMessage(const char* text, uint32_t line) {
  return text ? B(CurrentStoryTarget().ShowMessage(text, line)) : 0;
}
uint32_t ORB_ClearMessage() { return B(CurrentStoryTarget().ClearText()); }
uint32_t ORB_ResetMessage() { return ORB_ClearMessage(); }
uint32_t ORB_WaitMessageAdvance() {
  StoryTarget& t = CurrentStoryTarget();
  // Force is 1 only when the skip setting is on and the message was read before. With the setting
  // off, the read history isn't asked.
  const uint32_t force = t.SkipReadMessages() && IsMessageRead();
  return B(t.WaitAdvance(force));
}
uint32_t ORB_ShowChoices(const char* const labels[3], const uint32_t costs[3], uint32_t count) {
  if (!labels || !costs || count == 0) return 0;
  // Both arrays hold three entries, so a count of 5 is cut to 3.
  return B(CurrentStoryTarget().ShowChoices(labels, costs, count > 3 ? 3 : count));
}
// Passed on without B, which would turn every choice into 1: the third choice must arrive as 3,
// and 0 means that the choice still runs.
uint32_t ORB_GetChoice() { return CurrentStoryTarget().GetChoice(); }
uint32_t ORB_EnableAutoAdvance() { return B(CurrentStoryTarget().SetAutoAdvance(1)); }
uint32_t ORB_DisableAutoAdvance() { return B(CurrentStoryTarget().SetAutoAdvance(0)); }

// ---- Face ----
uint32_t ORB_LoadFace(const char* text) {
  if (!text) return 0;
  // Looking at three characters is enough to tell a short index from a name.
  const size_t len = strnlen(text, 3);
  if (len < 3) {
    // The leading decimal digits, as the C library reads them ("" is 0).
    int32_t index = 0;
    // Stops at the first character that isn't a digit: "12" gives 12, "7a" gives 7 and "a" gives
    // 0. With two characters at most, the index can't pass 99.
    for (size_t i = 0; i < len && text[i] >= '0' && text[i] <= '9'; ++i) index = index * 10 + (text[i] - '0');
    // The null name tells the target to use the index.
    return B(CurrentStoryTarget().LoadFace(nullptr, index));
  }
  // With a name given, -1 only fills the index argument.
  return B(CurrentStoryTarget().LoadFace(text, -1));
}
uint32_t ORB_ClearFace() { return B(CurrentStoryTarget().ClearFace()); }
uint32_t ORB_SetFaceNoise(uint32_t level) { return B(CurrentStoryTarget().SetFaceNoise(level)); }

// ---- Wait ----
uint32_t ORB_StartWait(uint32_t ms) { return B(CurrentStoryTarget().StartWait(ms)); }
uint32_t ORB_WaitOrKey() { return B(CurrentStoryTarget().WaitOrKey()); }

// ---- Sound ----
uint32_t ORB_PlayBGMFadeIn(uint32_t number, uint32_t ms, uint32_t loop) {
  char path[32];
  // Pads to at least two digits: 7 gives bgm\07.wav and 123 gives bgm\123.wav. Even a ten-digit
  // number needs only 19 bytes with the terminator, so the buffer of 32 holds any value.
  std::snprintf(path, sizeof path, "%s%02u.wav", "bgm\\", number);
  if (!NQ_LoadSound(kMusicChannel, path)) return 0;
  // NQ_PlaySound takes the loop flag before the duration, the reverse of this function's own
  // order.
  return B(NQ_PlaySound(kMusicChannel, loop, ms));
}
uint32_t ORB_PlayBGM(uint32_t number, uint32_t loop) { return ORB_PlayBGMFadeIn(number, 0, loop); }
uint32_t ORB_StopBGM(uint32_t ms) { return B(NQ_StopSound(kMusicChannel, ms)); }
uint32_t ORB_IsBGMStopped() { return B(!NQ_IsSoundPlaying(kMusicChannel)); }
uint32_t ORB_SetMixerVolume(uint32_t percent, uint32_t ms) {
  // Percent above 100 would pass the line's range.
  const uint32_t value = (percent > 100 ? 100 : percent) * 655;
  // At 655 a percent, 50 gives 32750 and 100 gives 65500, still below 65535. Limiting the
  // percentage before the multiplication also keeps a huge operand from wrapping round.
  return B(NQ_SetMixerVolume(kCompactDiscLine, int32_t(value), ms));
}
uint32_t ORB_PlaySE(uint32_t index) {
  // The sound must be in the channel before it can play, so a failed load ends the call with 0.
  if (!NQ_LoadBankSound(kEffectChannel, kBank, index)) return 0;
  return B(NQ_PlaySound(kEffectChannel, 0, 0));
}
uint32_t ORB_StopSE(uint32_t ms) { return B(NQ_StopSound(kEffectChannel, ms)); }
uint32_t ORB_IsSEStopped() { return B(!NQ_IsSoundPlaying(kEffectChannel)); }
uint32_t ORB_PlayLoopSE(uint32_t index) {
  if (!NQ_LoadBankSound(kLoopChannel, kBank, index)) return 0;
  // Loop flag 1 keeps it repeating, so a script has to end it with ORB_StopLoopSE.
  return B(NQ_PlaySound(kLoopChannel, 1, 0));
}
uint32_t ORB_StopLoopSE(uint32_t ms) { return B(NQ_StopSound(kLoopChannel, ms)); }

// ---- Movies (neither loads nor plays while a decision input is held) ----
uint32_t ORB_PlayMovie(const char* name) {
  if (!name) return 0;
  LoadMovie(name, 0);
  PlayMovie();
  // Any non-null name answers 1, even if no movie started; ORB_IsMovieDone is what tells a script
  // to go on.
  return 1;
}
uint32_t ORB_PlayMovieAlt(const char* name) { return ORB_PlayMovie(name); }
uint32_t ORB_IsMovieDone() { return B(!PollMovie()); }
uint32_t ORB_StopMovie() {
  StopMovie();
  return 1;
}
uint32_t ORB_EndMovie() {
  EndMovie();
  return 1;
}

// ---- Hex blink ----
uint32_t ORB_StartHexBlink(uint32_t x, uint32_t y) { return B(CurrentStoryTarget().SetHexBlink(x, y, 1)); }
uint32_t ORB_StopHexBlink(uint32_t x, uint32_t y) { return B(CurrentStoryTarget().SetHexBlink(x, y, 0)); }
uint32_t ORB_StopAllHexBlink() { return B(CurrentStoryTarget().SetAllHexBlink(0)); }

// ---- List choice: rows become the message window's choice buttons ----
uint32_t ORB_StartListChoice(const char* const* labels, uint32_t count) {
  static const uint32_t kNoCost[3] = {0, 0, 0};
  if (!labels || count == 0) return 0;
  // ORB_ShowChoices takes three labels, so unused places hold empty strings, not null pointers.
  const char* shown[3] = {"", "", ""};
  // Set before the buttons are shown, because ORB_PollListChoice measures answers against it. A
  // list of 5 rows keeps its first 3.
  g_ListRows = count > 3 ? 3 : count;
  // A null label becomes an empty button and isn't skipped, so a button's number still matches its
  // row.
  for (uint32_t i = 0; i < g_ListRows; ++i) shown[i] = labels[i] ? labels[i] : "";
  return ORB_ShowChoices(shown, kNoCost, g_ListRows);
}
uint32_t ORB_PollListChoice() {
  const uint32_t v = ORB_GetChoice();
  // An answer beyond the shown rows counts as no choice yet: with 2 rows, 3 gives 0. Before any
  // list has started the limit is 0, so every answer gives 0.
  return v <= g_ListRows ? v : 0;
}

// The glue has nothing to do for either notification.
void ORB_OnMessagePageEnd() {}
void ORB_OnScriptEvent(uint32_t, uint32_t) {}
