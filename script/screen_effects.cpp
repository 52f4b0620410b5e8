/*
 * Runs a shake of the scene's layers, a colour fade and a pulsing overlay, all timed from
 * plat::ClockMs. The shake and the fade share one slot (m_bBusy, m_Effect, m_StartTime,
 * m_Duration), so either blocks the other, while the pulse keeps its own state and can run beside
 * them. The start calls record parameters and create sprites on demand; FrameMove turns elapsed
 * time into an offset or an alpha, ends what has run out and then advances the sprites. Render
 * draws the fade before the pulse.
 */
#include "script/screen_effects.h"

#include <cmath>
#include <new>

#include "engine/input.h"
#include "script/story_host.h"
#include "engine/sprite.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "script/background_layer.h"
#include "ui/ui_context.h"

namespace {
constexpr float kScreenW = 800, kScreenH = 600;

uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

// An offset of -(m - 1)..(m - 1) pixels, sign from a second number.
float Jitter(int32_t m) {
  // m is the divisor, so it must not be 0; FrameMove skips the call in that case. With m = 1 the
  // remainder is 0 and nothing moves.
  int32_t v = plat::Rand() % m;
  return float(plat::Rand() & 1 ? v : -v);
}
}  // namespace

ScreenEffects* ScreenEffects::Create(GraphicsSystem* system) { return new (std::nothrow) ScreenEffects(system); }

void ScreenEffects::Release(ScreenEffects* effects) { delete effects; }

ScreenEffects::~ScreenEffects() {
  delete m_pFade;
  delete m_pPulse;
}

// Looked up afresh at each call and possibly null, so callers test the result.
StoryHost* ScreenEffects::Scene() const { return m_pScene ? m_pScene : CurrentStoryHost(); }

// The macro holds the whole function body, returns included: the first non-zero result ends the
// pass, and the pulse sprite is then not called.
#define FX_PHASE(CALL)                              \
  for (Sprite * s : {m_pFade, m_pPulse})            \
    if (s) {                                        \
      uint32_t hr = s->CALL;                        \
      if (hr) return hr;                            \
    }                                               \
  return 0

uint32_t ScreenEffects::InitDeviceObjects(plat::Device*) { FX_PHASE(InitDeviceObjects()); }
uint32_t ScreenEffects::RestoreDeviceObjects() { FX_PHASE(RestoreDeviceObjects()); }
uint32_t ScreenEffects::DeleteDeviceObjects() { FX_PHASE(DeleteDeviceObjects()); }
uint32_t ScreenEffects::InvalidateDeviceObjects() { FX_PHASE(InvalidateDeviceObjects()); }
#undef FX_PHASE

uint32_t ScreenEffects::StartQuake(float amplitude, uint32_t axes, int32_t ms) {
  // Refusing ms < 1 also keeps m_Duration from being 0 where FrameMove divides by it for the
  // shake.
  if (m_bBusy || ms < 1) return 0;
  m_SavedBgX = m_SavedBgY = 0;
  for (auto& c : m_SavedChara) c[0] = c[1] = 0;
  if (StoryHost* scene = Scene()) {
    if (BackgroundLayer* bg = scene->StoryBackground()) bg->GetPos(&m_SavedBgX, &m_SavedBgY);
    for (uint32_t i = 0; i < 3; ++i) scene->GetCharaLayerPos(i, &m_SavedChara[i][0], &m_SavedChara[i][1]);
  }
  m_Amplitude = amplitude;
  m_Axes = axes;
  m_StartTime = plat::ClockMs();
  m_Duration = uint32_t(ms);
  m_bBusy = 1;
  m_Effect = kEffectQuake;
  return 1;
}

// Offsets are added to the positions saved by StartQuake, not to the current ones, so they never
// accumulate, and (0, 0) puts the layers back.
void ScreenEffects::PlaceLayers(float dx, float dy) {
  StoryHost* scene = Scene();
  if (!scene) return;
  if (BackgroundLayer* bg = scene->StoryBackground()) bg->SetPos(int32_t(m_SavedBgX + dx), int32_t(m_SavedBgY + dy));
  for (uint32_t i = 0; i < 3; ++i)
    scene->SetCharaLayerPos(i, std::trunc(m_SavedChara[i][0] + dx), std::trunc(m_SavedChara[i][1] + dy));
}

uint32_t ScreenEffects::StartColourFade(uint32_t r, uint32_t g, uint32_t b, uint32_t direction, uint32_t ms,
                                        float depth) {
  if (m_bBusy) return 0;
  if (!m_pFade) m_pFade = new (std::nothrow) Sprite(m_pGraph, kScreenW, kScreenH, 0, 0);
  // Without its sprite the fade cannot show: refuse it.
  if (!m_pFade) return 0;
  m_FadeR = uint8_t(r);
  m_FadeG = uint8_t(g);
  m_FadeB = uint8_t(b);
  m_FadeDirection = direction;
  m_pFade->SetScale(1, 1);
  // Alpha sits in the top byte. A fade towards the colour starts clear, one away from it starts
  // opaque: direction 0 with 255, 0, 0 gives 0xFFFF0000.
  m_pFade->SetColour((direction ? 0u : 0xFFu) << 24 | Rgb(m_FadeR, m_FadeG, m_FadeB));
  m_pFade->SetPosition(0, 0, std::fabs(depth) < 0.000001f ? kDefaultDepth : depth);
  m_pFade->Show(1);
  m_StartTime = plat::ClockMs();
  // A length of 0 is accepted: the next FrameMove goes straight to the finishing branch and never
  // divides by it.
  m_Duration = ms;
  m_bBusy = 1;
  m_Effect = kEffectColourFade;
  return 1;
}

uint32_t ScreenEffects::StartPulse(uint32_t r, uint32_t g, uint32_t b, uint32_t halfPeriodMs) {
  if (m_bPulse) return 0;
  if (!m_pPulse) m_pPulse = new (std::nothrow) Sprite(m_pGraph, kScreenW, kScreenH, 0, 0);
  if (!m_pPulse) return 0;
  m_PulseR = uint8_t(r);
  m_PulseG = uint8_t(g);
  m_PulseB = uint8_t(b);
  m_pPulse->SetScale(1, 1);
  m_pPulse->SetColour(Rgb(m_PulseR, m_PulseG, m_PulseB));
  m_pPulse->SetPosition(0, 0, kPulseDepth);
  m_pPulse->Show(1);
  m_PulseStart = plat::ClockMs();
  m_PulseHalf = halfPeriodMs;
  m_bPulse = 1;
  m_bPulseFalling = 0;
  return 1;
}

void ScreenEffects::StopPulse() {
  delete m_pPulse;
  m_pPulse = nullptr;
  m_bPulse = 0;
}

uint32_t ScreenEffects::FrameMove() {
  if (m_bBusy) {
    // Unsigned difference: the clock's wrap-around does no harm.
    uint32_t elapsed = plat::ClockMs() - m_StartTime;
    if (m_Effect == kEffectQuake) {
      if (IsDecisionKey()) elapsed = m_Duration;
      if (elapsed < m_Duration) {
        // The range shrinks linearly to 0. With amplitude 16 and 512 ms, after 128 ms it is 16 /
        // 512 * 384 = 12, so offsets run from -11 to 11.
        float range = std::fabs(m_Amplitude / float(m_Duration) * float(m_Duration - elapsed));
        // An amplitude beyond any screen (or not a number) shakes by the screen's width.
        if (!(range < kScreenW)) range = kScreenW;
        int32_t m = int32_t(range);
        if (m != 0) {
          float dx = m_Axes & kQuakeX ? Jitter(m) : 0;
          float dy = m_Axes & kQuakeY ? Jitter(m) : 0;
          PlaceLayers(dx, dy);
        }
      } else {
        PlaceLayers(0, 0);
        m_bBusy = 0;
        m_Effect = kEffectNone;
      }
    } else if (m_Effect == kEffectColourFade) {
      if (IsDecisionKey()) elapsed = m_Duration;
      const uint32_t rgb = Rgb(m_FadeR, m_FadeG, m_FadeB);
      if (elapsed < m_Duration) {
        // Halfway through 1000 ms this gives 127 (127.5 cut); a fade away from the colour uses 255
        // - 127 = 128.
        uint32_t a = uint32_t(255.0 / double(m_Duration) * double(elapsed)) & 0xFF;
        if (!m_FadeDirection) a = 255 - a;
        if (m_pFade) m_pFade->SetColour(a << 24 | rgb);
      } else {
        // A finished fade away from the colour drops its sprite; one towards it leaves the screen
        // covered until a later fade reuses that sprite.
        if (!m_FadeDirection) {
          delete m_pFade;
          m_pFade = nullptr;
        } else if (m_pFade) {
          m_pFade->SetColour(0xFF000000u | rgb);
        }
        m_bBusy = 0;
        m_Effect = kEffectNone;
      }
    } else {
      m_bBusy = 0;
    }
  }
  if (m_bPulse && m_pPulse) {
    // A half-period of 0 has no wave: the overlay stays clear (a phase
    // turned every frame would strobe the whole screen).
    uint32_t a = 0;
    if (m_PulseHalf) {
      uint32_t t = plat::ClockMs() - m_PulseStart;
      // The next half starts from now, so any overshoot is dropped and a long stall turns the
      // phase once. With a half of 500 ms, t = 250 gives alpha 64 in both phases.
      if (t >= m_PulseHalf) {
        m_bPulseFalling ^= 1;
        m_PulseStart = plat::ClockMs();
        t = 0;
      }
      a = uint32_t(128.0 / double(m_PulseHalf) * double(t)) & 0xFF;
      if (m_bPulseFalling) a = 128 - a;
    }
    m_pPulse->SetColour(a << 24 | Rgb(m_PulseR, m_PulseG, m_PulseB));
  }
  for (Sprite* s : {m_pFade, m_pPulse})
    if (s) {
      uint32_t hr = s->FrameMove();
      if (hr) return hr;
    }
  return 0;
}

uint32_t ScreenEffects::Render() {
  if (m_pFade) m_pFade->Render();
  if (m_pPulse) m_pPulse->Render();
  return 0;
}
