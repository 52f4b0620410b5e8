// A cut-in picture that opens and closes with a 400 ms television flip: a
// thin line widens, then opens vertically; closing runs the other way.
// Layer 0 shows the ordinary clip at the right, layer 1 a second clip in
// the middle; while the second is shown a first clip shown after it sits
// further right and up.
#pragma once
#include <cstdint>

class GraphicsSystem;
class Sprite;
namespace plat { class Device; }

class ClipLayer {
public:
  enum : uint32_t { kEffectOpen = 1, kEffectClose = 2 };
  static constexpr uint32_t kFlipMs = 400;
  static constexpr float kDepth = 0.35f;
  static constexpr float kSecondDepth = 0.349f;

  static ClipLayer* Create(GraphicsSystem* system);
  static void Release(ClipLayer* layer);

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  // "clip\\<name>.png"; replaces whatever shows, never refused while busy.
  uint32_t ShowClip(const char* name);
  uint32_t ShowSecondClip(const char* name);
  uint32_t CloseClip();
  uint32_t IsBusy() const { return m_bBusy; }
  // Never set; kept for the callers that ask.
  uint32_t IsFlagSet() const { return m_bUnused; }
  void SpareA(uint32_t, uint32_t) {}
  void SpareB(uint32_t, uint32_t) {}

  static uint32_t IsSecondClipShown();
  Sprite* GetSprite() const { return m_pSprite; }
  uint32_t Effect() const { return m_Effect; }

private:
  explicit ClipLayer(GraphicsSystem* system) : m_pGraph(system) {}
  ~ClipLayer();
  uint32_t Show(const char* name, bool second);
  void DestroySprite();

  GraphicsSystem* m_pGraph = nullptr;
  Sprite* m_pSprite = nullptr;
  uint32_t m_bBusy = 0;
  uint32_t m_bUnused = 0;
  uint32_t m_Effect = 0;
  uint32_t m_StartTime = 0;
  uint32_t m_Duration = kFlipMs;
  uint32_t m_bSecond = 0;
};
