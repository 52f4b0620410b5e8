// A graphics device for tests: keeps all state in memory, gives textures
// real pixel storage, and records every call as a short readable event
// ("SetRenderState AlphaBlendEnable 1", "DrawPrimitiveUP TriangleStrip 2").
// Draws also keep a copy of their vertices and the state they ran with.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx_device.h"

namespace plat {

const char* RenderStateName(RS s);
const char* StageStateName(TSS s);
const char* PrimName(Prim p);
const char* TexFormatName(TexFormat f);

// The pre-transformed vertex the sprite system draws (FVF 0x144).
struct TLVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(TLVertex) == 28);

class RecordingDevice final : public Device {
public:
  struct DrawCall {
    std::string kind;  // DrawPrimitive, DrawPrimitiveUP, DrawIndexedPrimitiveUP
    Prim type = Prim::TriangleList;
    uint32_t primCount = 0;
    uint32_t fvf = 0;
    uint32_t stride = 0;
    std::vector<uint8_t> vertices;  // the vertices the draw read, stride apart
    std::vector<uint16_t> indices;
    Texture* texture[2] = {nullptr, nullptr};
    std::array<uint32_t, size_t(RS::Count)> renderStates{};
    std::array<uint32_t, size_t(TSS::Count)> stage0{};
    Matrix world, view, projection;
    Light light0;  // light 0 as the draw found it
    bool light0On = false;
    Material material;

    uint32_t VertexCount() const { return stride ? uint32_t(vertices.size() / stride) : 0; }
    // The draw's vertices read as FVF 0x144 vertices (empty for other layouts).
    std::vector<TLVertex> TL() const;
    uint32_t State(RS s) const { return renderStates[size_t(s)]; }
  };

  RecordingDevice();
  ~RecordingDevice() override;

  // What happened, in order. Clear() empties events and draws only.
  std::vector<std::string> events;
  std::vector<DrawCall> draws;
  void Clear();
  const DrawCall* LastDraw() const { return draws.empty() ? nullptr : &draws.back(); }
  std::vector<TLVertex> LastDrawTL() const { return draws.empty() ? std::vector<TLVertex>{} : draws.back().TL(); }
  // Events equal to text, or (prefix) starting with it.
  size_t Count(std::string_view text) const;
  size_t CountPrefix(std::string_view prefix) const;
  bool Has(std::string_view text) const { return Count(text) > 0; }

  // Switches for failure paths.
  bool failCreateTexture = false;
  int createTextureBudget = -1;  // successes left before creations fail; -1 unlimited
  bool failCreateVertexBuffer = false;
  bool failVertexBufferLock = false;
  bool failTextureLock = false;
  bool failBeginScene = false;
  DeviceCaps caps;
  std::array<bool, 6> formatSupported{true, true, true, true, true, true};

  int LiveTextures() const { return m_liveTextures; }
  int LiveVertexBuffers() const { return m_liveBuffers; }
  uint32_t ClearColour() const { return m_clearColour; }
  // The id a texture's events use ("tex#3"), 0 for null or a stranger.
  uint32_t TextureId(const Texture* t) const;
  Texture* BoundTexture(uint32_t stage) const { return stage < 2 ? m_tex[stage] : nullptr; }
  const Material& CurrentMaterial() const { return m_material; }
  const Light& LightAt(uint32_t i) const { return m_lights[i < 8 ? i : 0]; }
  bool LightOn(uint32_t i) const { return i < 8 && m_lightOn[i]; }
  bool CursorShown() const { return m_cursorShown; }
  int CursorX() const { return m_cursorX; }
  int CursorY() const { return m_cursorY; }
  uint32_t VertexFormat() const { return m_fvf; }
  struct ViewportRect {
    int x = 0, y = 0, w = 800, h = 600;
    float minZ = 0, maxZ = 1;
  };
  const ViewportRect& CurrentViewport() const { return m_viewport; }
  // The last PresentOverlay's image size and rectangle.
  struct Overlay {
    uint32_t w = 0, h = 0;
    int x = 0, y = 0, dw = 0, dh = 0;
    std::vector<uint32_t> pixels;
  };
  const Overlay& LastOverlay() const { return m_overlay; }

  // Device.
  DeviceCaps Caps() const override { return caps; }
  bool CanCreateTexture(TexFormat f) const override;
  HResult TestCooperativeLevel() override;
  HResult Reset() override;
  void ForceLoss() override;
  HResult Clear(uint32_t argb, float z, bool target, bool depth) override;
  HResult BeginScene() override;
  HResult EndScene() override;
  HResult Present() override;
  HResult SetRenderState(RS state, uint32_t value) override;
  uint32_t GetRenderState(RS state) const override;
  HResult SetTextureStageState(uint32_t stage, TSS state, uint32_t value) override;
  uint32_t GetTextureStageState(uint32_t stage, TSS state) const override;
  HResult SetTexture(uint32_t stage, Texture* tex) override;
  HResult SetTransform(Transform which, const Matrix& m) override;
  HResult GetTransform(Transform which, Matrix* m) const override;
  HResult SetMaterial(const Material& m) override;
  HResult SetLight(uint32_t index, const Light& l) override;
  HResult LightEnable(uint32_t index, bool on) override;
  HResult SetViewport(int x, int y, int w, int h, float minZ, float maxZ) override;
  HResult CreateTexture(uint32_t width, uint32_t height, TexFormat format, Texture** out) override;
  HResult CreateVertexBuffer(uint32_t bytes, VertexBuffer** out) override;
  HResult SetVertexFormat(uint32_t fvf) override;
  HResult SetStreamSource(VertexBuffer* vb, uint32_t stride) override;
  HResult DrawPrimitive(Prim type, uint32_t startVertex, uint32_t primCount) override;
  HResult DrawPrimitiveUP(Prim type, uint32_t primCount, const void* vertices, uint32_t stride) override;
  HResult DrawIndexedPrimitiveUP(Prim type, uint32_t minIndex, uint32_t numVertices, uint32_t primCount,
                                 const uint16_t* indices, const void* vertices, uint32_t stride) override;
  bool ShowCursor(bool show) override;
  void SetCursorPosition(int x, int y) override;
  // A frame filled with the last clear colour (nothing is rasterised).
  bool ReadPixels(std::vector<uint32_t>& argb) override;
  HResult PresentOverlay(const uint32_t* argb, uint32_t w, uint32_t h, int dstX, int dstY, int dstW,
                         int dstH) override;

  // Used by the device's own textures and buffers.
  struct Link {
    RecordingDevice* device;
  };
  void Log(std::string e) { events.push_back(std::move(e)); }
  void TextureGone(Texture* t);
  void BufferGone(VertexBuffer* vb);
  uint32_t BufferId(const VertexBuffer* vb) const;

private:
  void ResetState();
  void RecordDraw(const char* kind, Prim type, uint32_t primCount, const uint8_t* v, uint32_t nVerts,
                  uint32_t stride, const uint16_t* idx, uint32_t nIdx);

  std::shared_ptr<Link> m_link;
  uint32_t m_rs[uint32_t(RS::Count)] = {};
  uint32_t m_tss[2][uint32_t(TSS::Count)] = {};
  Texture* m_tex[2] = {};
  Matrix m_xf[3];
  Material m_material;
  Light m_lights[8];
  bool m_lightOn[8] = {};
  uint32_t m_fvf = 0;
  VertexBuffer* m_stream = nullptr;
  uint32_t m_streamStride = 0;
  bool m_lost = false, m_lossReported = false;
  bool m_inScene = false;
  bool m_cursorShown = true;
  int m_cursorX = 0, m_cursorY = 0;
  uint32_t m_clearColour = 0;
  int m_liveTextures = 0, m_liveBuffers = 0;
  uint32_t m_nextId = 1;
  std::vector<std::pair<const void*, uint32_t>> m_ids;
  Overlay m_overlay;
  ViewportRect m_viewport;
};

}  // namespace plat
