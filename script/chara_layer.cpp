/*
 * Turns timed effects on a story picture into sprite alpha. LoadChara puts a new picture in the
 * slots without showing it; ShowChara, HideChara and MoveChara record an effect with its start
 * time and duration, and each FrameMove call works out the alpha from the elapsed time and ends
 * the effect when the time is up. LoadChara is refused while an effect runs, but the other three
 * do not test m_bBusy and take over from a running effect.
 */
#include "script/chara_layer.h"

#include <new>

#include "engine/input.h"
#include "engine/nq_diag.h"
#include "engine/sprite.h"
#include "script/layer_picture.h"
#include "platform/clock.h"
#include "platform/result.h"

namespace {
using plat::kFail;
constexpr uint32_t kClear = 0x00FFFFFF, kOpaque = 0xFFFFFFFF;

// Gives 0 to 254 with the fraction cut off: 100 ms of 400 is 63.75, so 63. Callers come here only
// while elapsed is below duration, so a duration of 0 never reaches the division.
uint32_t Alpha(uint32_t elapsed, uint32_t duration) {
  return uint32_t(double(elapsed) * 255.0 / double(duration)) & 0xFF;
}
// The alpha goes into the top byte over white: 63 gives 0x3FFFFFFF.
void Tint(Sprite* s, uint32_t alpha) {
  if (s) s->SetColour(alpha << 24 | kClear);
}
}  // namespace

CharaLayer* CharaLayer::Create(GraphicsSystem* system) { return new (std::nothrow) CharaLayer(system); }

void CharaLayer::Release(CharaLayer* layer) { delete layer; }

CharaLayer::~CharaLayer() = default;

uint32_t CharaLayer::InitDeviceObjects(plat::Device*) { return m_Slots.Phase(&Sprite::InitDeviceObjects); }
uint32_t CharaLayer::RestoreDeviceObjects() { return m_Slots.Phase(&Sprite::RestoreDeviceObjects); }
uint32_t CharaLayer::DeleteDeviceObjects() { return m_Slots.Phase(&Sprite::DeleteDeviceObjects); }
uint32_t CharaLayer::InvalidateDeviceObjects() { return m_Slots.Phase(&Sprite::InvalidateDeviceObjects); }

uint32_t CharaLayer::LoadChara(const char* name) {
  if (m_bBusy || !name) return kFail;
  m_Slots.Destroy(m_Slots.load);
  char member[kLayerMemberSize];
  Sprite* sprite = LoadLayerPicture(m_pGraph, "chara", name, member);
  if (!sprite) {
    NQ_Trace("LoadChara Error %s:%s:%d", member, "varrow_chara", __LINE__);
    return kFail;
  }
  m_Slots.TakeLoaded(sprite);
  // Until ShowChara sets this again, HideChara and MoveChara return without doing anything.
  m_bShown = 0;
  m_Effect = kEffectFadeIn;
  m_StartTime = 0;
  m_Duration = 0;
  return 0;
}

uint32_t CharaLayer::ShowChara(uint32_t, uint32_t ms) {
  Slot& front = m_Slots.Front();
  front.depth = kFrontDepth;
  if (!front.pSprite) return kFail;
  // The picture starts transparent, so it cannot flash at full strength before FrameMove sets its
  // first alpha.
  front.pSprite->SetColour(kClear);
  Slot& back = m_Slots.Back();
  back.depth = kBackDepth;
  m_StartTime = plat::ClockMs();
  m_Duration = ms;
  m_bBusy = 1;
  m_bShown = 1;
  m_Effect = back.pSprite ? kEffectCrossFade : kEffectFadeIn;
  return 0;
}

uint32_t CharaLayer::HideChara(uint32_t, uint32_t ms) {
  if (!m_bShown) return 0;
  if (!m_Slots.Front().pSprite) return kFail;
  m_StartTime = plat::ClockMs();
  m_Duration = ms;
  m_bBusy = 1;
  m_Effect = kEffectFadeOut;
  return 0;
}

uint32_t CharaLayer::MoveChara(int32_t x, int32_t y, uint32_t ms) {
  if (!m_bShown) return 0;
  m_MoveHalf = 0;
  m_MoveX = x;
  m_MoveY = y;
  m_StartTime = plat::ClockMs();
  // Half the time, rounded down: 501 ms gives two halves of 250. The target waits in m_MoveX and
  // m_MoveY until the first half has faded the picture out.
  m_Duration = ms >> 1;
  m_bBusy = 1;
  m_Effect = kEffectMove;
  return 0;
}

void CharaLayer::SetPos(int32_t x, int32_t y) {
  m_Slots.Front().x = float(x);
  m_Slots.Front().y = float(y);
}

void CharaLayer::GetPos(float* x, float* y) const {
  if (x) *x = m_Slots.Front().x;
  if (y) *y = m_Slots.Front().y;
}

uint32_t CharaLayer::FrameMove() {
  if (m_bBusy) {
    // Unsigned difference: the clock's wrap-around does no harm.
    uint32_t elapsed = plat::ClockMs() - m_StartTime;
    Slot& front = m_Slots.Front();
    Slot& back = m_Slots.Back();
    switch (m_Effect) {
      case kEffectFadeIn:
      case kEffectCrossFade:
        if (!m_bShown) break;
        // Raising elapsed to the duration leads to the finishing branch below, so a key press
        // leaves the same state as a fade that ran out.
        if (IsDecisionKey()) elapsed = m_Duration;
        if (elapsed < m_Duration) {
          uint32_t p = Alpha(elapsed, m_Duration);
          Tint(front.pSprite, p);
          if (m_Effect == kEffectCrossFade) Tint(back.pSprite, 255 - p);
        } else {
          if (front.pSprite) front.pSprite->SetColour(kOpaque);
          // The index front ^ 1 is the other slot, whose picture is no longer needed once the new
          // one is opaque.
          m_Slots.Destroy(m_Slots.front ^ 1);
          back.x = back.y = 0;
          m_bBusy = 0;
          m_Effect = kEffectNone;
        }
        break;
      case kEffectFadeOut:
        if (IsDecisionKey()) elapsed = m_Duration;
        if (elapsed < m_Duration) {
          Tint(front.pSprite, 255 - Alpha(elapsed, m_Duration));
        } else {
          m_Slots.Destroy(m_Slots.front);
          front.x = front.y = 0;
          m_bBusy = 0;
          m_Effect = kEffectNone;
          m_bShown = 0;
        }
        break;
      case kEffectMove:
        // A key ends only the current half.
        if (IsDecisionKey()) elapsed = m_Duration;
        if (elapsed < m_Duration) {
          uint32_t p = Alpha(elapsed, m_Duration);
          Tint(front.pSprite, m_MoveHalf == 0 ? 255 - p : p);
        } else if (m_MoveHalf == 0) {
          m_MoveHalf = 1;
          m_StartTime = plat::ClockMs();
          SetPos(m_MoveX, m_MoveY);
          // The second half starts transparent, so the jump itself is not seen.
          Tint(front.pSprite, 0);
        } else {
          if (front.pSprite) front.pSprite->SetColour(kOpaque);
          m_bBusy = 0;
          m_Effect = kEffectNone;
        }
        break;
      default:
        m_bBusy = 0;
        break;
    }
  }
  m_Slots.Place();
  return 0;
}

uint32_t CharaLayer::Render() {
  m_Slots.Render();
  return 0;
}
