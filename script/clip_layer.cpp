/*
 * Runs the flip of a cut-in picture by scaling its sprite over time. Show loads the picture,
 * places it and starts the opening, CloseClip starts the closing, and FrameMove computes the scale
 * from the elapsed time, freeing the sprite when the closing ends. The layers share one flag that
 * tells whether the second clip is up, and Show reads it to place an ordinary clip.
 */
#include "script/clip_layer.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "engine/input.h"
#include "engine/sprite.h"
#include "script/layer_sprite.h"
#include "platform/clock.h"
#include "platform/result.h"

namespace {
using plat::kFail;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

float SinDeg(double deg) { return float(std::sin(deg * kDegree)); }
float CosDeg(double deg) { return float(std::cos(deg * kDegree)); }

// Shared by every clip layer: the second clip is on screen.
uint32_t g_bSecondClipShown = 0;
}  // namespace

uint32_t ClipLayer::IsSecondClipShown() { return g_bSecondClipShown; }

ClipLayer* ClipLayer::Create(GraphicsSystem* system) { return new (std::nothrow) ClipLayer(system); }

void ClipLayer::Release(ClipLayer* layer) { delete layer; }

ClipLayer::~ClipLayer() {
  DestroySprite();
  g_bSecondClipShown = 0;
}

void ClipLayer::DestroySprite() {
  delete m_pSprite;
  m_pSprite = nullptr;
}

uint32_t ClipLayer::InitDeviceObjects(plat::Device*) { return m_pSprite ? m_pSprite->InitDeviceObjects() : 0; }
uint32_t ClipLayer::RestoreDeviceObjects() { return m_pSprite ? m_pSprite->RestoreDeviceObjects() : 0; }
uint32_t ClipLayer::DeleteDeviceObjects() { return m_pSprite ? m_pSprite->DeleteDeviceObjects() : 0; }
uint32_t ClipLayer::InvalidateDeviceObjects() { return m_pSprite ? m_pSprite->InvalidateDeviceObjects() : 0; }

uint32_t ClipLayer::ShowClip(const char* name) { return Show(name, false); }
uint32_t ClipLayer::ShowSecondClip(const char* name) { return Show(name, true); }

uint32_t ClipLayer::Show(const char* name, bool second) {
  char member[260] = {};
  // A name too long for the member buffer names no picture.
  int n = name ? std::snprintf(member, sizeof member, "%s\\%s.png", "clip", name) : -1;
  // The old picture goes before the new one is loaded, so a failed load leaves the layer empty;
  // FrameMove then clears a leftover busy state.
  DestroySprite();
  if (n > 0 && size_t(n) < sizeof member) m_pSprite = LoadShownSprite(m_pGraph, member, 1);
  if (!m_pSprite) return kFail;
  if (second)
    m_pSprite->SetPosition(400, 250, kSecondDepth);
  else if (g_bSecondClipShown)
    m_pSprite->SetPosition(633, 203, kDepth);
  else
    m_pSprite->SetPosition(600, 215, kDepth);
  // Width 0 and height sin 2°, about 0.035, are the values the opening has at elapsed 0, so
  // nothing jumps on the first frame.
  m_pSprite->SetScale(0, SinDeg(2));
  m_bBusy = 1;
  m_Effect = kEffectOpen;
  m_StartTime = plat::ClockMs();
  m_Duration = kFlipMs;
  if (second) {
    m_bSecond = 1;
    g_bSecondClipShown = 1;
  }
  return 0;
}

uint32_t ClipLayer::CloseClip() {
  // A repeated call during the closing must not restart its timer.
  if (m_Effect != kEffectClose) {
    m_bBusy = 1;
    m_Effect = kEffectClose;
    m_StartTime = plat::ClockMs();
    m_Duration = kFlipMs;
  }
  return 0;
}

uint32_t ClipLayer::FrameMove() {
  if (m_bBusy) {
    if (!m_pSprite) {
      m_bBusy = 0;
      m_Effect = 0;
    } else if (m_Effect == kEffectOpen || m_Effect == kEffectClose) {
      uint32_t elapsed = plat::ClockMs() - m_StartTime;  // wrap-safe
      if (IsDecisionKey()) elapsed = m_Duration;
      // With 400 ms, h is 200. Opening at 100 ms has width sin 45°, about 0.71, at line height; at
      // 300 ms the width is 1 and the height sin 46°, about 0.72. Closing uses cosines, and its
      // halves meet because cos 88° equals sin 2°.
      const double h = m_Duration / 2.0;
      const uint32_t half = uint32_t(h);
      const double t = elapsed;
      if (m_Effect == kEffectOpen) {
        if (elapsed <= half) {
          m_pSprite->SetScale(SinDeg(90.0 / h * t), SinDeg(2));
        } else if (elapsed < m_Duration) {
          m_pSprite->SetScale(1, SinDeg(2 + 88.0 / h * (t - h)));
        } else {
          // Frames rarely land on the exact end, so the full size is set outright.
          m_pSprite->SetScale(1, 1);
          m_bBusy = 0;
          m_Effect = 0;
          if (m_bSecond) g_bSecondClipShown = 1;
        }
      } else {
        if (elapsed <= half) {
          m_pSprite->SetScale(1, CosDeg(88.0 / h * t));
        } else if (elapsed < m_Duration) {
          m_pSprite->SetScale(CosDeg(90.0 / h * (t - h)), SinDeg(2));
        } else {
          DestroySprite();
          m_bBusy = 0;
          m_Effect = 0;
          if (m_bSecond) g_bSecondClipShown = 0;
        }
      }
    } else {
      m_bBusy = 0;
    }
  }
  // The sprite is tested again because the closing may have just destroyed it.
  return m_pSprite ? m_pSprite->FrameMove() : 0;
}

uint32_t ClipLayer::Render() { return m_pSprite ? m_pSprite->Render() : 0; }
