// One character picture of a story scene: loaded from the picture archive
// into one of two slots, faded in (or cross-faded over the layer's previous
// picture), faded out, or moved by fading out, jumping and fading in again.
// The scene owns three of them; the quake moves them through SetPos.
#pragma once
#include <cstdint>

#include "script/layer_picture.h"

class GraphicsSystem;
class Sprite;
namespace plat { class Device; }

class CharaLayer {
public:
  enum : uint32_t { kEffectNone = 0, kEffectFadeIn = 1, kEffectCrossFade = 2, kEffectFadeOut = 3, kEffectMove = 4 };
  static constexpr float kFrontDepth = 0.39f;
  static constexpr float kBackDepth = 0.38f;

  static CharaLayer* Create(GraphicsSystem* system);
  static void Release(CharaLayer* layer);

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  // Loads "chara\\<name>.png" transparent into the load slot; fails while busy
  // or when the picture cannot be read.
  uint32_t LoadChara(const char* name);
  // Fails when the front slot holds no picture.
  uint32_t ShowChara(uint32_t flag, uint32_t ms);
  // 0 and nothing when not shown.
  uint32_t HideChara(uint32_t flag, uint32_t ms);
  // Fade out, jump to (x, y), fade in; each half takes ms / 2. Always 0.
  uint32_t MoveChara(int32_t x, int32_t y, uint32_t ms);
  uint32_t IsBusy() const { return m_bBusy; }
  uint32_t IsShown() const { return m_bShown; }
  void SetPos(int32_t x, int32_t y);
  void GetPos(float* x, float* y) const;

  // For tests.
  Sprite* SlotSprite(uint32_t slot) const { return slot < 2 ? m_Slots.slot[slot].pSprite : nullptr; }
  uint32_t FrontSlot() const { return m_Slots.front; }
  uint32_t Effect() const { return m_Effect; }
  uint32_t MoveHalf() const { return m_MoveHalf; }

private:
  explicit CharaLayer(GraphicsSystem* system) : m_pGraph(system) {}
  ~CharaLayer();

  struct Slot {
    Sprite* pSprite = nullptr;
    float baseX = 0, baseY = 0;
    float x = 0, y = 0;
    float depth = 0;
  };
  GraphicsSystem* m_pGraph = nullptr;
  LayerSlots<Slot> m_Slots;
  uint32_t m_bBusy = 0;
  uint32_t m_bShown = 0;
  uint32_t m_Effect = 0;
  uint32_t m_StartTime = 0;
  uint32_t m_Duration = 0;
  uint32_t m_MoveHalf = 0;
  int32_t m_MoveX = 0, m_MoveY = 0;
};
