// The default story target: the layers of the application's current
// scene. A missing scene or layer reports failure for an action and idle
// for a query, so that no script wait can hang on an absent layer.
#include "scene/story_target.h"

#include "scene/scene_base.h"
#include "engine/input.h"
#include "script/background_layer.h"
#include "script/clip_layer.h"
#include "script/face_window.h"
#include "script/screen_effects.h"
#include "ui/system_menu.h"
#include "ui/ui_context.h"
#include "script/message_window.h"

namespace {

// The scene and layer calls compared with this return zero on success, while StoryTarget's
// commands answer 1. Each == kOk below turns the one convention into the other.
constexpr uint32_t kOk = 0;

// Looked up afresh on every call, so a change of scene takes effect at the next command and no
// stale layer pointer is kept. GlueScene's dynamic_cast also gives null when the current scene is
// of another type, which counts as no scene.
SceneBase* Scene() { return GlueScene(); }
BackgroundLayer* BG() { return Scene() ? Scene()->m_pBG : nullptr; }
ScreenEffects* Effects() { return Scene() ? Scene()->m_pEffects : nullptr; }
FaceWindow* Face() { return Scene() ? Scene()->m_pFace : nullptr; }
// The index is tested before the array is read: 0 and 1 are valid, and 2 or more gives null, which
// callers treat like a missing layer.
ClipLayer* Clip(uint32_t i) { return Scene() && i < 2 ? Scene()->m_pClip[i] : nullptr; }
MessageWindow* Window() { return Scene() ? Scene()->m_pMessage : nullptr; }

class SceneTarget final : public StoryTarget {
public:
  // The comparison binds tighter than &&, so a missing layer ends the expression with 0 before
  // anything is called. The layer also refuses a load while one of its effects runs, and the
  // script then gets 0.
  uint32_t LoadBG(const char* name) override { return BG() && BG()->LoadBG(name) == kOk; }
  // BackgroundLayer ignores the first argument and its FadeIn returns 0 in every case, so this
  // answers 1 whenever the layer exists, even with no picture loaded.
  uint32_t FadeInBG(uint32_t ms) override { return BG() && BG()->FadeIn(1, ms) == kOk; }
  uint32_t FadeOutBG(uint32_t ms) override { return BG() && BG()->FadeOut(1, ms) == kOk; }
  uint32_t IsBGBusy() override { return BG() ? BG()->IsBusy() : 0; }
  uint32_t SetBGPos(int32_t x, int32_t y) override {
    if (!BG()) return 0;
    BG()->SetPos(x, y);
    return 1;
  }
  // Scroll already answers 1 for started and 0 for refused, so its result passes through without
  // the kOk comparison.
  uint32_t ScrollBG(int32_t x, int32_t y, uint32_t ms) override { return BG() ? BG()->Scroll(x, y, ms) : 0; }
  uint32_t IsBGScrolling() override { return BG() ? BG()->IsScrolling() : 0; }

  uint32_t LoadChara(uint32_t layer, const char* name, uint32_t place) override {
    return Scene() && Scene()->LoadCharaAt(layer, name, place) == kOk;
  }
  uint32_t ShowChara(uint32_t layer, uint32_t ms) override {
    return Scene() && Scene()->ShowCharaLayer(layer, 1, ms) == kOk;
  }
  uint32_t HideChara(uint32_t layer, uint32_t ms) override {
    return Scene() && Scene()->HideCharaLayer(layer, 1, ms) == kOk;
  }
  uint32_t ShowAllCharas(uint32_t ms) override { return Scene() && Scene()->ShowAllCharas(1, ms) == kOk; }
  uint32_t HideAllCharas(uint32_t ms) override { return Scene() && Scene()->HideAllCharas(1, ms) == kOk; }
  uint32_t MoveChara(uint32_t layer, uint32_t place, uint32_t ms) override {
    return Scene() && Scene()->MoveCharaTo(layer, place, ms) == kOk;
  }
  uint32_t IsCharaBusy() override { return Scene() ? Scene()->IsAnyCharaBusy() : 0; }

  uint32_t StartColourFade(uint32_t r, uint32_t g, uint32_t b, uint32_t toColour, uint32_t ms) override {
    return Effects() ? Effects()->StartColourFade(r, g, b, toColour, ms, 0.0f) : 0;
  }
  uint32_t IsColourFading() override { return Effects() ? Effects()->IsColourFading() : 0; }
  uint32_t StartQuake(float amplitude, uint32_t axes, uint32_t ms) override {
    // A duration past the layer's signed range is refused rather than negated.
    if (!Effects() || ms > 0x7FFFFFFF) return 0;
    return Effects()->StartQuake(amplitude, axes, int32_t(ms));
  }
  uint32_t IsQuaking() override { return Effects() ? Effects()->IsQuaking() : 0; }
  uint32_t StartPulse(uint32_t r, uint32_t g, uint32_t b, uint32_t ms) override {
    return Effects() ? Effects()->StartPulse(r, g, b, ms) : 0;
  }
  uint32_t StopPulse() override {
    if (!Effects()) return 0;
    Effects()->StopPulse();
    return 1;
  }

  uint32_t ShowClip(uint32_t clip, const char* name) override {
    ClipLayer* c = Clip(clip);
    if (!c) return 0;
    // The two clips start through different methods of the same class: clip 0 through ShowClip,
    // clip 1 through ShowSecondClip.
    return (clip == 0 ? c->ShowClip(name) : c->ShowSecondClip(name)) == kOk;
  }
  uint32_t CloseClip(uint32_t clip) override { return Clip(clip) && Clip(clip)->CloseClip() == kOk; }
  uint32_t IsClipBusy(uint32_t clip) override { return Clip(clip) ? Clip(clip)->IsBusy() : 0; }

  uint32_t OpenWindow(uint32_t frameType) override {
    if (!Window()) return 0;
    Window()->OpenWindow(frameType);
    return 1;
  }
  uint32_t CloseWindow() override {
    if (!Window()) return 0;
    Window()->CloseWindow();
    return 1;
  }
  uint32_t IsWindowAnimating() override { return Window() ? Window()->IsAnimating() : 0; }
  uint32_t SetLayout(uint32_t x, uint32_t y) override {
    if (!Window()) return 0;
    // The words arrive unsigned, and going through int32_t first keeps negative coordinates:
    // 0xFFFFFFF6 becomes -10.0 instead of about 4.29 billion.
    return Window()->SetMessageLayout(float(int32_t(x)), float(int32_t(y))) == kOk;
  }
  uint32_t ClearText() override {
    if (!Window()) return 0;
    Window()->ClearText();
    return 1;
  }
  // Without a window the answer is 1, not the usual 0, so a script waiting for the player to
  // advance can go on.
  uint32_t WaitAdvance(uint32_t force) override { return Window() ? Window()->WaitAdvance(force) : 1; }
  uint32_t ShowChoices(const char* const labels[3], const uint32_t costs[3], uint32_t count) override {
    if (!Window()) return 0;
    // All three labels are read whatever count says, so the caller's array needs three elements
    // even when fewer choices are offered.
    return Window()->ShowChoices(labels[0], labels[1], labels[2], costs, count) == kOk;
  }
  uint32_t GetChoice() override {
    // Without a window no choice can be made: the first one is taken.
    if (!Window()) return 1;
    uint32_t index = 0;
    // A call that does not return kOk gives 0 whatever it left in index. The first choice is 1, so
    // the two cannot be confused.
    if (Window()->GetChoice(&index) != kOk) return 0;
    return index;
  }
  uint32_t SetAutoAdvance(uint32_t on) override {
    if (!Window()) return 0;
    Window()->SetAutoAdvance(on);
    return 1;
  }
  uint32_t StartFundsRoll() override {
    if (!Window()) return 0;
    Window()->StartFundsRoll();
    return 1;
  }
  uint32_t ShowMessage(const char* text, uint32_t line) override {
    // Must come before the text is handed over, and is repeated for every message while the
    // backlog flag is on.
    if (m_bBacklog && Window()) Window()->SetShowAllNext(1);
    return Scene() && Scene()->ShowMessage(text, line) == kOk;
  }
  uint32_t SetBacklogMode(uint32_t on) override {
    // Kept here as well as passed to the window, because ShowMessage consults it for each later
    // message.
    m_bBacklog = on ? 1 : 0;
    if (Window()) Window()->SetBacklogMode(on);
    return 1;
  }
  uint32_t BacklogReturnPressed() override { return NQ_GetMouseButton(1, kInputPressed) ? 1 : 0; }

  uint32_t LoadFace(const char* name, int32_t index) override {
    // The face shows once the window is open (the scene base shows it).
    return Face() && Face()->LoadFace(name, index) == kOk;
  }
  uint32_t ClearFace() override {
    if (!Face()) return 0;
    Face()->Clear();
    return 1;
  }
  uint32_t HideFace() override { return Face() && Face()->ShowFace(0) == kOk; }
  uint32_t SetFaceNoise(uint32_t level) override {
    if (!Face()) return 0;
    Face()->SetFaceNoise(level);
    return 1;
  }

  uint32_t StartWait(uint32_t ms) override { return Scene() ? Scene()->StartWait(ms) : 0; }
  // With no scene the wait reports itself over, for the same reason as in WaitAdvance.
  uint32_t WaitOrKey() override { return Scene() ? Scene()->WaitOrKey() : 1; }
  uint32_t SkipReadMessages() override {
    SystemMenu* menu = Scene() ? Scene()->GetSystemMenu() : nullptr;
    // A missing scene or menu gives 0, so nothing is skipped unless the menu's setting asks for
    // it.
    return menu ? menu->GetSetting1() : 0;
  }
  uint32_t SetHexBlink(uint32_t x, uint32_t y, uint32_t on) override {
    if (!Scene()) return 0;
    Scene()->SetHexBlink(x, y, on);
    return 1;
  }
  uint32_t SetAllHexBlink(uint32_t on) override {
    if (!Scene()) return 0;
    Scene()->SetAllHexBlink(on);
    return 1;
  }

private:
  // The target's only state. As SceneStoryTarget hands out one static object, the flag outlives a
  // change of scene until SetBacklogMode changes it.
  uint32_t m_bBacklog = 0;
};

}  // namespace

// The scene the widgets serve: the application's current one unless a
// test names its own.
SceneBase* GlueScene() { return dynamic_cast<SceneBase*>(UiScene()); }

// The one instance is built at the first call and lives until the program exits; callers share it
// and must not delete it.
StoryTarget& SceneStoryTarget() {
  static SceneTarget target;
  return target;
}
