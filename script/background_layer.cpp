/*
 * Keeps the background picture in a pair of slots and runs one timed effect on it at a time.
 * LoadBG supplies a picture and selects the cross-fade without starting it; FadeIn then starts the
 * clock, so it has to follow a load. FrameMove advances the selected effect until its duration has
 * passed or a decision key ends it. While m_bBusy is set, LoadBG and Scroll refuse, but FadeIn,
 * FadeOut and SetPos do not check it.
 */
#include "script/background_layer.h"

#include <new>

#include "engine/input.h"
#include "gamedata/game_data_access.h"
#include "engine/nq_diag.h"
#include "engine/sprite.h"
#include "script/layer_picture.h"
#include "platform/clock.h"
#include "platform/result.h"

namespace {
using plat::kFail;
constexpr uint32_t kClear = 0x00FFFFFF, kOpaque = 0xFFFFFFFF;

uint32_t Alpha(uint32_t elapsed, uint32_t duration) {
  // Callers pass elapsed below duration, so the divisor is never zero and the result stays at 254
  // or less: 250 of 1000 ms gives 63.75, cut to 63. The double keeps the product from overflowing.
  return uint32_t(double(elapsed) * 255.0 / double(duration)) & 0xFF;
}
}  // namespace

BackgroundLayer* BackgroundLayer::Create(GraphicsSystem* system) { return new (std::nothrow) BackgroundLayer(system); }

void BackgroundLayer::Release(BackgroundLayer* layer) { delete layer; }

BackgroundLayer::~BackgroundLayer() = default;

uint32_t BackgroundLayer::InitDeviceObjects(plat::Device*) { return m_Slots.Phase(&Sprite::InitDeviceObjects); }
uint32_t BackgroundLayer::RestoreDeviceObjects() { return m_Slots.Phase(&Sprite::RestoreDeviceObjects); }
uint32_t BackgroundLayer::DeleteDeviceObjects() { return m_Slots.Phase(&Sprite::DeleteDeviceObjects); }
uint32_t BackgroundLayer::InvalidateDeviceObjects() { return m_Slots.Phase(&Sprite::InvalidateDeviceObjects); }

uint32_t BackgroundLayer::LoadBG(const char* name) {
  if (m_bBusy || !name) return kFail;
  MarkPictureSeen(name);
  m_Slots.Destroy(m_Slots.load);
  char member[kLayerMemberSize];
  Sprite* sprite = LoadLayerPicture(m_pGraph, "bg", name, member);
  if (!sprite) {
    NQ_Trace("LoadBG Error %s:%s:%d", member, "varrow_bg", __LINE__);
    return kFail;
  }
  m_Slots.TakeLoaded(sprite);
  m_bBusy = 0;
  m_bArmed = 0;
  m_Effect = kEffectCrossFade;
  m_StartTime = 0;
  m_Duration = 0;
  return 0;
}

uint32_t BackgroundLayer::FadeIn(uint32_t, uint32_t ms) {
  Slot& front = m_Slots.Front();
  // The new picture starts fully transparent in front of the old one, which therefore shows
  // through until the fade ends.
  front.depth = kFrontDepth;
  if (front.pSprite) front.pSprite->SetColour(kClear);
  m_Slots.Back().depth = kBackDepth;
  m_bBusy = 1;
  m_bArmed = 1;
  m_StartTime = plat::ClockMs();
  m_Duration = ms;
  return 0;
}

uint32_t BackgroundLayer::FadeOut(uint32_t, uint32_t ms) {
  m_bBusy = 1;
  m_bArmed = 1;
  m_StartTime = plat::ClockMs();
  m_Duration = ms;
  m_Effect = kEffectFadeOut;
  return 0;
}

void BackgroundLayer::SetPos(int32_t x, int32_t y) {
  m_Slots.Front().x = float(x);
  m_Slots.Front().y = float(y);
}

void BackgroundLayer::GetPos(float* x, float* y) const {
  if (x) *x = m_Slots.Front().x;
  if (y) *y = m_Slots.Front().y;
}

uint32_t BackgroundLayer::Scroll(int32_t x, int32_t y, uint32_t ms) {
  if (m_bBusy) return 0;
  Slot& s = m_Slots.Front();
  s.startX = s.x;
  s.startY = s.y;
  s.targetX = x;
  s.targetY = y;
  if (ms) {
    // Pixels per millisecond from the current position: 0 to 100 in 500 ms gives 0.2, so at 250 ms
    // the picture stands at 50.
    s.stepX = (float(x) - s.startX) / float(ms);
    s.stepY = (float(y) - s.startY) / float(ms);
  } else {
    // Avoids a division by zero. With a duration of 0 the next FrameMove goes straight to the
    // target.
    s.stepX = s.stepY = 0;
  }
  m_StartTime = plat::ClockMs();
  m_Duration = ms;
  m_bBusy = 1;
  m_Effect = kEffectScroll;
  return 1;
}

uint32_t BackgroundLayer::FrameMove() {
  if (m_bBusy) {
    // Unsigned difference: the clock's wrap-around does no harm.
    uint32_t elapsed = plat::ClockMs() - m_StartTime;
    Slot& front = m_Slots.Front();
    Slot& back = m_Slots.Back();
    switch (m_Effect) {
      case kEffectCrossFade:
        if (!m_bArmed) break;
        // A key press ends the fade through the same finishing branch as the clock does, so the
        // clean-up is identical.
        if (IsDecisionKey()) elapsed = m_Duration;
        if (elapsed < m_Duration) {
          if (front.pSprite) front.pSprite->SetColour(Alpha(elapsed, m_Duration) << 24 | kClear);
        } else {
          if (front.pSprite) front.pSprite->SetColour(kOpaque);
          // Front is 0 or 1, so the XOR names the other slot, whose old picture is now fully
          // covered.
          m_Slots.Destroy(m_Slots.front ^ 1);
          back.x = back.y = 0;
          m_bBusy = 0;
          m_Effect = kEffectNone;
        }
        break;
      case kEffectScroll:
        if (IsDecisionKey()) elapsed = m_Duration;
        if (elapsed < m_Duration) {
          front.x = front.startX + float(elapsed) * front.stepX;
          front.y = front.startY + float(elapsed) * front.stepY;
        } else {
          // Takes the exact target, so float rounding in the steps leaves no offset.
          front.x = float(front.targetX);
          front.y = float(front.targetY);
          m_bBusy = 0;
          m_Effect = kEffectNone;
        }
        break;
      case kEffectFadeOut:
        if (!m_bArmed) break;
        if (IsDecisionKey()) elapsed = m_Duration;
        if (elapsed < m_Duration) {
          if (front.pSprite) front.pSprite->SetColour((255 - Alpha(elapsed, m_Duration)) << 24 | kClear);
        } else {
          m_Slots.Destroy(m_Slots.front);
          front.x = front.y = 0;
          m_bBusy = 0;
          m_Effect = kEffectNone;
        }
        break;
      default:
        // Reached when FadeIn runs without a fresh load, as the last effect left kEffectNone.
        // Clearing the flag keeps later loads and scrolls from being refused.
        m_bBusy = 0;
        break;
    }
  }
  // Runs on idle frames too, so a position given by SetPos takes effect without an effect running.
  m_Slots.Place();
  return 0;
}

uint32_t BackgroundLayer::Render() {
  m_Slots.Render();
  return 0;
}
