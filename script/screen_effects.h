// Full-screen effects of a scene: a quake that shakes the background and
// the three character pictures with a decaying random offset, a fade of
// the whole screen to or from a plain colour, and a colour overlay whose
// opacity pulses until stopped. The quake reaches the layers through the
// current scene.
#pragma once
#include <cstdint>

class GraphicsSystem;
class Sprite;
class StoryHost;
namespace plat { class Device; }

class ScreenEffects {
public:
  enum : uint32_t { kEffectNone = 0, kEffectQuake = 1, kEffectColourFade = 2 };
  enum : uint32_t { kQuakeX = 1, kQuakeY = 2 };
  static constexpr float kDefaultDepth = 0.45f;
  static constexpr float kPulseDepth = 0.45f;

  static ScreenEffects* Create(GraphicsSystem* system);
  static void Release(ScreenEffects* effects);

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  // 1 when started; 0 while the quake or a colour fade runs, or for ms < 1.
  uint32_t StartQuake(float amplitude, uint32_t axes, int32_t ms);
  uint32_t IsQuaking() const { return m_Effect == kEffectQuake && m_bBusy ? 1 : 0; }
  // direction non-zero fades towards the colour; depth 0 means 0.45.
  uint32_t StartColourFade(uint32_t r, uint32_t g, uint32_t b, uint32_t direction, uint32_t ms, float depth);
  uint32_t IsColourFading() const { return m_Effect == kEffectColourFade && m_bBusy ? 1 : 0; }
  // 1 when started; 0 while a pulse runs.
  uint32_t StartPulse(uint32_t r, uint32_t g, uint32_t b, uint32_t halfPeriodMs);
  void StopPulse();
  uint32_t IsPulsing() const { return m_bPulse; }

  // The scene whose layers the quake moves; null is the current scene.
  void SetScene(StoryHost* scene) { m_pScene = scene; }
  Sprite* FadeSprite() const { return m_pFade; }
  Sprite* PulseSprite() const { return m_pPulse; }

private:
  explicit ScreenEffects(GraphicsSystem* system) : m_pGraph(system) {}
  ~ScreenEffects();
  StoryHost* Scene() const;
  void PlaceLayers(float dx, float dy);

  GraphicsSystem* m_pGraph = nullptr;
  uint32_t m_Effect = 0;
  uint32_t m_StartTime = 0;
  uint32_t m_Duration = 0;
  uint32_t m_bBusy = 0;
  float m_Amplitude = 0;
  uint32_t m_Axes = 0;
  float m_SavedBgX = 0, m_SavedBgY = 0;
  float m_SavedChara[3][2] = {};
  Sprite* m_pFade = nullptr;
  uint8_t m_FadeR = 0, m_FadeG = 0, m_FadeB = 0;
  uint32_t m_FadeDirection = 0;
  Sprite* m_pPulse = nullptr;
  uint8_t m_PulseR = 0, m_PulseG = 0, m_PulseB = 0;
  uint32_t m_bPulse = 0;
  uint32_t m_PulseStart = 0;
  uint32_t m_PulseHalf = 0;
  uint32_t m_bPulseFalling = 0;
  StoryHost* m_pScene = nullptr;
};
