// The speaking character's portrait at the left of the message window with
// the speaker's name above it, and a television-noise overlay of three
// strengths (scan line, tearing strips, grain, under a bluish tint).
#pragma once
#include <cstdint>

class GraphicsSystem;
class Sprite;
class UiHost;
namespace plat { class Device; class Texture; }

// Portrait picture and speaker (Shift-JIS) of each speaker row; row 0 is
// the player, whose picture and name come from the campaign data.
struct FaceTableRow {
  const char* picture;
  const char* speaker;  // UTF-8 here; converted when shown
};
constexpr uint32_t kFaceTableRows = 83;
const FaceTableRow& FaceTableEntry(uint32_t row);  // row 0 for a bad row

class FaceWindow {
public:
  static constexpr uint32_t kNoiseCount = 13;
  static constexpr float kFaceX = 111, kFaceY = 468, kFaceDepth = 0.5f;
  static constexpr int32_t kByName = -1;

  static FaceWindow* Create(GraphicsSystem* system);
  static void Release(FaceWindow* window);

  uint32_t InitDeviceObjects(plat::Device* device);
  uint32_t RestoreDeviceObjects();
  uint32_t DeleteDeviceObjects();
  uint32_t InvalidateDeviceObjects();
  uint32_t FrameMove();
  uint32_t Render();

  // By name (index -1) or by face-table row; fails when a face was already
  // loaded this frame, for a bad row, or when the picture cannot be read.
  uint32_t LoadFace(const char* name, int32_t index);
  uint32_t ShowFace(uint32_t show);
  void Clear();
  void SetFaceNoise(uint32_t level);
  uint32_t ShowPortrait(uint32_t flag, uint32_t ms);
  uint32_t WasLoadedThisFrame() const { return m_bLoadGuard; }
  void SetPos(float x, float y);

  // The message window's frame type (2 shifts the face and whitens the
  // name); the scene hands it over before each FrameMove.
  void SetFrameType(uint32_t type) { m_FrameType = type; }
  // The scene whose text queue takes the speaker's name; null is the
  // current scene.
  void SetScene(UiHost* scene) { m_pScene = scene; }

  uint32_t IsShown() const { return m_bShown; }
  uint32_t NoiseLevel() const { return m_NoiseLevel; }
  uint32_t FaceIndex() const { return m_FaceIndex; }
  Sprite* FaceSprite() const { return m_Face.pSprite; }
  Sprite* NoiseSprite(uint32_t i) const { return i < kNoiseCount ? m_Noise[i].pSprite : nullptr; }
  plat::Texture* FaceTexture() const { return m_pFaceTexture; }

private:
  explicit FaceWindow(GraphicsSystem* system);
  ~FaceWindow();
  uint32_t UpdateNoise(uint32_t i);
  void ShowNoise(uint32_t show);
  uint32_t CreateNoiseObject();
  void DestroyFace();
  UiHost* Scene() const;
  const char* SpeakerName() const;

  struct FaceSlot {
    Sprite* pSprite = nullptr;
    float baseX = 0, baseY = 0;
    float x = kFaceX, y = kFaceY;
    float depth = kFaceDepth;
  };
  struct NoiseRecord {
    Sprite* pSprite = nullptr;
    float baseX = kFaceX, baseY = kFaceY;
    float offX = 0, offY = 0;
    float depth = 0;
    float uv[8] = {};  // texels of a 128 x 128 texture
    uint32_t colour = 0;
    uint32_t kind = 0;
    uint32_t counter = 0;
    uint32_t row = 0;
  };
  GraphicsSystem* m_pGraph = nullptr;
  FaceSlot m_Face;
  uint32_t m_FaceSlot = 0;
  NoiseRecord m_Noise[kNoiseCount];
  uint32_t m_NoiseLevel = 0;
  plat::Texture* m_pFaceTexture = nullptr;
  plat::Texture* m_pNoiseTexture = nullptr;
  uint32_t m_NoiseMade = 0;
  uint32_t m_FaceIndex = 0;
  uint32_t m_bShown = 0;
  uint32_t m_bLoadGuard = 0;
  uint32_t m_StartTime = 0, m_Duration = 0;
  char m_Text[260] = {};
  uint32_t m_FrameType = 0;
  UiHost* m_pScene = nullptr;
  float m_ShiftX = 0, m_ShiftY = 0;
};
