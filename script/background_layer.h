// The full-screen background picture of a scene: loaded from the picture
// archive into one of two slots, cross-faded in over the previous one,
// faded out, placed at once or scrolled over a time. The quake of the
// screen effects moves it through SetPos.
#pragma once
#include <cstdint>

#include "script/layer_picture.h"

class GraphicsSystem;
class Sprite;
namespace plat { class Device; }

class BackgroundLayer {
public:
  enum : uint32_t { kEffectNone = 0, kEffectCrossFade = 1, kEffectScroll = 2, kEffectFadeOut = 3 };
  static constexpr float kFrontDepth = 0.29f;
  static constexpr float kBackDepth = 0.28f;

  static BackgroundLayer* Create(GraphicsSystem* system);
  static void Release(BackgroundLayer* layer);

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  // Loads "bg\\<name>.png" into the load slot, transparent; FadeIn shows it.
  // Fails while busy or when the picture cannot be read.
  uint32_t LoadBG(const char* name);
  uint32_t FadeIn(uint32_t flag, uint32_t ms);
  uint32_t FadeOut(uint32_t flag, uint32_t ms);
  uint32_t IsBusy() const { return m_bBusy; }
  uint32_t IsFadeStarted() const { return m_bArmed; }
  void SetPos(int32_t x, int32_t y);
  void GetPos(float* x, float* y) const;
  // 1 when started, 0 while another effect runs.
  uint32_t Scroll(int32_t x, int32_t y, uint32_t ms);
  uint32_t IsScrolling() const { return m_Effect == kEffectScroll && m_bBusy ? 1 : 0; }

  // For tests and the screen effects.
  Sprite* SlotSprite(uint32_t slot) const { return slot < 2 ? m_Slots.slot[slot].pSprite : nullptr; }
  uint32_t FrontSlot() const { return m_Slots.front; }
  uint32_t Effect() const { return m_Effect; }

private:
  explicit BackgroundLayer(GraphicsSystem* system) : m_pGraph(system) {}
  ~BackgroundLayer();

  struct Slot {
    Sprite* pSprite = nullptr;
    float baseX = 0, baseY = 0;
    float x = 0, y = 0;
    float stepX = 0, stepY = 0;
    float startX = 0, startY = 0;
    int32_t targetX = 0, targetY = 0;
    float depth = 0;
  };
  GraphicsSystem* m_pGraph = nullptr;
  LayerSlots<Slot> m_Slots;
  uint32_t m_Effect = 0;
  uint32_t m_StartTime = 0;
  uint32_t m_Duration = 0;
  uint32_t m_bBusy = 0;
  uint32_t m_bArmed = 0;
};
